// The satin fill: spans, columns and column ends of the decomposition, the
// use of the hints, the sewing of columns and branches, quality on real
// shapes, a shape of two thousand columns on a worker thread, and hostile
// settings.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/satin.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"

namespace {

using namespace fill_test;
using objects::FillRule;
using stitches::fill::satin::build_plan;
using stitches::fill::satin::satin_fill;
using FillSatinSettings = stitches::fill::satin::SatinSettings;
using Rings = std::vector<std::vector<Vec2>>;

FillSatinSettings fill_satin(float spacing, float angle) {
  FillSatinSettings s;
  s.spacing_mm = spacing;
  s.angle_deg = angle;
  return s;
}

bool free_end(const stitches::fill::satin::SatinPlan& p, std::size_t node) {
  return p.groups[p.component[node]].size() == 1;
}

// A U opening toward -y: the arms lie on the first scanlines, the base on
// the later ones.
const Rings kU{{{0, 0}, {3, 0}, {3, 6}, {7, 6}, {7, 0}, {10, 0}, {10, 10}, {0, 10}}};

TEST(SatinFillPlan, RectanglesGiveOneColumnAlongOrAcrossTheirSides) {
  struct Case {
    float angle;
    std::size_t spans;
    float first_y;
    float width;
  };
  const Case cases[] = {{0.0f, 20, 0.25f, 20.0f}, {90.0f, 40, -19.75f, 10.0f}};
  for (const Case& c : cases) {
    const auto plan = build_plan({rect_ring(0, 0, 20, 10)}, fill_satin(0.5f, c.angle));
    ASSERT_TRUE(plan) << c.angle;
    ASSERT_EQ(plan->columns.size(), 1u) << c.angle;
    EXPECT_EQ(plan->columns[0].size(), c.spans) << c.angle;
    EXPECT_EQ(plan->lines.size(), c.spans) << c.angle;
    EXPECT_NEAR(plan->spans[0].y, c.first_y, 1e-4f) << c.angle;
    for (const auto& s : plan->spans) EXPECT_NEAR(s.x1 - s.x0, c.width, 1e-3f) << c.angle;
    EXPECT_TRUE(free_end(*plan, 0));
    EXPECT_TRUE(free_end(*plan, 1));
  }
}

TEST(SatinFillPlan, UShapeGivesThreeColumnsMeetingAtTheBase) {
  const auto plan = build_plan(kU, fill_satin(0.5f, 0));
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->columns.size(), 3u);
  EXPECT_NEAR(plan->spans[plan->columns[0][0]].x0, 0.0f, 1e-4f);   // left arm
  EXPECT_NEAR(plan->spans[plan->columns[1][0]].x0, 7.0f, 1e-4f);   // right arm
  EXPECT_NEAR(plan->spans[plan->columns[2][0]].x1, 10.0f, 1e-4f);  // base
  EXPECT_EQ(plan->component[1], plan->component[3]);
  EXPECT_EQ(plan->component[1], plan->component[4]);
  EXPECT_EQ(plan->groups[plan->component[1]], (std::vector<std::size_t>{1, 3, 4}));
  for (std::size_t n : {0u, 2u, 5u}) EXPECT_TRUE(free_end(*plan, n)) << n;
}

