#pragma once
// Commands on the selection: the menu bar and the command bar write one
// SelectionAction message per command; one system performs them.

#include <cstdint>

#include "engine/app.h"

namespace objects {
struct ObjectList;
}

namespace selection_menu {

enum class SelectionAction : std::uint8_t {
  SelectAll = 0,         // "Select All"
  DeselectAll = 1,       // "Deselect All"
  Combine = 2,           // "Combine"
  BreakApart = 3,        // "Break Apart"
  Union = 4,             // "Union"
  Difference = 5,        // "Difference"
  Intersect = 6,         // "Intersect"
  MirrorHorizontal = 7,  // "Mirror Horizontal"
  MirrorVertical = 8,    // "Mirror Vertical"
  Branch = 9,            // "Branch"
  Unbranch = 10,         // "Unbranch"
};

// Performs one action on the design. Returns whether the design counts as
// changed for change detection: always, except for an Unbranch that found
// no group.
bool perform_selection_action(objects::ObjectList& list, SelectionAction action);

// Update system: performs the unread SelectionAction messages in order.
void handle_selection_action(engine::Ctx& ctx);

class SelectionMenuPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace selection_menu
