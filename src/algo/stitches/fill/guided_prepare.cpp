#include "algo/stitches/fill/guided_prepare.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "algo/boolean/polygon.h"

#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/guided_parts.h"
#include "algo/stitches/fill/rings.h"

namespace stitches::fill::guided::detail {

using ::geom::distance;
using ::geom::dot;

namespace {

// The farthest point after `from` (at most kMaxRun on) that the segment
// from `from` reaches with every point between within the tolerance.
constexpr std::size_t kMaxRun = 4096;

bool spans(const std::vector<Vec2>& line, std::size_t from, std::size_t to, float tolerance) {
  const Vec2 a = line[from], b = line[to];
  for (std::size_t k = from + 1; k < to; ++k) {
    const Vec2 p = line[k];
    if (!(distance(p, closest_on_segment(p, a, b)) <= tolerance)) return false;
  }
  return true;
}

std::size_t farthest_span(const std::vector<Vec2>& line, std::size_t from, float tolerance) {
  const std::size_t last = std::min(line.size() - 1, from + kMaxRun);
  // Steps doubling while they span, then halving back between the last
  // step that did and the first that did not.
  std::size_t good = from + 1, step = 2;
  while (from + step <= last && spans(line, from, from + step, tolerance)) {
    good = from + step;
    step *= 2;
  }
  std::size_t bad = std::min(from + step, last + 1);
  while (bad - good > 1) {
    const std::size_t mid = good + (bad - good) / 2;
    if (spans(line, from, mid, tolerance))
      good = mid;
    else
      bad = mid;
  }
  return good;
}

// The doubled area of the region the rings enclose under the fill rule is
// below `area` (the rings resolved as the clipping of the rows resolves
// them). Rings too far out to be resolved count as enclosing something.
bool encloses_less(const Rings& rings, objects::FillRule rule, double area) {
  double extent = 1.0;
  for (const auto& ring : rings)
    for (Vec2 p : ring) extent = std::fmax(extent, std::fmax(std::fabs(p.x), std::fabs(p.y)));
  if (!std::isfinite(extent)) return false;
  const double scale = std::fmin(1e4, 1e9 / extent);
  ClipperLib::Paths paths;
  for (const auto& ring : rings) {
    ClipperLib::Path path;
    path.reserve(ring.size());
    for (Vec2 p : ring) path.push_back({std::llround(p.x * scale), std::llround(p.y * scale)});
    paths.push_back(std::move(path));
  }
  const auto fill = rule == objects::FillRule::NonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
  ClipperLib::Clipper clip;
  clip.AddPaths(paths, ClipperLib::ptSubject, true);
  ClipperLib::Paths resolved;
  if (!clip.Execute(ClipperLib::ctUnion, resolved, fill, fill)) return false;
  double total = 0.0;
  for (const auto& path : resolved) total += std::fabs(ClipperLib::Area(path));
  return total / (scale * scale) < area;
}

// How near its seam a closed guide may pass elsewhere without crossing
// itself there, mm.
constexpr float kSeamClear = 0.1f;

// The places where a line crosses itself (segments not next to each other
// properly crossing), each given at its position along either strand, by
// position. Segments are swept in order of their low x, each tested
// against those whose x range it meets, up to a bound on the tests: past
// it the crossings found so far are given.
std::vector<ExtendedGuide::Crossing> self_crossings(const std::vector<Vec2>& e, const std::vector<float>& at) {
  std::vector<ExtendedGuide::Crossing> out;
  const std::size_t n = e.size();
  auto finite = [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (finite(e[i]) && finite(e[i + 1])) order.push_back(i);
  auto x_lo = [&](std::size_t i) { return std::fmin(e[i].x, e[i + 1].x); };
  std::sort(order.begin(), order.end(),
            [&](std::size_t p, std::size_t q) { return x_lo(p) < x_lo(q) || (x_lo(p) == x_lo(q) && p < q); });
  const std::uint64_t budget = 64 * std::uint64_t{n} + 1024;
  std::uint64_t tests = 0;
  std::vector<std::size_t> active;
  for (std::size_t q : order) {
    const Vec2 c = e[q], d = e[q + 1];
    std::size_t kept = 0;
    for (std::size_t k = 0; k < active.size(); ++k) {
      const std::size_t p = active[k];
      if (std::fmax(e[p].x, e[p + 1].x) < x_lo(q)) continue;
      active[kept++] = p;
      if (p + 1 == q || q + 1 == p) continue;
      if (++tests > budget) break;
      const Vec2 a = e[p], b = e[p + 1];
      const float den = ::geom::cross(b - a, d - c);
      if (!(std::fabs(den) > 0.0f)) continue;
      const float t = ::geom::cross(c - a, d - c) / den, u = ::geom::cross(c - a, b - a) / den;
      if (!(t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f)) continue;
      const Vec2 x = ::geom::lerp(a, b, t);
      out.push_back({at[p] + t * (at[p + 1] - at[p]), x});
      out.push_back({at[q] + u * (at[q + 1] - at[q]), x});
    }
    if (tests > budget) break;
    active.resize(kept);
    active.push_back(q);
  }
  std::sort(out.begin(), out.end(), [](const ExtendedGuide::Crossing& x, const ExtendedGuide::Crossing& y) {
    return std::tuple{x.position, x.at.x, x.at.y} < std::tuple{y.position, y.at.x, y.at.y};
  });
  return out;
}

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

// How far short of the guide an extension that would cross it ends, mm.
constexpr float kShortOfGuide = 1e-3f;

// The extension `ext` of the guide `line` from its end g (ext's points in
// order away from g, the far end last), ended where it first meets the
// guide: an extension laid across the guide's own turns (from the inner
// end of a spiral) would make the extended guide cross itself, and the
// level lines along it would cut through those round the turns it
// crosses. Ended on the turn it meets, it closes the guide's first round
// into a loop instead, round which the level lines inside close.
std::vector<Vec2> short_of_guide(const std::vector<Vec2>& line, bool at_front, Vec2 g, std::vector<Vec2> ext) {
  const std::size_t n = line.size();
  Vec2 from = g;
  for (std::size_t k = 0; k < ext.size(); ++k) {
    const Vec2 d = ext[k] - from;
    float first = 2.0f;
    for (std::size_t i = 1; i < n; ++i) {
      // The guide's segment at g meets the extension only at g.
      if ((at_front && i == 1) || (!at_front && i + 1 == n)) continue;
      const Vec2 p = line[i - 1], e = line[i] - p;
      const float den = ::geom::cross(d, e);
      if (den == 0.0f) continue;
      const float t = ::geom::cross(p - from, e) / den, u = ::geom::cross(p - from, d) / den;
      if (t > 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f) first = std::fmin(first, t);
    }
    if (first <= 1.0f) {
      const float len = ::geom::length(d);
      const float t = len > 0.0f ? std::fmax(0.0f, first - kShortOfGuide / len) : 0.0f;
      ext.resize(k);
      if (t > 0.0f) ext.push_back(from + d * t);
      return ext;
    }
    from = ext[k];
  }
  return ext;
}

}  // namespace

std::vector<Vec2> simplify_line(const std::vector<Vec2>& line, float tolerance) {
  if (line.size() <= 2) return line;
  std::vector<Vec2> out;
  for (std::size_t i = 0; i + 1 < line.size(); i = farthest_span(line, i, tolerance)) out.push_back(line[i]);
  out.push_back(line.back());
  return out;
}

std::vector<Vec2> simplify_ring(const std::vector<Vec2>& ring, float tolerance) {
  if (ring.size() <= 3) return ring;
  std::vector<Vec2> closed = ring;
  closed.push_back(ring.front());
  std::vector<Vec2> out = simplify_line(closed, tolerance);
  out.pop_back();
  return out;
}

Rings prepare_region(const Rings& rings, objects::FillRule rule) {
  Rings simplified;
  simplified.reserve(rings.size());
  std::vector<Vec2> finite;
  for (const auto& ring : rings) {
    // A point with no place (not a number, or infinite) bounds nothing.
    finite.clear();
    for (Vec2 p : ring)
      if (std::isfinite(p.x) && std::isfinite(p.y)) finite.push_back(p);
    simplified.push_back(simplify_ring(finite, kOutlineTolerance));
  }
  Rings kept = sewable_rings(std::move(simplified), rule);
  if (kept.empty() || encloses_less(kept, rule, kMinRingArea)) return {};
  return kept;
}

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
  // Points within kGuideTolerance of the chord between the points kept are
  // dropped: a finely sampled guide otherwise gives every level line as
  // many points again, at no gain.
  if (kept.size() > 2) kept = ::boolean::simplify_chain(kept, kGuideTolerance);
  const std::vector<Vec2>& gk = kept;
  const std::size_t m = gk.size();
  const Vec2 d0 = out.unit_or_x(gk[0] - gk[1]);
  const Vec2 d1 = out.unit_or_x(gk[m - 1] - gk[m - 2]);
  // A guide that closes on itself and crosses itself nowhere (not even
  // through its seam, as a figure of eight does) is not lengthened: its
  // level lines close round it, where straight extensions from its seam
  // would cut across every ring outside it.
  out.closed = m > 3 && distance(gk[0], gk[m - 1]) <= kGuideTolerance &&
               !crosses_itself(std::vector<Vec2>(gk.begin(), gk.end() - 1));
  for (std::size_t i = 2; out.closed && i + 2 < m; ++i)
    out.closed = distance(closest_on_segment(gk[0], gk[i], gk[i + 1]), gk[0]) > kSeamClear;
  std::vector<Vec2> head = out.closed ? std::vector<Vec2>{} : end_extension(rings, gk[0], d0, x);
  std::vector<Vec2> tail = out.closed ? std::vector<Vec2>{} : end_extension(rings, gk[m - 1], d1, x);
  // Under a guide that crosses itself nowhere (a spiral) the extensions
  // end where they would cross it; one that crosses itself already is
  // lengthened as it is.
  if (!out.closed && !crosses_itself(gk)) {
    head = short_of_guide(gk, true, gk[0], std::move(head));
    tail = short_of_guide(gk, false, gk[m - 1], std::move(tail));
  }
  out.e.reserve(m + head.size() + tail.size());
  out.e.insert(out.e.end(), head.rbegin(), head.rend());
  out.e.insert(out.e.end(), gk.begin(), gk.end());
  out.e.insert(out.e.end(), tail.begin(), tail.end());
  out.a.reserve(out.e.size());
  out.a.push_back(0.0f);
  for (std::size_t i = 1; i < out.e.size(); ++i) out.a.push_back(out.a.back() + distance(out.e[i], out.e[i - 1]));
  out.total = out.a.back();
  out.crossings = self_crossings(out.e, out.a);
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


}  // namespace stitches::fill::guided::detail
