// The guided fill: rows that follow a guide line, clipped to the outline,
// with their sewing order, links, stagger and hostile settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"

namespace {

using namespace fill_test;
using objects::FillRule;
using stitches::fill::Hints;
using stitches::fill::guided::GuidedSettings;
using stitches::fill::guided::guided_fill;
using stitches::fill::guided::guided_rows;
using Rings = std::vector<std::vector<Vec2>>;

GuidedSettings settings(float spacing, float stitch) {
  GuidedSettings s;
  s.spacing_mm = spacing;
  s.stitch_mm = stitch;
  return s;
}

TEST(GuidedFill, StraightGuideGivesRowsParallelToItAcrossTheRectangle) {
  // Rows every 2 mm from the guide at y = 5: k = -3 .. 3 are tried (half a
  // spacing of margin), the rows at y = -1 and y = 11 miss the rectangle.
  const auto rows = guided_rows(rect_ring(0, 0, 20, 10), {{0, 5}, {20, 5}}, settings(2, 3));
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    EXPECT_EQ(r.row, static_cast<int>(i) - 2);
    ASSERT_GE(r.points.size(), 2u);
    for (Vec2 p : r.points) EXPECT_NEAR(p.y, 5.0f + 2.0f * static_cast<float>(r.row), 1e-4f);
    EXPECT_NEAR(r.points.front().x, 0.0f, 1e-4f);  // in guide direction
    EXPECT_NEAR(r.points.back().x, 20.0f, 1e-4f);
    ASSERT_EQ(r.positions.size(), r.points.size());
    for (std::size_t j = 1; j < r.positions.size(); ++j) {
      EXPECT_NEAR(r.positions[j] - r.positions[j - 1], r.points[j].x - r.points[j - 1].x, 1e-3f);
    }
  }
}

TEST(GuidedFill, RowsBendWithTheGuide) {
  // A guide with a right-angle corner: the row one spacing to its left runs
  // along y = 1 on the first leg and along x = 9 on the second, turning
  // where the two meet, with no piece anywhere else.
  const auto rows = guided_rows(rect_ring(0, 0, 20, 20), {{0, 0}, {10, 0}, {10, 20}}, settings(1, 1));
  float first_leg = 0.0f, second_leg = 0.0f;
  for (const auto& r : rows) {
    if (r.row != 1) continue;
    for (Vec2 p : r.points) {
      const bool on_first = std::fabs(p.y - 1.0f) < 1e-3f, on_second = std::fabs(p.x - 9.0f) < 1e-3f;
      EXPECT_TRUE(on_first || on_second) << p.x << ", " << p.y;
    }
    for (std::size_t i = 1; i < r.points.size(); ++i) {
      const Vec2 a = r.points[i - 1], b = r.points[i];
      if (std::fabs(a.y - 1.0f) < 1e-3f && std::fabs(b.y - 1.0f) < 1e-3f) first_leg += std::fabs(b.x - a.x);
      if (std::fabs(a.x - 9.0f) < 1e-3f && std::fabs(b.x - 9.0f) < 1e-3f) second_leg += std::fabs(b.y - a.y);
    }
  }
  EXPECT_NEAR(first_leg, 9.0f, 0.01f);
  EXPECT_NEAR(second_leg, 19.0f, 0.01f);
}

TEST(GuidedFill, RowsRoundTheOuterSideOfASharpCornerStayOnThatSide) {
  // A guide rising to a tip at (50, 40) and falling again: above the tip
  // only rows of the outer side lie (left of a guide turning right, right
  // of one turning left), each round the tip in one piece, however sharp
  // the corner.
  struct Corner {
    const char* what;
    std::vector<Vec2> guide;
    int outer;  // the sign of the outer side's rows
  };
  const Corner corners[] = {
      {"right angle and more, turning right", {{20, -5}, {50, 40}, {80, -5}}, 1},
      {"a spike turning right", {{40, -5}, {50, 40}, {60, -5}}, 1},
      {"a spike turning left", {{60, -5}, {50, 40}, {40, -5}}, -1},
      {"a gentle bend turning right", {{-5, 20}, {50, 40}, {105, 20}}, 1},
  };
  for (const Corner& c : corners) {
    const auto rows = guided_rows(rect_ring(0, 0, 100, 60), c.guide, settings(1, 3));
    std::vector<int> pieces_above(64, 0);
    for (const auto& r : rows) {
      const bool above = std::any_of(r.points.begin(), r.points.end(), [](Vec2 p) { return p.y > 40.01f; });
      if (!above) continue;
      EXPECT_EQ(r.row > 0 ? 1 : -1, c.outer) << c.what << ": row " << r.row;
      const int k = std::abs(r.row);
      if (k < 64) ++pieces_above[static_cast<std::size_t>(k)];
    }
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(pieces_above[static_cast<std::size_t>(k)], 1) << c.what << ": row " << k;
  }
}

