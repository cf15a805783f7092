#pragma once
// The rings a fill sews: the outline's polylines without the pieces that
// enclose nothing (a lone point, a doubled line, a sliver of no area), which
// outside art is full of and which no fill could sew as anything but a line;
// the region of rings that cross themselves as rings that do not; and the
// shortest row a fill sews.

#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"

namespace stitches::fill {

// Rings enclosing less than this (mm²) enclose nothing a needle can fill.
inline constexpr float kMinRingArea = 0.01f;
// Rows shorter than this (mm) are left out before the rows are chained: a
// needle cannot sew them, and chaining them would string a line across
// whatever lies between them.
inline constexpr float kMinRowMm = 0.05f;

// The rings with at least three distinct points that enclose at least
// kMinRingArea, in their order and unchanged. A ring encloses the region it
// bounds on its own under the fill rule: every lobe of a ring that crosses
// itself counts, whichever way it runs.
std::vector<std::vector<objects::Vec2>> sewable_rings(std::vector<std::vector<objects::Vec2>> rings,
                                                      objects::FillRule rule);

// The region a fill sews, as its rings: the sewable rings unchanged when
// none crosses or touches itself. Else the region the rings enclose under
// the fill rule, resolved into outlines and holes that do not cross (each
// outline followed by its holes, which run the other way), split where
// they pass through a point twice, the pieces of less than kMinRingArea
// left out. A scribbled outline crosses
// itself hundreds of times; as it stands, every row, underlay and way along
// the outline would follow the scribble back and forth across the region,
// sewing each point once for every time the outline passes by. Resolved,
// each point is sewn once, under either rule.
std::vector<std::vector<objects::Vec2>> region_rings(std::vector<std::vector<objects::Vec2>> rings,
                                                     objects::FillRule rule);

}  // namespace stitches::fill
