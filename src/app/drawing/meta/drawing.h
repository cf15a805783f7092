#pragma once
// The meta overlay of the primary object, drawn again every frame into the
// line buffer: its meta nodes (the marker's shape tells the interpolation),
// its thread start and end points, the centre of a radial fill and, while
// the Meta tool is active, the path nodes and the angle handles the tool
// sets widths and angles with. Sizes are screen pixels at any zoom.

#include <cstdint>

#include "engine/render_color.h"
#include "model/objects/path.h"

namespace engine {
class Ctx;
}
namespace lines {
struct Lines2d;
}
namespace objects {
struct ObjectList;
}
namespace stitches {
struct ArcTableCache;
}
namespace tools {
enum class ActiveTool : std::uint8_t;
}

namespace meta {

// Depth of every overlay line.
inline constexpr float kOverlayDepth = 3.0f;

// Colours of the overlay.
namespace overlay_colour {
inline constexpr engine::Color kSelected = engine::Color::srgba(0.0f, 0.45f, 0.95f);
inline constexpr engine::Color kPlain = engine::Color::srgba(0.0f, 0.85f, 0.75f);
inline constexpr engine::Color kOverridden = engine::Color::srgba(1.0f, 0.75f, 0.0f);
inline constexpr engine::Color kStart = engine::Color::srgba(0.0f, 0.9f, 0.3f);
inline constexpr engine::Color kEnd = engine::Color::srgba(0.9f, 0.1f, 0.1f);
inline constexpr engine::Color kCentreSet = engine::Color::srgba(1.0f, 0.55f, 0.0f);
inline constexpr engine::Color kCentreDefault = engine::Color::srgba(0.6f, 0.6f, 0.6f, 0.5f);
}  // namespace overlay_colour

// A node marker of size c centred at (x, y) (canvas units), shaped by the
// interpolation: a diamond for Linear, a 16-line circle for Smooth, a square
// of half side 0.8c for Ease, and that square with a filled centre for Hold.
void draw_marker(lines::Lines2d& lines, float x, float y, float c, engine::Color colour, float width,
                 objects::NodeInterp kind);

// The overlay of the primary object; `s` is canvas units per screen pixel.
void add_meta_overlay(lines::Lines2d& lines, const objects::ObjectList& list, stitches::ArcTableCache& cache,
                      tools::ActiveTool tool, float s);

// System: the overlay for the frame.
void draw_meta_nodes(engine::Ctx& ctx);

}  // namespace meta
