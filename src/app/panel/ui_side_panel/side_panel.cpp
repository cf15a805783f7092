/*
 * Draws the right-hand panel once a frame and carries out what the user did in it.
 * render_side_panel lays out the tab strip, the list of the current tab, the section column and
 * the body of the shown section, in that order. Clicks on rows and buttons are mostly noted as
 * requests in PanelFrame or ModifyRequests and applied once the list or panel is drawn, so indices
 * hold while rows are laid out. The design and hoops are written past change detection, and the
 * end of the frame decides what to mark as changed. Work derived from the design is kept between
 * frames in PanelMemo and HoopFitCache.
 */
#include "app/panel/ui_side_panel/side_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <utility>

#include "app/shell/gui/elide.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/ui_mode/touch_layout.h"
#include "app/shell/ui_mode/ui_mode.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/document/project_settings/project_settings.h"
#include "app/document/reference/plugin.h"
#include "app/panel/ui_side_panel/rows.h"
#include "app/panel/ui_side_panel/stitch_icons.h"
#include "app/panel/ui_side_panel/sections.h"
#include "app/panel/ui_side_panel/thumbnails.h"
#include "app/shell/ui_widgets/keys.h"
#include "engine/input.h"
#include "files/io/sewing_runs.h"
#include "files/multi_edit/multi_edit.h"
#include "files/multi_hoop/assign.h"
#include "model/color_sort/color_sort.h"
#include "model/hoop/hoops.h"
#include "model/objects/list_lookup.h"
#include "model/objects/object_list.h"
#include "model/preferences/editor_settings.h"
#include "model/reference/ops.h"
#include "model/reference/reference.h"
#include "model/tools/active_tool.h"

namespace ui_side_panel {

using objects::DesignObject;
using objects::ObjectList;

namespace {

constexpr ImU32 kText = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kPanelWeak = IM_COL32(110, 103, 96, 255);
constexpr ImU32 kRule = IM_COL32(220, 215, 207, 255);
constexpr ImU32 kCard = IM_COL32(245, 239, 230, 255);
constexpr ImU32 kCell = IM_COL32(251, 246, 238, 255);
constexpr ImU32 kAccent = IM_COL32(255, 135, 117, 255);
constexpr ImU32 kPanelWarn = IM_COL32(192, 57, 43, 255);
constexpr ImU32 kHint = IM_COL32(42, 107, 181, 255);

// Ties a picture request to its answer: the Add reference button passes this key to the picker,
// and references_tab takes the result under the same key.
constexpr const char* kAddReferenceKey = "side-panel.add-reference";
// One id per list. finger_scroll compares the id with that of the running drag, and the drag
// helpers are given it as well, so two lists must not share a value.
constexpr std::uint64_t kStitchesList = 0x5354u, kColoursList = 0x434Fu, kGuidesList = 0x4755u,
                        kReferencesList = 0x5245u, kHoopList = 0x484Fu;

ImU32 rgb(const std::array<std::uint8_t, 3>& c, int a = 255) { return IM_COL32(c[0], c[1], c[2], a); }

// What the panel worked out from the design in an earlier frame, reused
// while the design was not written since: the Stitches rows, the colour
// groups with their labels, and the lookups of the selection. `current`
// says whether the design is still as it was when the last frame ended;
// a piece is reused only while nothing this frame has written the design.
// The list's change tick at the last pruning of the thumbnails.
struct ThumbnailsPrunedAt {
  // Starts at the largest value, which no real change tick is expected to have, so the first frame
  // that is drawn prunes.
  std::uint64_t tick = ~std::uint64_t{0};
};

// Life cycle: render_side_panel sets `current` at the start of a frame and calls forget() if it is
// false; at the end it either sets `valid` or forgets again. After an edit in frame 1, frame 2
// builds everything anew, and frame 3 is the first that can reuse it.
struct PanelMemo {
  // The list's change tick as the previous drawn frame left it. A different tick at the next frame
  // means that something else wrote the design in between.
  std::uint64_t seen_tick = 0;
  // Set when a frame ended without writing the design, so that what it worked out still describes
  // the list.
  bool valid = false;
  bool current = false;
  std::optional<std::vector<StitchesRow>> rows;
  struct Colours {
    // The three vectors run in parallel: labels[g] and visible[g] belong to groups[g]. A group
    // counts as visible when at least one of its objects is.
    std::vector<color_groups::ColorGroup> groups;
    std::vector<std::string> labels;
    std::vector<bool> visible;
  };
  std::optional<Colours> colours;
  std::optional<objects::ListLookup> lookup;
  // The tab for which the selection was last normalized. While it equals the current tab and
  // nothing was written, the normalization is skipped.
  std::optional<LayerPanelTab> normalized_for;

