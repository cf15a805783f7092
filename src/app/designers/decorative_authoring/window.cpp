// The two decorative stitch windows: creating a stitch on the pattern
// canvas with its chained preview, and importing a stitch file as an
// object; the plugin that registers them.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/pickers/decorative_preview/decorative_preview.h"
#include "app/shell/gui/fixed_modal.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/theme/fabric_color.h"
#include "app/shell/ui_mode/ui_mode.h"
#include "app/shell/ui_widgets/keys.h"
#include "app/shell/ui_widgets/node_canvas_area.h"
#include "app/shell/ui_widgets/node_kind_picker.h"
#include "app/shell/ui_widgets/pinch.h"
#include "engine/input.h"
#include "files/io/json.h"
#include "model/objects/object_list.h"
#include "model/objects/pattern_path.h"

namespace decorative_authoring {

namespace {

// Each id names its modal window and also groups the items recorded for that window.
constexpr const char* kCreateId = "decorative_create";
constexpr const char* kImportId = "decorative_import";
constexpr float kCanvasHeight = 260.0f;
constexpr float kPreviewWidth = 150.0f;
constexpr float kMargin = 24.0f;
// Points one wheel notch stands for.
constexpr float kWheelPoints = 50.0f;

constexpr ImU32 kJumpColour = IM_COL32(230, 170, 60, 255);
constexpr ImU32 kHandleColour = IM_COL32(120, 180, 255, 255);
constexpr ImU32 kFirstColour = IM_COL32(80, 220, 100, 255);
constexpr ImU32 kLastColour = IM_COL32(230, 80, 80, 255);
constexpr ImU32 kNodeColour = IM_COL32(173, 216, 230, 255);
constexpr ImU32 kErrorColour = IM_COL32(255, 0, 0, 255);

// Keys the creation window took before the editor behind it saw them.
struct DecorativeWindowKeys {
  // Set by take_window_keys in PreUpdate, then used and cleared by the creation window's render in
  // Update.
  bool delete_node = false;
};

ImU32 strong_text() { return ImGui::GetColorU32(ImGuiCol_Text); }
// Alpha is scaled along with the colour, so 0.6 fades as well as darkens.
ImU32 scaled(ImU32 c, float k) {
  ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
  return ImGui::ColorConvertFloat4ToU32(ImVec4(v.x * k, v.y * k, v.z * k, v.w * k));
}
ImVec2 iv(Vec2 v) { return ImVec2(v.x, v.y); }

// A separating line with a little room above and below.
void rule() {
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
}

// The window's last failure, in red, wrapped.
void error_line(const std::optional<std::string>& error) {
  if (!error) return;
  ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
  ImGui::TextWrapped("%s", error->c_str());
  ImGui::PopStyleColor();
}

// One view of the canvas: pan is the pattern point shown at centre, and zoom is in points per mm.
// The two methods undo each other, so zoom must not be zero. With centre (100,100), pan (0,0) and
// zoom 10, pattern (2,3) maps to screen (120,70) and back.
struct CanvasView {
  Vec2 centre;
  Vec2 pan;
  float zoom;
  Vec2 screen(Vec2 p) const { return Vec2{centre.x + (p.x - pan.x) * zoom, centre.y - (p.y - pan.y) * zoom}; }
  Vec2 pattern(Vec2 q) const { return Vec2{pan.x + (q.x - centre.x) / zoom, pan.y - (q.y - centre.y) / zoom}; }
};

// The samples as polylines cut at jumps, and the jump connectors.
void draw_runs(ImDrawList* dl, const std::vector<objects::PatternSample>& samples,
               const std::function<Vec2(Vec2)>& map) {
  // Starts with one empty run so that back() is valid for the first sample.
  std::vector<std::vector<ImVec2>> runs(1);
  std::vector<std::pair<ImVec2, ImVec2>> jumps;
  for (const auto& s : samples) {
    const ImVec2 q = iv(map(s.position));
    // A jump sample starts a new run, joined to the end of the last one by a connector. Samples A,
    // B, C (jump), D give runs A-B and C-D and the connector B-C. A jump on the very first sample
    // has nothing to connect from.
    if (s.jump) {
      if (!runs.back().empty()) jumps.emplace_back(runs.back().back(), q);
      runs.push_back({q});
    } else {
      runs.back().push_back(q);
    }
  }
  for (const auto& r : runs)
    if (r.size() >= 2) dl->AddPolyline(r.data(), static_cast<int>(r.size()), strong_text(), 0, 1.5f);
  for (const auto& [a, b] : jumps) dl->AddLine(a, b, kJumpColour, 1.0f);
}

// The marker shape of a node by its handles.
enum class Marker { Diamond, Circle, Square };
Marker marker_of(const PatternNode& n) {
  // No handles gives a diamond and two handles of kind Free give a square. The rest, including a
  // node with a single handle, get a circle.
  if (!n.h_in && !n.h_out) return Marker::Diamond;
  if (n.h_in && n.h_out && objects::node_kind(n) == objects::NodeKind::Free) return Marker::Square;
  return Marker::Circle;
}
void draw_marker(ImDrawList* dl, ImVec2 c, Marker m, ImU32 colour, float diamond, float circle, float square) {
  switch (m) {
    case Marker::Diamond:
      dl->AddQuadFilled(ImVec2(c.x, c.y - diamond), ImVec2(c.x + diamond, c.y), ImVec2(c.x, c.y + diamond),
                        ImVec2(c.x - diamond, c.y), colour);
      break;
    case Marker::Circle: dl->AddCircleFilled(c, circle, colour); break;
    case Marker::Square: dl->AddRectFilled(ImVec2(c.x - square, c.y - square), ImVec2(c.x + square, c.y + square), colour); break;
  }
}
ImU32 node_colour(const std::vector<PatternNode>& nodes, std::size_t i) {
  // The end colours come before the jump colour, so a last node reached by a jump is still drawn
  // in the last colour.
  if (i == 0) return kFirstColour;
  if (i + 1 == nodes.size()) return kLastColour;
  return nodes[i].jump ? kJumpColour : kNodeColour;
}

// Double-click insertion: the nearest piece of the sampled path (jump
// connectors excluded) gets a node at the matching segment parameter.
void insert_at(CreateDecorativeState& s, const CanvasView& v, Vec2 p) {
  const auto samples = objects::flatten_pattern_nodes(s.nodes);
  std::optional<std::pair<std::size_t, float>> best;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t k = 1; k < samples.size(); ++k) {
    const auto& a = samples[k - 1];
    const auto& b = samples[k];
    // Nothing is stitched along a jump, so its connector cannot receive a node.
    if (b.jump || !b.segment) continue;
    // Distances are measured on screen, so the nearest piece is the one that looks nearest to the
    // user.
    const Vec2 A = v.screen(a.position), B = v.screen(b.position);
    const Vec2 AB = B - A;
    const float l2 = AB.x * AB.x + AB.y * AB.y;
    // u is the place along the piece, from 0 at A to 1 at B. Two samples at the same spot would
    // divide by zero, so u stays 0 there.
    const float u = l2 <= 0.000001f ? 0.0f : std::clamp(((p.x - A.x) * AB.x + (p.y - A.y) * AB.y) / l2, 0.0f, 1.0f);
    const Vec2 q = A + AB * u;
    const float d = std::hypot(q.x - p.x, q.y - p.y);
    // When the previous sample belongs to another segment, its t counts along that one, and this
    // segment starts at 0. With a.t = 0.2 and b.t = 0.3 in one segment, u = 0.5 gives 0.25; across
    // a boundary with b.t = 0.1 it gives 0.05.
    const float ta = a.segment == b.segment ? a.t : 0.0f;
    if (d < best_d) best_d = d, best = std::pair{*b.segment, ta + u * (b.t - ta)};
  }
  if (!best) return;
  s.selected = objects::split_pattern_segment(s.nodes, best->first, best->second);
  // Indices after the new node have moved up by one, so a held drag could point at the wrong node.
  s.drag.kind = TargetKind::None;
}

// Works in a fixed order within a frame: zoom and pan first, then drawing with the settled view,
// then clicks and drags. The highlight comes from s.drag while something is held and from a fresh
// hit test otherwise.
void pattern_editor_canvas(CreateDecorativeState& s, engine::Ctx& ctx, ImU32 background, float width) {
  ImGui::BeginGroup();
  ImGui::TextUnformatted("Edit");
  const ImVec2 size(width, kCanvasHeight);
  const auto area = ui_widgets::begin_node_canvas(
      "##decorative_canvas", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle, kCreateId,
      background);
  const ImVec2 p0 = area.p0, p1 = area.p1;
  const bool hovered = area.hovered, active = area.active;
  ImDrawList* dl = area.draw;

  // A zoom of 0 marks a window just opened. It has to be fitted before the code below, which
  // divides by the zoom.
  if (s.zoom <= 0.0f) fit_view(s, size.x, size.y);
  const ImGuiIO& io = ImGui::GetIO();
  const Vec2 centre{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
  const bool pointer_known = ImGui::IsMousePosValid();
  const Vec2 mouse{io.MousePos.x, io.MousePos.y};
  // One notch multiplies the zoom by exp(0.0015 * 50), about 1.078. The exponential makes a notch
  // up and a notch down cancel out.
  if (hovered && pointer_known && io.MouseWheel != 0.0f)
    zoom_about(s, centre, std::exp(0.0015f * kWheelPoints * io.MouseWheel), mouse);
  ui_widgets::pan_by_middle_drag(area, s.pan, s.zoom);
  if (const auto g = ui_widgets::canvas_pinch_gesture(ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y})) {
    // Keeps the pattern point under the pinch centre in place, as zoom_about does, and also moves
    // the view by the fingers' travel, converted to mm at the old zoom.
    const float z0 = s.zoom, z1 = std::clamp(z0 * g->zoom, kMinCanvasZoom, kMaxCanvasZoom);
    const float dx = g->centre.x - centre.x, dy = g->centre.y - centre.y;
    s.pan.x = s.pan.x - g->pan_delta.x / z0 + dx / z0 - dx / z1;
    s.pan.y = s.pan.y + g->pan_delta.y / z0 - dy / z0 + dy / z1;
    s.zoom = z1;
  }
  // Built only after wheel, middle drag and pinch have changed the view, so drawing and pointer
  // tests in this frame agree.
  const CanvasView v{centre, s.pan, s.zoom};

  draw_runs(dl, objects::flatten_pattern_nodes(s.nodes), [&v](Vec2 p) { return v.screen(p); });

  const float scale = ui_mode::large_controls_flag() ? 3.0f : 1.0f;
  // 14 points, or 42 with large controls; pattern_target_at uses the same reach for presses.
  const float radius = 14.0f * scale;
  PatternTarget target = s.drag;
  if (s.drag.kind == TargetKind::None)
    target = hovered && pointer_known
                 ? pattern_target_at(s.nodes, s.selected, s.free_node, centre, s.pan, s.zoom, mouse, scale)
                 : PatternTarget{};
  // Handles are drawn for the selected node alone, which matches what the hit test lets the user
  // grab.
  if (s.selected && *s.selected < s.nodes.size()) {
    const PatternNode& n = s.nodes[*s.selected];
    for (const auto& [side, h] : {std::pair{HandleSide::Out, n.h_out}, std::pair{HandleSide::In, n.h_in}}) {
      if (!h) continue;
      const ImVec2 q = iv(v.screen(*h));
      dl->AddLine(iv(v.screen(n.p)), q, kHandleColour, 1.0f);
      const bool aimed = target.kind == TargetKind::Handle && target.index == *s.selected && target.side == side;
      dl->AddCircleFilled(q, aimed ? 7.0f : 5.0f, kHandleColour);
      if (aimed) dl->AddCircle(q, 9.0f, strong_text(), 0, 1.5f);
    }
  }
  if (target.kind == TargetKind::Node && target.index < s.nodes.size())
    dl->AddCircle(iv(v.screen(s.nodes[target.index].p)), 9.0f, scaled(strong_text(), 0.6f), 0, 1.5f);
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    const ImVec2 c = iv(v.screen(s.nodes[i].p));
    draw_marker(dl, c, marker_of(s.nodes[i]), node_colour(s.nodes, i), 4.8f, 4.0f, 3.6f);
    if (s.selected == i) dl->AddCircle(c, 8.0f, strong_text(), 0, 2.0f);
  }
  dl->PopClipRect();
  if (s.drag.kind != TargetKind::None) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
  else if (hovered && target.kind != TargetKind::None) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

