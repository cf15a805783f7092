#pragma once
// Measures of needle drops against the lines and outlines they were made
// from: how far a drop lies from a stroke's path, and how far a fill's drop
// lies outside its outline.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/edge_index.h"
#include "model/objects/object.h"
#include "model/stitches/records.h"

namespace band_test {

using objects::Vec2;

inline float distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float w = d.x * d.x + d.y * d.y;
  const float t = w < 1e-12f ? 0.0f : std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / w, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * d.x), p.y - (a.y + t * d.y));
}

// Distance from p to the nearest of the polylines (each open; a closed
// polyline repeats its first point or is closed by `closed`).
inline float distance_to_lines(const std::vector<std::vector<Vec2>>& lines, Vec2 p, bool closed) {
  float best = std::numeric_limits<float>::infinity();
  for (const auto& l : lines) {
    if (l.size() == 1) best = std::min(best, std::hypot(p.x - l[0].x, p.y - l[0].y));
    for (std::size_t i = 0; i + 1 < l.size(); ++i) best = std::min(best, distance_to_segment(p, l[i], l[i + 1]));
    if (closed && l.size() > 2) best = std::min(best, distance_to_segment(p, l.back(), l.front()));
  }
  return best;
}

// The polylines of an object's subpaths, closed ones closed back to their
// start.
inline std::vector<std::vector<Vec2>> path_lines(const objects::DesignObject& o) {
  std::vector<std::vector<Vec2>> lines;
  for (const objects::Subpath& sp : o.subpaths) {
    if (sp.segments.empty()) continue;
    std::vector<Vec2> l = stitches::flatten_segments(sp.segments);
    if (l.empty()) continue;
    l.push_back(sp.closed ? l.front() : sp.segments.back().p3);
    lines.push_back(std::move(l));
  }
  return lines;
}

struct Worst {
  float distance = 0.0f;
  std::size_t index = 0;
  Vec2 point;
};

// The drop of `st` farthest from the object's path.
inline Worst farthest_from_path(const objects::DesignObject& o, const std::vector<stitches::Stitch>& st) {
  const auto lines = path_lines(o);
  Worst w;
  for (std::size_t i = 0; i < st.size(); ++i) {
    const Vec2 p{st[i].x, st[i].y};
    const float d = std::isfinite(p.x) && std::isfinite(p.y) ? distance_to_lines(lines, p, false)
                                                             : std::numeric_limits<float>::infinity();
    if (d > w.distance || !std::isfinite(d)) w = {d, i, p};
  }
  return w;
}

// The longest sewn stitch of `st` (a jump or travel move is not sewn).
inline float longest_sewn_stitch(const std::vector<stitches::Stitch>& st) {
  float longest = 0.0f;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump || st[i].travel || st[i - 1].travel) continue;
    longest = std::max(longest, std::hypot(st[i].x - st[i - 1].x, st[i].y - st[i - 1].y));
  }
  return longest;
}

// The drop of `st` farthest outside the rings (by the rule); 0 when every
// drop lies inside.
inline Worst farthest_outside(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                              const std::vector<stitches::Stitch>& st) {
  const auto shape = stitches::edges::EdgeIndex::from_rings(rings, rule, false);
  Worst w;
  for (std::size_t i = 0; i < st.size(); ++i) {
    const Vec2 p{st[i].x, st[i].y};
    if (shape.contains(p)) continue;
    const float d = distance_to_lines(rings, p, true);
    if (d > w.distance || !std::isfinite(d)) w = {d, i, p};
  }
  return w;
}

}  // namespace band_test