TEST(SatinFillPlan, MergingAndPullCompensation) {
  struct Case {
    const char* what;
    Rings rings;
    float pull;
    std::vector<float> widths;  // on the first scanline
  };
  const Case cases[] = {
      {"0.0005 mm apart: merged", {rect_ring(0, 0, 5, 2), rect_ring(5.0005f, 0, 10, 2)}, 0.0f, {10.0f}},
      {"0.002 mm apart: two spans", {rect_ring(0, 0, 5, 2), rect_ring(5.002f, 0, 10, 2)}, 0.0f, {5.0f, 4.998f}},
      {"-0.3 keeps a 0.5 mm span, narrows 1 mm to 0.4", {rect_ring(0, 0, 0.5f, 2), rect_ring(2, 0, 3, 2)}, -0.3f,
       {0.5f, 0.4f}},
      {"+0.2 widens every span", {rect_ring(0, 0, 0.5f, 2), rect_ring(2, 0, 3, 2)}, 0.2f, {0.9f, 1.4f}},
      // A span too short to sew is left out before pull compensation.
      {"0.03 mm wide: left out", {rect_ring(0, 0, 5, 2), rect_ring(6, 0, 6.03f, 2)}, 0.2f, {5.4f}},
      {"0.06 mm wide: sewn", {rect_ring(0, 0, 5, 2), rect_ring(6, 0, 6.06f, 2)}, 0.0f, {5.0f, 0.06f}},
  };
  for (const Case& c : cases) {
    FillSatinSettings s = fill_satin(0.5f, 0);
    s.pull_comp_mm = c.pull;
    const auto plan = build_plan(c.rings, s);
    ASSERT_TRUE(plan) << c.what;
    ASSERT_EQ(plan->lines[0].size(), c.widths.size()) << c.what;
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      const auto& sp = plan->spans[plan->lines[0][i]];
      EXPECT_NEAR(sp.x1 - sp.x0, c.widths[i], 1e-4f) << c.what;
    }
  }
}

TEST(SatinFill, SingleColumnSewsAZigzagStartingWithAJump) {
  struct Case {
    float max_stitch;
    std::size_t pieces;  // stitches per pass
  };
  const Case cases[] = {{0.0f, 1}, {7.0f, 3}, {25.0f, 1}};
  for (const Case& c : cases) {
    FillSatinSettings s = fill_satin(0.5f, 0);
    s.max_stitch_mm = c.max_stitch;
    const auto st = satin_fill({rect_ring(0, 0, 20, 10)}, s);
    // The first pass: a jump to its start, then the pass; every later pass:
    // a step of one spacing down its side, then the pass.
    ASSERT_EQ(st.size(), 1 + c.pieces + 19 * (1 + c.pieces)) << c.max_stitch;
    EXPECT_TRUE(st[0].jump);
    EXPECT_EQ(pos(st[0]), Vec2(0, 0.25f));
    EXPECT_EQ(jump_count(st), 1u);
    for (std::size_t i = 1; i < st.size(); ++i) {
      EXPECT_FALSE(st[i].travel) << i;
      EXPECT_LE(dist(pos(st[i - 1]), pos(st[i])), std::fmax(20.0f / static_cast<float>(c.pieces), 0.5f) + 1e-3f);
    }
    for (std::size_t pass = 0; pass < 20; ++pass) {
      const std::size_t end = pass == 0 ? c.pieces : c.pieces + pass * (1 + c.pieces);
      EXPECT_NEAR(st[end].x, pass % 2 == 0 ? 20.0f : 0.0f, 1e-4f) << pass;
      EXPECT_NEAR(st[end].y, 0.25f + 0.5f * static_cast<float>(pass), 1e-4f) << pass;
    }
  }
}

TEST(SatinFill, ForkSewsTheSideArmThereAndBackAndTheStemLast) {
  // Two arms on the first scanlines (eleven each) join a bar that leads into
  // a stem; the left arm, sewn first, ends on its side toward the right arm;
  // stem column (bar and stem) has more spans than the right arm, so it is
  // the column that leads on and is sewn last.
  const Rings y_shape{{{0, 0}, {3, 0}, {3, 5.5f}, {7, 5.5f}, {7, 0}, {10, 0}, {10, 8}, {6.5f, 8},
                       {6.5f, 20}, {3.5f, 20}, {3.5f, 8}, {0, 8}}};
  const auto st = satin_fill(y_shape, fill_satin(0.5f, 0));
  ASSERT_FALSE(st.empty());
  EXPECT_EQ(pos(st[0]), Vec2(0, 0.25f));  // top of the left arm
  EXPECT_EQ(jump_count(st), 1u);
  std::size_t travel = 0, first_right = 0;
  for (std::size_t i = 0; i < st.size(); ++i) {
    if (st[i].travel) {
      ++travel;
      // Beside the arms, travel is the walk up the right arm only.
      if (st[i].y < 5.5f) {
        EXPECT_GT(st[i].x, 6.9f) << i;
      }
      continue;
    }
    if (first_right == 0 && st[i].x > 6.9f && st[i].y < 5.5f) first_right = i;
  }
  EXPECT_GE(travel, 3u);  // the walk up the right arm, a stitch about every 2 mm
  ASSERT_GT(first_right, 0u);
  EXPECT_NEAR(st[first_right].y, 0.25f, 1e-4f);  // the arm is sewn from its top, back toward the fork
  EXPECT_NEAR(st.back().y, 19.75f, 1e-4f);       // the stem last, downward
  EXPECT_EQ(points_outside(y_shape, FillRule::EvenOdd, st, 0.06f), 0u);
}

