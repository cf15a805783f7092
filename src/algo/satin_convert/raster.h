#pragma once
// A section's raster: square cells that say which sample points lie inside
// the section (non-zero rule), and the exact Euclidean distance of every
// inside cell to the nearest outside cell.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/satin_convert/records.h"

namespace satin_convert {

// Grids are never larger than this many cells.
inline constexpr std::uint64_t kMaxRasterCells = 500000;

struct Raster {
  std::vector<std::uint8_t> inside;  // row-major, 1 inside, 0 outside
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  Vec2 origin;  // the sample point of cell (0, 0)
  float cell = 0.0f;
  // The sample point of cell (col, row).
  Vec2 position(std::uint64_t col, std::uint64_t row) const {
    return {origin.x + static_cast<float>(col) * cell, origin.y + static_cast<float>(row) * cell};
  }
  Vec2 position_of(std::size_t index) const { return position(index % width, index / width); }
  // The nearest cell of p (halves away from zero per axis), clamped into the
  // grid; a point outside the grid reads the nearest border cell.
  std::size_t nearest_cell(Vec2 p) const;
};

struct DistanceField {
  std::vector<Polygon> outline;  // a copy of the section's polygons
  Raster raster;
  std::vector<float> distance;  // mm, one per cell; 0 outside
  // The distance value at the nearest cell of p.
  float at(Vec2 p) const { return distance[raster.nearest_cell(p)]; }
  // The largest distance value (from 0, NaN ignored).
  float largest() const;
};

// The polygons' inside cells at this cell size: none when the cell size is
// not a positive finite number, there is no finite point, the grid would be
// smaller than 5 x 5 or larger than kMaxRasterCells, or no cell is inside.
// The grid keeps two outside cells around the shape.
std::optional<Raster> rasterize(const std::vector<Polygon>& polygons, float cell);

// Exact Euclidean distance (mm) of every cell to the nearest outside cell's
// sample point, by the lower envelope of parabolas along columns then rows.
std::vector<float> distance_transform(const Raster& raster);

// The section's field at about 512 cells along its longer side (cells from
// 0.02 to 0.5 mm), halved up to three times while the shape is under twelve
// cells wide at its widest; none when the first raster is refused.
std::optional<DistanceField> rasterize_distance(const std::vector<Polygon>& polygons);

// The distance value at the nearest cell of p (same lookup as Raster).
inline float distance_at(const Raster& raster, const std::vector<float>& distance, Vec2 p) {
  return distance[raster.nearest_cell(p)];
}

}  // namespace satin_convert
