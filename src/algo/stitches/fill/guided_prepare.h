#pragma once
// The guided fill's first stage: the region and the guide made ready once
// for every stage after it. The outline's rings are simplified well under
// any row spacing (a circle flattened into 40,000 points keeps a few
// hundred), rings that enclose nothing leave, and a region that encloses
// nothing under its fill rule (rings that cancel) is no region at all. The
// guide is simplified and lengthened beyond the shape (see ExtendedGuide
// in guided_parts.h). Not for use outside the guided fill.

#include <vector>

#include "algo/stitches/fill/guided.h"

namespace stitches::fill::guided::detail {

// How far a simplified outline or guide may stray from the one drawn, mm:
// well under the finest row spacing (0.1 mm), and above the error of a
// curve flattened into many points.
inline constexpr float kOutlineTolerance = 0.002f;
inline constexpr float kGuideTolerance = 0.01f;

// The points of an open line that keep every dropped point within
// `tolerance` of the segment between the kept points beside it (the
// distance to the segment, not to its line: a spike that runs back along
// the line is kept). The first and last points stay. The work is bounded:
// each kept point is looked for among at most a few thousand points after
// the one before it, and each try costs the points it spans.
std::vector<Vec2> simplify_line(const std::vector<Vec2>& line, float tolerance);

// The same for a closed ring (its closing point not repeated); its first
// point stays.
std::vector<Vec2> simplify_ring(const std::vector<Vec2>& ring, float tolerance);

// The region's rings simplified (their points that are not finite left
// out) and without those that enclose nothing; none when the rings
// together enclose nothing under the fill rule.
Rings prepare_region(const Rings& rings, objects::FillRule rule);

}  // namespace stitches::fill::guided::detail
