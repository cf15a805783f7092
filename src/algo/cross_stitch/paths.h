#pragma once
// Continuous needle paths for cross stitch. The cells of one colour are
// drawn as small stars of straight arms meeting in each cell centre (the
// diagonals, the centre lines, or both); neighbouring cells share corner and
// edge points, so the arms form a graph. Every arm is sewn `passes` times;
// each connected piece gets extra passes along short routes until it can be
// traced in one line, and is then traced preferring the straightest way on
// at every needle drop. Pieces are sewn nearest first from the cursor.
//
// Points live on the half-cell lattice: one unit is half a cell, the cell in
// row r and column c has its centre at (2c + 1, 2r + 1), x grows with the
// column and y with the row.

#include <cstdint>
#include <utility>
#include <vector>

namespace cross_stitch {

struct LatticePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const LatticePoint&) const = default;
};

// (row, column), counted from 0.
using Cell = std::pair<std::uint64_t, std::uint64_t>;
using Path = std::vector<LatticePoint>;

// The paths of one colour, one per connected piece, in sewing order; two
// consecutive points of a path are the ends of one arm. `kind` 1 is the
// cross, 2 the plus, anything else both; `passes` 0 counts as 1. Cells
// outside the grid are dropped, repeats are sewn once. The same input always
// gives the same paths.
std::vector<Path> cross_stitch_paths(const std::vector<Cell>& cells, std::uint64_t width, std::uint64_t height,
                                     std::uint8_t kind, std::uint8_t passes, std::int32_t cursor_x,
                                     std::int32_t cursor_y);

}  // namespace cross_stitch
