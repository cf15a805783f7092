#include "algo/stitches/fill/meander.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "algo/boolean/overlay.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/route.h"
#include "algo/stitches/numeric.h"
#include "algo/stitches/travel.h"

namespace stitches::fill::meander {
namespace {

using ::geom::distance;

constexpr std::uint64_t kNoLink = std::numeric_limits<std::uint64_t>::max();
// The grid is sized for about 250000 cells; a region so lopsided that its
// grid would still hold more than this many cells (a sliver kilometres long)
// is not filled.
constexpr std::uint64_t kMaxCells = 4'000'000;
// Neighbour grids never hold more cells than this; a sparser grid gives the
// same neighbours, only with more points per cell.
constexpr std::uint64_t kMaxGridCells = 1ull << 24;
// How far the lanes along the outline may cut inside its rounded corners.
constexpr double kLaneArcTolerance = 0.02;
// How far the lanes of the half-spacing maze keep from the lanes laid
// before it, in spacings: over a quarter, so that no step of it (half a
// spacing long) can cross one.
constexpr float kLeftoverGap = 0.4f;

std::uint32_t xorshift(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

float unit(std::uint32_t v) { return static_cast<float>(v) * 2.3283064e-10f; }

std::uint32_t lowbias32(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  v ^= v >> 16;
  return v;
}

std::int32_t sat_i32(float v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64(v), std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

struct Lanes;

// Square cells over the region that lie wholly inside it and clear of its
// outline by the inset, or wholly within the inset of it, found when first
// asked: a point in such a cell passes or fails the region test without a
// search of the outline's edges (the relaxation asks it of every point,
// round after round, and a node drawn in to the region's edge asks it
// sixteen times).
class DeepCells {
 public:
  DeepCells(const edges::EdgeIndex& index, float inset, float x0, float y0, float x1, float y1, float size)
      : index_(index), inset_(inset), origin_{x0, y0}, size_(size) {
    if (!(size > 0.0f) || !(x1 - x0 >= 0.0f) || !(y1 - y0 >= 0.0f)) return;
    // Cells wider than asked where the box would need more than a million.
    while (((x1 - x0) / size_) * ((y1 - y0) / size_) >= 1.0e6f && std::isfinite(size_)) size_ *= 2.0f;
    const float w = (x1 - x0) / size_, h = (y1 - y0) / size_;
    if (!(w * h < 1.0e6f)) return;
    cols_ = static_cast<std::int64_t>(w) + 1;
    rows_ = static_cast<std::int64_t>(h) + 1;
    state_.assign(static_cast<std::size_t>(cols_ * rows_), 0);
  }
  // 1: every point of p's cell passes, 3: every one fails, else not known.
  int state(Vec2 p) const {
    const float fx = std::floor((p.x - origin_.x) / size_), fy = std::floor((p.y - origin_.y) / size_);
    if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(cols_) && fy < static_cast<float>(rows_))) return 2;
    std::uint8_t& st = state_[static_cast<std::size_t>(static_cast<std::int64_t>(fx) + cols_ * static_cast<std::int64_t>(fy))];
    if (st == 0) {
      // Every point of the cell lies within half its diagonal of its centre.
      const Vec2 c{origin_.x + (fx + 0.5f) * size_, origin_.y + (fy + 0.5f) * size_};
      const float half = 0.7072f * size_;
      if (index_.is_clear(c, inset_ + half)) {
        st = index_.contains(c) ? 1 : 2;
      } else {
        st = inset_ > half && !index_.is_clear(c, inset_ - half) ? 3 : 2;
      }
    }
    return st;
  }
  bool deep(Vec2 p) const { return state(p) == 1; }

 private:
  const edges::EdgeIndex& index_;
  float inset_;
  Vec2 origin_;
  float size_;
  std::int64_t cols_ = 0, rows_ = 0;
  mutable std::vector<std::uint8_t> state_;
};

// Where the line may go: inside the region, clear of its outline by the
// inset and, with lanes given, clear of them by `lane_gap`.
struct Region {
  const edges::EdgeIndex& index;
  float inset;
  const Lanes* lanes = nullptr;
  float lane_gap = 0.0f;
  const DeepCells* deep = nullptr;  // cells known to pass, for this inset
  bool usable(Vec2 p) const;
};

float orient(Vec2 a, Vec2 b, Vec2 p) { return (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y); }

std::size_t ring_gap(std::size_t i, std::size_t j, std::size_t n) {
  const std::size_t d = i > j ? i - j : j - i;
  return std::min(d, n - d);
}

// Calls f(j) for every point index in the 3 x 3 cells around p.
template <class F>
void around(const PointGrid& g, Vec2 p, F&& f) {
  const std::int64_t gx = sat_i64(std::floor((p.x - g.origin.x) / g.cell_size));
  const std::int64_t gy = sat_i64(std::floor((p.y - g.origin.y) / g.cell_size));
  const std::int64_t cols = static_cast<std::int64_t>(g.columns), rows = static_cast<std::int64_t>(g.rows);
  const std::int64_t y0 = std::max<std::int64_t>(gy - 1, 0), y1 = std::min<std::int64_t>(gy + 1, rows - 1);
  const std::int64_t x0 = std::max<std::int64_t>(gx - 1, 0), x1 = std::min<std::int64_t>(gx + 1, cols - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const std::size_t k = static_cast<std::size_t>(x + cols * y);
      for (std::uint32_t i = g.cell_starts[k]; i < g.cell_starts[k + 1]; ++i) f(g.index[i]);
    }
  }
}

// Distance from q to the segment a-b.
float segment_distance(Vec2 q, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float w = d.x * d.x + d.y * d.y;
  const float t = w > 0.0f ? std::clamp(((q.x - a.x) * d.x + (q.y - a.y) * d.y) / w, 0.0f, 1.0f) : 0.0f;
  return distance(q, a + d * t);
}

// The lanes laid so far, for keeping new ones clear of them.
struct Lanes {
  std::vector<Vec2> p;
  std::vector<std::uint32_t> next;  // the lane from p[i] runs to p[next[i]]
  PointGrid grid;
  float reach = 0.0f;  // questions up to this distance are answered

