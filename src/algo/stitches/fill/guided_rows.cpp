#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "algo/boolean/polygon.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/guided_parts.h"
#include "algo/stitches/fill/rings.h"

// The rows of a guided fill: the level lines of the distance to the
// extended guide, row k made of the points k spacings from it (on its left
// for k > 0, on its right for k < 0), clipped to the region by its fill
// rule. Lines of different distances never meet, so rows cross no row
// whatever the guide does: round the outer side of a bend a row is an arc,
// on the inner side it turns where the two shifted stretches meet, and
// inside a closed guide the rows are closed rings.

namespace stitches::fill::guided {
namespace detail {

using ::geom::cross;
using ::geom::distance;
using ::geom::dot;

namespace {

// How far a guide point may lie from the chord between its neighbours and
// still be dropped, mm.
constexpr float kSimplify = 0.01f;
// How near its seam a closed guide may pass elsewhere without crossing
// itself there, mm.
constexpr float kSeamClear = 0.1f;

// Whether p lies inside any of the rings (a hole's inside counts: the
// question is whether a line has left the shape, not what is sewn).
bool inside_any(const Rings& rings, Vec2 p) {
  for (const auto& ring : rings) {
    bool in = false;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % n];
      if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x) in = !in;
    }
    if (in) return true;
  }
  return false;
}

// The fractions along a-b at which it crosses the rings' edges, sorted,
// and whether it crosses any at all.
std::vector<double> crossings(const Rings& rings, Vec2 a, Vec2 b) {
  std::vector<double> out;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  for (const auto& ring : rings)
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
      const Vec2 p = ring[i], q = ring[(i + 1) % n];
      const double ex = static_cast<double>(q.x) - p.x, ey = static_cast<double>(q.y) - p.y;
      const double den = dx * ey - dy * ex;
      if (den == 0.0) continue;
      const double fx = static_cast<double>(p.x) - a.x, fy = static_cast<double>(p.y) - a.y;
      const double t = (fx * ey - fy * ex) / den, u = (fx * dy - fy * dx) / den;
      if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u < 1.0) out.push_back(t);
    }
  std::sort(out.begin(), out.end());
  return out;
}

// The points that lengthen the guide from its end g along its end
// direction d by `length`. A straight extension that leaves the shape and
// comes back into it would lay rows along itself through the shape's far
// part, where they meet the rows of the guide proper at narrow angles: such
// an extension turns, halfway between where it leaves the shape and where
// it would come back, to leave the shape's box by the way that crosses no
// edge and turns least. The last point is the far end.
std::vector<Vec2> end_extension(const Rings& rings, Vec2 g, Vec2 d, float length) {
  const Vec2 far = g + d * length;
  std::vector<double> ts = crossings(rings, g, far);
  // Past this many crossings the extension is left straight: the work stays
  // bounded on outlines the line zigzags through.
  constexpr std::size_t kMaxCrossings = 64;
  if (ts.empty() || ts.size() > kMaxCrossings) return {far};
  ts.insert(ts.begin(), 0.0);
  ts.push_back(1.0);
  auto at = [&](double t) { return g + d * static_cast<float>(t * static_cast<double>(length)); };
  double left = -1.0, back = -1.0;
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    if (!(ts[i + 1] > ts[i])) continue;
    const bool in = inside_any(rings, at(0.5 * (ts[i] + ts[i + 1])));
    if (!in && left < 0.0) left = ts[i];
    if (in && left >= 0.0) {
      back = ts[i];
      break;
    }
  }
  if (back < 0.0) return {far};
  const Vec2 corner = at(0.5 * (left + back));
  const Vec2 ways[] = {{-d.y, d.x}, {d.y, -d.x}, {1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
  const Vec2* best = nullptr;
  for (const Vec2& w : ways) {
    if (dot(w, d) < -0.5f || (best && !(dot(w, d) > dot(*best, d)))) continue;
    if (crossings(rings, corner, corner + w * length).empty()) best = &w;
  }
  if (!best) return {far};
  return {corner, corner + *best * length};
}

}  // namespace