TEST(GuidedFill, GuideOutsideTheShapeStillCoversIt) {
  const Rings rect{rect_ring(0, 0, 20, 10)};
  const auto st = guided_fill(rect, {{-5, -30}, {25, -28}}, settings(0.4f, 3));
  ASSERT_FALSE(st.empty());
  EXPECT_GE(measure(rect, FillRule::EvenOdd, st, 0.4f, 20, 10).covered, 0.97f);
  EXPECT_EQ(points_outside(rect, FillRule::EvenOdd, st, 0.01f), 0u);
}

// The rows fill the region the rings and the fill rule make, whatever order
// the rings come in: a hole stays bare (clipping by the first ring only
// sewed straight over it, or sewed only the hole where its ring came
// first), a second island is sewn, and under the non-zero rule an inner
// ring wound the same way as the outline adds nothing to cut.
TEST(GuidedFill, EveryRingCountsByTheFillRule) {
  const std::vector<Vec2> outer = rect_ring(0, 0, 20, 20);
  const std::vector<Vec2> hole{{5, 5}, {5, 15}, {15, 15}, {15, 5}};  // wound against the outline
  const std::vector<Vec2> same_way = rect_ring(5, 5, 15, 15);
  struct Box {
    float x0, y0, x1, y1;
  };
  struct Case {
    const char* what;
    Rings rings;
    FillRule rule;
    std::vector<Box> bare;  // no needle more than 0.3 mm inside these
  };
  const Case cases[] = {
      {"hole after the outline", {outer, hole}, FillRule::EvenOdd, {{5, 5, 15, 15}}},
      {"hole before the outline", {hole, outer}, FillRule::EvenOdd, {{5, 5, 15, 15}}},
      {"hole wound against the outline, non-zero", {outer, hole}, FillRule::NonZero, {{5, 5, 15, 15}}},
      {"inner ring wound the same way, non-zero", {same_way, outer}, FillRule::NonZero, {}},
      {"inner ring wound the same way, even-odd", {same_way, outer}, FillRule::EvenOdd, {{5, 5, 15, 15}}},
      {"two islands", {rect_ring(0, 0, 8, 20), rect_ring(12, 0, 20, 20)}, FillRule::EvenOdd, {{8, 0, 12, 20}}},
  };
  for (const Case& c : cases) {
    GuidedSettings s = settings(1, 3);
    s.fill_rule = c.rule;
    const auto st = guided_fill(c.rings, {{0, 10}, {20, 10}}, s);
    ASSERT_FALSE(st.empty()) << c.what;
    std::size_t in_bare = 0;
    for (const Stitch& p : st)
      for (const Box& b : c.bare)
        in_bare += (p.x > b.x0 + 0.3f && p.x < b.x1 - 0.3f && p.y > b.y0 + 0.3f && p.y < b.y1 - 0.3f) ? 1 : 0;
    EXPECT_EQ(in_bare, 0u) << c.what;
    EXPECT_GE(measure(c.rings, c.rule, st, 1.0f, 20, 20, 0.1f).covered, 0.97f) << c.what;
    EXPECT_EQ(points_outside(c.rings, c.rule, st, 0.1f), 0u) << c.what;
  }
}

