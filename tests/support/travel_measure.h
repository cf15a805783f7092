#pragma once
// Travel judged on a fill's own output (travel marks kept): how much of it,
// and the travel with the leg by which it arrives at the next row lying on
// rows already sewn or crossing them away from the outline, where it would
// show on top of the finished fill. Travel over sewn row ends along the
// outline is hidden by the border or the row ends.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "support/fill_helpers.h"

namespace fill_test {

// How far from the outline travel over sewn rows still counts as hidden:
// the 0.5 mm the fill allows itself, with a margin for the rows' spacing.
constexpr float kEdgeBand = 1.0f;

// The earlier top stitches (sewn, neither a jump nor touching travel),
// added as the stitches are walked, bucketed in 1 mm cells.
class EarlierRows {
 public:
  void add(Vec2 a, Vec2 b) {
    const std::size_t id = segs_.size();
    segs_.push_back({a, b});
    for_cells(a, b, 0.5f, [&](long long k) { cells_[k].push_back(id); });
  }
  // p lies within r of an earlier row.
  bool near(Vec2 p, float r) const {
    const auto it = cells_.find(key(cell(p.x), cell(p.y)));
    if (it == cells_.end()) return false;
    for (std::size_t id : it->second) {
      const auto [a, b] = segs_[id];
      const Vec2 d = b - a;
      const float w = d.x * d.x + d.y * d.y;
      const float t = w < 1e-12f ? 0.0f : std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / w, 0.0f, 1.0f);
      if (dist(p, a + d * t) <= r) return true;
    }
    return false;
  }
  // The points where a-b properly crosses an earlier row.
  template <class F>
  void crossings(Vec2 a, Vec2 b, F&& f) {
    auto cross = [](Vec2 u, Vec2 w) { return u.x * w.y - u.y * w.x; };
    ++stamp_now_;
    stamp_.resize(segs_.size(), 0);
    for_cells(a, b, 0.0f, [&](long long k) {
      const auto it = cells_.find(k);
      if (it == cells_.end()) return;
      for (std::size_t id : it->second) {
        if (stamp_[id] == stamp_now_) continue;
        stamp_[id] = stamp_now_;
        const auto [c, d] = segs_[id];
        const float den = cross(b - a, d - c);
        if (std::fabs(den) < 1e-9f) continue;
        const float t = cross(c - a, d - c) / den, u = cross(c - a, b - a) / den;
        if (t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f) f(a + (b - a) * t);
      }
    });
  }

 private:
  static long long cell(float v) { return static_cast<long long>(std::floor(v)); }
  static long long key(long long x, long long y) { return (x << 32) ^ (y & 0xffffffffLL); }
  template <class F>
  void for_cells(Vec2 a, Vec2 b, float grow, F&& f) const {
    for (long long y = cell(std::fmin(a.y, b.y) - grow); y <= cell(std::fmax(a.y, b.y) + grow); ++y)
      for (long long x = cell(std::fmin(a.x, b.x) - grow); x <= cell(std::fmax(a.x, b.x) + grow); ++x) f(key(x, y));
  }
  std::vector<std::pair<Vec2, Vec2>> segs_;
  std::unordered_map<long long, std::vector<std::size_t>> cells_;
  std::vector<std::size_t> stamp_;
  std::size_t stamp_now_ = 0;
};

struct TravelMeasure {
  std::size_t later_jumps = 0;
  float travel_mm = 0.0f;
  float exposed_mm = 0.0f;     // travel within half a spacing of sewn rows, over 1 mm from the outline
  std::size_t crossing = 0;    // travel stitches crossing a sewn row over 1 mm from the outline
  Vec2 worst{0.0f, 0.0f};      // a point of the exposed travel, to say where
};

// Travel includes the leg by which it arrives at the next row: every
// segment that begins or ends on a travel stitch.
// Travel within `inset` + kEdgeBand of the outline runs along the rows' ends.
inline TravelMeasure measure_travel(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                                    const std::vector<Stitch>& st, float spacing, float inset) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  TravelMeasure m;
  EarlierRows rows;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) {
      ++m.later_jumps;
      continue;
    }
    const Vec2 a = pos(st[i - 1]), b = pos(st[i]);
    if (!(st[i].travel || st[i - 1].travel)) {
      rows.add(a, b);
      continue;
    }
    const float len = dist(a, b);
    m.travel_mm += len;
    constexpr float kSample = 0.05f;
    const int n = std::max(1, static_cast<int>(std::ceil(len / kSample)));
    for (int k = 0; k < n; ++k) {
      const Vec2 p = a + (b - a) * ((static_cast<float>(k) + 0.5f) / static_cast<float>(n));
      if (index.is_clear(p, inset + kEdgeBand) && rows.near(p, 0.5f * spacing)) {
        m.exposed_mm += len / static_cast<float>(n);
        m.worst = p;
      }
    }
    bool crossed = false;
    rows.crossings(a, b, [&](Vec2 p) { crossed = crossed || index.is_clear(p, inset + kEdgeBand); });
    m.crossing += crossed ? 1 : 0;
  }
  return m;
}

}  // namespace fill_test
