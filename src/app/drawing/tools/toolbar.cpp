/*
 * Draws the tool column with its flyouts and decides what each click does to the active tool, the
 * object list and the placement states. A frame first settles the tool against the layer tab and
 * the list, then draws the buttons while merely recording clicks in a ToolbarClicks value, and
 * applies them at the end through apply_toolbar_clicks. The rules are functions on plain values,
 * apart from the drawing and the engine context. Small resources are copied, edited and written
 * back if they differ, while the object list is edited in place.
 */
#include "app/drawing/tools/toolbar.h"

#include <algorithm>
#include <array>
#include <span>

#include <imgui.h>

#include "app/shell/gui/areas.h"
#include "app/shell/gui/gui.h"
#include "app/drawing/tools/layer_keys.h"
#include "app/shell/gui/ui_set.h"
#include "app/drawing/tools/icons.h"
#include "app/shell/ui_mode/ui_mode.h"
#include "model/tools/available.h"
#include "model/objects/object_list.h"
#include "model/shape/placement.h"
#include "model/text_box/placement.h"

namespace tools {

using objects::ObjectList;
using objects::StitchStyle;
using ui_side_panel::LayerPanelTab;

std::vector<ActiveTool> offered_tools(const ObjectList& list) {
  // The tool keys and the toolbar share one availability table; the toolbar
  // lists the allowed tools in its own order.
  using T = ActiveTool;
  // The table is indexed by the numeric value of ActiveTool.
  const tools::Availability allowed = tools::available_tools(list);
  std::vector<ActiveTool> out;
  for (T t : {T::Select, T::Pen, T::SatinColumn, T::Edit, T::Meta, T::Ruler})
    if (allowed[static_cast<std::size_t>(t)]) out.push_back(t);
  return out;
}

// False without a primary object, and for shapes, guides, stops, satin columns and manual
// stitches. The Bezier button uses it to decide whether the Pen keeps the present selection or
// starts with none.
bool primary_is_plain_path(const ObjectList& list) {
  const objects::DesignObject* o = list.primary();
  if (!o || o->shape) return false;
  const StitchStyle& s = o->stitch_style;
  return !s.is<StitchStyle::Guide>() && !s.is<StitchStyle::Stop>() && !s.is<StitchStyle::SatinColumn>() &&
         !s.is<StitchStyle::Manual>();
}

void enforce_tool_rules(ActiveTool& tool, const ObjectList& list, LayerPanelTab tab) {
  // This runs before the exemption below, so the references tab turns even the Shape tool into
  // Select.
  if (tab == LayerPanelTab::References && tool != ActiveTool::Pan) tool = ActiveTool::Select;
  // Pan and Shape are not among the tools offered_tools lists, so the check below would throw them
  // back to Select.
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

// The value of tag is unused; its type alone names the style to test for.
bool primary_has_style(const ObjectList& list, auto tag) {
  const objects::DesignObject* o = list.primary();
  return o && o->stitch_style.is<decltype(tag)>();
}

}  // namespace

bool apply_tab_change(LayerPanelTab& remembered, LayerPanelTab tab, ActiveTool& tool, ObjectList& list,
                      text_box::TextBoxPlacement* placement, shape::ShapePlacement* shape_placement) {
  // Only arriving at a tab other than Stitches counts. Going from Stitches to Colours gives true
  // once, the next frame false because remembered is now Colours, a move on to References true
  // again, and the way back to Stitches false.
  const bool left = tab != LayerPanelTab::Stitches && tab != remembered;
  remembered = tab;
  if (!left) return false;
  // Drops whatever was half begun on the old tab, so that no pending object, pen path or armed
  // placement waits for the next click on the canvas.
  list.pending_new_manual = list.pending_new_satin = list.pending_new_bezier = false;
  list.pen_state = bezier::pen::Idle{};
  if (placement) placement->state = 0;
  if (shape_placement) *shape_placement = shape::ShapePlacement{};
  if (tool == ActiveTool::Shape) tool = ActiveTool::Select;
  return true;
}

// A null pointer stands for a resource that does not exist, and its part is skipped. Tool and
// shape-kind clicks are applied before the Add click, so an Add click has the last word on the
// tool.
void apply_toolbar_clicks(const ToolbarClicks& clicks, ActiveTool& tool, ObjectList& list,
                          text_box::TextBoxPlacement* placement, LayerPanelTab* tab, const ShapeTargets& shape) {
  if (clicks.tool) tool = *clicks.tool;
  if (clicks.shape_kind) {
    if (shape.kind) shape.kind->kind = *clicks.shape_kind;
    if (shape.placement) *shape.placement = shape::ShapePlacement::armed(*clicks.shape_kind);
  }
  // A tool or shape-kind click alone ends here and leaves the list's changed flag as it was.
  if (!clicks.add) return;
  if (tab) *tab = LayerPanelTab::Stitches;
  if (placement) placement->state = 0;
  // Every "Add" button but the shape button ends shape placement.
  if (*clicks.add != AddButton::Shape) {
    if (shape.placement) *shape.placement = shape::ShapePlacement{};
    if (shape.kind) shape.kind->kind = shape::kNoKind;
  }
  switch (*clicks.add) {
    case AddButton::Shape:
      list.pending_new_manual = list.pending_new_satin = list.pending_new_bezier = false;
      if (shape.kind) shape.kind->kind = shape::kNoKind;
      tool = ActiveTool::Shape;
      // The list opens with keep_open set because the pointer is still on the Add button, outside
      // the flyout's box. Without it, flyout_after_frame would close the list again on the next
      // frame.
      if (shape.picker) shape.picker->flyout = Flyout{true, true};
      break;
    case AddButton::Text:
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
      // A plain path stays selected so that the pen can go on with it; anything else is deselected
      // and a new path becomes pending.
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

// Manual, Satin and Bezier are lit in two ways: by the pending flag before the new object exists,
// and by the primary object's kind afterwards. The tool must match in both cases, so changing to
// Select puts the light out.
bool add_button_selected(AddButton b, ActiveTool tool, const ObjectList& list,
                         const text_box::TextBoxPlacement* placement) {
  switch (b) {
    case AddButton::Shape: return tool == ActiveTool::Shape;
    case AddButton::Text: return placement && placement->state == 1;
    case AddButton::Manual:
      return tool == ActiveTool::Pen && (list.pending_new_manual || primary_has_style(list, StitchStyle::Manual{}));
    case AddButton::Satin:
      return tool == ActiveTool::SatinColumn &&
             (list.pending_new_satin || primary_has_style(list, StitchStyle::SatinColumn{}));
    case AddButton::Bezier: return tool == ActiveTool::Pen && (list.pending_new_bezier || primary_is_plain_path(list));
  }
  return false;
}

// Returns true when the caller should choose the value the button shows. With the Pen active and
// the pointer button showing Pan, a click returns true and leaves the flyout's state alone; with
// Pan already active, the click flips the flyout instead.
bool flyout_button_click(Flyout& f, bool value_is_current) {
  if (!value_is_current) return true;
  f.open = !f.open;
  f.keep_open = false;
  return false;
}

// keep_open is off here, so a list opened by hovering closes once the pointer leaves both the
// button and the box.
void flyout_button_hover(Flyout& f) { f = Flyout{true, false}; }

// Must run after the flyout is drawn, since in_box depends on its size. Over the button or the box
// nothing closes, and entering the box ends keep_open, so leaving it later closes the list.
// Elsewhere a press closes it, and so does a mere pointer position unless keep_open is set.
// Without a valid pointer only a press closes it.
void flyout_after_frame(Flyout& f, bool button_hovered, bool has_pointer, bool in_box, bool any_pressed) {
  if (button_hovered || in_box) {
    if (in_box) f.keep_open = false;
    return;
  }
  if (any_pressed || (has_pointer && !f.keep_open)) f = Flyout{};
}

// Remembers the last real kind so the button still has a picture when none is selected: after kind
// 2 and then kNoKind it returns 2. A value of kKindCount or more becomes 0, which keeps the result
// usable as an index into kKinds.
std::uint8_t shown_shape_kind(ShapeFlyout& picker, std::uint8_t selected_kind) {
  if (selected_kind != shape::kNoKind) picker.last_kind = selected_kind;
  const std::uint8_t k = selected_kind != shape::kNoKind ? selected_kind : picker.last_kind;
  return k < shape::kKindCount ? k : 0;
}

// Both widths are the button size plus 8: 44 + 8 = 52 and 50 + 8 = 58. A change to the button
// sizes in Sizes or render_toolbar has to be matched here.
float toolbar_width(bool large_controls) { return large_controls ? 58.0f : 52.0f; }

namespace {

// The label is also the button's ImGui id, so no two tools may share one.
struct ToolLook {
  ActiveTool tool;
  std::uint8_t icon;
  const char* label;
  const char* tooltip;
};

// The order on screen comes from offered_tools, not from this table. Select has no entry because
// the pointer button already stands for it, and render_toolbar skips tools it cannot find here.
constexpr ToolLook kTools[] = {
    {ActiveTool::Pen, kIconPen, "Pen", "Draw Bézier path (B)"},
    {ActiveTool::Edit, kIconEdit, "Edit", "Move points (N)"},
    {ActiveTool::Meta, kIconMeta, "M", "Meta tool (M)"},
    {ActiveTool::SatinColumn, kIconSatinColumn, "SC", "Satin Column (C)"},
    {ActiveTool::Ruler, kIconRuler, "Mm", "Ruler (R) — drag to measure, Esc clears"},
};

// The tooltip doubles as the button's ImGui id and must differ between entries.
struct AddLook {
  AddButton button;
  std::uint8_t icon;
  const char* label;
  const char* tooltip;
};

// Bottom-up: the first entry is the lowest button.
constexpr AddLook kAdd[] = {
    {AddButton::Shape, kIconShapeAdd, "Shp", "Add Shape"},
    {AddButton::Text, kIconText, "T", "Create Text"},
    {AddButton::Manual, kIconManual, "Man", "Create Manual"},
    {AddButton::Satin, kIconSatinColumn, "Sat", "Create Satin"},
    {AddButton::Bezier, kIconPen, "Bez", "Create Bezier"},
};

struct KindLook {
  std::uint8_t icon;
  const char* label;
  const char* name;
};

// By kind byte.
constexpr KindLook kKinds[] = {
    {kIconShapeRect, "Rect", "Rectangle"},   {kIconShapeEllipse, "Ellip", "Ellipse"},
    {kIconShapeStar, "Star", "Star"},        {kIconShapePolygon, "Poly", "Polygon"},
    {kIconShapeHeart, "Heart", "Heart"},
};

// Light ink goes with the selected fill and dark ink with the plain one. The icon textures are
// white, so the ink used as tint becomes the colour of the picture.
constexpr ImU32 kSelectedFill = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kFill = IM_COL32(245, 239, 230, 255);
constexpr ImU32 kLightInk = IM_COL32(251, 246, 238, 255);
constexpr ImU32 kDarkInk = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kOutline = IM_COL32(220, 215, 207, 255);
constexpr ImU32 kCaption = IM_COL32(110, 103, 96, 255);

struct Sizes {
  float button = 44.0f;
  float icon = 32.0f;
};

// Paints `tex` centred in [min, min + box], fitted with its proportions.
void paint_icon(ImDrawList* dl, const gui::Texture& tex, ImVec2 centre, float box, ImU32 tint) {
  const ImVec2 sz = tex.size();
  // Scaling by the longer side keeps the picture inside the box: a 128 by 64 texture in a box of
  // 32 gets s = 0.25 and is drawn 32 by 16.
  const float s = box / std::max(sz.x, sz.y);
  const ImVec2 half{sz.x * s / 2, sz.y * s / 2};
  dl->AddImage(tex.id(), ImVec2(centre.x - half.x, centre.y - half.y), ImVec2(centre.x + half.x, centre.y + half.y),
               ImVec2(0, 0), ImVec2(1, 1), tint);
}

// The triangle in a flyout button's lower right corner.
void corner_mark(ImDrawList* dl, ImVec2 max, ImU32 ink) {
  // The legs are 6 units long and end 4 units inside the button's edges.
  dl->AddTriangleFilled(ImVec2(max.x - 4, max.y - 4), ImVec2(max.x - 10, max.y - 4), ImVec2(max.x - 4, max.y - 10), ink);
}

// The corners are screen coordinates; run_flyout uses them to place the list and as the start of
// its hover box.
struct ButtonResult {
  bool clicked = false;
  bool hovered = false;
  ImVec2 min, max;
};

// A square tool button: its icon on the button fill, or until the icons
// exist its fallback label in white.
ButtonResult tool_button(const char* id, const char* label, const gui::Texture* icon, const Sizes& sz, bool selected,
                         const char* tooltip, bool flyout = false) {
  ButtonResult r;
  ImGui::PushID(id);
  const ImU32 ink = selected ? kLightInk : kDarkInk;
  // A missing icon set gives a null pointer and an entry not yet filled tests false, so both end
  // up at the text label.
  if (icon && *icon) {
    // The invisible button only takes the input. Its rectangle is read back so the fill, outline
    // and picture can be painted over exactly that area.
    r.clicked = ImGui::InvisibleButton("##tool", ImVec2(sz.button, sz.button));
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.min, r.max, selected ? kSelectedFill : kFill, 5.0f);
    dl->AddRect(r.min, r.max, kOutline, 5.0f, 0, 1.0f);
    paint_icon(dl, *icon, ImVec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2), sz.icon, ink);
  } else {
    ImGui::PushStyleColor(ImGuiCol_Button, selected ? kSelectedFill : kFill);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
    r.clicked = ImGui::Button(label, ImVec2(sz.button, sz.button));
    ImGui::PopStyleColor(2);
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
  }
  // Painting into the draw list adds no ImGui item, so the last item is still the button in both
  // branches.
  r.hovered = ImGui::IsItemHovered();
  if (flyout) corner_mark(ImGui::GetWindowDrawList(), r.max, ink);
  if (tooltip) gui::hover_text(tooltip);
  ImGui::PopID();
  return r;
}

// One option of a flyout.
struct FlyoutRow {
  // Holds either an ActiveTool value or a shape kind as a byte, so one flyout routine serves both;
  // the caller converts it back.
  std::uint8_t value;
  std::uint8_t icon;
  const char* text;
};

// The flyout next to the button; returns the clicked row's value and grows
// `box` around the area.
std::optional<std::uint8_t> draw_flyout(const char* id, ImVec2 at, std::span<const FlyoutRow> rows,
                                        std::uint8_t current, const ActiveToolIcons* icons, ImVec2& box_min,
                                        ImVec2& box_max) {
  std::optional<std::uint8_t> chosen;
  ImGui::SetNextWindowPos(at);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin(id, nullptr, kFlags)) {
    for (const FlyoutRow& row : rows) {
      // Every row uses the id "##row", so the pushed value is what tells the rows apart; values
      // must be unique within a flyout.
      ImGui::PushID(row.value);
      const bool sel = row.value == current;
      const ImU32 ink = sel ? kLightInk : kDarkInk;
      const gui::Texture* tex = icons ? &icons->icons[row.icon] : nullptr;
      const bool has_icon = tex && *tex;
      const ImVec2 text = ImGui::CalcTextSize(row.text);
      // The icon takes 24 plus a gap of 8, and the sides take 16. With an icon, a text 60 wide
      // needs 108 and gets the minimum of 130, while one 100 wide gets 148.
      const float w = std::max(130.0f, (has_icon ? 24.0f + 8.0f : 0.0f) + text.x + 16.0f);
      if (ImGui::InvisibleButton("##row", ImVec2(w, 36.0f))) chosen = row.value;
      const ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->AddRectFilled(mn, mx, sel ? kSelectedFill : kFill, 5.0f);
      dl->AddRect(mn, mx, kOutline, 5.0f, 0, 1.0f);
      float x = mn.x + 8.0f;
      const float cy = (mn.y + mx.y) / 2;
      if (has_icon) {
        paint_icon(dl, *tex, ImVec2(x + 12.0f, cy), 24.0f, ink);
        x += 32.0f;
      }
      dl->AddText(ImVec2(x, cy - text.y / 2), ink, row.text);
      ImGui::PopID();
    }
    const ImVec2 wmin = ImGui::GetWindowPos();
    const ImVec2 wsz = ImGui::GetWindowSize();
    // The caller passes in the button's rectangle, so the result spans button and list together.
    box_min = ImVec2(std::min(box_min.x, wmin.x), std::min(box_min.y, wmin.y));
    box_max = ImVec2(std::max(box_max.x, wmin.x + wsz.x), std::max(box_max.y, wmin.y + wsz.y));
  }
  // ImGui requires End even when Begin returned false, so it stays outside the if.
  ImGui::End();
  ImGui::PopStyleVar();
  return chosen;
}

// Draws the flyout when open and applies the hover and close rules; returns
// the chosen value.
std::optional<std::uint8_t> run_flyout(const char* id, Flyout& f, const ButtonResult& button,
                                       std::span<const FlyoutRow> rows, std::uint8_t current,
                                       const ActiveToolIcons* icons) {
  std::optional<std::uint8_t> chosen;
  // Starting from the button's rectangle lets the pointer travel from the button to the list
  // without leaving the box.
  ImVec2 box_min = button.min, box_max = button.max;
  if (f.open) {
    chosen = draw_flyout(id, ImVec2(button.max.x, button.min.y), rows, current, icons, box_min, box_max);
    if (chosen) f = Flyout{};
  }
  const ImGuiIO& io = ImGui::GetIO();
  const bool has_pointer = ImGui::IsMousePosValid();
  const ImVec2 p = io.MousePos;
  // The margin of 2 units keeps a pointer right at the edge from closing the list.
  const bool in_box = has_pointer && p.x >= box_min.x - 2 && p.x <= box_max.x + 2 && p.y >= box_min.y - 2 &&
                      p.y <= box_max.y + 2;
  bool any_pressed = false;
  // ImGui tracks five mouse buttons, and a press of any of them outside the box closes the flyout.
  for (int b = 0; b < 5; ++b) any_pressed = any_pressed || ImGui::IsMouseClicked(b);
  flyout_after_frame(f, button.hovered, has_pointer, in_box, any_pressed);
  return chosen;
}

constexpr FlyoutRow kPointerRows[] = {
    {static_cast<std::uint8_t>(ActiveTool::Select), kIconSelect, "Select  (V)"},
    {static_cast<std::uint8_t>(ActiveTool::Pan), kIconPan, "Pan  (H)"},
};

// The values are the kind bytes that also index kKinds, so both tables must keep the same order.
constexpr FlyoutRow kShapeRows[] = {
    {0, kIconShapeRect, "Rectangle"}, {1, kIconShapeEllipse, "Ellipse"}, {2, kIconShapeStar, "Star"},
    {3, kIconShapePolygon, "Polygon"}, {4, kIconShapeHeart, "Heart"},
};

// The layer-panel tab the toolbar saw in the previous frame.
struct RememberedTab {
  // Starting from Stitches makes a first frame on another tab count as a switch away.
  LayerPanelTab tab = LayerPanelTab::Stitches;
};

// Where the button of a flyout was drawn this frame.
struct FlyoutAnchor {
  // An entry stays empty when its button was not drawn this frame, and its flyout is then not run.
  std::optional<ButtonResult> pointer;
  std::optional<ButtonResult> shape;
};

}  // namespace