ExtendedGuide extend(const Rings& rings, const std::vector<Vec2>& g) {
  const boundary::Box box = boundary::rings_box(rings);
  const float diag = std::hypot(box.max_x - box.min_x, box.max_y - box.min_y);
  const float x = (diag + 1.0f) * 2.0f;
  ExtendedGuide out;
  // Repeated points make segments without a direction: they are left out.
  std::vector<Vec2> kept;
  kept.reserve(g.size());
  for (Vec2 p : g)
    if (kept.empty() || distance(p, kept.back()) > 1e-6f) kept.push_back(p);
  if (kept.size() == 1) kept.push_back(kept.front() + Vec2{1e-3f, 0.0f});
  // Points within 0.01 mm of the chord are dropped: a finely sampled guide
  // otherwise gives every level line as many points again, at no gain.
  if (kept.size() > 2) kept = boolean::simplify_chain(kept, kSimplify);
  const std::vector<Vec2>& gk = kept;
  const std::size_t m = gk.size();
  const Vec2 d0 = out.unit_or_x(gk[0] - gk[1]);
  const Vec2 d1 = out.unit_or_x(gk[m - 1] - gk[m - 2]);
  // A guide that closes on itself and crosses itself nowhere (not even
  // through its seam, as a figure of eight does) is not lengthened: its
  // level lines close round it, where straight extensions from its seam
  // would cut across every ring outside it.
  out.closed = m > 3 && distance(gk[0], gk[m - 1]) <= kSimplify &&
               !crosses_itself(std::vector<Vec2>(gk.begin(), gk.end() - 1));
  for (std::size_t i = 2; out.closed && i + 2 < m; ++i)
    out.closed = distance(closest_on_segment(gk[0], gk[i], gk[i + 1]), gk[0]) > kSeamClear;
  const std::vector<Vec2> head = out.closed ? std::vector<Vec2>{} : end_extension(rings, gk[0], d0, x);
  const std::vector<Vec2> tail = out.closed ? std::vector<Vec2>{} : end_extension(rings, gk[m - 1], d1, x);
  out.e.reserve(m + head.size() + tail.size());
  out.e.insert(out.e.end(), head.rbegin(), head.rend());
  out.e.insert(out.e.end(), gk.begin(), gk.end());
  out.e.insert(out.e.end(), tail.begin(), tail.end());
  out.a.reserve(out.e.size());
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
  out.segment_boxes.reserve(4 * out.e.size());
  for (std::size_t i = 1; i < out.e.size(); ++i) {
    const Vec2 a = out.e[i - 1], b = out.e[i];
    out.segment_boxes.insert(out.segment_boxes.end(),
                             {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)});
  }
  return out;
}

Projection project(const ExtendedGuide& eg, Vec2 p) {
  std::size_t near = 0;
  return project(eg, p, near);
}

