#pragma once
// The command bar of the touch layout: a floating row of large buttons at
// the top of the canvas for undo, redo, finishing the path being drawn,
// delete, duplicate, copy, paste, select all, deselect, the latching keep
// ratio modifier and fit to view. It edits nothing itself: each button
// writes a request, or flips the keep-ratio flag.

#include <optional>
#include <string_view>

#include "app/shell/gui/areas.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace engine {
class Ctx;
}

namespace command_bar {

// When the buttons are enabled (and whether Finish is shown).
struct BarConditions {
  bool selection = false;  // objects or a text box selected
  bool remove = false;     // the selection, or a reference image
  bool finish = false;     // a path is being drawn, or manual points can be ended
  bool operator==(const BarConditions&) const = default;
};
BarConditions bar_conditions(const objects::ObjectList& list, tools::ActiveTool tool, bool reference_selected);

// The bar's span and top edge in GUI points. `readout_right` is the right
// edge of the rulers' readout box, `options_left` the left edge of the
// display-options area, each as last recorded.
struct BarPlacement {
  float x0 = 0, x1 = 0, top = 0;
  bool operator==(const BarPlacement&) const = default;
};
BarPlacement bar_placement(const gui::Rect& canvas, bool show_rulers, std::optional<float> readout_right,
                           std::optional<float> options_left);

// Where the bar is shown. Its placement is worked out from what the panels,
// the rulers' readout and the display options left in the frame before, so
// while they change (the first frames after a start, a switch of layout, a
// resize) it moves from frame to frame through places that lie beside the
// settled layout. The bar is shown only at a placement computed in two
// frames running; until one is, it stays where it was, or away at first.
struct BarSettling {
  std::optional<BarPlacement> last;   // computed in the frame before
  std::optional<BarPlacement> shown;  // the placement the bar is drawn at
  bool operator==(const BarSettling&) const = default;
};
// One frame: takes this frame's computed placement and returns where the bar
// is drawn (none: not drawn).
std::optional<BarPlacement> settle_placement(BarSettling& settling, const BarPlacement& computed);

// The hover text of Keep ratio (written with the run of spaces it has).
inline constexpr std::string_view kKeepRatioHover =
    "Scale handles keep the proportions, and new shapes                                      are squares and "
    "circles (Shift on a keyboard)";

// The GUI-memory key under which the overlay records the display-options
// area's left edge.
unsigned options_left_key();

// GUI system.
void render_command_bar(engine::Ctx& ctx);

}  // namespace command_bar
