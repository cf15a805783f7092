/*
 * Computes bounding boxes for one object and for the current selection, in two different ways.
 * design_bounds takes in all the control points, so its box can be larger than the drawn curve,
 * while selection_bounds finds the true extent of each cubic. Both start from an inverted box that
 * the first point replaces, and return nothing when there was no segment or manual point to
 * measure.
 */
#include "model/objects/bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/objects/object_list.h"

namespace objects {

namespace {

float cubic_at(float p0, float p1, float p2, float p3, float t) {
  const float u = 1.0f - t;
  return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

// The range of one coordinate of the cubic over [0, 1].
void axis_range(float p0, float p1, float p2, float p3, float& lo, float& hi) {
  lo = std::min({lo, p0, p3});
  hi = std::max({hi, p0, p3});
  // Derivative k2 t^2 + k1 t + k0.
  const float k2 = 3.0f * (-p0 + 3.0f * p1 - 3.0f * p2 + p3);
  const float k1 = 6.0f * (p0 - 2.0f * p1 + p2);
  const float k0 = 3.0f * (p1 - p0);
  float roots[2];
  int count = 0;
  // Without a quadratic term the derivative has at most one root. For 0, 4, 4, 0 the terms are k2
  // = 0, k1 = -24 and k0 = 12, so t = 0.5 and the curve peaks at 3, although its control points
  // reach 4.
  if (k2 == 0.0f) {
    if (k1 != 0.0f) roots[count++] = -k0 / k1;
  } else {
    const float d = k1 * k1 - 4.0f * k2 * k0;
    if (d == 0.0f) {
      roots[count++] = -k1 / (2.0f * k2);
    } else if (d > 0.0f) {
      const float s = std::sqrt(d);
      roots[count++] = (-k1 + s) / (2.0f * k2);
      roots[count++] = (-k1 - s) / (2.0f * k2);
    }
  }
  for (int i = 0; i < count; ++i) {
    const float t = roots[i];
    // The end points are already included, so only interior roots matter; the negated test also
    // skips a NaN root.
    if (!(t > 0.0f && t < 1.0f)) continue;
    const float v = cubic_at(p0, p1, p2, p3, t);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

}  // namespace

std::optional<std::pair<Vec2, Vec2>> design_bounds(const DesignObject& object) {
  bool any = false;
  Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec2 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  auto add = [&](Vec2 p) {
    lo = Vec2{std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = Vec2{std::max(hi.x, p.x), std::max(hi.y, p.y)};
    any = true;
  };
  for (const Subpath& s : object.subpaths)
    for (const CubicSegment& g : s.segments) {
      add(g.p0);
      add(g.p1);
      add(g.p2);
      add(g.p3);
    }
  for (const ManualPoint& m : object.manual_points) add(Vec2{m.x, m.y});
  if (!any) return std::nullopt;
  return std::pair{lo, hi};
}

// Only ever grows the box, so the caller must pass in an inverted box or one that already holds
// something.
void extend_by_segment(const CubicSegment& g, Bounds& box) {
  axis_range(g.p0.x, g.p1.x, g.p2.x, g.p3.x, box.min_x, box.max_x);
  axis_range(g.p0.y, g.p1.y, g.p2.y, g.p3.y, box.min_y, box.max_y);
}

std::optional<Bounds> selection_bounds(const ObjectList& list) {
  constexpr float kMax = std::numeric_limits<float>::max();
  Bounds box{kMax, kMax, -kMax, -kMax};
  bool found = false;
  for (std::size_t i : selected_indices(list)) {
    const DesignObject& o = list.objects[i];
    for (const Subpath& s : o.subpaths)
      for (const CubicSegment& g : s.segments) {
        extend_by_segment(g, box);
        found = true;
      }
    for (const ManualPoint& m : o.manual_points) {
      box.min_x = std::min(box.min_x, m.x);
      box.min_y = std::min(box.min_y, m.y);
      box.max_x = std::max(box.max_x, m.x);
      box.max_y = std::max(box.max_y, m.y);
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return box;
}

}  // namespace objects
