#pragma once
// The largest bare patch a fill leaves: the biggest connected piece of the
// region (raster points more than `depth` inside its outline) that no top
// stitch comes within `reach` of. For lanes a spacing apart, half the
// spacing as the reach: a stripe where two lanes drift apart counts, as a
// tip or a corner that no lane reaches does.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"

namespace fill_test {

inline float largest_bare_patch(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                                const std::vector<Stitch>& st, float reach, float depth, float raster) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  const RingBox b = ring_box(rings);
  const auto nx = static_cast<std::int64_t>(std::ceil((b.x1 - b.x0) / raster));
  const auto ny = static_cast<std::int64_t>(std::ceil((b.y1 - b.y0) / raster));
  if (nx <= 0 || ny <= 0) return 0.0f;
  auto centre = [&](std::int64_t i, std::int64_t j) {
    return Vec2{b.x0 + (static_cast<float>(i) + 0.5f) * raster, b.y0 + (static_cast<float>(j) + 0.5f) * raster};
  };
  // Every raster point within reach of a top stitch, stamped stitch by stitch.
  std::vector<std::uint8_t> state(static_cast<std::size_t>(nx * ny), 0);  // 1 covered, 2 bare, 3 counted
  const std::vector<Stitch> top = top_stitches(st);
  for (std::size_t k = 1; k < top.size(); ++k) {
    if (top[k].jump) continue;
    const Vec2 a = pos(top[k - 1]), c = pos(top[k]);
    const auto i0 = std::max<std::int64_t>(0, static_cast<std::int64_t>((std::fmin(a.x, c.x) - reach - b.x0) / raster));
    const auto i1 = std::min<std::int64_t>(nx - 1, static_cast<std::int64_t>((std::fmax(a.x, c.x) + reach - b.x0) / raster));
    const auto j0 = std::max<std::int64_t>(0, static_cast<std::int64_t>((std::fmin(a.y, c.y) - reach - b.y0) / raster));
    const auto j1 = std::min<std::int64_t>(ny - 1, static_cast<std::int64_t>((std::fmax(a.y, c.y) + reach - b.y0) / raster));
    const Vec2 d = c - a;
    const float w = d.x * d.x + d.y * d.y;
    for (std::int64_t j = j0; j <= j1; ++j)
      for (std::int64_t i = i0; i <= i1; ++i) {
        const Vec2 p = centre(i, j);
        const float t = w < 1e-12f ? 0.0f : std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / w, 0.0f, 1.0f);
        if (dist(p, a + d * t) <= reach) state[static_cast<std::size_t>(j * nx + i)] = 1;
      }
  }
  for (std::int64_t j = 0; j < ny; ++j)
    for (std::int64_t i = 0; i < nx; ++i) {
      std::uint8_t& s = state[static_cast<std::size_t>(j * nx + i)];
      const Vec2 p = centre(i, j);
      if (s == 0 && index.contains(p) && index.is_clear(p, depth)) s = 2;
    }
  std::size_t best = 0;
  std::vector<std::int64_t> stack;
  for (std::int64_t start = 0; start < nx * ny; ++start) {
    if (state[static_cast<std::size_t>(start)] != 2) continue;
    std::size_t count = 0;
    state[static_cast<std::size_t>(start)] = 3;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::int64_t c = stack.back();
      stack.pop_back();
      ++count;
      const std::int64_t i = c % nx, j = c / nx;
      const std::int64_t next[4] = {i > 0 ? c - 1 : c, i + 1 < nx ? c + 1 : c, j > 0 ? c - nx : c, j + 1 < ny ? c + nx : c};
      for (std::int64_t q : next)
        if (state[static_cast<std::size_t>(q)] == 2) {
          state[static_cast<std::size_t>(q)] = 3;
          stack.push_back(q);
        }
    }
    best = std::max(best, count);
  }
  return static_cast<float>(best) * raster * raster;
}

}  // namespace fill_test
