// Far from a guide that zigzags finely the level lines run straight across
// the shape while the nearest place on the guide leaps from one corner of
// the zigzag to the next: those leaps cut the lines into short pieces whose
// ends lie in the middle of the shape, and the needle, sewing them as
// separate stacks, ends up shut in between them. Joined again, each row far
// from the guide is one piece from the outline to the outline.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/guided_parts.h"
#include "algo/stitches/fill/guided_prepare.h"
#include "support/fill_shapes.h"

namespace guided_folds {

using namespace fill_test;

// A zigzag along y = 30 from x = -5 to 105: `nodes` corners half a period
// apart, `amplitude` either side.
std::vector<Vec2> zigzag(int nodes, float period, float amplitude) {
  std::vector<Vec2> g;
  for (int i = 0; i < nodes; ++i)
    g.push_back({-5.0f + 0.5f * period * static_cast<float>(i), 30.0f + (i % 2 == 0 ? amplitude : -amplitude)});
  return g;
}

struct Case {
  std::string what;
  std::vector<Vec2> guide;
};

TEST(GuidedFolds, RowsFarFromAFineZigzagAreOnePieceAcrossTheShape) {
  const std::vector<Case> cases{
      {"221 corners 0.5 mm apart, as drawn", zigzag(221, 1.0f, 1.5f)},
      {"the same sampled to 400 points", evenly_sampled(zigzag(221, 1.0f, 1.5f))},
      {"111 corners 1 mm apart, sampled", evenly_sampled(zigzag(111, 2.0f, 1.5f))},
  };
  const std::vector<Vec2> rect = rect_ring(0, 0, 100, 60);
  stitches::fill::guided::GuidedSettings s;
  for (const Case& c : cases) {
    namespace d = stitches::fill::guided::detail;
    const auto region = d::prepare_region({rect}, s.fill_rule);
    const auto eg = d::extend(region, c.guide);
    std::vector<stitches::fill::guided::GuidedRow> rows = d::level_rows(region, eg, s, nullptr);
    d::join_folded_pieces(rows, eg);
    // Rows at least 8 mm from the zigzag's band.
    std::map<int, std::vector<const stitches::fill::guided::GuidedRow*>> far;
    for (const auto& r : rows)
      if (std::abs(r.row) * s.spacing_mm >= 1.5f + 8.0f) far[r.row].push_back(&r);
    ASSERT_GT(far.size(), 40u) << c.what;
    for (const auto& [k, pieces] : far) {
      ASSERT_EQ(pieces.size(), 1u) << c.what << ": row " << k;
      const auto& p = pieces.front()->points;
      // Both ends on the outline, one on each side of the guide's middle.
      auto off_outline = [](Vec2 q) { return std::fmin(std::fmin(q.x, 100.0f - q.x), std::fmin(q.y, 60.0f - q.y)); };
      EXPECT_LT(off_outline(p.front()), 1e-3f) << c.what << ": row " << k;
      EXPECT_LT(off_outline(p.back()), 1e-3f) << c.what << ": row " << k;
      EXPECT_LT(std::fmin(p.front().x, p.back().x), 50.0f) << c.what << ": row " << k;
      EXPECT_GT(std::fmax(p.front().x, p.back().x), 50.0f) << c.what << ": row " << k;
    }
  }
}

TEST(GuidedFolds, ALeaveOffTheRowStepsNoFartherOffThanTheWaysFirstPoint) {
  // The row was sewn along y = 0 to the needle at (20, 0); the way's first
  // point lies back along the row and off it. The step off the row is 1.5
  // spacings, but no farther off than that point: beyond it the way would
  // come back to it in a short stitch over the rows beside.
  struct LeaveCase {
    float sp;
    Vec2 first;
    float off;  // how far off the row every step lies, signed
  };
  const LeaveCase cases[] = {
      {0.4f, {10.0f, 0.8f}, 0.6f},   // dense rows: 1.5 spacings
      {2.0f, {15.0f, 2.0f}, 2.0f},   // sparse rows: level with the first point
      {2.0f, {15.0f, -2.0f}, -2.0f},  // on the other side
  };
  for (const LeaveCase& c : cases) {
    const auto steps = stitches::fill::guided::detail::steeper_leave({0.0f, 0.0f}, {20.0f, 0.0f}, c.first, c.sp, 1.0f);
    ASSERT_FALSE(steps.empty()) << c.sp << " " << c.first.y;
    for (Vec2 p : steps) {
      EXPECT_NEAR(p.y, c.off, 1e-4f) << c.sp << " " << c.first.y;
      EXPECT_LE(p.x, 20.0f + 1e-4f) << c.sp << " " << c.first.y;
    }
  }
}

}  // namespace guided_folds