  // Clicks and drags change the nodes after they were drawn: the change
  // shows on the next frame.
  if (hovered && pointer_known && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    // Tested before the single click because ImGui reports the second press of a double click as a
    // click too, which would start a drag instead.
    insert_at(s, v, mouse);
  } else if (hovered && pointer_known && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    s.drag = pattern_target_at(s.nodes, s.selected, s.free_node, centre, s.pan, s.zoom, mouse, scale);
    // Pressing a handle leaves the selection as it is, since the handle belongs to the node
    // already selected.
    if (s.drag.kind == TargetKind::Node) s.selected = s.drag.index;
  } else if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
             io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold) {
    // A click without a drag: the nearest node within reach, else nothing.
    std::optional<std::size_t> pick;
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; pointer_known && i < s.nodes.size(); ++i) {
      const Vec2 d = v.screen(s.nodes[i].p) - mouse;
      const float l = std::hypot(d.x, d.y);
      if (l < best) best = l, pick = i;
    }
    // With no node in reach the selection is cleared, so a click on empty canvas deselects.
    s.selected = pick && best <= radius ? pick : std::nullopt;
  }
  // IsMouseDragging becomes true only past ImGui's drag threshold, so a plain click does not nudge
  // a node.
  if (active && pointer_known && ImGui::IsMouseDown(ImGuiMouseButton_Left) && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
    drag_to(s.nodes, s.drag, v.pattern(mouse), io.KeyAlt);
  // Runs after the last drag step and does not ask for hovering, so a release outside the canvas
  // ends the drag as well.
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) s.drag.kind = TargetKind::None;
  ImGui::EndGroup();
}

