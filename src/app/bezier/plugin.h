#pragma once
// The path-editing plugin: the canvas systems of the pen and the select tool,
// the axis lock, deletion, connected-node selection and the sharp-node rule,
// run one after another in a fixed order every frame.

#include "engine/app.h"

namespace bezier {

// Keys X and Y lock the running drag to an axis, Ctrl rounds it to whole
// millimetres; everything is cleared when the button is up.
void update_axis_constraint(engine::Ctx& ctx);
// The select tool: pick, Shift toggle, rubber band, move, scale, rotate.
void handle_select_tool(engine::Ctx& ctx);
// Keeps the style new pen objects take ("Match the last selected object's
// stitch").
void track_pen_style(engine::Ctx& ctx);
// The pen: Bezier paths node by node.
void handle_click_place(engine::Ctx& ctx);
// Delete and Backspace: objects with the Select tool, nodes otherwise.
void handle_node_delete(engine::Ctx& ctx);
// Key A with the Edit tool: whole subpaths of the selected nodes.
void handle_select_connected_nodes(engine::Ctx& ctx);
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
