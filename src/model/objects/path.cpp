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

}  // namespace objects
