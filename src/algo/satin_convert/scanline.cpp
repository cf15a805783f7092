/*
 * Finds the stretches of a horizontal line that lie inside closed polygons. Each edge becomes at
 * most one crossing with an x and a direction; the crossings of all polygons are pooled, sorted by
 * x and swept from left to right into spans.
 */
#include "algo/satin_convert/scanline.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace satin_convert {

namespace {

// Key that orders floats by the IEEE-754 total order (-NaN < -inf < ... < -0
// < +0 < ... < +inf < +NaN) as signed integers.
std::int32_t total_order_key(float f) {
  auto bits = std::bit_cast<std::int32_t>(f);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

}  // namespace

Crossing edge_crossing(objects::Vec2 a, objects::Vec2 b, float y) {
  int dir = 0;
  // The lower end counts and the upper does not, so an outline passing through a vertex crosses
  // once there. Horizontal edges match neither case, which keeps the division below from a zero
  // height.
  if (a.y <= y && y < b.y) {
    dir = 1;
  } else if (b.y <= y && y < a.y) {
    dir = -1;
  } else {
    return {};
  }
  return {a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y)), dir};
}

std::vector<Span> scanline_spans(const std::vector<std::vector<objects::Vec2>>& polygons, float y,
                                 bool non_zero) {
  std::vector<Crossing> crossings;
  for (const auto& poly : polygons) {
    const std::size_t n = poly.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const Crossing c = edge_crossing(poly[i], poly[(i + 1) % n], y);
      if (c.dir != 0) crossings.push_back(c);
    }
  }
  return spans_from_crossings(std::move(crossings), non_zero);
}

std::vector<Span> spans_from_crossings(std::vector<Crossing> crossings, bool non_zero) {
  std::stable_sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) {
    return total_order_key(l.x) < total_order_key(r.x);
  });

  std::vector<Span> spans;
  int winding = 0;
  const std::size_t m = crossings.size();
  for (std::size_t k = 1; k <= m; ++k) {
    winding += crossings[k - 1].dir;
    // Crossings at 0, 2, 8, 10 with directions 1, 1, -1, -1 give 0-2, 2-8 and 8-10 under non-zero,
    // left unmerged, but only 0-2 and 8-10 under even-odd.
    const bool inside = non_zero ? winding != 0 : (k % 2) == 1;
    if (inside && k < m && crossings[k].x - crossings[k - 1].x > 1e-6f) {
      spans.push_back({crossings[k - 1].x, crossings[k].x});
    }
  }
  return spans;
}

}  // namespace satin_convert