TEST(GuidedFill, DirectionAlternatesWithoutHintsAndFollowsTheStartHint) {
  const Rings rect{rect_ring(0, 0, 20, 10)};
  const std::vector<Vec2> guide{{0, 5}, {20, 5}};
  struct Case {
    const char* what;
    std::optional<Vec2> start, end;
    Vec2 first;       // first stitch (a jump)
    Vec2 second_row;  // first stitch on the next row sewn
  };
  const Case cases[] = {
      {"no hints: sorted order, odd rows reversed", {}, {}, {0, 1}, {20, 3}},
      {"start top right: rows downward, first entered at its right end", Vec2{20, 10}, {}, {20, 9}, {0, 7}},
      {"start bottom left, end top left", Vec2{0, 0}, Vec2{0, 10}, {0, 1}, {20, 3}},
  };
  for (const Case& c : cases) {
    GuidedSettings s = settings(2, 3);
    s.hints = Hints{c.start, c.end};
    const auto st = guided_fill(rect, guide, s);
    ASSERT_GE(st.size(), 2u) << c.what;
    EXPECT_TRUE(st[0].jump) << c.what;
    EXPECT_NEAR(st[0].x, c.first.x, 1e-4f) << c.what;
    EXPECT_NEAR(st[0].y, c.first.y, 1e-4f) << c.what;
    const Stitch* next = nullptr;
    for (const Stitch& p : st)
      if (std::fabs(p.y - c.first.y) > 1.0f) {
        next = &p;
        break;
      }
    ASSERT_NE(next, nullptr) << c.what;
    EXPECT_NEAR(next->x, c.second_row.x, 1e-4f) << c.what;
    EXPECT_NEAR(next->y, c.second_row.y, 1e-4f) << c.what;
    if (c.end) {
      EXPECT_NEAR(st.back().x, c.end->x, 1e-4f) << c.what;  // the last row ends near the end
    }
  }
}

TEST(GuidedFill, UShapeKeepsPiecesInGuideOrderAndConnectsRowsThatAreNotNeighbours) {
  const Rings u{{{0, 0}, {20, 0}, {20, 10}, {14, 10}, {14, 4}, {6, 4}, {6, 10}, {0, 10}}};
  const std::vector<Vec2> guide{{0, 5}, {20, 5}};
  const auto rows = guided_rows(u.front(), guide, settings(2, 3));
  // y = 1 and 3 cross the base; y = 5, 7, 9 cross both arms.
  ASSERT_EQ(rows.size(), 8u);
  for (std::size_t i = 2; i < 8; i += 2) {
    EXPECT_EQ(rows[i].row, rows[i + 1].row);
    EXPECT_LT(rows[i].points.back().x, rows[i + 1].points.front().x);
  }
  // Starting on the right arm's lowest row sews that arm's rows first, one
  // beside the other, before anything else. The base and the left arm are
  // not beside the arm's last row: the way to them runs along the outline as
  // travel, never as a sewn stitch across the gap between the arms.
  GuidedSettings s = settings(2, 3);
  s.hints.start = Vec2{17, 5};
  const auto st = guided_fill(u, guide, s);
  ASSERT_FALSE(st.empty());
  EXPECT_NEAR(st[0].y, 5.0f, 1e-4f);
  EXPECT_GE(st[0].x, 14.0f);
  std::size_t i = 0;
  std::vector<float> arm_rows;
  for (; i < st.size() && !st[i].travel; ++i) {
    EXPECT_GE(st[i].x, 14.0f) << i;
    if (arm_rows.empty() || arm_rows.back() != st[i].y) arm_rows.push_back(st[i].y);
  }
  EXPECT_EQ(arm_rows, (std::vector<float>{5, 7, 9}));
  std::size_t travel = 0;
  for (std::size_t k = 1; k < st.size(); ++k) {
    EXPECT_FALSE(st[k].jump) << k;
    if (st[k].travel) {
      ++travel;
      continue;
    }
    const Vec2 mid{(st[k - 1].x + st[k].x) * 0.5f, (st[k - 1].y + st[k].y) * 0.5f};
    EXPECT_FALSE(mid.x > 6.0f && mid.x < 14.0f && mid.y > 4.0f) << "sewn across the gap at " << k;
  }
  EXPECT_GE(travel, 2u);
  // Every row is sewn: the left arm's too.
  for (float y : {1.0f, 3.0f, 5.0f, 7.0f, 9.0f}) {
    for (float x : {1.0f, 17.0f}) {
      EXPECT_TRUE(std::any_of(st.begin(), st.end(), [&](const Stitch& p) {
        return !p.travel && std::fabs(p.y - y) < 1e-4f && std::fabs(p.x - x) < 3.0f;
      })) << x << ", " << y;
    }
  }
}

