// The rows of a guided fill lie on the level lines of the distance to the
// guide, whatever way each level was made (an offset of the guide, of an
// earlier level, or that level grown without merging): row k's points lie
// k spacings from the extended guide, within the levels' small tolerance,
// but for the spurs carried into narrow V's, which lie between a row and
// the next. Guides that bend gently over a long shape, a closed guide
// whose inner rings shrink away at its middle, a spiral and a zigzag
// (across x and across y, over a shape with a hole).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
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
  // The same zigzag running up a rectangle, and over one with a hole: the
  // levels of a guide folding across x and of one folding across y are
  // made with Clipper's axes exchanged and not.
  std::vector<Vec2> upright;
  for (Vec2 p : zigzag) upright.push_back({p.y, p.x});
  std::vector<Vec2> hole = regular_ring({25, 10}, 5, 60);
  std::reverse(hole.begin(), hole.end());
  std::vector<Vec2> ring = regular_ring({30, 30}, 12, 240);
  ring.push_back(ring.front());
  return {
      {"150 x 100 mm under a smooth wave of 400 points", {rect_ring(0, 0, 150, 100)}, wave},
      {"disc round a closed guide", {regular_ring({30, 30}, 28, 400)}, ring},
      {"rectangle under a spiral", {rect_ring(0, 0, 80, 60)}, evenly_sampled(spiral)},
      {"rectangle under a zigzag", {rect_ring(0, 0, 50, 40)}, evenly_sampled(zigzag)},
      {"rectangle under an upright zigzag", {rect_ring(0, 0, 40, 50)}, evenly_sampled(upright)},
      {"rectangle with a hole under a zigzag", {rect_ring(0, 0, 50, 40), hole}, evenly_sampled(zigzag)},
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

// A shape and its guide mirrored across the diagonal have the mirrored
// rows: row k becomes row -k (the sides exchange) of the same length,
// whichever way the levels of each are made.
TEST(GuidedRows, MirroredShapeAndGuideHaveTheMirroredRows) {
  stitches::fill::guided::GuidedSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  auto mirrored = [](std::vector<Vec2> pts) {
    for (Vec2& p : pts) p = {p.y, p.x};
    std::reverse(pts.begin(), pts.end());  // rings keep their sense
    return pts;
  };
  for (const Case& c : cases()) {
    Rings rings;
    for (const auto& r : c.rings) rings.push_back(mirrored(r));
    std::vector<Vec2> guide;
    for (Vec2 p : c.guide) guide.push_back({p.y, p.x});
    auto lengths = [&](const Rings& shape, const std::vector<Vec2>& g, int sign) {
      std::map<int, double> out;
      for (const auto& row : stitches::fill::guided::guided_rows(shape, g, s))
        for (std::size_t i = 1; i < row.points.size(); ++i)
          out[sign * row.row] += static_cast<double>(std::hypot(row.points[i].x - row.points[i - 1].x,
                                                                row.points[i].y - row.points[i - 1].y));
      return out;
    };
    const auto drawn = lengths(c.rings, c.guide, 1), mirror = lengths(rings, guide, -1);
    ASSERT_FALSE(drawn.empty()) << c.what;
    for (const auto& [row, length] : drawn) {
      const auto it = mirror.find(row);
      ASSERT_NE(it, mirror.end()) << c.what << ": row " << row;
      EXPECT_NEAR(it->second, length, 0.01 * length + 0.1) << c.what << ": row " << row;
    }
    EXPECT_EQ(mirror.size(), drawn.size()) << c.what;
  }
}

}  // namespace guided_rows_levels
