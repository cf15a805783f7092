#pragma once
// Small builders shared by the stitch-engine tests.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/objects/path.h"
#include "model/stitches/records.h"

namespace stitches_test {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;

// A straight cubic with its handles at one and two thirds.
inline CubicSegment line(Vec2 a, Vec2 b) {
  return {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b};
}

// An open or closed path through the given points, one straight segment per leg
// (a closed path gets the closing leg back to the first point).
inline Subpath polyline_path(const std::vector<Vec2>& pts, bool closed) {
  Subpath sp;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) sp.segments.push_back(line(pts[i], pts[i + 1]));
  if (closed && pts.size() >= 2) sp.segments.push_back(line(pts.back(), pts.front()));
  sp.closed = closed;
  return sp;
}

inline Subpath square_path(float x0, float y0, float side) {
  return polyline_path({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}}, true);
}

// A closed polygon ring (no repeated first point).
inline std::vector<Vec2> rect_ring(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Stitch lists equal bit for bit (coordinates by their bit patterns, so -0
// and 0 differ and NaN equals the same NaN) and flag for flag.
inline bool same_bits(const std::vector<stitches::Stitch>& a, const std::vector<stitches::Stitch>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(a[i].x) != std::bit_cast<std::uint32_t>(b[i].x) ||
        std::bit_cast<std::uint32_t>(a[i].y) != std::bit_cast<std::uint32_t>(b[i].y) ||
        a[i].jump != b[i].jump || a[i].travel != b[i].travel || a[i].stop != b[i].stop) {
      return false;
    }
  }
  return true;
}

// True when every needle has finite coordinates.
inline bool all_finite(const std::vector<stitches::Stitch>& st) {
  return std::all_of(st.begin(), st.end(),
                     [](const stitches::Stitch& s) { return std::isfinite(s.x) && std::isfinite(s.y); });
}

}  // namespace stitches_test
