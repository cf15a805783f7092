#pragma once
// The path editor's canvas marks, drawn again every frame into the line
// buffer: a marker at every node of the primary object (its shape tells the
// node mode, its colour the mode and whether the node is selected), the
// lines from selected nodes to their control points, the pen's filled end
// markers where a path can be continued, and the axis-lock line and
// alignment guides of a drag.

#include <cstdint>

#include "model/objects/path.h"

namespace lines {
struct Lines2d;
}
namespace objects {
struct ObjectList;
}
namespace tools {
enum class ActiveTool : std::uint8_t;
}

namespace bezier {

struct AxisConstraint;

// Freehand drawing is in charge of the pen: the Pen tool with the freehand
// switch on, no text box being edited, no manual or satin object armed and
// a primary object (if any) that is not a satin column or manual object.
bool freehand_in_charge(const objects::ObjectList& list, tools::ActiveTool tool, bool freehand_on);

// A node marker outline of half-size m centred at `c` (canvas units): a
// circle for Smooth, a square for Free, a diamond for Sharp.
void add_marker_outline(lines::Lines2d& buf, objects::Vec2 c, objects::NodeMode mode, float m, float width,
                        float r, float g, float b);
// A filled end marker: a square for Free, a disc for Smooth and a diamond
// for Sharp made of ten rows.
void add_end_marker(lines::Lines2d& buf, objects::Vec2 c, objects::NodeMode mode, float m, float r, float g, float b);

// The node markers and control lines of the primary object for the Pen and
// Edit tools; `px` is one screen pixel in canvas units; `stroke_recording`
// is a freehand stroke being drawn.
void add_node_handles(lines::Lines2d& buf, const objects::ObjectList& list, tools::ActiveTool tool,
                      bool freehand_on, bool stroke_recording, float px);

// The axis-lock line and the alignment guides of the running drag.
void add_drag_guides(lines::Lines2d& buf, const AxisConstraint& c, float px);

}  // namespace bezier
