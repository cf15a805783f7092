// Travel between the pieces of a parallel fill, judged on the fill's own
// output (travel marks kept): within one connected shape no jump after the
// first stitch, and no travel lying on rows already sewn or crossing them
// away from the outline, where it would show on top of the finished fill.
// Travel may run over sewn row ends along the outline, where the border or
// the row ends hide it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"

namespace parallel_travel {

using namespace fill_test;
using objects::FillRule;
using Rings = std::vector<std::vector<Vec2>>;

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
TravelMeasure measure_travel(const Rings& rings, FillRule rule, const std::vector<Stitch>& st, float spacing,
                             float inset) {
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

// A closed ring of n cubic segments round c, each bowed outwards by `bow`
// at its middle with sharp nodes between them, sampled `per` points a
// segment; and a plain circle of n points.
std::vector<Vec2> bowed_ring(Vec2 c, float r, int n, float bow, int per) {
  std::vector<Vec2> pts;
  const float step = 6.2831853f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1), am = 0.5f * (a0 + a1);
    const Vec2 p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    const Vec2 out = Vec2{std::cos(am), std::sin(am)} * (bow * 4.0f / 3.0f);
    const Vec2 p1 = p0 + (p3 - p0) * (1.0f / 3.0f) + out, p2 = p0 + (p3 - p0) * (2.0f / 3.0f) + out;
    for (int k = 0; k < per; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(per), s = 1.0f - t;
      pts.push_back(p0 * (s * s * s) + p1 * (3.0f * s * s * t) + p2 * (3.0f * s * t * t) + p3 * (t * t * t));
    }
  }
  return pts;
}

struct Shape {
  const char* name;
  Rings rings;
};

std::vector<Shape> connected_shapes() {
  return {
      {"star 60 mm", {star_ring({30, 30}, 30, 13)}},
      {"letter E", {letter_e_ring()}},
      {"letter C", {letter_c_ring()}},
      {"5000-node blob", {blob({25, 25}, 5000)}},
      {"donut 30/12 mm", {circle({15, 15}, 15, 192, false), circle({15, 15}, 6, 96, true)}},
      {"comb", {comb_ring()}},
      {"bowed ring with a hole", {bowed_ring({40, 40}, 35, 2000, 0.3f, 6), circle({40, 40}, 12, 96, true)}},
  };
}

// The fills a parallel object sews: its top rows (0.4 mm, 45 degrees) and
// the tatami underlay's rows under them (1.5 mm, across the top's, inset).
struct Pass {
  const char* name;
  float spacing;
  float inset;
  std::vector<Stitch> (*sew)(const Rings&);
};

std::vector<Pass> passes() {
  return {
      {"top",
       0.4f,
       0.0f,
       [](const Rings& rings) {
         return stitches::fill::fill_region(rings, fine_parallel(), std::nullopt, std::nullopt, nullptr, 7,
                                            FillRule::EvenOdd, {});
       }},
      {"tatami underlay",
       1.5f,
       1.5f,
       [](const Rings& rings) {
         stitches::fill::parallel::ParallelSettings s;
         s.spacing_mm = 1.5f;
         s.angle_deg = 135.0f;
         s.inset = 1.5f;
         s.min_stitch_mm = 0.5f;
         s.max_stitch_mm = 12.0f;
         s.stagger_fraction = 0.5f;
         s.stagger_repeats = 2;
         return stitches::fill::parallel::parallel_fill(rings, s);
       }},
  };
}

TEST(ParallelTravel, ConnectedShapesTravelOutOfSight) {
  for (const Shape& shape : connected_shapes()) {
    for (const Pass& pass : passes()) {
      const std::string what = std::string(shape.name) + " / " + pass.name;
      const auto st = pass.sew(shape.rings);
      ASSERT_FALSE(st.empty()) << what;
      EXPECT_TRUE(st.front().jump) << what;
      const TravelMeasure m = measure_travel(shape.rings, FillRule::EvenOdd, st, pass.spacing, pass.inset);
      EXPECT_EQ(m.later_jumps, 0u) << what;
      EXPECT_EQ(m.exposed_mm, 0.0f) << what << ": near " << m.worst.x << ", " << m.worst.y << " of "
                                    << m.travel_mm << " mm of travel";
      EXPECT_EQ(m.crossing, 0u) << what;
      EXPECT_EQ(points_outside(shape.rings, FillRule::EvenOdd, st, 0.1f), 0u) << what;
    }
  }
}


// The pieces' order is planned ahead: branches of a shape are sewn from
// their far end back to where they meet the rest, the needle travelling out
// under their own rows, so that little travel is left to lie over rows
// already sewn even along the outline. Sewing the nearest piece next
// instead leaves the needle at the tip of each finished branch, to travel
// back beside its rows (star 30 mm, E 33 mm, C 9 mm, comb 107 mm).
TEST(ParallelTravel, PlannedOrderKeepsTravelOffSewnRows) {
  // A negative band makes measure_travel count travel over sewn rows
  // wherever it lies, along the outline too.
  constexpr float kAnywhere = -kEdgeBand;
  struct Case {
    const char* name;
    Rings rings;
    float max_on_sewn_mm;
  };
  const std::vector<Case> cases = {
      {"star 60 mm", {star_ring({30, 30}, 30, 13)}, 5.0f},
      {"letter E", {letter_e_ring()}, 3.0f},
      {"letter C", {letter_c_ring()}, 2.0f},
      {"comb", {comb_ring()}, 6.0f},
  };
  for (const Case& c : cases) {
    const auto st = passes().front().sew(c.rings);
    const TravelMeasure m = measure_travel(c.rings, FillRule::EvenOdd, st, 0.4f, kAnywhere);
    EXPECT_EQ(m.later_jumps, 0u) << c.name;
    EXPECT_LE(m.exposed_mm, c.max_on_sewn_mm) << c.name << ": near " << m.worst.x << ", " << m.worst.y << " of "
                                              << m.travel_mm << " mm of travel";
  }
}

}  // namespace parallel_travel
