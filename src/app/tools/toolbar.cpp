/*
 * Draws the left tool column and turns its clicks into changes of the active tool, the
 * pending-creation flags, the text placement and the panel tab. On a frame, render_toolbar first
 * forces the tool back into the set the selection allows, then draws buttons that only record
 * clicks, and last applies those clicks. Tool, placement and tab are worked on as copies and
 * written back where they differ, while the object list is edited in place. The rules and the
 * click handling make no ImGui calls and depend on their arguments alone.
 */
#include "app/tools/toolbar.h"

#include <algorithm>
#include <array>

#include <imgui.h>

#include "app/gui/areas.h"
#include "app/gui/gui.h"
#include "app/tools/layer_keys.h"
#include "app/gui/ui_set.h"
#include "model/tools/available.h"
#include "model/objects/object_list.h"
#include "model/text_box/placement.h"

namespace tools {

using objects::ObjectList;
using objects::StitchStyle;
using ui_side_panel::LayerPanelTab;

std::vector<ActiveTool> offered_tools(const ObjectList& list) {
  // The tool keys and the toolbar share one availability table; the toolbar
  // lists the allowed tools in its own order.
  using T = ActiveTool;
  const tools::Availability allowed = tools::available_tools(list);
  std::vector<ActiveTool> out;
  // The order here is the button order. Pan and Shape are absent because enforce_tool_rules lets
  // them pass without a lookup. Select is listed so that the lookup finds it, but it has no entry
  // in kTools, so render_toolbar draws no second pointer button for it.
  for (T t : {T::Select, T::Pen, T::SatinColumn, T::Edit, T::Meta, T::Ruler})
    if (allowed[static_cast<std::size_t>(t)]) out.push_back(t);
  return out;
}

bool primary_is_plain_path(const ObjectList& list) {
  const objects::DesignObject* o = list.primary();
  // No primary object counts as "not a plain path", which sends a Bezier click without a selection
  // down the branch that asks for a new object.
  if (!o || o->shape) return false;
  const StitchStyle& s = o->stitch_style;
  return !s.is<StitchStyle::Guide>() && !s.is<StitchStyle::Stop>() && !s.is<StitchStyle::SatinColumn>() &&
         !s.is<StitchStyle::Manual>();
}

void enforce_tool_rules(ActiveTool& tool, const ObjectList& list, LayerPanelTab tab) {
  // This must run before the early return below: on the references tab even Shape falls back to
  // Select, while the next line would have kept it.
  if (tab == LayerPanelTab::References && tool != ActiveTool::Pan) tool = ActiveTool::Select;
  if (tool == ActiveTool::Pan || tool == ActiveTool::Shape) return;
  const auto offered = offered_tools(list);
  if (std::find(offered.begin(), offered.end(), tool) == offered.end()) tool = ActiveTool::Select;
}

namespace {

// Deselect all: the selected ids and the node-edit selection.
void deselect_all(ObjectList& list) {
  list.selected.clear();
  list.node_selection.clear();
  list.selected_manual_points.clear();
  list.meta_selection.reset();
  list.changed = true;
}

// Only the type of `tag` matters; its value is never read. Callers pass an empty style such as
// StitchStyle::Manual{} to name the type.
bool primary_has_style(const ObjectList& list, auto tag) {
  const objects::DesignObject* o = list.primary();
  return o && o->stitch_style.is<decltype(tag)>();
}

}  // namespace

void apply_toolbar_clicks(const ToolbarClicks& clicks, ActiveTool& tool, ObjectList& list,
                          text_box::TextBoxPlacement* placement, LayerPanelTab* tab) {
  if (clicks.tool) tool = *clicks.tool;
  // A plain tool click ends here and leaves the pending-creation flags, the placement and the tab
  // as they were.
  if (!clicks.add) return;
  // Leaving the references tab is necessary: enforce_tool_rules would otherwise turn the tool set
  // below back into Select on the next frame.
  if (tab) *tab = LayerPanelTab::Stitches;
  // Each "Add" button first cancels a text placement in progress; the Text case then sets the
  // state to 1 again.
  if (placement) placement->state = 0;
  switch (*clicks.add) {
    case AddButton::Text:
      // Each case clears the flags of the other kinds, so after an "Add" click at most one pending
      // flag is set. Text sets none, since its request lives in the placement.
      list.pending_new_manual = list.pending_new_satin = list.pending_new_bezier = false;
      if (placement) placement->state = 1;
      tool = ActiveTool::Select;
      break;
    case AddButton::Manual:
      list.pending_new_satin = list.pending_new_bezier = false;
      list.pending_new_manual = true;
      tool = ActiveTool::Pen;
      deselect_all(list);
      break;
    case AddButton::Satin:
      list.pending_new_manual = list.pending_new_bezier = false;
      list.pending_new_satin = true;
      tool = ActiveTool::SatinColumn;
      deselect_all(list);
      break;
    case AddButton::Bezier:
      list.pending_new_manual = list.pending_new_satin = false;
      tool = ActiveTool::Pen;
      // With a plain path as primary, the selection is kept and no new object is requested; the
      // click just switches to the pen. Otherwise the selection is dropped first and the flag asks
      // for a new path.
      if (primary_is_plain_path(list)) {
        list.pending_new_bezier = false;
      } else {
        deselect_all(list);
        list.pending_new_bezier = true;
      }
      break;
  }
  list.changed = true;
}

bool add_button_selected(AddButton b, ActiveTool tool, const ObjectList& list,
                         const text_box::TextBoxPlacement* placement) {
  switch (b) {
    case AddButton::Text: return placement && placement->state == 1;
    case AddButton::Manual:
      // The button lights up both while the creation is pending and later, when the primary object
      // has that style, but only as long as the matching tool is active.
      return tool == ActiveTool::Pen && (list.pending_new_manual || primary_has_style(list, StitchStyle::Manual{}));
    case AddButton::Satin:
      return tool == ActiveTool::SatinColumn &&
             (list.pending_new_satin || primary_has_style(list, StitchStyle::SatinColumn{}));
    case AddButton::Bezier: return tool == ActiveTool::Pen && (list.pending_new_bezier || primary_is_plain_path(list));
  }
  return false;
}

namespace {

struct ToolLook {
  ActiveTool tool;
  const char* label;
  const char* tooltip;
};

constexpr ToolLook kTools[] = {
    {ActiveTool::Pen, "Pen", "Draw Bézier path (B)"},
    {ActiveTool::Edit, "Edit", "Move points (N)"},
    {ActiveTool::Meta, "M", "Meta tool (M)"},
    {ActiveTool::SatinColumn, "SC", "Satin Column (C)"},
    {ActiveTool::Ruler, "Mm", "Ruler (R) — drag to measure, Esc clears"},
};

struct AddLook {
  AddButton button;
  const char* label;
  const char* tooltip;
};

// Bottom-up: the first entry is the lowest button.
constexpr AddLook kAdd[] = {
    {AddButton::Text, "T", "Create Text"},
    {AddButton::Manual, "Man", "Create Manual"},
    {AddButton::Satin, "Sat", "Create Satin"},
    {AddButton::Bezier, "Bez", "Create Bezier"},
};

constexpr ImU32 kSelectedFill = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kFill = IM_COL32(245, 239, 230, 255);

// A square tool button with its fallback label (white text, as the toolbar
// shows before its icons are loaded).
bool tool_button(const char* label, float size, bool selected, const char* tooltip) {
  ImGui::PushStyleColor(ImGuiCol_Button, selected ? kSelectedFill : kFill);
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
  const bool clicked = ImGui::Button(label, ImVec2(size, size));
  ImGui::PopStyleColor(2);
  if (tooltip) gui::hover_text(tooltip);
  return clicked;
}

// The pointer tool the pointer button shows while another tool is active.
struct PointerMemory {
  // Select and Pan share one button. With Pan used last and Pen active now, the button reads "Pan"
  // and a click on it returns to Pan.
  ActiveTool last = ActiveTool::Select;
};

}  // namespace

void render_toolbar(engine::Ctx& ctx) {
  auto tool_mut = ctx.try_res_mut<ActiveTool>();
  auto list_mut = ctx.try_res_mut<ObjectList>();
  if (!tool_mut || !list_mut) return;
  auto tab_mut = ctx.try_res_mut<LayerPanelTab>();
  const LayerPanelTab tab = tab_mut ? tab_mut.get() : LayerPanelTab::Stitches;
  ActiveTool tool = tool_mut.get();
  enforce_tool_rules(tool, list_mut.get(), tab);
  if (tool != tool_mut.get()) *tool_mut = tool;
  // The tool rules above run even without a GUI context; only the drawing needs one.
  if (!gui::context_ready()) return;

  auto& pointer = ctx.local<PointerMemory>();
  if (tool == ActiveTool::Select || tool == ActiveTool::Pan) pointer.last = tool;
  auto placement_mut = ctx.try_res_mut<text_box::TextBoxPlacement>();
  const text_box::TextBoxPlacement* placement = placement_mut ? &placement_mut.get() : nullptr;
  const ObjectList& list = list_mut.get();

  const bool large = false;
  const float width = large ? 58.0f : 52.0f;
  const float button = large ? 50.0f : 44.0f;
  ToolbarClicks clicks;
  if (gui::begin_left_panel("tools.toolbar", width)) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, 3.0f));
    const char* pointer_label = pointer.last == ActiveTool::Pan ? "Pan" : "Sel";
    if (tool_button(pointer_label, button, tool == pointer.last, nullptr)) clicks.tool = pointer.last;
    if (tab != LayerPanelTab::References) {
      for (ActiveTool t : offered_tools(list)) {
        const auto* look = std::find_if(std::begin(kTools), std::end(kTools), [&](const ToolLook& l) { return l.tool == t; });
        if (look == std::end(kTools)) continue;
        if (tool_button(look->label, button, tool == t, look->tooltip)) clicks.tool = t;
      }
    }
    // The "Add" group sits at the bottom of the column, the first button lowest.
    const float rows = static_cast<float>(std::size(kAdd));
    const float caption = ImGui::GetTextLineHeight() + 16.0f;
    // Height of the group measured up from the window's bottom edge. With four 44 px buttons, 3 px
    // gaps and a 14 px text line in a 600 px window: 600 - 4 - 4 * 47 - 30 = 378.
    const float top = ImGui::GetWindowHeight() - 4.0f - rows * (button + 3.0f) - caption;
    // In a short window the tool buttons may already reach past `top`; the group then follows them
    // directly instead of being drawn over them.
    if (ImGui::GetCursorPosY() < top) ImGui::SetCursorPosY(top);
    ImGui::Separator();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(110, 103, 96, 255));
    ImGui::TextUnformatted("Add");
    ImGui::PopStyleColor();
    // Runs from the last entry to the first, so Bezier is drawn on top and Text lowest. The test
    // happens before the decrement, which lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = std::size(kAdd); i-- > 0;) {
      const AddLook& a = kAdd[i];
      if (tool_button(a.label, button, add_button_selected(a.button, tool, list, placement), a.tooltip))
        clicks.add = a.button;
    }
    ImGui::PopStyleVar();
  }
  gui::end_left_panel("tools.toolbar");

  if (!clicks.tool && !clicks.add) return;
  ActiveTool next = tool;
  // Default-constructed when there is no placement resource; apply_toolbar_clicks then gets a null
  // pointer and the copy goes unused.
  text_box::TextBoxPlacement place = placement ? *placement : text_box::TextBoxPlacement{};
  LayerPanelTab next_tab = tab;
  apply_toolbar_clicks(clicks, next, *list_mut, placement ? &place : nullptr, tab_mut ? &next_tab : nullptr);
  if (next != tool) *tool_mut = next;
  if (placement_mut && place != *placement) *placement_mut = place;
  if (tab_mut && next_tab != tab) *tab_mut = next_tab;
}

void ToolsPlugin::build(engine::App& app) {
  // An ActiveTool that is already present is kept; Select is only the starting value.
  app.insert_resource_if_absent(ActiveTool::Select)
      .add_systems(engine::Schedule::Update,
                   engine::system("tools::render_toolbar", &render_toolbar).in_set(UiSet::SidePanels))
      .add_systems(engine::Schedule::Update, engine::system("tools::handle_layer_reorder", &handle_layer_reorder))
      .add_systems(engine::Schedule::Update, engine::system("tools::handle_branch_shortcut", &handle_branch_shortcut));
}

}  // namespace tools
