#include "algo/stitches/fill/boundary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/stitch_helpers.h"

using namespace stitches::fill::boundary;
using objects::Vec2;
using stitches_test::rect_ring;

namespace {

void expect_near(Vec2 a, Vec2 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

TEST(BoundaryTest, BuildSquare) {
  const Boundary b = Boundary::build({rect_ring(0, 0, 10, 10), {}});
  ASSERT_EQ(b.rings.size(), 2u);
  EXPECT_EQ(b.rings[0].arc, (std::vector<float>{0, 10, 20, 30, 40}));
  ASSERT_EQ(b.rings[0].boxes.size(), 1u);
  const Box& box = b.rings[0].boxes[0];
  EXPECT_EQ(box.min_x, 0);
  EXPECT_EQ(box.min_y, 0);
  EXPECT_EQ(box.max_x, 10);
  EXPECT_EQ(box.max_y, 10);
  // A ring without points keeps arc [0], no boxes and an empty bound.
  EXPECT_EQ(b.rings[1].arc, std::vector<float>{0});
  EXPECT_TRUE(b.rings[1].boxes.empty());
  EXPECT_GT(b.rings[1].bounds.min_x, b.rings[1].bounds.max_x);
}

TEST(BoundaryTest, ThirtyThreePointsMakeTwoBoxes) {
  std::vector<Vec2> ring;
  // A zigzag above y = 2 whose closing edge runs back along y = 0.
  ring.push_back({0, 0});
  for (int i = 1; i < 32; ++i) ring.push_back({static_cast<float>(i), 2.0f + static_cast<float>(i % 2)});
  ring.push_back({32, 0});
  const Boundary b = Boundary::build({ring});
  ASSERT_EQ(b.rings[0].boxes.size(), 2u);
  // Box 1 holds only the closing edge, from point 32 back to point 0.
  const Box& last = b.rings[0].boxes[1];
  EXPECT_EQ(last.min_x, 0);
  EXPECT_EQ(last.max_x, 32);
  // The nearest point on the closing edge is found through the second box.
  const auto [s, p] = b.rings[0].nearest({16, -3});
  expect_near(p, {16, 0});
  EXPECT_NEAR(s, b.rings[0].arc[32] + 16.0f, 1e-3f);
}

TEST(BoundaryTest, NearestPrefersTheEarlierEdge) {
  const Boundary b = Boundary::build({rect_ring(0, 0, 10, 10)});
  struct Case { Vec2 q; float arc; Vec2 p; };
  const std::vector<Case> cases = {
      {{1, -0.5f}, 1, {1, 0}},
      {{1, 10.5f}, 29, {1, 10}},
      {{-1, -1}, 0, {0, 0}},    // corner: edge 0 at t = 0 wins over the closing edge
      {{11, -1}, 10, {10, 0}},  // edge 0 at t = 1 wins over edge 1 at t = 0
      {{5, 5}, 5, {5, 0}},      // equidistant from all four sides
  };
  for (const Case& c : cases) {
    const auto [s, p] = b.rings[0].nearest(c.q);
    EXPECT_NEAR(s, c.arc, 1e-5f) << c.q.x << "," << c.q.y;
    expect_near(p, c.p);
  }
}

TEST(BoundaryTest, TravelForwardAlongTheBottom) {
  const Boundary b = Boundary::build({rect_ring(0, 0, 10, 10)});
  const auto r = travel_along_boundary(b, {1, -0.5f}, {9, -0.5f}, 2.5f, false);
  ASSERT_TRUE(r);
  expect_near(r->near_from, {1, 0});
  expect_near(r->near_to, {9, 0});
  ASSERT_EQ(r->points.size(), 3u);
  expect_near(r->points[0], {3.5f, 0});
  expect_near(r->points[1], {6, 0});
  expect_near(r->points[2], {8.5f, 0});
}

TEST(BoundaryTest, TravelBackwardThroughTheCorner) {
  const Boundary b = Boundary::build({rect_ring(0, 0, 10, 10)});
  const auto r = travel_along_boundary(b, {1, -0.5f}, {1, 10.5f}, 2.0f, false);
  ASSERT_TRUE(r);
  // Backward from arc 1 to arc 29 (mod 40): 12 mm, passing the corner (0, 0).
  const std::vector<Vec2> expect = {{0, 1}, {0, 3}, {0, 5}, {0, 7}, {0, 9}};
  ASSERT_EQ(r->points.size(), expect.size());
  for (std::size_t i = 0; i < expect.size(); ++i) expect_near(r->points[i], expect[i]);
  expect_near(r->near_to, {1, 10});
}

TEST(BoundaryTest, AcrossTheInsideNeedsAlways) {
  const Boundary b = Boundary::build({rect_ring(0, 0, 10, 10)});
  // Projections (0, 5) at arc 35 and (10, 5) at arc 15: 20 each way, more than
  // twice the straight 8 mm.
  EXPECT_FALSE(travel_along_boundary(b, {1, 5}, {9, 5}, 2.5f, false));
  const auto r = travel_along_boundary(b, {1, 5}, {9, 5}, 2.5f, true);
  ASSERT_TRUE(r);
  expect_near(r->near_from, {0, 5});
  expect_near(r->near_to, {10, 5});
  // Half the perimeter each way: forward (35 -> 40 -> 15), through (0, 0).
  ASSERT_EQ(r->points.size(), 7u);
  expect_near(r->points[0], {0, 2.5f});
  expect_near(r->points[1], {0, 0});
  expect_near(r->points[2], {2.5f, 0});
  expect_near(r->points[6], {10, 2.5f});
}

TEST(BoundaryTest, StepsAndRefusals) {
  const Boundary sq = Boundary::build({rect_ring(0, 0, 10, 10)});
  // A step of 0 (or negative, or NaN) is 0.1: points every 0.1 mm strictly
  // between the projections at x = 1 and x = 9 (the f32 sum of the steps
  // decides whether one lands a hair before 9).
  for (float step : {0.0f, -3.0f, NAN}) {
    const auto r = travel_along_boundary(sq, {1, -0.5f}, {9, -0.5f}, step, false);
    ASSERT_TRUE(r);
    ASSERT_GE(r->points.size(), 79u) << step;
    ASSERT_LE(r->points.size(), 80u) << step;
    EXPECT_NEAR(r->points[0].x, 1.1f, 1e-5f);
    for (std::size_t i = 1; i < r->points.size(); ++i) {
      EXPECT_NEAR(r->points[i].x - r->points[i - 1].x, 0.1f, 1e-4f);
    }
    EXPECT_LT(r->points.back().x, 9.0f);
  }
  // The way no longer than the step: no intermediate points.
  const auto shortway = travel_along_boundary(sq, {1, -0.5f}, {2, -0.5f}, 2.0f, false);
  ASSERT_TRUE(shortway);
  EXPECT_TRUE(shortway->points.empty());

  EXPECT_FALSE(travel_along_boundary(Boundary::build({}), {0, 0}, {1, 1}, 1.0f, true));
  EXPECT_FALSE(travel_along_boundary(Boundary::build({{{1, 1}}}), {0, 0}, {1, 1}, 1.0f, true));
  EXPECT_FALSE(
      travel_along_boundary(Boundary::build({{{2, 2}, {2, 2}, {2, 2}}}), {0, 0}, {1, 1}, 1.0f, true));
}

TEST(BoundaryTest, PicksTheRingNearestToBothPoints) {
  // The far ring comes first in the list; the near one must win.
  const Boundary b = Boundary::build({rect_ring(100, 100, 110, 110), rect_ring(0, 0, 10, 10)});
  const auto r = travel_along_boundary(b, {1, -0.5f}, {9, -0.5f}, 2.5f, false);
  ASSERT_TRUE(r);
  expect_near(r->near_from, {1, 0});
}

TEST(BoundaryTest, HostileValuesFinish) {
  const Boundary huge = Boundary::build({rect_ring(0, 0, 1e9f, 1e9f)});
  const auto r = travel_along_boundary(huge, {0, 0}, {1e9f, 1e9f}, 0.1f, true);
  ASSERT_TRUE(r);
  EXPECT_LE(r->points.size(), std::size_t{1} << 20);
  const Boundary nan = Boundary::build({{{NAN, 0}, {1, NAN}, {2, 2}}});
  (void)travel_along_boundary(nan, {0, 0}, {1, 1}, 1.0f, true);
}

}  // namespace

namespace {

// The edge-by-edge scan that the box tree must agree with: the smallest
// squared distance, the first edge in ring order among equals.
std::pair<float, Vec2> nearest_by_scan(const BoundaryRing& ring, Vec2 q) {
  BoundaryRing::Candidate best{ring.points[0], INFINITY, 0.0f};
  for (std::size_t g = 0; g < ring.boxes.size(); ++g) ring.nearest_in_box(g, q, best);
  return {best.arc, best.point};
}

std::vector<Vec2> wavy_ring(int n, float r, float wave, int lobes) {
  std::vector<Vec2> ring;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const float rr = r + wave * std::sin(static_cast<float>(lobes) * a);
    ring.push_back({50.0f + rr * std::cos(a), 50.0f + rr * std::sin(a)});
  }
  return ring;
}

TEST(BoundaryTest, NearestAgreesWithAScanOfEveryEdge) {
  // A ring that runs back over itself: every point of the doubled edge has
  // two equal candidates, and the earlier edge must win.
  std::vector<Vec2> doubled;
  for (int i = 0; i <= 100; ++i) doubled.push_back({static_cast<float>(i), 0.0f});
  for (int i = 99; i >= 1; --i) doubled.push_back({static_cast<float>(i), 0.0f});
  struct RingCase {
    const char* what;
    std::vector<Vec2> ring;
  };
  const RingCase rings[] = {
      {"wavy circle of 3,000 points", wavy_ring(3000, 40.0f, 0.3f, 375)},
      {"five-lobed ring of 777 points", wavy_ring(777, 30.0f, 12.0f, 5)},
      {"edge sewn there and back", doubled},
      {"square", rect_ring(0, 0, 10, 10)},
  };
  for (const RingCase& rc : rings) {
    const Boundary b = Boundary::build({rc.ring});
    const BoundaryRing& ring = b.rings[0];
    for (int i = -5; i <= 105; i += 3) {
      for (int j = -5; j <= 105; j += 7) {
        const Vec2 q{static_cast<float>(i) + 0.37f, static_cast<float>(j) * 0.5f - 20.0f};
        const auto want = nearest_by_scan(ring, q);
        const auto got = ring.nearest(q);
        ASSERT_EQ(got.first, want.first) << rc.what << " at " << q.x << "," << q.y;
        ASSERT_EQ(got.second.x, want.second.x) << rc.what;
        ASSERT_EQ(got.second.y, want.second.y) << rc.what;
        // Looked for within a limit: the same point when it lies within
        // the limit, none only when it lies beyond.
        const float d = std::hypot(want.second.x - q.x, want.second.y - q.y);
        for (float limit : {0.0f, 0.05f, 1.0f, 7.5f, 40.0f}) {
          const auto within = ring.nearest_within(q, limit);
          if (!within) {
            ASSERT_GT(d, limit) << rc.what << " at " << q.x << "," << q.y << " within " << limit;
            continue;
          }
          const float dw = std::hypot(within->second.x - q.x, within->second.y - q.y);
          if (d <= limit) {
            ASSERT_EQ(within->first, want.first) << rc.what << " within " << limit;
            ASSERT_EQ(within->second.x, want.second.x) << rc.what << " within " << limit;
            ASSERT_EQ(within->second.y, want.second.y) << rc.what << " within " << limit;
          } else {
            ASSERT_GE(dw, d) << rc.what << " within " << limit;
          }
        }
      }
    }
  }
}

// A way along the outline reuses the ring chosen for the same two points
// just before only on the same outline: outlines built one after another
// (in the same place in memory) each give the way along their own ring.
TEST(BoundaryTest, AWayFollowsItsOwnOutlineAfterAnother) {
  const Vec2 from{5.0f, -1.0f}, to{5.0f, 11.0f};
  for (int i = 0; i < 4; ++i) {
    const float x0 = 10.0f * static_cast<float>(i);
    const Boundary b = Boundary::build({rect_ring(x0, 0, x0 + 8.0f, 10)});
    for (int again = 0; again < 2; ++again) {
      const auto r = travel_along_boundary(b, from, to, 1.0f, true);
      ASSERT_TRUE(r.has_value()) << "outline " << i;
      expect_near(r->near_from, b.rings[0].nearest(from).second);
      expect_near(r->near_to, b.rings[0].nearest(to).second);
    }
  }
}

// An outline with one point kilometres away: a way along it that needs more
// steps than the caller's budget is refused, not worked out point by point;
// whatever comes back stays within the budget.
TEST(BoundaryTest, AWayLongerThanTheBudgetIsRefused) {
  enum class Want { Refused, Route, Either };
  struct Case {
    const char* what;
    float far;
    std::size_t budget;
    Want want;
  };
  const Case cases[] = {
      {"spike to 1 km, budget of 1,000 steps", 1e6f, 1000, Want::Refused},
      // The spike's length overflows a float: the way found is short, never
      // one of 1e38 mm.
      {"spike to 3.4e38 mm, budget of 1,000 steps", 3.4e38f, 1000, Want::Either},
      {"spike to 1 km, budget of a million steps", 1e6f, 1000000, Want::Route},
      {"10 mm spike, budget of 1,000 steps", 20.0f, 1000, Want::Route},
  };
  for (const Case& c : cases) {
    const Boundary b = Boundary::build({{{0, 0}, {10, 0}, {10, 10}, {5, c.far}, {0, 10}}});
    // Across the spike halfway up: either way round is as long as the spike
    // is tall; always asked for, so only the budget can refuse it.
    const float mid = 5.0f + c.far / 2.0f;
    const auto r = travel_along_boundary(b, {7.6f, mid}, {2.4f, mid}, 2.5f, true, c.budget);
    if (c.want != Want::Either) {
      EXPECT_EQ(!r, c.want == Want::Refused) << c.what;
    }
    if (r) {
      EXPECT_LE(r->points.size(), c.budget) << c.what;
    }
  }
}

}  // namespace

