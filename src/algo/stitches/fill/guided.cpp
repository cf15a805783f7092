#include "algo/stitches/fill/guided.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "algo/boolean/polygon.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/rings.h"
#include "algo/stitches/fill/route.h"
#include "algo/stitches/numeric.h"

namespace stitches::fill::guided {
namespace {

using ::geom::cross;
using ::geom::distance;
using ::geom::dot;

// How much nearer than its shift another part of the guide may lie to a row
// point before the point counts as folded, in spacings.
constexpr float kFoldSlack = 0.005f;
// The longest straight stretch of a row, mm.
constexpr float kRowStep = 1.5f;
// How far a stitch may stray from the bent row it sews, in spacings.
constexpr float kBendTolerance = 0.1f;

// The point of segment a-b nearest to p (a for a segment of no length).
Vec2 closest_on_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float w = dot(d, d);
  return w < 1e-12f ? a : a + d * std::clamp(dot(p - a, d) / w, 0.0f, 1.0f);
}

// max(v, limit) that gives the limit for NaN.
float at_least(float v, float limit) { return v > limit ? v : limit; }

std::int32_t sat_i32(float v) {
  const std::int64_t w = sat_i64(v);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(w, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Unsigned ceiling, saturating at a cap (NaN and negatives give 0).
std::uint64_t ceil_capped(float v, std::uint64_t cap) {
  const float c = std::ceil(v);
  if (!(c > 0.0f)) return 0;
  if (c >= static_cast<float>(cap)) return cap;
  return static_cast<std::uint64_t>(c);
}

// The guide lengthened at both ends along its end directions, far enough to
// reach past the outline from anywhere on the guide.
struct ExtendedGuide {
  std::vector<Vec2> e;
  std::vector<float> a;  // cumulative length, a[0] = 0
  float total = 0.0f;
  // The boxes (x0, y0, x1, y1) of the segments taken kBoxSegments at a time
  // in order, so that a nearest point is looked for only where it can lie.
  static constexpr std::size_t kBoxSegments = 16;
  std::vector<float> boxes;

  Vec2 unit_or_x(Vec2 d) const {
    const float len = ::geom::length(d);
    const float inv = 1.0f / len;
    if (!(std::isfinite(inv) && inv > 0.0f)) return {1.0f, 0.0f};
    return d / len;
  }
};

ExtendedGuide extend(const Rings& rings, const std::vector<Vec2>& g) {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& ring : rings) {
    for (Vec2 p : ring) {
      x0 = std::fmin(x0, p.x);
      y0 = std::fmin(y0, p.y);
      x1 = std::fmax(x1, p.x);
      y1 = std::fmax(y1, p.y);
    }
  }
  const float diag = std::hypot(x1 - x0, y1 - y0);
  const float x = (diag + 1.0f) * 2.0f;
  ExtendedGuide out;
  // Repeated points make segments without a direction: they are left out.
  std::vector<Vec2> kept;
  kept.reserve(g.size());
  for (Vec2 p : g)
    if (kept.empty() || distance(p, kept.back()) > 1e-6f) kept.push_back(p);
  if (kept.size() == 1) kept.push_back(kept.front() + Vec2{1e-3f, 0.0f});
  const std::vector<Vec2>& gk = kept;
  const std::size_t m = gk.size();
  const Vec2 d0 = out.unit_or_x(gk[0] - gk[1]);
  const Vec2 d1 = out.unit_or_x(gk[m - 1] - gk[m - 2]);
  out.e.reserve(m + 2);
  out.e.push_back(gk[0] + d0 * x);
  out.e.insert(out.e.end(), gk.begin(), gk.end());
  out.e.push_back(gk[m - 1] + d1 * x);
  out.a.reserve(m + 2);
  out.a.push_back(0.0f);
  for (std::size_t i = 1; i < out.e.size(); ++i) out.a.push_back(out.a.back() + distance(out.e[i], out.e[i - 1]));
  out.total = out.a.back();
  for (std::size_t i = 1; i < out.e.size(); i += ExtendedGuide::kBoxSegments) {
    const std::size_t end = std::min(out.e.size(), i + ExtendedGuide::kBoxSegments);
    float bx0 = std::numeric_limits<float>::infinity(), by0 = bx0, bx1 = -bx0, by1 = -bx0;
    for (std::size_t k = i - 1; k < end; ++k) {
      bx0 = std::fmin(bx0, out.e[k].x);
      by0 = std::fmin(by0, out.e[k].y);
      bx1 = std::fmax(bx1, out.e[k].x);
      by1 = std::fmax(by1, out.e[k].y);
    }
    out.boxes.insert(out.boxes.end(), {bx0, by0, bx1, by1});
  }
  return out;
}

// The nearest point of the extended guide to p: p's signed distance from
// the guide (+ on its left) and that point's arc length along the guide.
struct Projection {
  float offset;
  float position;
};

Projection project(const ExtendedGuide& eg, Vec2 p) {
  float best = std::numeric_limits<float>::infinity();
  Projection out{best, 0.0f};
  // The answer is the first segment, in order, nearest to p. A segment
  // whose box lies farther from p than some segment's distance (by more
  // than rounding) cannot be it: the nearest segment of the nearest box
  // bounds the distance, and boxes beyond it are passed over.
  constexpr std::size_t kB = ExtendedGuide::kBoxSegments;
  const std::size_t chunks = eg.e.size() >= 2 ? (eg.e.size() - 2) / kB + 1 : 0;
  const bool boxed = eg.boxes.size() == 4 * chunks && chunks >= 4;
  auto box_distance = [&](std::size_t c) {
    const double dx = std::max({static_cast<double>(eg.boxes[4 * c]) - p.x, 0.0, p.x - static_cast<double>(eg.boxes[4 * c + 2])});
    const double dy = std::max({static_cast<double>(eg.boxes[4 * c + 1]) - p.y, 0.0, p.y - static_cast<double>(eg.boxes[4 * c + 3])});
    return std::sqrt(dx * dx + dy * dy);
  };
  double bound = std::numeric_limits<double>::infinity();
  if (boxed) {
    std::size_t nearest = 0;
    double nd = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < chunks; ++c) {
      const double d = box_distance(c);
      if (d < nd) {
        nd = d;
        nearest = c;
      }
    }
    double u = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1 + nearest * kB; i < std::min(eg.e.size(), 1 + (nearest + 1) * kB); ++i) {
      const Vec2 a = eg.e[i - 1], d = eg.e[i] - a;
      const double w = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
      const double f = w > 0.0 ? std::clamp(((static_cast<double>(p.x) - a.x) * d.x + (static_cast<double>(p.y) - a.y) * d.y) / w, 0.0, 1.0) : 0.0;
      const double qx = a.x + d.x * f - p.x, qy = a.y + d.y * f - p.y;
      u = std::min(u, std::sqrt(qx * qx + qy * qy));
    }
    // Every guide point lies within the guide's length of its first.
    const double scale = std::fabs(static_cast<double>(p.x)) + std::fabs(static_cast<double>(p.y)) + u +
                         static_cast<double>(eg.total) + std::fabs(static_cast<double>(eg.e[0].x)) +
                         std::fabs(static_cast<double>(eg.e[0].y));
    if (std::isfinite(u) && std::isfinite(scale)) bound = u + 1e-3 + 1e-5 * scale;
  }
  for (std::size_t i = 1; i < eg.e.size(); ++i) {
    if (boxed && (i - 1) % kB == 0 && box_distance((i - 1) / kB) > bound) {
      i += kB - 1;
      continue;
    }
    const Vec2 a = eg.e[i - 1], b = eg.e[i];
    const Vec2 d = b - a;
    const float w = dot(d, d);
    Vec2 q = a;
    Vec2 dir{1.0f, 0.0f};
    float t = 0.0f;
    if (w > 1e-12f) {
      t = std::clamp(dot(p - a, d) / w, 0.0f, 1.0f);
      q = a + d * t;
      dir = d / std::sqrt(w);
    }
    const float dist = distance(p, q);
    if (dist < best) {
      best = dist;
      out.offset = cross(dir, p - q) >= 0.0f ? dist : -dist;
      out.position = eg.a[i - 1] + t * (eg.a[i] - eg.a[i - 1]);
    }
  }
  return out;
}

float signed_offset(const ExtendedGuide& eg, Vec2 p) { return project(eg, p).offset; }

float rings_perimeter(const Rings& rings) {
  float perimeter = 0.0f;
  for (const auto& ring : rings)
    for (std::size_t i = 0; i < ring.size(); ++i) perimeter += distance(ring[i], ring[(i + 1) % ring.size()]);
  return perimeter;
}

// The region's edges (every ring's), banded by y so that a row segment is
// tested only against the edges near its own y range. Whether a point is
// inside follows the fill rule from the rings' winding round it, so holes
// stay out and every island is in, whatever order the rings come in.
class Clipper {
 public:
  Clipper(const Rings& rings, objects::FillRule rule) : non_zero_(rule == objects::FillRule::NonZero) {
    for (const auto& ring : rings) {
      const std::size_t n = ring.size();
      if (n < 3) continue;
      for (std::size_t i = 0; i < n; ++i) edges_.push_back({ring[i], ring[(i + 1) % n]});
    }
    bands_ = edges::EdgeBands::build(edges_);
    stamp_.assign(edges_.size(), 0);
    build_cells();
  }

  // The rings' winding round p: edges crossing the ray from p toward +x,
  // upward ones counted +1 and downward ones -1.
  std::int32_t winding(Vec2 p) const {
    std::int32_t w = 0;
    for (std::uint32_t i : bands_.buckets[bands_.band(p.y)]) {
      const Edge& e = edges_[i];
      // Edge i runs from point i to point i + 1; the crossing formula is
      // written from the later point back to the earlier one.
      const Vec2 pi = e.b, pj = e.a;
      if ((pi.y > p.y) != (pj.y > p.y)) {
        const float x = pi.x + (p.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y);
        if (x > p.x) w += e.b.y > e.a.y ? 1 : -1;
      }
    }
    return w;
  }
  bool filled(std::int32_t w) const { return non_zero_ ? w != 0 : (w & 1) != 0; }
  bool inside(Vec2 p) const { return filled(winding(p)); }

  struct Hit {
    float t;
    std::uint32_t edge;
    Vec2 p;
    std::int32_t turn;  // what crossing the edge here adds to the winding
  };

  // The winding round p, remembered for the last point asked: a row asks
  // about each of its points twice, as the end of one stretch and the start
  // of the next.
  std::int32_t winding_cached(Vec2 p) {
    if (!(p.x == last_.x && p.y == last_.y)) {
      last_ = p;
      last_w_ = winding(p);
    }
    return last_w_;
  }
  void remember(Vec2 p, std::int32_t w) {
    last_ = p;
    last_w_ = w;
  }

  // No point of any edge lies in the box of segment a-b widened by the
  // margin. Then the segment meets no edge, and a and b are inside alike:
  // the ray test of a and that of b cross edges that lie wholly to the right
  // of the box and end beside it, and along the closed outline those change
  // in pairs between the two heights.
  bool clear(Vec2 a, Vec2 b) const {
    if (columns_ == 0) return false;
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return false;
    const double x0 = a.x < b.x ? a.x : b.x, x1 = a.x < b.x ? b.x : a.x;
    const double y0 = a.y < b.y ? a.y : b.y, y1 = a.y < b.y ? b.y : a.y;
    const std::size_t c0 = column(x0 - margin_), c1 = column(x1 + margin_);
    const std::size_t r0 = cell_row(y0 - margin_), r1 = cell_row(y1 + margin_);
    const std::size_t w = columns_ + 1;
    return sums_[(r1 + 1) * w + c1 + 1] + sums_[r0 * w + c0] == sums_[r0 * w + c1 + 1] + sums_[(r1 + 1) * w + c0];
  }

  // Intersections of segment a-b with the outline, by t along the segment
  // (edges in ring order on equal t).
  void hits(Vec2 a, Vec2 b, std::vector<Hit>& out) {
    out.clear();
    ++epoch_;
    if (epoch_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      epoch_ = 1;
    }
    const std::size_t lo = bands_.band(std::fmin(a.y, b.y));
    const std::size_t hi = bands_.band(std::fmax(a.y, b.y));
    for (std::size_t k = lo; k <= hi; ++k) {
      for (std::uint32_t i : bands_.buckets[k]) {
        if (stamp_[i] == epoch_) continue;
        stamp_[i] = epoch_;
        const Vec2 e0 = edges_[i].a, e1 = edges_[i].b;
        const float den = (b.x - a.x) * (e1.y - e0.y) - (b.y - a.y) * (e1.x - e0.x);
        if (std::fabs(den) < 1e-12f) continue;
        const float t = ((e1.y - e0.y) * (e0.x - a.x) - (e1.x - e0.x) * (e0.y - a.y)) / den;
        const float w = ((e0.x - a.x) * (b.y - a.y) - (e0.y - a.y) * (b.x - a.x)) / den;
        // Moving across an upward edge from its left to its right leaves it
        // off the ray: the winding falls by one.
        if (t >= 0.0f && t <= 1.0f && w >= 0.0f && w <= 1.0f)
          out.push_back({t, i, b * t + a * (1.0f - t), den > 0.0f ? -1 : 1});
      }
    }
    std::sort(out.begin(), out.end(),
              [](const Hit& x, const Hit& y) { return x.t < y.t || (x.t == y.t && x.edge < y.edge); });
  }

