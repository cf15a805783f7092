#pragma once
// Fill underlay: a running stitch around each outline pulled in toward the
// middle of that outline (contour), and a sparse parallel fill at its own
// spacing and angle (tatami). Both are sewn before the fill rows.

#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::fill {

// Contour underlay, one run of kind ContourUnderlay per ring of 3 or more
// points: the ring moved `inset` toward the mean of its points and sewn in
// stitches 2.5 mm apart along it, closing on its first point.
std::vector<Run> contour_underlay(const std::vector<std::vector<Vec2>>& rings, float inset);

// Tatami underlay: a parallel fill with fixed stitch settings at the given
// spacing, angle (degrees) and inset, as runs of kind TatamiUnderlay.
std::vector<Run> tatami_underlay(const std::vector<std::vector<Vec2>>& rings, float spacing,
                                 float angle_deg, float inset, objects::FillRule rule);

}  // namespace stitches::fill