// Shows how the stitch joins up when repeated. The figure is scaled to fit and placed against the
// left and bottom margins, not centred.
void chained_preview(const CreateDecorativeState& s, ImU32 background, float width) {
  ImGui::BeginGroup();
  ImGui::TextUnformatted("Chained preview");
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, kCanvasHeight));
  const ImVec2 p1(p0.x + width, p0.y + kCanvasHeight);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, background, 4.0f);
  if (s.nodes.size() >= 2) {
    const auto chain = decorative::chain_pattern(s.nodes, 3);
    const auto samples = objects::flatten_pattern_nodes(chain);
    Vec2 lo{0, 0}, hi{0, 0};
    // The box is taken from the samples, not the nodes, because a curve can bulge out beyond its
    // nodes.
    if (!samples.empty()) lo = hi = samples.front().position;
    for (const auto& q : samples) {
      lo.x = std::min(lo.x, q.position.x), lo.y = std::min(lo.y, q.position.y);
      hi.x = std::max(hi.x, q.position.x), hi.y = std::max(hi.y, q.position.y);
    }
    // The tighter side decides. The margins leave 102 by 212 points of the 150 by 260 box, so a
    // chain 10 mm wide and 30 mm high gets min(10.2, 7.07) = 7.07 points per mm.
    const float m = std::max(std::min((width - 2 * kMargin) / std::max(hi.x - lo.x, 0.001f),
                                      (kCanvasHeight - 2 * kMargin) / std::max(hi.y - lo.y, 0.001f)),
                             0.001f);
    const auto map = [&](Vec2 p) {
      return Vec2{p0.x + kMargin + (p.x - lo.x) * m, p1.y - kMargin - (p.y - lo.y) * m};
    };
    draw_runs(dl, samples, map);
    for (std::size_t l = 0; l < chain.size(); ++l) {
      // Only the two ends of the whole chain are coloured; the joints between repeats are grey
      // like inner nodes.
      const ImU32 c = l == 0 ? kFirstColour : l + 1 == chain.size() ? kLastColour : IM_COL32(120, 120, 120, 255);
      dl->AddCircleFilled(iv(map(chain[l].p)), 2.5f, c);
    }
  }
  dl->PopClipRect();
  ImGui::EndGroup();
}

