#pragma once
// The pen tool's drawing state, kept in the object list (`pen_state`) so that
// previews, the command bar and the shortcuts can see and reset it.

#include <cstdint>
#include <optional>
#include <variant>

#include "model/objects/path.h"

namespace bezier {

namespace pen {
// No path is being drawn.
struct Idle {
  bool operator==(const Idle&) const = default;
};
// The first node of a new subpath was pressed; the button is still down.
struct FirstNode {
  std::uint64_t subpath = 0;
  objects::Vec2 point;
  bool operator==(const FirstNode&) const = default;
};
// A path is being extended from its end node (the anchor); the out-handle,
// when present, becomes the first control point of the next segment.
struct Drawing {
  std::optional<objects::Vec2> out_handle;
  std::uint64_t subpath = 0;
  objects::Vec2 anchor;
  bool operator==(const Drawing&) const = default;
};
// A new node was pressed at new_point; the drag decides its handles.
struct PlacingNode {
  std::optional<objects::Vec2> out_handle;
  std::uint64_t subpath = 0;
  objects::Vec2 anchor;
  objects::Vec2 new_point;
  bool operator==(const PlacingNode&) const = default;
};
// A satin column is being drawn; each rail grows from its end point.
struct SatinRails {
  bool first_rail_next = true;  // the first rail takes the next point
  std::optional<objects::Vec2> first_end;
  std::optional<objects::Vec2> second_end;
  bool operator==(const SatinRails&) const = default;
};
}  // namespace pen

using PenState = std::variant<pen::Idle, pen::FirstNode, pen::Drawing, pen::PlacingNode,
                              pen::SatinRails>;

inline bool is_idle(const PenState& s) { return std::holds_alternative<pen::Idle>(s); }

}  // namespace bezier
