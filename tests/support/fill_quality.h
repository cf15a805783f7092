#pragma once
// Fill quality measured on real shapes: the share of the region's raster
// points that lie near a sewn stitch, the longest sewn stitch and the jumps.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "support/fill_helpers.h"

namespace fill_test {

// A circle of n points, counter-clockwise unless asked otherwise.
inline std::vector<Vec2> circle(Vec2 c, float r, int n, bool clockwise) {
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

// Raster points every `raster` mm over [0, w] x [0, h] (finer for small
// shapes, coarser for large ones).
inline Quality measure(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule, const std::vector<Stitch>& st, float spacing,
                float w, float h, float raster = 0.05f) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  const SegmentGrid grid(st, spacing);
  std::size_t inside = 0, near = 0;
  for (float y = 0.5f * raster; y < h; y += raster) {
    for (float x = 0.5f * raster; x < w; x += raster) {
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

}  // namespace fill_test