void render_toolbar(engine::Ctx& ctx) {
  auto tool_mut = ctx.try_res_mut<ActiveTool>();
  auto list_mut = ctx.try_res_mut<ObjectList>();
  if (!tool_mut || !list_mut) return;
  auto tab_mut = ctx.try_res_mut<LayerPanelTab>();
  const LayerPanelTab tab = tab_mut ? tab_mut.get() : LayerPanelTab::Stitches;
  ActiveTool tool = tool_mut.get();
  {
    auto& remembered = ctx.local<RememberedTab>();
    auto text_mut = ctx.try_res_mut<text_box::TextBoxPlacement>();
    auto shape_mut = ctx.try_res_mut<shape::ShapePlacement>();
    text_box::TextBoxPlacement text = text_mut ? text_mut.get() : text_box::TextBoxPlacement{};
    shape::ShapePlacement shape_place = shape_mut ? shape_mut.get() : shape::ShapePlacement{};
    // The bypass keeps an ordinary frame from marking the list; set_changed follows only when
    // apply_tab_change reports a switch.
    ObjectList& objects = list_mut.bypass_change_detection();
    if (apply_tab_change(remembered.tab, tab, tool, objects, text_mut ? &text : nullptr,
                         shape_mut ? &shape_place : nullptr)) {
      list_mut.set_changed();
      if (text_mut) text_mut.set_if_neq(text);
      if (shape_mut) shape_mut.set_if_neq(shape_place);
    }
  }
  // This follows the tab change, which may itself have altered the tool. The result is stored
  // before the GUI check, so the rules hold even while there is no GUI context.
  enforce_tool_rules(tool, list_mut.get(), tab);
  if (tool != tool_mut.get()) *tool_mut = tool;
  if (!gui::context_ready()) return;

  auto& pointer = ctx.local<PointerFlyout>();
  auto& picker = ctx.local<ShapeFlyout>();
  // The pointer button keeps showing Select or Pan, whichever was used last, while another tool is
  // active.
  if (tool == ActiveTool::Select || tool == ActiveTool::Pan) pointer.last_pointer_tool = tool;
  auto placement_mut = ctx.try_res_mut<text_box::TextBoxPlacement>();
  const text_box::TextBoxPlacement* placement = placement_mut ? &placement_mut.get() : nullptr;
  auto kind_mut = ctx.try_res_mut<shape::SelectedShapeKind>();
  auto shape_place_mut = ctx.try_res_mut<shape::ShapePlacement>();
  const std::uint8_t selected_kind = kind_mut ? kind_mut.get().kind : shape::kNoKind;
  const ActiveToolIcons* icons = ctx.try_res<ActiveToolIcons>();
  auto icon = [&](std::uint8_t i) -> const gui::Texture* { return icons ? &icons->icons[i] : nullptr; };
  const ObjectList& list = list_mut.get();

  const bool large = ui_mode::large_controls_flag();
  Sizes sz;
  if (large) sz = {50.0f, 36.0f};
  ToolbarClicks clicks;
  FlyoutAnchor anchor;
  if (gui::begin_left_panel("tools.toolbar", toolbar_width(large))) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, 3.0f));
    const ActiveTool shown_pointer = pointer.last_pointer_tool;
    const bool pan = shown_pointer == ActiveTool::Pan;
    anchor.pointer = tool_button("pointer", pan ? "Pan" : "Sel", icon(pan ? kIconPan : kIconSelect), sz,
                                 tool == shown_pointer, nullptr, true);
    if (anchor.pointer->clicked && flyout_button_click(pointer.flyout, tool == shown_pointer))
      clicks.tool = shown_pointer;
    if (anchor.pointer->hovered) flyout_button_hover(pointer.flyout);
    if (tab != LayerPanelTab::References && tool == ActiveTool::Shape) {
      if (tool_button("edit", "Edit", icon(kIconEdit), sz, false, "Edit params (N)").clicked)
        clicks.tool = ActiveTool::Edit;
      ImGui::Separator();
      const std::uint8_t shown = shown_shape_kind(picker, selected_kind);
      anchor.shape = tool_button("shape_kind", kKinds[shown].label, icon(kKinds[shown].icon), sz,
                                 selected_kind == shown, nullptr, true);
      // With no kind selected, shown is the remembered one and the comparison fails, so the click
      // picks that kind instead of flipping the list.
      if (anchor.shape->clicked && flyout_button_click(picker.flyout, selected_kind == shown))
        clicks.shape_kind = shown;
      if (anchor.shape->hovered) flyout_button_hover(picker.flyout);
    } else if (tab != LayerPanelTab::References) {
      for (ActiveTool t : offered_tools(list)) {
        const auto* look = std::find_if(std::begin(kTools), std::end(kTools), [&](const ToolLook& l) { return l.tool == t; });
        if (look == std::end(kTools)) continue;
        if (tool_button(look->label, look->label, icon(look->icon), sz, tool == t, look->tooltip).clicked)
          clicks.tool = t;
      }
    }
    // The "Add" group sits at the bottom of the column, the first button lowest.
    const float rows = static_cast<float>(std::size(kAdd));
    const float caption = ImGui::GetTextLineHeight() + 16.0f;
    // At the normal size the five buttons take 5 * (44 + 3) = 235. With a text line of 13 the
    // caption takes 29, so the group starts 268 above the bottom of the window.
    const float top = ImGui::GetWindowHeight() - 4.0f - rows * (sz.button + 3.0f) - caption;
    // In a low window the tools already reach past that point, and the group then follows them
    // instead of being drawn over them.
    if (ImGui::GetCursorPosY() < top) ImGui::SetCursorPosY(top);
    ImGui::Separator();
    ImGui::PushStyleColor(ImGuiCol_Text, kCaption);
    ImGui::TextUnformatted("Add");
    ImGui::PopStyleColor();
    // Counts down because ImGui lays out from the top, which puts entry 0 lowest. The test comes
    // before the decrement takes effect, so the unsigned index never wraps inside the loop.
    for (std::size_t i = std::size(kAdd); i-- > 0;) {
      const AddLook& a = kAdd[i];
      if (tool_button(a.tooltip, a.label, icon(a.icon), sz, add_button_selected(a.button, tool, list, placement),
                      a.tooltip)
              .clicked)
        clicks.add = a.button;
    }
    ImGui::PopStyleVar();
  }
  gui::end_left_panel("tools.toolbar");

  // The flyouts float next to their buttons, over the canvas.
  if (anchor.pointer) {
    // With a tool other than Select or Pan active, no row matches and none is highlighted.
    const auto v = run_flyout("##tools.pointer_flyout", pointer.flyout, *anchor.pointer, kPointerRows,
                              static_cast<std::uint8_t>(tool), icons);
    if (v) clicks.tool = static_cast<ActiveTool>(*v);
  } else {
    pointer.flyout = Flyout{};
  }
  if (anchor.shape) {
    if (const auto v = run_flyout("##tools.shape_flyout", picker.flyout, *anchor.shape, kShapeRows, selected_kind, icons))
      clicks.shape_kind = *v;
  } else if (tool != ActiveTool::Shape) {
    // A click on Add Shape opens this flyout later in the frame, in apply_toolbar_clicks, so the
    // reset here does not undo it. By the next frame the tool is Shape and this branch is passed
    // over.
    picker.flyout = Flyout{};
  }

  // Leaving here keeps frames without a click away from the mutable access to the list below.
  if (!clicks.tool && !clicks.add && !clicks.shape_kind) return;
  ActiveTool next = tool;
  // The defaults merely fill the locals when a resource is missing; the null pointers passed below
  // keep them from being used.
  text_box::TextBoxPlacement place = placement ? *placement : text_box::TextBoxPlacement{};
  LayerPanelTab next_tab = tab;
  shape::SelectedShapeKind kind = kind_mut ? kind_mut.get() : shape::SelectedShapeKind{};
  shape::ShapePlacement shape_place = shape_place_mut ? shape_place_mut.get() : shape::ShapePlacement{};
  apply_toolbar_clicks(clicks, next, *list_mut, placement ? &place : nullptr, tab_mut ? &next_tab : nullptr,
                       {kind_mut ? &kind : nullptr, shape_place_mut ? &shape_place : nullptr, &picker});
  // Each resource is written only when its copy differs, so a click that chooses the current value
  // does not mark it as changed.
  if (next != tool) *tool_mut = next;
  if (placement_mut && place != *placement) *placement_mut = place;
  if (tab_mut && next_tab != tab) *tab_mut = next_tab;
  if (kind_mut) kind_mut.set_if_neq(kind);
  if (shape_place_mut) shape_place_mut.set_if_neq(shape_place);
}

// Resources already present keep their values. The icon set starts out empty and has to be
// inserted, since setup_icons returns without it.
void ToolsPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(ActiveTool::Select)
      .insert_resource_if_absent(ActiveToolIcons{})
      .add_systems(engine::Schedule::Update, engine::system("tools::setup_icons", &setup_icons))
      .add_systems(engine::Schedule::Update,
                   engine::system("tools::render_toolbar", &render_toolbar).in_set(UiSet::SidePanels))
      .add_systems(engine::Schedule::Update, engine::system("tools::handle_layer_reorder", &handle_layer_reorder))
      .add_systems(engine::Schedule::Update, engine::system("tools::handle_branch_shortcut", &handle_branch_shortcut));
}

}  // namespace tools
