#pragma once
// Circular and spiral fills: concentric circles, or one Archimedean spiral,
// around a centre, cut where they leave the region (or come closer to an edge
// than the inset), resampled to the stitch length and sewn through the row
// router.

#include <optional>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::fill::circular {

using Rings = std::vector<std::vector<Vec2>>;

struct RadialSettings {
  float spacing_mm = 0.4f;
  float stitch_mm = 3.0f;
  std::optional<float> min_stitch_mm;
  std::optional<float> max_stitch_mm;
  float seam_offset_deg = 0.0f;  // circular only: each circle's start turns by this
  float inset = 0.0f;
  std::optional<Vec2> centre;
  objects::FillRule fill_rule = objects::FillRule::EvenOdd;
};

// Circles spacing_mm apart, the first at half a spacing from the centre.
std::vector<Stitch> circular_fill(const Rings& rings, const RadialSettings& s);

// One spiral whose turns lie spacing_mm apart.
std::vector<Stitch> spiral_fill(const Rings& rings, const RadialSettings& s);

// The rows before routing: the inside pieces of every circle (or of the
// spiral) in order, resampled to the stitch length.
std::vector<std::vector<Vec2>> circular_rows(const Rings& rings, const RadialSettings& s);
std::vector<std::vector<Vec2>> spiral_rows(const Rings& rings, const RadialSettings& s);

// Samples on a circle of radius r: about one per 0.3 mm, 32 to 4000.
std::uint32_t circle_point_count(float r);

}  // namespace stitches::fill::circular