Projection project(const ExtendedGuide& eg, Vec2 p, std::size_t& near) {
  float best = std::numeric_limits<float>::infinity();
  Projection out{best, 0.0f};
  std::size_t best_i = 0;
  float best_t = 0.5f;
  // The answer is the first segment, in order, nearest to p. A segment
  // whose box (or whose group's box) lies farther from p than some
  // segment's distance (by more than rounding) cannot be it: a segment
  // near the answer (the one `near` names, else the segments of the
  // nearest group) bounds the distance, and everything beyond the bound is
  // passed over. Which segments are passed over changes nothing but the
  // work: those left are measured as every segment would be.
  constexpr std::size_t kB = ExtendedGuide::kBoxSegments;
  const std::size_t n = eg.e.size();
  const std::size_t chunks = n >= 2 ? (n - 2) / kB + 1 : 0;
  const bool boxed = chunks > 0 && eg.boxes.size() == 4 * chunks && eg.segment_boxes.size() + 4 == 4 * n;
  const double px = p.x, py = p.y;
  auto box_distance2 = [&](double x0, double y0, double x1, double y1) {
    const double dx = std::max(std::max(x0 - px, px - x1), 0.0);
    const double dy = std::max(std::max(y0 - py, py - y1), 0.0);
    return dx * dx + dy * dy;
  };
  auto chunk_distance2 = [&](std::size_t c) {
    return box_distance2(eg.boxes[4 * c], eg.boxes[4 * c + 1], eg.boxes[4 * c + 2], eg.boxes[4 * c + 3]);
  };
  // The distance from p to the segment ending at point i, in doubles.
  auto segment_distance = [&](std::size_t i) {
    const Vec2 a = eg.e[i - 1], d = eg.e[i] - a;
    const double w = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
    const double f = w > 0.0 ? std::clamp(((px - a.x) * d.x + (py - a.y) * d.y) / w, 0.0, 1.0) : 0.0;
    const double qx = a.x + d.x * f - px, qy = a.y + d.y * f - py;
    return std::sqrt(qx * qx + qy * qy);
  };
  double bound2 = std::numeric_limits<double>::infinity();
  if (boxed) {
    double u = std::numeric_limits<double>::infinity();
    if (near >= 1 && near < n) {
      // The segment named, on or beside which the answer for a point near
      // the last one measured usually lies.
      u = segment_distance(near);
    } else {
      std::size_t nearest = 0;
      double nd = std::numeric_limits<double>::infinity();
      for (std::size_t c = 0; c < chunks; ++c) {
        const double d = chunk_distance2(c);
        if (d < nd) {
          nd = d;
          nearest = c;
        }
      }
      for (std::size_t i = 1 + nearest * kB; i < std::min(n, 1 + (nearest + 1) * kB); ++i)
        u = std::min(u, segment_distance(i));
    }
    // Every guide point lies within the guide's length of its first.
    const double scale = std::fabs(px) + std::fabs(py) + u + static_cast<double>(eg.total) +
                         std::fabs(static_cast<double>(eg.e[0].x)) + std::fabs(static_cast<double>(eg.e[0].y));
    if (std::isfinite(u) && std::isfinite(scale)) {
      const double bound = u + 1e-3 + 1e-5 * scale;
      bound2 = bound * bound;
    }
  }
  auto measure = [&](std::size_t i) {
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
    const Vec2 v = p - q;
    const float dist = std::sqrt(v.x * v.x + v.y * v.y);
    if (dist < best) {
      best = dist;
      best_i = i;
      best_t = t;
      out.offset = cross(dir, p - q) >= 0.0f ? dist : -dist;
      out.position = eg.a[i - 1] + t * (eg.a[i] - eg.a[i - 1]);
    }
  };
  if (bound2 < std::numeric_limits<double>::infinity()) {
    for (std::size_t c = 0; c < chunks; ++c) {
      if (chunk_distance2(c) > bound2) continue;
      for (std::size_t i = 1 + c * kB, end = std::min(n, 1 + (c + 1) * kB); i < end; ++i) {
        const float* sb = &eg.segment_boxes[4 * (i - 1)];
        if (box_distance2(sb[0], sb[1], sb[2], sb[3]) <= bound2) measure(i);
      }
    }
  } else {
    for (std::size_t i = 1; i < n; ++i) measure(i);
  }
  near = best_i;
  // Nearest to a corner of the guide, p lies round its outer side, where
  // the side is the one the two segments' directions together give: the
  // first segment's own direction alone puts part of the arc round a
  // corner sharper than a right angle on the wrong side, cutting the
  // level line there into pieces of the other side's row.
  std::size_t corner = 0;
  if (best_t >= 1.0f && best_i + 1 < eg.e.size()) corner = best_i;
  if (best_t <= 0.0f && best_i >= 2) corner = best_i - 1;
  if (corner > 0 && best > 0.0f) {
    const Vec2 v = eg.e[corner];
    const Vec2 both = eg.unit_or_x(v - eg.e[corner - 1]) + eg.unit_or_x(eg.e[corner + 1] - v);
    const float side = cross(both, p - v);
    if (side != 0.0f && std::isfinite(side)) out.offset = side > 0.0f ? best : -best;
  }
  return out;
}


Vec2 point_at(const ExtendedGuide& eg, float position) {
  const auto it = std::upper_bound(eg.a.begin(), eg.a.end(), position);
  const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - eg.a.begin()), 1, eg.a.size() - 1);
  const float len = eg.a[i] - eg.a[i - 1];
  const float f = len > 0.0f ? std::clamp((position - eg.a[i - 1]) / len, 0.0f, 1.0f) : 0.0f;
  return ::geom::lerp(eg.e[i - 1], eg.e[i], f);
}

float rings_perimeter(const Rings& rings) {
  float perimeter = 0.0f;
  for (const auto& ring : rings)
    for (std::size_t i = 0; i < ring.size(); ++i) perimeter += distance(ring[i], ring[(i + 1) % ring.size()]);
  return perimeter;
}