TEST(GuidedFill, LinksLongerThanTheMaximumTravelAlongTheOutlineShorterOnesAreSewnInSteps) {
  // Two rows 5 mm apart (y = 2.5 and 7.5): the link between them is 5 mm,
  // at the rectangle's right side.
  const Rings rect{rect_ring(0, 0, 20, 10)};
  struct Case {
    float max_link;
    bool travel;        // the link's points are travel along the outline
    std::size_t inner;  // points laid along the link
  };
  const Case cases[] = {{4.9f, true, 2}, {5.1f, false, 2}, {100.0f, false, 2}};
  for (const Case& c : cases) {
    GuidedSettings s = settings(5, 2);
    s.max_link_mm = c.max_link;
    const auto st = guided_fill(rect, {{0, 2.5f}, {20, 2.5f}}, s);
    std::size_t i = 1;
    while (i < st.size() && st[i].y < 2.6f) ++i;
    ASSERT_LT(i, st.size());
    std::size_t inner = 0;
    while (i < st.size() && st[i].y < 7.4f) {
      ++inner;
      EXPECT_FALSE(st[i].jump) << c.max_link;
      EXPECT_EQ(st[i].travel, c.travel) << c.max_link;
      EXPECT_NEAR(st[i].x, 20.0f, 1e-4f) << c.max_link;  // on the straight way and on the outline
      ++i;
    }
    EXPECT_EQ(inner, c.inner) << c.max_link;
    ASSERT_LT(i, st.size());
    EXPECT_FALSE(st[i].jump) << c.max_link;
    EXPECT_FALSE(st[i].travel) << c.max_link;
    EXPECT_NEAR(st[i].x, 20.0f, 1e-4f);
  }
}

TEST(GuidedFill, StaggerShiftsTheNeedleGridRowByRow) {
  // Needles fall at multiples of the stitch length along the extended guide
  // plus the row's shift: repeats 3 and fraction 0.3 with 3 mm stitches give
  // 0, 0.9, 1.8 mm for k = 0, 1, 2 and 0.9 mm again for k = -2.
  const Rings rect{rect_ring(0, 0, 30, 10)};
  GuidedSettings s = settings(2, 3);
  s.stagger_fraction = 0.3f;
  s.stagger_repeats = 3;
  const auto st = guided_fill(rect, {{0, 5}, {30, 5}}, s);
  const float x_ext = (std::hypot(30.0f, 10.0f) + 1.0f) * 2.0f;  // the guide's extension before x = 0
  struct Case {
    int k;
    float shift;
  };
  const Case cases[] = {{-2, 0.9f}, {-1, 1.8f}, {0, 0.0f}, {1, 0.9f}, {2, 1.8f}};
  for (const Case& c : cases) {
    const float y = 5.0f + 2.0f * static_cast<float>(c.k);
    std::size_t checked = 0;
    for (const Stitch& p : st) {
      if (std::fabs(p.y - y) > 1e-3f || p.x < 0.01f || p.x > 29.99f) continue;
      float r = std::fmod(p.x + x_ext - c.shift, 3.0f);
      if (r > 1.5f) r -= 3.0f;
      EXPECT_NEAR(r, 0.0f, 2e-3f) << "k " << c.k << " x " << p.x;
      ++checked;
    }
    EXPECT_GE(checked, 8u) << c.k;
  }
}

TEST(GuidedFill, StitchesKeepBetweenTheMinimumAndTheMaximum) {
  // Default minimum a quarter of the stitch (0.75 mm), maximum 1.5 stitches;
  // the links between rows are one spacing (2 mm).
  const Rings rect{rect_ring(0, 0, 23.3f, 10)};
  const auto st = guided_fill(rect, {{0, 5}, {23.3f, 5.7f}}, settings(2, 3));
  ASSERT_GT(st.size(), 20u);
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    const float d = dist(pos(st[i - 1]), pos(st[i]));
    EXPECT_GE(d, 0.75f - 1e-4f) << i;
    EXPECT_LE(d, 4.5f + 1e-4f) << i;
  }
}