 private:
  using Edge = edges::Edge;
  std::vector<Edge> edges_;
  edges::EdgeBands bands_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t epoch_ = 0;
  bool non_zero_ = false;
  Vec2 last_{std::numeric_limits<float>::quiet_NaN(), 0.0f};
  std::int32_t last_w_ = 0;
  // Square cells over the region's box, marked where an edge passes (each
  // edge's pieces of half a cell, their boxes widened by the margin), and
  // the marked cells summed over every corner rectangle, so that whether a
  // box meets a marked cell takes four reads.
  double x0_ = 0.0, y0_ = 0.0, inv_cell_ = 1.0, margin_ = 0.0;
  std::size_t columns_ = 0, rows_ = 0;
  std::vector<std::uint32_t> sums_;  // (rows_ + 1) x (columns_ + 1)

  std::size_t column(double x) const {
    const double c = std::floor((x - x0_) * inv_cell_);
    return c <= 0.0 ? 0 : c >= static_cast<double>(columns_ - 1) ? columns_ - 1 : static_cast<std::size_t>(c);
  }
  std::size_t cell_row(double y) const {
    const double r = std::floor((y - y0_) * inv_cell_);
    return r <= 0.0 ? 0 : r >= static_cast<double>(rows_ - 1) ? rows_ - 1 : static_cast<std::size_t>(r);
  }

  void build_cells() {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0, perimeter = 0.0;
    for (const Edge& e : edges_) {
      if (!(std::isfinite(e.a.x) && std::isfinite(e.a.y))) return;
      x0 = std::fmin(x0, e.a.x);
      y0 = std::fmin(y0, e.a.y);
      x1 = std::fmax(x1, e.a.x);
      y1 = std::fmax(y1, e.a.y);
      perimeter += std::hypot(static_cast<double>(e.b.x) - e.a.x, static_cast<double>(e.b.y) - e.a.y);
    }
    if (edges_.size() < 3 || !(x1 >= x0 && y1 >= y0)) return;
    const double side = std::fmax(std::fmax(x1 - x0, y1 - y0), 1e-3);
    // About a millimetre (a 64th of small shapes), at most 1024 cells a side
    // and a million edge pieces.
    const double cell = std::fmax(std::fmax(side / 1024.0, perimeter / 1e6), std::fmin(1.0, side / 64.0));
    const double extent = std::fmax(std::fmax(std::fabs(x0), std::fabs(x1)), std::fmax(std::fabs(y0), std::fabs(y1)));
    margin_ = 1e-3 + 1e-5 * extent;
    x0_ = x0 - 2.0 * margin_;
    y0_ = y0 - 2.0 * margin_;
    inv_cell_ = 1.0 / cell;
    columns_ = static_cast<std::size_t>(std::ceil((x1 - x0_ + 2.0 * margin_) * inv_cell_)) + 1;
    rows_ = static_cast<std::size_t>(std::ceil((y1 - y0_ + 2.0 * margin_) * inv_cell_)) + 1;
    std::vector<std::uint8_t> marked(columns_ * rows_, 0);
    for (const Edge& e : edges_) {
      const double ax = e.a.x, ay = e.a.y, dx = static_cast<double>(e.b.x) - ax, dy = static_cast<double>(e.b.y) - ay;
      const auto pieces = static_cast<std::size_t>(std::ceil(std::hypot(dx, dy) * 2.0 * inv_cell_)) + 1;
      for (std::size_t k = 0; k < pieces; ++k) {
        const double f0 = static_cast<double>(k) / static_cast<double>(pieces);
        const double f1 = static_cast<double>(k + 1) / static_cast<double>(pieces);
        const double px0 = ax + dx * f0, py0 = ay + dy * f0, px1 = ax + dx * f1, py1 = ay + dy * f1;
        const std::size_t c0 = column(std::fmin(px0, px1) - margin_), c1 = column(std::fmax(px0, px1) + margin_);
        const std::size_t r0 = cell_row(std::fmin(py0, py1) - margin_), r1 = cell_row(std::fmax(py0, py1) + margin_);
        for (std::size_t r = r0; r <= r1; ++r)
          for (std::size_t c = c0; c <= c1; ++c) marked[r * columns_ + c] = 1;
      }
    }
    const std::size_t w = columns_ + 1;
    sums_.assign((rows_ + 1) * w, 0);
    for (std::size_t r = 0; r < rows_; ++r) {
      std::uint32_t line = 0;
      for (std::size_t c = 0; c < columns_; ++c) {
        line += marked[r * columns_ + c];
        sums_[(r + 1) * w + c + 1] = sums_[r * w + c + 1] + line;
      }
    }
  }
};

// Where a row shifted sideways from a bent guide would fold: a point of the
// row lies nearer to some part of the guide than the row's own shift (beyond
// the guide's local radius of curvature on the inner side of a bend, or
// across a U-turn of the guide). Such points are cut from the row, so rows
// at different shifts never cross. Round the outer side of a corner the row
// is an arc about the corner, exactly its shift away from it: not a fold.
class FoldTest {
 public:
  explicit FoldTest(const std::vector<Vec2>& e) : e_(e) {
    for (std::size_t i = 1; i < e.size(); i += kChunk) {
      Chunk c{i, std::min(i + kChunk, e.size())};
      for (std::size_t j = i - 1; j < c.end; ++j) {
        c.x0 = std::fmin(c.x0, e[j].x);
        c.y0 = std::fmin(c.y0, e[j].y);
        c.x1 = std::fmax(c.x1, e[j].x);
        c.y1 = std::fmax(c.y1, e[j].y);
      }
      chunks_.push_back(c);
    }
  }

  // p is nearer than `reach` to the inner part of some guide segment.
  bool folded(Vec2 p, float reach) const {
    if (!(reach > 0.0f)) return false;
    const float r2 = reach * reach;
    return nearest_squared(p, r2, true) < r2;
  }

  // Some guide segment lies nearer than `reach` to both a and b.
  bool folds_both(Vec2 a, Vec2 b, float reach) const {
    if (!(reach > 0.0f)) return false;
    const float r2 = reach * reach;
    const std::size_t sa = first_within(a, r2);
    if (sa < e_.size() && segment_distance2(sa, b) < r2) return true;
    const std::size_t sb = first_within(b, r2);
    return sb < e_.size() && segment_distance2(sb, a) < r2;
  }

  // The distance from p to the nearest guide segment, or `cap` where every
  // segment lies at least that far away.
  float nearest(Vec2 p, float cap) const {
    if (!(cap > 0.0f)) return 0.0f;
    const float c2 = cap * cap;
    const float d2 = nearest_squared(p, c2, false);
    return d2 < c2 ? std::sqrt(d2) : cap;
  }

 private:
  // The squared distance from p to the nearest guide segment nearer than
  // the cap (the cap where there is none); with `any`, that of the first
  // such segment found.
  float segment_distance2(std::size_t i, Vec2 p) const {
    const Vec2 off = p - closest_on_segment(p, e_[i - 1], e_[i]);
    return dot(off, off);
  }
  // The end index of the first segment nearer than the cap to p (the
  // guide's size where there is none).
  std::size_t first_within(Vec2 p, float cap2) const {
    for (const Chunk& c : chunks_) {
      const float dx = std::max(std::max(c.x0 - p.x, 0.0f), p.x - c.x1);
      const float dy = std::max(std::max(c.y0 - p.y, 0.0f), p.y - c.y1);
      if (!(dx * dx + dy * dy < cap2)) continue;
      for (std::size_t i = c.begin; i < c.end; ++i)
        if (dot(e_[i] - e_[i - 1], e_[i] - e_[i - 1]) > 1e-12f && segment_distance2(i, p) < cap2) return i;
    }
    return e_.size();
  }
  // Without `any`, the chunk whose box lies nearest is looked at first, so
  // that the distance found there rules out most of the others.
  float nearest_squared(Vec2 p, float cap2, bool any) const {
    float best2 = cap2;
    auto box_distance2 = [&](const Chunk& c) {
      const float dx = std::max(std::max(c.x0 - p.x, 0.0f), p.x - c.x1);
      const float dy = std::max(std::max(c.y0 - p.y, 0.0f), p.y - c.y1);
      return dx * dx + dy * dy;
    };
    auto scan = [&](const Chunk& c) {
      for (std::size_t i = c.begin; i < c.end; ++i) {
        const Vec2 d = e_[i] - e_[i - 1];
        if (!(dot(d, d) > 1e-12f)) continue;
        const float o2 = segment_distance2(i, p);
        if (o2 < best2) {
          best2 = o2;
          if (any) return true;
        }
      }
      return false;
    };
    std::size_t seed = chunks_.size();
    if (!any) {
      float seed_d2 = best2;
      for (std::size_t k = 0; k < chunks_.size(); ++k) {
        const float d2 = box_distance2(chunks_[k]);
        if (d2 < seed_d2) {
          seed_d2 = d2;
          seed = k;
        }
      }
      if (seed < chunks_.size()) scan(chunks_[seed]);
    }
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
      if (k == seed || !(box_distance2(chunks_[k]) < best2)) continue;
      if (scan(chunks_[k])) return best2;
    }
    return best2;
  }

  static constexpr std::size_t kChunk = 16;
  struct Chunk {
    std::size_t begin, end;
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
    float x1 = -std::numeric_limits<float>::infinity(), y1 = x1;
  };
  const std::vector<Vec2>& e_;
  std::vector<Chunk> chunks_;
};

float row_distance(const GuidedRow& row, Vec2 p) {
  if (row.points.size() == 1) return distance(row.points[0], p);
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 1; i < row.points.size(); ++i) {
    const Vec2 q = closest_on_segment(p, row.points[i - 1], row.points[i]);
    best = std::fmin(best, distance(p, q));
  }
  return best;
}

// The point of a row's polyline nearest to p, its segment and distance.
struct RowPoint {
  Vec2 point;
  std::size_t segment = 0;
  float distance = std::numeric_limits<float>::infinity();
};
RowPoint nearest_on(const GuidedRow& row, Vec2 p) {
  RowPoint best;
  for (std::size_t i = 1; i < row.points.size(); ++i) {
    const Vec2 q = closest_on_segment(p, row.points[i - 1], row.points[i]);
    const float dd = distance(p, q);
    if (dd < best.distance) best = {q, i - 1, dd};
  }
  return best;
}

}  // namespace

