// The stacks a guided fill's rows are sewn in, round a closed guide: rows
// are compared by the arcs they cover along it, so that rows passing the
// guide's seam stack with the rows beside them and rows that only meet
// there do not.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

namespace guided_blocks {

using stitches::fill::guided::GuidedRow;
using namespace stitches::fill::guided::detail;

// A piece of row k through the given positions along the guide, its points
// one apart along the row so that no two pieces meet end to start.
GuidedRow piece(std::int32_t k, std::vector<float> positions, float x0) {
  GuidedRow r;
  r.row = k;
  for (std::size_t i = 0; i < positions.size(); ++i)
    r.points.push_back({x0 + static_cast<float>(i), static_cast<float>(k)});
  r.positions = std::move(positions);
  return r;
}

TEST(GuidedBlocks, RowsRoundAClosedGuideStackByTheArcsTheyCover) {
  constexpr float kRound = 10.0f;  // the guide's length
  struct Case {
    std::string what;
    std::vector<GuidedRow> rows;     // sorted by row, pieces in guide order
    std::vector<std::size_t> sizes;  // the blocks' sizes, in order
  };
  const std::vector<Case> cases = {
      {"rows passing the seam stack",
       {piece(-3, {8, 9, 10, 0.5f, 1, 2}, 0), piece(-2, {8, 9, 10, 0.5f, 1, 2}, 0), piece(-1, {8.5f, 9.5f, 1, 1.5f}, 0)},
       {3}},
      {"rows ending at the seam, a little past it by rounding, stack apart from rows starting there",
       {piece(-2, {0, 1, 2}, 0), piece(-2, {8, 9, 10.002f}, 10), piece(-1, {0, 1, 2}, 0),
        piece(-1, {8, 9, 10.002f}, 10)},
       {2, 2}},
      {"a row passing the seam does not meet one across the guide",
       {piece(-2, {8, 9, 0, 2}, 0), piece(-1, {4, 5, 6}, 0), piece(-1, {8.5f, 9.5f, 1}, 10)},
       {2, 1}},
      {"rings stack, and a ring meets both pieces of the row beyond it",
       {piece(-3, {0, 1, 2}, 0), piece(-3, {6, 7, 8}, 10), piece(-2, {0, 2.5f, 5, 7.5f, 10}, 0),
        piece(-1, {3, 6, 9, 2, 4}, 0)},
       {1, 1, 2}},
      {"pieces round one corner of the guide, far out, stack",
       {piece(-3, {4, 4}, 0), piece(-2, {4, 4}, 0), piece(-1, {3, 4}, 0)},
       {3}},
  };
  for (const Case& c : cases) {
    const std::vector<Unit> units = make_units(c.rows, 0.5f, kRound);
    std::vector<std::size_t> sizes;
    for (const auto& b : make_blocks(units)) sizes.push_back(b.size());
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }
}

}  // namespace guided_blocks
