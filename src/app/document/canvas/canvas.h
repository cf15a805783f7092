#pragma once
// The canvas camera: one orthographic 2D camera whose scale is the zoom
// (canvas pixels per logical pixel, kept in [0.002, 20]) and whose
// translation is the canvas point at the window centre. Zoom by wheel,
// pinch, shortcuts and requests, zoom to fit, pan by drag and two-finger
// gestures. The maths is in pure functions; the systems only apply them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/shell/gui/areas.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/math.h"

namespace objects {
struct ObjectList;
}
namespace hoop {
struct Hoops;
}

namespace canvas {

inline constexpr float kPixelsPerMm = 3.7795f;
inline constexpr float kZoomStep = 0.9f;
inline constexpr float kFitShare = 0.9f;

// Marker of the canvas camera.
struct MainCamera {};

enum class ZoomRequest : std::uint8_t { In = 0, Out = 1, Reset = 2, Fit = 3 };

struct PanState {
  std::optional<engine::Vec2> last_screen;
  bool active = false;
  bool operator==(const PanState&) const = default;
};

// What the camera shows: the canvas point at the window centre and the
// zoom.
struct CameraPose {
  engine::Vec2 translation;
  float scale = 1.0f;
};

// Wheel and pinch: the pinch sum first (factor clamped to [0.1, 10]), then
// every wheel event (0.1 a line, 0.001 a pixel; +y zooms in), each step
// clamped to [0.002, 20].
float wheel_zoom(float scale, float pinch_sum, std::span<const engine::MouseWheel> wheels);

// In, Out and Reset; Fit leaves the scale.
float apply_zoom_request(float scale, ZoomRequest r);

// The requests the held and just-pressed keys make this frame (Ctrl with
// =/keypad +, -/keypad -, 0/keypad 0; Ctrl+Shift+F); none while a text
// field has the keyboard.
std::vector<ZoomRequest> keyboard_zoom_requests(const engine::ButtonInput<engine::KeyCode>& keys,
                                                bool text_has_focus);

// Bounds in mm (min x, min y, max x, max y) that zoom to fit shows: the
// visible objects, else every hoop frame, else 180 x 130 mm about the
// origin.
struct MmBox {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};
MmBox fit_bounds(const objects::ObjectList& list, const hoop::Hoops& hoops);

// The pose that shows `b` over 90 % of the free area `free` (its tighter
// axis), centred in it; none when the free area is 1 pixel or less.
std::optional<CameraPose> fit_pose(const MmBox& b, const gui::Rect& free, const gui::Rect& screen);

// The translation after the pointer moved from q to p during a pan.
engine::Vec2 pan_translation(engine::Vec2 translation, float scale, engine::Vec2 p, engine::Vec2 q);

// One two-finger gesture: pan at the current scale, then zoom about the
// centre of the fingers (factor clamped to [0.1, 10]; exactly 1 only pans).
CameraPose apply_gesture(CameraPose pose, engine::Vec2 pan, engine::Vec2 centre, float zoom, engine::Vec2 half_window);

// Systems.
void setup_camera(engine::Ctx& ctx);
void handle_pan(engine::Ctx& ctx);
void handle_touch_gesture(engine::Ctx& ctx);
void handle_keyboard_zoom(engine::Ctx& ctx);
void handle_zoom_request(engine::Ctx& ctx);
void handle_zoom_fit(engine::Ctx& ctx);
void handle_zoom(engine::Ctx& ctx);

class CanvasPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace canvas