namespace {

using CPath = ClipperLib::Path;
using CPaths = ClipperLib::Paths;

// Integer units per millimetre the level lines are made in (fewer where the
// coordinates are so large that Clipper's fast range would not hold them).
constexpr double kScale = 1e4;
constexpr double kFastRange = 1e9;
// How far round an arc a level line's chords may stray from it, mm.
constexpr double kArcTolerance = 0.01;
// Row 0 is the left side of the line this near the guide (the guide itself,
// but sewn once where the guide crosses itself), mm.
constexpr double kRowZero = 0.0005;
// Past the guide's tightest bend (and 60 mm) the levels follow the guide
// simplified once more, at this many millimetres or this share of a
// spacing, whichever is less (see level_rows).
constexpr double kFarTolerance = 0.15;
constexpr double kFarShare = 0.375;

struct Frame {
  double scale = kScale;
  ClipperLib::cInt to(float v) const { return static_cast<ClipperLib::cInt>(std::llround(static_cast<double>(v) * scale)); }
  Vec2 from(const ClipperLib::IntPoint& p) const {
    return {static_cast<float>(static_cast<double>(p.X) / scale), static_cast<float>(static_cast<double>(p.Y) / scale)};
  }
  CPath path(const std::vector<Vec2>& pts) const {
    CPath out;
    out.reserve(pts.size());
    for (Vec2 p : pts) out.push_back({to(p.x), to(p.y)});
    return out;
  }
};

// One clipped level line split into rows: where it passes from one side of
// the guide to the other (a ridge of the distance, where two parts of the
// guide lie equally near), and where its position along the guide starts
// again (round a closed guide). Each piece runs in guide direction.
void add_rows(const ExtendedGuide& eg, const std::vector<Vec2>& line, const std::vector<char>& spur,
              std::int64_t level, bool row_zero, float sp, std::int32_t k_lo, std::int32_t k_hi,
              std::vector<GuidedRow>& rows) {
  const std::size_t n = line.size();
  if (n < 2) return;
  // A spur's points take the side and the position of the point it leaves
  // from: it is sewn with the row it grows from.
  std::vector<float> pos(n), off(n);
  std::size_t near = 0;  // consecutive points lie near one another
  for (std::size_t j = 0; j < n; ++j) {
    if (j > 0 && spur[j]) {
      pos[j] = pos[j - 1];
      off[j] = off[j - 1];
      continue;
    }
    const Projection pr = project(eg, line[j], near);
    pos[j] = pr.position;
    off[j] = pr.offset;
  }
  // A segment lies on the side of the guide both its ends lie on; where
  // they differ (a ridge between the sides) its middle decides.
  std::vector<int> side(n - 1);
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (j > 0 && spur[j + 1])
      side[j] = side[j - 1];
    else if ((off[j] >= 0.0f) == (off[j + 1] >= 0.0f))
      side[j] = off[j] >= 0.0f ? 1 : -1;
    else
      side[j] = project(eg, (line[j] + line[j + 1]) * 0.5f, near).offset >= 0.0f ? 1 : -1;
  }
  for (std::size_t b = 0; b + 1 < n;) {
    std::size_t e = b + 1;  // segments b..e-1 share a side
    while (e + 1 < n && side[e] == side[b]) ++e;
    const int sd = side[b];
    const std::int64_t row = row_zero ? 0 : sd * level;
    const std::size_t first = b;
    b = e;
    if ((row_zero && sd < 0) || row < k_lo || row > k_hi) continue;
    std::vector<Vec2> pts(line.begin() + static_cast<std::ptrdiff_t>(first), line.begin() + static_cast<std::ptrdiff_t>(e) + 1);
    std::vector<float> at(pos.begin() + static_cast<std::ptrdiff_t>(first), pos.begin() + static_cast<std::ptrdiff_t>(e) + 1);
    if (row_zero) {
      // Row 0 is the guide itself: the points of the line just beside it
      // moved onto it (where the guide crosses itself, the line on its left
      // turns there and does not cross).
      std::size_t kept = 0;
      for (std::size_t j = 0; j < pts.size(); ++j) {
        const Vec2 q = point_at(eg, at[j]);
        if (kept > 0 && distance(q, pts[kept - 1]) < 1e-5f) continue;
        pts[kept] = q;
        at[kept] = at[j];
        ++kept;
      }
      pts.resize(kept);
      at.resize(kept);
      if (pts.size() < 2) continue;
    }
    // The way the run goes along the guide, from its steps that move no
    // farther along the guide than along the run (a restart is a long step
    // back, a ridge a long step on).
    double trend = 0.0;
    for (std::size_t j = 1; j < pts.size(); ++j) {
      const float d = at[j] - at[j - 1];
      if (std::fabs(d) <= distance(pts[j], pts[j - 1]) + sp) trend += d;
    }
    if (trend < 0.0) {
      std::reverse(pts.begin(), pts.end());
      std::reverse(at.begin(), at.end());
    }
    GuidedRow piece;
    piece.row = static_cast<std::int32_t>(row);
    piece.points.push_back(pts[0]);
    piece.positions.push_back(at[0]);
    for (std::size_t j = 1; j < pts.size(); ++j) {
      const float step = distance(pts[j], pts[j - 1]);
      const float prev = piece.positions.back();
      if (at[j] < prev - sp) {
        // The position starts again: this piece ends here, the next begins.
        piece.points.push_back(pts[j]);
        piece.positions.push_back(prev + step);
        rows.push_back(std::move(piece));
        piece = GuidedRow{};
        piece.row = static_cast<std::int32_t>(row);
        piece.points.push_back(pts[j]);
        piece.positions.push_back(at[j]);
        continue;
      }
      piece.points.push_back(pts[j]);
      piece.positions.push_back(std::fmax(at[j], prev));
    }
    if (piece.points.size() >= 2) rows.push_back(std::move(piece));
  }
}