  void forget() {
    valid = current = false;
    rows.reset();
    colours.reset();
    lookup.reset();
    normalized_for.reset();
  }
  // list.changed is cleared at the start of the frame, so here it stands for writes made during
  // this frame.
  bool reusable(const ObjectList& list) const { return current && !list.changed; }
  // Builds a new lookup whenever the old one can't be reused, which destroys the old one. A
  // reference from an earlier call must therefore not be used after another call or after
  // forget().
  const objects::ListLookup& lookup_of(const ObjectList& list) {
    if (!lookup || !reusable(list)) lookup.emplace(list);
    return *lookup;
  }
};

// One frame's handles, shared by the tab contents.
struct PanelFrame {
  // The references and pointers are good for this frame only. hoop_defaults and refs are null when
  // their resource does not exist, so the tabs test them before use.
  engine::Ctx& ctx;
  ObjectList& list;
  hoop::Hoops& hoops;
  hoop::HoopDefaults* hoop_defaults;
  reference::ReferenceImageList* refs;
  PanelUiState& state;
  object_preview::ObjectPreviewCache& previews;
  LayerPanelTab tab;
  bool touch;
  PanelMemo& memo;
  RowRequests rows;
  LayerMoveRequests moves;
  // Points into memo.rows once the panel is open, and at an empty vector before that, so it can be
  // dereferenced in both cases. Calling memo.forget() ends its life.
  const std::vector<StitchesRow>* stitches = nullptr;
  // Null unless there are two or more hoops and either the Hoop tab is shown or an object is
  // selected.
  const multi_hoop::HoopAssignment* assignment = nullptr;
  // Set by tabs that write the design directly. It makes the end of the frame mark the list as
  // changed even if list.changed was not set.
  bool edited = false;
};

// The last hoop assignment with what it was made from: the hoops, and per
// object and branch group the identity of its stitches (a regeneration
// raises the object's counter; the caches' places and sizes catch a
// restore or a group's new stitches).
struct HoopFitCache {
  std::vector<std::uint64_t> signature;
  std::vector<hoop::HoopFrame> hoops;
  std::optional<multi_hoop::HoopAssignment> assignment;
};

// Flattens all that the hoop assignment depends on into plain numbers, so that one vector
// comparison tells whether it must be made again. Addresses are only compared for equality and
// never followed.
std::vector<std::uint64_t> hoop_fit_signature(const ObjectList& list) {
  std::vector<std::uint64_t> out;
  // Nine values are written per object. A branch group writes three plus one per member, so its
  // share is an estimate and the vector may still grow.
  out.reserve(list.objects.size() * 9 + list.branch_groups.size() * 4);
  auto where = [](const void* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); };
  for (const DesignObject& o : list.objects) {
    // The shift binds tighter than the bitwise or: visibility is bit 0 and the stop flag bit 1, so
    // a visible stop gives 3. A hoop id is stored plus one to keep hoop 0, stored as 1, apart from
    // no hoop, stored as 0. The run count is mixed into the top 16 bits, which addresses on common
    // 64-bit platforms leave alone.
    out.insert(out.end(), {std::uint64_t{o.id}, std::uint64_t{o.visible} | std::uint64_t{o.is_stop()} << 1,
                           o.hoop_id ? std::uint64_t{*o.hoop_id} + 1 : 0, std::uint64_t{o.stitch_generation},
                           where(o.stitches.data()), o.stitches.size(), where(o.color_blocks.data()),
                           o.color_blocks.size(), where(o.runs.data()) ^ (std::uint64_t{o.runs.size()} << 48)});
  }
  for (const objects::BranchGroup& g : list.branch_groups) {
    // The count precedes the ids so that groups with differing numbers of members can't flatten to
    // the same run of values.
    out.push_back(g.member_ids.size());
    out.insert(out.end(), g.member_ids.begin(), g.member_ids.end());
    out.push_back(where(g.combined_stitches.data()));
    out.push_back(g.combined_stitches.size());
  }
  return out;
}

// The tab strip; returns the tab clicked, if any.
std::optional<LayerPanelTab> tab_strip(PanelUiState& state, LayerPanelTab current) {
  std::optional<LayerPanelTab> clicked;
  const float h = ImGui::GetTextLineHeight() + 12.0f;
  ImDrawList* outer = ImGui::GetWindowDrawList();
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  outer->AddLine(ImVec2(top.x, top.y + h - 0.5f), ImVec2(top.x + width, top.y + h - 0.5f), kRule, 1.0f);
  // The offset has to be handed over before BeginChild, since it applies to the next window. The
  // strip's position lives in state.tab_scroll between frames.
  gui::set_next_scroll_x(state.tab_scroll);
  // HorizontalScrollbar permits sideways scrolling, NoScrollbar hides the bar, and
  // NoScrollWithMouse leaves the wheel to the code after EndChild.
  ImGui::BeginChild("##tab_strip", ImVec2(width, h), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                        ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (const TabLabel& t : kTabLabels) {
    const bool active = t.tab == current;
    // The bold font is pushed before the label is measured, so the active tab's button and
    // underline fit the wider text. Without a bold family the tab keeps the normal font.
    ImFont* font = active && gui::has_family(gui::kBoldFamily) ? gui::font(gui::TextStyle::Heading) : nullptr;
    if (font) ImGui::PushFont(font);
    const ImVec2 size = ImGui::CalcTextSize(t.label);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::PushID(static_cast<int>(t.tab));
    // Adds 8 points of padding on each side: a label 40 points wide gets a button of 56, with its
    // text starting 8 points in.
    if (ImGui::InvisibleButton("tab", ImVec2(size.x + 16.0f, h))) clicked = t.tab;
    gui::record_item("ui_side_panel.tabs", t.label);
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    dl->AddText(ImVec2(p.x + 8.0f, p.y + (h - size.y) * 0.5f), active || hovered ? kText : kPanelWeak, t.label);
    if (active) dl->AddRectFilled(ImVec2(p.x, p.y + h - 2.0f), ImVec2(p.x + size.x + 16.0f, p.y + h), kAccent);
    if (font) ImGui::PopFont();
    ImGui::SameLine();
  }
  ImGui::PopStyleVar();
  // These three calls refer to the current window, so they have to come before EndChild.
  const float max_scroll = ImGui::GetScrollMaxX();
  state.tab_scroll = ImGui::GetScrollX();
  const bool hovered = ImGui::IsWindowHovered();
  ImGui::EndChild();
  const float wheel = ImGui::GetIO().MouseWheel * 50.0f;
  // Turns a vertical wheel into sideways scrolling, 50 points a notch, used from the next frame
  // on. With the strip at 30, one notch up gives -20, which is clamped to 0. The inner max keeps
  // the upper bound from falling below the lower one, which std::clamp requires.
  if (hovered && wheel != 0.0f) state.tab_scroll = std::clamp(state.tab_scroll - wheel, 0.0f, std::max(0.0f, max_scroll));
  gui::space(6.0f);
  return clicked;
}

// Returns 0 for no click, 1 for up, 2 for down and 3 for sort. Callers switch on these numbers, so
// both lists have to follow if they change.
int layer_move_buttons_impl(bool colour_groups, bool can_move, bool can_sort) {
  int result = 0;
  gui::space(2.0f);
  const char* up_hover = colour_groups ? "Move selected colour group up one place (Page Up)"
                                       : "Raise selected object one layer (Page Up)";
  const char* down_hover = colour_groups ? "Move selected colour group down one place (Page Down)"
                                         : "Lower selected object one layer (Page Down)";
  const char* disabled = colour_groups ? "Select a colour group to move" : "Select an object to move";
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, 2.0f));
  if (icon_button("op_move_up", {}, can_move).clicked) result = 1;
  gui::hover_text(up_hover, disabled);
  ImGui::SameLine();
  if (icon_button("op_move_down", {}, can_move).clicked) result = 2;
  gui::hover_text(down_hover, disabled);
  ImGui::SameLine();
  if (icon_button("op_color_sort", "Sort by colour", can_sort).clicked) result = 3;
  gui::hover_text("Group objects by colour to reduce thread changes, keeping overlapping objects stacked",
                  "Add 2+ objects to sort");
  ImGui::PopStyleVar();
  return result;
}

// The grip under a list that sets its height (60 to 600 points).
void height_grip(PanelUiState& state) {
  const float w = ImGui::GetContentRegionAvail().x;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // InvisibleButton asserts on a zero size, hence the minimum width of 1 when the panel leaves no
  // room.
  ImGui::InvisibleButton("##list_grip", ImVec2(std::max(1.0f, w), 8.0f));
  const bool live = ImGui::IsItemHovered() || ImGui::IsItemActive();
  // An item stays active while the button is held, even if the pointer leaves the grip. The height
  // is shared by the Stitches and Colours lists and shows from the next frame, as the list above
  // is already drawn. From 590, a move of 25 points down stops at 600.
  if (ImGui::IsItemActive()) state.list_height = std::clamp(state.list_height + ImGui::GetIO().MouseDelta.y, 60.0f, 600.0f);
  if (live) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 c(p.x + w * 0.5f, p.y + 4.0f);
  for (float dx : {-6.0f, 0.0f, 6.0f}) dl->AddCircleFilled(ImVec2(c.x + dx, c.y), 1.5f, live ? kText : kRule);
}

