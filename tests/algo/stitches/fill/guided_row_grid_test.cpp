// The grid of a fill's rows that a short sewn step is tested against: a
// step crossing a piece not sewn yet is found wherever it lies, in the
// grid's box, beyond it, or where the rows spread so wide that its cells
// are made wider; a piece sewn, or a step touching a piece at its end, is
// no crossing. A step across a piece within the margin of a bend inside
// it crosses it where the stitches sewing the piece cross the step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "algo/stitches/fill/guided_stitch.h"
#include "support/fill_helpers.h"

namespace guided_row_grid {

using namespace fill_test;
using stitches::fill::guided::GuidedRow;
using namespace stitches::fill::guided::detail;

GuidedRow piece(std::vector<Vec2> pts) {
  GuidedRow r;
  r.points = std::move(pts);
  return r;
}

// Three pieces by the origin and a fourth `spread` off along both axes.
std::vector<GuidedRow> spread_rows(float spread) {
  return {
      piece({{0, 0}, {4, 0}, {10, 0}}),
      piece({{0, 10}, {10, 10}}),
      piece({{20, 20}, {40, 40}}),
      piece({{spread, spread}, {spread + 10, spread}}),
  };
}

struct Case {
  const char* what;
  float spread;             // where the last piece lies, from the origin along both axes
  std::vector<char> sewn;   // for each piece: sewn already
  Vec2 a, b;                // the step
  bool crossed;
  bool stitches_cross = false;  // what the stitches of a piece crossed by the step only near a bend say
};

TEST(GuidedRowGrid, StepsAcrossPiecesToComeAreFoundWhereverTheyLie) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<char> none(4, 0);
  const Case cases[] = {
      {"across a piece to come", 20.0f, none, {5, -1}, {5, 1}, true},
      {"across the same piece sewn", 20.0f, {1, 0, 0, 0}, {5, -1}, {5, 1}, false},
      {"touching a piece at its end", 20.0f, none, {0.1f, -1}, {0.1f, 1}, false},
      {"across a long slanting segment", 20.0f, none, {29, 31}, {31, 29}, true},
      {"from outside the rows' box", 20.0f, none, {-1, -3}, {2, 3}, true},
      {"across a piece 4 m off", 4000.0f, none, {4005, 3999}, {4005, 4001}, true},
      {"near the origin, the cells widened", 4000.0f, none, {5, -1}, {5, 1}, true},
      {"beside a piece, the cells widened", 4000.0f, none, {5, 1}, {5, 3}, false},
      {"with no number", 20.0f, none, {nan, -1}, {5, 1}, false},
      {"by a bend inside a piece, its stitches crossing there", 20.0f, none, {4.1f, -1}, {4.1f, 1}, true, true},
      {"by a bend inside a piece, its stitches passing by", 20.0f, none, {4.1f, -1}, {4.1f, 1}, false, false},
      {"by the end of a piece, whatever its stitches", 20.0f, none, {0.1f, -1}, {0.1f, 1}, false, true},
  };
  for (const Case& c : cases) {
    const std::vector<GuidedRow> rows = spread_rows(c.spread);
    RowGrid grid(rows);
    EXPECT_EQ(grid.crossed(c.a, c.b, c.sewn, [&](std::size_t) { return c.stitches_cross; }), c.crossed) << c.what;
  }
}

// The pieces with a segment near a stretch are offered, wherever the
// stretch lies (a piece 4 m off, where the cells are widened, included);
// none whose cells lie beyond the reach is.
struct NearCase {
  const char* what;
  float spread;  // as above
  Vec2 a, b;     // the stretch
  float reach;
  std::vector<std::size_t> pieces;  // the pieces offered, each once
};

TEST(GuidedRowGrid, SegmentsNearAStretchAreOffered) {
  const NearCase cases[] = {
      {"beside the first piece", 20.0f, {2, 1}, {3, 1}, 1.5f, {0}},
      {"between two pieces", 20.0f, {5, 4}, {5, 6}, 4.5f, {0, 1}},
      {"nothing near", 20.0f, {15, 5}, {16, 5}, 1.0f, {}},
      {"beside a piece 4 m off", 4000.0f, {4005, 3999}, {4006, 3999}, 1.5f, {3}},
  };
  for (const NearCase& c : cases) {
    const std::vector<GuidedRow> rows = spread_rows(c.spread);
    RowGrid grid(rows);
    std::vector<std::size_t> offered;
    grid.near(c.a, c.b, c.reach, [&](std::size_t p, std::size_t) {
      if (std::find(offered.begin(), offered.end(), p) == offered.end()) offered.push_back(p);
    });
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, c.pieces) << c.what;
  }
}

}  // namespace guided_row_grid
