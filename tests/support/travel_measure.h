#pragma once
// Travel judged on a fill's own output (travel marks kept): how much of it,
// and the travel with the leg by which it arrives at the next row lying on
// rows already sewn or crossing them away from the outline, where it would
// show on top of the finished fill. Travel over sewn row ends along the
// outline is hidden by the border or the row ends.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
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
  std::size_t size() const { return segs_.size(); }
  const std::pair<Vec2, Vec2>& seg(std::size_t id) const { return segs_[id]; }
  Vec2 from(std::size_t id) const { return segs_[id].first; }
  // p lies within r of an earlier row. With a needle hole given, the rows
  // added from `skip_from` on and the stitches through that hole are left
  // out.
  bool near(Vec2 p, float r, std::size_t skip_from = static_cast<std::size_t>(-1),
            std::optional<Vec2> hole = std::nullopt) const {
    constexpr float kSameHole = 0.005f;
    const auto it = cells_.find(key(cell(p.x), cell(p.y)));
    if (it == cells_.end()) return false;
    for (std::size_t id : it->second) {
      const auto [a, b] = segs_[id];
      if (hole && (id >= skip_from || dist(a, *hole) <= kSameHole || dist(b, *hole) <= kSameHole)) continue;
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
// Travel leaves from the needle's point at the end of the row just sewn, so
// its first half spacing lies beside that row whichever way it goes, and
// beside any earlier row sewn through the same needle hole: there it counts
// only where it lies on other rows (the thread comes out of the hole, not
// over sewn thread). Travel back along a row counts from half a spacing on.
inline TravelMeasure measure_travel(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                                    const std::vector<Stitch>& st, float spacing, float inset) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  TravelMeasure m;
  EarlierRows rows;
  const float near_row = 0.5f * spacing;
  // Where the travel under way left a row: the needle's point, and the
  // first of that row's stitches ending within half a spacing of it.
  Vec2 left_at{0.0f, 0.0f};
  std::size_t own_tail = static_cast<std::size_t>(-1);
  bool sewing = false;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) {
      ++m.later_jumps;
      sewing = false;
      own_tail = static_cast<std::size_t>(-1);
      continue;
    }
    const Vec2 a = pos(st[i - 1]), b = pos(st[i]);
    if (!(st[i].travel || st[i - 1].travel)) {
      rows.add(a, b);
      sewing = true;
      continue;
    }
    if (sewing) {
      left_at = a;
      own_tail = rows.size();
      while (own_tail > 0 && dist(rows.from(own_tail - 1), a) <= near_row) --own_tail;
      if (own_tail > 0) --own_tail;
      sewing = false;
    }
    const float len = dist(a, b);
    m.travel_mm += len;
    constexpr float kSample = 0.05f;
    const int n = std::max(1, static_cast<int>(std::ceil(len / kSample)));
    for (int k = 0; k < n; ++k) {
      const Vec2 p = a + (b - a) * ((static_cast<float>(k) + 0.5f) / static_cast<float>(n));
      const bool at_hole = own_tail != static_cast<std::size_t>(-1) && dist(p, left_at) <= near_row;
      if (index.is_clear(p, inset + kEdgeBand) &&
          rows.near(p, near_row, own_tail, at_hole ? std::optional(left_at) : std::nullopt)) {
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