// In the Touch layout a finger that pressed inside the list and has moved
// more than the drag threshold scrolls it, except while a row of this list
// is being dragged (a still press of 0.35 s starts that instead).
void finger_scroll(const PanelFrame& f, std::uint64_t list_id) {
  // Does nothing outside the Touch layout, or while a row of this list is being dragged, since the
  // same finger movement would otherwise both scroll the list and carry the row.
  if (!f.touch || (f.state.row_drag.label && f.state.row_drag.list_id == list_id)) return;
  const ImGuiIO& io = ImGui::GetIO();
  // Dear ImGui keeps the greatest distance of the press squared, so the threshold is squared as
  // well. As it is the greatest and not the present distance, scrolling goes on when the finger
  // comes back near its start.
  if (!ImGui::IsMouseDown(0) || io.MouseDragMaxDistanceSqr[0] <= kFingerScrollStart * kFingerScrollStart) return;
  const ImVec2 p = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  // The test uses the place where the press began, so a finger that started in the list keeps
  // scrolling it after sliding out, and one that started elsewhere never does.
  const ImVec2 c = io.MouseClickedPos[0];
  if (c.x < p.x || c.y < p.y || c.x >= p.x + size.x || c.y >= p.y + size.y) return;
  const float next = finger_scroll_y(ImGui::GetScrollY(), ImGui::GetScrollMaxY(), io.MouseDelta.y);
  if (next != ImGui::GetScrollY()) ImGui::SetScrollY(next);
}