std::optional<std::size_t> nearest_row(const std::vector<GuidedRow>& rows, Vec2 p) {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float d = row_distance(rows[i], p);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

namespace {

// A row on one side of the guide is laid through rays that start on the
// guide: the row `t` millimetres from the guide passes through
// origin + dir * (t * scale) of each ray. Along a guide segment the rays
// run along its normal. Round the outer side of a corner they fan out from
// the corner, so the row there is a circular arc about it; on the inner
// side one ray runs along the corner's bisector, where the two shifted
// segments meet. Every row point is then exactly its shift away from the
// guide beside it, so rows of different shifts keep their spacing through
// the corners of a drawn guide: they neither cross on the inner side nor
// open a wedge on the outer side.
struct Ray {
  enum Kind : std::uint8_t { Along, Miter, Arc };
  Vec2 origin;
  Vec2 dir;
  float scale = 1.0f;
  float position = 0.0f;  // the origin's arc length along the extended guide
  Kind kind = Along;
  std::size_t corner_before = 0, corner_after = 0;  // Along: the guide points that end its segment
  float from_start = 0.0f, from_end = 0.0f;         // Along: distance to those ends
  std::size_t corner = 0;                           // Miter: its guide point
  std::size_t segment_last = 0;                     // Along: the last ray of its segment
  float spacing = 0.0f;                             // Along: between the origins of its segment's rays
};

// The rays of one side (+1 left, -1 right) in guide order, and for each
// guide point the tangent of half its turn when its inner side is this side
// (negative where the side is the outer one, the guide runs straight on, or
// the turn is so sharp that the shifted segments meet far away).
struct SideRays {
  std::vector<Ray> rays;
  std::vector<float> tan_half;
  std::vector<float> meet_limit;  // the shorter of the corner's two segments
};

SideRays side_rays(const ExtendedGuide& eg, float side, float sub, float widest, std::uint64_t cap) {
  SideRays out;
  const std::vector<Vec2>& e = eg.e;
  const std::size_t m = e.size();
  out.tan_half.assign(m, -1.0f);
  out.meet_limit.assign(m, 0.0f);
  auto dir_of = [&](std::size_t i) { return eg.unit_or_x(e[i] - e[i - 1]); };
  for (std::size_t i = 1; i + 1 < m; ++i) {
    const Vec2 d0 = dir_of(i), d1 = dir_of(i + 1);
    const float turn = cross(d0, d1) * side, c = dot(d0, d1);
    if (turn > 1e-6f) {
      // A turn of more than about 155 degrees: the shifted segments meet too
      // far away to be used.
      out.tan_half[i] = c > -0.9f ? std::sqrt(std::fmax(0.0f, (1.0f - c) / (1.0f + c)))
                                  : std::numeric_limits<float>::infinity();
      out.meet_limit[i] = std::fmin(eg.a[i] - eg.a[i - 1], eg.a[i + 1] - eg.a[i]);
    }
  }
  for (std::size_t i = 1; i < m && out.rays.size() < cap; ++i) {
    const Vec2 a = e[i - 1], b = e[i];
    const float len = eg.a[i] - eg.a[i - 1];
    const Vec2 d = dir_of(i);
    const Vec2 n = Vec2{-d.y, d.x} * side;
    const std::uint64_t q = std::clamp<std::uint64_t>(ceil_capped(len / sub, 1u << 16), 1, 1u << 16);
    const std::size_t segment_first = out.rays.size();
    for (std::uint64_t j = 0; j <= q && out.rays.size() < cap; ++j) {
      const float f = static_cast<float>(j) / static_cast<float>(q);
      Ray r;
      r.origin = j == q ? b : a + (b - a) * f;
      r.dir = n;
      r.position = eg.a[i - 1] + len * f;
      r.corner_before = i - 1;
      r.corner_after = i;
      r.from_start = len * f;
      r.from_end = len - r.from_start;
      r.spacing = len / static_cast<float>(q);
      out.rays.push_back(r);
    }
    for (std::size_t k = segment_first; k < out.rays.size(); ++k) out.rays[k].segment_last = out.rays.size() - 1;
    if (i + 1 >= m) break;
    // The corner at guide point i.
    const Vec2 d1 = dir_of(i + 1);
    const Vec2 n1 = Vec2{-d1.y, d1.x} * side;
    if (out.tan_half[i] >= 0.0f) {
      const Vec2 mid = n + n1;
      const float ml = ::geom::length(mid);
      {
        Ray r;
        r.origin = b;
        r.dir = ml > 1e-6f ? mid / ml : n;
        r.scale = ml > 1e-6f ? 2.0f / ml : 1.0f;  // 1 / cos(half the turn)
        r.position = eg.a[i];
        r.kind = Ray::Miter;
        r.corner = i;
        out.rays.push_back(r);
      }
      continue;
    }
    const float turn = std::atan2(cross(n, n1), dot(n, n1));
    const std::uint64_t arcs = std::clamp<std::uint64_t>(ceil_capped(std::fabs(turn) * widest / sub, 256), 1, 256);
    for (std::uint64_t j = 1; j < arcs && out.rays.size() < cap; ++j) {
      const float w = turn * static_cast<float>(j) / static_cast<float>(arcs);
      const float cw = std::cos(w), sw = std::sin(w);
      Ray r;
      r.origin = b;
      r.dir = {n.x * cw - n.y * sw, n.x * sw + n.y * cw};
      r.position = eg.a[i];
      r.kind = Ray::Arc;
      out.rays.push_back(r);
    }
  }
  return out;
}

// The two pieces of one row either side of a fold end where they come
// within the fold test's slack of each other: on a shallow fold that is a
// little past the point where they meet, so the end of the one and the start
// of the other overlap. Both are cut back to the point where they cross.
void meet_at_fold(GuidedRow& a, GuidedRow& b) {
  constexpr std::size_t kLook = 16;
  const std::size_t na = a.points.size(), nb = b.points.size();
  if (na < 2 || nb < 2) return;
  for (std::size_t i = na - 1; i >= 1 && i + kLook >= na; --i) {
    const Vec2 p = a.points[i - 1], q = a.points[i];
    for (std::size_t j = 1; j < nb && j <= kLook; ++j) {
      const Vec2 u = b.points[j - 1], w = b.points[j];
      const float den = cross(q - p, w - u);
      if (std::fabs(den) < 1e-12f) continue;
      const float t = cross(u - p, w - u) / den, v = cross(u - p, q - p) / den;
      if (!(t >= 0.0f && t <= 1.0f && v >= 0.0f && v <= 1.0f)) continue;
      const Vec2 x = p + (q - p) * t;
      const float pa = a.positions[i - 1] + (a.positions[i] - a.positions[i - 1]) * t;
      const float pb = b.positions[j - 1] + (b.positions[j] - b.positions[j - 1]) * v;
      a.points.resize(i);
      a.positions.resize(i);
      a.points.push_back(x);
      a.positions.push_back(pa);
      b.points.erase(b.points.begin(), b.points.begin() + static_cast<std::ptrdiff_t>(j - 1));
      b.positions.erase(b.positions.begin(), b.positions.begin() + static_cast<std::ptrdiff_t>(j - 1));
      b.points.front() = x;
      b.positions.front() = pb;
      return;
    }
  }
}

// Where a row stops short of a corner of the guide on its inner side and
// goes on past it (corners so close together that their shifted segments
// do not meet within the segment between them, as where a drawn corner falls
// between two samples), the two pieces are carried on along their end
// segments to the point where those meet, when that lies near both ends and
// inside the outline: the row turns there, as at a single corner, and no
// wedge of fabric stays bare between the pieces.
template <class Inside>
void close_gap(GuidedRow& a, GuidedRow& b, float sp, const Inside& clip) {
  const std::size_t na = a.points.size(), nb = b.points.size();
  if (na < 2 || nb < 2) return;
  const Vec2 p = a.points[na - 1], q = b.points[0];
  const float gap = distance(p, q);
  if (!(gap > 1e-4f && gap <= 3.0f * sp)) return;
  const Vec2 da = p - a.points[na - 2], db = b.points[1] - q;
  const float den = cross(da, db);
  if (!(std::fabs(den) > 1e-9f)) return;
  const float t = cross(q - p, db) / den;  // where b's line meets p + da t
  const Vec2 x = p + da * t;
  const float ea = distance(p, x), eb = distance(x, q);
  if (!(t > 0.0f && dot(q - x, db) > 0.0f && ea <= 2.0f * sp && eb <= 2.0f * sp)) return;
  if (!clip.inside(x)) return;
  a.points.push_back(x);
  a.positions.push_back(a.positions.back() + ea);
  b.points.insert(b.points.begin(), x);
  b.positions.insert(b.positions.begin(), b.positions.front() - eb);
}

// The distance between segments a-b and c-d (0 where they cross).
float segment_distance(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  auto to_segment = [](Vec2 p, Vec2 u, Vec2 w) { return distance(p, closest_on_segment(p, u, w)); };
  const float d1 = cross(b - a, c - a), d2 = cross(b - a, d - a), d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
  if (((d1 > 0.0f && d2 < 0.0f) || (d1 < 0.0f && d2 > 0.0f)) && ((d3 > 0.0f && d4 < 0.0f) || (d3 < 0.0f && d4 > 0.0f)))
    return 0.0f;
  return std::fmin(std::fmin(to_segment(a, c, d), to_segment(b, c, d)), std::fmin(to_segment(c, a, b), to_segment(d, a, b)));
}

// Where two pieces of one row meet at a fold they make a V pointing toward
// the guide, and the next row's V lies nested in it, its point one spacing
// divided by the sine of half the V's angle farther out. In a sharp V
// (half its angle under about 25 degrees) the fabric along the fold between
// the point of one V and that of the next lies farther than three quarters
// of a spacing from both rows: a bare wedge. The row is carried from its
// point back along the fold, toward the guide, far enough to cover it, and
// returns to the point: the spur stays nearer to the guide than its own
// row and farther than the row before, so it meets no other row. It is cut
// where it would leave the outline, and left out where it would be shorter
// than the shortest stitch.
void spur_sharp_folds(std::vector<GuidedRow>& rows, std::size_t first, float t, float sp, float shortest,
                      float longest, const FoldTest& fold, Clipper& clip, std::vector<Clipper::Hit>& hits) {
  if (!(t > sp * 0.5f) || rows.size() < first + 2) return;
  struct End {
    Vec2 p;
    std::size_t piece;
    bool back;
  };
  std::vector<End> ends;
  for (std::size_t i = first; i < rows.size(); ++i) {
    if (rows[i].points.size() < 2) continue;
    ends.push_back({rows[i].points.front(), i, false});
    ends.push_back({rows[i].points.back(), i, true});
  }
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
    return a.p.x < b.p.x || (a.p.x == b.p.x && (a.piece < b.piece || (a.piece == b.piece && a.back < b.back)));
  });
  // The direction from an end of a piece into it, half a spacing along.
  auto arm = [&](const End& e) {
    const std::vector<Vec2>& pts = rows[e.piece].points;
    const std::size_t n = pts.size();
    Vec2 q = e.p;
    for (std::size_t k = 1; k < n; ++k) {
      q = pts[e.back ? n - 1 - k : k];
      if (distance(q, e.p) >= 0.5f * sp) break;
    }
    const float len = distance(q, e.p);
    return len > 1e-6f ? (q - e.p) / len : Vec2{0.0f, 0.0f};
  };
  const float tol = 0.05f * sp;
  std::vector<char> spurred(rows.size(), 0);
  struct Box {
    float x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  for (std::size_t i = first; i < rows.size(); ++i) {
    Box b{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (Vec2 p : rows[i].points) b = {std::fmin(b.x0, p.x), std::fmin(b.y0, p.y), std::fmax(b.x1, p.x), std::fmax(b.y1, p.y)};
    boxes.push_back(b);
  }
  for (std::size_t i = 0; i < ends.size(); ++i) {
    for (std::size_t j = i + 1; j < ends.size() && ends[j].p.x - ends[i].p.x <= tol; ++j) {
      const End& e1 = ends[i];
      const End& e2 = ends[j];
      if (e1.piece == e2.piece || std::fabs(e1.p.y - e2.p.y) > tol || distance(e1.p, e2.p) > tol) continue;
      // The spur goes on the piece that starts at the point (the one of the
      // two ending there when neither does); each piece carries one.
      const End& host = !e1.back || e2.back ? e1 : e2;
      if (spurred[host.piece]) continue;
      const Vec2 u1 = arm(e1), u2 = arm(e2);
      const Vec2 sum = u1 + u2;
      const float sl = ::geom::length(sum);
      // sin of half the V's angle: the arms' sum is 2 cos of it long.
      const float sin_half = std::sqrt(std::fmax(0.0f, 1.0f - 0.25f * sl * sl));
      if (!(sl > 1e-3f) || !(sin_half < 3.0f / 7.0f) || !(sin_half > 0.05f)) continue;
      const Vec2 dir = sum * (-1.0f / sl);
      const Vec2 x = host.p;
      // Long enough that no point along the fold lies farther than 0.6 of a
      // spacing from the spur or the row before.
      // (And a little longer than the shortest stitch, which is sewn.)
      const float least = 1.02f * shortest + 1e-3f;
      float len = std::fmin(std::fmax(0.4f * sp / sin_half + 0.6f * sp, least), longest);
      Vec2 tip = x + dir * len;
      clip.hits(x, tip, hits);
      for (const Clipper::Hit& hit : hits) {
        if (hit.t <= 1e-6f) continue;
        tip = hit.p;
        len = distance(x, tip);
        break;
      }
      if (!(len >= least) || !clip.inside(::geom::lerp(x, tip, 0.5f))) continue;
      // Between the two rows all the way: nearer to the guide than its row,
      // ever more so (a spur along a piece of its own row, where a row
      // doubles back at a fold, is none), and farther than the row before
      // by a quarter of a spacing.
      bool between = true;
      for (int k = 1; k <= 4 && between; ++k) {
        const float f = 0.25f * static_cast<float>(k);
        const float d = fold.nearest(::geom::lerp(x, tip, f), t + sp);
        between = d >= t - 0.75f * sp && d <= t - 0.2f * sp * f;
      }
      // Clear of the V's arms as they part, and of the row's other pieces
      // by half a spacing past its first quarter (where a row doubles back
      // at a fold, a piece of it runs on from the point along the spur).
      for (int k = 1; k <= 4 && between; ++k) {
        const float f = 0.25f * static_cast<float>(k);
        const Vec2 q = ::geom::lerp(x, tip, f);
        const float clear = 0.5f * f * len * sin_half;
        between = row_distance(rows[e1.piece], q) >= clear && row_distance(rows[e2.piece], q) >= clear;
      }
      const Vec2 from = ::geom::lerp(x, tip, 0.25f);
      const float apart = 0.5f * sp;
      for (std::size_t i = first; i < rows.size() && between; ++i) {
        if (i == e1.piece || i == e2.piece) continue;
        const Box& b = boxes[i - first];
        if (std::fmax(from.x, tip.x) < b.x0 - apart || std::fmin(from.x, tip.x) > b.x1 + apart ||
            std::fmax(from.y, tip.y) < b.y0 - apart || std::fmin(from.y, tip.y) > b.y1 + apart)
          continue;
        const std::vector<Vec2>& pts = rows[i].points;
        for (std::size_t j = 1; j < pts.size() && between; ++j)
          between = segment_distance(from, tip, pts[j - 1], pts[j]) >= apart;
      }
      if (!between) continue;
      GuidedRow& r = rows[host.piece];
      if (host.back) {
        const float p = r.positions.back();
        r.points.insert(r.points.end(), {tip, x});
        r.positions.insert(r.positions.end(), {p, p});
      } else {
        const float p = r.positions.front();
        r.points.insert(r.points.begin(), {x, tip});
        r.positions.insert(r.positions.begin(), {p, p});
      }
      Box& b = boxes[host.piece - first];
      b = {std::fmin(b.x0, tip.x), std::fmin(b.y0, tip.y), std::fmax(b.x1, tip.x), std::fmax(b.y1, tip.y)};
      spurred[host.piece] = 1;
    }
  }
}

// The offset rows of the extended guide clipped to the outline, and cut
// where they would fold (see FoldTest).
std::vector<GuidedRow> clip_rows(const Rings& rings, const ExtendedGuide& eg, const GuidedSettings& s) {
  std::vector<GuidedRow> rows;
  const float sp = at_least(s.spacing_mm, 0.1f);
  const float h = at_least(s.stitch_mm, 1.0f);
  // The shortest stitch the fill sews (see guided_fill).
  const float shortest = s.min_stitch_mm ? *s.min_stitch_mm : 0.25f * at_least(s.stitch_mm, 0.1f);
  if (!std::isfinite(eg.total)) return rows;

  // The offsets the outline reaches, taken along its edges and not only at
  // its corners: the middle of a long edge can lie nearer to a bent guide
  // (or farther from it) than either end. The samples lie at most `step`
  // apart, and the offset changes no faster than the position, so the range
  // is widened by one step.
  const float perimeter = rings_perimeter(rings);
  const float step = std::fmax(std::fmax(2.0f * sp, h), perimeter / 4096.0f);
  float o_min = std::numeric_limits<float>::infinity(), o_max = -o_min;
  auto take = [&](Vec2 p) {
    const float o = signed_offset(eg, p);
    o_min = std::fmin(o_min, o);
    o_max = std::fmax(o_max, o);
  };
  for (const auto& outline : rings) {
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
      take(a);
      const std::uint64_t n = ceil_capped(distance(a, b) / step, 4096);
      for (std::uint64_t k = 1; k < n; ++k) take(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
    }
  }
  if (!(o_max >= o_min)) return rows;
  const float margin = std::isfinite(step) ? step : 0.0f;
  const std::int32_t k_lo = sat_i32(std::floor((o_min - 0.5f * sp - margin) / sp));
  const std::int32_t k_hi = sat_i32(std::ceil((o_max + 0.5f * sp + margin) / sp));
  if (k_hi < k_lo) return rows;

  // Rays every `sub` along the guide; the work is the rays times the rows.
  const float sub = std::fmin(kRowStep, h);
  const std::uint64_t row_count = static_cast<std::uint64_t>(static_cast<std::int64_t>(k_hi) - k_lo) + 1;
  if (row_count > kMaxRowSamples) return rows;
  const std::uint64_t cap = kMaxRowSamples / row_count;
  const float widest_left = static_cast<float>(std::max<std::int64_t>(k_hi, 0)) * sp;
  const float widest_right = static_cast<float>(std::max<std::int64_t>(-std::int64_t{k_lo}, 0)) * sp;
  const SideRays left = side_rays(eg, 1.0f, sub, widest_left, cap + 1);
  const SideRays right = side_rays(eg, -1.0f, sub, widest_right, cap + 1);
  if (left.rays.size() > cap || right.rays.size() > cap) return rows;

  Clipper clip(rings, s.fill_rule);
  const FoldTest fold(eg.e);
  float bx0 = std::numeric_limits<float>::infinity(), by0 = bx0, bx1 = -bx0, by1 = -bx0;
  for (const auto& outline : rings) {
    for (Vec2 p : outline) {
      bx0 = std::fmin(bx0, p.x);
      by0 = std::fmin(by0, p.y);
      bx1 = std::fmax(bx1, p.x);
      by1 = std::fmax(by1, p.y);
    }
  }
  // Points farther than a row step from the outline's box are never sewn;
  // they are not tested for folds.
  auto near_box = [&](Vec2 p) {
    return p.x >= bx0 - h && p.x <= bx1 + h && p.y >= by0 - h && p.y <= by1 + h;
  };
  // The sides of the widened box a point lies beyond (bits left, right,
  // below, above): a stretch between two points sharing one lies wholly
  // beside the box.
  auto beyond = [&](Vec2 p) -> std::uint8_t {
    return static_cast<std::uint8_t>((p.x < bx0 - h ? 1 : 0) | (p.x > bx1 + h ? 2 : 0) | (p.y < by0 - h ? 4 : 0) |
                                     (p.y > by1 + h ? 8 : 0));
  };
  // A point counts as folded when another part of the guide lies nearer to
  // it than its shift (less a two-hundredth of a spacing for rounding): the row
  // is kept exactly where it is its shift away from the whole guide, so rows
  // of different shifts never meet, and the two pieces of one row either
  // side of a fold end where they meet. Along a ray a point's own part of
  // the guide lies exactly its shift away, and the distance to any other
  // part grows no faster than the shift, so each ray folds from one row
  // number on, found by bisection once instead of testing every row.
  const float slack = kFoldSlack * sp;
  constexpr std::int64_t kUnknown = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> fold_left(left.rays.size(), kUnknown), fold_right(right.rays.size(), kUnknown);
  auto first_fold = [&](const SideRays& side, std::vector<std::int64_t>& memo, std::size_t ri, std::int64_t last) {
    std::int64_t& m = memo[ri];
    if (m != kUnknown) return m;
    const Ray& r = side.rays[ri];
    auto folded_at = [&](std::int64_t k) {
      const float t = static_cast<float>(k) * sp;
      return fold.folded(r.origin + r.dir * (t * r.scale), t - slack);
    };
    std::int64_t lo = 1, hi = last + 1;  // folded at hi, not before lo
    if (last >= 1 && folded_at(last)) {
      hi = last;
      while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (folded_at(mid))
          hi = mid;
        else
          lo = mid + 1;
      }
    }
    m = hi;
    return m;
  };

  std::vector<Clipper::Hit> hits;
  std::vector<Vec2> r;
  std::vector<float> pos;
  std::vector<std::uint8_t> cut, gap;
  for (std::int64_t k = k_lo; k <= k_hi; ++k) {
    const bool on_left = k >= 0;
    const SideRays& side = on_left ? left : right;
    std::vector<std::int64_t>& memo = on_left ? fold_left : fold_right;
    const std::int64_t ak = std::llabs(k);
    const std::int64_t last = on_left ? std::max<std::int64_t>(k_hi, 0) : std::max<std::int64_t>(-std::int64_t{k_lo}, 0);
    const float t = static_cast<float>(ak) * sp;
    const float reach = t - slack;
    // Where the shifted segments of a corner's inner side meet within both,
    // the row turns there: the parts of the segments past that point are
    // left out.
    auto meet = [&](std::size_t corner) {
      const float th = side.tan_half[corner];
      if (!(th >= 0.0f)) return -1.0f;
      const float back = t * th;
      return back <= side.meet_limit[corner] ? back : -1.0f;
    };
    // An along ray of a row off the guide is laid unless the row turns at a
    // corner before reaching it.
    auto laid_along = [&](const Ray& ray) {
      const float b0 = meet(ray.corner_before), b1 = meet(ray.corner_after);
      return !((b0 >= 0.0f && ray.from_start < b0) || (b1 >= 0.0f && ray.from_end < b1));
    };
    // The sides of the widened box the ray's point lies beyond by more than
    // its rounding could move it.
    auto surely_beyond = [&](const Ray& ray, float tt) -> std::uint8_t {
      const float ts = tt * ray.scale;
      const double px = static_cast<double>(ray.origin.x) + static_cast<double>(ray.dir.x) * ts;
      const double py = static_cast<double>(ray.origin.y) + static_cast<double>(ray.dir.y) * ts;
      if (!(std::fabs(px) + std::fabs(py) < 1e4)) return 0;
      const double m = 0.01 + 1e-5 * (std::fabs(px) + std::fabs(py) + std::fabs(static_cast<double>(ts)) +
                                      std::fabs(static_cast<double>(ray.origin.x)) + std::fabs(static_cast<double>(ray.origin.y)));
      return static_cast<std::uint8_t>((px < static_cast<double>(bx0) - h - m ? 1 : 0) |
                                       (px > static_cast<double>(bx1) + h + m ? 2 : 0) |
                                       (py < static_cast<double>(by0) - h - m ? 4 : 0) |
                                       (py > static_cast<double>(by1) + h + m ? 8 : 0));
    };
    const std::size_t first_piece = rows.size();
    r.clear();
    pos.clear();
    cut.clear();
    gap.clear();
    // Where the shifted segments of an inner corner do not meet within both,
    // the row does not run from the one to the other: the stretch between
    // them lies nearer to the corner than the row's shift.
    bool pending_gap = false;
    // Consecutive points beyond a common side of the outline's box, widened
    // by a row step: the sides they share and how many there are.
    std::uint8_t run_bits = 0;
    std::size_t run_len = 0;
    std::size_t last_kept = std::numeric_limits<std::size_t>::max();  // the ray of r.back()
    for (std::size_t ri = 0; ri < side.rays.size(); ++ri) {
      // Along one segment of the guide the row's points lie on a line, as far
      // apart as the rays' origins. Where the point of the ray before was
      // kept and it and the next lie well beyond one side of the box, the
      // points up to the last such one of the segment all lie beyond that
      // side: the run would keep only its ends, so the points between are
      // passed over.
      if (const Ray& now = side.rays[ri];
          now.kind == Ray::Along && ri > 0 && last_kept == ri - 1 && side.rays[last_kept].kind == Ray::Along &&
          side.rays[last_kept].segment_last == now.segment_last && now.spacing >= 0.01f && ri < now.segment_last) {
        const std::uint8_t common = surely_beyond(side.rays[last_kept], t) & surely_beyond(now, t);
        for (std::uint8_t bit = 1; bit <= 8; bit = static_cast<std::uint8_t>(bit << 1)) {
          if ((common & bit) == 0) continue;
          std::size_t lo = ri, hi = now.segment_last;  // beyond at lo; the last beyond lies in lo..hi
          while (lo < hi) {
            const std::size_t mid = lo + (hi - lo + 1) / 2;
            if (surely_beyond(side.rays[mid], t) & bit)
              lo = mid;
            else
              hi = mid - 1;
          }
          if (lo > ri && (ak == 0 || laid_along(side.rays[lo]))) ri = lo;
          break;
        }
      }
      const Ray& ray = side.rays[ri];
      if (ak != 0) {
        if (ray.kind == Ray::Along) {
          if (!laid_along(ray)) continue;
        } else if (ray.kind == Ray::Miter && meet(ray.corner) < 0.0f) {
          pending_gap = true;
          continue;
        }
      } else if (ray.kind != Ray::Along) {
        continue;
      }
      const Vec2 p = ray.origin + ray.dir * (t * ray.scale);
      if (!r.empty()) {
        // The distance is at least either coordinate's difference.
        const Vec2 d = p - r.back();
        if (std::fabs(d.x) < 1e-4f && std::fabs(d.y) < 1e-4f && distance(p, r.back()) < 1e-4f) continue;
      }
      const std::uint8_t b = beyond(p);
      const std::uint8_t c = ak != 0 && near_box(p) && ak >= first_fold(side, memo, ri, last) ? 1 : 0;
      const std::uint8_t g = pending_gap ? 1 : 0;
      pending_gap = false;
      if (run_len >= 2 && (run_bits & b) != 0) {
        // The point before lies inside a run beyond one side of the box:
        // the stretches into and out of it are passed over, so the run
        // keeps only its first and latest points.
        r.back() = p;
        pos.back() = ray.position;
        cut.back() = c;
        gap.back() = g;
        run_bits &= b;
        ++run_len;
        last_kept = ri;
        continue;
      }
      if (run_len >= 1 && (run_bits & b) != 0) {
        run_bits &= b;
        ++run_len;
      } else {
        run_bits = b;
        run_len = b != 0 ? 1 : 0;
      }
      r.push_back(p);
      pos.push_back(ray.position);
      cut.push_back(c);
      gap.push_back(g);
      last_kept = ri;
    }
    if (r.size() < 2) continue;
    // Where the fold begins between the kept point `keep` and the cut point
    // `drop` (8 halvings of the stretch between them).
    auto fold_edge = [&](Vec2 keep, Vec2 drop, float pk, float pd, float& q) {
      float lo = 0.0f, hi = 1.0f;
      for (int it = 0; it < 8; ++it) {
        const float mid = 0.5f * (lo + hi);
        if (fold.folded(::geom::lerp(keep, drop, mid), reach))
          hi = mid;
        else
          lo = mid;
      }
      q = pk + (pd - pk) * lo;
      return ::geom::lerp(keep, drop, lo);
    };
    // A point of the stretch a-b, as a fraction of it, that is not folded
    // where both ends are: the distance to the guide grows no faster than
    // along the stretch, so a part between ends d0 and d1 nearer than the
    // reach, f0 to f1 of the stretch, holds no such point when
    // (d0 + d1 + its length) / 2 falls short of the reach; other parts are
    // halved (to a 64th of the stretch).
    auto unfolded_between = [&](Vec2 a, Vec2 b) -> std::optional<float> {
      const float len = distance(a, b);
      if (!(len > 0.0f && reach > 0.0f)) return std::nullopt;
      // One guide segment nearer than the reach to both ends is nearer than
      // that to every point between them (the distance to a segment is
      // convex along a line): the whole stretch is folded by the same part
      // of the guide, as along most of a fold.
      if (fold.folds_both(a, b, reach)) return std::nullopt;
      struct Part {
        float f0, f1, d0, d1;
        int depth;
      };
      std::array<Part, 16> stack;
      std::size_t top = 0;
      stack[top++] = {0.0f, 1.0f, fold.nearest(a, reach), fold.nearest(b, reach), 0};
      while (top > 0) {
        const Part q = stack[--top];
        if (0.5f * (q.d0 + q.d1 + (q.f1 - q.f0) * len) < reach || q.depth >= 6) continue;
        const float fm = 0.5f * (q.f0 + q.f1);
        const float dm = fold.nearest(::geom::lerp(a, b, fm), reach);
        if (dm >= reach) return fm;
        // The nearer half first: its kept point lies nearer to a.
        stack[top++] = {fm, q.f1, dm, q.d1, q.depth + 1};
        stack[top++] = {q.f0, fm, q.d0, dm, q.depth + 1};
      }
      return std::nullopt;
    };
    bool in = !cut[0] && clip.inside(r[0]);
    GuidedRow piece;
    piece.row = static_cast<std::int32_t>(k);
    auto add = [&](Vec2 p, float param) {
      piece.points.push_back(p);
      piece.positions.push_back(param);
    };
    auto close = [&]() {
      if (piece.points.size() >= 2) rows.push_back(piece);
      piece.points.clear();
      piece.positions.clear();
    };
    // The stretch a-b of the row (positions pa to pb): a piece closes and
    // opens at every outline crossing; b joins the open piece. A row point
    // lying on the outline itself (a guide drawn from an edge) meets it at
    // the end of one stretch and the start of the next: a meeting at an end
    // of the stretch counts only where the crossings and the inside test of
    // b disagree without it.
    auto walk = [&](Vec2 a, Vec2 b, float pa, float pb) {
      if (clip.clear(a, b)) {
        // Far from every edge (most stretches): no crossing, and b is
        // inside exactly where a is.
        const std::int32_t w_b = clip.winding_cached(a);
        const bool in_b = clip.filled(w_b);
        clip.remember(b, w_b);
        if (in != in_b) {
          if (in) close();
          in = in_b;
        }
        if (in) add(b, pb);
        return;
      }
      const std::int32_t w_a = clip.winding_cached(a);
      clip.hits(a, b, hits);
      const std::int32_t w_b = clip.winding(b);
      const bool in_b = clip.filled(w_b);
      clip.remember(b, w_b);
      auto disagree = [&]() {
        std::int32_t sum = 0;
        for (const auto& hit : hits) sum += hit.turn;
        return sum != w_b - w_a;
      };
      for (std::size_t q = hits.size(); disagree() && q-- > 0;) {
        if (hits[q].t <= 1e-6f || hits[q].t >= 1.0f - 1e-6f) hits.erase(hits.begin() + static_cast<std::ptrdiff_t>(q));
      }
      // A piece closes and opens where the winding crosses the fill rule's
      // line (an edge between two overlapping rings under the non-zero rule
      // does not end the row).
      std::int32_t w = w_a;
      for (const auto& hit : hits) {
        const bool was = clip.filled(w);
        w += hit.turn;
        if (was == clip.filled(w)) continue;
        add(hit.p, pa + (pb - pa) * hit.t);
        if (in) close();
        in = !was;
      }
      if (in != in_b) {
        if (in) close();
        in = in_b;
      }
      if (in) add(b, pb);
    };
    if (in) add(r[0], pos[0]);
    for (std::size_t j = 0; j + 1 < r.size(); ++j) {
      // A stretch wholly beside the outline's box meets no edge (most of
      // the extended guide lies far outside the shape).
      // (Both below a bound, a missing coordinate aside, as fmax has it.)
      auto below = [](float a, float b, float v) { return std::isnan(a) ? b < v : std::isnan(b) ? a < v : a < v && b < v; };
      auto above = [](float a, float b, float v) { return std::isnan(a) ? b > v : std::isnan(b) ? a > v : a > v && b > v; };
      const bool beside = below(r[j].x, r[j + 1].x, bx0 - h) || above(r[j].x, r[j + 1].x, bx1 + h) ||
                          below(r[j].y, r[j + 1].y, by0 - h) || above(r[j].y, r[j + 1].y, by1 + h);
      if (beside && !in) continue;
      if (gap[j + 1]) {
        close();
        in = !cut[j + 1] && clip.inside(r[j + 1]);
        if (in) add(r[j + 1], pos[j + 1]);
      } else if (!cut[j] && !cut[j + 1]) {
        walk(r[j], r[j + 1], pos[j], pos[j + 1]);
      } else if (!cut[j]) {
        float pf = pos[j];
        const Vec2 f = fold_edge(r[j], r[j + 1], pos[j], pos[j + 1], pf);
        walk(r[j], f, pos[j], pf);
        close();
        in = false;
      } else if (!cut[j + 1]) {
        float pg = pos[j + 1];
        const Vec2 g = fold_edge(r[j + 1], r[j], pos[j + 1], pos[j], pg);
        in = clip.inside(g);
        if (in) add(g, pg);
        walk(g, r[j + 1], pg, pos[j + 1]);
      } else if (const auto m = unfolded_between(r[j], r[j + 1])) {
        // Both ends folded, by different parts of the guide, with a stretch
        // between them that is not: a short piece of the row between a
        // corner's meeting point and a fold. It is kept, or the rows either
        // side of it leave a gap where it should lie.
        const Vec2 mp = ::geom::lerp(r[j], r[j + 1], *m);
        const float pm = pos[j] + (pos[j + 1] - pos[j]) * *m;
        float pg = pm, pf = pm;
        const Vec2 g = fold_edge(mp, r[j], pm, pos[j], pg);
        const Vec2 f = fold_edge(mp, r[j + 1], pm, pos[j + 1], pf);
        close();
        in = clip.inside(g);
        if (in) add(g, pg);
        walk(g, f, pg, pf);
        close();
        in = false;
      }
    }
    if (piece.points.size() > 1) rows.push_back(piece);
    for (std::size_t i = first_piece + 1; i < rows.size(); ++i) meet_at_fold(rows[i - 1], rows[i]);
    for (std::size_t i = first_piece + 1; i < rows.size(); ++i) close_gap(rows[i - 1], rows[i], sp, clip);
    if (ak != 0) spur_sharp_folds(rows, first_piece, t, sp, shortest, h, fold, clip, hits);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const GuidedRow& a, const GuidedRow& b) { return a.row < b.row; });
  return rows;
}

}  // namespace

