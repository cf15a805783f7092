#pragma once
// The row of three buttons with which the pattern editors give a node its
// kind (Corner, Smooth, Free).

#include <optional>
#include <string_view>

#include "model/objects/pattern_path.h"

namespace ui_widgets {

// Adds "Corner", "Smooth" and "Free" one after the other on the current
// line, the button of `current` drawn selected; all three disabled (hover
// "Select a node") without a current kind. Gives the kind clicked in this
// frame; a click on the current kind gives nothing. `record_id` names the
// window under which the buttons' places are recorded.
std::optional<objects::NodeKind> node_kind_picker(std::optional<objects::NodeKind> current,
                                                  std::string_view record_id);

}  // namespace ui_widgets
