#include "model/bezier/sharp.h"

#include <algorithm>
#include <cmath>

#include "model/objects/object_list.h"

namespace bezier {

using objects::NodeMode;
using objects::Vec2;

namespace {

constexpr float kMinHandle = 0.001f;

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

}  // namespace

void enforce_sharp(objects::Subpath& path) {
  const std::size_t n = path.segments.size();
  for (std::size_t k = 0; k < n; ++k) {
    auto& s = path.segments[k];
    const std::size_t end_node = (path.closed && k + 1 == n) ? 0 : k + 1;
    if (sharp(path, k)) s.p1 = s.p0 + unit(s.p0, s.p3) * std::max(length(s.p1 - s.p0), kMinHandle);
    if (sharp(path, end_node)) s.p2 = s.p3 + unit(s.p3, s.p0) * std::max(length(s.p2 - s.p3), kMinHandle);
  }
}

void enforce_sharp_positions(objects::ObjectList& list) {
  if (!list.changed || list.selected.empty()) return;
  objects::DesignObject* o = list.primary();
  if (!o) return;
  for (auto& path : o->subpaths) enforce_sharp(path);
}

}  // namespace bezier
