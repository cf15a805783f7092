// The rows of a guided fill lie on the level lines of the distance to the
// guide, whatever way each level was made (an offset of the guide, of an
// earlier level, or that level grown without merging): row k's points lie
// k spacings from the extended guide, within the levels' small tolerance,
// but for the spurs carried into narrow V's, which lie between a row and
// the next. Guides that bend gently over a long shape, a closed guide
// whose inner rings shrink away at its middle, a spiral and a zigzag.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/guided_parts.h"
#include "algo/stitches/fill/guided_prepare.h"
#include "support/fill_shapes.h"

namespace guided_rows_levels {

using namespace fill_test;
using Rings = std::vector<std::vector<Vec2>>;

struct Case {
  std::string what;
  Rings rings;
  std::vector<Vec2> guide;
};

std::vector<Case> cases() {
  std::vector<Vec2> wave, spiral, zigzag;
  for (int i = 0; i < 400; ++i) {
    const float f = static_cast<float>(i) / 399.0f;
    wave.push_back({-5.0f + 160.0f * f, 50.0f + 15.0f * std::sin(6.2831853f * f)});
    const float a = 3.0f * 6.2831853f * f, r = 2.0f + 20.0f * f;
    spiral.push_back({40.0f + r * std::cos(a), 30.0f + r * std::sin(a)});
  }
  for (int i = 0; i < 121; ++i) zigzag.push_back({-5.0f + 0.5f * static_cast<float>(i), 20.0f + (i % 2 ? 1.5f : -1.5f)});
  std::vector<Vec2> ring = regular_ring({30, 30}, 12, 240);
  ring.push_back(ring.front());
  return {
      {"150 x 100 mm under a smooth wave of 400 points", {rect_ring(0, 0, 150, 100)}, wave},
      {"disc round a closed guide", {regular_ring({30, 30}, 28, 400)}, ring},
      {"rectangle under a spiral", {rect_ring(0, 0, 80, 60)}, evenly_sampled(spiral)},
      {"rectangle under a zigzag", {rect_ring(0, 0, 50, 40)}, evenly_sampled(zigzag)},
  };
}

TEST(GuidedRows, RowsLieOnTheirLevelOfTheDistanceToTheGuide) {
  stitches::fill::guided::GuidedSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  // How far a point of a level may lie from its distance: the tolerance
  // of the lines the levels are made from, with a margin.
  constexpr float kOff = 0.15f;
  for (const Case& c : cases()) {
    const auto rows = stitches::fill::guided::guided_rows(c.rings, c.guide, s);
    ASSERT_FALSE(rows.empty()) << c.what;
    namespace detail = stitches::fill::guided::detail;
    const auto eg = detail::extend(detail::prepare_region(c.rings, s.fill_rule), c.guide);
    std::size_t points = 0, on_level = 0;
    for (const auto& row : rows) {
      const float level = static_cast<float>(std::abs(row.row)) * s.spacing_mm;
      for (Vec2 p : row.points) {
        const float off = std::fabs(detail::project(eg, p).offset) - level;
        ++points;
        on_level += std::fabs(off) <= kOff ? 1u : 0u;
        // A spur runs out from its row, short of the next.
        ASSERT_GE(off, -kOff) << c.what << ": row " << row.row << " at " << p.x << ", " << p.y;
        ASSERT_LE(off, s.spacing_mm + kOff) << c.what << ": row " << row.row << " at " << p.x << ", " << p.y;
      }
    }
    EXPECT_GE(static_cast<double>(on_level), 0.97 * static_cast<double>(points)) << c.what;
  }
}

}  // namespace guided_rows_levels
