/*
 * Draws the node panel for the pen and edit tools and carries out what its buttons ask for: node
 * modes, joining and breaking paths, widening the selection, and moving nodes in or out. The
 * render system derives the join and break candidates from the selection, uses them to enable
 * buttons and pick hover texts, and fills a NodePanelClicks. After the window ends,
 * apply_node_panel edits the list and works out the candidates again for itself. Item rectangles
 * and the current hover text are kept in the GUI memory, where the two query functions read them.
 */
#include "app/drawing/ui_viewport/node_mode_panel.h"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/app.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "model/objects/node_ops.h"
#include "model/objects/object_list.h"

namespace ui_viewport {

namespace {

using objects::NodeMode;

constexpr char kModePanelId[] = "node_mode_panel";

// Builds keys such as "node_mode_panel/Join"; the prefix keeps a plain label like "Join" apart
// from the same word used elsewhere in the shared GUI memory.
ImGuiID item_key(std::string_view label) {
  std::string key(kModePanelId);
  key += '/';
  key += label;
  return gui::id(key);
}

// Stores the rectangle of the item drawn last, so call it directly after that item.
// node_panel_item_rect asks for the same pair type; change both together.
void record_item(std::string_view label) {
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  gui::memory().insert(item_key(label), std::pair{objects::Vec2{lo.x, lo.y}, objects::Vec2{hi.x, hi.y}});
}

// Shares the key space with the labels, so no item of this panel may be labelled "#hover".
ImGuiID hover_key() { return item_key("#hover"); }

// The item's hover text after the hover delay; the text shown is kept for
// node_panel_hover_text().
void hover_text(std::string_view text) {
  if (gui::hover_text(text)) gui::memory().insert(hover_key(), std::string(text));
}

bool text_button(const char* label, std::string_view hover, bool enabled = true) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = gui::button(label);
  ImGui::EndDisabled();
  record_item(label);
  hover_text(hover);
  return clicked && enabled;
}

// A mode button: a drawn icon and the label, highlighted for the current mode.
bool mode_button(const char* label, NodeMode mode, bool current) {
  constexpr float kLabelSize = 13.0f;
  ImFont* font = ImGui::GetFont();
  const ImVec2 text = font->CalcTextSizeA(kLabelSize, FLT_MAX, 0.0f, label);
  // The width is 28 before the text and 8 after it. A label measuring 40 by 13 gives 76 by 24,
  // because 13 + 10 = 23 falls below the minimum height.
  const ImVec2 size{text.x + 36.0f, std::max(text.y + 10.0f, 24.0f)};
  // The invisible button supplies only the click area and the item state. It has to come before
  // the drawing, since the background colour depends on whether it is hovered or held.
  const bool clicked = ImGui::InvisibleButton(label, size);
  record_item(label);
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  ImU32 bg, fg;
  if (current) {
    bg = ImGui::GetColorU32(ImGuiCol_Header);
    fg = ImGui::GetColorU32(ImGuiCol_Text);
  } else {
    // Active is tested first because a held button is normally hovered too, and would otherwise
    // never show its pressed colour.
    const ImGuiCol col = ImGui::IsItemActive()    ? ImGuiCol_ButtonActive
                         : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                  : ImGuiCol_Button;
    bg = ImGui::GetColorU32(col);
    fg = ImGui::GetColorU32(ImGuiCol_Text);
  }
  draw->AddRectFilled(lo, hi, bg, ImGui::GetStyle().FrameRounding);
  // The icons reach 7 to each side of this centre, covering 8 to 22 from the left edge and so
  // ending before the label at 28.
  const ImVec2 c{lo.x + 15.0f, (lo.y + hi.y) * 0.5f};
  switch (mode) {
    case NodeMode::Smooth: draw->AddCircleFilled(c, 7.0f, IM_COL32(255, 128, 0, 255)); break;
    case NodeMode::Free:
      draw->AddRectFilled({c.x - 7.0f, c.y - 7.0f}, {c.x + 7.0f, c.y + 7.0f}, IM_COL32(51, 230, 77, 255));
      break;
    case NodeMode::Sharp:
      draw->AddQuadFilled({c.x, c.y - 7.0f}, {c.x + 7.0f, c.y}, {c.x, c.y + 7.0f}, {c.x - 7.0f, c.y},
                          IM_COL32(230, 51, 230, 255));
      break;
  }
  draw->AddText(font, kLabelSize, {lo.x + 28.0f, c.y - text.y * 0.5f}, fg, label);
  return clicked;
}

objects::DesignObject* primary_object(objects::ObjectList& list) { return list.primary(); }

}  // namespace

