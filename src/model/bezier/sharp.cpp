#include "model/bezier/sharp.h"

#include <algorithm>
#include <cmath>

#include "model/objects/object_list.h"

namespace bezier {

using objects::NodeMode;
using objects::Vec2;

namespace {

constexpr float kMinHandle = 0.001f;
// How far, relative to the coordinates' size, a control point may lie from
// its place on the chord and count as there.
constexpr float kSettled = 2e-6f;

bool sharp(const objects::Subpath& path, std::size_t node) {
  return node < path.node_modes.size() && path.node_modes[node] == NodeMode::Sharp;
}

// The unit vector from a to b; +x when they coincide.
Vec2 unit(Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float inv = 1.0f / length(d);
  if (!(inv > 0.0f) || !std::isfinite(inv)) return {1.0f, 0.0f};
  return d * inv;
}

// Where the rule puts a control point next to a Sharp node. A point already
// there within rounding stays as it is: recomputing it would move it by a few
// units in the last place each time, so a design the rule was applied to
// would differ after every later run (and count as an edit). A point on its
// node is always moved out.
Vec2 on_chord(Vec2 node, Vec2 handle, Vec2 toward) {
  const float len = length(handle - node);
  const Vec2 want = node + unit(node, toward) * std::max(len, kMinHandle);
  const float size =
      1.0f + std::max({std::abs(node.x), std::abs(node.y), std::abs(handle.x), std::abs(handle.y), len});
  const bool settled = len >= 0.5f * kMinHandle && length(want - handle) <= kSettled * size;
  return settled ? handle : want;
}

}  // namespace

void enforce_sharp(objects::Subpath& path) {
  const std::size_t n = path.segments.size();
  for (std::size_t k = 0; k < n; ++k) {
    auto& s = path.segments[k];
    const std::size_t end_node = (path.closed && k + 1 == n) ? 0 : k + 1;
    if (sharp(path, k)) s.p1 = on_chord(s.p0, s.p1, s.p3);
    if (sharp(path, end_node)) s.p2 = on_chord(s.p3, s.p2, s.p0);
  }
}

void enforce_sharp_positions(objects::ObjectList& list) {
  if (!list.changed || list.selected.empty()) return;
  objects::DesignObject* o = list.primary();
  if (!o) return;
  for (auto& path : o->subpaths) enforce_sharp(path);
}

}  // namespace bezier
