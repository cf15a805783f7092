// Fill quality on real shapes: coverage of the region, needles kept out of
// holes, sewn stitch lengths and jump counts of the parallel fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "support/fill_helpers.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/edge_index.h"

namespace {

using namespace fill_test;
using stitches::fill::parallel::parallel_fill;
using stitches::fill::parallel::ParallelSettings;
using Rings = std::vector<std::vector<Vec2>>;

std::vector<Vec2> circle(Vec2 c, float r, int n, bool clockwise) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n) * (clockwise ? -1.0f : 1.0f);
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

// Sewn segments bucketed on a coarse grid for nearest-distance queries.
class SegmentGrid {
 public:
  SegmentGrid(const std::vector<Stitch>& st, float reach) : reach_(reach) {
    for (std::size_t i = 1; i < st.size(); ++i) {
      if (st[i].jump) continue;
      const Vec2 a = pos(st[i - 1]), b = pos(st[i]);
      const std::size_t id = segs_.size();
      segs_.push_back({a, b});
      const int x0 = cell(std::fmin(a.x, b.x) - reach), x1 = cell(std::fmax(a.x, b.x) + reach);
      const int y0 = cell(std::fmin(a.y, b.y) - reach), y1 = cell(std::fmax(a.y, b.y) + reach);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) cells_[key(x, y)].push_back(id);
    }
  }
  bool within(Vec2 p, float r) const {
    auto it = cells_.find(key(cell(p.x), cell(p.y)));
    if (it == cells_.end()) return false;
    for (std::size_t id : it->second) {
      const auto [a, b] = segs_[id];
      const Vec2 d = b - a;
      const float w = d.x * d.x + d.y * d.y;
      float t = w < 1e-12f ? 0.0f : ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / w;
      t = std::clamp(t, 0.0f, 1.0f);
      if (dist(p, a + d * t) <= r) return true;
    }
    return false;
  }

 private:
  static int cell(float v) { return static_cast<int>(std::floor(v)); }
  static long long key(int x, int y) { return (static_cast<long long>(x) << 32) ^ static_cast<unsigned>(y); }
  float reach_;
  std::vector<std::pair<Vec2, Vec2>> segs_;
  std::unordered_map<long long, std::vector<std::size_t>> cells_;
};

struct Quality {
  float covered = 0.0f;  // fraction of inside raster points within a spacing of a stitch line
  float longest = 0.0f;
  std::size_t jumps = 0;
};

Quality measure(const Rings& rings, objects::FillRule rule, const std::vector<Stitch>& st, float spacing,
                float w, float h) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  const SegmentGrid grid(st, spacing);
  std::size_t inside = 0, near = 0;
  for (float y = 0.025f; y < h; y += 0.05f) {
    for (float x = 0.025f; x < w; x += 0.05f) {
      if (!index.contains({x, y})) continue;
      ++inside;
      if (grid.within({x, y}, spacing)) ++near;
    }
  }
  Quality q;
  q.covered = inside ? static_cast<float>(near) / static_cast<float>(inside) : 0.0f;
  q.longest = longest_sewn(st);
  q.jumps = jump_count(st);
  return q;
}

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
