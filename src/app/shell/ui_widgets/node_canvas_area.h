#pragma once
// The area of a pattern editor's node canvas: where it lies, whether the
// pointer is on it, and the middle-button drag that moves its view.

#include <imgui.h>

#include <string_view>

#include "geom/vec2.h"

namespace ui_widgets {

struct NodeCanvasArea {
  ImVec2 p0;  // top left on the screen
  ImVec2 p1;  // bottom right
  bool hovered = false;
  bool active = false;
  ImDrawList* draw = nullptr;
};

// An invisible button of `size` at the cursor taking the mouse buttons in
// `flags`, recorded as "Canvas" under `record_id`; its area is filled with
// `background` and the draw list clipped to it. The caller pops the clip
// rectangle when it has drawn.
NodeCanvasArea begin_node_canvas(const char* imgui_id, ImVec2 size, ImGuiButtonFlags flags,
                                 std::string_view record_id, ImU32 background);

// While the middle button holds the active canvas, the pattern point shown
// at its centre (`pan`, y up) follows the pointer at `zoom` points per mm.
void pan_by_middle_drag(const NodeCanvasArea& area, geom::Vec2& pan, float zoom);

}  // namespace ui_widgets