// The region's winding round p, by its fill rule.
bool region_contains(const Rings& rings, objects::FillRule rule, Vec2 p) {
  std::int32_t w = 0;
  for (const auto& ring : rings)
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % n];
      if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x) w += b.y > a.y ? 1 : -1;
    }
  return rule == objects::FillRule::NonZero ? w != 0 : (w & 1) != 0;
}

// Where a level line turns sharply (the point of a V, on a ridge of the
// distance where two parts of the guide meet at a narrow angle) the next
// level's point lies a spacing over the sine of half the V's angle farther
// along the ridge, and the fabric between the two points lies up to a
// spacing over one plus that sine from both lines: a bare stripe where the
// V is narrow. The line is carried from its point along the ridge, into the
// V, to a little short of the next level's point, and back: the spur
// stays nearer to the guide than the next level and farther than its own,
// so it meets no other row. It stops where it would leave the region. The
// points added are marked in `spur`.
void spur_ridges(const ExtendedGuide& eg, float level_mm, std::vector<Vec2>& line, std::vector<char>& spur, float sp,
                 const Rings& rings, objects::FillRule rule) {
  constexpr float kNarrow = 0.4f;  // the sine of half the V's angle below which it gets a spur
  std::vector<Vec2> out;
  spur.clear();
  // A line thinner than a spacing across (the last level round a ridge,
  // a sliver whose sides lie almost on it) covers its own V's: a spur
  // there would run the ridge's length over its own sides and those of
  // the spur from its other end.
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (Vec2 q : line) {
    x0 = std::fmin(x0, q.x);
    y0 = std::fmin(y0, q.y);
    x1 = std::fmax(x1, q.x);
    y1 = std::fmax(y1, q.y);
  }
  if (std::fmin(x1 - x0, y1 - y0) < sp) {
    spur.assign(line.size(), 0);
    return;
  }
  for (std::size_t j = 0; j < line.size(); ++j) {
    out.push_back(line[j]);
    spur.push_back(0);
    if (j == 0 || j + 1 >= line.size()) continue;
    const Vec2 p = line[j], u = line[j - 1], v = line[j + 1];
    const float lu = distance(p, u), lv = distance(p, v);
    if (!(lu > 0.05f * sp && lv > 0.05f * sp)) continue;
    const Vec2 d_in = (p - u) / lu, d_out = (v - p) / lv;
    const float sine = std::sqrt(std::fmax(0.0f, 0.5f * (1.0f + dot(d_in, d_out))));
    if (!(sine < kNarrow)) continue;
    const Vec2 open = d_out - d_in;
    const float ol = ::geom::length(open);
    if (!(ol > 1e-6f)) continue;
    const Vec2 dir = open / ol;
    // Both arms on one side of the guide, and every point of the spur
    // between this level and the next on that side.
    std::size_t near = 0;
    const float side_in = project(eg, (p + u) * 0.5f, near).offset, side_out = project(eg, (p + v) * 0.5f, near).offset;
    if ((side_in >= 0.0f) != (side_out >= 0.0f)) continue;
    auto between = [&](Vec2 q) {
      const float o = project(eg, q, near).offset;
      return (o >= 0.0f) == (side_in >= 0.0f) && std::fabs(o) >= level_mm - 0.05f * sp &&
             std::fabs(o) <= level_mm + 0.9f * sp;
    };
    // Along a straight-armed V the next level's point lies sp / sine on;
    // where the arms bend apart it lies farther, so the spur runs on while
    // it stays nearer to the guide than the next level by a tenth of a
    // spacing.
    const float want = 40.0f * sp;
    float len = 0.0f;
    const float probe = 0.25f * sp;
    while (len + probe <= want && region_contains(rings, rule, p + dir * (len + probe)) &&
           between(p + dir * (len + probe)))
      len += probe;
    if (len < 0.5f * sp) continue;
    out.push_back(p + dir * len);
    out.push_back(p);
    spur.push_back(1);
    spur.push_back(1);
  }
  line = std::move(out);
}