std::vector<GuidedRow> guided_rows(const Rings& rings, const std::vector<Vec2>& guide, const GuidedSettings& s) {
  const Rings kept = sewable_rings(rings);
  if (kept.empty() || guide.size() < 2) return {};
  return clip_rows(kept, extend(kept, guide), s);
}

namespace {

// Consecutive pieces of one row that meet end to start (the two sides of a
// fold, cut where they meet; near the bend's own radius the cut leaves a gap
// of up to about a spacing between them) are sewn as one: a unit.
struct Unit {
  std::int32_t row;
  std::size_t first, last;  // piece indices, inclusive
  float p0, p1;             // the position range along the guide
};

// The block ends nearest to the needle among which the one the needle
// reaches by the shortest way hidden under rows still to come is sewn next
// (the nearest, whatever its link, when none is reached so).
constexpr std::size_t kProbedEntries = 16;
// The cell of the grid on which sewn stitches are looked up, and the
// distance from every stitch end within which two stitches only touch.
constexpr float kCrossCell = 2.0f;
constexpr float kCrossMargin = 0.2f;
// The step of a way along the outline laid close to it, where the ordinary
// way's chords would cut across row ends lying along the outline.
constexpr float kFineWay = 0.5f;
// How far into the shape travel along the outline moves where it passes
// rows still to be sewn, in spacings.
constexpr float kHiddenInset = 1.5f;
// What entering a block from the side away from its sewn neighbours counts
// for, in millimetres of travel.
constexpr float kAgainstSewn = 5.0f;
// The block ends nearest to the needle among which the one nearest to a
// candidate block's exit is looked for, and the weight of that distance in
// the second of the two orders tried.
constexpr std::size_t kOnwardTargets = 64;
constexpr float kOnward = 1.0f;
// What each millimetre between where a block leaves the needle and the unit
// to be sewn after it counts for, against a travel move's 1 (see plan_block).
constexpr double kTowardWeight = 2e-3;
// How near the outline travel lies on it.
constexpr float kOnOutline = 0.05f;
// The travel on the outline, as a share of its length, up to which a tour
// of the blocks is sewn without trying the orders chosen block by block.
constexpr float kTourEnough = 0.1f;
// How near, in spacings, the ends of two units of neighbouring rows lie when
// their blocks count as beside one another.
constexpr float kBesideReach = 3.0f;

bool overlaps(const Unit& a, const Unit& b) { return b.p1 > a.p0 && a.p1 > b.p0; }

std::vector<Unit> make_units(const std::vector<GuidedRow>& rows, float join) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const GuidedRow& r = rows[i];
    if (!units.empty() && units.back().row == r.row &&
        distance(rows[units.back().last].points.back(), r.points.front()) <= join) {
      units.back().last = i;
      units.back().p1 = std::fmax(units.back().p1, r.positions.back());
      continue;
    }
    units.push_back({r.row, i, i, r.positions.front(), r.positions.back()});
  }
  return units;
}

