#pragma once
// The meander fill: one continuous winding line per connected part of the
// region. A lane echoes the outline half a spacing inside it; within, the
// outline of a random spanning tree grown over a grid of square cells,
// rounded by corner cutting and, with wiggle, jittered and relaxed into an
// organic shape; what the two leave bare by a curved edge gets a maze of
// half the spacing. Neighbouring lanes lie a spacing apart, and the loops
// of a part are joined where they run side by side into one line that never
// crosses itself.

#include <cstdint>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::fill::meander {

using Rings = std::vector<std::vector<Vec2>>;

struct MeanderSettings {
  float spacing_mm = 2.5f;
  float inset = 0.0f;
  float stitch_mm = 1.5f;
  float wiggle = 0.5f;  // 0 smooth maze .. 1 organic
  std::uint32_t seed = 0;
};

// Stitches in sewing order: line after line; a line of another part of the
// region is reached by travel stitches (marked travel) under lines still to
// come where such a way exists, else with a jump. No stitch leaves the
// shape.
std::vector<Stitch> meander_fill(const Rings& rings, objects::FillRule rule, const MeanderSettings& settings);

// The closed loops: one per connected part of the region where its lanes
// come close enough to be joined.
std::vector<std::vector<Vec2>> meander_loops(const Rings& rings, const edges::EdgeIndex& index,
                                             const MeanderSettings& settings);

// A closed polyline resampled every `step` along its length from its first
// point; the last partial step is dropped (the first point is not repeated).
std::vector<Vec2> resample_closed(const std::vector<Vec2>& points, float step);

// A uniform grid over a point list for neighbour searches.
struct PointGrid {
  std::vector<std::uint32_t> cell_starts;  // columns * rows + 1
  std::vector<std::uint32_t> index;        // point indices grouped by cell
  Vec2 origin;
  std::uint64_t columns = 1;
  std::uint64_t rows = 1;
  float cell_size = 1.0f;

  static PointGrid build(const std::vector<Vec2>& points, float cell_size);
  std::uint64_t column_of(float x) const;
  std::uint64_t row_of(float y) const;
};

}  // namespace stitches::fill::meander