// The pieces of the closed level lines inside the region; with `join`,
// those that meet at a line's first point (where it was opened to be
// clipped) are joined.
std::vector<CPath> clip_level(const CPaths& lines, const CPaths& region, ClipperLib::PolyFillType rule, bool join) {
  ClipperLib::Clipper clip;
  clip.AddPaths(region, ClipperLib::ptClip, true);
  CPaths open;
  open.reserve(lines.size());
  for (const CPath& c : lines) {
    if (c.size() < 2) continue;
    open.push_back(c);
    open.back().push_back(c.front());
  }
  clip.AddPaths(open, ClipperLib::ptSubject, false);
  ClipperLib::PolyTree tree;
  clip.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, rule);
  CPaths pieces;
  ClipperLib::OpenPathsFromPolyTree(tree, pieces);
  // A piece ending where another begins (the point a closed line was opened
  // at) is one stretch of the line.
  auto same = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) { return a.X == b.X && a.Y == b.Y; };
  if (!join) return pieces;
  for (const CPath& c : lines) {
    if (c.size() < 2) continue;
    std::size_t ends = pieces.size(), starts = pieces.size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].size() < 2) continue;
      if (ends == pieces.size() && same(pieces[i].back(), c.front())) ends = i;
      else if (starts == pieces.size() && same(pieces[i].front(), c.front())) starts = i;
    }
    if (ends == pieces.size() || starts == pieces.size() || ends == starts) continue;
    pieces[ends].insert(pieces[ends].end(), pieces[starts].begin() + 1, pieces[starts].end());
    pieces[starts].clear();
  }
  return pieces;
}

float row_distance(const GuidedRow& row, Vec2 p) {
  if (row.points.size() == 1) return distance(row.points[0], p);
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 1; i < row.points.size(); ++i)
    best = std::fmin(best, distance(p, closest_on_segment(p, row.points[i - 1], row.points[i])));
  return best;
}

}  // namespace