// Only the first selected node is checked. The render system indexes subpaths and node_modes with
// it unchecked, relying on this result; apply_node_panel tests the remaining nodes one by one.
bool node_panel_shown(const objects::ObjectList& list, tools::ActiveTool tool, objects::ViewMode view) {
  if (tool != tools::ActiveTool::Pen && tool != tools::ActiveTool::Edit) return false;
  if (view == objects::ViewMode::Simulation) return false;
  const objects::DesignObject* o = list.primary();
  if (!o || list.node_selection.empty()) return false;
  const auto [s, k] = list.node_selection.front();
  return s < o->subpaths.size() && k < o->subpaths[s].node_modes.size();
}

std::string_view join_hover_text(const std::optional<node_link::JoinCandidate>& candidate) {
  if (!candidate) return "Select two loose ends — one on each path, or both ends of one";
  if (std::holds_alternative<node_link::Link>(*candidate)) return "Link these two loose ends into a single path";
  return "Link the two ends of this path, closing it into a loop";
}

// The order of the tests matters. A loop has no end segments, so it is handled first; a single
// segment is both first and last, so n == 1 precedes the end test. With four segments in an open
// path, 0 and 3 remove an end node, while 1 and 2 split the path.
std::string_view break_hover_text(const std::vector<objects::Subpath>& subpaths,
                                  const std::optional<node_link::BreakCandidate>& candidate) {
  if (!candidate || candidate->subpath >= subpaths.size())
    return "Select two nodes that sit next to each other on the path";
  const objects::Subpath& s = subpaths[candidate->subpath];
  const std::size_t n = s.segments.size();
  if (s.closed) return "Open this loop between the two selected nodes";
  if (n == 1) return "Remove this path — it is nothing but the segment between these nodes";
  if (candidate->segment == 0 || candidate->segment + 1 == n) return "Remove the end node and the segment leading to it";
  return "Split this path into two between the selected nodes";
}

