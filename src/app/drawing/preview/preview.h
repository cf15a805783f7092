#pragma once
// The canvas preview systems: the design's stitches, the simulation
// playback, the editing overlays, the guides shown on the canvas, the size
// of one screen pixel in canvas units for overlays, and the point light's
// marker and orbit path, and the refusal of a lighting map. The plugin also
// registers stitch regeneration.

#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/math.h"
#include "engine/render_color.h"

namespace objects {
struct LightingSettings;
struct LightOrbitState;
}  // namespace objects
namespace lines {
struct Lines2d;
}

namespace preview {

// Adds the light's orbit path (when asked and the bounds are known) and its
// marker (when asked), sized for a screen pixel of `pixel_size` canvas
// units; nothing unless the point light is in use.
void add_light_marker(lines::Lines2d& lines, const objects::LightingSettings& light,
                      const objects::LightOrbitState& orbit, float pixel_size);

// Systems.
void update_guide_visibility(engine::Ctx& ctx);
void update_stitch_line_width(engine::Ctx& ctx);
void draw_light_marker(engine::Ctx& ctx);
void draw_bezier_curves(engine::Ctx& ctx);
void draw_path_outline(engine::Ctx& ctx);
void draw_guides(engine::Ctx& ctx);
void draw_selection_bbox(engine::Ctx& ctx);
void draw_node_transform_handles(engine::Ctx& ctx);
void draw_box_select(engine::Ctx& ctx);
void draw_stitch_preview(engine::Ctx& ctx);
void draw_placement_preview(engine::Ctx& ctx);
void draw_manual_nodes(engine::Ctx& ctx);
void draw_satin_resume_nodes(engine::Ctx& ctx);
void update_simulation_playback(engine::Ctx& ctx);
// Shows why a lighting map was refused ("Lighting map not used"), once per
// failed attempt; the preview lights the stitches without it.
void tell_environment_refusal(engine::Ctx& ctx);

class PreviewPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace preview
