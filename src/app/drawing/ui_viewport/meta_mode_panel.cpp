/*
 * Lets the user choose what the Meta tool places and remove the primary object's start and end
 * points. The render system reads its resources as const, draws the panel, and collects presses in
 * a MetaModeClicks. Only after the window is closed does it write: a new mode goes straight to the
 * mode resource, while the clear requests go through apply_meta_mode_clicks. The panel takes its
 * corner from corner_anchor, as the coordinate panel does; the two need different active tools, so
 * they do not meet there.
 */
#include "app/drawing/ui_viewport/meta_mode_panel.h"

#include <imgui.h>

#include "algo/meta/geometry.h"
#include "app/shell/gui/areas.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/drawing/ui_viewport/node_coord_panel.h"
#include "app/drawing/ui_viewport/overlay.h"
#include "engine/ctx.h"
#include "model/objects/object_list.h"

namespace ui_viewport {

namespace {

constexpr char kPanelId[] = "##ui_viewport.meta_mode";
constexpr char kScope[] = "ui_viewport.meta_mode";

struct ModeChoice {
  const char* label;
  tools::MetaMode mode;
  const char* hover;
};
constexpr ModeChoice kModes[] = {
    {"Nodes", tools::MetaMode::Nodes, "Place and drag meta nodes"},
    {"Start", tools::MetaMode::Start,
     "Click the canvas to place where the thread starts; right-click clears it"},
    {"End", tools::MetaMode::End, "Click the canvas to place where the thread finishes; right-click clears it"},
};

// The item calls after EndDisabled still refer to the button, as it is the last item drawn. The
// result is masked with enabled, so a disabled button never reports a click.
bool disabled_button(const char* label, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = gui::button(label);
  ImGui::EndDisabled();
  gui::record_item(kScope, label);
  return clicked && enabled;
}

}  // namespace

// True implies that list.primary() is not null, and render_meta_mode_panel dereferences it on that
// ground. Keep the null test if the conditions change.
bool meta_mode_panel_shown(const objects::ObjectList& list, tools::ActiveTool tool, objects::ViewMode view) {
  if (tool != tools::ActiveTool::Meta || view == objects::ViewMode::Simulation) return false;
  const objects::DesignObject* o = list.primary();
  return o && meta::supports_start_end(o->stitch_style);
}

// Only the two clear flags count here; clicks.mode is ignored. Clearing a point that is already
// empty still marks the object stale and returns true, which the panel avoids by disabling the
// button for a missing point.
bool apply_meta_mode_clicks(objects::ObjectList& list, const MetaModeClicks& clicks) {
  if (!clicks.clear_start && !clicks.clear_end) return false;
  objects::DesignObject* o = list.primary();
  if (!o) return false;
  if (clicks.clear_start) o->start_point.reset();
  if (clicks.clear_end) o->end_point.reset();
  o->stale = true;
  list.changed = true;
  return true;
}

void render_meta_mode_panel(engine::Ctx& ctx) {
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  const auto* view = ctx.try_res<objects::ViewSettings>();
  const auto* cur = ctx.try_res<objects::ObjectList>();
  const auto* mode = ctx.try_res<tools::MetaMode>();
  if (!tool || !view || !cur || !mode) return;
  if (!meta_mode_panel_shown(*cur, *tool, view->view_mode) || !gui::context_ready()) return;
  const auto free = gui::free_rect();
  if (!free) return;
  const auto [ax, ay] = corner_anchor(*free, view_switch_rect());
  // The pivot {1, 1} pins the window's lower-right corner to the anchor, so the auto-sized panel
  // grows up and to the left.
  ImGui::SetNextWindowPos({ax, ay}, ImGuiCond_Always, {1.0f, 1.0f});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  const objects::DesignObject& o = *cur->primary();
  const bool has_start = o.start_point.has_value(), has_end = o.end_point.has_value();
  MetaModeClicks clicks;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
  if (ImGui::Begin(kPanelId, nullptr, flags)) {
    for (std::size_t i = 0; i < std::size(kModes); ++i) {
      const ModeChoice& m = kModes[i];
      if (i > 0) ImGui::SameLine();
      const ImVec2 size = ImGui::CalcTextSize(m.label);
      const ImVec2 pad = ImGui::GetStyle().FramePadding;
      // Without a set width a Selectable fills the rest of the row, leaving no room for the next
      // choice. A label 40 wide with a padding of 4 gets 48.
      if (ImGui::Selectable(m.label, *mode == m.mode, 0, {size.x + 2 * pad.x, size.y + 2 * pad.y}))
        clicks.mode = m.mode;
      gui::record_item(kScope, m.label);
      gui::hover_text(m.hover);
    }
    clicks.clear_start = disabled_button("Clear start", has_start);
    ImGui::SameLine();
    clicks.clear_end = disabled_button("Clear end", has_end);
  }
  ImGui::End();
  ImGui::PopStyleColor();
  // Pressing the mode that is already current also reports a click, so equal values are dropped
  // here.
  if (clicks.mode && *clicks.mode != *mode) ctx.set_if_neq(*clicks.mode);
  // Mutable access to the list is requested only after a press; idle frames use the const pointer
  // alone.
  if (clicks.clear_start || clicks.clear_end)
    if (auto list = ctx.try_res_mut<objects::ObjectList>()) apply_meta_mode_clicks(*list, clicks);
}

}  // namespace ui_viewport