TEST(SatinFill, EndHintStartsAtTheFarthestFreeEndAndFinishesNearTheEnd) {
  FillSatinSettings s = fill_satin(0.5f, 0);
  s.hints.end = Vec2{1.0f, 0.0f};  // top of the left arm (column 0)
  const auto plan = build_plan(kU, s);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->end_column, 0u);
  EXPECT_EQ(plan->distance, (std::vector<std::uint64_t>{0, 1, 1}));
  // Free ends of other reached columns: the right arm's top (2) and the
  // base's bottom (5), both one step away: the larger node wins.
  EXPECT_EQ(stitches::fill::satin::farthest_free_end(*plan, 0), 5u);
  const auto st = satin_fill(kU, s);
  ASSERT_FALSE(st.empty());
  EXPECT_NEAR(st[0].y, 9.75f, 1e-4f);  // the base's last scanline
  EXPECT_NEAR(st.back().y, 0.25f, 1e-4f);
  EXPECT_NEAR(st.back().x, 0.0f, 1e-4f);  // the side nearer the end point
}

TEST(SatinFill, StartHintPicksTheSpanAndItsSide) {
  FillSatinSettings s = fill_satin(0.5f, 0);
  s.hints.start = Vec2{19.0f, 5.1f};
  const auto st = satin_fill({rect_ring(0, 0, 20, 10)}, s);
  ASSERT_FALSE(st.empty());
  EXPECT_EQ(pos(st[0]), Vec2(20, 5.25f));
}

TEST(SatinFill, SeparateBlobsTryOtherStartsAndKeepTheOneJump) {
  const Rings blobs{rect_ring(0, 0, 5, 5), rect_ring(10, 0, 15, 5)};
  const auto st = satin_fill(blobs, fill_satin(0.5f, 0));
  EXPECT_EQ(jump_count(st), 2u);
  EXPECT_EQ(points_outside(blobs, FillRule::EvenOdd, st, 0.06f), 0u);
}

TEST(SatinFill, DispatchedWithTheSatinSettings) {
  objects::FillAlgorithm::Satin a;
  a.spacing_mm = 0.5f;
  a.angle_deg = 0.0f;
  const Rings rect{rect_ring(0, 0, 20, 10)};
  stitches::fill::Hints h;
  h.start = Vec2{20, 10};
  const auto st = stitches::fill::fill_region(rect, objects::FillAlgorithm{a}, 1.0f, {}, nullptr, 0,
                                              FillRule::EvenOdd, h);
  FillSatinSettings s = fill_satin(0.5f, 0);
  s.inset = 1.0f;
  s.hints = h;
  EXPECT_TRUE(same_bits(st, satin_fill(rect, s)));
  ASSERT_FALSE(st.empty());
  EXPECT_NEAR(st[0].x, 19.0f, 1e-4f);  // inset from the right side
}

TEST(SatinFill, QualityOnShapes) {
  for (const TestShape& shape : test_shapes()) {
    FillSatinSettings s = fill_satin(0.4f, 30);
    s.max_stitch_mm = 7.0f;
    const auto st = satin_fill(shape.rings, s);
    const auto q = measure(shape.rings, FillRule::EvenOdd, st, 0.4f, shape.width, shape.height, shape.raster);
    EXPECT_GE(q.covered, 0.97f) << shape.name;
    EXPECT_LE(q.longest, 7.0f + 1e-3f) << shape.name;
    // Travel takes the corners of its paths untested: a corner may stray
    // a little past a slanted edge.
    EXPECT_EQ(points_outside(shape.rings, FillRule::EvenOdd, st, 0.3f), 0u) << shape.name;
  }
}

