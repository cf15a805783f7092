#include "model/objects/path_ops.h"

#include <algorithm>
#include <cmath>

namespace objects {

namespace {

// Reorders one per-node list so that node k gets the entry of the node that
// now lies at position k.
template <class T>
void reverse_node_list(std::vector<T>& list, std::size_t node_count, bool closed) {
  if (list.size() < node_count) list.resize(node_count, T{});
  if (closed) {
    // Node 0 stays the seam; node k takes node n - k.
    std::reverse(list.begin() + 1, list.begin() + static_cast<std::ptrdiff_t>(node_count));
  } else {
    std::reverse(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(node_count));
  }
}

// v scaled to unit length, or nothing when 1/|v| is not a finite positive
// number (v zero, too short to invert, or not finite).
std::optional<Vec2> unit(Vec2 v) {
  float inv = 1.0f / geom::length(v);
  if (!(std::isfinite(inv) && inv > 0.0f)) return std::nullopt;
  return v * inv;
}

}  // namespace

void reverse_subpath(Subpath& path) {
  const std::size_t n = path.segments.size();
  if (n == 0) return;
  std::reverse(path.segments.begin(), path.segments.end());
  for (auto& s : path.segments) s = CubicSegment{s.p3, s.p2, s.p1, s.p0};
  const std::size_t nodes = path.node_count();
  reverse_node_list(path.node_modes, nodes, path.closed);
  reverse_node_list(path.anchor_props, nodes, path.closed);
  for (auto& m : path.meta_nodes) {
    m.seg_idx = static_cast<std::uint64_t>(n) - 1u - m.seg_idx;
    m.seg_arc_t = 1.0f - m.seg_arc_t;
  }
}

Vec2 node_tangent(Vec2 p, std::optional<Vec2> prev, std::optional<Vec2> next) {
  if (prev && next) {
    Vec2 u1 = unit(*prev - p).value_or(Vec2{-1.0f, 0.0f});
    Vec2 u2 = unit(*next - p).value_or(Vec2{1.0f, 0.0f});
    Vec2 s = u1 + u2;
    float len2 = s.x * s.x + s.y * s.y;
    if (len2 < 0.000001f) return u2;
    return Vec2{-s.y, s.x} / std::sqrt(len2);
  }
  if (prev) return unit(p - *prev).value_or(Vec2{1.0f, 0.0f});
  if (next) return unit(*next - p).value_or(Vec2{1.0f, 0.0f});
  return Vec2{1.0f, 0.0f};
}

}  // namespace objects
