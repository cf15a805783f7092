#pragma once
// Texts and start values of the Meta node section: the header naming the
// selected item and the path-normal angle a new angle override starts at.

#include <cstdint>
#include <string>

#include "model/objects/path.h"

namespace meta {

// "Seg 2  37.5%" for a meta node (two spaces, as written).
std::string meta_node_header(const objects::MetaNode& node);
// "Anchor 3 / 5" for a path node of a subpath with that many nodes.
std::string anchor_header(std::uint64_t node_index, std::size_t node_count);

// The angle (degrees) across the path at a path node, or at a meta node:
// the tangent turned a quarter turn; 90 without a path.
float node_normal_angle(const objects::Subpath& subpath, std::uint64_t node_index);
float meta_node_normal_angle(const objects::Subpath& subpath, const objects::MetaNode& node);

}  // namespace meta
