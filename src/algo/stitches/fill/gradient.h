#pragma once
// Gradient fills: the finished top-stitch rows of a fill recoloured needle by
// needle through the gradient's stops, dithered per row so neighbouring rows
// change colour at different places, then cut into one set of runs per stop
// (first stop first), each run carrying its stop's index as its color slot.

#include <cstdint>
#include <vector>

#include "algo/stitches/fill/region.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::fill::gradient {

using Points = std::vector<Vec2>;

struct Segment {
  Points points;
  std::size_t stop = 0;
};

struct Piece {
  Points points;
  bool continues = false;  // follows the previous piece inside one color segment
};

// The runs of each stop in stop order; the input unchanged with fewer than
// two stops.
std::vector<Run> gradient_fill(std::vector<Run> runs, const objects::FillGradient& gradient,
                               const RowFrame& frame);

// The stop a needle point takes.
std::size_t stop_of(Vec2 p, const std::vector<float>& positions, float blend, const RowFrame& frame);

// The dither threshold of row n, in [0, 1).
float row_threshold(std::int32_t n);

std::vector<Piece> split_rows(const std::vector<Segment>& segments, const RowFrame& frame,
                              const std::vector<bool>& reversed);
std::vector<bool> orient_pieces(const std::vector<Piece>& pieces);
std::vector<Points> chain_pieces(std::vector<Piece> pieces);

}  // namespace stitches::fill::gradient