std::vector<GuidedRow> level_rows(const Rings& rings, const ExtendedGuide& eg, const GuidedSettings& s) {
  std::vector<GuidedRow> rows;
  const float sp = at_least(s.spacing_mm, 0.1f);
  const float h = at_least(s.stitch_mm, 1.0f);
  if (!std::isfinite(eg.total) || eg.e.size() < 2) return rows;

  // The offsets the region reaches, taken along its edges and not only at
  // its corners: the middle of a long edge can lie nearer to a bent guide
  // (or farther from it) than either end. The samples lie at most `step`
  // apart, and the offset changes no faster than the position, so the range
  // is widened by one step.
  const float perimeter = rings_perimeter(rings);
  const float step = std::fmax(std::fmin(h, 10.0f), perimeter / 4096.0f);
  float o_min = std::numeric_limits<float>::infinity(), o_max = -o_min;
  double extent = 0.0;
  std::size_t near = 0;  // the samples are taken in order along the edges and the grid's rows
  auto take = [&](Vec2 p) {
    const float o = project(eg, p, near).offset;
    o_min = std::fmin(o_min, o);
    o_max = std::fmax(o_max, o);
  };
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
      extent = std::fmax(extent, std::fmax(std::fabs(a.x), std::fabs(a.y)));
      take(a);
      const std::uint64_t n = ceil_capped(distance(a, b) / step, 4096);
      for (std::uint64_t k = 1; k < n; ++k) take(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
    }
  }
  // Inside a closed guide (or between two of its arms) the distance is
  // largest away from the outline: a grid over the region's box, each of
  // its points within half a cell's diagonal of every point of its cell,
  // bounds it there.
  const boundary::Box box = boundary::rings_box(rings);
  const float x0 = box.min_x, y0 = box.min_y, x1 = box.max_x, y1 = box.max_y;
  const float cell = std::fmax(step, std::fmax(x1 - x0, y1 - y0) / 64.0f);
  const std::uint64_t cols = ceil_capped((x1 - x0) / cell, 64) + 1, lines_y = ceil_capped((y1 - y0) / cell, 64) + 1;
  for (std::uint64_t j = 0; j < lines_y; ++j)
    for (std::uint64_t i = 0; i < cols; ++i)
      take({std::fmin(x1, x0 + cell * static_cast<float>(i)), std::fmin(y1, y0 + cell * static_cast<float>(j))});
  if (!(o_max >= o_min)) return rows;
  const float margin = std::isfinite(step) ? std::fmax(step, 0.75f * cell) : 0.0f;
  const std::int32_t k_lo = sat_i32(std::floor((o_min - 0.5f * sp - margin) / sp));
  const std::int32_t k_hi = sat_i32(std::ceil((o_max + 0.5f * sp + margin) / sp));
  if (k_hi < k_lo) return rows;
  const std::int64_t levels = std::max<std::int64_t>(k_hi, -std::int64_t{k_lo});
  // The work is about the levels times the points of the guide and of the
  // region clipped at each; and the rows may not hold more needles than a
  // fill sews.
  std::uint64_t edges = 0;
  for (const auto& ring : rings) edges += ring.size();
  if (static_cast<std::uint64_t>(levels + 1) * (eg.e.size() + edges) > kMaxRowSamples / 4) return rows;
  {
    double area = 0.0;
    for (const auto& ring : rings)
      for (std::size_t i = 0, n = ring.size(); i < n; ++i)
        area += static_cast<double>(ring[i].x) * ring[(i + 1) % n].y - static_cast<double>(ring[(i + 1) % n].x) * ring[i].y;
    if (!(std::fabs(area) * 0.5 / (static_cast<double>(sp) * h) <= static_cast<double>(parallel::kMaxStitches))) return rows;
  }

  for (Vec2 p : eg.e) extent = std::fmax(extent, std::fmax(std::fabs(p.x), std::fabs(p.y)));
  extent += static_cast<double>(levels + 1) * sp;
  if (!std::isfinite(extent)) return rows;
  Frame f;
  f.scale = std::fmin(kScale, kFastRange / std::fmax(extent, 1.0));
  CPaths region;
  for (const auto& ring : rings) region.push_back(f.path(ring));
  const auto rule = s.fill_rule == objects::FillRule::NonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;

  // A closed guide is offset with its first segment once more at its end,
  // so that its two butt ends leave no notch in the levels at the seam (the
  // projection onto it keeps the closed line).
  auto line_path = [&](const std::vector<Vec2>& line) {
    CPath out = f.path(line);
    if (eg.closed && line.size() > 2) out.push_back(out[1]);
    return out;
  };
  ClipperLib::ClipperOffset offset;
  offset.ArcTolerance = kArcTolerance * f.scale;
  offset.AddPath(line_path(eg.e), ClipperLib::jtRound, ClipperLib::etOpenButt);
  std::uint64_t points = 0;
  CPaths lines, batch, alone;  // a level's lines: opened outside the region's box, or lying over it
  std::vector<Vec2> line;
  std::vector<char> spurs;
  // The region's box in Clipper's units: a closed level line is opened at
  // a point outside it, so that no piece of it inside runs through the
  // point it was opened at.
  ClipperLib::cInt bx0 = std::numeric_limits<ClipperLib::cInt>::max(), by0 = bx0;
  ClipperLib::cInt bx1 = std::numeric_limits<ClipperLib::cInt>::min(), by1 = bx1;
  for (const CPath& r : region)
    for (const auto& q : r) {
      bx0 = std::min(bx0, q.X);
      by0 = std::min(by0, q.Y);
      bx1 = std::max(bx1, q.X);
      by1 = std::max(by1, q.Y);
    }
  auto sew_pieces = [&](const CPaths& pieces) {
    for (const CPath& piece : pieces) {
      if (piece.size() < 2) continue;
      points += piece.size();
      if (points > kMaxRowSamples) return false;
      line.clear();
      for (const auto& q : piece) {
        const Vec2 v = f.from(q);
        if (line.empty() || distance(v, line.back()) > 1e-5f) line.push_back(v);
      }
      if (line.size() < 2) continue;
      // Which level the piece lies on: its distance from the guide in
      // spacings (levels lie a spacing apart, row 0 on the guide).
      const float o = std::fabs(project(eg, (line[0] + line[1]) * 0.5f).offset);
      const std::int64_t level = static_cast<std::int64_t>(std::llround(o / sp));
      const bool row_zero = level == 0;
      if (row_zero)
        spurs.assign(line.size(), 0);
      else
        spur_ridges(eg, static_cast<float>(level) * sp, line, spurs, sp, rings, s.fill_rule);
      add_rows(eg, line, spurs, level, row_zero, sp, k_lo, k_hi, rows);
    }
    return true;
  };
  auto flush = [&]() {
    const bool ok = (batch.empty() || sew_pieces(clip_level(batch, region, rule, false))) &&
                    (alone.empty() || sew_pieces(clip_level(alone, region, rule, true)));
    batch.clear();
    alone.clear();
    return ok;
  };
  // Away from the guide the levels are offset from the guide simplified at
  // an eighth of a spacing (at most 0.05 mm), and, once they lie 30 mm out
  // and farther than half the radius of the guide's tightest bend, at a
  // quarter (at most 0.1 mm), each from the one before: levels offset from
  // one line keep their spacing exactly, each step to a coarser line moves
  // a level by at most its tolerance, and the work of the many small
  // stretches that cross one another on the inner side of every bend is
  // saved (there, past half a bend's radius, the offset stretches of the
  // guide's points lie at least twice as close as the points and pile onto
  // one another; past the radius their crossings grow with the square of
  // the points). Past the tightest bend's radius (and 60 mm), where those
  // crossings grow fastest, the line is simplified once more (see
  // kFarTolerance). Closer in, or under a gentle guide, the finer line is
  // kept: rows along the coarser one cost the links of a detailed outline
  // more.
  const std::vector<Vec2> mid_line = ::boolean::simplify_chain(eg.e, std::fmin(0.05, 0.125 * static_cast<double>(sp)));
  double tightest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i + 1 < mid_line.size(); ++i) {
    // The radius of the circle through three consecutive points.
    const Vec2 a = mid_line[i - 1], b = mid_line[i], c = mid_line[i + 1];
    const double twice_area = std::fabs(static_cast<double>(cross(b - a, c - a)));
    const double r = static_cast<double>(distance(a, b)) * distance(b, c) * distance(c, a) / std::fmax(2.0 * twice_area, 1e-30);
    tightest = std::fmin(tightest, r);
  }
  ClipperLib::ClipperOffset coarse, coarser, coarsest;
  coarse.ArcTolerance = offset.ArcTolerance;
  coarse.AddPath(line_path(mid_line), ClipperLib::jtRound, ClipperLib::etOpenButt);
  coarser.ArcTolerance = offset.ArcTolerance;
  const std::vector<Vec2> far_line = ::boolean::simplify_chain(mid_line, std::fmin(0.1, 0.25 * static_cast<double>(sp)));
  coarser.AddPath(line_path(far_line), ClipperLib::jtRound, ClipperLib::etOpenButt);
  coarsest.ArcTolerance = offset.ArcTolerance;
  coarsest.AddPath(line_path(::boolean::simplify_chain(far_line, std::fmin(kFarTolerance, kFarShare * static_cast<double>(sp)))),
                   ClipperLib::jtRound, ClipperLib::etOpenButt);
  constexpr double kFineReach = 5.0, kCoarseReach = 30.0;  // mm
  const std::int64_t levels_per_clip = std::clamp<std::int64_t>(static_cast<std::int64_t>(edges / 300), 1, 8);
  // No level farther out than this meets the region.
  const double reach = std::fmax(std::fabs(static_cast<double>(o_min)), std::fabs(static_cast<double>(o_max))) + margin;
  for (std::int64_t level = 0; level <= levels; ++level) {
    const bool row_zero = level == 0;
    if (row_zero && !(k_lo <= 0 && k_hi >= 0)) continue;
    // One offset of the guide per level, never an offset of an offset.
    const double d = row_zero ? kRowZero : static_cast<double>(level) * static_cast<double>(sp);
    if (d > reach) break;
    (d <= kFineReach                                ? offset
     : d <= std::fmax(kCoarseReach, 0.5 * tightest) ? coarse
     : d <= std::fmax(2.0 * kCoarseReach, tightest) ? coarser
                                                    : coarsest)
        .Execute(lines, d * f.scale);
    for (CPath& c : lines) {
      if (c.size() < 2) continue;
      const auto out = std::find_if(c.begin(), c.end(), [&](const ClipperLib::IntPoint& q) {
        return q.X < bx0 || q.X > bx1 || q.Y < by0 || q.Y > by1;
      });
      if (out == c.end()) {
        // Wholly over the region's box (a ring inside a closed guide): its
        // pieces meeting where it was opened are joined, so it is clipped
        // with others of its kind.
        alone.push_back(std::move(c));
        continue;
      }
      std::rotate(c.begin(), out, c.end());
      batch.push_back(std::move(c));
    }
    // A few levels are clipped at a time: each pass over the region's
    // edges serves them all, while the pass's work grows with the lines it
    // holds side by side.
    if (level % levels_per_clip == levels_per_clip - 1 && !flush()) return {};
  }
  if (!flush()) return {};
  std::stable_sort(rows.begin(), rows.end(), [](const GuidedRow& a, const GuidedRow& b) {
    return a.row < b.row || (a.row == b.row && a.positions.front() < b.positions.front());
  });
  return rows;
}

RowPoint nearest_on(const GuidedRow& row, Vec2 p) {
  RowPoint best;
  for (std::size_t i = 1; i < row.points.size(); ++i) {
    const Vec2 q = closest_on_segment(p, row.points[i - 1], row.points[i]);
    const float dd = distance(p, q);
    if (dd < best.distance) best = {q, i - 1, dd};
  }
  return best;
}

}  // namespace detail

std::vector<GuidedRow> guided_rows(const Rings& rings, const std::vector<Vec2>& guide, const GuidedSettings& s) {
  const Rings kept = sewable_rings(rings, s.fill_rule);
  if (kept.empty() || guide.size() < 2) return {};
  return detail::level_rows(kept, detail::extend(kept, guide), s);
}

std::optional<std::size_t> nearest_row(const std::vector<GuidedRow>& rows, Vec2 p) {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float d = detail::row_distance(rows[i], p);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

}  // namespace stitches::fill::guided