  Lanes(const std::vector<std::vector<Vec2>>& loops, float r) {
    float longest = 0.0f;
    for (const auto& l : loops)
      for (std::size_t i = 0; i < l.size() && p.size() < std::numeric_limits<std::uint32_t>::max() / 2; ++i) {
        next.push_back(static_cast<std::uint32_t>(i + 1 < l.size() ? p.size() + 1 : p.size() + 1 - l.size()));
        p.push_back(l[i]);
        const float d = distance(l[i], l[(i + 1) % l.size()]);
        if (std::isfinite(d)) longest = std::fmax(longest, d);
      }
    if (next.size() > p.size()) next.resize(p.size());
    for (std::uint32_t& q : next) q = q < p.size() ? q : 0;
    reach = r;
    grid = PointGrid::build(p, std::fmax(r + longest, 0.001f));
  }
  // No lane passes closer to q than r (at most `reach`).
  bool clear(Vec2 q, float r) const {
    const std::uint64_t cx = grid.column_of(q.x), cy = grid.row_of(q.y);
    for (std::uint64_t y = cy > 0 ? cy - 1 : 0; y <= std::min(cy + 1, grid.rows - 1); ++y)
      for (std::uint64_t x = cx > 0 ? cx - 1 : 0; x <= std::min(cx + 1, grid.columns - 1); ++x) {
        const std::size_t k = static_cast<std::size_t>(x + grid.columns * y);
        for (std::uint32_t e = grid.cell_starts[k]; e < grid.cell_starts[k + 1]; ++e) {
          const std::uint32_t i = grid.index[e];
          if (segment_distance(q, p[i], p[next[i]]) < r) return false;
        }
      }
    return true;
  }
};

bool Region::usable(Vec2 p) const {
  const int known = deep ? deep->state(p) : 2;
  if (known == 3) return false;
  const bool in = known == 1 || (index.contains(p) && (inset <= 0.0f || index.is_clear(p, inset)));
  return in && (!lanes || lanes->clear(p, lane_gap));
}

// The corners of a loop cut: a point added halfway along every step, then
// one pass of closed corner cutting. Each corner is rounded within an
// eighth of a spacing, so that where four lanes turn round one corner of
// the grid no bare diamond opens between them; the stitches, longer than
// the cut, round it no further.
std::vector<Vec2> smooth(std::vector<Vec2> loop) {
  if (loop.size() <= 2) return loop;
  {
    std::vector<Vec2> half;
    half.reserve(loop.size() * 2);
    for (std::size_t i = 0; i < loop.size(); ++i) {
      half.push_back(loop[i]);
      half.push_back((loop[i] + loop[(i + 1) % loop.size()]) * 0.5f);
    }
    loop = std::move(half);
  }
  {
    std::vector<Vec2> out;
    out.reserve(loop.size() * 2);
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const Vec2 p = loop[i], q = loop[(i + 1) % loop.size()];
      out.push_back(p * 0.75f + q * 0.25f);
      out.push_back(p * 0.25f + q * 0.75f);
    }
    loop = std::move(out);
  }
  return loop;
}

float closed_length(const std::vector<Vec2>& r) {
  float total = 0.0f;
  for (std::size_t i = 0; i < r.size(); ++i) total += distance(r[i], r[(i + 1) % r.size()]);
  return total;
}

bool crosses_itself(const std::vector<Vec2>& r) {
  const std::size_t n = r.size();
  float m = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = distance(r[i], r[(i + 1) % n]);
    if (!std::isnan(d)) m = std::fmax(m, d);
  }
  const PointGrid g = PointGrid::build(r, 2.0f * std::fmax(m, 0.001f));
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = r[i], b = r[(i + 1) % n];
    bool hit = false;
    around(g, a, [&](std::uint32_t j) {
      if (hit || ring_gap(i, j, n) < 2) return;
      const Vec2 c = r[j], d = r[(j + 1) % n];
      if (orient(c, d, b) * orient(c, d, a) < 0.0f && orient(a, b, d) * orient(a, b, c) < 0.0f) hit = true;
    });
    if (hit) return true;
  }
  return false;
}

// A closed line with its points kept about `step` apart without moving
// any: a point nearer than half a step to the last one kept is dropped, and
// a segment longer than one and a half steps is split evenly. A fresh
// resampling would put the points on the chords of the bends and draw every
// turn in a little; done round after round it shortened the line by a
// sixteenth and opened bare stripes and diamonds between the lanes.
std::vector<Vec2> respace(const std::vector<Vec2>& r, float step) {
  std::vector<Vec2> kept;
  kept.reserve(r.size());
  for (Vec2 p : r) {
    if (kept.empty() || !(distance(kept.back(), p) < 0.5f * step)) kept.push_back(p);
  }
  while (kept.size() > 3 && distance(kept.back(), kept.front()) < 0.5f * step) kept.pop_back();
  std::vector<Vec2> out;
  out.reserve(kept.size() + kept.size() / 4);
  for (std::size_t i = 0; i < kept.size() && out.size() < parallel::kMaxStitches; ++i) {
    const Vec2 a = kept[i], b = kept[(i + 1) % kept.size()];
    out.push_back(a);
    const float d = distance(a, b);
    if (!(d > 1.5f * step)) continue;
    const float pieces = std::fmin(std::ceil(d / step), 1024.0f);
    for (float k = 1.0f; k < pieces; k += 1.0f) out.push_back(a + (b - a) * (k / pieces));
  }
  return out;
}

std::vector<Vec2> relax(const std::vector<Vec2>& loop, const Region& region, float s, std::uint64_t iterations) {
  std::vector<Vec2> r = resample_closed(loop, 0.4f * s);
  // Lanes push each other apart only to a little more than the spacing:
  // pushed out to 1.1 spacings they would leave a bare stripe between every
  // other pair of lanes.
  const float reach = 1.0f * s;
  const float cap = 0.08f * s;
  // Past this squared distance no neighbour is within reach (a little
  // above reach squared, so that rounding never drops one that is).
  const float reach2 = reach * reach * 1.001f;
  const bool has_buckets = !region.index.buckets.empty();
  // Lanes only push each other apart. Pulling each point towards its
  // neighbours' middle as well (smoothing) shortens the line: every turn at
  // the end of a lane, a half circle of half the spacing, is drawn back by
  // it, and the line leaves holes between lanes and a bare strip along the
  // edge (a fifth of a convex shape's area uncovered).
  std::vector<Vec2> push;
  for (std::uint64_t t = 0; t < iterations && r.size() >= 8; ++t) {
    const PointGrid g = PointGrid::build(r, reach);
    const std::size_t n = r.size();
    // Each pair is met once, from its earlier point: the two are pushed
    // apart alike.
    push.assign(n, Vec2{0.0f, 0.0f});
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 p = r[i];
      Vec2 disp{0.0f, 0.0f};
      around(g, p, [&](std::uint32_t j) {
        if (j <= i || ring_gap(i, j, n) < 3) return;
        const Vec2 d = p - r[j];
        const float d2 = d.x * d.x + d.y * d.y;
        if (!(d2 < reach2)) return;  // out of reach: no root taken
        const float dist = std::sqrt(d2);
        if (!(reach > dist && dist > 0.000001f)) return;
        const Vec2 f = (d / dist) * (reach - dist);
        disp += f;
        push[j] -= f;
      });
      push[i] += disp;
    }
    // Every push is found from the old places, so the points move in place.
    for (std::size_t i = 0; i < n; ++i) {
      Vec2 disp = push[i];
      if (disp.x * disp.x + disp.y * disp.y > cap * cap) {
        disp = (disp / ::geom::length(disp)) * cap;
      }
      if (!(disp.x == 0.0f && disp.y == 0.0f) && has_buckets && region.usable(r[i] + disp)) r[i] += disp;
    }
    if (t % 4 == 3) r = respace(r, 0.4f * s);
  }
  return r;
}

}  // namespace

std::uint64_t PointGrid::column_of(float x) const {
  const std::int64_t c = sat_i64(std::floor((x - origin.x) / cell_size));
  return static_cast<std::uint64_t>(std::clamp<std::int64_t>(c, 0, static_cast<std::int64_t>(columns) - 1));
}

std::uint64_t PointGrid::row_of(float y) const {
  const std::int64_t r = sat_i64(std::floor((y - origin.y) / cell_size));
  return static_cast<std::uint64_t>(std::clamp<std::int64_t>(r, 0, static_cast<std::int64_t>(rows) - 1));
}

