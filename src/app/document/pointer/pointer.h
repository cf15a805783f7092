#pragma once
// The canvas pointer: mouse, touch and pen input turned once a frame into
// one record that every canvas tool reads (buttons, position on screen and
// in design millimetres, the frame's motion samples, pen pressure), plus
// two-finger pan/pinch gestures and two/three-finger taps (undo/redo).
// Touches that begin over the GUI are ignored until they lift; the mouse is
// not read while touches are in play and for 0.5 s after.

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "app/shell/gui/areas.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/math.h"

namespace pointer {

inline constexpr float kPixelsPerMm = 3.7795f;
inline constexpr double kHoldTime = 0.12;
inline constexpr float kPressTravel = 12.0f;
inline constexpr double kTapTime = 0.3;
inline constexpr float kTapTravel = 20.0f;
inline constexpr double kMouseQuiet = 0.5;

enum class PointerSource : std::uint8_t { Mouse = 0, Finger = 1, Pen = 2 };

struct CanvasPointer {
  std::vector<engine::Vec2> samples;
  std::optional<float> pressure;
  engine::ButtonInput<engine::MouseButton> buttons;
  std::optional<engine::Vec2> screen;
  std::optional<engine::Vec2> world;  // design millimetres
  PointerSource source = PointerSource::Mouse;
};

// The screen rectangle the panels leave free (last frame's, as seen in
// pre-update); none until first recorded.
struct CanvasRect {
  std::optional<gui::Rect> rect;
};

struct CanvasGesture {
  engine::Vec2 pan;
  engine::Vec2 centre;
  float zoom = 1.0f;
};

// Report a right click now (the touch layout's "Finish" button).
struct SecondaryClick {};

struct TrackedTouch {
  std::optional<engine::ForceTouch> force;
  std::uint64_t id = 0;
  engine::Vec2 position;
};

struct StateIdle {};
struct StatePending {
  std::uint64_t id = 0;
  double start_time = 0.0;
  engine::Vec2 start;
};
struct StatePressed {
  std::uint64_t id = 0;
};
struct StateGesture {
  float travel = 0.0f;
  double start_time = 0.0;
  std::uint64_t most_fingers = 0;
};
using TouchState = std::variant<StateIdle, StatePending, StatePressed, StateGesture>;

struct GestureFrame {
  engine::Vec2 centroid;
  float spread = 0.0f;
  std::uint64_t fingers = 0;
};

struct TouchTracker {
  std::optional<double> last_touch_time;
  std::optional<GestureFrame> previous;
  std::vector<TrackedTouch> touches;
  std::vector<std::uint64_t> ignored;
  TouchState state = StateIdle{};
  std::optional<std::pair<engine::Vec2, PointerSource>> pending_release;
  bool pen_seen = false;
};

// One frame of synthetic touch output.
struct TouchOutput {
  std::optional<engine::Vec2> position;
  bool press = false;
  bool release = false;
  PointerSource source = PointerSource::Mouse;
  std::optional<float> pressure;
  std::optional<CanvasGesture> gesture;
  std::uint64_t tap_fingers = 0;  // a multi-finger tap ended this frame
  std::vector<engine::Vec2> moved;
};

// Pressure of a touch: normalised clamped to [0, 1]; calibrated force over
// its maximum when the maximum is positive; else none.
std::optional<float> touch_pressure(const std::optional<engine::ForceTouch>& force);
bool is_pen_force(const std::optional<engine::ForceTouch>& force);

// Runs the touch state machine over one frame's touch messages.
// `ignore_start(p)` tells whether a touch beginning at p lies on the GUI.
TouchOutput step_touches(TouchTracker& tracker, const std::vector<engine::TouchInput>& touches, double now,
                         bool fingers_pan_with_pencil, const std::function<bool(engine::Vec2)>& ignore_start);

// Whether the frame is in touch mode (the mouse is not read).
bool touch_mode(const TouchTracker& tracker, double now);

// The buttons in touch mode: the previous record with its just-sets
// cleared, then the synthetic press and release applied in that order.
void apply_touch_buttons(engine::ButtonInput<engine::MouseButton>& buttons, const TouchOutput& out);
// A right click within one frame: just pressed and just released.
void apply_secondary_click(engine::ButtonInput<engine::MouseButton>& buttons);

// Systems.
void update_canvas_pointer(engine::Ctx& ctx);
void record_canvas_rect(engine::Ctx& ctx);

class PointerPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace pointer