// A shape of many rings (a page of small letters and their counters, or
// the thousands of slivers a scribbled outline parts into) finds the rings
// near the needle through its cells: the way chosen is the one a scan of
// every ring chooses, for needles near, between and far from them.
TEST(BoundaryTest, ManyRingsChooseAsAScanOfEveryRing) {
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  std::vector<std::vector<Vec2>> letters;
  for (int i = 0; i < 120; ++i) {
    const float x = 7.0f * static_cast<float>(i % 12), y = 9.0f * static_cast<float>(i / 12);
    letters.push_back(rect_ring(x, y, x + 5.0f, y + 7.0f));
    if (i % 3 == 0) letters.push_back(rect_ring(x + 1.5f, y + 2.0f, x + 3.5f, y + 5.0f));
  }
  // Small triangles strewn over 80 x 80 mm, every tenth a long thin one
  // (its bounds reach over several cells) and a few wide across the page.
  std::vector<std::vector<Vec2>> slivers;
  for (int i = 0; i < 1500; ++i) {
    const Vec2 a{next() * 80.0f, next() * 80.0f};
    const float reach = i % 10 == 0 ? 8.0f : (i % 250 == 0 ? 60.0f : 0.8f);
    const Vec2 b{a.x + (next() - 0.5f) * reach, a.y + (next() - 0.5f) * reach};
    const Vec2 c{a.x + (next() - 0.5f) * 0.8f, a.y + (next() - 0.5f) * 0.8f};
    slivers.push_back({a, b, c});
  }
  struct Case {
    const char* name;
    const std::vector<std::vector<Vec2>>& rings;
    float spread;
  };
  for (const Case& c : {Case{"letters", letters, 90.0f}, Case{"slivers", slivers, 80.0f}}) {
    const Boundary cells = Boundary::build(c.rings);
    ASSERT_TRUE(cells.cells.built) << c.name;
    Boundary scan = cells;
    scan.cells = {};
    for (int k = 0; k < 300; ++k) {
      const float spread = k < 200 ? c.spread : 4.5f * c.spread;
      const Vec2 from{next() * spread - 5.0f, next() * spread - 5.0f};
      const Vec2 to = k % 2 == 0 ? Vec2{from.x + next() * 6.0f - 3.0f, from.y + next() * 6.0f - 3.0f}
                                 : Vec2{next() * spread - 5.0f, next() * spread - 5.0f};
      const auto a = travel_along_boundary(cells, from, to, 2.5f, true);
      const auto b = travel_along_boundary(scan, from, to, 2.5f, true);
      ASSERT_EQ(a.has_value(), b.has_value()) << c.name << " " << k;
      if (!a) continue;
      EXPECT_EQ(a->near_from.x, b->near_from.x) << c.name << " " << k;
      EXPECT_EQ(a->near_from.y, b->near_from.y) << c.name << " " << k;
      EXPECT_EQ(a->near_to.x, b->near_to.x) << c.name << " " << k;
      EXPECT_EQ(a->near_to.y, b->near_to.y) << c.name << " " << k;
      EXPECT_EQ(a->points.size(), b->points.size()) << c.name << " " << k;
    }
  }
}
