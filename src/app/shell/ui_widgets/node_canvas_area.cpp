/*
 * Submits an invisible button as the canvas, reads its hover and press state into the returned
 * area, and turns middle-button movement during a press into a shift of the view.
 */
#include "app/shell/ui_widgets/node_canvas_area.h"

#include "app/shell/gui/widgets.h"

namespace ui_widgets {

NodeCanvasArea begin_node_canvas(const char* imgui_id, ImVec2 size, ImGuiButtonFlags flags,
                                 std::string_view record_id, ImU32 background) {
  NodeCanvasArea area;
  area.p0 = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton(imgui_id, size, flags);
  gui::record_item(record_id, "Canvas");
  // Both queries speak of the last ImGui item, so they must run before another item is submitted.
  area.hovered = ImGui::IsItemHovered();
  area.active = ImGui::IsItemActive();
  area.p1 = ImVec2(area.p0.x + size.x, area.p0.y + size.y);
  area.draw = ImGui::GetWindowDrawList();
  area.draw->PushClipRect(area.p0, area.p1, true);
  area.draw->AddRectFilled(area.p0, area.p1, background, 4.0f);
  return area;
}

void pan_by_middle_drag(const NodeCanvasArea& area, geom::Vec2& pan, float zoom) {
  if (!area.active || !ImGui::IsMouseDown(ImGuiMouseButton_Middle)) return;
  const ImGuiIO& io = ImGui::GetIO();
  pan.x -= io.MouseDelta.x / zoom;
  // Screen y grows downwards and pan y upwards, hence the opposite signs: at zoom 4 a pointer move
  // of (8, 8) changes pan by (-2, +2).
  pan.y += io.MouseDelta.y / zoom;
}

}  // namespace ui_widgets