// A list area: a scroll area at most `max_height` high (0: no limit).
bool begin_list(const PanelFrame& f, const char* id, std::uint64_t list_id, float max_height, float content_height) {
  // Must be matched by end_list() whatever it returns; the result only tells whether laying out
  // rows is worthwhile.
  float h = content_height + 2.0f;
  if (max_height > 0.0f) h = std::min(h, max_height);
  const float avail = ImGui::GetContentRegionAvail().y;
  // With no fixed limit the list still takes at most half of the height left, but is allowed 60
  // points. With 400 left the cap is 200, with 100 left it is 60; shorter content gives a shorter
  // list.
  if (max_height <= 0.0f) h = std::min(h, std::max(60.0f, avail * 0.5f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  // The floor of 8 points matters because Dear ImGui reads a child height of 0 as all the
  // remaining space.
  const bool open = ImGui::BeginChild(id, ImVec2(0, std::max(h, 8.0f)), false, 0);
  if (open) finger_scroll(f, list_id);
  return open;
}
void end_list() {
  // EndChild is required even when BeginChild returned false, and the style pushed by begin_list
  // has to come off in either case.
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

list_drag::RowRect rect_of_last_item(bool droppable) {
  // Reads the item submitted last, so it has to be called before anything else is laid out after
  // the row.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return list_drag::RowRect{a.x, a.y, b.x, b.y, droppable};
}

// The rectangles of `count` rows of height h laid out from the cursor down,
// across the list's width.
std::vector<list_drag::RowRect> uniform_row_rects(std::size_t count, float h) {
  // Must run before the first row is laid out, while the cursor is still at the top of the list.
  // The cursor already includes the scroll offset, so rectangles of rows above the view lie above
  // the window.
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float x0 = ImGui::GetWindowPos().x;
  const float x1 = start.x + ImGui::GetContentRegionAvail().x;
  std::vector<list_drag::RowRect> out(count);
  // With a start of 100 and a height of 24, row 2 runs from 148 to 172. Each bottom equals the
  // next row's top, so there are no gaps between rows.
  for (std::size_t r = 0; r < count; ++r) out[r] = {x0, start.y + float(r) * h, x1, start.y + float(r + 1) * h, true};
  return out;
}

// Lays out only the rows of a list of `count` rows of height row_h that show
// in its window, calling lay_row(r) for each: a list of thousands of rows
// costs a frame what its visible rows cost. The rows left out keep the
// rectangles uniform_row_rects gave them, for dropping between them.
template <class LayRow>
void lay_visible_rows(std::size_t count, float row_h, LayRow&& lay_row) {
  // The clipper works out the visible range from row_h alone and moves the cursor past the rest,
  // so each row laid out must be exactly that high or the list drifts from its rectangles.
  ImGuiListClipper clipper;
  clipper.Begin(int(count), row_h);
  while (clipper.Step())
    for (std::size_t r = std::size_t(clipper.DisplayStart); r < std::size_t(clipper.DisplayEnd); ++r) lay_row(r);
  clipper.End();
}

// Scrolls the list so that the row's middle comes to the middle of the view.
void scroll_to_row(const list_drag::RowRect& row) {
  // SetScrollFromPosY expects a position relative to the window, so the window's screen position
  // is taken off. A row from 300 to 324 in a window at 100 gives 212, and 0.5 puts that point at
  // mid-height.
  ImGui::SetScrollFromPosY((row.top + row.bottom) * 0.5f - ImGui::GetWindowPos().y, 0.5f);
}

// Whether the row about to be laid out at the cursor shows in the list's
// window: thumbnails are made only for rows that are seen.
bool row_on_screen() { return ImGui::IsRectVisible(ImVec2(ImGui::GetContentRegionAvail().x, row_height())); }

RowSwatch swatch_of(const DesignObject& o) {
  // A gradient needs two stops to show as one; with fewer, or with another stitch style, the
  // swatch is the plain thread colour.
  if (const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>())
    if (fill->gradient && fill->gradient->stops.size() >= 2) return RowSwatch::gradient(*fill->gradient);
  return RowSwatch::solid(o.thread_color);
}

// ---------------------------------------------------------------- Stitches

void stitches_tab(PanelFrame& f) {
  // Works in three steps: find what was newly selected to scroll to, lay out the visible rows
  // while noting requests, then handle the move buttons. Apart from scroll and drag state it
  // writes nothing itself; the requests are applied by render_side_panel.
  ObjectList& list = f.list;
  // Scroll targets: newly selected objects since the last Stitches frame.
  std::unordered_set<std::size_t> scroll_targets;
  // Runs only when the selection or the edited text box differs from the last frame of this tab,
  // and not right after a click in this list, so the list does not jump under the pointer.
  if ((list.selected != f.state.last_selection || list.editing_text_box != f.state.last_text_box) &&
      !f.state.suppress_scroll) {
    const objects::ListLookup lookup(list);
    // Only ids that were not selected before become targets: going from {4} to {4, 9} scrolls to 9
    // alone. Ids that are not in the list are passed over.
    const std::unordered_set<std::uint32_t> before(f.state.last_selection.begin(), f.state.last_selection.end());
    for (std::uint32_t id : list.selected)
      if (!before.contains(id))
        if (auto at = lookup.index_of(id)) scroll_targets.insert(*at);
    if (list.editing_text_box && list.editing_text_box != f.state.last_text_box)
      for (std::size_t i = 0; i < list.objects.size(); ++i)
        if (list.objects[i].text_box_id == list.editing_text_box) scroll_targets.insert(i);
  }
  // Remembered even when scrolling was suppressed, otherwise the skipped selection would count as
  // new one frame later. The suppression itself lasts for a single frame.
  f.state.last_selection = list.selected;
  f.state.last_text_box = list.editing_text_box;
  f.state.suppress_scroll = false;

  const float row_h = row_height();
  const std::vector<StitchesRow>& rows = *f.stitches;
  std::vector<list_drag::RowRect> rects;
  std::optional<list_drag::Drop> drop;
  if (begin_list(f, "##stitches_list", kStitchesList, f.state.list_height, row_h * float(rows.size()))) {
    const bool shift = ImGui::GetIO().KeyShift;
    const objects::ListLookup& lookup = f.memo.lookup_of(list);
    // Only the rows in view are laid out; the others get the rectangles
    // they would have, for dropping between them.
    rects = uniform_row_rects(rows.size(), row_h);
    // The computed rectangles all start as droppable. Rows outside the view are not laid out, so
    // their own setting has to be filled in here.
    for (std::size_t r = 0; r < rows.size(); ++r) rects[r].droppable = rows[r].droppable;
    if (!scroll_targets.empty()) {
      // Takes the topmost row that holds a target, so with several newly selected objects the list
      // scrolls to the first of them. An object may share its row with others, as in a text box or
      // a branch group.
      const auto target = std::find_if(rows.begin(), rows.end(), [&](const StitchesRow& row) {
        return std::any_of(row.objects.begin(), row.objects.end(), [&](std::size_t i) { return scroll_targets.count(i) > 0; });
      });
      if (target != rows.end()) scroll_to_row(rects[std::size_t(target - rows.begin())]);
    }
    lay_visible_rows(rows.size(), row_h, [&](std::size_t r) {
      const StitchesRow& row = rows[r];
      RowLook look;
      RowHit hit = RowHit::Nothing;
      switch (row.kind) {
        case RowKind::Object:
        case RowKind::BranchMember: {
          const DesignObject& o = list.objects[row.object];
          look.label = gui::display_label(o.name);
          look.selected = lookup.is_selected(row.object);
          look.visible = o.visible;
          look.swatch = swatch_of(o);
          // Stops get no thumbnail unless they are branch members. The on-screen test comes last
          // and has to precede layer_row, because it measures from the cursor where the row will
          // start.
          if ((row.kind == RowKind::BranchMember || !o.is_stop()) && row_on_screen())
            look.thumbnail = object_thumbnail(f.previews, o);
          look.style_icon = style_icon_name(o);
          look.text_marker = row.kind == RowKind::Object && o.text_box_id.has_value();
          look.cross = true;
          look.indent = row.kind == RowKind::BranchMember ? 16.0f : 0.0f;
          hit = layer_row(row.kind == RowKind::Object ? "obj_row" : "branch_member_row", int(row.object), look);
          if (hit == RowHit::Row) {
            // A range request holds a row number, whereas select_object holds an index into
            // list.objects. The two differ as soon as a row stands for several objects.
            if (shift) f.rows.select_range_to = r;
            else f.rows.select_object = row.object;
          }
          if (hit == RowHit::Eye) f.rows.toggle_object = row.object;
          if (hit == RowHit::Cross) f.rows.remove_object = row.object;
          break;
        }
        case RowKind::TextBox:
        case RowKind::EmptyTextBox: {
          const text_box::TextBox* tb = nullptr;
          for (const auto& t : list.text_boxes)
            if (t.id == row.text_box) tb = &t;
          if (!tb) break;
          look.label = text_box_label(tb->text);
          look.selected = list.editing_text_box == row.text_box;
          // An empty text box has no objects whose visibility could be asked, so it always shows
          // as visible. Otherwise one visible object is enough.
          look.visible = row.kind == RowKind::EmptyTextBox ||
                         std::any_of(row.objects.begin(), row.objects.end(),
                                     [&](std::size_t i) { return list.objects[i].visible; });
          look.swatch = RowSwatch::solid(tb->thread_color);
          if (row.kind == RowKind::TextBox && row_on_screen()) {
            std::vector<const DesignObject*> members;
            for (std::size_t i : row.objects) members.push_back(&list.objects[i]);
            look.thumbnail = text_box_thumbnail(f.previews, list, row.text_box, tb->thread_color, members);
          }
          look.style_icon = "type_text";
          look.text_marker = true;
          look.cross = true;
          hit = layer_row("text_box_row", int(row.text_box), look);
          if (hit == RowHit::Row) {
            if (shift) f.rows.select_range_to = r;
            else f.rows.select_text_box = row.text_box;
          }
          if (hit == RowHit::Eye) f.rows.toggle_text_box = row.text_box;
          if (hit == RowHit::Cross) f.rows.remove_text_box = row.text_box;
          break;
        }
        case RowKind::BranchGroup: {
          const auto& g = list.branch_groups[row.group];
          ImGui::PushID("branch_group_row");
          ImGui::PushID(int(row.group));
          const ImVec2 p = ImGui::GetCursorScreenPos();
          // The arrow is a button of its own in front of the row, with its own id scope per group,
          // so clicking it expands or folds the group without selecting it.
          if (ImGui::InvisibleButton("arrow", ImVec2(16.0f, row_h))) f.rows.toggle_expanded = row.group;
          draw_arrow(ImVec2(p.x + 8.0f, p.y + row_h * 0.5f), g.expanded, ImGui::IsItemHovered());
          ImGui::SameLine(0, 0);
          ImGui::PopID();
          ImGui::PopID();
          look.label = gui::display_label(g.name);
          // One selected member is enough to show the whole group as selected.
          look.selected = std::any_of(row.objects.begin(), row.objects.end(), [&](std::size_t i) { return lookup.is_selected(i); });
          look.visible = true;
          look.cross = true;
          hit = layer_row("branch_group_row", int(row.group), look);
          if (hit == RowHit::Row) {
            if (shift) f.rows.select_range_to = r;
            else if (!row.objects.empty()) f.rows.select_object = row.objects.front();
          }
          // The cross on a group asks for it to be unbranched, unlike the cross on an object or
          // text box row, which asks for a removal.
          if (hit == RowHit::Cross) f.rows.unbranch_from_list = row.group;
          break;
        }
      }
      // The row's rectangle spans the whole width (the arrow of a group included).
      list_drag::RowRect rect = rect_of_last_item(row.droppable);
      rect.x0 = ImGui::GetWindowPos().x;
      rects[r] = rect;
      // A set label means that a drag is already running, so no second one can start until it is
      // finished or dropped.
      if (row.draggable && !f.state.row_drag.label)
        list_drag::check_drag_start(f.state.row_drag, f.touch, rect, r, kStitchesList, look.label);
    });
    // Called while the list's window is still open. It gets the rectangles of all rows, including
    // those not laid out, so that they match the row numbers.
    drop = list_drag::finish_list(f.state.row_drag, rects, kStitchesList);
  }
  end_list();
  // A click here changes the selection only after this tab is drawn, so the next frame is the one
  // that must not scroll.
  if (f.rows.select_object || f.rows.select_range_to || f.rows.select_text_box) f.state.suppress_scroll = true;
  if (drop) f.moves.drop_rows = drop;

  bool can_move = list.primary() != nullptr;
  // A text box being edited can be moved without a selected object, but only if at least one
  // object belongs to it.
  if (!can_move && list.editing_text_box)
    can_move = std::any_of(list.objects.begin(), list.objects.end(),
                           [&](const DesignObject& o) { return o.text_box_id == list.editing_text_box; });
  switch (layer_move_buttons(false, can_move, list.objects.size() >= 2)) {
    case 1: f.moves.raise_layer = true; break;
    case 2: f.moves.lower_layer = true; break;
    case 3: f.moves.sort_by_colour = true; break;
    default: break;
  }
  height_grip(f.state);
}

// ---------------------------------------------------------------- Colours

void colours_tab(PanelFrame& f) {
  const ObjectList& list = f.list;
  // The list is not written in this function, so the reference stays good to its end; the changes
  // are noted in f.rows and f.moves.
  const objects::ListLookup& lookup = f.memo.lookup_of(list);
  // Grouping and labelling go through the whole design, so they are done again only when it was
  // written since they were last made.
  if (!f.memo.colours || !f.memo.reusable(list)) {
    PanelMemo::Colours c;
    c.groups = color_groups::build_color_groups(list.objects);
    for (const color_groups::ColorGroup& g : c.groups) {
      c.labels.push_back(colour_group_label(g, list, lookup));
      c.visible.push_back(std::any_of(g.ids.begin(), g.ids.end(), [&](std::uint32_t id) {
        auto at = lookup.index_of(id);
        return at && list.objects[*at].visible;
      }));
    }
    f.memo.colours = std::move(c);
  }
  const PanelMemo::Colours& colours = *f.memo.colours;
  const auto& groups = colours.groups;
  std::optional<std::size_t> selected_group;
  // The first selected object decides which group is highlighted. The lookup guards against an id
  // that is no longer in the list.
  if (!list.selected.empty() && lookup.index_of(list.selected.front()))
    selected_group = color_groups::find_color_group(groups, list.selected.front());
  const float row_h = row_height();
  std::vector<list_drag::RowRect> rects;
  // With no groups the list keeps one row's height for the message.
  if (begin_list(f, "##colours_list", kColoursList, f.state.list_height, groups.empty() ? row_h : row_h * float(groups.size()))) {
    if (groups.empty()) ImGui::TextUnformatted("No coloured objects yet.");
    // Only the rows in view are laid out (see the Stitches list).
    rects = uniform_row_rects(groups.size(), row_h);
    lay_visible_rows(groups.size(), row_h, [&](std::size_t g) {
      RowLook look;
      look.label = gui::display_label(colours.labels[g]);
      // Compares an optional with a number: when no group is selected this is false for every row.
      look.selected = selected_group == g;
      look.visible = colours.visible[g];
      look.swatch = RowSwatch::solid(groups[g].color);
      const RowHit hit = layer_row("colour_group_row", int(g), look);
      gui::record_item("ui_side_panel.colours", look.label);
      if (hit == RowHit::Row) f.rows.select_ids = groups[g].ids;
      if (hit == RowHit::Eye) f.rows.toggle_ids = groups[g].ids;
      rects[g] = rect_of_last_item(true);
      if (!f.state.row_drag.label) list_drag::check_drag_start(f.state.row_drag, f.touch, rects[g], g, kColoursList, look.label);
    });
    if (auto drop = list_drag::finish_list(f.state.row_drag, rects, kColoursList))
      if (drop->from < groups.size() && !groups[drop->from].ids.empty())
        f.rows.move_group = std::pair(groups[drop->from].ids.front(), drop->from < drop->slot ? drop->slot - 1 : drop->slot);
  }
  end_list();
  // Moving needs a selected group and another one to change places with. Sorting depends on the
  // number of objects, not of groups.
  switch (layer_move_buttons(true, selected_group.has_value() && groups.size() >= 2, list.objects.size() >= 2)) {
    // The step is 0 for up and 1 for down; an empty request means that no button was pressed.
    case 1: f.rows.group_step = 0; break;
    case 2: f.rows.group_step = 1; break;
    case 3: f.moves.sort_by_colour = true; break;
    default: break;
  }
  height_grip(f.state);
}

// ---------------------------------------------------------------- Guides

void guides_tab(PanelFrame& f) {
  ObjectList& list = f.list;
  if (gui::button("Create Guide", ImVec2(ImGui::GetContentRegionAvail().x, 0))) {
    // Adds the guide before the rows are gathered below, so that it can have its row in this same
    // frame.
    list.add_guide();
    f.edited = true;
    if (auto tool = f.ctx.try_res_mut<tools::ActiveTool>()) *tool = tools::ActiveTool::Pen;
  }
  gui::hover_text("Add a new guide and start drawing it with the Pen tool");
  gui::space(6.0f);
  // Maps a row to its object: guides may lie anywhere among the objects, so row 0 can be object 5.
  // Everything that reads or changes an object goes through this vector.
  std::vector<std::size_t> guides;
  for (std::size_t i = 0; i < list.objects.size(); ++i)
    if (list.objects[i].is_guide()) guides.push_back(i);
  const float row_h = row_height();
  std::vector<list_drag::RowRect> rects;
  std::optional<list_drag::Drop> drop;
  // Clicks are held back until the list is closed, because removing or reordering objects while
  // rows are laid out would make the indices in `guides` wrong.
  std::optional<std::size_t> click, eye, cross;
  if (begin_list(f, "##guides_list", kGuidesList, 160.0f, guides.empty() ? row_h : row_h * float(guides.size()))) {
    if (guides.empty()) ImGui::TextUnformatted("No guides yet.");
    rects = uniform_row_rects(guides.size(), row_h);
    lay_visible_rows(guides.size(), row_h, [&](std::size_t r) {
      const DesignObject& g = list.objects[guides[r]];
      RowLook look;
      look.label = gui::display_label(g.name);
      // Only the first selected id is compared, so with several objects selected at most one guide
      // is highlighted.
      look.selected = !list.selected.empty() && list.selected.front() == g.id;
      look.visible = g.visible;
      look.swatch = RowSwatch::solid(g.thread_color);
      if (row_on_screen()) look.thumbnail = object_thumbnail(f.previews, g);
      look.style_icon = "type_guide";
      look.cross = true;
      const RowHit hit = layer_row("guide_row", int(guides[r]), look);
      gui::record_item("ui_side_panel.guides", look.label);
      if (hit == RowHit::Row) click = guides[r];
      if (hit == RowHit::Eye) eye = guides[r];
      if (hit == RowHit::Cross) cross = guides[r];
      rects[r] = rect_of_last_item(true);
      if (!f.state.row_drag.label) list_drag::check_drag_start(f.state.row_drag, f.touch, rects[r], r, kGuidesList, look.label);
    });
    drop = list_drag::finish_list(f.state.row_drag, rects, kGuidesList);
  }
  end_list();
  // A drop takes precedence over the cross, and the cross over a click, so at most one of the
  // three changes the list in a frame.
  if (drop) {
    apply_guide_drop(list, *drop);
    f.edited = true;
  } else if (cross) {
    list.remove_at(*cross);
    f.edited = true;
  } else if (click && *click < list.objects.size()) {
    // Replaces the whole selection. The node and meta selections are cleared with it, since they
    // would otherwise remain from the previous one.
    list.selected = {list.objects[*click].id};
    list.node_selection.clear();
    list.meta_selection.reset();
    list.changed = true;
    f.edited = true;
  }
  // Checked on its own with a fresh range test, since the branches above may have shortened the
  // list.
  if (eye && *eye < list.objects.size()) {
    list.objects[*eye].visible = !list.objects[*eye].visible;
    list.objects[*eye].stale = true;
    f.edited = true;
  }
  if (!list.selected.empty())
    if (auto at = list.index_of(list.selected.front()))
      if (auto note = guide_note(list, *at)) {
        gui::space(4.0f);
        // The colour depends on this exact wording. If the text that guide_note gives no longer
        // matches, the note appears in the weak colour.
        const bool hint = *note == "Draw this guide with the Pen tool (B)";
        ImGui::PushStyleColor(ImGuiCol_Text, hint ? kHint : kPanelWeak);
        ImGui::TextUnformatted(note->c_str());
        ImGui::PopStyleColor();
      }
}

// ---------------------------------------------------------------- References

void references_tab(PanelFrame& f) {
  if (!f.refs) {
    ImGui::TextUnformatted("No reference images yet.");
    return;
  }
  auto& refs = *f.refs;
  // The click only asks for a picture. The answer is fetched by key further down, in whichever
  // frame it is ready while this tab is drawn.
  if (gui::button("Add reference", ImVec2(ImGui::GetContentRegionAvail().x, 0)))
    pick_picture_for_key(f.ctx, kAddReferenceKey);
  gui::record_item("ui_side_panel.references", "Add reference");
  gui::hover_text("Add a reference image");
  // The list shows the images counted before this frame's addition: the new
  // one gets its row from the next frame on, once the loader has seen it.
  const std::size_t n = refs.images.size();
  const auto* loads = f.ctx.try_res<reference::PictureLoads>();
  if (auto path = file_dialog::take_result(kAddReferenceKey))
    refs.images.push_back(reference::record_from_path(path->string()));
  gui::space(6.0f);
  const float row_h = row_height();
  std::vector<list_drag::RowRect> rects;
  std::optional<list_drag::Drop> drop;
  if (begin_list(f, "##references_list", kReferencesList, 0.0f, n == 0 ? row_h : row_h * float(n))) {
    if (n == 0) ImGui::TextUnformatted("No reference images yet.");
    rects = uniform_row_rects(n, row_h);
    lay_visible_rows(n, row_h, [&](std::size_t i) {
      RowLook look;
      look.label = gui::display_label(refs.images[i].name);
      if (refs.images[i].refusal) look.label += " (not shown: " + *refs.images[i].refusal + ")";
      if (loads && loads->loading(refs.images[i].sprite)) look.label += "  Loading\u2026";
      look.selected = refs.selected == i;
      look.visible = refs.images[i].visible;
      look.cross = true;
      const RowHit hit = layer_row("ref_row", int(i), look);
      if (refs.images[i].refusal) gui::hover_text(*refs.images[i].refusal);
      gui::record_item("ui_side_panel.references", look.label);
      if (hit == RowHit::Row) f.rows.select_reference = i;
      if (hit == RowHit::Eye) f.rows.toggle_reference = i;
      if (hit == RowHit::Cross) f.rows.remove_reference = i;
      rects[i] = rect_of_last_item(true);
      if (!f.state.row_drag.label) list_drag::check_drag_start(f.state.row_drag, f.touch, rects[i], i, kReferencesList, look.label);
    });
    drop = list_drag::finish_list(f.state.row_drag, rects, kReferencesList);
  }
  end_list();
  // The new order is written straight to the images. render_side_panel notices it by comparing
  // them with the copy taken at the start of the frame.
  if (drop) apply_reference_drop(refs, *drop);
}

// ---------------------------------------------------------------- Hoop

void hoop_tab(PanelFrame& f) {
  auto& hoops = f.hoops;
  // Changes only the vertical spacing and keeps the style's horizontal one. It is popped before
  // the list, which sets spacing of its own.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6.0f));
  const bool none = hoops.hoops.empty();
  if (gui::button(none ? "Set hoop" : "Add hoop", ImVec2(ImGui::GetContentRegionAvail().x, 0))) {
    const hoop::HoopDefaults defaults = f.hoop_defaults ? *f.hoop_defaults : hoop::HoopDefaults{};
    // Replaces the selection request that render_side_panel makes for this tab on each frame, so
    // the new hoop becomes the selected one.
    f.rows.select_hoop = hoop::add_frame(hoops, defaults);
  }
  gui::hover_text(none ? "Add a hoop frame" : "Add another hooping, overlapping the last hoop");
  if (hoops.hoops.size() >= 2) {
    // The checkbox writes the setting in place, so a change is found by comparing before and
    // after. The setting belongs to the design, hence f.edited.
    const bool before = f.list.settings.hoop_alignment_marks;
    project_settings::alignment_marks_checkbox(f.list.settings);
    if (before != f.list.settings.hoop_alignment_marks) f.edited = true;
    // Without an assignment the count is 0, so f.assignment is not null wherever it is used below.
    const std::size_t unfit = f.assignment ? f.assignment->unassigned.size() : 0;
    if (unfit >= 1) {
      ImGui::PushStyleColor(ImGuiCol_Text, kPanelWarn);
      if (ImGui::Selectable(fits_no_hoop_label(unfit).c_str(), false)) f.rows.select_unfitting = f.assignment->unassigned;
      ImGui::PopStyleColor();
      gui::hover_text("These can't be exported until each sits wholly inside one hoop. Click to select them.");
    }
  }
  ImGui::PopStyleVar();
  gui::space(6.0f);
  const float row_h = row_height();
  std::vector<list_drag::RowRect> rects;
  std::optional<list_drag::Drop> drop;
  const std::size_t n = hoops.hoops.size();
  // An empty list still takes the height of one row.
  if (begin_list(f, "##hoop_list", kHoopList, 0.0f, row_h * float(std::max<std::size_t>(n, 1)))) {
    rects = uniform_row_rects(n, row_h);
    const std::optional<std::size_t> active = hoops.active_index();
    lay_visible_rows(n, row_h, [&](std::size_t i) {
      RowLook look;
      look.label = gui::display_label(hoops.hoops[i].name);
      look.selected = active == i;
      look.visible = hoops.hoops[i].visible;
      look.cross = true;
      // The row's id comes from the hoop's own id and not from its position, so it stays with the
      // hoop when the order changes.
      const RowHit hit = layer_row("hoop_row", int(hoops.hoops[i].id), look);
      gui::record_item("ui_side_panel.hoops", look.label);
      if (hit == RowHit::Row) f.rows.select_hoop = i;
      if (hit == RowHit::Eye) f.rows.toggle_hoop = i;
      if (hit == RowHit::Cross) f.rows.remove_hoop = i;
      rects[i] = rect_of_last_item(true);
      if (!f.state.row_drag.label) list_drag::check_drag_start(f.state.row_drag, f.touch, rects[i], i, kHoopList, look.label);
    });
    drop = list_drag::finish_list(f.state.row_drag, rects, kHoopList);
  }
  end_list();
  if (drop) apply_hoop_drop(hoops, *drop);
}

// ---------------------------------------------------------------- Sections

// The column of section cells; returns the section clicked.
std::optional<PropertySection> section_column(const std::vector<PropertySection>& sections, PropertySection current) {
  std::optional<PropertySection> jump;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, kCard);
  // The padding has to be pushed before BeginChild to reach the child, and the flag is needed
  // because a child without a border otherwise ignores it. The item spacing is pushed inside the
  // child and popped before EndChild, so the pushes nest.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f, 6.0f));
  ImGui::BeginChild("##section_column", ImVec2(32.0f, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, 3.0f));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (PropertySection s : sections) {
    const SectionLook& look = section_look(s);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::PushID(static_cast<int>(s));
    if (ImGui::InvisibleButton("cell", ImVec2(30.0f, 30.0f))) jump = s;
    gui::record_item("ui_side_panel.sections", look.heading);
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    gui::hover_text(look.tooltip);
    const ImVec2 q(p.x + 30.0f, p.y + 30.0f);
    if (s == current) {
      dl->AddRectFilled(p, q, kCell, 5.0f);
      dl->AddRect(ImVec2(p.x + 0.4f, p.y + 0.4f), ImVec2(q.x - 0.4f, q.y - 0.4f), kRule, 5.0f, 0, 0.8f);
      dl->AddRectFilled(ImVec2(q.x - 2.5f, p.y), q, rgb(look.color));
    } else if (hovered) {
      dl->AddRectFilled(p, q, kCell, 5.0f);
    }
    const bool strong = s == current || hovered;
    // The icon sits one point left of the centre. Cells that are neither current nor hovered are
    // drawn at about half opacity, 128 of 255.
    draw_icon(look.icon, ImVec2(p.x + 15.0f - 1.0f, p.y + 15.0f), 18.0f, rgb(look.color, strong ? 255 : 128), look.short_label);
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  return jump;
}

// Tells multi_edit::capture whether the shown section's edits are to take part when several
// objects are selected; the remaining sections pass false.
bool section_takes_part(PropertySection s) {
  return s == PropertySection::Object || s == PropertySection::StitchStyle || s == PropertySection::Underlay ||
         s == PropertySection::TiesTrims;
}

}  // namespace

int layer_move_buttons(bool colour_groups, bool can_move, bool can_sort) {
  return layer_move_buttons_impl(colour_groups, can_move, can_sort);
}

void pick_picture_for_key(engine::Ctx& ctx, std::string_view key) {
  auto* dialogs = ctx.try_res<file_dialog::Dialogs>();
  // Uses the dialogs set in the Dialogs resource if there are any, else the desktop ones.
  auto native = dialogs && dialogs->native ? dialogs->native : file_dialog::desktop_dialogs();
  file_dialog::pick_file_for_key(*native, {"Images", {"png", "jpg", "jpeg", "bmp", "gif", "webp"}}, key);
  // A key let go while the dialog has the focus may not be reported to the app, and would then
  // seem to be held down still.
  ui_widgets::release_held_keys(ctx);
}

void section_heading(const char* text) {
  gui::space(8.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, kText);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  gui::space(2.0f);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y + 0.5f), ImVec2(p.x + w, p.y + 0.5f), kRule, 1.0f);
  // Drawing a line through the draw list takes up no room in the layout, so this reserves the
  // point it covers.
  ImGui::Dummy(ImVec2(w, 1.0f));
  gui::space(4.0f);
}

