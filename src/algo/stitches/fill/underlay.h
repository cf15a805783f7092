#pragma once
// Fill underlay: a running stitch around each outline pulled in toward the
// middle of that outline (contour), and a sparse parallel fill at its own
// spacing and angle (tatami). Both are sewn before the fill rows.

#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::fill {

// Contour underlay, one run of kind ContourUnderlay per ring: the region of
// the rings (under the fill rule) inset by a true polygon offset, so that
// outlines shrink and holes grow by `inset` and no underlay stitch falls in
// a hole or outside a concave outline. Each inset ring runs the way the ring
// it came from runs, begins at its point nearest to that ring's first point,
// and is sewn in stitches 2.5 mm apart along it, closing on its first point.
// Rings are sewn in the order of the rings they came from. Without a
// positive inset the rings of 3 or more points are sewn as they are; a
// region narrower than twice the inset has no contour underlay.
std::vector<Run> contour_underlay(const std::vector<std::vector<Vec2>>& rings, float inset,
                                  objects::FillRule rule);

// Tatami underlay: a parallel fill with fixed stitch settings at the given
// spacing, angle (degrees) and inset, as runs of kind TatamiUnderlay.
std::vector<Run> tatami_underlay(const std::vector<std::vector<Vec2>>& rings, float spacing,
                                 float angle_deg, float inset, objects::FillRule rule);

}  // namespace stitches::fill