// Stacks of units in consecutive rows, each overlapping exactly one unit of
// the row before and after it: sewn back and forth without leaving the
// stack. Rows keep their offset order within each stack, not across the
// whole shape: where a row breaks into pieces (a fold, a notch of the
// outline) the pieces on either side are sewn as separate stacks, nearest
// first, as the parallel fill sews its blocks. Offset order across the
// whole shape would cross from one side of every break to the other and
// back, row after row, each time with a link over rows already sewn or a
// jump.
std::vector<std::vector<std::size_t>> make_blocks(const std::vector<Unit>& units) {
  // The units of each row number lie together, rows ascending.
  auto row_range = [&](std::size_t from, std::int64_t row) {
    std::size_t b = from;
    while (b < units.size() && units[b].row < row) ++b;
    std::size_t e = b;
    while (e < units.size() && units[e].row == row) ++e;
    return std::pair<std::size_t, std::size_t>{b, e};
  };
  std::vector<char> taken(units.size(), 0);
  std::vector<std::vector<std::size_t>> blocks;
  for (std::size_t ui = 0; ui < units.size(); ++ui) {
    if (taken[ui]) continue;
    std::vector<std::size_t> blk{ui};
    taken[ui] = 1;
    for (;;) {
      const std::size_t cur = blk.back();
      const auto [b, e] = row_range(cur + 1, std::int64_t{units[cur].row} + 1);
      std::size_t j = e;
      std::size_t overlapping = 0;
      for (std::size_t q = b; q < e; ++q) {
        if (overlaps(units[cur], units[q])) {
          if (j == e) j = q;
          ++overlapping;
        }
      }
      if (overlapping != 1 || taken[j]) break;
      // j must overlap nothing else in cur's row either.
      const auto [pb, pe] = row_range(blk.size() > 1 ? blk[blk.size() - 2] : 0, units[cur].row);
      std::size_t back = 0;
      for (std::size_t q = pb; q < pe; ++q) back += overlaps(units[q], units[j]) ? 1 : 0;
      if (back != 1) break;
      taken[j] = 1;
      blk.push_back(j);
    }
    blocks.push_back(std::move(blk));
  }
  return blocks;
}

}  // namespace

namespace {

// A fill's stitches and how much of its travel lies on the outline, mm.
struct Sewn {
  std::vector<Stitch> stitches;
  float outline_mm = 0.0f;
  bool crossing = false;  // some link crosses sewn stitches, or jumps
};
// Sews the rows, choosing each next block as described where it is chosen;
// `onward_weight` is what each millimetre from a block's exit to the
// nearest block end still to be sewn adds to that block's cost.
Sewn sew_rows(const Rings& rings, const ExtendedGuide& eg, const std::vector<GuidedRow>& rows,
              const GuidedSettings& s, float onward_weight, bool tour);

}  // namespace

std::vector<Stitch> guided_fill(const Rings& rings, const std::vector<Vec2>& guide, const GuidedSettings& s) {
  std::vector<Stitch> out;
  // The rows fill the whole region by its fill rule: every ring counts.
  const Rings region = sewable_rings(rings);
  if (region.empty() || guide.size() < 2) return out;
  const ExtendedGuide eg = extend(region, guide);
  std::vector<GuidedRow> rows = clip_rows(region, eg, s);
  const float sp = at_least(s.spacing_mm, 0.1f);
  // Rows shorter than the shortest row a fill sews are left out. The pieces
  // of one row that meet at a fold are sewn as one (a unit) and count as one
  // row: a tiny piece where a row turns at a fold stays, joining the two
  // beside it, so that the row is not broken into pieces linked by travel.
  {
    std::vector<char> keep(rows.size(), 1);
    for (const Unit& u : make_units(rows, sp)) {
      float len = 0.0f;
      for (std::size_t i = u.first; i <= u.last; ++i)
        for (std::size_t j = 1; j < rows[i].points.size(); ++j) len += distance(rows[i].points[j - 1], rows[i].points[j]);
      if (!(len >= kMinRowMm))
        for (std::size_t i = u.first; i <= u.last; ++i) keep[i] = 0;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!keep[i]) continue;
      if (kept != i) rows[kept] = std::move(rows[i]);
      ++kept;
    }
    rows.resize(kept);
  }
  if (rows.empty()) return out;
  // The blocks in up to three orders: a tour of the blocks planned ahead
  // (without hints), sewing next whichever block the needle reaches by the
  // shortest hidden way, and weighing as well how near the rest of the fill
  // each block would leave the needle. The one whose links cross nothing
  // sewn and with the least travel on the outline is sewn. The tour is the
  // best wherever its plan holds: where it leaves at most a little travel
  // on the outline (or another order none) the search ends.
  const bool hinted = s.hints.start || s.hints.end;
  const float perimeter = rings_perimeter(region);
  std::optional<Sewn> best;
  for (const auto& [weight, tour] : {std::pair{0.0f, true}, std::pair{0.0f, false}, std::pair{kOnward, false}}) {
    if (tour && hinted) continue;
    Sewn sewn = sew_rows(region, eg, rows, s, weight, tour);
    if (!best || std::pair{sewn.crossing, sewn.outline_mm} < std::pair{best->crossing, best->outline_mm})
      best = std::move(sewn);
    if (!best->crossing && !(best->outline_mm > (tour ? kTourEnough * perimeter : 0.0f))) break;
  }
  return std::move(best->stitches);
}