// The window's finish button stays disabled until the ends line up, and these two buttons differ
// in which end is the one to move.
void align_ends_row(CreateDecorativeState& s) {
  if (gui::button("Align first \u2192 last")) decorative::align_first_to_last(s.nodes);
  gui::record_item(kCreateId, "Align first \u2192 last");
  ImGui::SameLine();
  if (gui::button("Align last \u2192 first")) decorative::align_last_to_first(s.nodes);
  gui::record_item(kCreateId, "Align last \u2192 first");
}

// Acts on the selected node. Without a valid selection the controls are still drawn, but they
// change nothing.
void node_panel(CreateDecorativeState& s) {
  const bool valid = s.selected && *s.selected < s.nodes.size();
  std::optional<objects::NodeKind> kind;
  if (!valid) {
    // The Free mark names a node by index, so it is dropped as soon as the selection is gone or
    // has moved to another node.
    s.free_node.reset();
  } else if (s.free_node == s.selected) {
    // The mark wins over the handles' geometry: a node just made Free may still have its handles
    // in line, and node_kind would look only at the node.
    kind = objects::NodeKind::Free;
  } else {
    s.free_node.reset();
    kind = objects::node_kind(s.nodes[*s.selected]);
  }
  if (const auto chosen = ui_widgets::node_kind_picker(kind, kCreateId); chosen && valid) {
    const std::size_t i = *s.selected;
    // The first node has no previous neighbour and the last no next one; these stay empty for
    // them.
    std::optional<Vec2> prev, next;
    if (i > 0) prev = s.nodes[i - 1].p;
    if (i + 1 < s.nodes.size()) next = s.nodes[i + 1].p;
    objects::apply_node_kind(s.nodes[i], i, *chosen, prev, next, s.free_node, 0.5f, 2.0f);
  }
  ImGui::SameLine(0.0f, 12.0f);
  // A jump describes the way to a node from the one before it, so the first node cannot have one.
  const bool can_jump = valid && *s.selected > 0;
  bool jump = can_jump && s.nodes[*s.selected].jump;
  ImGui::BeginDisabled(!can_jump);
  if (gui::checkbox("Jump to node", &jump) && can_jump) s.nodes[*s.selected].jump = jump;
  ImGui::EndDisabled();
  gui::record_item(kCreateId, "Jump to node");
  gui::hover_text("Trim the thread and move to this node without stitching");
  ImGui::SameLine();
  // The same limit of two remaining nodes that delete_selected_node keeps, so the button is never
  // enabled for a deletion that would be refused.
  const bool can_delete = valid && s.nodes.size() > 2;
  ImGui::BeginDisabled(!can_delete);
  if (gui::button("Delete node")) delete_selected_node(s);
  ImGui::EndDisabled();
  gui::record_item(kCreateId, "Delete node");
  if (!can_delete) gui::hover_text("", "Select a node (\u2265" "3 nodes needed)");
}

