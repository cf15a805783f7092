#pragma once
// Paths and measurements shared by the line-stitch tests: an open S-curve
// and a closed ring, the distance of a needle point from a path, and a path
// piece that owns its arc-length data.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/objects/object.h"
#include "model/objects/path.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/zigzag.h"
#include "model/stitches/records.h"
#include "support/stitch_helpers.h"

namespace lines_test {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;
using stitches::Stitch;

using stitches_test::line;

inline Subpath polyline(const std::vector<Vec2>& pts, bool closed = false) {
  Subpath sp;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) sp.segments.push_back(line(pts[i], pts[i + 1]));
  if (closed) sp.segments.push_back(line(pts.back(), pts.front()));
  sp.closed = closed;
  return sp;
}

// An open S: two smooth cubic bends, about 63 mm long, no sharp turn.
inline Subpath s_curve() {
  Subpath sp;
  sp.segments = {{{0, 0}, {10, 12}, {20, 12}, {30, 0}}, {{30, 0}, {40, -12}, {50, -12}, {60, 0}}};
  return sp;
}

// A closed circle of radius r round (cx, cy), counter-clockwise.
inline Subpath ring(float cx = 0.0f, float cy = 0.0f, float r = 15.0f) {
  const float k = 0.5522847f * r;
  const Vec2 c{cx, cy};
  Subpath sp;
  sp.segments = {
      {c + Vec2{r, 0}, c + Vec2{r, k}, c + Vec2{k, r}, c + Vec2{0, r}},
      {c + Vec2{0, r}, c + Vec2{-k, r}, c + Vec2{-r, k}, c + Vec2{-r, 0}},
      {c + Vec2{-r, 0}, c + Vec2{-r, -k}, c + Vec2{-k, -r}, c + Vec2{0, -r}},
      {c + Vec2{0, -r}, c + Vec2{k, -r}, c + Vec2{r, -k}, c + Vec2{r, 0}},
  };
  sp.closed = true;
  return sp;
}

// A path piece with its own arc-length data, viewed as the zigzag reads it.
struct Piece {
  Subpath path;
  stitches::ArcData arc;

  explicit Piece(Subpath sp) : path(std::move(sp)), arc(stitches::compute_arc_data(path.segments)) {}
  float total() const { return stitches::table_total(*arc.table); }
  stitches::ZigzagPath view() const {
    return {*arc.table, path.segments, *arc.starts, path.meta_nodes, path.anchor_props, path.closed};
  }
};

inline float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float l2 = objects::dot(d, d);
  float t = l2 > 0.0f ? objects::dot(p - a, d) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return objects::distance(p, a + d * t);
}

// Distance from p to the path, measured on a fine polyline of it.
inline float distance_to_path(const Subpath& sp, Vec2 p) {
  std::vector<Vec2> pts;
  for (const CubicSegment& s : sp.segments) {
    for (int i = 0; i <= 200; ++i) pts.push_back(stitches::cubic_point(s, static_cast<float>(i) / 200.0f));
  }
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) best = std::min(best, segment_distance(p, pts[i], pts[i + 1]));
  return best;
}

inline float max_distance_to_path(const Subpath& sp, const std::vector<Stitch>& st) {
  float worst = 0.0f;
  for (const Stitch& s : st) worst = std::max(worst, distance_to_path(sp, {s.x, s.y}));
  return worst;
}

// The longest sewn stitch (jumps are moves, not stitches).
inline float longest_stitch(const std::vector<Stitch>& st) {
  float worst = 0.0f;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    worst = std::max(worst, objects::distance({st[i - 1].x, st[i - 1].y}, {st[i].x, st[i].y}));
  }
  return worst;
}

using stitches_test::all_finite;

inline Vec2 at(const std::vector<Stitch>& st, std::size_t i) { return {st[i].x, st[i].y}; }

}  // namespace lines_test
