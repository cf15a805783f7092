#pragma once
// The hoop frames on the canvas: one fabric quad per frame (the unit
// rectangle scaled to the frame, at depth -5), the canvas clear colour (a
// darker, greyer fabric around visible hoops), and the frame outlines
// (the active frame solid, the others dashed 5 mm on, 3 mm off).

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/components.h"
#include "engine/math.h"
#include "engine/render.h"
#include "engine/render_color.h"
#include "model/hoop/hoops.h"

namespace hoop {

inline constexpr float kPixelsPerMm = 3.7795f;
inline constexpr float kFabricDepth = -5.0f;
inline constexpr float kDashStep = 30.236f;   // 8 mm
inline constexpr float kDashLength = 18.8975f;  // 5 mm

// Component: the id of the frame whose fabric the entity shows.
struct HoopFabric {
  std::uint32_t id = 0;
};

struct HoopFabricAssets {
  engine::Handle<engine::Mesh> mesh;
  engine::Handle<engine::ColorMaterial> material;
};

// The canvas clear colour: the fabric as stored while no frame is visible,
// else the fabric in HSLA with saturation x 0.7 and lightness 0.07 darker
// (0.07 lighter when that falls below 0.1), clamped to [0, 1].
engine::Color clear_color_for(const engine::Color& fabric, bool any_visible);

// The fabric quad's transform: the frame's centre at depth -5, scaled to
// the frame's size in canvas pixels.
engine::Transform fabric_transform(const HoopFrame& f);

// Dashes along an edge from a to b (canvas pixels): from the start every
// 8 mm a dash of 5 mm, the last cut at b. An edge of no length has none.
std::vector<std::pair<engine::Vec2, engine::Vec2>> dashes(engine::Vec2 a, engine::Vec2 b);

// The four edges of a frame in canvas pixels: top left to right, right
// side down, bottom right to left, left side up.
std::vector<std::pair<engine::Vec2, engine::Vec2>> frame_edges(const HoopFrame& f);

// Systems.
void setup_hoop_fabric(engine::Ctx& ctx);
void sync_canvas_colours(engine::Ctx& ctx);
void draw_hoop_frame(engine::Ctx& ctx);
// With the Select tool on the Hoop tab: a press on a hoop frame makes it the
// active hoop and a drag moves its centre (hoop_drag_step).
void handle_hoop_drag(engine::Ctx& ctx);

class HoopPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace hoop