// What the user pressed in this frame. The body only reports it; saving and closing wait until the
// modal has been ended.
struct CreateAnswer {
  bool done = false;
  bool cancel = false;
};

CreateAnswer create_window_body(CreateDecorativeState& s, engine::Ctx& ctx, ImU32 background) {
  CreateAnswer a;
  ImGui::Dummy(ImVec2(760.0f, 0.0f));
  gui::text(gui::TextStyle::Heading, "Create decorative stitch");
  rule();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The preview keeps its fixed width and the canvas takes the rest, but not less than 240 points.
  const float width = std::max(ImGui::GetContentRegionAvail().x - kPreviewWidth - spacing, 240.0f);
  pattern_editor_canvas(s, ctx, background, width);
  ImGui::SameLine();
  chained_preview(s, background, kPreviewWidth);
  gui::space(6.0f);
  align_ends_row(s);
  gui::space(6.0f);
  node_panel(s);
  gui::space(6.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Name");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(200.0f);
  ImGui::InputText("##deco_name", &s.name, ImGuiInputTextFlags_AutoSelectAll);
  gui::record_item(kCreateId, "Name");
  error_line(s.error);
  rule();
  const bool can = can_finish(s);
  // An empty optional differs from any name, so a reset forces a new look-up. Otherwise the folder
  // is read only after the name field above has changed the text, not on each frame.
  if (s.replace_checked_for != s.name) {
    auto target = decorative::user_deco_target(decorative::user_decoratives_dir(), s.name);
    // When no target can be worked out for the name, nothing counts as replaced and the button
    // reads "Done".
    s.save_replaces = target && !target->replaced.empty();
    s.replace_checked_for = s.name;
  }
  // Finishing in the place of the user's stitch of this name says so.
  const char* done_label = s.save_replaces ? "Replace" : "Done";
  ImGui::BeginDisabled(!can);
  if (gui::button(done_label)) a.done = true;
  ImGui::EndDisabled();
  gui::record_item(kCreateId, done_label);
  if (!can) gui::hover_text("", "Align the start and end horizontally first");
  else if (s.save_replaces) gui::hover_text("Your decorative stitch of this name (letter case aside) is replaced");
  ImGui::SameLine();
  if (gui::button("Cancel")) a.cancel = true;
  gui::record_item(kCreateId, "Cancel");
  return a;
}

// The picked file's shape, its box 24 points from the left and bottom.
void import_preview(const std::vector<PatternNode>& nodes, ImU32 background) {
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::Dummy(ImVec2(width, 240.0f));
  const ImVec2 p1(p0.x + width, p0.y + 240.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, background, 4.0f);
  const auto samples = objects::flatten_pattern_nodes(nodes);
  if (!samples.empty()) {
    // Starts inside out, so the first number read sets both ends. fmin and fmax pass over a NaN
    // coordinate, where std::min would depend on the argument order.
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& q : samples) {
      x0 = std::fmin(x0, q.position.x), y0 = std::fmin(y0, q.position.y);
      x1 = std::fmax(x1, q.position.x), y1 = std::fmax(y1, q.position.y);
    }
    // Infinite coordinates, or none but NaN, leave the box without finite bounds. Setting it to
    // zero keeps the scale below finite.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) x0 = x1 = y0 = y1 = 0;
    // The 24-point margins leave 192 points of height. The lower bound of 0.001 on each extent
    // avoids dividing by zero for a straight or single-point figure.
    const float s = std::fmax(std::fmin((width - 48.0f) / std::max(x1 - x0, 0.001f), (240.0f - 48.0f) / std::max(y1 - y0, 0.001f)),
                              0.001f);
    const auto map = [&](Vec2 p) { return Vec2{p0.x + 24.0f + (p.x - x0) * s, p1.y - 24.0f - (p.y - y0) * s}; };
    std::vector<std::vector<ImVec2>> runs(1);
    for (const auto& q : samples) {
      // A jump opens a new run only if the current one has points, so a jump on the first sample
      // leaves no empty run in front.
      if (q.jump && !runs.back().empty()) runs.emplace_back();
      runs.back().push_back(iv(map(q.position)));
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].size() >= 2)
        dl->AddPolyline(runs[r].data(), static_cast<int>(runs[r].size()), ImGui::GetColorU32(ImGuiCol_Text), 0, 1.5f);
      // The connector goes from the last point of the previous run to the first of this one.
      if (r > 0 && !runs[r - 1].empty()) dl->AddLine(runs[r - 1].back(), runs[r].front(), kJumpColour, 1.0f);
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const ImVec2 c = iv(map(nodes[i].p));
      draw_marker(dl, c, marker_of(nodes[i]), node_colour(nodes, i), 3.6f, 3.0f, 2.7f);
    }
  }
  dl->PopClipRect();
}

