#pragma once
// What the pointer aims at on a pattern editor's node canvas: the selected
// node's handles or a node, measured in screen points.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/objects/pattern_path.h"

namespace ui_widgets {

struct PatternPick {
  enum class Kind : std::uint8_t { None, Node, Handle };
  Kind kind = Kind::None;
  bool incoming = false;  // Handle: h_in (else h_out)
  std::size_t index = 0;
  bool operator==(const PatternPick&) const = default;
};

// Handles of the selected node are measured 3 points nearer than they are,
// so a handle over its node stays within grasp. Within `reach` points of
// `point`: the handle nearer than the nearest node (h_out before h_in on a
// tie, a handle before a node), else that node; None when nothing is in
// reach. Ties between nodes go to the first. `to_screen` maps pattern
// points to the screen.
PatternPick pick_pattern_point(const std::vector<objects::PatternNode>& nodes, std::optional<std::size_t> selected,
                               const std::function<objects::Vec2(objects::Vec2)>& to_screen, objects::Vec2 point,
                               float reach);

}  // namespace ui_widgets
