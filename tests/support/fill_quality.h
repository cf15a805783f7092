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

namespace fill_test {

// The bounding box of a region's rings.
struct RingBox {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};
inline RingBox ring_box(const std::vector<std::vector<Vec2>>& rings) {
  RingBox b;
  for (const auto& r : rings)
    for (Vec2 p : r) {
      b.x0 = std::fmin(b.x0, p.x);
      b.y0 = std::fmin(b.y0, p.y);
      b.x1 = std::fmax(b.x1, p.x);
      b.y1 = std::fmax(b.y1, p.y);
    }
  return b;
}

// The stitches that show on top: jumps, and travel laid to be covered,
// left out (a jump stitch or a travel stitch ends such a segment).
inline std::vector<Stitch> top_stitches(const std::vector<Stitch>& st) {
  std::vector<Stitch> out;
  for (std::size_t i = 0; i < st.size(); ++i) {
    Stitch s = st[i];
    if (s.travel) s.jump = true;  // the segment into a travel stitch is not a top stitch
    if (i > 0 && st[i - 1].travel) s.jump = true;
    out.push_back(s);
  }
  return out;
}

// The share of the region's raster points (every `raster` mm over the rings'
// bounding box) that lie within half a spacing of a top stitch.
inline float coverage_within_half(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                                  const std::vector<Stitch>& st, float spacing, float raster = 0.1f) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  const SegmentGrid grid(top_stitches(st), 0.5f * spacing);
  const RingBox b = ring_box(rings);
  std::size_t inside = 0, near = 0;
  for (float y = b.y0 + 0.5f * raster; y < b.y1; y += raster) {
    for (float x = b.x0 + 0.5f * raster; x < b.x1; x += raster) {
      if (!index.contains({x, y})) continue;
      ++inside;
      if (grid.within({x, y}, 0.5f * spacing)) ++near;
    }
  }
  return inside ? static_cast<float>(near) / static_cast<float>(inside) : 0.0f;
}

// Sewn stitches (not jumps) that lie over stitching sewn before them: each
// crosses an earlier top stitch (neither a jump nor travel laid to be
// covered) at a point more than `margin` from the ends of both, so a row's
// turn or a route along the row ends does not count. A stitch counts when it
// crosses at least `min_crossings` earlier top stitches: a link laid over
// sewn rows crosses one row after another, while at the very centre of a
// circular fill the chords of the smallest circles cross one or two of each
// other by the nature of the fill. Reports how many such stitches there are,
// the longest of them and the most crossings of one stitch.
struct OverSewn {
  std::size_t count = 0;
  float longest = 0.0f;
  std::size_t most_crossings = 0;
};
// With `travel` false only sewn stitches are counted: travel that crosses
// rows where no way under rows still to come exists is allowed there.
inline OverSewn sewn_over_sewn(const std::vector<Stitch>& st, std::size_t min_crossings = 1, float margin = 0.2f,
                               bool travel = true) {
  OverSewn r;
  constexpr float kCell = 2.0f;
  std::unordered_map<long long, std::vector<std::size_t>> cells;
  std::vector<std::pair<Vec2, Vec2>> segs;
  auto cell = [](float v) { return static_cast<long long>(std::floor(v / kCell)); };
  auto key = [](long long x, long long y) { return (x << 32) ^ (y & 0xffffffffLL); };
  auto cross = [](Vec2 u, Vec2 w) { return u.x * w.y - u.y * w.x; };
  // Each earlier segment is tested once per stitch: its stamp holds the
  // stitch that last looked at it.
  std::vector<std::size_t> stamp;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    const Vec2 a = pos(st[i - 1]), b = pos(st[i]);
    const long long x0 = cell(std::fmin(a.x, b.x)), x1 = cell(std::fmax(a.x, b.x));
    const long long y0 = cell(std::fmin(a.y, b.y)), y1 = cell(std::fmax(a.y, b.y));
    std::size_t crossings = 0;
    stamp.resize(segs.size(), 0);
    const bool counted = travel || !(st[i].travel || st[i - 1].travel);
    for (long long y = y0; y <= y1; ++y)
      for (long long x = x0; x <= x1; ++x) {
        auto it = cells.find(key(x, y));
        if (it == cells.end()) continue;
        for (std::size_t id : it->second) {
          if (stamp[id] == i) continue;
          stamp[id] = i;
          const auto [c, d] = segs[id];
          const float den = cross(b - a, d - c);
          // Stitches along one line (a spur sewn out and back) overlap, they
          // do not cross: lines within a few millionths of a radian of each
          // other, as rounding leaves them, count as parallel.
          if (std::fabs(den) <= 1e-5f * dist(a, b) * dist(c, d)) continue;
          const float t = cross(c - a, d - c) / den, u = cross(c - a, b - a) / den;
          if (!(t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f)) continue;
          const Vec2 p = a + (b - a) * t;
          if (dist(p, a) <= margin || dist(p, b) <= margin || dist(p, c) <= margin || dist(p, d) <= margin) continue;
          ++crossings;
        }
      }
    if (counted) r.most_crossings = std::max(r.most_crossings, crossings);
    if (counted && crossings >= std::max<std::size_t>(min_crossings, 1)) {
      ++r.count;
      r.longest = std::fmax(r.longest, dist(a, b));
    }
    if (st[i].travel || st[i - 1].travel) continue;  // hidden under what follows
    const std::size_t id = segs.size();
    segs.push_back({a, b});
    for (long long y = y0; y <= y1; ++y)
      for (long long x = x0; x <= x1; ++x) cells[key(x, y)].push_back(id);
  }
  return r;
}

// The jumps of a stitch list: how many, and how far they move the needle
// in total.
struct JumpMeasure {
  std::size_t count = 0;
  float total_mm = 0.0f;
};
inline JumpMeasure jumps(const std::vector<Stitch>& st) {
  JumpMeasure m;
  for (std::size_t i = 0; i < st.size(); ++i) {
    if (!st[i].jump) continue;
    ++m.count;
    if (i > 0) m.total_mm += dist(pos(st[i - 1]), pos(st[i]));
  }
  return m;
}

// Raster points (every `raster` mm over the rings' box) lying more than
// `depth` inside the region that no top stitch passes within `reach` of:
// holes a fill leaves in the body of a shape, as opposed to a margin along
// its edge.
inline std::size_t bare_inside(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                               const std::vector<Stitch>& st, float depth, float reach, float raster = 0.25f) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  const SegmentGrid grid(top_stitches(st), reach);
  const RingBox b = ring_box(rings);
  std::size_t bare = 0;
  for (float y = b.y0 + 0.5f * raster; y < b.y1; y += raster) {
    for (float x = b.x0 + 0.5f * raster; x < b.x1; x += raster) {
      if (!index.contains({x, y}) || !index.is_clear({x, y}, depth)) continue;
      if (!grid.within({x, y}, reach)) ++bare;
    }
  }
  return bare;
}

// Sewn stitches and jumps longer than a length (12.1 mm: what an export
// would have to split).
struct LongMoves {
  std::size_t sewn = 0;
  std::size_t jumps = 0;
};
inline LongMoves longer_than(const std::vector<Stitch>& st, float limit) {
  LongMoves m;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (dist(pos(st[i - 1]), pos(st[i])) <= limit) continue;
    (st[i].jump ? m.jumps : m.sewn) += 1;
  }
  return m;
}

}  // namespace fill_test
