#pragma once
// Measures of stitches against the shape they fill: how far a needle or a
// stitch strays outside it, how far a needle lies from its outline, and how
// much thread lies along the outline.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "model/stitches/records.h"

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

namespace shape_test {

// The length of a ring set's outline.
inline float outline_length(const std::vector<std::vector<Vec2>>& rings) {
  float len = 0.0f;
  for (const auto& r : rings)
    for (std::size_t i = 0; i < r.size(); ++i) len += std::hypot(r[(i + 1) % r.size()].x - r[i].x, r[(i + 1) % r.size()].y - r[i].y);
  return len;
}

// Thread lying on the outline: the length of sewn stitching (jumps left out,
// travel counted: it is thread too) within `reach` of an edge, as a multiple
// of the outline's length. A fill whose links run along the edge pass after
// pass scores far above 1.
inline float outline_thread(const std::vector<std::vector<Vec2>>& rings, const EdgeIndex& shape,
                            const std::vector<stitches::Stitch>& st, float reach = 0.05f) {
  constexpr float kStep = 0.02f;
  double on = 0.0;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    const Vec2 a{st[i - 1].x, st[i - 1].y}, b{st[i].x, st[i].y};
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    // Every point of the stitch lies within half its length of its middle.
    if (shape.is_clear({0.5f * (a.x + b.x), 0.5f * (a.y + b.y)}, 0.5f * len + reach)) continue;
    const int n = std::max(1, static_cast<int>(std::ceil(len / kStep)));
    for (int k = 0; k < n; ++k) {
      const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
      if (!shape.is_clear({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, reach)) on += len / static_cast<float>(n);
    }
  }
  const float total = outline_length(rings);
  return total > 0.0f ? static_cast<float>(on / total) : 0.0f;
}

}  // namespace shape_test
