/*
 * Draws the side panel's rows for the selected node and gathers the user's input into one edit per
 * frame. The rows work from a view taken of the object list at the start and only record changes
 * in a NodeSectionEdit; the list is handed that edit once, after the last row. The result of
 * applying it travels back up to the section, which marks the context as edited.
 */
#include "app/panel/ui_side_panel/meta_node_section.h"

#include <imgui.h>

#include <cfloat>

#include "algo/meta/node_editor.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/panel/ui_side_panel/side_panel.h"
#include "model/objects/object_list.h"

namespace ui_side_panel {

namespace {

using objects::NodeInterp;
using Kind = meta::NodeSectionView::Kind;

constexpr char kScope[] = "ui_side_panel.meta_node";

struct BlendChoice {
  const char* label;
  NodeInterp value;
  const char* hover;
};
constexpr BlendChoice kBlends[] = {
    {"Linear", NodeInterp::Linear, "Straight ramp to the neighbouring nodes"},
    {"Smooth", NodeInterp::Smooth, "Curves through the node \xE2\x80\x94 continuous across the path"},
    {"Ease", NodeInterp::Ease, "Flattens at the node, so values settle into it"},
    {"Hold", NodeInterp::Hold, "Freezes the value until the next node, then steps"},
};

void override_angle_box(const meta::NodeSectionView& v, meta::NodeSectionEdit& edit) {
  // The tick is rebuilt from the view each frame, so an edit is recorded only when the box now
  // differs from it.
  bool ticked = v.angle.has_value();
  if (gui::checkbox("Override angle", &ticked) && ticked != v.angle.has_value()) edit.override_angle = ticked;
  gui::record_item(kScope, "Override angle");
}

}  // namespace

void width_override_row(float value, const char* clear_hover, meta::NodeSectionEdit& edit) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Width");
  ImGui::SameLine();
  // The style's slider width (wider in the touch layout) and the value beside it.
  if (gui::slider_float("##width", &value, 0.5f, 20.0f, "%.1f mm", gui::metrics().slider_width + 60.0f))
    edit.width = value;
  gui::record_item(kScope, "Width");
  // A null hover text means there is no override to clear, so the row ends without its "x" button.
  if (!clear_hover) return;
  ImGui::SameLine();
  if (gui::button("x")) edit.clear_width = true;
  gui::record_item(kScope, "x");
  gui::hover_text(clear_hover);
}

void angle_override_row(float value, meta::NodeSectionEdit& edit) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Angle");
  ImGui::SameLine();
  if (gui::drag_value("##angle", &value, 1.0, -FLT_MAX, FLT_MAX, "\xC2\xB0")) edit.angle = value;
  gui::record_item(kScope, "Angle");
}

bool blend_row(NodeInterp& interp) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Blend");
  gui::hover_text("How this node's width and angle interpolate towards its neighbours");
  bool picked = false;
  for (const BlendChoice& b : kBlends) {
    ImGui::SameLine();
    // An explicit size keeps each choice as wide as its padded label; a zero width would stretch
    // the first one across the row.
    const ImVec2 size = ImGui::CalcTextSize(b.label);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    // Clicking the blend already in use does not count as a pick, so it records no edit.
    if (ImGui::Selectable(b.label, interp == b.value, 0, {size.x + 2 * pad.x, size.y + 2 * pad.y}) &&
        interp != b.value) {
      interp = b.value;
      picked = true;
    }
    gui::record_item(kScope, b.label);
    gui::hover_text(b.hover);
  }
  return picked;
}

bool meta_node_editors(objects::ObjectList& list) {
  const meta::NodeSectionView v = meta::node_section_view(list);
  meta::NodeSectionEdit edit;
  switch (v.kind) {
    case Kind::Nothing: return false;
    case Kind::Point:
      ImGui::TextUnformatted(v.header.c_str());
      gui::text(gui::TextStyle::Monospace, v.coordinates);
      gui::weak_text(gui::TextStyle::Small, meta::point_hint(), true);
      return false;
    case Kind::MetaNode:
    case Kind::Anchor: break;
  }
  const bool meta_node = v.kind == Kind::MetaNode;
  ImGui::TextUnformatted(v.header.c_str());
  gui::record_item(kScope, "header");
  // A meta node can have its width cleared at any time, an anchor only while it has a width of its
  // own.
  if (meta_node)
    width_override_row(v.width_shown, "Clear width override", edit);
  else
    width_override_row(v.width_shown, v.width_set ? "Reset to default width" : nullptr, edit);
  if (!meta_node && !v.width_set) gui::weak_text(gui::TextStyle::Small, "Using default width");
  override_angle_box(v, edit);
  // On the frame the box is ticked the view still has no angle, so neither the angle row nor the
  // hint is drawn.
  if (v.angle)
    angle_override_row(*v.angle, edit);
  else if (!edit.override_angle)
    gui::weak_text(gui::TextStyle::Small, "Using path normal");
  ImGui::Separator();
  // The row changes this copy, which reaches the edit only after a real pick.
  NodeInterp interp = v.interp;
  if (blend_row(interp)) edit.interp = interp;
  return meta::apply_node_section_edit(list, edit);
}

void meta_node_section(SectionContext& c) {
  section_heading("Meta node");
  // The flag is only ever raised here, so a mark set earlier survives a frame without changes.
  if (meta_node_editors(c.list)) c.edited = true;
}

}  // namespace ui_side_panel
