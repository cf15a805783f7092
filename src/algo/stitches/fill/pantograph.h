#pragma once
// The pantograph fill: a user-drawn meander tile repeated across a region in
// rows, tiles end to start along each row, rows stacked at the tile's pitch
// with an optional sideways shift and mirroring of every other row. The rows
// are clipped to the region and the pieces that remain are sewn one after
// another, each reached along the outline, by a short sewn link or by a jump,
// whichever costs least.

#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches {

// A tile's node path as a polyline relative to its first node, scaled, each
// cubic piece cut into pieces of about `step` (at least 0.01) along its
// control polygon. Node jump flags are not read. A node on the point of the
// node before it, with no handle between them, adds no point (repeats of a
// point make the same tile).
std::vector<Vec2> flatten_nodes(const std::vector<objects::PatternNode>& nodes, float scale, float step);

}  // namespace stitches

namespace stitches::fill::pantograph {

using Rings = std::vector<std::vector<Vec2>>;

struct PantographSettings {
  float pattern_scale = 1.0f;  // 0.2 to 5
  float angle_deg = 0.0f;
  float inset = 0.0f;
  float stitch_mm = 1.5f;
  float max_link_mm = 25.0f;
};

// Rows of tiles would need more points than this in total: the fill is
// empty rather than exhausting time or memory.
inline constexpr double kMaxRowPoints = 3000000.0;

std::vector<Stitch> pantograph_fill(const Rings& rings, objects::FillRule rule,
                                    const objects::MeanderPattern& pattern, const PantographSettings& settings);

}  // namespace stitches::fill::pantograph
