#pragma once
// The canvas thread painter: one stitch as three shaded ribbon pieces in a
// retained layer of the line buffer (tapered ends, full-width middle), lit
// as the lighting settings say.

#include "engine/math.h"
#include "engine/render_color.h"

namespace objects {
struct LightingSettings;
}
namespace hdri {
struct EnvironmentLighting;
}
namespace lines {
struct Lines2d;
}

namespace preview {

// Paints the stitch from p0 to p1 (canvas units) into the ribbon layer of
// `depth`: shade colour where the thread enters the fabric, colour in the
// middle, width w. Stitches shorter than 0.0001 add nothing.
void paint_thread_stitches(lines::Lines2d& lines, engine::Vec2 p0, engine::Vec2 p1, engine::Color shade,
                           engine::Color color, float w, float depth, const objects::LightingSettings& lighting,
                           const hdri::EnvironmentLighting& environment);

}  // namespace preview
