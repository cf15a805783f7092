#pragma once
// Which tools the current selection allows (the tool keys and the toolbar
// work from the same table).

#include <array>

#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace tools {

// Indexed by ActiveTool; Pan shares Select's availability.
using Availability = std::array<bool, 8>;

// The first matching context decides: a selected text box; a creation mode
// (satin, manual, Bezier); the primary object's kind (parametric shape,
// guide, stop, satin column, manual, any other); nothing selected (Select
// and Ruler only).
Availability available_tools(const objects::ObjectList& list);

}  // namespace tools
