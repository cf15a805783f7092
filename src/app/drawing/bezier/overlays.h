#pragma once
// The path editor's canvas marks: a marker at every node of the primary
// object (its shape tells the node mode, its colour the mode and whether
// the node is selected), the lines from selected nodes to their control
// points, the pen's filled end markers where a path can be continued, and
// the axis-lock line and alignment guides of a drag. The lines are drawn
// again every frame into the line buffer; the markers go to a mesh of
// their own kept between frames (node_markers.h).

#include <cstdint>
#include <vector>

#include "model/objects/path.h"

namespace lines {
struct Lines2d;
struct LineSegment;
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
void add_marker_outline(std::vector<lines::LineSegment>& layer, objects::Vec2 c, objects::NodeMode mode, float m,
                        float width, float r, float g, float b);
// A filled end marker: a square for Free, a disc for Smooth and a diamond
// for Sharp made of ten rows.
void add_end_marker(std::vector<lines::LineSegment>& layer, objects::Vec2 c, objects::NodeMode mode, float m,
                    float r, float g, float b);

// One node marker of the primary object: its centre in canvas units, the
// node's mode, whether it is the pen's filled end marker and whether the
// node is selected (a filled marker counts as selected: it takes the
// bright colour).
struct NodeMarker {
  objects::Vec2 at;
  objects::NodeMode mode = objects::NodeMode::Smooth;
  bool filled = false;
  bool selected = false;
  bool operator==(const NodeMarker&) const = default;
};

// The node markers of the primary object for the Pen and Edit tools, in
// drawing order; `stroke_recording` is a freehand stroke being drawn.
void node_markers(std::vector<NodeMarker>& out, const objects::ObjectList& list, tools::ActiveTool tool,
                  bool freehand_on, bool stroke_recording);
// The segments of one marker; `px` is one screen pixel in canvas units.
void add_node_marker(std::vector<lines::LineSegment>& layer, const NodeMarker& marker, float px);
// The lines from selected nodes to their control points.
void add_handle_lines(lines::Lines2d& buf, const objects::ObjectList& list, tools::ActiveTool tool,
                      bool freehand_on, bool stroke_recording, float px);
// The control lines and then the node markers, all into the line buffer.
void add_node_handles(lines::Lines2d& buf, const objects::ObjectList& list, tools::ActiveTool tool,
                      bool freehand_on, bool stroke_recording, float px);
// The depth of the canvas's kept mesh of node markers: just above the
// control lines.
float node_marker_depth();

// The axis-lock line and the alignment guides of the running drag.
void add_drag_guides(lines::Lines2d& buf, const AxisConstraint& c, float px);

}  // namespace bezier