// A spine 2 mm wide with a thousand teeth: each tooth stands beside the
// spine on a bridge, so every bridge forks into a tooth and the next spine
// piece: 2001 columns, each fork one level deeper in the walk.
Rings comb(int teeth) {
  const float h = 4.0f + 2.6f * static_cast<float>(teeth);
  Rings rings{rect_ring(0, 0, 2, h)};
  for (int j = 0; j < teeth; ++j) {
    const float y = 2.0f + 2.6f * static_cast<float>(j);
    rings.push_back({{-3, y - 0.6f}, {0.5f, y - 0.6f}, {0.5f, y}, {-1, y}, {-1, y + 1.5f}, {-3, y + 1.5f}});
  }
  return rings;
}

TEST(SatinFill, TwoThousandColumnsSewOnAWorkerThread) {
  const Rings rings = comb(1000);
  FillSatinSettings s = fill_satin(0.3f, 0);
  s.fill_rule = FillRule::NonZero;
  s.hints.start = Vec2{1, 0};
  const auto plan = build_plan(rings, s);
  ASSERT_TRUE(plan);
  EXPECT_GE(plan->columns.size(), 2000u);
  std::vector<Stitch> threaded;
  std::thread worker([&] { threaded = satin_fill(rings, s); });
  worker.join();
  ASSERT_FALSE(threaded.empty());
  EXPECT_TRUE(same_bits(threaded, satin_fill(rings, s)));
  // Every span gets its pass: a stitch at each scanline's y.
  std::size_t pass_ends = 0;
  for (const Stitch& p : threaded) pass_ends += (!p.travel && !p.jump) ? 1 : 0;
  EXPECT_GE(pass_ends, plan->spans.size());
  EXPECT_EQ(points_outside(rings, FillRule::NonZero, threaded, 0.06f), 0u);
}

TEST(SatinFill, HostileValuesEndQuicklyWithFiniteStitches) {
  const Rings rect{rect_ring(0, 0, 20, 10)};
  struct Case {
    const char* what;
    Rings rings;
    FillSatinSettings s;
  };
  auto with = [](auto f) {
    FillSatinSettings s = fill_satin(0.4f, 30);
    f(s);
    return s;
  };
  const Case cases[] = {
      {"zero spacing", rect, with([](FillSatinSettings& s) { s.spacing_mm = 0; })},
      {"negative spacing", rect, with([](FillSatinSettings& s) { s.spacing_mm = -1; })},
      {"NaN spacing", rect, with([](FillSatinSettings& s) { s.spacing_mm = NAN; })},
      {"infinite spacing", rect, with([](FillSatinSettings& s) { s.spacing_mm = INFINITY; })},
      {"NaN angle", rect, with([](FillSatinSettings& s) { s.angle_deg = NAN; })},
      {"huge inset", rect, with([](FillSatinSettings& s) { s.inset = 1e30f; })},
      {"NaN pull", rect, with([](FillSatinSettings& s) { s.pull_comp_mm = NAN; })},
      {"huge pull", rect, with([](FillSatinSettings& s) { s.pull_comp_mm = 1e30f; })},
      {"tiny maximum", rect, with([](FillSatinSettings& s) { s.max_stitch_mm = 1e-30f; })},
      {"NaN hints", rect, with([](FillSatinSettings& s) { s.hints = {Vec2{NAN, NAN}, Vec2{NAN, 0}}; })},
      {"huge shape", {rect_ring(-1e30f, -1e30f, 1e30f, 1e30f)}, fill_satin(0.4f, 30)},
      {"NaN point", {{{0, 0}, {NAN, 0}, {10, 10}, {0, 10}}}, fill_satin(0.4f, 30)},
  };
  for (const Case& c : cases) {
    const auto st = satin_fill(c.rings, c.s);
    EXPECT_TRUE(all_finite(st)) << c.what;
    EXPECT_LE(st.size(), stitches::fill::parallel::kMaxStitches + 20000) << c.what;
  }
}

}  // namespace