void register_section_body(engine::App& app, PropertySection section, SectionBody body) {
  // Adds the table only the first time, so bodies registered earlier are kept. Registering the
  // same section again replaces its body.
  app.insert_resource_if_absent(SectionBodies{});
  app.world().res_mut<SectionBodies>()->bodies[static_cast<std::size_t>(section)] = std::move(body);
}

void render_side_panel(engine::Ctx& ctx) {
  if (!gui::context_ready()) return;
  auto list_mut = ctx.try_res_mut<ObjectList>();
  auto hoops_mut = ctx.try_res_mut<hoop::Hoops>();
  auto tab_mut = ctx.try_res_mut<LayerPanelTab>();
  // The design, the hoops and the current tab are required. Editor settings, touch layout,
  // references and hoop defaults may be missing and have fallbacks.
  if (!list_mut || !hoops_mut || !tab_mut) return;
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  const bool touch = settings && settings->ui_mode == preferences::UiMode::Touch;
  // The touch layout's Panel button (and the turn to portrait) hide it.
  if (touch)
    if (const auto* layout = ctx.try_res<ui_mode::TouchLayout>(); layout && !layout->panel_visible) return;

  auto& state = ctx.local<PanelUiState>();
  // The panel handles the list on every frame, mostly without changing it. Going past change
  // detection keeps that from counting as a write, so set_changed() has to be called by hand at
  // the end.
  ObjectList& list = list_mut.bypass_change_detection();
  hoop::Hoops& hoops = hoops_mut.bypass_change_detection();
  auto refs_mut = ctx.try_res_mut<reference::ReferenceImageList>();
  auto defaults_mut = ctx.try_res_mut<hoop::HoopDefaults>();
  // Full copies for the comparison at the end of the frame, since hoops and references are written
  // from several places that set no flag.
  const hoop::Hoops hoops_before = hoops;
  const std::optional<reference::ReferenceImageList> refs_before =
      refs_mut ? std::optional(refs_mut.get()) : std::nullopt;
  LayerPanelTab tab = tab_mut.get();

  auto& previews = ctx.local<object_preview::ObjectPreviewCache>();
  // Thumbnails of objects gone from the list are dropped when the list has
  // changed since the last look, not every frame.
  if (std::uint64_t& pruned_at = ctx.local<ThumbnailsPrunedAt>().tick;
      pruned_at != ctx.world().resource_changed_tick<ObjectList>()) {
    prune_thumbnails(previews, list);
    pruned_at = ctx.world().resource_changed_tick<ObjectList>();
  }
  PanelMemo& memo = ctx.local<PanelMemo>();
  // True only if the previous drawn frame left the design alone and nothing has written it since.
  memo.current = memo.valid && memo.seen_tick == ctx.world().resource_changed_tick<ObjectList>();
  if (!memo.current) memo.forget();
  // Stands in for the rows when the panel does not open: the code after it still dereferences
  // f.stitches.
  static const std::vector<StitchesRow> kNoRows;
  PanelFrame f{ctx, list, hoops, defaults_mut ? &defaults_mut.bypass_change_detection() : nullptr,
          refs_mut ? &refs_mut.bypass_change_detection() : nullptr, state, previews, tab, touch, memo, {}, {}, &kNoRows, {}, false};
  const std::vector<std::uint32_t> selection_before = list.selected;
  const bool changed_flag_before = list.changed;
  // Cleared so that the flag tells of writes made during this frame. The earlier value is joined
  // in again at the end, so a change flagged by others is not lost.
  list.changed = false;

  ModifyRequests modify;
  std::optional<PropertySection> section_request, section_jump;
  bool open_project_settings = false;
  bool section_edited = false;
  PropertySection shown = PropertySection::Object;
  const IconsInUse icons(ctx.try_res<StitchStyleIcons>());

  if (gui::begin_right_panel("ui_side_panel.panel", 384.0f, 336.0f, 624.0f)) {
    if (auto clicked = tab_strip(state, tab)) f.tab = tab = *clicked;
    // Tab-switch rules.
    if (state.last_tab != tab) {
      if (state.last_tab == LayerPanelTab::Guides) {
        if (const DesignObject* p = list.primary(); p && p->is_guide()) {
          list.selected.clear();
          list.node_selection.clear();
          list.meta_selection.reset();
          list.changed = true;
        }
      }
      if (state.last_tab == LayerPanelTab::Hoop) hoops.active.reset();
      if (state.last_tab == LayerPanelTab::References && f.refs) f.refs->selected.reset();
      state.last_tab = tab;
    }
    // Keeps a hoop selected while the Hoop tab is shown: the active one, or else the first. It
    // comes before hoop_tab so that a click on a row or on Add hoop can replace it.
    if (tab == LayerPanelTab::Hoop && !hoops.hoops.empty()) f.rows.select_hoop = hoops.active_index().value_or(0);
    if (hoops.hoops.size() >= 2 && (tab == LayerPanelTab::Hoop || list.primary())) {
      // The sewing runs and the hoop each lands in are worked out again
      // only when the stitches or hoops they come from change.
      auto& fit = ctx.local<HoopFitCache>();
      std::vector<std::uint64_t> signature = hoop_fit_signature(list);
      if (!fit.assignment || fit.signature != signature || fit.hoops != hoops.hoops) {
        const auto runs = io::collect_sewing_runs(list);
        fit.assignment = multi_hoop::assign_to_hoops(runs, hoops.hoops);
        fit.signature = std::move(signature);
        fit.hoops = hoops.hoops;
      }
      f.assignment = &*fit.assignment;
    }
    // Ends a drag whose release was missed. In the frame of the release itself the label has to
    // stay, because finish_list still needs it to make the drop.
    if (state.row_drag.label && !ImGui::IsAnyMouseDown() && !ImGui::IsMouseReleased(0)) state.row_drag.label.reset();

    // Comes after the tab rules, which may have changed the selection. That sets list.changed, and
    // the rows are then built anew.
    if (!memo.rows || !memo.reusable(list)) memo.rows = stitches_rows(list);
    f.stitches = &*memo.rows;
    switch (tab) {
      case LayerPanelTab::Stitches: stitches_tab(f); break;
      case LayerPanelTab::Colours: colours_tab(f); break;
      case LayerPanelTab::Guides: guides_tab(f); break;
      case LayerPanelTab::References: references_tab(f); break;
      case LayerPanelTab::Hoop: hoop_tab(f); break;
    }
    // Applied once the tab is fully drawn and before the sections are chosen, so the property area
    // already fits a selection made by this frame's click.
    apply_row_requests(f.rows, list, hoops, f.refs, state, *f.stitches, tab);
    f.tab = tab;

    const auto sections = offered_sections(list, tab);
    shown = current_section(state, list, sections);
    gui::space(2.0f);
    ImGui::Separator();
    section_jump = section_column(sections, shown);
    ImGui::SameLine(0, 4.0f);

    // Has to come before the section's body and propagate() after it: the capture holds the state
    // from before the edit, which the body then changes.
    const auto cap = multi_edit::capture(list, section_takes_part(shown));
    ImGui::BeginChild("##property_area", ImVec2(0, 0), false, 0);
    auto* bodies = ctx.try_res<SectionBodies>();
    SectionContext sc{ctx, list, hoops, f.hoop_defaults, f.refs, f.assignment,
                      tab, modify, section_request, open_project_settings, false};
    const SectionLook& look = section_look(shown);
    // A section with no registered body shows its heading alone.
    if (bodies && bodies->bodies[static_cast<std::size_t>(shown)]) {
      bodies->bodies[static_cast<std::size_t>(shown)](sc);
    } else {
      section_heading(look.heading);
    }
    section_edited = sc.edited;
    ImGui::EndChild();
    multi_edit::propagate(list, cap);
  }
  gui::end_right_panel("ui_side_panel.panel");

  // A click in the column wins over a request made inside the body. Either takes effect in the
  // next frame, since the shown section was already chosen.
  if (section_jump) state.active_section = *section_jump;
  else if (section_request) state.active_section = *section_request;
  if (open_project_settings) ctx.write(project_settings::OpenProjectSettings{});

  const std::vector<StitchesRow>& rows = *f.stitches;
  if (f.moves.sort_by_colour) color_sort::sort_by_color(list);
  // The moves are given the rows as they were drawn, because a drop holds row numbers and not
  // object indices.
  apply_layer_moves(list, f.moves, rows);
  apply_modify_requests(list, modify, ctx);
  // The selection widened to whole colour groups stays so while the design
  // is left alone.
  const bool edited_here = list.changed || section_edited || f.edited || list.selected != selection_before;
  // Runs if this frame changed something, if the design was written elsewhere, or if the tab
  // differs from the last normalized one. In an idle frame it is skipped.
  if (edited_here || !memo.current || memo.normalized_for != tab) normalize_colour_group_selection(list, tab);

  // Worked out again because the normalization may itself have changed the selection.
  const bool design_changed = list.changed || section_edited || f.edited || list.selected != selection_before;
  list.changed = list.changed || changed_flag_before;
  if (design_changed) list_mut.set_changed();
  // What was worked out this frame holds for the next one only when this
  // frame wrote nothing.
  if (design_changed) {
    // The rows that f.stitches points to are released here, so nothing after this may use them.
    memo.forget();
  } else {
    memo.valid = true;
    memo.normalized_for = tab;
  }
  // Read after set_changed(), so the next frame compares with the tick as this frame left it and
  // does not take the panel's own mark for someone else's.
  memo.seen_tick = ctx.world().resource_changed_tick<ObjectList>();
  if (hoops != hoops_before) hoops_mut.set_changed();
  if (refs_mut && refs_before && refs_mut.get() != *refs_before) refs_mut.set_changed();
  // Written only when the tab differs, so that an unchanged tab is not marked as changed on every
  // frame.
  if (tab != tab_mut.get()) *tab_mut = tab;
}

}  // namespace ui_side_panel