PointGrid PointGrid::build(const std::vector<Vec2>& points, float cell_size) {
  PointGrid g;
  g.cell_size = cell_size;
  if (!points.empty()) {
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (Vec2 p : points) {
      x0 = std::fmin(x0, p.x);
      y0 = std::fmin(y0, p.y);
      x1 = std::fmax(x1, p.x);
      y1 = std::fmax(y1, p.y);
    }
    if (std::isfinite(x0) && std::isfinite(y0)) g.origin = {x0, y0};
    auto count = [&](float span) {
      const std::int64_t v = sat_i64(std::floor(span / g.cell_size));
      return static_cast<std::uint64_t>(std::clamp<std::int64_t>(v, 0, 1 << 30)) + 1;
    };
    for (;;) {
      g.columns = count(x1 - x0);
      g.rows = count(y1 - y0);
      if (g.columns * g.rows <= kMaxGridCells) break;
      g.cell_size *= 2.0f;
    }
  }
  const std::size_t cells = static_cast<std::size_t>(g.columns * g.rows);
  g.cell_starts.assign(cells + 1, 0);
  auto cell_of = [&](Vec2 p) { return static_cast<std::size_t>(g.column_of(p.x) + g.columns * g.row_of(p.y)); };
  for (Vec2 p : points) ++g.cell_starts[cell_of(p) + 1];
  for (std::size_t k = 1; k <= cells; ++k) g.cell_starts[k] += g.cell_starts[k - 1];
  g.index.resize(points.size());
  std::vector<std::uint32_t> fill(g.cell_starts.begin(), g.cell_starts.end() - 1);
  for (std::size_t i = 0; i < points.size(); ++i) g.index[fill[cell_of(points[i])]++] = static_cast<std::uint32_t>(i);
  return g;
}

std::vector<Vec2> resample_closed(const std::vector<Vec2>& points, float step) {
  std::vector<Vec2> out;
  if (points.empty() || !(step > 0.0f)) return out;
  float carry = 0.0f;
  for (std::size_t i = 0; i < points.size() && out.size() < parallel::kMaxStitches; ++i) {
    const Vec2 p = points[i], q = points[(i + 1) % points.size()];
    const float e = distance(p, q);
    while (carry < e && out.size() < parallel::kMaxStitches) {
      const float f = carry / std::fmax(e, 0.000001f);
      out.push_back(q * f + p * (1.0f - f));
      const float next = carry + step;
      if (next == carry) break;
      carry = next;
    }
    carry = carry - e;
  }
  return out;
}

namespace {

// Loops joined into one wherever two of them run side by side: the lanes
// a -> a' of one and b -> b' of the other are replaced by the bridges
// a -> b' and b -> a', which makes one closed line of the two (each then
// runs on along the other's loop). A bridge is sewn as part of the loop, so
// it stays in the region and crosses no lane; the two bridges of a joint
// run side by side a lane's step apart. Loops joined this way need no link
// between them: one line per connected part of the region, where the loops
// come close enough. The loops from `optional` on only fill what the others
// leave bare: one that joins none of the others is left out, as a jump to
// it would cost more than the patch it covers.
std::vector<std::vector<Vec2>> splice_loops(const std::vector<std::vector<Vec2>>& loops, std::size_t optional,
                                            const edges::EdgeIndex& index, float s) {
  std::vector<Vec2> p;
  std::vector<std::uint32_t> next, parent, source;  // source: the loop a point came from
  std::vector<std::uint8_t> needed;                 // by a loop's first point: it or a loop joined to it is needed
  for (std::size_t li = 0; li < loops.size(); ++li) {
    const auto& l = loops[li];
    if (l.size() < 3 || p.size() + l.size() > std::numeric_limits<std::uint32_t>::max() / 2) continue;
    const auto first = static_cast<std::uint32_t>(p.size());
    needed.resize(first + l.size(), 0);
    needed[first] = li < optional;
    for (std::size_t i = 0; i < l.size(); ++i) {
      p.push_back(l[i]);
      next.push_back(i + 1 < l.size() ? static_cast<std::uint32_t>(p.size()) : first);
      parent.push_back(first);
      source.push_back(first);
    }
  }
  const std::size_t n = p.size();
  std::vector<std::vector<Vec2>> out;
  if (n == 0) return out;
  float longest = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = distance(p[i], p[next[i]]);
    if (std::isfinite(d)) longest = std::fmax(longest, d);
  }
  // A bridge is at most one and a half spacings long; every lane that could
  // cross one starts within a grid cell of it.
  const float reach = 1.25f * s;
  const PointGrid g = PointGrid::build(p, std::fmax(reach, longest));
  auto root = [&](std::uint32_t x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  };
  std::vector<std::uint8_t> bridge(n, 0);  // the lane from this point is a bridge
  // The loop every point of a grid cell came from, or kNone when the cell
  // holds points of several: a point whose 3 x 3 cells hold its own loop
  // only has no other loop beside it (most of the points of a maze).
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> only(g.cell_starts.size() - 1, kNone);
  for (std::size_t k = 0; k + 1 < g.cell_starts.size(); ++k) {
    if (g.cell_starts[k] == g.cell_starts[k + 1]) continue;
    std::uint32_t one = source[g.index[g.cell_starts[k]]];
    for (std::uint32_t e = g.cell_starts[k]; e < g.cell_starts[k + 1] && one != kNone; ++e)
      if (source[g.index[e]] != one) one = kNone;
    only[k] = one;
  }
  // A cell whose 3 x 3 cells hold points of its own loop only: none of its
  // points has another loop beside it, and the cell is passed over.
  std::vector<std::uint8_t> lonely(only.size(), 0);
  for (std::uint64_t cy = 0; cy < g.rows; ++cy)
    for (std::uint64_t cx = 0; cx < g.columns; ++cx) {
      const std::size_t k = static_cast<std::size_t>(cx + g.columns * cy);
      if (only[k] == kNone) continue;
      bool one = true;
      for (std::uint64_t y = cy > 0 ? cy - 1 : 0; y <= std::min(cy + 1, g.rows - 1) && one; ++y)
        for (std::uint64_t x = cx > 0 ? cx - 1 : 0; x <= std::min(cx + 1, g.columns - 1) && one; ++x) {
          const std::size_t j = static_cast<std::size_t>(x + g.columns * y);
          one = g.cell_starts[j] == g.cell_starts[j + 1] || only[j] == only[k];
        }
      lonely[k] = one;
    }
  // The segment u-v crosses no lane but those from a and b (which it
  // replaces).
  auto clear = [&](Vec2 u, Vec2 v, std::uint32_t a, std::uint32_t b) {
    const std::uint64_t c0 = g.column_of(std::fmin(u.x, v.x)), c1 = g.column_of(std::fmax(u.x, v.x));
    const std::uint64_t r0 = g.row_of(std::fmin(u.y, v.y)), r1 = g.row_of(std::fmax(u.y, v.y));
    for (std::uint64_t r = r0 > 0 ? r0 - 1 : 0; r <= std::min(r1 + 1, g.rows - 1); ++r)
      for (std::uint64_t c = c0 > 0 ? c0 - 1 : 0; c <= std::min(c1 + 1, g.columns - 1); ++c) {
        const std::size_t k = static_cast<std::size_t>(c + g.columns * r);
        for (std::uint32_t e = g.cell_starts[k]; e < g.cell_starts[k + 1]; ++e) {
          const std::uint32_t q = g.index[e];
          if (q == a || q == b) continue;
          if (route::segments_cross(u, v, p[q], p[next[q]])) return false;
        }
      }
    return true;
  };
  struct Candidate {
    float length;
    std::uint32_t b;
  };
  std::vector<Candidate> cand;
  // Joins the loop of point a to another beside it, where a joint fits.
  auto join_at = [&](std::uint32_t a) {
    if (bridge[a]) return;
    const std::uint32_t a2 = next[a];
    const std::uint32_t ra = root(a);
    const Vec2 pa = p[a], pa2 = p[a2];
    cand.clear();
    around(g, pa, [&](std::uint32_t b) {
      if (bridge[b] || source[b] == source[a] || root(b) == ra) return;
      const Vec2 pb = p[b], pb2 = p[next[b]];
      const float l1 = distance(pa, pb2), l2 = distance(pb, pa2);
      if (!(l1 <= reach && l2 <= reach)) return;
      const Vec2 da = pa2 - pa, db = pb2 - pb;
      if (!(da.x * db.x + da.y * db.y < 0.0f)) return;  // running side by side, opposite ways
      cand.push_back({l1 + l2, b});
    });
    std::sort(cand.begin(), cand.end(),
              [](const Candidate& x, const Candidate& y) { return x.length < y.length || (x.length == y.length && x.b < y.b); });
    // The few shortest joints are tried; a loop that has lanes beside
    // another has many places to join it.
    for (std::size_t k = 0; k < cand.size() && k < 4; ++k) {
      const std::uint32_t b = cand[k].b, b2 = next[b];
      const Vec2 pb = p[b], pb2 = p[b2];
      if (route::segments_cross(pa, pb2, pb, pa2)) continue;
      if (!travel::segment_valid(index, pa, pb2, 0.0f) || !travel::segment_valid(index, pb, pa2, 0.0f)) continue;
      if (!clear(pa, pb2, a, b) || !clear(pb, pa2, a, b)) continue;
      next[a] = b2;
      next[b] = a2;
      bridge[a] = bridge[b] = 1;
      const std::uint32_t rb = root(b);
      needed[ra] = needed[ra] || needed[rb];
      parent[rb] = ra;
      break;
    }
  };
  // Cell by cell, each cell's points in list order.
  for (std::size_t cell = 0; cell < lonely.size(); ++cell) {
    if (lonely[cell]) continue;
    for (std::uint32_t e = g.cell_starts[cell]; e < g.cell_starts[cell + 1]; ++e) join_at(g.index[e]);
  }
  std::vector<std::uint8_t> seen(n, 0);
  for (std::uint32_t start = 0; start < n; ++start) {
    if (seen[start]) continue;
    if (!needed[root(start)]) {
      for (std::uint32_t q = start; !seen[q]; q = next[q]) seen[q] = 1;
      continue;
    }
    std::vector<Vec2> loop;
    for (std::uint32_t q = start; !seen[q]; q = next[q]) {
      seen[q] = 1;
      loop.push_back(p[q]);
    }
    out.push_back(std::move(loop));
  }
  return out;
}

}  // namespace