std::string inset_step_text() {
  char buf[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same value, so
  // 0.25 gives "0.25" with no trailing zeros. It adds no terminating null, hence the string is
  // built up to r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, kInsetStep);
  return std::string(buf, r.ptr) + " mm";
}

// Join and break come first, and a successful one ends the call, so other requests in the same
// clicks are dropped. If neither yields a selection, the remaining requests are still carried out.
void apply_node_panel(objects::ObjectList& list, const NodePanelClicks& clicks) {
  objects::DesignObject* o = primary_object(list);
  if (!o) return;
  if (clicks.join || clicks.break_segment) {
    std::optional<std::vector<objects::NodeRef>> selection;
    if (clicks.join) {
      if (auto c = node_link::join_candidate(o->subpaths, list.node_selection)) selection = node_link::join_nodes(*o, *c);
    }
    // Break is tried only when join was not asked for or gave no selection; at most one of them
    // supplies the new selection.
    if (!selection && clicks.break_segment) {
      if (auto c = node_link::break_candidate(o->subpaths, list.node_selection))
        selection = node_link::break_segment(*o, c->subpath, c->segment);
    }
    if (selection) {
      // The old node references counted nodes in the paths as they were before the edit, so the
      // selection returned by the operation replaces them.
      list.node_selection = std::move(*selection);
      o->stale = true;
      list.meta_selection.reset();
      list.changed = true;
      return;
    }
  }
  // Runs before the inset and mode steps, so when requested together they act on the widened
  // selection.
  if (clicks.select_connected) list.select_connected_nodes();
  // Zero means no request; the panel sends a negative step for inwards and a positive one for
  // outwards.
  if (clicks.inset != 0.0f) objects::inset_selected_nodes(list, clicks.inset);
  if (clicks.mode) {
    // The calls above received the whole list, so the primary object is fetched again instead of
    // relying on the earlier pointer.
    o = primary_object(list);
    if (!o) return;
    const std::vector<objects::NodeRef> nodes = list.node_selection;
    for (const auto& [s, k] : nodes) {
      // A selected node without a mode entry is skipped, and the others still get the new mode.
      if (s >= o->subpaths.size() || k >= o->subpaths[s].node_modes.size()) continue;
      o->subpaths[s].node_modes[k] = *clicks.mode;
      // Smooth needs a second step on the node after its mode is stored; Free and Sharp only store
      // the mode.
      if (*clicks.mode == NodeMode::Smooth) objects::smooth_node(o->subpaths[s], k);
    }
    o->stale = true;
    list.changed = true;
  }
}

// Holds a text only if an item of the panel showed one in the latest frame, because the render
// system removes the entry before drawing.
std::optional<std::string> node_panel_hover_text() {
  auto* t = gui::memory().get<std::string>(hover_key());
  if (!t) return std::nullopt;
  return *t;
}

// Unlike the hover text, rectangles are not removed each frame, so this can return the place of an
// item from when the panel was last shown.
std::optional<std::pair<objects::Vec2, objects::Vec2>> node_panel_item_rect(std::string_view label) {
  auto* r = gui::memory().get<std::pair<objects::Vec2, objects::Vec2>>(item_key(label));
  if (!r) return std::nullopt;
  return *r;
}

void render_node_mode_panel(engine::Ctx& ctx) {
  if (!gui::context_ready()) return;
  // Done before the checks that may return early; otherwise a panel that has just been hidden
  // would leave its last hover text behind.
  gui::memory().remove(hover_key());
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  const auto* view = ctx.try_res<objects::ViewSettings>();
  auto list_mut = ctx.try_res_mut<objects::ObjectList>();
  auto box_mut = ctx.try_res_mut<objects::NodeTransformState>();
  if (!tool || !view || !list_mut || !box_mut) return;
  const objects::ObjectList& list = list_mut.get();
  if (!node_panel_shown(list, *tool, view->view_mode)) return;

  const objects::DesignObject& o = *list.primary();
  const auto [s0, k0] = list.node_selection.front();
  const NodeMode current = o.subpaths[s0].node_modes[k0];
  // These candidates only decide how the buttons look and whether they are enabled. They are not
  // passed on with the clicks.
  const auto join = node_link::join_candidate(o.subpaths, list.node_selection);
  const auto brk = node_link::break_candidate(o.subpaths, list.node_selection);

  NodePanelClicks clicks;
  // The window is placed with the pivot {0, 1}, so its lower-left corner stays 8 points inside the
  // work area and it grows upwards and to the right.
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The lower-left corner of the area the fixed panels (the toolbar) leave free.
  ImGui::SetNextWindowPos({vp->WorkPos.x + 8.0f, vp->WorkPos.y + vp->WorkSize.y - 8.0f}, ImGuiCond_Always,
                          {0.0f, 1.0f});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin(kModePanelId, nullptr, flags)) {
    // The checkbox toggles a local copy, and the shared state is written only when it reports a
    // change.
    bool box = box_mut.get().box_enabled;
    if (gui::checkbox("Scale / rotate box", &box)) box_mut->box_enabled = box;
    record_item("Scale / rotate box");
    hover_text("Show the scale/rotate box when two or more nodes are selected");

    const std::pair<const char*, NodeMode> modes[] = {
        {"Smooth", NodeMode::Smooth}, {"Free", NodeMode::Free}, {"Sharp", NodeMode::Sharp}};
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) ImGui::SameLine();
      if (mode_button(modes[i].first, modes[i].second, modes[i].second == current)) clicks.mode = modes[i].second;
    }
    ImGui::Separator();
    clicks.join = text_button("Join", join_hover_text(join), join.has_value());
    ImGui::SameLine();
    clicks.break_segment = text_button("Break", break_hover_text(o.subpaths, brk), brk.has_value());
    clicks.select_connected =
        text_button("Select connected", "Select every node of the paths these nodes are on (A)");
    const std::string step = inset_step_text();
    if (text_button("Inset", "Move the selected nodes " + step + " inwards (or hold I and drag)"))
      clicks.inset = -kInsetStep;
    ImGui::SameLine();
    if (text_button("Outset", "Move the selected nodes " + step + " outwards (or hold I and drag)"))
      clicks.inset = kInsetStep;
  }
  ImGui::End();

  // Editing waits until the panel is drawn, because the references and candidates above describe
  // the list as it was. Without a press the list is not written.
  if (clicks.join || clicks.break_segment || clicks.select_connected || clicks.inset != 0.0f || clicks.mode)
    apply_node_panel(*list_mut, clicks);
}

}  // namespace ui_viewport
