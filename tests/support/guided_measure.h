#pragma once
// A guided fill measured as an embroiderer would look at it: rows crossing
// rows, needles off the region, the largest bare patch, the share of the
// region covered, jumps after the first stitch and the longest stitch.

#include <cmath>
#include <cstdint>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"

namespace fill_test {

// What the table measures on one fill.
struct Measured {
  std::size_t crossings = 0;     // top stitches crossing an earlier top stitch
  std::size_t outside = 0;       // needles off the region grown by 0.1 mm
  float largest_bare = 0.0f;     // mm², bare points more than 0.4 mm inside
  float covered = 0.0f;          // share of the region within 0.3 mm of thread
  std::size_t later_jumps = 0;   // jumps after the first stitch
  float longest = 0.0f;          // longest stitch that is not a jump
};

inline Measured measure_fill(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule, const std::vector<Stitch>& st) {
  Measured m;
  m.crossings = sewn_over_sewn(st, 1, 0.2f, false).count;
  m.outside = points_outside(rings, rule, st, 0.1f);
  m.longest = longest_sewn(st);
  m.later_jumps = jump_count(st) - (!st.empty() && st.front().jump ? 1 : 0);
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);

  // Coverage and bare patches on one raster of 0.1 mm.
  const SegmentGrid thread(st, 0.3f);
  const RingBox b = ring_box(rings);
  constexpr float kRaster = 0.1f;
  const auto nx = static_cast<std::size_t>(std::ceil((b.x1 - b.x0) / kRaster));
  const auto ny = static_cast<std::size_t>(std::ceil((b.y1 - b.y0) / kRaster));
  std::vector<std::uint8_t> bare(nx * ny, 0);
  std::size_t inside = 0, near = 0;
  for (std::size_t j = 0; j < ny; ++j) {
    for (std::size_t i = 0; i < nx; ++i) {
      const Vec2 p{b.x0 + (static_cast<float>(i) + 0.5f) * kRaster, b.y0 + (static_cast<float>(j) + 0.5f) * kRaster};
      if (!index.contains(p)) continue;
      ++inside;
      const bool covered = thread.within(p, 0.3f);
      near += covered ? 1 : 0;
      if (!covered && index.is_clear(p, 0.4f)) bare[j * nx + i] = 1;
    }
  }
  m.covered = inside ? static_cast<float>(near) / static_cast<float>(inside) : 0.0f;
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < bare.size(); ++start) {
    if (bare[start] != 1) continue;
    std::size_t count = 0;
    bare[start] = 2;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t c = stack.back();
      stack.pop_back();
      ++count;
      const std::size_t i = c % nx, j = c / nx;
      const std::size_t next[4] = {i > 0 ? c - 1 : c, i + 1 < nx ? c + 1 : c, j > 0 ? c - nx : c, j + 1 < ny ? c + nx : c};
      for (std::size_t n : next)
        if (bare[n] == 1) {
          bare[n] = 2;
          stack.push_back(n);
        }
    }
    m.largest_bare = std::fmax(m.largest_bare, static_cast<float>(count) * kRaster * kRaster);
  }

  return m;
}

}  // namespace fill_test
