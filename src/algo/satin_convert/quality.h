#pragma once
// The quality check of a converted column: the column is sewn virtually and
// measured against the section's raster (coverage, spill, crossing
// stitches, pile-up, skew and the longest stitch).

#include <optional>

#include "algo/satin_convert/raster.h"

namespace satin_convert {

// Marks, in `grid_inside` (inside cells) or `grid_outside` (the others), the
// cells whose sample point lies in the quadrilateral a0, a1, b1, b0.
void mark_quad(const Raster& raster, Vec2 a0, Vec2 a1, Vec2 b1, Vec2 b0, std::vector<std::uint8_t>& grid_inside,
               std::vector<std::uint8_t>* grid_outside);

// The measurements of the column against the section (area mm², max width
// mm), whether it passed or not.
QualityReport measure_column(const SatinColumn& column, const DistanceField& field, float area, float max_width);
// The pass rule applied to a report.
bool report_passes(const QualityReport& report, float area);
// Nothing when the column passes, else its report.
std::optional<QualityReport> check_column(const SatinColumn& column, const DistanceField& field, float area,
                                          float max_width);

}  // namespace satin_convert