struct ImportAnswer {
  bool import = false;
  bool cancel = false;
};

std::string stem_text(const std::filesystem::path& p, const char* fallback) {
  const std::string stem = p.stem().string();
  // ImGui draws text as UTF-8, so a file name in another encoding is shown by the fallback.
  if (stem.empty() || !io::is_utf8(stem)) return fallback;
  return stem;
}

ImportAnswer import_window_body(ImportDecorativeState& s, ImU32 background) {
  ImportAnswer a;
  ImGui::Dummy(ImVec2(560.0f, 0.0f));
  gui::text(gui::TextStyle::Heading, "Import decorative stitch");
  rule();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Pattern");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(320.0f);
  const std::string shown = s.selected && *s.selected < s.files.size()
                                ? stem_text(s.files[*s.selected], "Select a pattern\u2026")
                                : std::string("Select a pattern\u2026");
  if (ImGui::BeginCombo("##deco_pattern", shown.c_str())) {
    for (std::size_t i = 0; i < s.files.size(); ++i) {
      // Two files can show the same label, for example "?" twice. The index keeps their ImGui ids
      // apart.
      ImGui::PushID(static_cast<int>(i));
      const std::string label = stem_text(s.files[i], "?");
      // Picking the file already chosen does nothing. Another pick drops the read pattern and the
      // failure stamp, without which read_picked_file would either keep the old pattern or might
      // skip the new file.
      if (ImGui::Selectable(label.c_str(), s.selected == i) && s.selected != i) {
        s.selected = i;
        s.pattern.reset();
        s.failed_stamp.reset();
      }
      gui::record_item(kImportId, label);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  gui::record_item(kImportId, "Pattern");
  // Placed after the combo so that a new pick is read, previewed and importable within the same
  // frame.
  read_picked_file(s);
  if (s.pattern) {
    const auto nodes = decorative::deco_file_nodes(*s.pattern);
    import_preview(nodes, background);
    const bool handles = std::any_of(nodes.begin(), nodes.end(), [](const PatternNode& n) { return n.h_in || n.h_out; });
    ImGui::TextUnformatted((std::to_string(nodes.size()) + " nodes" +
                            (handles ? " \u2014 imports as an editable B\u00e9zier path" : " \u2014 imports as manual stitches"))
                               .c_str());
  }
  error_line(s.error);
  rule();
  // The button follows the pattern, so a file that failed to read cannot be imported.
  ImGui::BeginDisabled(!s.pattern);
  if (gui::button("Import")) a.import = true;
  ImGui::EndDisabled();
  gui::record_item(kImportId, "Import");
  ImGui::SameLine();
  if (gui::button("Cancel")) a.cancel = true;
  gui::record_item(kImportId, "Cancel");
  return a;
}

ImU32 fabric(engine::Ctx& ctx) {
  const auto bg = theme::fabric_srgba(ctx.try_res<theme::FabricColor>());
  // Alpha is fixed at 255, so the canvas is opaque whatever the fabric colour carries.
  return IM_COL32(bg[0], bg[1], bg[2], 255);
}

// While either window is open the editor behind takes no key; Delete and
// Backspace outside a text field delete the creation window's node.
void take_window_keys(engine::Ctx& ctx) {
  const auto* create = ctx.try_res<CreateDecorativeState>();
  const auto* import = ctx.try_res<ImportDecorativeState>();
  // A missing resource counts as a closed window.
  const bool create_open = create && create->open;
  if (!create_open && !(import && import->open)) return;
  // While a text field has the keyboard, Delete and Backspace edit the name and must not remove a
  // node.
  if (create_open && !(gui::context_ready() && gui::wants_keyboard())) {
    // The keys have to be looked at before clear_frame_keys below. The request is kept in
    // DecorativeWindowKeys for the render system, which runs later in the frame.
    const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
    auto taken = ctx.try_res_mut<DecorativeWindowKeys>();
    if (keys && taken && keys->any_just_pressed({engine::KeyCode::Delete, engine::KeyCode::Backspace}))
      taken.get_mut().delete_node = true;
  }
  ui_widgets::clear_frame_keys(ctx);
}

}  // namespace

void refresh_library(engine::Ctx& ctx) {
  if (auto library = ctx.try_res_mut<decorative::DecoLibrary>()) decorative::load_library(library.get_mut());
}

void handle_open_create_decorative(engine::Ctx& ctx) {
  auto requests = ctx.read<CreateDecorativeRequest>();
  if (requests.empty()) return;
  // Several requests in one frame open the window once.
  requests.clear();
  // Used when the app has no object list; open_create then falls back to its straight line.
  const objects::ObjectList empty;
  const auto* list = ctx.try_res<objects::ObjectList>();
  open_create(ctx.res_mut<CreateDecorativeState>().get_mut(), list ? *list : empty);
  // Drops a deletion left from before, so it cannot remove a node of the figure just loaded.
  if (auto keys = ctx.try_res_mut<DecorativeWindowKeys>()) keys.get_mut() = {};
}

void render_create_decorative_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<CreateDecorativeState>();
  if (!state.get().open || !gui::context_ready()) return;
  CreateDecorativeState& s = state.get_mut();
  const ImU32 background = fabric(ctx);
  gui::begin_fixed_modal(kCreateId, 760.0f);
  const CreateAnswer a = create_window_body(s, ctx, background);
  gui::end_modal();
  if (auto keys = ctx.try_res_mut<DecorativeWindowKeys>()) {
    // Done after the body is drawn, so the canvas and panel worked on one unchanged node list; the
    // deletion shows on the next frame.
    if (keys.get().delete_node) delete_selected_node(s);
    // Cleared on each drawn frame, so one key press deletes one node.
    keys.get_mut() = {};
  }
  if (a.done) {
    // On failure the window stays open with the drawing intact, and s.error appears on the next
    // frame.
    if (save_creation(s, decorative::user_decoratives_dir())) {
      ui_widgets::release_held_keys(ctx);
      s.open = false;
      // The library in memory does not follow the folder by itself, so it is read again to include
      // the stitch just saved.
      if (auto library = ctx.try_res_mut<decorative::DecoLibrary>()) decorative::load_library(library.get_mut());
    }
  } else if (a.cancel) {
    s.open = false;
  }
}