namespace {

// The cell grid of the maze: cells of twice the lane spacing, each split
// into 2 x 2 half-cells whose centres are the nodes of the line.
struct MazeGrid {
  float s = 0.5f;
  std::int32_t col0 = 0, row0 = 0;
  std::uint64_t cols = 1, rows = 1;
  std::uint64_t w = 2;  // nodes a row

  std::size_t cells() const { return static_cast<std::size_t>(cols * rows); }
  std::size_t nodes() const { return static_cast<std::size_t>(w * 2 * rows); }
  std::uint64_t node_at(std::uint64_t i, std::uint64_t j) const { return j * w + i; }
  std::int32_t global_i(std::uint64_t node) const {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(node % w) + 2 * std::int64_t{col0});
  }
  std::int32_t global_j(std::uint64_t node) const {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(node / w) + 2 * std::int64_t{row0});
  }
  Vec2 centre(std::uint64_t node) const {
    return {(static_cast<float>(global_i(node)) + 0.5f) * s, (static_cast<float>(global_j(node)) + 0.5f) * s};
  }
  // The four nodes of a cell in the order a, b, c', d.
  std::array<std::uint64_t, 4> corners(std::uint64_t c, std::uint64_t r) const {
    return {node_at(2 * c, 2 * r), node_at(2 * c + 1, 2 * r), node_at(2 * c, 2 * r + 1), node_at(2 * c + 1, 2 * r + 1)};
  }
};

// The point where the region test changes between a (passing) and b
// (failing), found by 16 halvings of the segment.
Vec2 pull_in(const Region& region, Vec2 a, Vec2 b) {
  for (int i = 0; i < 16; ++i) {
    const Vec2 m{(b.x + a.x) * 0.5f, (b.y + a.y) * 0.5f};
    if (region.usable(m)) {
      a = m;
    } else {
      b = m;
    }
  }
  return {(b.x + a.x) * 0.5f, (b.y + a.y) * 0.5f};
}

// The open cells of the maze and where each of their nodes lies.
struct OpenCells {
  std::vector<std::uint8_t> open;
  std::vector<Vec2> node_pos;
};

