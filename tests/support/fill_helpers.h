/*
 * Turns point lists into path segments and measures finished stitch lists by their needle
 * positions and jump flags.
 */
#pragma once
// Builders and measures shared by the fill and satin tests.

#include <cmath>
#include <vector>

#include "model/objects/path.h"
#include "model/stitches/records.h"
#include "support/stitch_helpers.h"

namespace fill_test {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;
using stitches::Stitch;

using stitches_test::line;
using stitches_test::rect_ring;
using stitches_test::same_bits;

inline std::vector<CubicSegment> polyline_segments(const std::vector<Vec2>& pts) {
  std::vector<CubicSegment> segs;
  // Yields one segment fewer than there are points and does not close the path. Writing i + 1 on
  // the left keeps an empty list from wrapping the unsigned size.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) segs.push_back(line(pts[i], pts[i + 1]));
  return segs;
}

inline Subpath closed_path(const std::vector<Vec2>& pts) { return stitches_test::polyline_path(pts, true); }

inline float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline Vec2 pos(const Stitch& s) { return {s.x, s.y}; }

inline std::size_t jump_count(const std::vector<Stitch>& st) {
  std::size_t n = 0;
  for (const Stitch& s : st) n += s.jump ? 1 : 0;
  return n;
}

// The longest sewn (non-jump) stitch.
inline float longest_sewn(const std::vector<Stitch>& st) {
  float m = 0.0f;
  for (std::size_t i = 1; i < st.size(); ++i) {
    // A stitch's jump flag describes the move that ends at it, so the flag of st[i] decides
    // whether the distance from st[i - 1] counts. Travel counts as sewn here, and fewer than two
    // stitches give 0.
    if (!st[i].jump) m = std::fmax(m, dist(pos(st[i - 1]), pos(st[i])));
  }
  return m;
}

}  // namespace fill_test
