// Fill quality on real shapes: coverage of the region, needles kept out of
// holes, sewn stitch lengths and jump counts of the parallel fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/edge_index.h"

namespace {

using namespace fill_test;
using stitches::fill::parallel::parallel_fill;
using stitches::fill::parallel::ParallelSettings;
using Rings = std::vector<std::vector<Vec2>>;


ParallelSettings quality_settings() {
  ParallelSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 45.0f;
  s.stitch_mm = 3.0f;
  s.max_stitch_mm = 3.0f;
  s.min_stitch_mm = 0.5f;
  s.stagger_fraction = 0.5f;
  s.stagger_repeats = 2;
  s.max_link_mm = 2.0f;
  return s;
}

TEST(FillQuality, RectangleWithRoundHoleEvenOdd) {
  const Vec2 c{15, 10};
  const Rings rings{rect_ring(0, 0, 30, 20), circle(c, 5.0f, 96, false)};
  ParallelSettings s = quality_settings();
  s.fill_rule = objects::FillRule::EvenOdd;
  const auto st = parallel_fill(rings, s);
  const Quality q = measure(rings, s.fill_rule, st, s.spacing_mm, 30, 20);
  EXPECT_GE(q.covered, 0.95f);
  EXPECT_LE(q.longest, 3.0f + 1e-3f);
  EXPECT_LE(q.jumps, 6u);
  for (const Stitch& p : st) {
    const float depth = 5.0f - dist(pos(p), c);
    EXPECT_LE(depth, 0.3f) << p.x << "," << p.y;
  }
}

TEST(FillQuality, NonZeroShapeWithHoleAndIsland) {
  const Vec2 c{15, 10};
  // Outer ring and island counter-clockwise, the hole clockwise: under the
  // non-zero rule the hole is empty and the island inside it is filled.
  const Rings rings{rect_ring(0, 0, 30, 20), circle(c, 6.0f, 96, true), rect_ring(13, 8, 17, 12)};
  ParallelSettings s = quality_settings();
  s.fill_rule = objects::FillRule::NonZero;
  const auto st = parallel_fill(rings, s);
  const Quality q = measure(rings, s.fill_rule, st, s.spacing_mm, 30, 20);
  EXPECT_GE(q.covered, 0.95f);
  EXPECT_LE(q.longest, 3.0f + 1e-3f);
  EXPECT_LE(q.jumps, 8u);
  for (const Stitch& p : st) {
    const float out_of_ring = 6.0f - dist(pos(p), c);
    // Depth into the empty annulus: from the hole's outline inward, and from
    // the island's outline outward.
    const float to_island = std::fmax(std::fmax(13.0f - p.x, p.x - 17.0f), std::fmax(8.0f - p.y, p.y - 12.0f));
    const float depth = std::fmin(out_of_ring, to_island);
    EXPECT_LE(depth, 0.3f) << p.x << "," << p.y;
  }
}

}  // namespace
