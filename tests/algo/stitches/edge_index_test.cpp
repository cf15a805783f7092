#include "algo/stitches/edge_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/stitch_helpers.h"

using stitches::edges::EdgeIndex;
using objects::FillRule;
using objects::Vec2;
using stitches_test::rect_ring;

namespace {

std::vector<Vec2> circle_ring(int n, float r) {
  std::vector<Vec2> ring;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return ring;
}

TEST(EdgeIndexTest, EmptyIndex) {
  const EdgeIndex idx = EdgeIndex::from_rings({}, FillRule::EvenOdd);
  EXPECT_EQ(idx.buckets.size(), 1u);
  EXPECT_TRUE(std::isinf(idx.y_min) && idx.y_min > 0);
  for (Vec2 p : {Vec2{0, 0}, Vec2{1e30f, -1e30f}, Vec2{NAN, NAN}}) {
    EXPECT_FALSE(idx.contains(p));
    EXPECT_TRUE(idx.is_clear(p, 1.0f));
  }
  // Rings of fewer than two points add no edges.
  const EdgeIndex one = EdgeIndex::from_rings({{{1, 1}}}, FillRule::NonZero);
  EXPECT_TRUE(one.edges.empty());
}

TEST(EdgeIndexTest, BucketCounts) {
  struct Case { int edges; std::size_t buckets; };
  for (const Case& c : {Case{3, 1}, Case{4, 1}, Case{7, 1}, Case{8, 2}, Case{401, 100},
                        Case{20000, 4096}}) {
    const EdgeIndex idx = EdgeIndex::from_rings({circle_ring(c.edges, 10)}, FillRule::EvenOdd);
    EXPECT_EQ(idx.edges.size(), static_cast<std::size_t>(c.edges));
    EXPECT_EQ(idx.buckets.size(), c.buckets) << c.edges << " edges";
  }
}

TEST(EdgeIndexTest, CrossingRulesOnTheSquare) {
  // Right side runs upward from (10, 0) to (10, 10), left side downward.
  const EdgeIndex idx = EdgeIndex::from_rings({rect_ring(0, 0, 10, 10)}, FillRule::EvenOdd);
  struct Case { Vec2 p; bool inside; };
  const std::vector<Case> cases = {
      {{5, 5}, true},
      {{5, 0}, true},     // on the lower end of the upward edge: counted
      {{5, 10}, false},   // on its upper end: not counted
      {{10, 5}, false},   // exactly on the right edge: the crossing is not strictly right
      {{0, 5}, true},     // exactly on the left edge: the right edge is strictly right
      {{-1, 5}, false},   // two crossings
      {{11, 5}, false},
      {{5, -0.001f}, false},
      {{5, -100}, false},  // below y_min: first band
      {{5, 100}, false},   // above the top: last band
      {{NAN, 5}, false},
      {{5, NAN}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(idx.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(EdgeIndexTest, FillRules) {
  // The same square twice in one direction: winding 2, two crossings.
  const auto sq = rect_ring(0, 0, 10, 10);
  EXPECT_TRUE(EdgeIndex::from_rings({sq, sq}, FillRule::NonZero).contains({5, 5}));
  EXPECT_FALSE(EdgeIndex::from_rings({sq, sq}, FillRule::EvenOdd).contains({5, 5}));
  // A hole drawn in the opposite direction is outside by both rules; one drawn
  // in the same direction is inside by NonZero only.
  const auto hole_rev = std::vector<Vec2>{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
  const auto hole_same = rect_ring(3, 3, 7, 7);
  EXPECT_FALSE(EdgeIndex::from_rings({sq, hole_rev}, FillRule::NonZero).contains({5, 5}));
  EXPECT_FALSE(EdgeIndex::from_rings({sq, hole_rev}, FillRule::EvenOdd).contains({5, 5}));
  EXPECT_TRUE(EdgeIndex::from_rings({sq, hole_same}, FillRule::NonZero).contains({5, 5}));
  EXPECT_FALSE(EdgeIndex::from_rings({sq, hole_same}, FillRule::EvenOdd).contains({5, 5}));
  EXPECT_TRUE(EdgeIndex::from_rings({sq, hole_same}, FillRule::EvenOdd).contains({1, 5}));
}

TEST(EdgeIndexTest, Clearance) {
  const EdgeIndex idx = EdgeIndex::from_rings({circle_ring(64, 20), rect_ring(0, 0, 10, 10)},
                                              FillRule::EvenOdd);
  struct Case { Vec2 p; float r; bool clear; };
  const std::vector<Case> cases = {
      {{5, 0.5f}, 0.5f, true},    // exactly 0.5 from the bottom edge: the test is strict
      {{5, 0.49f}, 0.5f, false},
      {{5, 5}, 4.9f, true},
      {{5, 5}, 5.1f, false},
      {{-0.3f, -0.4f}, 0.49f, true},  // 0.5 from the corner, measured to the vertex
      {{-0.3f, -0.4f}, 0.51f, false},
      {{-3.0f, -4.0f}, 4.9f, true},
      {{5, 0.0f}, 0.0f, true},   // a radius of 0 or less is always clear
      {{5, 0.0f}, -1.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(idx.is_clear(c.p, c.r), c.clear) << c.p.x << "," << c.p.y << " r " << c.r;
  }
}

TEST(EdgeIndexTest, ZeroLengthEdges) {
  // A ring of one repeated point: its edges have no length.
  const EdgeIndex idx = EdgeIndex::from_rings({{{3, 3}, {3, 3}}}, FillRule::NonZero);
  ASSERT_EQ(idx.edges.size(), 2u);
  EXPECT_FALSE(idx.is_clear({3, 3.4f}, 0.5f));
  EXPECT_TRUE(idx.is_clear({3, 3.6f}, 0.5f));
  EXPECT_FALSE(idx.contains({2, 3}));
  EXPECT_FALSE(idx.contains({3, 3}));
}

}  // namespace

namespace {

// The banded scan gives exactly the spans of a scan over every edge: the same
// crossings in the same order, for rows through vertices, outside the shape
// and on shapes of many nodes.
TEST(EdgeIndexTest, ScanlineSpansMatchAFullScan) {
  std::vector<Vec2> star;
  for (int k = 0; k < 10; ++k) {
    const float a = 0.62831855f * static_cast<float>(k);
    const float r = k % 2 == 0 ? 20.0f : 8.0f;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  std::vector<Vec2> fine;
  for (int k = 0; k < 5000; ++k) {
    const float a = 0.0012566371f * static_cast<float>(k);
    fine.push_back({30.0f * std::cos(a), 30.0f * std::sin(a)});
  }
  struct Case {
    const char* what;
    std::vector<std::vector<Vec2>> rings;
  };
  const Case cases[] = {
      {"star", {star}},
      {"square with a hole", {rect_ring(0, 0, 10, 10), rect_ring(3, 3, 7, 7)}},
      {"overlapping squares", {rect_ring(0, 0, 10, 10), rect_ring(5, 5, 15, 15)}},
      {"5000-node circle", {fine}},
      {"a ring with a NaN node", {{{0, 0}, {10, 0}, {std::nanf(""), 5}, {0, 10}}}},
  };
  for (const Case& c : cases) {
    for (FillRule rule : {FillRule::EvenOdd, FillRule::NonZero}) {
      const EdgeIndex idx = EdgeIndex::from_rings(c.rings, rule);
      for (float y = -35.0f; y <= 35.0f; y += 0.37f) {
        for (float row : {y, std::round(y)}) {
          EXPECT_EQ(idx.scanline_spans(row),
                    satin_convert::scanline_spans(c.rings, row, rule == FillRule::NonZero))
              << c.what << " y " << row;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The clearance test answers as a scan of every edge would, on shapes of
// few and of many edges, for points inside, outside and far away.
TEST(EdgeIndexTest, ClearanceMatchesEveryEdge) {
  std::vector<std::vector<Vec2>> plate{rect_ring(0, 0, 100, 100)};
  for (int i = 0; i < 60; ++i) plate.push_back(circle_ring(200, 0.8f));
  for (int i = 1; i < 61; ++i) {
    for (Vec2& p : plate[static_cast<std::size_t>(i)]) p = p + Vec2{4.0f + 8.0f * (i % 12), 4.0f + 8.0f * (i / 12)};
  }
  const std::vector<std::vector<Vec2>> shapes[] = {plate, {circle_ring(64, 20)}, {{{0, 0}, {1000, 1}, {0, 2}}}};
  for (const auto& rings : shapes) {
    const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
    const EdgeIndex bands_only = EdgeIndex::from_rings(rings, FillRule::EvenOdd, false);
    std::uint32_t state = 99u;
    for (int k = 0; k < 3000; ++k) {
      state = state * 1664525u + 1013904223u;
      const float x = static_cast<float>(state >> 8) / 16777216.0f * 140.0f - 20.0f;
      state = state * 1664525u + 1013904223u;
      const float y = static_cast<float>(state >> 8) / 16777216.0f * 140.0f - 20.0f;
      const float r = 0.1f + static_cast<float>(k % 7) * 0.4f;
      bool clear = true;
      for (const auto& e : idx.edges) {
        const Vec2 d = e.b - e.a;
        const float w = d.x * d.x + d.y * d.y;
        const float t = w < 1e-12f ? 0.0f : std::clamp(((x - e.a.x) * d.x + (y - e.a.y) * d.y) / w, 0.0f, 1.0f);
        const float ex = x - (e.a.x + t * d.x), ey = y - (e.a.y + t * d.y);
        clear = clear && !(r * r > ex * ex + ey * ey);
      }
      EXPECT_EQ(idx.is_clear({x, y}, r), clear) << x << "," << y << " r " << r;
      EXPECT_EQ(bands_only.is_clear({x, y}, r), clear) << x << "," << y << " r " << r;
    }
  }
}

}  // namespace

namespace {

// The crossing test answers with the cells as the band scan does, for
// short and long lines, nearly level ones, lines ending on edges and lines
// far outside; and a crossing of an edge with the inside on both sides
// (rings overlapping under the non-zero rule) does not bound the region.
TEST(EdgeIndexTest, CrossingsWithCellsMatchTheBandScan) {
  std::vector<std::vector<Vec2>> plate{rect_ring(0, 0, 100, 100)};
  for (int i = 0; i < 30; ++i) plate.push_back(circle_ring(100, 1.5f));
  for (int i = 1; i < 31; ++i) {
    for (Vec2& p : plate[static_cast<std::size_t>(i)]) p = p + Vec2{8.0f + 14.0f * (i % 6), 8.0f + 16.0f * (i / 6)};
  }
  const std::vector<std::vector<Vec2>> shapes[] = {plate, {circle_ring(400, 20)}, {{{0, 0}, {1000, 1}, {0, 2}}}};
  for (const auto& rings : shapes) {
    const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
    const EdgeIndex bands_only = EdgeIndex::from_rings(rings, FillRule::EvenOdd, false);
    std::uint32_t state = 7u;
    const auto next = [&](float lo, float hi) {
      state = state * 1664525u + 1013904223u;
      return lo + static_cast<float>(state >> 8) / 16777216.0f * (hi - lo);
    };
    int crossing = 0;
    for (int k = 0; k < 3000; ++k) {
      const Vec2 p{next(-30, 130), next(-30, 130)};
      const float len = k % 3 == 0 ? next(0, 150) : next(0, 6);
      const float a = k % 5 == 0 ? next(-0.001f, 0.001f) : next(0, 6.2831853f);
      Vec2 q{p.x + len * std::cos(a), p.y + len * std::sin(a)};
      if (k % 11 == 0) q = idx.edges[static_cast<std::size_t>(k) % idx.edges.size()].a;
      const bool want = bands_only.crosses(p, q);
      crossing += want ? 1 : 0;
      EXPECT_EQ(idx.crosses(p, q), want) << p.x << "," << p.y << " to " << q.x << "," << q.y;
    }
    EXPECT_GT(crossing, 100);
  }
  // Two squares overlapping by half under the non-zero rule: the line from
  // one to the other crosses their edges inside the union only.
  const std::vector<std::vector<Vec2>> overlap = {rect_ring(0, 0, 10, 10), rect_ring(5, 0, 15, 10)};
  const EdgeIndex nz = EdgeIndex::from_rings(overlap, FillRule::NonZero);
  EXPECT_TRUE(nz.crosses({2, 5}, {13, 5}));
  EXPECT_FALSE(nz.crosses_boundary({2, 5}, {13, 5}));
  EXPECT_TRUE(nz.crosses_boundary({2, 5}, {17, 5}));
  const EdgeIndex eo = EdgeIndex::from_rings(overlap, FillRule::EvenOdd);
  EXPECT_TRUE(eo.crosses_boundary({2, 5}, {13, 5}));
}

}  // namespace
