/*
 * Shows one selected point's coordinates in two drag fields and writes changes back to the object.
 * Each frame node_coord_target turns the selection into a CoordTarget holding indices and the
 * current position, the fields edit a copy of that position, and apply_node_coord_edit receives
 * both after the window is closed. The target holds no pointers, so its indices are checked again
 * on writing. corner_anchor also places the Meta tool's panel.
 */
#include "app/drawing/ui_viewport/node_coord_panel.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/drawing/ui_viewport/overlay.h"
#include "engine/app.h"
#include "model/objects/object_list.h"

namespace ui_viewport {

namespace {

constexpr char kCoordPanelId[] = "node_coord_panel";
constexpr float kFieldWidth = 84.0f;

// Rounds to the nearest 1/32 point: 100.02 becomes 3201 / 32 = 100.03125.
float snap32(float v) { return std::round(v * 32.0f) / 32.0f; }

// A drag field "<prefix>value mm" with two decimals, unbounded, 0.1 mm per
// point; typed values apply while typing.
bool coord_field(const char* id, const char* format, float* v) {
  ImGui::SetNextItemWidth(kFieldWidth);
  const float lo = -FLT_MAX, hi = FLT_MAX;
  const bool changed = ImGui::DragScalar(id, ImGuiDataType_Float, v, 0.1f, &lo, &hi, format);
  return changed;
}

}  // namespace

// Node selection takes precedence. If its first entry names a missing subpath or node the result
// is none, even when manual points are selected as well.
std::optional<CoordTarget> node_coord_target(const objects::ObjectList& list, tools::ActiveTool tool,
                                             objects::ViewMode view) {
  if (tool != tools::ActiveTool::Pen && tool != tools::ActiveTool::Edit) return std::nullopt;
  if (view == objects::ViewMode::Simulation) return std::nullopt;
  const objects::DesignObject* o = list.primary();
  if (!o) return std::nullopt;
  if (!list.node_selection.empty()) {
    const auto [s, k] = list.node_selection.front();
    if (s >= o->subpaths.size()) return std::nullopt;
    const auto& segs = o->subpaths[s].segments;
    const std::size_t n = segs.size();
    CoordTarget t{true, s, k, {}, list.node_selection.size() >= 2};
    // Node k is the start of segment k. An open path has one node more than segments: with three
    // segments, nodes 0 to 2 are the p0 points and node 3 is segs[2].p3. On a closed path node 3
    // would be the first node again, so that index gives none.
    if (k < n)
      t.position = segs[k].p0;
    else if (k == n && n >= 1 && !o->subpaths[s].closed)
      t.position = segs[n - 1].p3;
    else
      return std::nullopt;
    return t;
  }
  if (list.selected_manual_points.empty()) return std::nullopt;
  const std::uint64_t i = list.selected_manual_points.front();
  if (i >= o->manual_points.size()) return std::nullopt;
  return CoordTarget{false, 0, i, {o->manual_points[i].x, o->manual_points[i].y},
                     list.selected_manual_points.size() >= 2};
}

bool apply_node_coord_edit(objects::ObjectList& list, const CoordTarget& target, objects::Vec2 edited) {
  const float dx = edited.x - target.position.x, dy = edited.y - target.position.y;
  // Compares squared lengths, 1e-10 being 1e-5 squared. The negated form also turns away a NaN
  // coordinate, for which a direct "less or equal" test would be false and let the edit through.
  if (!(dx * dx + dy * dy > 1e-10f)) return false;
  objects::DesignObject* o = list.primary();
  if (!o) return false;
  if (target.node) {
    if (target.subpath >= o->subpaths.size()) return false;
    // move_node takes the offset, whereas the manual point below takes the edited coordinates
    // themselves.
    o->subpaths[target.subpath].move_node(target.index, dx, dy);
    o->stale = true;
    list.changed = true;
    return true;
  }
  if (target.index >= o->manual_points.size()) return false;
  o->manual_points[target.index].x = edited.x;
  o->manual_points[target.index].y = edited.y;
  o->stale = true;
  return true;
}

// With a free area reaching to 800 by 600 and no switch, base is 558 and the anchor (792, 550). A
// switch whose top is at 560 gives (792, 552). A top exactly on the free area's edge does not
// count as inside.
std::pair<float, float> corner_anchor(const gui::Rect& free_in, std::optional<gui::Rect> view_switch) {
  const gui::Rect free{snap32(free_in.min_x), snap32(free_in.min_y), snap32(free_in.max_x), snap32(free_in.max_y)};
  float base = free.max_y - 42.0f;
  if (view_switch && view_switch->min_y > free.min_y && view_switch->min_y < free.max_y) base = view_switch->min_y;
  return {free.max_x - 8.0f, base - 8.0f};
}

std::optional<gui::Rect> node_coord_item_rect(const char* label) { return gui::item_rect(kCoordPanelId, label); }

void render_node_coord_panel(engine::Ctx& ctx) {
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  const auto* view = ctx.try_res<objects::ViewSettings>();
  const auto* cur = ctx.try_res<objects::ObjectList>();
  if (!tool || !view || !cur) return;
  const auto target = node_coord_target(*cur, *tool, view->view_mode);
  if (!target || !gui::context_ready()) return;
  const auto free = gui::free_rect();
  if (!free) return;
  const auto [ax, ay] = corner_anchor(*free, view_switch_rect());
  ImGui::SetNextWindowPos({ax, ay}, ImGuiCond_Always, {1.0f, 1.0f});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  // The fields change this copy, leaving target->position as the reference from which the offset
  // is computed.
  objects::Vec2 edited = target->position;
  if (ImGui::Begin(kCoordPanelId, nullptr, flags)) {
    ImGui::BeginGroup();
    coord_field("##node_x", "X %.2f mm", &edited.x);
    gui::record_item(kCoordPanelId, "X");
    ImGui::SameLine();
    coord_field("##node_y", "Y %.2f mm", &edited.y);
    gui::record_item(kCoordPanelId, "Y");
    if (target->several) gui::text(gui::TextStyle::Small, "Editing the primary node only");
    ImGui::EndGroup();
  }
  ImGui::End();
  // An exact comparison ends idle frames before mutable access to the list is requested; the 1e-5
  // threshold is applied later, in apply_node_coord_edit.
  if (edited == target->position) return;
  if (auto list = ctx.try_res_mut<objects::ObjectList>()) apply_node_coord_edit(*list, *target, edited);
}

}  // namespace ui_viewport
