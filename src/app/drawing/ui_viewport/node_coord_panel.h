#pragma once
// The floating panel with the primary selected node's (or manual stitch
// point's) coordinates in millimetres, shown at the lower-right corner of
// the canvas with the pen and edit tools; typing or dragging a value moves
// the node with its handles.

#include <cstdint>
#include <optional>
#include <utility>

#include "app/shell/gui/areas.h"
#include "model/objects/path.h"
#include "model/objects/resources.h"
#include "model/tools/active_tool.h"

namespace engine {
class Ctx;
}
namespace objects {
struct ObjectList;
}

namespace ui_viewport {

// The point the panel edits.
struct CoordTarget {
  bool node = true;            // a path node, else a manual stitch point
  std::uint64_t subpath = 0;   // for a node
  std::uint64_t index = 0;     // node index or manual point index
  objects::Vec2 position;
  bool several = false;        // the list that supplied it holds two or more
  bool operator==(const CoordTarget&) const = default;
};

// The first selected node (or, without selected nodes, the first selected
// manual point) of the primary object, for the pen and edit tools outside
// the Simulation view; none when it names nothing.
std::optional<CoordTarget> node_coord_target(const objects::ObjectList& list, tools::ActiveTool tool,
                                             objects::ViewMode view);

// Moves the target to `edited` when it moved by more than 1e-5 mm: a node
// with both its handles (the object stale, the list changed), a manual
// point alone (the object stale). Returns whether anything moved.
bool apply_node_coord_edit(objects::ObjectList& list, const CoordTarget& target, objects::Vec2 edited);

// The panel's lower-right corner (GUI points): 8 in from the free area's
// right edge and 8 above the view-mode switch when its top lies inside the
// free area, else 50 above the free area's bottom.
std::pair<float, float> corner_anchor(const gui::Rect& free, std::optional<gui::Rect> view_switch);

// The field rectangles the panel drew last ("X", "Y"), for tests.
std::optional<gui::Rect> node_coord_item_rect(const char* label);

// GUI system: draws the panel and applies an edit.
void render_node_coord_panel(engine::Ctx& ctx);

}  // namespace ui_viewport
