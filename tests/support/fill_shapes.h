#pragma once
// Shapes the fill tests share: a donut, a five-pointed star and a large
// rectangle, each with the extent of the raster that measures it.

#include <cmath>
#include <vector>

#include "model/objects/style.h"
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

// The row fills the quality tests measure: 0.4 mm rows (the parallel one at
// 45 degrees), 3 mm stitches, none longer than 3 mm.
template <class RowStyle>
RowStyle fine_rows() {
  RowStyle s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  s.max_stitch_mm = 3.0f;
  return s;
}
inline objects::style::Parallel fine_parallel() {
  auto p = fine_rows<objects::style::Parallel>();
  p.angle_deg = 45.0f;
  return p;
}
inline objects::style::Circular fine_circular() { return fine_rows<objects::style::Circular>(); }
inline objects::style::Spiral fine_spiral() { return fine_rows<objects::style::Spiral>(); }

// A 40 x 20 mm comb: a 6 mm back with five 2 mm slots cut into it from the
// top, leaving six teeth.
inline std::vector<Vec2> comb_ring() {
  std::vector<Vec2> comb{{0, 0}, {40, 0}, {40, 20}};
  for (int t = 4; t >= 0; --t) {
    const float x = 8.0f * static_cast<float>(t);
    comb.push_back({x + 5.0f, 20});
    comb.push_back({x + 5.0f, 6});
    comb.push_back({x + 3.0f, 6});
    comb.push_back({x + 3.0f, 20});
  }
  comb.push_back({0, 20});
  return comb;
}

// The centre line of an S: three quarters of a circle of radius r turning
// left from below c, then three quarters turning right (2n + 1 points), with
// each point's left normal when asked.
inline std::vector<Vec2> s_centre_line(Vec2 c, float r, int n, std::vector<Vec2>* left = nullptr) {
  std::vector<Vec2> mid;
  for (int i = 0; i <= n; ++i) {
    const float a = 4.712389f * static_cast<float>(i) / static_cast<float>(n);
    mid.push_back({c.x + r * std::cos(a), c.y + r + r * std::sin(a)});
    if (left) left->push_back({-std::cos(a), -std::sin(a)});
  }
  for (int i = 1; i <= n; ++i) {
    const float a = 1.5707963f - 4.712389f * static_cast<float>(i) / static_cast<float>(n);
    mid.push_back({c.x + r * std::cos(a), c.y - r + r * std::sin(a)});
    if (left) left->push_back({std::cos(a), std::sin(a)});
  }
  return mid;
}

// A band `width` wide around that S.
inline std::vector<Vec2> s_band(Vec2 c, float r, float width) {
  std::vector<Vec2> left;
  const std::vector<Vec2> mid = s_centre_line(c, r, 150, &left);
  std::vector<Vec2> ring;
  for (std::size_t i = 0; i < mid.size(); ++i) ring.push_back(mid[i] - left[i] * (0.5f * width));
  for (std::size_t i = mid.size(); i-- > 0;) ring.push_back(mid[i] + left[i] * (0.5f * width));
  return ring;
}

// A polyline sampled at n points evenly spaced along its length, as the
// editor hands a drawn guide to the fills: the polyline's corners fall
// between samples.
inline std::vector<Vec2> evenly_sampled(const std::vector<Vec2>& line, int n = 400) {
  std::vector<float> at{0.0f};
  for (std::size_t i = 1; i < line.size(); ++i) at.push_back(at.back() + dist(line[i - 1], line[i]));
  std::vector<Vec2> out;
  std::size_t seg = 1;
  for (int i = 0; i < n; ++i) {
    const float len = at.back() * static_cast<float>(i) / static_cast<float>(n - 1);
    while (seg + 1 < line.size() && at[seg] < len) ++seg;
    const float span = at[seg] - at[seg - 1];
    const float f = span > 0.0f ? std::fmin(std::fmax((len - at[seg - 1]) / span, 0.0f), 1.0f) : 0.0f;
    out.push_back(line[seg - 1] + (line[seg] - line[seg - 1]) * f);
  }
  return out;
}

// A regular polygon of n corners, the first at angle 0.
inline std::vector<Vec2> regular_ring(Vec2 c, float r, int n) { return circle(c, r, n, false); }

// A guide that bends both ways: one sine period across the shape's width
// plus 5 mm each side, through the middle of its height, its amplitude
// 0.15 x the height; 400 points, or `nodes` points of the same wave (a
// polyline drawn through it).
inline std::vector<Vec2> wave_guide(const std::vector<std::vector<Vec2>>& rings, int nodes = 400) {
  const RingBox b = ring_box(rings);
  const float x0 = b.x0 - 5.0f, span = b.x1 - b.x0 + 10.0f;
  const float amp = 0.15f * (b.y1 - b.y0), mid = 0.5f * (b.y0 + b.y1);
  std::vector<Vec2> g;
  for (int i = 0; i < nodes; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(nodes - 1);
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

// What an embroiderer looks for in a fill of `rings`, in one pass: stitches
// that cross stitching sewn before them (a sewn or travel stitch properly
// crossing an earlier top stitch more than 0.2 mm from every end), needles
// outside the rings grown by `slack`, raster points more than `depth` inside
// that no top stitch passes within `reach` of (a bare wedge or stripe; the
// raster is coarser on large shapes), the longest stitch that is not a jump,
// and the jumps after the fill's first stitch.
struct FillFaults {
  std::size_t crossings = 0;
  std::size_t outside = 0;
  std::size_t bare = 0;
  float longest = 0.0f;
  std::size_t later_jumps = 0;
};
inline FillFaults fill_faults(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                              const std::vector<Stitch>& st, float depth = 0.4f, float reach = 0.3f,
                              float slack = 0.1f) {
  FillFaults f;
  f.crossings = sewn_over_sewn(st, 1).count;
  f.outside = points_outside(rings, rule, st, slack);
  const RingBox b = ring_box(rings);
  const float raster = std::fmax(0.1f, std::sqrt((b.x1 - b.x0) * (b.y1 - b.y0) / 200000.0f));
  f.bare = bare_inside(rings, rule, st, depth, reach, raster);
  f.longest = longest_sewn(st);
  f.later_jumps = jump_count(st) - (!st.empty() && st.front().jump ? 1 : 0);
  return f;
}

// A wavy blob of n nodes about c, 17 to 25 mm from it: traced artwork's
// many-node outline.
inline std::vector<Vec2> blob(Vec2 c, int n) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const float r = 20.0f + 3.0f * std::sin(5.0f * a) + 2.0f * std::cos(3.0f * a);
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

// A closed ring of n cubic segments round c, each bowed outwards by `bow`
// at its middle with sharp nodes between them, sampled `per` points a
// segment (traced artwork's scalloped outline).
inline std::vector<Vec2> bowed_ring(Vec2 c, float r, int n, float bow, int per) {
  std::vector<Vec2> pts;
  const float step = 6.2831853f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1), am = 0.5f * (a0 + a1);
    const Vec2 p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    const Vec2 out = Vec2{std::cos(am), std::sin(am)} * (bow * 4.0f / 3.0f);
    const Vec2 p1 = p0 + (p3 - p0) * (1.0f / 3.0f) + out, p2 = p0 + (p3 - p0) * (2.0f / 3.0f) + out;
    for (int k = 0; k < per; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(per), s = 1.0f - t;
      pts.push_back(p0 * (s * s * s) + p1 * (3.0f * s * s * t) + p2 * (3.0f * s * t * t) + p3 * (t * t * t));
    }
  }
  return pts;
}

using stitches_test::all_finite;

}  // namespace fill_test