namespace {

Sewn sew_rows(const Rings& outline_rings, const ExtendedGuide& eg, const std::vector<GuidedRow>& rows,
              const GuidedSettings& s, float onward_weight, bool tour) {
  std::vector<Stitch> out;
  const float sp = at_least(s.spacing_mm, 0.1f);

  const float step = at_least(s.stitch_mm, 0.1f);
  const float minimum = s.min_stitch_mm ? *s.min_stitch_mm : 0.25f * step;
  const float maximum = at_least(s.max_stitch_mm ? *s.max_stitch_mm : 1.5f * step, 0.1f);
  const float link_step = at_least(s.stitch_mm, 2.0f);
  const bool stagger = s.stagger_fraction > 0.000001f && s.stagger_repeats != 0;
  const std::int64_t repeats = std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(s.stagger_repeats)));

  const std::vector<Unit> units = make_units(rows, sp);
  const std::vector<std::vector<std::size_t>> blocks = make_blocks(units);
  std::vector<std::size_t> unit_of(rows.size()), block_of(units.size()), place(units.size());
  for (std::size_t u = 0; u < units.size(); ++u)
    for (std::size_t i = units[u].first; i <= units[u].last; ++i) unit_of[i] = u;
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (std::size_t i = 0; i < blocks[b].size(); ++i) {
      block_of[blocks[b][i]] = b;
      place[blocks[b][i]] = i;
    }
  // For each row number, the range of its pieces in `rows`.
  const std::int32_t k_first = rows.front().row;
  std::vector<std::pair<std::size_t, std::size_t>> row_pieces(
      static_cast<std::size_t>(std::int64_t{rows.back().row} - k_first + 1), {0, 0});
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t e = i;
    while (e < rows.size() && rows[e].row == rows[i].row) ++e;
    row_pieces[static_cast<std::size_t>(std::int64_t{rows[i].row} - k_first)] = {i, e};
    i = e;
  }
  std::vector<char> sewn(rows.size(), 0);

  // The outline, for links along it, built when a link first needs it.
  std::optional<edges::EdgeIndex> index;
  std::optional<boundary::Boundary> edge;
  auto outline_index = [&]() -> const edges::EdgeIndex& {
    if (!index) index = edges::EdgeIndex::from_rings(outline_rings, s.fill_rule);
    return *index;
  };
  // p lies on rows already sewn: within half a spacing of a sewn piece, away
  // from its ends.
  auto over_sewn = [&](Vec2 p) {
    const Projection pr = project(eg, p);
    const float k = std::round(pr.offset / sp) - static_cast<float>(k_first);
    if (!(k >= 0.0f && k < static_cast<float>(row_pieces.size()))) return false;
    const auto [b, e] = row_pieces[static_cast<std::size_t>(k)];
    for (std::size_t i = b; i < e; ++i) {
      if (!sewn[i]) continue;
      const GuidedRow& r = rows[i];
      if (r.positions.front() + 0.5f * sp < pr.position && pr.position < r.positions.back() - 0.5f * sp) return true;
    }
    return false;
  };
  auto last = [&]() { return Vec2{out.back().x, out.back().y}; };
  auto push = [&](Vec2 p, bool jump, bool travel) { out.push_back({p.x, p.y, jump, travel, false}); };
  // The straight way from a to b stays in the shape and off sewn rows.
  // Within three quarters of a spacing of either end a point lies between
  // the end's own row and its neighbour, where a fold ridge makes the row a
  // point belongs to ambiguous; a row crossed on the way lies farther out.
  auto straight_ok = [&](Vec2 a, Vec2 b) {
    if (!route::link_stays_inside(outline_index(), a, b)) return false;
    const std::uint64_t n = ceil_capped(distance(a, b) / (0.5f * sp), 4096);
    const float clear = 0.75f * sp;
    for (std::uint64_t i = 1; i < n; ++i) {
      const Vec2 p = ::geom::lerp(a, b, static_cast<float>(i) / static_cast<float>(n));
      if (distance(p, a) > clear && distance(p, b) > clear && over_sewn(p)) return false;
    }
    return true;
  };
  // The sewn stitches of the output (travel and jumps left out) bucketed on
  // a coarse grid, brought up to date when asked.
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> sewn_cells;
  std::size_t bucketed = 1;
  auto bucket_of = [](float x, float y) {
    const auto cx = static_cast<std::int64_t>(std::floor(std::clamp(x, -1e6f, 1e6f) / kCrossCell));
    const auto cy = static_cast<std::int64_t>(std::floor(std::clamp(y, -1e6f, 1e6f) / kCrossCell));
    return std::pair<std::int64_t, std::int64_t>{cx, cy};
  };
  auto cells_of = [&](Vec2 a, Vec2 b, auto&& f) {
    const auto [x0, y0] = bucket_of(std::fmin(a.x, b.x), std::fmin(a.y, b.y));
    const auto [x1, y1] = bucket_of(std::fmax(a.x, b.x), std::fmax(a.y, b.y));
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t x = x0; x <= x1; ++x) f(x * 4000003 + y);
  };
  // The segment a-b properly crosses a sewn stitch of the output more than
  // 0.2 mm from every end of both (where a stitch that ends at a row's end
  // meets a link along the outline it touches it, which is no crossing).
  auto crosses_sewn = [&](Vec2 a, Vec2 b) {
    for (; bucketed < out.size(); ++bucketed) {
      const Stitch& q = out[bucketed];
      const Stitch& p = out[bucketed - 1];
      if (q.jump || q.travel || p.travel) continue;
      cells_of(Vec2{p.x, p.y}, Vec2{q.x, q.y},
               [&](std::int64_t k) { sewn_cells[k].push_back(static_cast<std::uint32_t>(bucketed)); });
    }
    if (distance(a, b) > 64.0f * kCrossCell) return false;  // long legs are checked by the caller's own tests
    bool hit = false;
    cells_of(a, b, [&](std::int64_t k) {
      if (hit) return;
      const auto it = sewn_cells.find(k);
      if (it == sewn_cells.end()) return;
      for (std::uint32_t i : it->second) {
        const Vec2 c{out[i - 1].x, out[i - 1].y}, d{out[i].x, out[i].y};
        if (!route::segments_cross(a, b, c, d)) continue;
        const Vec2 u = b - a, w = d - c;
        const float den = u.x * w.y - u.y * w.x;
        if (std::fabs(den) < 1e-12f) continue;
        const Vec2 ca = c - a;
        const float t = (ca.x * w.y - ca.y * w.x) / den;
        const Vec2 x = a + u * t;
        if (distance(x, a) > kCrossMargin && distance(x, b) > kCrossMargin && distance(x, c) > kCrossMargin &&
            distance(x, d) > kCrossMargin) {
          hit = true;
          return;
        }
      }
    });
    return hit;
  };
  // The points of a way along the outline from the needle to a moved a
  // little into the shape wherever the rows beside them are still to be
  // sewn: there the travel lies under those rows instead of on the edge,
  // where it would thicken the outline. Beside sewn rows the way keeps to
  // the outline, along their ends. Empty when no point moves or when a
  // stitch of the moved way would leave the shape or cross a sewn stitch.
  auto hidden_way = [&](Vec2 a, const std::vector<Vec2>& pts) {
    std::vector<Vec2> moved = pts;
    const float inset = kHiddenInset * sp;
    const edges::EdgeIndex& shape = outline_index();
    bool any = false;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Vec2 prev = i > 0 ? pts[i - 1] : last();
      const Vec2 next = i + 1 < pts.size() ? pts[i + 1] : a;
      const Vec2 t = next - prev;
      const float len = std::hypot(t.x, t.y);
      if (!(len > 1e-6f)) continue;
      const Vec2 n{-t.y / len, t.x / len};
      for (float side : {1.0f, -1.0f}) {
        const Vec2 q = pts[i] + n * (side * inset);
        if (!shape.contains(q) || !shape.is_clear(q, 0.5f * inset) || over_sewn(q)) continue;
        moved[i] = q;
        any = true;
        break;
      }
    }
    if (!any) return std::vector<Vec2>{};
    Vec2 q = last();
    moved.push_back(a);
    for (Vec2 p : moved) {
      if (!route::link_stays_inside(shape, q, p) || crosses_sewn(q, p)) return std::vector<Vec2>{};
      q = p;
    }
    moved.pop_back();
    return moved;
  };
  // The way along the outline from the needle to a, laid where rows are
  // still to be sewn so that they cover it (and, when `clear`, crossing no
  // stitch sewn already where it passes row ends); none when no such way
  // exists.
  auto outline_way = [&](Vec2 a, bool clear, float way_step) -> std::optional<std::vector<Vec2>> {
    if (!edge) edge = boundary::Boundary::build(outline_rings, &outline_index());
    const Vec2 from = last();
    const std::size_t room = parallel::kMaxStitches - std::min(out.size(), parallel::kMaxStitches);
    const auto way = boundary::travel_along_boundary(*edge, from, a, way_step, true, room, true);
    if (!way) return std::nullopt;
    std::vector<Vec2> pts{way->near_from};
    pts.insert(pts.end(), way->points.begin(), way->points.end());
    pts.push_back(way->near_to);
    if (!straight_ok(from, way->near_from) || !straight_ok(way->near_to, a)) return std::nullopt;
    if (std::vector<Vec2> moved = hidden_way(a, pts); !moved.empty()) return moved;
    if (!clear) return pts;
    Vec2 q = from;
    for (Vec2 p : pts) {
      if (crosses_sewn(q, p)) return std::nullopt;
      q = p;
    }
    if (crosses_sewn(q, a)) return std::nullopt;
    return pts;
  };
  // The length of a way from `from` through pts to `to`.
  auto way_length = [](Vec2 from, const std::vector<Vec2>& pts, Vec2 to) {
    float len = 0.0f;
    for (Vec2 p : pts) {
      len += distance(from, p);
      from = p;
    }
    return len + distance(from, to);
  };
  // Travel along the outline from the needle to a (see outline_way); false
  // when no such way exists.
  auto travel_to = [&](Vec2 a, bool clear, float way_step) {
    const auto found = outline_way(a, clear, way_step);
    if (!found) return false;
    std::vector<Vec2> pts = *found;
    const Vec2 from = last();
    // The legs to and from the outline are laid in steps too; a way that
    // leaves no point between the needle and a is still travel (its middle).
    const std::size_t before = out.size();
    pts.push_back(a);
    const float most = std::fmin(way_step, maximum);
    for (Vec2 p : pts) {
      const Vec2 q = last();
      const std::uint64_t n = ceil_capped(distance(p, q) / most, 100000);
      for (std::uint64_t i = 1; i < n && out.size() < parallel::kMaxStitches; ++i)
        push(::geom::lerp(q, p, static_cast<float>(i) / static_cast<float>(n)), false, true);
      if (out.size() >= parallel::kMaxStitches) break;
      if (distance(p, last()) > 0.001f && distance(p, a) > 0.001f) push(p, false, true);
    }
    if (out.size() == before && out.size() < parallel::kMaxStitches) push(::geom::lerp(from, a, 0.5f), false, true);
    return true;
  };
  // Straight stitches from the last stitch to w, none longer than the maximum.
  auto split_to = [&](Vec2 w) {
    const Vec2 from = last();
    std::uint64_t n = ceil_capped(distance(w, from) / maximum, 1000);
    n = std::max<std::uint64_t>(n, 1);
    for (std::uint64_t i = 1; i < n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      push(from + (w - from) * f, false, false);
    }
    push(w, false, false);
  };
  // Travel through the shape from the needle to a: under rows still to be
  // sewn, or (with `may_cross`, where no such way exists) over as few sewn
  // ones as it can; false when no way inside the shape reaches a.
  const edges::EdgeIndex shape_index = edges::EdgeIndex::from_rings(outline_rings, s.fill_rule);
  route::InsideTravel inside(outline_rings, s.fill_rule, &shape_index);
  auto travel_inside = [&](Vec2 a, bool may_cross) {
    const auto way = inside.find(out, last(), a, link_step, may_cross);
    if (!way || out.size() + way->points.size() > parallel::kMaxStitches) return false;
    for (std::size_t i = 0; i + 1 < way->points.size(); ++i) push(way->points[i], false, true);
    return true;
  };
  // Travel from the needle along `piece` to a, its start (a its front, or
  // its back when reversed), where the needle lies beside the piece: the
  // stitches that sew the piece next lie over it. False where the needle is
  // not beside the piece or the way would be only a straight stitch.
  auto travel_along = [&](Vec2 a, const GuidedRow& piece, bool reversed) {
    if (piece.points.size() < 2) return false;
    const Vec2 from = last();
    const RowPoint near = nearest_on(piece, from);
    if (!(near.distance <= s.max_link_mm) || !straight_ok(from, near.point)) return false;
    std::vector<Vec2> pts{near.point};
    if (reversed) {
      for (std::size_t j = near.segment + 1; j < piece.points.size(); ++j) pts.push_back(piece.points[j]);
    } else {
      for (std::size_t j = near.segment + 1; j-- > 0;) pts.push_back(piece.points[j]);
    }
    // Corners nearer than the shortest stitch to the one before or to a are
    // passed over.
    std::vector<Vec2> way;
    Vec2 q = from;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
      if (distance(pts[k], q) < minimum || distance(pts[k], a) < minimum) continue;
      way.push_back(pts[k]);
      q = pts[k];
    }
    if (way.empty() || out.size() + way.size() >= parallel::kMaxStitches) return false;
    way.push_back(a);
    q = from;
    for (Vec2 p : way) {
      const std::uint64_t n = ceil_capped(distance(p, q) / link_step, 100000);
      for (std::uint64_t i = 1; i < n && out.size() < parallel::kMaxStitches; ++i)
        push(::geom::lerp(q, p, static_cast<float>(i) / static_cast<float>(n)), false, true);
      push(p, false, p != a);
      q = p;
    }
    return true;
  };
  // From the needle to a, the start of the next piece: a short straight link
  // sewn in steps, else travel along the piece itself where the needle lies
  // beside it, along the outline or through the shape, and only where no way
  // inside the shape reaches the piece, a jump.
  bool in_block = false;  // the next piece lies beside the one just sewn
  bool crossing = false;  // a link was laid that crosses sewn stitches, or jumps
  auto link_to = [&](Vec2 a, const GuidedRow& piece, bool reversed) {
    if (out.empty()) {
      push(a, true, false);
      return;
    }
    const Vec2 from = last();
    const float d = distance(a, from);
    if (d <= 0.0001f) return;
    if ((in_block || d <= 2.0f * sp) && d <= s.max_link_mm && straight_ok(from, a)) {
      const std::uint64_t n = ceil_capped(d / link_step, parallel::kMaxStitches);
      for (std::uint64_t i = 1; n >= 2 && i < n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        push(a * f + from * (1.0f - f), false, false);
      }
      push(a, false, false);
      return;
    }
    if (travel_along(a, piece, reversed)) return;
    if (travel_inside(a, false) || travel_to(a, true, link_step) || travel_to(a, true, kFineWay)) {
      push(a, false, false);
      return;
    }
    // Past here the way may cross stitches sewn already, or jump.
    const std::size_t before = out.size();
    if (travel_to(a, false, link_step) || travel_inside(a, true)) {
      push(a, false, false);
      for (std::size_t i = before; i < out.size() && !crossing; ++i)
        crossing = crosses_sewn(Vec2{out[i - 1].x, out[i - 1].y}, Vec2{out[i].x, out[i].y});
      return;
    }
    crossing = true;
    push(a, true, false);
  };

  std::vector<Vec2> collected, chain, part;
  // Sews one piece from a to z (its end points, swapped when reversed).
  auto sew_piece = [&](const GuidedRow& row, bool reversed) {
    const Vec2 a = reversed ? row.points.back() : row.points.front();
    const Vec2 z = reversed ? row.points.front() : row.points.back();
    link_to(a, row, reversed);
    // Needle points on the row's grid: multiples of the stitch length along
    // the extended guide, shifted by the row's stagger.
    float o = 0.0f;
    if (stagger) {
      std::int64_t q = static_cast<std::int64_t>(row.row) % repeats;
      if (q < 0) q += repeats;
      o = std::fmod(static_cast<float>(q) * s.stagger_fraction * step, step);
      if (o < 0.0f) o += step;
    }
    collected.clear();
    // Between two needles the row may bend. Where the row between them is
    // longer than the maximum stitch (a row stretched round the outside of a
    // bend or a corner) it is parted into equal lengths no longer than a
    // stitch, each end a needle; and in each part the row's own points that
    // a straight stitch would stray from by more than a fraction of the
    // spacing are needles too, so that the stitches follow the row and leave
    // no bare stripe between it and its neighbours.
    Vec2 prev = row.points.front();
    std::size_t prev_j = 0;
    auto flush = [&]() {
      const std::vector<Vec2> kept = ::boolean::simplify_chain(part, kBendTolerance * sp);
      collected.insert(collected.end(), kept.begin() + 1, kept.end() - 1);
    };
    auto follow = [&](Vec2 w, std::size_t j) {
      if (j <= prev_j) return;
      const std::size_t end = std::min(j, row.points.size() - 1);
      chain.assign(1, prev);
      chain.insert(chain.end(), row.points.begin() + static_cast<std::ptrdiff_t>(prev_j + 1),
                   row.points.begin() + static_cast<std::ptrdiff_t>(end + 1));
      chain.push_back(w);
      float len = 0.0f;
      for (std::size_t i = 1; i < chain.size(); ++i) len += distance(chain[i - 1], chain[i]);
      const std::uint64_t n = len > maximum ? std::clamp<std::uint64_t>(ceil_capped(len / step, 4096), 1, 4096) : 1;
      part.assign(1, chain.front());
      float walked = 0.0f;
      std::uint64_t next = 1;
      for (std::size_t i = 1; i < chain.size(); ++i) {
        const Vec2 a = chain[i - 1], b = chain[i];
        const float d = distance(a, b);
        for (; next < n; ++next) {
          const float target = len * static_cast<float>(next) / static_cast<float>(n);
          if (walked + d < target) break;
          const Vec2 q = ::geom::lerp(a, b, d > 0.0f ? std::clamp((target - walked) / d, 0.0f, 1.0f) : 0.0f);
          part.push_back(q);
          flush();
          collected.push_back(q);
          part.assign(1, q);
        }
        walked += d;
        part.push_back(b);
        // Where the row turns back on itself (a spur at a sharp fold) the
        // turn is a needle: the simplification measures how far points lie
        // from the line through a part's ends, and a point beyond an end
        // lies on it. (Steps shorter than a quarter of a spacing are
        // rounding, not turns.)
        if (i + 1 < chain.size() && d >= 0.25f * sp && distance(chain[i + 1], b) >= 0.25f * sp &&
            dot(b - a, chain[i + 1] - b) < -0.5f * d * distance(chain[i + 1], b)) {
          flush();
          collected.push_back(b);
          part.assign(1, b);
        }
      }
      flush();
    };
    auto take = [&](Vec2 w, std::size_t j) {
      follow(w, j);
      collected.push_back(w);
      prev = w;
      prev_j = j;
    };
    for (std::size_t j = 0; j + 1 < row.positions.size(); ++j) {
      const float p0 = row.positions[j], p1 = row.positions[j + 1];
      if (!(p1 - p0 >= 0.000001f)) continue;
      const std::int64_t t0 = sat_i64(std::ceil((p0 - o) / step));
      const std::uint64_t budget = ceil_capped((p1 - p0) / step, parallel::kMaxStitches) + 2;
      for (std::uint64_t it = 0; it < budget; ++it) {
        const float at = step * static_cast<float>(t0 + static_cast<std::int64_t>(it)) + o;
        if (at >= p1) break;
        if (at >= p0) {
          const float f = (at - p0) / (p1 - p0);
          take(row.points[j + 1] * f + row.points[j] * (1.0f - f), j);
        }
      }
      if (collected.size() > parallel::kMaxStitches) break;
    }
    follow(row.points.back(), row.points.size() - 2);
    if (reversed) std::reverse(collected.begin(), collected.end());
    for (Vec2 w : collected) {
      if (distance(w, a) < minimum || distance(w, z) < minimum || distance(w, last()) < minimum) continue;
      split_to(w);
    }
    if (distance(z, last()) > 0.0001f) split_to(z);
  };
  auto unit_front = [&](const Unit& u) { return rows[u.first].points.front(); };
  auto unit_back = [&](const Unit& u) { return rows[u.last].points.back(); };
  auto sew_unit = [&](std::size_t ui, bool reversed) {
    const Unit& u = units[ui];
    for (std::size_t n = 0; n <= u.last - u.first && out.size() < parallel::kMaxStitches; ++n) {
      const std::size_t i = reversed ? u.last - n : u.first + n;
      if (rows[i].points.size() >= 2) sew_piece(rows[i], reversed);
      sewn[i] = 1;
      in_block = true;  // the next piece of a unit meets this one
    }
  };
  // The directions in which to sew the units of a block in the order seq,
  // the needle starting where it is. A move from the end of one unit to the
  // start of the next is free when it is a short link, or when the needle
  // ends beside the next unit's first piece and travels along it; any other
  // move needs travel through the shape. The plan with the fewest such moves
  // (then the least travel) is taken, so that where the rows narrow the
  // needle ends on the side where they go on.
  auto plan_block = [&](const std::vector<std::size_t>& seq, std::optional<bool> first_reversed,
                        std::optional<std::size_t> toward = std::nullopt) {
    const std::size_t n = seq.size();
    auto entry = [&](const Unit& u, bool rev) { return rev ? unit_back(u) : unit_front(u); };
    auto exit = [&](const Unit& u, bool rev) { return rev ? unit_front(u) : unit_back(u); };
    auto move = [&](Vec2 x, const Unit& u, bool rev, bool first) -> double {
      constexpr double kTravel = 1e-3;  // per millimetre
      const Vec2 e = entry(u, rev);
      const float d = distance(x, e);
      if (d <= (first ? 2.0f * sp : s.max_link_mm)) return kTravel * d;
      const RowPoint near = nearest_on(rows[rev ? u.last : u.first], x);
      if (near.distance <= s.max_link_mm) return kTravel * (near.distance + distance(near.point, e));
      return 1.0 + kTravel * d;
    };
    std::vector<std::array<double, 2>> cost(n);
    std::vector<std::array<char, 2>> back(n);
    std::vector<char> plan(n, 0);
    if (n == 0) return plan;
    for (int r = 0; r < 2; ++r) cost[0][r] = out.empty() ? 0.5e-3 * r : move(last(), units[seq[0]], r != 0, true);
    if (first_reversed) cost[0][*first_reversed ? 0 : 1] = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < n; ++i)
      for (int r = 0; r < 2; ++r) {
        cost[i][r] = std::numeric_limits<double>::infinity();
        back[i][r] = 0;
        for (int q = 0; q < 2; ++q) {
          const double c = cost[i - 1][q] + move(exit(units[seq[i - 1]], q != 0), units[seq[i]], r != 0, false);
          if (c < cost[i][r]) {
            cost[i][r] = c;
            back[i][r] = static_cast<char>(q);
          }
        }
      }
    // Where the needle should end: beside the unit sewn next.
    if (toward)
      for (int q = 0; q < 2; ++q) {
        const Vec2 x = exit(units[seq[n - 1]], q != 0);
        const Unit& t = units[*toward];
        cost[n - 1][q] += kTowardWeight * std::fmin(distance(x, unit_front(t)), distance(x, unit_back(t)));
      }
    int r = cost[n - 1][1] < cost[n - 1][0] ? 1 : 0;
    for (std::size_t i = n; i-- > 0;) {
      plan[i] = static_cast<char>(r);
      if (i > 0) r = back[i][r];
    }
    return plan;
  };
  // Sews the units of a block in the given order, in the directions planned
  // for it; `first_reversed` fixes the direction of the first and `end_at`
  // the end of the last (each other unit from its end nearer the needle).
  auto sew_block = [&](const std::vector<std::size_t>& seq, std::optional<bool> first_reversed,
                       std::optional<Vec2> end_at, bool planned = false, std::optional<std::size_t> toward = std::nullopt) {
    const std::vector<char> plan =
        (planned || !first_reversed) && !end_at ? plan_block(seq, first_reversed, toward) : std::vector<char>{};
    for (std::size_t n = 0; n < seq.size() && out.size() < parallel::kMaxStitches; ++n) {
      const Unit& u = units[seq[n]];
      bool reversed = false;
      if (!plan.empty()) {
        reversed = plan[n] != 0;
      } else if (n == 0 && first_reversed) {
        reversed = *first_reversed;
      } else if (!out.empty()) {
        reversed = distance(last(), unit_front(u)) > distance(last(), unit_back(u));
      }
      if (end_at && n + 1 == seq.size()) reversed = distance(*end_at, unit_back(u)) > distance(*end_at, unit_front(u));
      in_block = n > 0;
      sew_unit(seq[n], reversed);
    }
  };
  auto in_order = [&](const std::vector<std::size_t>& blk, const std::vector<std::size_t>& order) {
    std::vector<std::size_t> seq;
    for (std::size_t p : order) seq.push_back(blk[p]);
    return seq;
  };

  // The blocks holding the start and the end: the first and the last sewn.
  std::optional<std::size_t> start_unit, end_unit;
  if (s.hints.start) start_unit = unit_of[*nearest_row(rows, *s.hints.start)];
  if (s.hints.end) end_unit = unit_of[*nearest_row(rows, *s.hints.end)];
  std::vector<char> done(blocks.size(), 0);
  const bool reserved = end_unit && !(start_unit && block_of[*start_unit] == block_of[*end_unit]);
  if (reserved) done[block_of[*end_unit]] = 1;
  if (start_unit) {
    const std::size_t b = block_of[*start_unit];
    done[b] = 1;
    std::optional<std::size_t> end_pos;
    if (end_unit && block_of[*end_unit] == b) end_pos = place[*end_unit];
    const auto seq = in_order(blocks[b], parallel::row_order(blocks[b].size(), place[*start_unit], end_pos));
    const Unit& f = units[seq.front()];
    sew_block(seq, distance(*s.hints.start, unit_front(f)) > distance(*s.hints.start, unit_back(f)),
              end_pos ? s.hints.end : std::nullopt);
  }
  // The length of the way from the needle to a, the start of `piece`, that
  // crosses nothing sewn: a short straight link, travel along the piece,
  // travel through the shape under rows still to come or along the outline,
  // tried in the order the link itself tries them; infinite when there is
  // none.
  auto reached_hidden = [&](Vec2 a, const GuidedRow& piece) -> float {
    const Vec2 from = last();
    const float d = distance(a, from);
    if (d <= 2.0f * sp && d <= s.max_link_mm && straight_ok(from, a)) return d;
    const RowPoint near = nearest_on(piece, from);
    if (piece.points.size() >= 2 && near.distance <= s.max_link_mm && straight_ok(from, near.point))
      return near.distance + distance(near.point, a);
    if (const auto way = inside.find(out, from, a, link_step, false)) return way_length(from, way->points, a);
    for (float step : {link_step, kFineWay})
      if (const auto way = outline_way(a, true, step)) return way_length(from, *way, a);
    return std::numeric_limits<float>::infinity();
  };
  // For each row number, the range of its units.
  std::vector<std::pair<std::size_t, std::size_t>> row_units(row_pieces.size(), {0, 0});
  for (std::size_t i = 0; i < units.size();) {
    std::size_t e = i;
    while (e < units.size() && units[e].row == units[i].row) ++e;
    row_units[static_cast<std::size_t>(std::int64_t{units[i].row} - k_first)] = {i, e};
    i = e;
  }
  // A sewn unit of row `row` lies beside unit u.
  auto sewn_beside = [&](const Unit& u, std::int64_t row) {
    const std::int64_t k = row - k_first;
    if (k < 0 || k >= static_cast<std::int64_t>(row_units.size())) return false;
    const auto [b, e] = row_units[static_cast<std::size_t>(k)];
    for (std::size_t q = b; q < e; ++q)
      if (sewn[units[q].first] && overlaps(u, units[q])) return true;
    return false;
  };
  struct Entry {
    float d;
    std::size_t block;
    bool at_last, reversed;
  };
  // A block with sewn rows beside only one of its end units is entered from
  // that side, so that it is sewn away from what is sewn and the needle ends
  // beside rows still to come.
  auto enterable = [&](const Entry& e) {
    const Unit& f = units[blocks[e.block].front()];
    const Unit& l = units[blocks[e.block].back()];
    const bool cf = sewn_beside(f, std::int64_t{f.row} - 1);
    const bool cl = sewn_beside(l, std::int64_t{l.row} + 1);
    return cf == cl || e.at_last == cl;
  };
  // The blocks beside one end of block b: those with a unit in the row
  // after its last unit (`high`) or before its first overlapping that unit.
  std::vector<std::size_t> beside;
  auto neighbours = [&](std::size_t b, bool high) {
    beside.clear();
    const Unit& u = units[high ? blocks[b].back() : blocks[b].front()];
    const std::int64_t k = std::int64_t{u.row} + (high ? 1 : -1) - k_first;
    if (k < 0 || k >= static_cast<std::int64_t>(row_units.size())) return;
    const auto [rb, re] = row_units[static_cast<std::size_t>(k)];
    // Units whose ends lie within a few spacings count as well: where the
    // outline crosses the rows at a slant (a star's tip) pieces of
    // neighbouring rows lie end to end.
    const float reach = kBesideReach * sp;
    auto ends_meet = [&](const Unit& q) {
      for (Vec2 x : {unit_front(u), unit_back(u)})
        for (Vec2 y : {unit_front(q), unit_back(q)})
          if (distance(x, y) <= reach) return true;
      return false;
    };
    for (std::size_t q = rb; q < re; ++q) {
      if (!overlaps(u, units[q]) && !ends_meet(units[q])) continue;
      const std::size_t nb = block_of[q];
      if (nb != b && std::find(beside.begin(), beside.end(), nb) == beside.end()) beside.push_back(nb);
    }
  };
  // Sews the blocks reached from block `root` through blocks beside one
  // another, entered at its last unit when `at_last`, so that travel
  // between them runs under rows still to come: where the blocks beyond
  // one end branch, every branch but the largest is sewn from its far end
  // back to the branching, the needle travelling out to that end under the
  // branch's own rows, and the largest is sewn last, outward. Sewing one
  // branch outward first would leave the others behind rows already sewn,
  // to be reached by travel along the outline beside them.
  std::vector<char> enter_high(blocks.size(), 0);
  std::vector<std::size_t> seen(blocks.size(), 0);  // the tour whose tree holds the block
  std::size_t tours = 0;
  std::vector<std::vector<std::size_t>> near_kids(blocks.size()), far_kids(blocks.size());
  std::vector<std::size_t> weight(blocks.size(), 0), found, stack;
  constexpr std::size_t kNoUnit = std::numeric_limits<std::size_t>::max();
  enum class Step { Outward, Back, SewOutward, SewBack };
  struct Act {
    Step step;
    std::size_t block;
    std::size_t next;  // the unit sewn after this: the needle ends beside it (kNoUnit: none known)
  };
  std::vector<Act> acts, later;
  // The unit of block b on its high end or its low end.
  auto block_end = [&](std::size_t b, bool high) { return high ? blocks[b].back() : blocks[b].front(); };
  // The unit by which block b is entered from the block it was reached from.
  auto facing = [&](std::size_t b) { return block_end(b, enter_high[b] != 0); };
  auto sew_tour = [&](std::size_t root, bool at_last) {
    // A tree of the blocks still to be sewn, from the root.
    found.clear();
    stack.assign(1, root);
    seen[root] = ++tours;
    enter_high[root] = at_last ? 1 : 0;
    while (!stack.empty()) {
      const std::size_t b = stack.back();
      stack.pop_back();
      found.push_back(b);
      near_kids[b].clear();
      far_kids[b].clear();
      for (bool high : {false, true}) {
        neighbours(b, high);
        for (std::size_t c : beside) {
          if (done[c] || seen[c] == tours) continue;
          seen[c] = tours;
          enter_high[c] = high ? 0 : 1;
          (high != (enter_high[b] != 0) ? far_kids : near_kids)[b].push_back(c);
          stack.push_back(c);
        }
      }
    }
    for (std::size_t i = found.size(); i-- > 0;) {
      const std::size_t b = found[i];
      weight[b] = blocks[b].size();
      for (std::size_t c : near_kids[b]) weight[b] += weight[c];
      for (std::size_t c : far_kids[b]) weight[b] += weight[c];
      std::stable_sort(far_kids[b].begin(), far_kids[b].end(),
                       [&](std::size_t x, std::size_t y) { return weight[x] < weight[y]; });
    }
    // Each act is replaced by the acts it stands for, in sewing order; each
    // one knows the unit sewn after it.
    acts.assign(1, {Step::Outward, root, kNoUnit});
    while (!acts.empty() && out.size() < parallel::kMaxStitches) {
      const Act a = acts.back();
      acts.pop_back();
      const std::size_t b = a.block;
      const auto& fk = far_kids[b];
      const auto& nk = near_kids[b];
      later.clear();
      // Branches sewn back to where they meet, one after another, and then
      // the act `then` (whose first unit is `then_unit`).
      auto branches = [&](const std::vector<std::size_t>& kids, std::size_t count, std::size_t then_unit) {
        for (std::size_t i = 0; i < count; ++i)
          later.push_back({Step::Back, kids[i], i + 1 < count ? facing(kids[i + 1]) : then_unit});
      };
      // Outward: the largest branch at the end entered, when it outweighs
      // every branch beyond the block.
      std::optional<std::size_t> big_near;
      for (std::size_t i = 0; i < nk.size() && a.step == Step::Outward; ++i)
        if ((fk.empty() || weight[nk[i]] > weight[fk.back()]) && (!big_near || weight[nk[i]] > weight[nk[*big_near]]))
          big_near = i;
      if (big_near) {
        // Where the rows go on from the end entered (the block is a cap
        // where two stacks of rows meet): the branches beyond the block and
        // the block sewn back to that end, the other branches there, and
        // the largest outward.
        branches(fk, fk.size(), block_end(b, enter_high[b] == 0));
        std::vector<std::size_t> rest;
        for (std::size_t i = 0; i < nk.size(); ++i)
          if (i != *big_near) rest.push_back(nk[i]);
        const std::size_t onward = nk[*big_near];
        later.push_back({Step::SewBack, b, rest.empty() ? facing(onward) : facing(rest.front())});
        branches(rest, rest.size(), facing(onward));
        later.push_back({Step::Outward, onward, a.next});
      } else if (a.step == Step::Outward) {
        // Branches at the end entered, the block, every branch beyond it
        // but the largest, and that one outward.
        const std::size_t own = block_end(b, enter_high[b] != 0);
        branches(nk, nk.size(), own);
        const std::size_t after = fk.empty() ? a.next : facing(fk.front());
        later.push_back({Step::SewOutward, b, after});
        if (!fk.empty()) {
          branches(fk, fk.size() - 1, facing(fk.back()));
          later.push_back({Step::Outward, fk.back(), a.next});
        }
      } else if (a.step == Step::Back) {
        // The branches beyond the block, the block towards where it was
        // entered, and the branches there.
        branches(fk, fk.size(), block_end(b, enter_high[b] == 0));
        later.push_back({Step::SewBack, b, nk.empty() ? a.next : facing(nk.front())});
        branches(nk, nk.size(), a.next);
      } else {
        std::vector<std::size_t> seq = blocks[b];
        if ((enter_high[b] != 0) == (a.step == Step::SewOutward)) std::reverse(seq.begin(), seq.end());
        // A block that no way crossing nothing sewn reaches is left for
        // the blocks sewn one by one after the tour (but for the root,
        // which those chose: each tour sews at least it).
        if (!out.empty() && b != root) {
          const Unit& u = units[seq.front()];
          if (!std::isfinite(reached_hidden(unit_front(u), rows[u.first])) &&
              !std::isfinite(reached_hidden(unit_back(u), rows[u.last]))) {
            continue;
          }
        }
        done[b] = 1;
        sew_block(seq, std::nullopt, std::nullopt, true, a.next == kNoUnit ? std::nullopt : std::optional<std::size_t>(a.next));
        continue;
      }
      for (std::size_t i = later.size(); i-- > 0;) acts.push_back(later[i]);
    }
  };
  std::vector<Entry> entries;
  std::vector<Vec2> exits(onward_weight > 0.0f ? 4 * blocks.size() : 0);
  std::vector<char> exit_known(exits.size(), 0);
  for (std::size_t it = 0; it < blocks.size() && out.size() < parallel::kMaxStitches; ++it) {
    // Of the few block ends nearest to the needle, the one reached by the
    // shortest way that crosses nothing sewn (a block entered from the side
    // away from its sewn neighbours counting a little more); the first
    // block without a start: the lowest rows, from their start. A block
    // passed over is sewn later, when the travel to it has rows of its own
    // round it. Comparing the ways, not taking the nearest end reached,
    // keeps the needle from going round the whole outline to a block across
    // a narrow band when another lies beside it.
    entries.clear();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (done[b]) continue;
      if (out.empty()) {
        entries.push_back({0.0f, b, false, false});
        break;
      }
      for (bool at_last : {false, true}) {
        const Unit& u = units[at_last ? blocks[b].back() : blocks[b].front()];
        for (bool rev : {false, true}) entries.push_back({distance(last(), rev ? unit_back(u) : unit_front(u)), b, at_last, rev});
      }
    }
    if (entries.empty()) break;
    const std::size_t targets = std::min<std::size_t>(entries.size(), onward_weight > 0.0f ? kOnwardTargets : 0);
    const std::size_t tried = std::min<std::size_t>(entries.size(), kProbedEntries);
    const std::size_t sorted = std::max(targets, tried);
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(sorted), entries.end(),
                      [](const Entry& x, const Entry& y) { return x.d < y.d || (x.d == y.d && x.block < y.block); });
    auto entry_point = [&](const Entry& e) {
      const Unit& u = units[e.at_last ? blocks[e.block].back() : blocks[e.block].front()];
      return e.reversed ? unit_back(u) : unit_front(u);
    };
    auto block_seq = [&](const Entry& e) {
      std::vector<std::size_t> seq = blocks[e.block];
      if (e.at_last) std::reverse(seq.begin(), seq.end());
      return seq;
    };
    // Where a block entered by e leaves the needle, its units sewn in the
    // directions planned for them (worked out once for each block end: the
    // plan hardly depends on where the needle comes from).
    auto block_exit = [&](const Entry& e) {
      const std::size_t slot = e.block * 4 + (e.at_last ? 2 : 0) + (e.reversed ? 1 : 0);
      if (!exit_known[slot]) {
        const std::vector<std::size_t> seq = block_seq(e);
        const std::vector<char> plan = plan_block(seq, e.reversed);
        exits[slot] = plan.back() ? unit_front(units[seq.back()]) : unit_back(units[seq.back()]);
        exit_known[slot] = 1;
      }
      return exits[slot];
    };
    std::optional<std::size_t> pick;
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < tried && !out.empty() && entries.size() > 1; ++k) {
      const Entry& e = entries[k];
      // No way is shorter than the straight distance, and the ends are in
      // order of it: none further on can cost less than the best.
      if (!(e.d < best)) break;
      const Unit& u = units[e.at_last ? blocks[e.block].back() : blocks[e.block].front()];
      float cost = reached_hidden(entry_point(e), rows[e.reversed ? u.last : u.first]) + (enterable(e) ? 0.0f : kAgainstSewn);
      if (!(cost < best)) continue;
      if (targets > 0) {
        // Where the block would leave the needle: the farther from the rest
        // of the fill, the more travel over what it has just sewn.
        const Vec2 exit = block_exit(e);
        float onward = std::numeric_limits<float>::infinity();
        for (std::size_t j = 0; j < targets; ++j)
          if (entries[j].block != e.block) onward = std::fmin(onward, distance(exit, entry_point(entries[j])));
        if (std::isfinite(onward)) cost += onward_weight * onward;
      }
      if (cost < best) {
        best = cost;
        pick = k;
      }
    }
    const Entry& e = entries[pick ? *pick : 0];
    if (tour) {
      sew_tour(e.block, e.at_last);
      continue;
    }
    done[e.block] = 1;
    const std::vector<std::size_t> seq = block_seq(e);
    if (pick)
      sew_block(seq, e.reversed, std::nullopt, true);
    else
      sew_block(seq, std::nullopt, std::nullopt);
  }
  if (reserved) {
    const std::size_t b = block_of[*end_unit];
    const auto seq = in_order(blocks[b], parallel::row_order(blocks[b].size(), std::nullopt, place[*end_unit]));
    sew_block(seq, std::nullopt, s.hints.end);
  }
  // Travel on the outline (within 0.05 mm of it, sampled along each
  // travel stitch): what thickens the outline.
  const edges::EdgeIndex& shape_edges = outline_index();
  float outline_mm = 0.0f;
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i].jump || !(out[i].travel || out[i - 1].travel)) continue;
    const Vec2 a{out[i - 1].x, out[i - 1].y}, b{out[i].x, out[i].y};
    int near = 0;
    for (float t : {0.25f, 0.5f, 0.75f}) near += shape_edges.is_clear(::geom::lerp(a, b, t), kOnOutline) ? 0 : 1;
    outline_mm += distance(a, b) * static_cast<float>(near) / 3.0f;
  }
  return {std::move(out), outline_mm, crossing};
}

}  // namespace

}  // namespace stitches::fill::guided
