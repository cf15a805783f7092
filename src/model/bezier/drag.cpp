/*
 * Geometry shared by the drags: constraining a pointer position, aligning it to nearby points, and
 * finding where it touches a path. The functions keep no state; nearest_point_on_path evaluates
 * each segment through cubic_point and reports the hit as indices plus t.
 */
#include "model/bezier/drag.h"

#include <cmath>
#include <limits>

namespace bezier {

using objects::Vec2;

Vec2 apply_axis_constraint(const AxisConstraint& c, Vec2 p) {
  if (!c.origin) return p;
  const Vec2 o = *c.origin;
  if (c.axis == Axis::X) p.y = o.y;
  if (c.axis == Axis::Y) p.x = o.x;
  // Runs after the axis lock, whose fixed coordinate has offset 0 and so stays put. With origin 1
  // and step 0.5, 2.3 has offset 1.3, or 2.6 steps, rounds to 3 and gives 2.5.
  if (c.step && *c.step > 0.0f) {
    const float h = *c.step;
    p.x = o.x + std::round((p.x - o.x) / h) * h;
    p.y = o.y + std::round((p.y - o.y) / h) * h;
  }
  return p;
}

AlignedSnap snap_to_aligned_nodes(Vec2 p, std::span<const Vec2> candidates, float tolerance) {
  AlignedSnap r{p, std::nullopt, std::nullopt};
  for (const Vec2 q : candidates) {
    const float dx = std::abs(q.x - p.x);
    if (dx <= tolerance && (!r.snap_x || std::abs(r.snap_x->x - p.x) > dx)) r.snap_x = q;
    const float dy = std::abs(q.y - p.y);
    if (dy <= tolerance && (!r.snap_y || std::abs(r.snap_y->y - p.y) > dy)) r.snap_y = q;
  }
  // Applied after the loop, so distances are measured from the unsnapped point; x and y may come
  // from different candidates.
  if (r.snap_x) r.position.x = r.snap_x->x;
  if (r.snap_y) r.position.y = r.snap_y->y;
  return r;
}

Vec2 cubic_point(const objects::CubicSegment& s, float t) {
  const float u = 1.0f - t;
  return s.p0 * (u * u * u) + s.p1 * (3.0f * u * u * t) + s.p2 * (3.0f * u * t * t) + s.p3 * (t * t * t);
}

std::optional<PathHit> nearest_point_on_path(std::span<const objects::Subpath> subpaths, Vec2 p, float radius) {
  std::optional<PathHit> best;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < subpaths.size(); ++i) {
    const auto& segs = subpaths[i].segments;
    for (std::size_t j = 0; j < segs.size(); ++j) {
      for (int k = 1; k < 64; ++k) {
        const float t = static_cast<float>(k) / 64.0f;
        const float d = distance(cubic_point(segs[j], t), p);
        if (d < radius && d < best_d) {
          best_d = d;
          best = PathHit{i, j, t};
        }
      }
    }
  }
  return best;
}

}  // namespace bezier
