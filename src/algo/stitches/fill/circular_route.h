#pragma once
// The sewing order of circular and spiral fills: the pieces of the rings
// that lie beside one another are sewn as blocks, ring after ring with a
// short turn at the outline, and the blocks are toured so that the needle
// reaches each under rings still to come. Travel never runs over rings
// already sewn nor along the outline: where no such way exists the next
// block begins with a jump.

#include <cstdint>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "model/stitches/records.h"

namespace stitches::fill::circular {

// One inside piece of a circle (or of the spiral), already resampled to its
// stitches. `t0` < `t1` are the angles about the centre at which it begins
// and ends (for the spiral, its parameter: the angle turned since the
// centre), so that pieces of neighbouring rings lie beside one another
// where their angles overlap.
struct Piece {
  std::vector<Vec2> points;
  std::uint32_t level = 0;  // circle number; 0 for the spiral
  double t0 = 0.0;
  double t1 = 0.0;
};

// The stitch list of the pieces: the first stitch has no flag, links are
// travel, a block reached by no hidden way starts with a jump. `spacing` is
// the distance between neighbouring rings; `step` the link stitch length.
std::vector<Stitch> sew_pieces(const edges::EdgeIndex& index, const std::vector<std::vector<Vec2>>& rings,
                               std::vector<Piece> pieces, bool spiral, float spacing, float step);

}  // namespace stitches::fill::circular
