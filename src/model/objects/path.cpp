#include "model/objects/path.h"

namespace objects {

std::size_t Subpath::node_count() const {
  if (segments.empty()) return 0;
  return closed ? segments.size() : segments.size() + 1;
}

NodeMode Subpath::node_mode(std::size_t i) const {
  return i < node_modes.size() ? node_modes[i] : NodeMode::Smooth;
}

NodeProps Subpath::anchor(std::size_t i) const {
  return i < anchor_props.size() ? anchor_props[i] : NodeProps{};
}

void Subpath::move_node(std::size_t index, float dx, float dy) {
  const std::size_t n = segments.size();
  if (n == 0 || index > n) return;
  // The closing node of a closed path is node 0: moving it alone would open
  // the joint.
  if (closed && index == n) index = 0;
  const Vec2 d{dx, dy};
  if (index < n) {
    segments[index].p0 += d;
    segments[index].p1 += d;
  }
  if (index >= 1) {
    segments[index - 1].p2 += d;
    segments[index - 1].p3 += d;
  } else if (closed) {
    segments[n - 1].p2 += d;
    segments[n - 1].p3 += d;
  }
}

}  // namespace objects
