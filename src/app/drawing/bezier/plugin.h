#pragma once
// The path-editing plugin: the canvas systems of the pen and the select tool,
// the axis lock, deletion, connected-node selection and the sharp-node rule,
// run one after another in a fixed order every frame.

#include <string>

#include "engine/app.h"
#include "model/objects/node_ops.h"

namespace bezier {

// The running inset or outset of the selected nodes (key I held): the
// normals fixed at its start, the pointer of the previous frame and the
// distance moved so far (positive outwards).
struct NodeInsetState {
  objects::NodeNormals normals;
  objects::Vec2 last_pointer;
  float total = 0.0f;
  bool active = false;
};

// The label beside the pointer (screen point) while an inset runs:
// "Outset +4.00 mm" or "Inset -0.75 mm" and the key hints.
void show_node_inset_hud(objects::Vec2 screen, float total);
// Its first line.
std::string node_inset_label(float total);

// Keys X and Y lock the running drag to an axis, Ctrl rounds it to whole
// millimetres; everything is cleared when the button is up.
void update_axis_constraint(engine::Ctx& ctx);
// With the select tool on the references tab: picks, moves, resizes and
// rotates reference images before the select tool sees the pointer.
void handle_reference_drag(engine::Ctx& ctx);
// The select tool: pick, Shift toggle, rubber band, move, scale, rotate.
void handle_select_tool(engine::Ctx& ctx);
// Keeps the style new pen objects take ("Match the last selected object's
// stitch").
void track_pen_style(engine::Ctx& ctx);
// The pen: Bezier paths node by node.
void handle_click_place(engine::Ctx& ctx);
// Key I held with the Edit tool: the selected nodes move along their
// normals with the pointer's horizontal motion; Escape or a right click
// undoes it.
void handle_node_inset(engine::Ctx& ctx);
// The Edit tool's node and handle drags, node clicks, rubber band and the
// scale/rotate box.
void handle_handle_drag(engine::Ctx& ctx);
// Delete and Backspace: objects with the Select tool, nodes otherwise.
void handle_node_delete(engine::Ctx& ctx);
// Key A with the Edit tool: whole subpaths of the selected nodes.
void handle_select_connected_nodes(engine::Ctx& ctx);
// A double click on the primary object's path inserts a node there.
void handle_double_click_insert(engine::Ctx& ctx);
// Dragging a Manual object's stitch points with the Edit tool.
void handle_manual_drag(engine::Ctx& ctx);
// Bending a segment of the primary object with the Edit tool.
void handle_segment_drag(engine::Ctx& ctx);
// Ctrl+D: objects with the Select tool, node runs with the Edit tool.
void handle_duplicate(engine::Ctx& ctx);
// Ctrl+K combines the selected objects, Ctrl+Shift+K breaks them apart
// (Select tool).
void handle_combine_shortcut(engine::Ctx& ctx);
// Control points next to Sharp nodes back onto their chords after an edit.
void apply_sharp_rule(engine::Ctx& ctx);
// Node markers and control lines of the primary object (Pen and Edit).
void draw_node_handles(engine::Ctx& ctx);
// The axis-lock line and alignment guides of a drag.
void draw_drag_guides(engine::Ctx& ctx);
// A tool change marks the design changed so tool-dependent state is rebuilt.
void on_tool_changed(engine::Ctx& ctx);

class BezierPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace bezier