// A cell is open when all four of its nodes pass the region test, or its
// own centre does, or two nodes on one side of the cell and the point
// between them do (a cell mostly outside a slanted or curved edge, which
// would otherwise leave a staircase of bare corners along it). In a cell cut
// by the region's edge, a node outside is drawn in towards the cell's centre
// (or that inner side's middle) to where the region begins, so the lanes
// narrow there instead of leaving the cell empty.
OpenCells open_cells(const MazeGrid& g, const Region& region, bool partial) {
  OpenCells o;
  o.open.assign(g.cells(), 0);
  o.node_pos.resize(g.nodes());
  for (std::uint64_t r = 0; r < g.rows; ++r)
    for (std::uint64_t c = 0; c < g.cols; ++c) {
      const auto nodes = g.corners(c, r);
      bool ok[4];
      bool all = true;
      // Without partial cells the first node that fails closes the cell.
      for (int q = 0; q < 4; ++q) {
        ok[q] = (all || partial) && region.usable(g.centre(nodes[q]));
        all = ok[q] && all;
      }
      Vec2 mid = (g.centre(nodes[0]) + g.centre(nodes[3])) * 0.5f;
      const std::size_t id = static_cast<std::size_t>(r * g.cols + c);
      // A cell whose nodes lie clear of the outline by less than the
      // steps between them are long may hold a hole or a notch between
      // them: the line round it must not cross the outline.
      if (all && region.inset < g.s) {
        all = !region.index.crosses(g.centre(nodes[0]), g.centre(nodes[1])) &&
              !region.index.crosses(g.centre(nodes[2]), g.centre(nodes[3])) &&
              !region.index.crosses(g.centre(nodes[0]), g.centre(nodes[2])) &&
              !region.index.crosses(g.centre(nodes[1]), g.centre(nodes[3]));
        if (!all) continue;
      }
      o.open[id] = all || (partial && region.usable(mid));
      if (!partial && !all) continue;
      // The sides in the node order a, b, c', d: top, bottom, left, right.
      constexpr int kSides[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
      for (std::size_t k = 0; k < 4 && !o.open[id]; ++k) {
        const int u = kSides[k][0], v = kSides[k][1];
        if (!ok[u] || !ok[v]) continue;
        const Vec2 side = (g.centre(nodes[u]) + g.centre(nodes[v])) * 0.5f;
        if (region.usable(side)) {
          mid = side;
          o.open[id] = 1;
        }
      }
      // A cell in a corner of the region that only one node reaches: the
      // others are drawn in towards that node, so a small loop reaches
      // into the corner.
      for (int q = 0; q < 4 && !o.open[id] && partial; ++q) {
        if (!ok[q]) continue;
        mid = g.centre(nodes[q]);
        o.open[id] = 1;
      }
      if (!o.open[id]) continue;
      for (int q = 0; q < 4; ++q) {
        const Vec2 p = g.centre(nodes[q]);
        o.node_pos[static_cast<std::size_t>(nodes[q])] =
            ok[q] ? p : pull_in(region, mid, p);
      }
    }
  return o;
}

// The passages of the spanning trees: H[cell] joins a cell to its +x
// neighbour, V[cell] to its +y neighbour. Each tree grows from the newest
// cell most of the time.
struct Passages {
  std::vector<std::uint8_t> h, v;
};

Passages grow_trees(const MazeGrid& g, const std::vector<std::uint8_t>& open, const std::vector<std::uint8_t>& link_x,
                    const std::vector<std::uint8_t>& link_y, std::uint32_t seed) {
  struct Adj {
    std::size_t neighbour, base;
    std::uint8_t dir;
  };
  const std::size_t cells = g.cells(), cols = static_cast<std::size_t>(g.cols);
  auto adjacency = [&](std::size_t id, std::vector<Adj>& out) {
    out.clear();
    if (id >= cols && link_y[id - cols]) out.push_back({id - cols, id - cols, 0});
    if (id % cols > 0 && link_x[id - 1]) out.push_back({id - 1, id - 1, 1});
    if (link_x[id]) out.push_back({id + 1, id, 1});
    if (link_y[id]) out.push_back({id + cols, id, 0});
  };
  Passages p;
  p.h.assign(cells, 0);
  p.v.assign(cells, 0);
  std::vector<std::uint8_t> visited(cells, 0);
  std::uint32_t rng = seed | 1u;
  std::vector<std::size_t> active;
  std::vector<Adj> adj, cand;
  for (std::size_t a = 0; a < cells; ++a) {
    if (!open[a] || visited[a]) continue;
    visited[a] = 1;
    active.assign(1, a);
    while (!active.empty()) {
      const std::size_t len = active.size();
      std::uint32_t draw = xorshift(rng);
      std::size_t k = len - 1;
      if (!(unit(draw) >= 0.25f)) {
        draw = xorshift(rng);
        k = draw % len;
      }
      const std::size_t c = active[k];
      adjacency(c, adj);
      cand.clear();
      for (const Adj& e : adj)
        if (!visited[e.neighbour]) cand.push_back(e);
      if (cand.empty()) {
        active[k] = active.back();
        active.pop_back();
        continue;
      }
      draw = xorshift(rng);
      const Adj& e = cand[draw % cand.size()];
      visited[e.neighbour] = 1;
      (e.dir == 1 ? p.h : p.v)[e.base] = 1;
      active.push_back(e.neighbour);
    }
  }
  return p;
}

// The contour around each tree through the half-cell centres, traced into
// loops of node indices.
std::vector<std::vector<std::uint64_t>> trace_trees(const MazeGrid& g, const std::vector<std::uint8_t>& open,
                                                    const Passages& p) {
  const std::size_t node_count = g.nodes();
  std::vector<std::uint64_t> slot0(node_count, kNoLink), slot1(node_count, kNoLink);
  auto put = [&](std::uint64_t a, std::uint64_t b) {
    if (slot0[a] == kNoLink) {
      slot0[a] = b;
    } else if (slot1[a] == kNoLink) {
      slot1[a] = b;
    }
  };
  auto join = [&](std::uint64_t a, std::uint64_t b) {
    put(a, b);
    put(b, a);
  };
  for (std::uint64_t r = 0; r < g.rows; ++r)
    for (std::uint64_t c = 0; c < g.cols; ++c) {
      const std::size_t id = static_cast<std::size_t>(r * g.cols + c);
      if (!open[id]) continue;
      const auto [na, nb, nc, nd] = g.corners(c, r);
      if (!(c > 0 && p.h[id - 1])) join(na, nc);
      if (!(r > 0 && p.v[id - g.cols])) join(na, nb);
      if (p.h[id]) {
        join(nb, g.node_at(2 * c + 2, 2 * r));
        join(nd, g.node_at(2 * c + 2, 2 * r + 1));
      } else {
        join(nb, nd);
      }
      if (p.v[id]) {
        join(nc, g.node_at(2 * c, 2 * r + 2));
        join(nd, g.node_at(2 * c + 1, 2 * r + 2));
      } else {
        join(nc, nd);
      }
    }
  std::vector<std::vector<std::uint64_t>> loops;
  std::vector<std::uint8_t> seen(node_count, 0);
  for (std::size_t start = 0; start < node_count; ++start) {
    if (seen[start] || slot1[start] == kNoLink) continue;
    seen[start] = 1;
    std::vector<std::uint64_t> loop{start};
    std::uint64_t prev = start, cur = slot0[start];
    for (std::size_t guard = 0; cur != start && cur != kNoLink && guard < node_count; ++guard) {
      seen[cur] = 1;
      loop.push_back(cur);
      const std::uint64_t next = slot0[cur] == prev ? slot1[cur] : slot0[cur];
      prev = cur;
      cur = next;
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

// The maze over the open cells of the grid: random spanning trees, their
// contours as loops, jittered with wiggle and rounded.
std::vector<std::vector<Vec2>> maze_loops(const MazeGrid& g, const Region& region, const MeanderSettings& st,
                                          bool partial) {
  const OpenCells o = open_cells(g, region, partial);
  const edges::EdgeIndex& index = region.index;
  auto at = [&](std::uint64_t node) { return o.node_pos[static_cast<std::size_t>(node)]; };
  // Candidate links to the +x and +y neighbours, where the two steps of the
  // line across the shared side stay in the region: their middles pass the
  // region test and they cross no edge (a step between two teeth of a comb
  // has both ends and its middle inside and still crosses the slot between
  // them).
  const auto step_inside = [&](std::uint64_t p, std::uint64_t q) {
    const Vec2 a = at(p), b = at(q);
    return region.usable((a + b) * 0.5f) && !index.crosses(a, b);
  };
  std::vector<std::uint8_t> link_x(g.cells(), 0), link_y(g.cells(), 0);
  for (std::uint64_t r = 0; r < g.rows; ++r)
    for (std::uint64_t c = 0; c < g.cols; ++c) {
      const std::size_t id = static_cast<std::size_t>(r * g.cols + c);
      if (!o.open[id]) continue;
      if (c + 1 < g.cols && o.open[id + 1] && step_inside(g.node_at(2 * c + 1, 2 * r), g.node_at(2 * c + 2, 2 * r)) &&
          step_inside(g.node_at(2 * c + 1, 2 * r + 1), g.node_at(2 * c + 2, 2 * r + 1))) {
        link_x[id] = 1;
      }
      if (r + 1 < g.rows && o.open[id + g.cols] &&
          step_inside(g.node_at(2 * c, 2 * r + 1), g.node_at(2 * c, 2 * r + 2)) &&
          step_inside(g.node_at(2 * c + 1, 2 * r + 1), g.node_at(2 * c + 1, 2 * r + 2))) {
        link_y[id] = 1;
      }
    }
  const Passages passages = grow_trees(g, o.open, link_x, link_y, st.seed);

  const float jitter = (0.3f * std::clamp(st.wiggle, 0.0f, 1.0f)) * g.s;
  auto point_of = [&](std::uint64_t node) {
    const Vec2 c = at(node);
    // A node drawn in to the region's edge keeps its place: the nodes of a
    // cut cell lie close together there, and jitter could cross their steps.
    if (!(jitter > 0.0f) || !(c == g.centre(node))) return c;
    const auto gi = static_cast<std::uint32_t>(g.global_i(node)), gj = static_cast<std::uint32_t>(g.global_j(node));
    const std::uint32_t hash = (gi * 0x85EBCA6Bu) ^ st.seed ^ (gj * 0xC2B2AE35u);
    const float y = (unit(lowbias32(hash ^ 0x7F4A7C15u)) * 2.0f - 1.0f) * jitter + c.y;
    const float x = (unit(lowbias32(hash ^ 0x9E3779B9u)) * 2.0f - 1.0f) * jitter + c.x;
    if (!region.usable({x, y})) return c;
    // A node by the edge of the maze stays by it: its lane lies a spacing
    // from the lane along the outline, and jitter away would leave a bare
    // stripe between them.
    const float edge = region.inset + 0.55f * g.s;
    if (!index.is_clear(c, edge) && index.is_clear({x, y}, edge)) return c;
    return Vec2{x, y};
  };
  std::vector<std::vector<Vec2>> loops;
  for (const auto& nodes : trace_trees(g, o.open, passages)) {
    std::vector<Vec2> loop;
    loop.reserve(nodes.size());
    for (std::uint64_t n : nodes) loop.push_back(point_of(n));
    loops.push_back(smooth(std::move(loop)));
  }
  return loops;
}

// A closed ring with the points dropped that lie within `tolerance` of the
// chord replacing them. From each point kept, the chord runs on while its
// direction can still pass within the tolerance of every point it skips
// (the directions allowed narrow to a cone, point by point); the chord
// found is then checked point by point (a point past its far end may lie
// farther) and halved until it holds. Each point is looked at a few times.
std::vector<Vec2> simplify_ring(const std::vector<Vec2>& ring, float tolerance) {
  const std::size_t n = ring.size();
  if (n < 4 || !(tolerance > 0.0f)) return ring;
  auto holds = [&](std::size_t k, std::size_t end) {
    for (std::size_t i = k + 1; i < end; ++i)
      if (!(segment_distance(ring[i], ring[k], ring[end % n]) <= tolerance)) return false;
    return true;
  };
  std::vector<Vec2> out{ring[0]};
  std::size_t k = 0;
  while (k + 1 < n) {
    const Vec2 a = ring[k];
    float lo = -4.0f, hi = 4.0f, reference = 0.0f;
    bool aimed = false;
    std::size_t end = k + 1;
    for (std::size_t j = k + 1; j <= n; ++j) {
      const Vec2 d = ring[j % n] - a;
      const float len = ::geom::length(d);
      if (len > tolerance) {
        const float angle = std::atan2(d.y, d.x);
        if (!aimed) {
          aimed = true;
          reference = angle;
        }
        float rel = angle - reference;
        if (rel > 3.14159265f) rel -= 6.2831853f;
        if (rel < -3.14159265f) rel += 6.2831853f;
        if (!(rel >= lo && rel <= hi)) break;  // outside the directions allowed
        const float spread = std::asin(std::fmin(tolerance / len, 1.0f));
        lo = std::fmax(lo, rel - spread);
        hi = std::fmin(hi, rel + spread);
      } else if (!(len >= 0.0f)) {
        break;
      }
      end = j;
    }
    for (int tries = 0; end > k + 1 && !holds(k, end); ++tries) end = tries < 6 ? k + (end - k) / 2 : k + 1;
    if (end >= n) break;
    out.push_back(ring[end]);
    k = end;
  }
  return out;
}

// The lanes along the outline: the region shrunk by `offset` (outlines
// moved in, holes grown), each ring resampled every `step`. They echo the
// outline half a spacing inside it, reach into its tips and narrow parts as
// far as a lane fits, and run along both sides of a part too narrow for the
// maze.
std::vector<std::vector<Vec2>> outline_lanes(const Rings& rings, objects::FillRule rule, float offset, float step) {
  // Detail of the outline finer than a sixth of the lane's distance from
  // it changes the lane by no more than that and costs the offset dearly (a
  // scalloped ring of thousands of bumps): each ring is simplified first.
  // A chord across a dent lies outside the ring by at most the tolerance,
  // so the lane stays inside the shape.
  const float tolerance = 0.15f * offset;
  boolean::ContourSet region;
  for (const auto& ring : rings) {
    std::vector<Vec2> simple = simplify_ring(ring, tolerance);
    if (simple.size() >= 3) region.push_back(std::move(simple));
  }
  std::vector<std::vector<Vec2>> lanes;
  if (region.empty() || !(offset > 0.0f) || !std::isfinite(offset)) return lanes;
  for (const boolean::Contour& c : boolean::inset_region(region, offset, rule, kLaneArcTolerance)) {
    std::vector<Vec2> lane = resample_closed(c, step);
    if (lane.size() >= 3) lanes.push_back(std::move(lane));
  }
  return lanes;
}

// The box of a point list, and whether a box holds a point of a grid.
struct PointBox {
  float x0, y0, x1, y1;
};

PointBox box_of(const std::vector<Vec2>& pts) {
  PointBox b{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (Vec2 p : pts) {
    b.x0 = std::fmin(b.x0, p.x);
    b.y0 = std::fmin(b.y0, p.y);
    b.x1 = std::fmax(b.x1, p.x);
    b.y1 = std::fmax(b.y1, p.y);
  }
  return b;
}

bool holds_point(const PointGrid& g, const std::vector<Vec2>& pts, const PointBox& b) {
  if (pts.empty() || !(b.x0 <= b.x1 && b.y0 <= b.y1)) return false;
  for (std::uint64_t r = g.row_of(b.y0); r <= g.row_of(b.y1); ++r)
    for (std::uint64_t c = g.column_of(b.x0); c <= g.column_of(b.x1); ++c) {
      const std::size_t k = static_cast<std::size_t>(c + g.columns * r);
      for (std::uint32_t e = g.cell_starts[k]; e < g.cell_starts[k + 1]; ++e) {
        const Vec2 p = pts[g.index[e]];
        if (p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1) return true;
      }
    }
  return false;
}

// A part of the region narrower than a spacing (a thin letter stroke) has
// no lane along its outline half a spacing in: where a ring's box holds no
// lane, the lanes a quarter spacing in are laid that lie apart from every
// lane laid (their boxes hold none), one loop round the middle of the part.
void add_narrow_lanes(const Rings& rings, objects::FillRule rule, float offset, float step,
                      std::vector<std::vector<Vec2>>& lanes) {
  std::vector<Vec2> pts;
  for (const auto& l : lanes) pts.insert(pts.end(), l.begin(), l.end());
  const PointGrid g = PointGrid::build(pts, std::fmax(4.0f * offset, 0.001f));
  bool missing = false;
  for (const auto& ring : rings) missing = missing || (ring.size() >= 3 && !holds_point(g, pts, box_of(ring)));
  if (!missing) return;
  for (auto& lane : outline_lanes(rings, rule, offset, step)) {
    if (!holds_point(g, pts, box_of(lane))) lanes.push_back(std::move(lane));
  }
}

}  // namespace

std::vector<std::vector<Vec2>> meander_loops(const Rings& rings, const edges::EdgeIndex& index,
                                             const MeanderSettings& st) {
  std::vector<std::vector<Vec2>> loops;
  float minx = std::numeric_limits<float>::infinity(), miny = minx, maxx = -minx, maxy = -minx;
  for (const auto& ring : rings)
    for (Vec2 p : ring) {
      minx = std::fmin(minx, p.x);
      miny = std::fmin(miny, p.y);
      maxx = std::fmax(maxx, p.x);
      maxy = std::fmax(maxy, p.y);
    }
  if (!(maxx > minx && miny < maxy) || index.buckets.empty()) return loops;

  MazeGrid g;
  float s = st.spacing_mm > 0.5f ? st.spacing_mm : 0.5f;
  const float n = ((maxx - minx) / (2.0f * s)) * ((maxy - miny) / (2.0f * s));
  if (!std::isfinite(n)) return loops;
  if (n > 250000.0f) s = s * std::sqrt(n / 250000.0f);
  const float cell = s + s;
  g.s = s;
  g.col0 = sat_i32(std::floor(minx / cell));
  g.row0 = sat_i32(std::floor(miny / cell));
  const std::int32_t col1 = sat_i32(std::ceil(maxx / cell)), row1 = sat_i32(std::ceil(maxy / cell));
  g.cols = static_cast<std::uint64_t>(std::max<std::int64_t>(std::int64_t{col1} - g.col0, 1));
  g.rows = static_cast<std::uint64_t>(std::max<std::int64_t>(std::int64_t{row1} - g.row0, 1));
  if (g.cols * g.rows > kMaxCells) return loops;
  g.w = 2 * g.cols;
  const float inset = std::fmax(st.inset, 0.0f);

  // The maze keeps a spacing clear of the outline; the lanes along the
  // outline lie half a spacing inside it, between the two.
  const DeepCells maze_deep(index, inset + s, minx, miny, maxx, maxy, 0.5f * s);
  const Region maze{index, inset + s, nullptr, 0.0f, &maze_deep};
  loops = maze_loops(g, maze, st, true);

  // Relaxation, within a budget of point updates over all loops.
  float total = 0.0f;
  for (const auto& l : loops) total += closed_length(l);
  const float wig = std::clamp(st.wiggle, 0.0f, 1.0f);
  const float rounds = std::round(wig * 60.0f);
  const std::uint64_t by_wiggle = rounds > 0.0f ? static_cast<std::uint64_t>(rounds) : 0;
  const float by_budget_f = 1500000.0f / std::fmax(total / (0.4f * s), 1.0f);
  const std::uint64_t by_budget = by_budget_f > 0.0f ? static_cast<std::uint64_t>(by_budget_f) : 0;
  const std::uint64_t iterations = std::min(by_wiggle, by_budget);
  for (auto& l : loops) {
    if (iterations == 0) break;
    std::vector<Vec2> relaxed = relax(l, maze, s, iterations);
    if (!crosses_itself(relaxed)) l = std::move(relaxed);
  }

  std::vector<std::vector<Vec2>> lanes = outline_lanes(rings, index.fill_rule, inset + 0.5f * s, 0.4f * s);
  add_narrow_lanes(rings, index.fill_rule, inset + 0.25f * s, 0.4f * s, lanes);
  lanes.insert(lanes.end(), std::make_move_iterator(loops.begin()), std::make_move_iterator(loops.end()));
  const std::size_t needed = lanes.size();

  // What the maze and the outline lanes leave bare (where the maze's cells
  // do not meet the lanes along a curved outline) gets a maze of half the
  // spacing, clear of the lanes laid. A region so large that its lanes were
  // widened to cap the grid goes without: its grid would be four times the
  // cap.
  if (!(n > 250000.0f)) {
    const float gap = kLeftoverGap * s;
    const Lanes laid(lanes, gap);
    const DeepCells leftover_deep(index, inset, minx, miny, maxx, maxy, 0.5f * s);
    const Region leftover{index, inset, &laid, gap, &leftover_deep};
    MazeGrid h = g;
    h.s = 0.5f * s;
    h.col0 = sat_i32(std::floor(minx / s));
    h.row0 = sat_i32(std::floor(miny / s));
    h.cols = static_cast<std::uint64_t>(std::max<std::int64_t>(std::int64_t{sat_i32(std::ceil(maxx / s))} - h.col0, 1));
    h.rows = static_cast<std::uint64_t>(std::max<std::int64_t>(std::int64_t{sat_i32(std::ceil(maxy / s))} - h.row0, 1));
    h.w = 2 * h.cols;
    MeanderSettings fine = st;
    fine.wiggle = 0.0f;
    fine.seed = st.seed ^ 0x5BD1E995u;
    if (h.cols * h.rows <= kMaxCells) {
      for (auto& l : maze_loops(h, leftover, fine, false)) lanes.push_back(std::move(l));
    }
  }
  return splice_loops(lanes, needed, index, s);
}

namespace {

// The loop points on a uniform grid, for choosing where the next loop
// begins: the same answer as a scan of every point of every loop (smallest
// squared distance, then the earlier loop in the list, then the earlier
// point), at the cost of the cells near the query, so that many loops do
// not make the choice quadratic.
class LoopPoints {
 public:
  explicit LoopPoints(const std::vector<std::vector<Vec2>>& loops) : loops_(loops), alive_(loops.size(), 1) {
    std::size_t total = 0;
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& l : loops) {
      total += l.size();
      for (Vec2 p : l) {
        x0 = std::fmin(x0, p.x);
        y0 = std::fmin(y0, p.y);
        x1 = std::fmax(x1, p.x);
        y1 = std::fmax(y1, p.y);
      }
    }
    const float side = std::fmax(x1 - x0, y1 - y0);
    const float per_side = std::clamp(std::sqrt(static_cast<float>(total) / 8.0f), 1.0f, 2048.0f);
    if (!(side > 0.0f) || !std::isfinite(side)) {
      origin_ = std::isfinite(x0) && std::isfinite(y0) ? Vec2{x0, y0} : Vec2{};
    } else {
      origin_ = {x0, y0};
      cell_ = side / per_side;
      cols_ = std::min<std::int64_t>(sat_i64((x1 - x0) / cell_) + 1, 2049);
      rows_ = std::min<std::int64_t>(sat_i64((y1 - y0) / cell_) + 1, 2049);
    }
    starts_.assign(static_cast<std::size_t>(cols_ * rows_) + 1, 0);
    for (const auto& l : loops)
      for (Vec2 p : l) ++starts_[cell_of(p) + 1];
    for (std::size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
    entries_.resize(total);
    std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < loops.size(); ++i)
      for (std::size_t j = 0; j < loops[i].size(); ++j) {
        entries_[fill[cell_of(loops[i][j])]++] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)};
      }
  }

  void remove(std::size_t id) { alive_[id] = 0; }

  // The loop id and point index nearest to a; pos gives each loop's place
  // in the list. At least one loop must be alive.
  std::pair<std::size_t, std::size_t> nearest(Vec2 a, const std::vector<std::size_t>& pos) const {
    const std::int64_t cx = column(a.x), cy = row(a.y);
    bool found = false;
    float best = 0.0f;
    std::size_t best_loop = 0, best_point = 0;
    const std::int64_t rings = std::max(cols_, rows_);
    for (std::int64_t r = 0; r <= rings; ++r) {
      if (found && r >= 2) {
        // Every point of ring r lies at least r - 1 cells away along x or y.
        const float reach = static_cast<float>(r - 1) * cell_ * 0.999f;
        if (reach * reach > best) break;
      }
      for (std::int64_t y = cy - r; y <= cy + r; ++y) {
        if (y < 0 || y >= rows_) continue;
        const bool edge_row = y == cy - r || y == cy + r;
        for (std::int64_t x = cx - r; x <= cx + r; x += edge_row ? 1 : std::max<std::int64_t>(2 * r, 1)) {
          if (x < 0 || x >= cols_) continue;
          const std::size_t k = static_cast<std::size_t>(x + cols_ * y);
          for (std::uint32_t e = starts_[k]; e < starts_[k + 1]; ++e) {
            const auto [li, pi] = entries_[e];
            if (!alive_[li]) continue;
            const Vec2 p = loops_[li][pi];
            const float d = (p.y - a.y) * (p.y - a.y) + (p.x - a.x) * (p.x - a.x);
            const bool better = !found || d < best ||
                                (d == best && (pos[li] < pos[best_loop] || (li == best_loop && pi < best_point)));
            if (better) {
              found = true;
              best = d;
              best_loop = li;
              best_point = pi;
            }
          }
        }
      }
    }
    return {best_loop, best_point};
  }

 private:
  std::int64_t column(float x) const { return std::clamp<std::int64_t>(sat_i64((x - origin_.x) / cell_), 0, cols_ - 1); }
  std::int64_t row(float y) const { return std::clamp<std::int64_t>(sat_i64((y - origin_.y) / cell_), 0, rows_ - 1); }
  std::size_t cell_of(Vec2 p) const { return static_cast<std::size_t>(column(p.x) + cols_ * row(p.y)); }

  struct Entry {
    std::uint32_t loop, point;
  };
  const std::vector<std::vector<Vec2>>& loops_;
  std::vector<std::uint8_t> alive_;
  Vec2 origin_;
  float cell_ = 1.0f;
  std::int64_t cols_ = 1, rows_ = 1;
  std::vector<std::uint32_t> starts_;
  std::vector<Entry> entries_;
};

}  // namespace

std::vector<Stitch> meander_fill(const Rings& rings, objects::FillRule rule, const MeanderSettings& st) {
  std::vector<Stitch> out;
  const edges::EdgeIndex index = edges::EdgeIndex::from_rings(rings, rule);
  const std::vector<std::vector<Vec2>> loops = meander_loops(rings, index, st);
  const float step = st.stitch_mm > 0.1f ? st.stitch_mm : 0.1f;
  // The list of loops left, by id; each loop's place in it. A chosen loop
  // leaves the list by the last one moving into its place.
  std::vector<std::size_t> list(loops.size()), place(loops.size());
  for (std::size_t i = 0; i < loops.size(); ++i) list[i] = place[i] = i;
  LoopPoints points(loops);
  // A stitch no longer than the step between two needles that both lie a
  // half step clear of the outline stays inside: every point of it lies
  // within a half step of one of them.
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& l : loops)
    for (Vec2 p : l) {
      x0 = std::fmin(x0, p.x);
      y0 = std::fmin(y0, p.y);
      x1 = std::fmax(x1, p.x);
      y1 = std::fmax(y1, p.y);
    }
  const DeepCells clear(index, 0.5f * step, x0, y0, x1, y1, step);
  route::InsideTravel inside(rings, rule, &index);
  while (!list.empty() && out.size() < parallel::kMaxStitches) {
    std::size_t id = list[0], pi = 0;
    if (!out.empty()) std::tie(id, pi) = points.nearest({out.back().x, out.back().y}, place);
    const std::size_t li = place[id];
    list[li] = list.back();
    place[list[li]] = li;
    list.pop_back();
    points.remove(id);
    const std::vector<Vec2>& loop = loops[id];
    const std::size_t n = loop.size();
    if (n == 0) continue;
    std::vector<Vec2> q(n + 1);
    for (std::size_t k = 0; k < n; ++k) q[k] = loop[(pi + k) % n];
    q[n] = loop[pi];

    float length = 0.0f;
    for (std::size_t k = 0; k < n; ++k) length += distance(q[k], q[k + 1]);
    const float parts = std::ceil(length / step);
    std::uint64_t count = 1;
    if (parts > 1.0f) count = parts >= static_cast<float>(parallel::kMaxStitches) ? parallel::kMaxStitches
                                                                                   : static_cast<std::uint64_t>(parts);
    const float d = length / static_cast<float>(count);
    std::vector<Stitch> sts;
    sts.push_back({q[0].x, q[0].y, false, false, false});
    // Where a stitch would cut across a bend of the outline, the loop's own
    // points between its two needles are sewn too: the line stays inside.
    std::size_t placed = 0;  // the segment of q the last stitch lies on
    auto place = [&](Vec2 p, std::size_t on) {
      const Vec2 last{sts.back().x, sts.back().y};
      if (on > placed && !(clear.deep(last) && clear.deep(p)) && index.crosses(last, p)) {
        for (std::size_t k = placed + 1; k <= on; ++k) sts.push_back({q[k].x, q[k].y, false, false, false});
      }
      sts.push_back({p.x, p.y, false, false, false});
      placed = on;
    };
    std::size_t seg = 0;
    float before = 0.0f;
    for (std::uint64_t i = 1; i < count; ++i) {
      const float target = static_cast<float>(i) * d;
      while (seg + 1 < n && target > before + distance(q[seg], q[seg + 1])) {
        before += distance(q[seg], q[seg + 1]);
        ++seg;
      }
      const float l = distance(q[seg], q[seg + 1]);
      const float u = (target - before) / std::fmax(l, 0.000001f);
      place(q[seg + 1] * u + q[seg] * (1.0f - u), seg);
    }
    place(q[n], n - 1);

    if (!out.empty()) {
      // The link to the loop travels through the shape where no loop is
      // sewn yet, hidden under loops still to come; where no such way
      // exists (another part of the region) the loop starts with a jump.
      const Vec2 a{out.back().x, out.back().y};
      if (auto way = inside.find(out, a, q[0], step, route::InsideTravel::Over::Hidden)) {
        way->points.pop_back();  // the loop's first stitch
        for (const Vec2 p : way->points) out.push_back({p.x, p.y, false, true, false});
      } else {
        sts.front().jump = true;
      }
    }
    out.insert(out.end(), sts.begin(), sts.end());
  }
  return out;
}

}  // namespace stitches::fill::meander