void handle_open_import_decorative(engine::Ctx& ctx) {
  auto requests = ctx.read<ImportDecorativeRequest>();
  if (requests.empty()) return;
  requests.clear();
  ImportDecorativeState& s = ctx.res_mut<ImportDecorativeState>().get_mut();
  // The folders are listed once per opening. The selection is an index into this list, so it and
  // what was read through it are cleared together.
  s.files = decorative::library_folders();
  s.selected.reset();
  s.pattern.reset();
  s.error.reset();
  s.failed_stamp.reset();
  s.open = true;
}

void render_import_decorative_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<ImportDecorativeState>();
  if (!state.get().open || !gui::context_ready()) return;
  ImportDecorativeState& s = state.get_mut();
  const ImU32 background = fabric(ctx);
  gui::begin_fixed_modal(kImportId, 560.0f);
  const ImportAnswer a = import_window_body(s, background);
  gui::end_modal();
  // The pattern is tested again here because it is dereferenced on the next line.
  if (a.import && s.pattern) {
    if (auto list = ctx.try_res_mut<objects::ObjectList>()) import_pattern(*s.pattern, list.get_mut());
    ui_widgets::release_held_keys(ctx);
    s.open = false;
  } else if (a.cancel) {
    s.open = false;
  }
}

// Registers the state, messages and systems. Keys are taken in PreUpdate, after the input update
// has filled them and before systems in Update can react. The Update systems are chained so that
// each request handler runs before its window's render, which lets a window appear in the frame
// that asked for it.
void DecorativeAuthoringPlugin::build(engine::App& app) {
  ui_widgets::add_touch_gestures(app);
  app.insert_resource_if_absent(CreateDecorativeState{})
      .insert_resource_if_absent(ImportDecorativeState{})
      .insert_resource_if_absent(decorative::DecoLibrary{})
      .insert_resource_if_absent(decorative_preview::DecoSwatchCache{})
      .insert_resource_if_absent(DecorativeWindowKeys{})
      .add_message<CreateDecorativeRequest>()
      .add_message<ImportDecorativeRequest>()
      .add_systems(engine::Schedule::Startup, engine::system("decorative_authoring::refresh_library", &refresh_library))
      .add_systems(engine::Schedule::PreUpdate,
                   engine::system("decorative_authoring::take_window_keys", &take_window_keys)
                       .on_main_thread()
                       .after(engine::InputSystems::Update))
      .add_systems(
          engine::Schedule::Update,
          engine::chain(
              engine::system("decorative_authoring::handle_open_create_decorative", &handle_open_create_decorative),
              engine::system("decorative_authoring::render_create_decorative_modal", &render_create_decorative_modal)
                  .on_main_thread(),
              engine::system("decorative_authoring::handle_open_import_decorative", &handle_open_import_decorative),
              engine::system("decorative_authoring::render_import_decorative_modal", &render_import_decorative_modal)
                  .on_main_thread())
              .in_set(UiSet::Menu));
}

}  // namespace decorative_authoring
