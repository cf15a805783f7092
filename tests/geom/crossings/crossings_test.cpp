// Whether segments meet and whether a ring meets itself: the cases where a
// sweep is easily wrong (touches, shared ends, vertical and collinear
// edges, stretches run twice), agreement with testing every pair on
// random sets laid on a coarse grid (where such cases abound), and sets
// too large or too tangled to test pair by pair.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geom/crossings.h"

namespace {

using geom::Segment;
using geom::Vec2;

TEST(SegmentsMeet, Cases) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    bool meet;
  };
  const std::vector<Case> cases = {
      {"none", {}, false},
      {"one", {{{0, 0}, {1, 1}}}, false},
      {"a cross", {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}}, true},
      {"parallel", {{{0, 0}, {2, 0}}, {{0, 1}, {2, 1}}}, false},
      {"an end on the other's middle", {{{0, 0}, {2, 0}}, {{1, 0}, {1, 3}}}, true},
      {"an end just short of the other", {{{0, 0}, {2, 0}}, {{1, 0.001f}, {1, 3}}}, false},
      {"ends shared", {{{0, 0}, {2, 0}}, {{2, 0}, {3, 5}}}, true},
      {"collinear, overlapping", {{{0, 0}, {3, 0}}, {{2, 0}, {5, 0}}}, true},
      {"collinear, apart", {{{0, 0}, {1, 0}}, {{2, 0}, {5, 0}}}, false},
      {"one inside the other", {{{0, 0}, {5, 5}}, {{1, 1}, {2, 2}}}, true},
      {"vertical, overlapping", {{{1, 0}, {1, 3}}, {{1, 2}, {1, 5}}}, true},
      {"vertical, one above the other", {{{1, 0}, {1, 3}}, {{1, 4}, {1, 5}}}, false},
      {"vertical through a horizontal", {{{0, 1}, {4, 1}}, {{2, 0}, {2, 3}}}, true},
      {"vertical beside a slope", {{{0, 0}, {4, 4}}, {{3, 0}, {3, 2}}}, false},
      {"a point on a segment", {{{0, 0}, {4, 4}}, {{2, 2}, {2, 2}}}, true},
      {"a point beside it", {{{0, 0}, {4, 4}}, {{2, 2.01f}, {2, 2.01f}}}, false},
      {"fans that do not touch", {{{0, 0}, {10, 1}}, {{0, 1}, {10, 2}}, {{0, 2}, {10, 3}}, {{5, -3}, {5, -1}}}, false},
      // A crossing of the first and last that only the deletion of the
      // segments between them brings next to each other.
      {"a crossing behind others", {{{0, 0}, {10, 10}}, {{1, 3}, {2, 3}}, {{1, 5}, {3, 5}}, {{0, 9}, {10, 1}}}, true},
      {"far out, a micrometre apart", {{{1e5f, 1e5f}, {1e5f + 1, 1e5f}}, {{1e5f, 1e5f + 0.01f}, {1e5f + 1, 1e5f + 0.01f}}},
       false},
      {"not finite", {{{0, 0}, {1, 1}}, {{nan, 0}, {1, 0}}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(geom::segments_meet(c.segments), c.meet) << c.name;
}

TEST(RingMeetsItself, Cases) {
  const float inf = INFINITY;
  struct Case {
    const char* name;
    std::vector<Vec2> ring;
    bool meets;
  };
  const std::vector<Case> cases = {
      {"a square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false},
      {"a square, closing point repeated", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, false},
      {"a square with a corner repeated", {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}, false},
      {"straight on through a corner", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, false},
      {"a bow-tie", {{0, 0}, {4, 0}, {0, 4}, {4, 4}}, true},
      {"pinched at a corner", {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}, {1, 1}}, true},
      {"a corner on an edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, true},
      {"an edge folding back", {{0, 0}, {4, 0}, {2, 0}, {2, 4}}, true},
      {"a spike folding back to its start", {{0, 0}, {4, 0}, {4, 4}, {6, 6}, {4, 4}, {0, 4}}, true},
      {"a comb of vertical teeth", {{0, 0}, {6, 0}, {6, 3}, {5, 3}, {5, 1}, {4, 1}, {4, 3}, {3, 3}, {3, 1}, {2, 1},
                                    {2, 3}, {0, 3}},
       false},
      {"teeth touching", {{0, 0}, {6, 0}, {6, 3}, {5, 3}, {5, 1}, {4, 1}, {4, 3}, {3, 3}, {3, 1}, {5, 1}, {2, 3}, {0, 3}},
       true},
      {"three points in a row", {{0, 0}, {5, 0}, {10, 0}}, true},
      {"a line out and back", {{0, 0}, {20, 5}}, true},
      {"a figure of eight through a point", {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}, true},
      {"a square drawn round twice", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
      {"a square running clockwise", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, false},
      // Turns the same way at every corner, but goes round twice.
      {"a five-pointed star in one stroke", {{0, 10}, {6, -8}, {-10, 3}, {10, 3}, {-6, -8}}, true},
      {"a hexagon with straight-on corners on its upright sides",
       {{1, 0}, {3, 0}, {4, 2}, {4, 3}, {4, 4}, {3, 6}, {1, 6}, {0, 4}, {0, 3}, {0, 2}},
       false},
      {"a kilometre out", {{1e6f, 1e6f}, {1e6f + 0.25f, 1e6f}, {1e6f + 0.25f, 1e6f + 0.25f}, {1e6f, 1e6f + 0.25f}},
       false},
      {"not finite", {{0, 0}, {inf, 0}, {4, 4}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(geom::ring_meets_itself(c.ring), c.meets) << c.name;
}

// Exact tests on small integers, every pair.
double orient(Vec2 a, Vec2 b, Vec2 c) {
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}
bool on(Vec2 a, Vec2 b, Vec2 c) {
  return orient(a, b, c) == 0 && std::fmin(a.x, b.x) <= c.x && c.x <= std::fmax(a.x, b.x) &&
         std::fmin(a.y, b.y) <= c.y && c.y <= std::fmax(a.y, b.y);
}
bool pair_meets(Segment s, Segment t) {
  const double d1 = orient(t.a, t.b, s.a), d2 = orient(t.a, t.b, s.b);
  const double d3 = orient(s.a, s.b, t.a), d4 = orient(s.a, s.b, t.b);
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return on(t.a, t.b, s.a) || on(t.a, t.b, s.b) || on(s.a, s.b, t.a) || on(s.a, s.b, t.b);
}
bool meet_by_pairs(const std::vector<Segment>& s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    for (std::size_t j = i + 1; j < s.size(); ++j)
      if (pair_meets(s[i], s[j])) return true;
  return false;
}
// A ring of distinct corners meets itself when two edges that are not
// neighbours meet, or two neighbours run along one another.
bool ring_meets_by_pairs(const std::vector<Vec2>& ring) {
  std::vector<Vec2> c;
  for (const Vec2 p : ring)
    if (c.empty() || !(c.back() == p)) c.push_back(p);
  while (c.size() > 1 && c.back() == c.front()) c.pop_back();
  const std::size_t n = c.size();
  if (n < 3) return true;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (c[i] == c[j]) return true;
  for (std::size_t i = 0; i < n; ++i) {
    const Segment e{c[i], c[(i + 1) % n]};
    const Segment next{c[(i + 1) % n], c[(i + 2) % n]};
    if (on(e.a, e.b, next.b) || on(next.a, next.b, e.a)) return true;
    for (std::size_t j = i + 2; j < n; ++j) {
      if ((j + 1) % n == i) continue;
      if (pair_meets(e, {c[j], c[(j + 1) % n]})) return true;
    }
  }
  return false;
}

std::string text(const std::vector<Vec2>& pts) {
  std::string out;
  for (const Vec2 p : pts) out += "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ") ";
  return out;
}
std::string text(const std::vector<Segment>& segs) {
  std::string out;
  for (const Segment& s : segs) out += text({s.a, s.b}) + "| ";
  return out;
}

struct Random {
  std::uint32_t s;
  int below(int n) {
    s = s * 1664525u + 1013904223u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  }
};

TEST(SegmentsMeet, AgreeWithEveryPairOnACoarseGrid) {
  // Grids of 3 to 6 steps: shared ends, collinear runs, vertical edges and
  // points on edges in almost every set.
  Random r{12345};
  int meeting = 0, apart = 0;
  for (int k = 0; k < 4000; ++k) {
    const int grid = 3 + k % 4, count = 2 + r.below(6);
    std::vector<Segment> s;
    for (int i = 0; i < count; ++i) {
      const auto at = [&] { return Vec2{static_cast<float>(r.below(grid)), static_cast<float>(r.below(grid))}; };
      s.push_back({at(), at()});
    }
    const bool expected = meet_by_pairs(s);
    (expected ? meeting : apart) += 1;
    ASSERT_EQ(geom::segments_meet(s), expected) << text(s);
  }
  EXPECT_GT(apart, 400);
  EXPECT_GT(meeting, 400);
}

TEST(RingMeetsItself, AgreesWithEveryPairOnACoarseGrid) {
  Random r{777};
  int meeting = 0, simple = 0;
  for (int k = 0; k < 6000; ++k) {
    const int grid = 4 + k % 5, count = 3 + r.below(7);
    std::vector<Vec2> ring;
    for (int i = 0; i < count; ++i)
      ring.push_back({static_cast<float>(r.below(grid)), static_cast<float>(r.below(grid))});
    const bool expected = ring_meets_by_pairs(ring);
    (expected ? meeting : simple) += 1;
    ASSERT_EQ(geom::ring_meets_itself(ring), expected) << text(ring);
  }
  EXPECT_GT(simple, 300);
  EXPECT_GT(meeting, 300);
}

TEST(RingsMeet, AgreeWithEveryPairOnACoarseGrid) {
  // One to three small rings on grids of 5 to 9 steps: each ring tested by
  // itself, then every edge of one against every edge of another.
  Random r{4242};
  int meeting = 0, apart = 0;
  for (int k = 0; k < 6000; ++k) {
    const int grid = 5 + k % 5, count = 1 + r.below(3);
    std::vector<std::vector<Vec2>> rings(static_cast<std::size_t>(count));
    for (auto& ring : rings) {
      // Small rings placed anywhere: apart from one another often enough.
      const float ox = static_cast<float>(r.below(grid)), oy = static_cast<float>(r.below(grid));
      const int corners = 3 + r.below(3);
      for (int i = 0; i < corners; ++i)
        ring.push_back({ox + static_cast<float>(r.below(3)), oy + static_cast<float>(r.below(3))});
    }
    bool expected = false;
    for (const auto& ring : rings) expected = expected || ring_meets_by_pairs(ring);
    for (std::size_t a = 0; a < rings.size() && !expected; ++a)
      for (std::size_t b = a + 1; b < rings.size() && !expected; ++b)
        for (std::size_t i = 0; i < rings[a].size() && !expected; ++i)
          for (std::size_t j = 0; j < rings[b].size() && !expected; ++j)
            expected = pair_meets({rings[a][i], rings[a][(i + 1) % rings[a].size()]},
                                  {rings[b][j], rings[b][(j + 1) % rings[b].size()]});
    (expected ? meeting : apart) += 1;
    std::string shown;
    for (const auto& ring : rings) shown += text(ring) + "| ";
    ASSERT_EQ(geom::rings_meet(rings), expected) << shown;
  }
  EXPECT_GT(apart, 300);
  EXPECT_GT(meeting, 300);
}

TEST(RingsMeet, RingInsideRingAndRingsThatTouch) {
  const std::vector<Vec2> outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<Vec2> inner = {{3, 3}, {3, 6}, {6, 6}, {6, 3}};
  EXPECT_FALSE(geom::rings_meet(std::vector<std::vector<Vec2>>{outer, inner}));
  EXPECT_FALSE(geom::rings_meet(std::vector<std::vector<Vec2>>{outer}));
  EXPECT_TRUE(geom::rings_meet(std::vector<std::vector<Vec2>>{outer, {{3, 3}, {3, 6}, {10, 6}, {6, 3}}}));
  EXPECT_TRUE(geom::rings_meet(std::vector<std::vector<Vec2>>{outer, {{3, 3}, {3, 6}, {12, 6}, {6, 3}}}));
  EXPECT_TRUE(geom::rings_meet(std::vector<std::vector<Vec2>>{outer, outer}));
  EXPECT_TRUE(geom::rings_meet(std::vector<std::vector<Vec2>>{outer, {{1, 1}, {2, 2}}}));
}

TEST(RingMeetsItself, LargeAndTangledRings) {
  // A circle of 30,000 corners: simple, every edge tested but a few times.
  std::vector<Vec2> circle;
  const int n = 30000;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n;
    circle.push_back({static_cast<float>(40.0 * std::cos(a)), static_cast<float>(40.0 * std::sin(a))});
  }
  EXPECT_FALSE(geom::ring_meets_itself(circle));
  // The same circle with one corner pulled across it onto the far side.
  std::vector<Vec2> pulled = circle;
  pulled[n / 4] = {0.0f, -41.0f};
  EXPECT_TRUE(geom::ring_meets_itself(pulled));
  // A star of 20,001 points, each edge crossing thousands of others.
  std::vector<Vec2> star;
  const int m = 20001;
  for (int i = 0; i < m; ++i) {
    const double a = 6.283185307179586 * static_cast<double>(static_cast<long long>(i) * 10000 % m) / m;
    star.push_back({static_cast<float>(40.0 * std::cos(a)), static_cast<float>(40.0 * std::sin(a))});
  }
  EXPECT_TRUE(geom::ring_meets_itself(star));
  // A comb of 5,000 teeth 0.01 mm apart, the last one touching the
  // first tooth's tip.
  std::vector<Vec2> comb{{0, -1}};
  for (int i = 0; i < 5000; ++i) {
    const float x = 0.01f * static_cast<float>(i);
    comb.insert(comb.end(), {{x, 0}, {x, 10}, {x + 0.005f, 10}, {x + 0.005f, 0}});
  }
  comb.push_back({50, -1});
  EXPECT_FALSE(geom::ring_meets_itself(comb));
  comb.back() = {0.0f, 10.0f};
  EXPECT_TRUE(geom::ring_meets_itself(comb));
}

}  // namespace