TEST(GuidedFill, DispatchedForAParallelFillWithAGuide) {
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 2.0f;
  p.stitch_mm = 3.0f;
  p.stagger_fraction = 0.0f;
  const Rings rect{rect_ring(0, 0, 20, 10)};
  const std::vector<Vec2> guide{{0, 5}, {20, 5}};
  const auto via_region = stitches::fill::fill_region(rect, objects::FillAlgorithm{p}, 3.0f, Vec2{1, 1}, &guide,
                                                      77, FillRule::NonZero, {});
  GuidedSettings s = settings(2, 3);
  s.fill_rule = FillRule::NonZero;
  EXPECT_TRUE(same_bits(via_region, guided_fill(rect, guide, s)));  // inset, centre, seed unread
}

TEST(GuidedFill, QualityOnShapesWithACurvedGuide) {
  for (const TestShape& shape : test_shapes()) {
    std::vector<Vec2> guide;
    for (int i = 0; i < 400; ++i) {
      const float t = static_cast<float>(i) / 399.0f;
      guide.push_back({t * shape.width, 0.5f * shape.height + 0.05f * shape.height * std::sin(3.0f * t)});
    }
    const auto st = guided_fill(shape.rings, guide, settings(0.4f, 3));
    const auto q = measure(shape.rings, FillRule::EvenOdd, st, 0.4f, shape.width, shape.height, shape.raster);
    EXPECT_GE(q.covered, 0.97f) << shape.name;
    EXPECT_LE(q.longest, 4.5f + 1e-3f) << shape.name;
    // Checked against the outline alone: holes are sewn over on purpose.
    const Rings outline{shape.rings.front()};
    EXPECT_EQ(points_outside(outline, FillRule::EvenOdd, st, 0.3f), 0u) << shape.name;
    EXPECT_TRUE(same_bits(st, guided_fill(shape.rings, guide, settings(0.4f, 3)))) << shape.name;
  }
}

TEST(GuidedFill, RingsInsideALoopAreLeftBySewnStitchesNotByTravel) {
  // A straight guide along y = 15 with a full loop of radius 5 mm: the rings
  // inside the loop end away from the outline. Every travel leg must set off
  // from within 1 mm of the outline (a leg leaving a row's end inside the
  // shape lies on that row); the rings are left by a sewn step onto the
  // guide's own row instead, whose first stretch is sewn last.
  const Rings rect{rect_ring(0, 0, 50, 30)};
  std::vector<Vec2> guide{{-5, 15}};
  for (int i = 0; i <= 24; ++i) {
    const float a = -1.5707963f + 6.2831853f * static_cast<float>(i) / 24.0f;
    guide.push_back({25.0f + 5.0f * std::cos(a), 20.0f + 5.0f * std::sin(a)});
  }
  guide.push_back({55, 15});
  auto from_outline = [](Vec2 p) { return std::fmin(std::fmin(p.x, 50.0f - p.x), std::fmin(p.y, 30.0f - p.y)); };
  struct Case {
    float spacing;
    bool stagger;
  };
  for (const Case c : {Case{0.4f, false}, Case{0.3f, true}}) {
    GuidedSettings s = settings(c.spacing, 3);
    if (c.stagger) {
      s.stagger_fraction = 0.25f;
      s.stagger_repeats = 4;
    }
    const auto st = guided_fill(rect, evenly_sampled(guide), s);
    ASSERT_GE(st.size(), 2u) << c.spacing;
    // Sewn first: the innermost ring, at the loop's centre.
    EXPECT_LT(dist(pos(st.front()), Vec2{25, 20}), 2.0f) << c.spacing;
    std::size_t legs = 0;
    for (std::size_t i = 1; i < st.size(); ++i) {
      EXPECT_FALSE(st[i].jump) << c.spacing << " at " << i;
      if (!st[i].travel || st[i - 1].travel) continue;
      ++legs;
      EXPECT_LE(from_outline(pos(st[i - 1])), 1.0f)
          << c.spacing << ": travel leaves " << st[i - 1].x << ", " << st[i - 1].y;
    }
    EXPECT_GT(legs, 0u) << c.spacing;
  }
}

