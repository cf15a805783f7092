#pragma once
// The single entry that fills one region (a set of closed rings) with the
// algorithm of a fill style, and the geometry the fill entry hands to the
// gradient fill.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "algo/stitches/fill/parallel.h"
#include "model/stitches/records.h"

namespace stitches::fill {

using Rings = std::vector<std::vector<Vec2>>;

// The region's stitches in sewing order, by the algorithm's own generator;
// empty when no ring has 3 points. inset absent means 0. `capped` (when
// given) is set where a generator stopped at its work limit and sewed
// only part of the region.
std::vector<Stitch> fill_region(const Rings& rings, const objects::FillAlgorithm& algorithm,
                                std::optional<float> inset, std::optional<Vec2> centre,
                                const std::vector<Vec2>* guide, std::uint32_t seed,
                                objects::FillRule rule, const Hints& hints, bool* capped = nullptr);

// Row geometry and gradient axis of a fill, for the gradient fill and the
// preview of a selected gradient fill.
struct RowFrame {
  bool straight_rows = false;
  Vec2 row_normal;
  Vec2 direction;
  float offset = 0.0f;
  float extent = 0.001f;
  Vec2 centre;
  float row_spacing = 0.01f;
};

// The rings without their doubled-back spikes: where an outline runs out
// and straight back over itself (the far point of an open outline closed
// up, a line drawn there and back), the tip is taken off, again and again,
// until the outline turns. A spike is one whose return runs within 0.001 mm
// of its way out; it encloses nothing a needle could sew, but its length
// would set the reach of rows or circles scanned over the outline's extent.
// Repeated points are dropped, rings left with fewer than three points go.
Rings without_doubled_spikes(const Rings& rings);

// The centre of a radial gradient (and of circular fills): the fill centre
// when set, else the mean of every ring point ((0, 0) without points).
Vec2 radial_centre(const Rings& rings, std::optional<Vec2> fill_center);

RowFrame row_frame(float gradient_angle_deg, bool radial, const objects::FillAlgorithm& algorithm,
                   const Rings& rings, Vec2 centre);

}  // namespace stitches::fill
