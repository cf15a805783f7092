#include "algo/stitches/fill/boundary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stitches::fill::boundary {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Upper bound on the points of one route, so that hostile coordinates cannot
// exhaust memory.
constexpr std::size_t kMaxRoutePoints = 1u << 20;

inline void grow(Box& b, Vec2 p) {
  b.min_x = std::fmin(b.min_x, p.x);
  b.min_y = std::fmin(b.min_y, p.y);
  b.max_x = std::fmax(b.max_x, p.x);
  b.max_y = std::fmax(b.max_y, p.y);
}

}  // namespace

float box_distance(const Box& b, Vec2 q) {
  const float dx = std::fmax(std::fmax(b.min_x - q.x, 0.0f), q.x - b.max_x);
  const float dy = std::fmax(std::fmax(b.min_y - q.y, 0.0f), q.y - b.max_y);
  return std::sqrt(dx * dx + dy * dy);
}

Boundary Boundary::build(const std::vector<std::vector<Vec2>>& rings) {
  Boundary out;
  out.rings.reserve(rings.size());
  for (const auto& pts : rings) {
    BoundaryRing r;
    r.points = pts;
    r.bounds = {kInf, kInf, -kInf, -kInf};
    const std::size_t n = pts.size();
    r.arc.reserve(n + 1);
    r.boxes.reserve((n + 31) / 32);
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
      const Vec2 a = pts[k];
      const Vec2 b = pts[(k + 1) % n];
      r.arc.push_back(sum);
      sum += ::geom::distance(a, b);
      if (k % 32 == 0) {
        r.boxes.push_back({kInf, kInf, -kInf, -kInf});
      }
      grow(r.boxes.back(), a);
      grow(r.boxes.back(), b);
      grow(r.bounds, a);
    }
    r.arc.push_back(sum);
    out.rings.push_back(std::move(r));
  }
  return out;
}

void BoundaryRing::nearest_in_box(std::size_t g, Vec2 q, Candidate& best) const {
  const std::size_t n = points.size();
  const std::size_t end = std::min(32 * g + 32, n);
  for (std::size_t a = 32 * g; a < end; ++a) {
    const Vec2 pa = points[a];
    const Vec2 d = points[(a + 1) % n] - pa;
    const float w = d.x * d.x + d.y * d.y;
    float t = 0.0f;
    if (!(w < 1e-12f)) t = std::clamp(((q.x - pa.x) * d.x + (q.y - pa.y) * d.y) / w, 0.0f, 1.0f);
    const Vec2 c = pa + d * t;
    const float ex = q.x - c.x, ey = q.y - c.y;
    const float d2 = ex * ex + ey * ey;
    if (d2 < best.dist2) best = {c, d2, arc[a] + std::sqrt(w) * t};
  }
}

std::pair<float, Vec2> BoundaryRing::nearest(Vec2 q) const {
  if (boxes.empty()) return {0.0f, q};
  std::size_t g = 0;
  float gd = box_distance(boxes[0], q);
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    const float d = box_distance(boxes[i], q);
    if (d < gd) {
      gd = d;
      g = i;
    }
  }
  const Candidate seed{points[0], kInf, 0.0f};
  Candidate best = seed;
  nearest_in_box(g, q, best);
  const float reach = std::sqrt(best.dist2) + 0.001f;
  best = seed;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (box_distance(boxes[i], q) <= reach) nearest_in_box(i, q, best);
  }
  return {best.arc, best.point};
}

Vec2 BoundaryRing::point_at(float s) const {
  const std::size_t n = points.size();
  if (n == 0) return {};
  // Smallest i with s <= arc[i + 1] + 0.000001 (arc is non-decreasing).
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (s <= arc[mid + 1] + 0.000001f) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  const std::size_t i = lo;
  if (i >= n) return points[0];
  const Vec2 a = points[i];
  const Vec2 b = points[(i + 1) % n];
  const float len = ::geom::distance(a, b);
  if (len < 1e-12f) return a;
  const float t = std::clamp((s - arc[i]) / len, 0.0f, 1.0f);
  return a + (b - a) * t;
}

std::optional<BoundaryRoute> travel_along_boundary(const Boundary& boundary, Vec2 from, Vec2 to,
                                                   float max_step, bool always) {
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < boundary.rings.size(); ++i) {
    if (boundary.rings[i].points.size() >= 2) candidates.push_back(i);
  }
  if (candidates.empty()) return std::nullopt;
  auto cost_bound = [&](const BoundaryRing& r) {
    return box_distance(r.bounds, from) + box_distance(r.bounds, to);
  };
  std::size_t r0 = candidates[0];
  float r0_cost = cost_bound(boundary.rings[r0]);
  for (std::size_t c : candidates) {
    const float b = cost_bound(boundary.rings[c]);
    if (b < r0_cost) {
      r0_cost = b;
      r0 = c;
    }
  }
  const auto f0 = boundary.rings[r0].nearest(from);
  const auto t0 = boundary.rings[r0].nearest(to);
  const float bound = ::geom::distance(from, f0.second) + ::geom::distance(to, t0.second) + 0.002f;

  const BoundaryRing* chosen = nullptr;
  float best_cost = 0.0f;
  std::pair<float, Vec2> pf, pt;
  for (std::size_t c : candidates) {
    const BoundaryRing& r = boundary.rings[c];
    if (bound < cost_bound(r)) continue;
    const auto f = r.nearest(from);
    const auto t = r.nearest(to);
    const float cost = ::geom::distance(from, f.second) + ::geom::distance(to, t.second);
    if (!chosen || cost < best_cost) {
      chosen = &r;
      best_cost = cost;
      pf = f;
      pt = t;
    }
  }
  if (!chosen) return std::nullopt;

  const float p = chosen->perimeter();
  if (!(p >= 0.000001f)) return std::nullopt;
  const float sf = pf.first, st = pt.first;
  const float fwd = sf <= st ? st - sf : st - sf + p;
  const float back = p - fwd;
  const float w = std::fmin(fwd, back);
  if (!always && (w >= 0.6f * p || w > 2.0f * ::geom::distance(from, to))) return std::nullopt;

  const float step = std::fmax(max_step, 0.1f);
  const bool forward = fwd <= back;
  BoundaryRoute route{pf.second, {}, pt.second};
  for (float k = step; k < w && route.points.size() < kMaxRoutePoints; k += step) {
    const float s = forward ? std::fmod(sf + k, p) : std::fmod(std::fmod(sf - k, p) + p, p);
    route.points.push_back(chosen->point_at(s));
    if (k + step == k) break;  // the step no longer advances at this magnitude
  }
  return route;
}

}  // namespace stitches::fill::boundary
