#pragma once
// The item the Meta tool has picked on the primary object. Kept in the
// object list (`meta_selection`); the Meta tool sets it, the list operations
// that replace the selection clear it.

#include <cstdint>
#include <variant>

namespace meta {

// A node of the path (its entry of anchor_props).
struct Anchor {
  std::uint64_t subpath = 0;
  std::uint64_t node = 0;
  bool operator==(const Anchor&) const = default;
};
// A meta node: index into the subpath's meta_nodes.
struct MetaNode {
  std::uint64_t subpath = 0;
  std::uint64_t index = 0;
  bool operator==(const MetaNode&) const = default;
};
// The angle handle of a node.
struct AnchorAngle {
  std::uint64_t subpath = 0;
  std::uint64_t node = 0;
  bool operator==(const AnchorAngle&) const = default;
};
// The angle handle of a meta node.
struct MetaAngle {
  std::uint64_t subpath = 0;
  std::uint64_t index = 0;
  bool operator==(const MetaAngle&) const = default;
};
struct FillCenter {
  bool operator==(const FillCenter&) const = default;
};
struct StartPoint {
  bool operator==(const StartPoint&) const = default;
};
struct EndPoint {
  bool operator==(const EndPoint&) const = default;
};

// The seven kinds, in this order.
using MetaSelection =
    std::variant<Anchor, MetaNode, AnchorAngle, MetaAngle, FillCenter, StartPoint, EndPoint>;

}  // namespace meta
