#pragma once
// Shapes the fill tests share: a donut, a five-pointed star and a large
// rectangle, each with the extent of the raster that measures it.

#include <cmath>
#include <vector>

#include "support/fill_quality.h"

namespace fill_test {

struct TestShape {
  const char* name;
  std::vector<std::vector<Vec2>> rings;
  float width;   // the shape lies in [0, width] x [0, height]
  float height;
  float raster;  // raster step of the coverage measure
};

inline std::vector<Vec2> star_ring(Vec2 c, float outer, float inner) {
  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float a = 0.62831853f * static_cast<float>(i) + 1.5707963f;
    const float r = i % 2 == 0 ? outer : inner;
    star.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return star;
}

// A block letter E, 18 x 26 mm with 4 mm arms, and a letter C of the same
// size and stroke.
inline std::vector<Vec2> letter_e_ring() {
  return {{2, 2}, {20, 2}, {20, 6}, {7, 6}, {7, 13}, {17, 13}, {17, 17}, {7, 17}, {7, 24}, {20, 24}, {20, 28}, {2, 28}};
}
inline std::vector<Vec2> letter_c_ring() {
  return {{2, 2}, {20, 2}, {20, 6}, {7, 6}, {7, 24}, {20, 24}, {20, 28}, {2, 28}};
}

// A regular polygon of n corners, the first at angle 0.
inline std::vector<Vec2> regular_ring(Vec2 c, float r, int n) { return circle(c, r, n, false); }

// A guide that bends both ways: one sine period across the shape's width
// plus 5 mm each side, through the middle of its height, its amplitude
// 0.15 x the height; 400 points.
inline std::vector<Vec2> wave_guide(const std::vector<std::vector<Vec2>>& rings) {
  const RingBox b = ring_box(rings);
  const float x0 = b.x0 - 5.0f, span = b.x1 - b.x0 + 10.0f;
  const float amp = 0.15f * (b.y1 - b.y0), mid = 0.5f * (b.y0 + b.y1);
  std::vector<Vec2> g;
  for (int i = 0; i < 400; ++i) {
    const float f = static_cast<float>(i) / 399.0f;
    g.push_back({x0 + span * f, mid + amp * std::sin(6.2831853f * f)});
  }
  return g;
}

inline std::vector<TestShape> test_shapes() {
  return {{"donut", {circle({15, 15}, 12, 192, false), circle({15, 15}, 5, 96, true)}, 32, 32, 0.05f},
          {"star", {star_ring({15, 15}, 14, 6)}, 32, 32, 0.05f},
          {"rectangle 300 x 200", {rect_ring(0, 0, 300, 200)}, 300, 200, 0.5f}};
}

// Stitches that lie outside the region by more than `slack` (outside and
// clear of every edge by that much).
inline std::size_t points_outside(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                                  const std::vector<Stitch>& st, float slack) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  std::size_t n = 0;
  for (const Stitch& s : st) n += (!index.contains(pos(s)) && index.is_clear(pos(s), slack)) ? 1 : 0;
  return n;
}

inline bool all_finite(const std::vector<Stitch>& st) {
  for (const Stitch& s : st)
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return false;
  return true;
}

}  // namespace fill_test