TEST(GuidedFill, FiveThousandPointOutlineIsClippedExactly) {
  // Rows are clipped against the outline's edges near them only: no piece
  // may run past an edge it should have met.
  std::vector<Vec2> wavy;
  for (int i = 0; i < 5000; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 5000.0f;
    const float r = 14.0f + 1.5f * std::sin(40.0f * a);
    wavy.push_back({16 + r * std::cos(a), 16 + r * std::sin(a)});
  }
  const Rings rings{wavy};
  const auto st = guided_fill(rings, {{0, 10}, {32, 20}}, settings(0.4f, 3));
  EXPECT_EQ(points_outside(rings, FillRule::EvenOdd, st, 0.3f), 0u);
  for (const auto& row : guided_rows(wavy, {{0, 10}, {32, 20}}, settings(0.4f, 3))) {
    for (std::size_t i = 1; i < row.points.size(); ++i) {
      const Vec2 mid = (row.points[i - 1] + row.points[i]) * 0.5f;
      EXPECT_EQ(points_outside(rings, FillRule::EvenOdd, {Stitch{mid.x, mid.y}}, 0.01f), 0u);
    }
  }
  EXPECT_GE(measure(rings, FillRule::EvenOdd, st, 0.4f, 32, 32, 0.1f).covered, 0.97f);
}

TEST(GuidedFill, HostileValuesEndQuicklyWithFiniteStitches) {
  const Rings rect{rect_ring(0, 0, 20, 10)};
  const std::vector<Vec2> guide{{0, 5}, {20, 5}};
  struct Case {
    const char* what;
    Rings rings;
    std::vector<Vec2> guide;
    GuidedSettings s;
  };
  auto with = [](auto f) {
    GuidedSettings s = settings(0.4f, 3);
    f(s);
    return s;
  };
  const Case cases[] = {
      {"NaN spacing", rect, guide, with([](GuidedSettings& s) { s.spacing_mm = NAN; })},
      {"zero spacing", rect, guide, with([](GuidedSettings& s) { s.spacing_mm = 0; })},
      {"negative spacing", rect, guide, with([](GuidedSettings& s) { s.spacing_mm = -3; })},
      {"huge spacing", rect, guide, with([](GuidedSettings& s) { s.spacing_mm = 1e30f; })},
      {"NaN stitch", rect, guide, with([](GuidedSettings& s) { s.stitch_mm = NAN; })},
      {"infinite stitch", rect, guide, with([](GuidedSettings& s) { s.stitch_mm = INFINITY; })},
      {"tiny maximum", rect, guide, with([](GuidedSettings& s) { s.max_stitch_mm = 1e-30f; })},
      {"NaN minimum and link", rect, guide, with([](GuidedSettings& s) {
         s.min_stitch_mm = NAN;
         s.max_link_mm = NAN;
       })},
      {"infinite link", rect, guide, with([](GuidedSettings& s) { s.max_link_mm = INFINITY; })},
      {"most negative repeats", rect, guide, with([](GuidedSettings& s) {
         s.stagger_fraction = 0.5f;
         s.stagger_repeats = 0x80000000u;
       })},
      {"guide of one point twice", rect, {{3, 3}, {3, 3}}, settings(0.4f, 3)},
      {"NaN guide", rect, {{NAN, NAN}, {NAN, 1}}, settings(0.4f, 3)},
      {"infinite guide", rect, {{0, 0}, {INFINITY, 0}}, settings(0.4f, 3)},
      {"huge shape", {rect_ring(-1e30f, -1e30f, 1e30f, 1e30f)}, guide, settings(0.4f, 3)},
      {"large shape, fine rows", {rect_ring(0, 0, 1e5f, 1e5f)}, guide, settings(0.1f, 1)},
      {"NaN outline point", {{{0, 0}, {NAN, 0}, {10, 10}, {0, 10}}}, guide, settings(0.4f, 3)},
  };
  for (const Case& c : cases) {
    const auto st = guided_fill(c.rings, c.guide, c.s);
    EXPECT_TRUE(all_finite(st)) << c.what;
    EXPECT_LE(st.size(), stitches::fill::parallel::kMaxStitches + 2000) << c.what;
  }
}

}  // namespace
