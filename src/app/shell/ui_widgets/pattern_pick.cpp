/*
 * Finds what lies under the pointer in two passes: first the selected node's handles, then the
 * nodes, and lets the smaller distance win. Distances are taken after mapping to the screen, so
 * the reach does not vary with the zoom.
 */
#include "app/shell/ui_widgets/pattern_pick.h"

#include <cmath>
#include <limits>

namespace ui_widgets {

namespace {

// How much nearer the selected node's handles count than they are.
constexpr float kHandleAllowance = 3.0f;

}  // namespace

PatternPick pick_pattern_point(const std::vector<objects::PatternNode>& nodes, std::optional<std::size_t> selected,
                               const std::function<objects::Vec2(objects::Vec2)>& to_screen, objects::Vec2 point,
                               float reach) {
  const auto distance = [&](objects::Vec2 p) {
    const objects::Vec2 d = to_screen(p) - point;
    return std::hypot(d.x, d.y);
  };
  std::optional<PatternPick> handle;
  float dh = std::numeric_limits<float>::infinity();
  // An index past the end, as after nodes were removed, counts as no selection.
  if (selected && *selected < nodes.size()) {
    const objects::PatternNode& n = nodes[*selected];
    for (const bool incoming : {false, true}) {
      const auto& h = incoming ? n.h_in : n.h_out;
      if (!h) continue;
      // A handle 12 points away counts as 9, so a reach of 10 still takes it; the value may fall
      // below zero.
      const float d = distance(*h) - kHandleAllowance;
      if (d <= reach && d < dh) {
        dh = d;
        handle = PatternPick{PatternPick::Kind::Handle, incoming, *selected};
      }
    }
  }
  float dn = std::numeric_limits<float>::infinity();
  std::size_t nearest = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const float d = distance(nodes[i].p);
    if (d < dn) dn = d, nearest = i;
  }
  // Needs `dh > dn` strictly: a handle 5 points away counts as 2 and so wins over a node exactly 2
  // away.
  if (dn <= reach && (!handle || dh > dn)) return PatternPick{PatternPick::Kind::Node, false, nearest};
  return handle.value_or(PatternPick{});
}

}  // namespace ui_widgets
