#pragma once
// Measures of stitches against the shape they fill: how far a needle or a
// stitch strays outside it, and how far a needle lies from its outline.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "algo/stitches/edge_index.h"

namespace shape_test {

using objects::Vec2;
using stitches::edges::EdgeIndex;

// Distance from p to the nearest edge of the shape's outline.
inline float distance_to_outline(const EdgeIndex& shape, Vec2 p) {
  float best = std::numeric_limits<float>::infinity();
  for (const auto& e : shape.edges) {
    const Vec2 d = e.b - e.a;
    const float w = d.x * d.x + d.y * d.y;
    const float t = w < 1e-12f ? 0.0f : std::clamp(((p.x - e.a.x) * d.x + (p.y - e.a.y) * d.y) / w, 0.0f, 1.0f);
    best = std::min(best, std::hypot(p.x - (e.a.x + t * d.x), p.y - (e.a.y + t * d.y)));
  }
  return best;
}

// How far the straight stitch from a to b goes outside the shape: the
// largest outline distance of its samples (every 0.02 mm) that lie outside.
inline float outside_by(const EdgeIndex& shape, Vec2 a, Vec2 b) {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  const int n = std::max(1, static_cast<int>(std::ceil(len / 0.02f)));
  float worst = 0.0f;
  for (int k = 0; k <= n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n);
    const Vec2 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    if (!shape.contains(p)) worst = std::max(worst, distance_to_outline(shape, p));
  }
  return worst;
}

}  // namespace shape_test
