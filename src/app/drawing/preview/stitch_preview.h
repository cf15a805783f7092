#pragma once
// The design's stitches on the canvas: one retained ribbon layer per object
// and per branch group, repainted only when a fingerprint of its content
// changes, plus the per-frame needle crosses, jump lines, branch travel lines
// and branch entry/exit markers. The simulation view cuts the drawing off
// after a number of counted stitches.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/render_color.h"
#include "model/objects/path.h"
#include "model/stitches/records.h"

namespace objects {
struct ObjectList;
struct ViewSettings;
struct LightingSettings;
}  // namespace objects
namespace lines {
struct Lines2d;
}
namespace hdri {
struct EnvironmentLighting;
}

namespace preview {

inline constexpr float kCanvasPerMm = 3.7795f;

// A rectangle of the canvas, in canvas units.
struct ScreenBox {
  engine::Vec2 min, max;
  bool operator==(const ScreenBox&) const = default;
};

// Everything the preview reads besides the design.
struct StitchPreviewInputs {
  const objects::ViewSettings* view = nullptr;
  const objects::LightingSettings* lighting = nullptr;
  // The environment map for the environment lighting mode; none lights by
  // the point light.
  const hdri::EnvironmentLighting* environment = nullptr;
  float thread_thickness_mm = 0.4f;
  bool thread_texture = true;
  // The environment preset whose map was last loaded, and the roughness its
  // specular table was built for (none until environment lighting loads one).
  std::optional<std::uint64_t> env_preset;
  std::optional<float> env_roughness;
  // Objects another live preview draws at the moment.
  std::array<std::optional<std::uint32_t>, 2> live_ids;
  // The part of the canvas on screen (canvas units), when known. A changed
  // layer that lies wholly outside it is left undrawn until the view reaches
  // it, and one whose thread is narrower than a pixel on screen is drawn
  // plain (see lines::ribbon_geometry): the layers' memory and the time to
  // paint them follow what the screen can show, not the design's size.
  std::optional<ScreenBox> on_screen;
  // Most stitches repainted in one call; layers past it keep what they hold
  // (or stay undrawn) and are repainted by a later call.
  std::uint64_t repaint_budget = std::numeric_limits<std::uint64_t>::max();
};

// The repaint budget the editor's frames use: enough for any ordinary edit,
// a fraction of a large design opened or generated at once.
inline constexpr std::uint64_t kRepaintStitchesPerFrame = 150000;

// The thread width on screen, in pixels, below which layers are drawn plain.
inline constexpr float kPlainBelowPixels = 1.0f;

// How a layer is drawn: in full, plain, or not at all for now.
enum class Detail : std::uint8_t { Full, Plain, OffScreen };
// The detail of a layer whose stitches span `box` (canvas units): off screen
// when it lies wholly outside the part on screen, plain when its thread
// (`width` canvas units) is narrower on screen than kPlainBelowPixels at
// `px` canvas units per pixel, else full.
Detail layer_detail(const ScreenBox& box, float width, float px, const std::optional<ScreenBox>& on_screen);

// Layer key -> fingerprint of what the retained layer holds.
using LayerFingerprints = std::unordered_map<std::int32_t, std::uint64_t>;

// The depth of the object at list index i of n: (n - 1 - i) x 0.0001 in f32.
float object_depth(std::size_t index, std::size_t count);

// FNV-1a over 32-bit words of the view mode, thread width, width scale and
// the lighting values: a change repaints every layer.
std::uint64_t stitch_settings_fingerprint(const StitchPreviewInputs& in, float width_scale);

// Fingerprint of one layer's content (four lanes over the stitches).
std::uint64_t stitch_layer_fingerprint(std::uint64_t settings, objects::Rgb color,
                                       std::span<const stitches::ColorBlock> blocks,
                                       std::span<const stitches::Stitch> stitches, std::uint64_t shown);

// Counted stitches of the design: every stitch of a visible ungrouped object
// and every non-travel stitch of every branch group.
std::uint64_t counted_stitch_total(const objects::ObjectList& list);

// One line segment of the per-frame part of the drawing.
struct FlatSegment {
  engine::Vec2 start, end;
  float z = 0.0f;
  float width = 0.0f;
  engine::Color color;
};

// One frame of the stitch preview into the line buffer; `layers` is the
// system's memory of the retained layers, updated. With `drawn`, the
// per-frame segments are also appended to it in the order they were added,
// so that a frame with the same inputs can add them again without walking
// the stitches (add_flat_segments).
// Returns whether layers were left for a later call by the repaint budget.
bool draw_stitch_preview_into(lines::Lines2d& buf, const objects::ObjectList& list, const StitchPreviewInputs& in,
                              LayerFingerprints& layers, std::vector<FlatSegment>* drawn = nullptr);

// Adds segments recorded by draw_stitch_preview_into to the line buffer.
void add_flat_segments(lines::Lines2d& buf, std::span<const FlatSegment> segments);

// Advances a playing simulation by max(speed, 0) x 5 stitches per frame (the
// fraction carried), stopping at the end of the design. Returns whether it
// played this frame (and so wants another frame drawn).
bool advance_simulation(objects::ViewSettings& view, const objects::ObjectList& list);

}  // namespace preview
