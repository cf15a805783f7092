/*
 * Lays out and draws the touch layout's button row in immediate mode, then turns the clicks of the
 * frame into messages. Each frame computes a placement from the canvas and its neighbours, passes
 * it through the settling state kept in GUI memory, and stops there if nothing is settled yet.
 * Otherwise it derives the enabled states, measures the row to choose between labels and bare
 * icons, and draws the buttons. Clicks are collected in flags and sent only after the window is
 * closed.
 */
#include "app/drawing/command_bar/command_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/document/canvas/canvas.h"
#include "app/document/clipboard/plugin.h"
#include "app/drawing/command_bar/icons.h"
#include "app/drawing/command_bar/requests.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/document/history/requests.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/selection_menu/selection_menu.h"
#include "app/shell/ui_mode/touch_layout.h"
#include "app/drawing/ui_viewport/rulers.h"
#include "engine/ctx.h"
#include "files/history/history.h"
#include "model/clipboard/clipboard.h"
#include "model/reference/reference.h"
#include "model/bezier/pen_state.h"
#include "model/objects/resources.h"
#include "model/preferences/editor_settings.h"

namespace command_bar {

using tools::ActiveTool;

// Finish depends on the tool. Any pen state that is not idle offers it under both Pen and
// SatinColumn; an idle pen offers it only under Pen, while points are being appended to a primary
// Manual object that already has some.
BarConditions bar_conditions(const objects::ObjectList& list, ActiveTool tool, bool reference_selected) {
  BarConditions c;
  c.selection = !list.selected.empty() || list.editing_text_box.has_value();
  c.remove = c.selection || reference_selected;
  if (tool == ActiveTool::Pen || tool == ActiveTool::SatinColumn) {
    if (!bezier::is_idle(list.pen_state)) {
      c.finish = true;
    } else if (tool == ActiveTool::Pen && list.manual_appending && !list.selected.empty()) {
      // The first selected id is the primary object. If no object carries that id, the pointer
      // stays null and Finish stays hidden.
      const objects::DesignObject* primary = nullptr;
      for (const auto& o : list.objects) {
        if (o.id == list.selected.front()) {
          primary = &o;
          break;
        }
      }
      c.finish = primary && primary->stitch_style.is<objects::StitchStyle::Manual>() && !primary->manual_points.empty();
    }
  }
  return c;
}

// Example with rulers: a canvas from x 0 to 1000 with min_y 0, a readout ending at 200 and options
// starting at 800 give x0 = 208, x1 = 792 and top = 24.
BarPlacement bar_placement(const gui::Rect& canvas, bool show_rulers, std::optional<float> readout_right,
                           std::optional<float> options_left) {
  // Placements are compared exactly when settling, so rounding to 1/32 point lets tiny shifts of
  // an edge vanish: 10.01 becomes 10.0.
  auto r32 = [](float v) { return std::round(v * 32.0f) / 32.0f; };
  const float left = r32(canvas.min_x), top = r32(canvas.min_y), right = r32(canvas.max_x);
  BarPlacement p;
  p.top = top + 8.0f + (show_rulers ? 16.0f : 0.0f);
  float left_limit = left;
  // A recorded edge counts only when it lies strictly inside the canvas; otherwise the canvas edge
  // is the limit. The same holds for the options edge below.
  if (show_rulers && readout_right && left < *readout_right && *readout_right < right) left_limit = *readout_right;
  float right_limit = right;
  if (options_left) {
    const float r = r32(*options_left);
    if (left < r && r < right) right_limit = r;
  }
  p.x0 = left_limit + 8.0f;
  // The bar keeps a width of at least 120 even if that runs past the right limit: with x0 = 208
  // and options at 220, x1 is 328 rather than 212.
  p.x1 = std::max(right_limit - 8.0f, p.x0 + 120.0f);
  return p;
}

unsigned options_left_key() { return gui::id("ui_viewport.display_options_left"); }

std::optional<BarPlacement> settle_placement(BarSettling& settling, const BarPlacement& computed) {
  // The comparison must come before last is overwritten, or every placement would count as settled
  // at once. For computed placements A, A, B, B the results are none, A, A, B.
  if (settling.last == computed) settling.shown = computed;
  settling.last = computed;
  return settling.shown;
}

namespace {

template <class M>
void send(engine::Ctx& ctx, M message) {
  // A message whose type is not registered in this world is dropped, so the bar also works where a
  // receiving module is absent.
  if (ctx.world().has_message_type<M>()) ctx.write(std::move(message));
}

constexpr float kBarIconSide = 18.0f;
constexpr float kBarIconGap = 5.0f;
constexpr float kBarPadX = 10.0f;

// How the row draws its buttons this frame: the icons when they are loaded,
// and the labels unless the row would not fit with them.
struct BarLook {
  const CommandBarIcons* icons = nullptr;
  bool labels = true;
  // Null when the icons are not loaded or this slot has no texture; callers then draw the label
  // even if labels are switched off.
  const gui::Texture* icon(BarIcon slot) const {
    return icons && icons->slots[slot] ? &icons->slots[slot] : nullptr;
  }
};

// The width of one button as bar_button draws it.
float bar_button_width(const BarLook& look, const char* text, BarIcon slot) {
  const bool icon = look.icon(slot) != nullptr;
  const bool label = look.labels || !icon;
  float w = 2 * kBarPadX;
  if (icon) w += kBarIconSide;
  if (icon && label) w += kBarIconGap;
  if (label) w += ImGui::CalcTextSize(text).x;
  return std::max(w, gui::metrics().min_interactive.x);
}

// Draws an ImGui button without a caption, then paints icon and label over it through the draw
// list. If both accent and selected are set, accent decides the colour. A button reduced to its
// icon shows its text on hover unless a hover text is given.
bool bar_button(const BarLook& look, const char* text, BarIcon slot, bool enabled, bool selected = false,
                bool accent = false, std::string_view hover = {}) {
  ImGui::BeginDisabled(!enabled);
  int colours = 0;
  if (accent) {
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(255, 135, 117, 255));
    ++colours;
  } else if (selected) {
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_Header));
    ++colours;
  }
  const gui::Texture* icon = look.icon(slot);
  const bool label = look.labels || !icon;
  const float h = std::max({ImGui::GetFrameHeight(), kBarIconSide + 6.0f, gui::metrics().min_interactive.y});
  const ImVec2 size{bar_button_width(look, text, slot), h};
  // All buttons share one ImGui label, so the text pushed here keeps their ids apart; two buttons
  // in the row must not have the same text.
  ImGui::PushID(text);
  const bool clicked = ImGui::Button("##bar_button", size);
  ImGui::PopID();
  gui::record_item("command_bar", text);
  if (!hover.empty()) gui::hover_text(hover);
  else if (!label) gui::hover_text(text);
  // Refers to the last submitted item, so no other item may come between the button and this call.
  const ImVec2 mn = ImGui::GetItemRectMin();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Taken inside the disabled block, where ImGui lowers the style alpha, so icon and label fade
  // together with a disabled button.
  const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
  const float content = size.x - 2 * kBarPadX;
  float x = mn.x + kBarPadX + std::max(0.0f, (content - (bar_button_width(look, text, slot) - 2 * kBarPadX)) / 2);
  const float cy = mn.y + size.y / 2;
  if (icon) {
    dl->AddImage(icon->id(), {x, cy - kBarIconSide / 2}, {x + kBarIconSide, cy + kBarIconSide / 2}, {0, 0}, {1, 1},
                 ink);
    x += kBarIconSide + kBarIconGap;
  }
  if (label) {
    const ImVec2 t = ImGui::CalcTextSize(text);
    dl->AddText({x, cy - t.y / 2}, ink, text);
  }
  // The count is 0 or 1, matching the pushes above, and keeps the style stack balanced.
  ImGui::PopStyleColor(colours);
  ImGui::EndDisabled();
  return clicked && enabled;
}

// Takes 6 + 1 + 6 = 13 points across, the figure the row measurement uses for a separator; change
// both together.
void separator() {
  ImGui::SameLine(0, 6);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetFrameHeight();
  ImGui::GetWindowDrawList()->AddLine({p.x, p.y}, {p.x, p.y + h}, ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
  ImGui::Dummy({1, h});
  ImGui::SameLine(0, 6);
}

}  // namespace

void render_command_bar(engine::Ctx& ctx) {
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  const bool touch = settings && settings->ui_mode == preferences::UiMode::Touch;
  const auto* layout = ctx.try_res<ui_mode::TouchLayout>();
  const unsigned settling_key = gui::id("command_bar.settling");
  if (!touch) {
    // Forgetting the settling state means that a return to the touch layout starts with no bar
    // until a placement has settled again.
    if (gui::context_ready()) gui::memory().remove(settling_key);
    // The latch is released on leaving the touch layout, since its button is no longer drawn to
    // switch it off.
    if (layout && layout->keep_ratio) {
      ui_mode::TouchLayout next = *layout;
      next.keep_ratio = false;
      ctx.set_if_neq(next);
    }
    return;
  }
  if (!gui::context_ready() || !layout) return;
  const auto C = gui::free_rect();
  if (!C) return;
  const auto* view = ctx.try_res<objects::ViewSettings>();
  const bool rulers = view ? view->show_rulers : true;
  std::optional<float> readout_right;
  // With the rulers off the recorded box is erased, so an outdated readout cannot push the bar
  // aside later.
  if (!rulers) ui_viewport::erase_recorded_readout();
  else if (const auto rec = ui_viewport::recorded_readout()) readout_right = rec->box.max_x;
  std::optional<float> options_left;
  if (const float* l = gui::memory().get<float>(options_left_key())) options_left = *l;
  const BarPlacement computed = bar_placement(*C, rulers, readout_right, options_left);
  BarSettling settling;
  if (const auto* kept = gui::memory().get<BarSettling>(settling_key)) settling = *kept;
  const auto shown = settle_placement(settling, computed);
  gui::memory().insert(settling_key, settling);
  // A placement not yet seen twice is checked in the next frame, at once.
  if (shown != computed) gui::request_repaint();
  if (!shown) return;
  const BarPlacement& place = *shown;

  const auto* list = ctx.try_res<objects::ObjectList>();
  const auto* tool = ctx.try_res<ActiveTool>();
  // Stands in for an absent object list, so the conditions are computed the same way and simply
  // come out as nothing selected.
  static const objects::ObjectList kEmpty;
  const auto* refs = ctx.try_res<reference::ReferenceImageList>();
  const BarConditions cond =
      bar_conditions(list ? *list : kEmpty, tool ? *tool : ActiveTool::Select, refs && refs->selected.has_value());
  const auto* hist = ctx.try_res<history::History>();
  const auto* clip = ctx.try_res<clipboard::Clipboard>();
  ensure_bar_icons(ctx);
  const auto* icons = ctx.try_res<CommandBarIcons>();

  // The window spans the placement in the frame that computes it (a window
  // sized to its content takes that size a frame late, and would be drawn
  // for a frame with the size of the placement before).
  const ImGuiStyle& st = ImGui::GetStyle();
  // Includes the scrollbar's thickness, because the child window scrolls sideways when even the
  // row of icons is too wide.
  const float row_h = ImGui::GetFrameHeight() + st.ScrollbarSize + 4.0f;
  ImGui::SetNextWindowPos({place.x0, place.top}, ImGuiCond_Always);
  ImGui::SetNextWindowSize({place.x1 - place.x0, row_h + 2 * st.WindowPadding.y}, ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  // These stay false when Begin reports the window as not visible, so nothing is sent in that
  // case.
  bool undo = false, redo = false, finish = false, remove = false, duplicate = false, copy = false, paste = false,
       select_all = false, deselect = false, keep = false, fit = false;
  if (ImGui::Begin("##command_bar", nullptr, flags)) {
    const float inner = std::max(0.0f, place.x1 - place.x0 - 2 * (st.WindowPadding.x + st.WindowBorderSize));
    ImGui::BeginChild("##command_bar.row", {inner, row_h}, false,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6.0f, st.ItemSpacing.y});
    // Must be set before the row is measured, because CalcTextSize follows the font scale of the
    // current window.
    ImGui::SetWindowFontScale(0.78f);
    // The labels go when the whole row would not fit beside the icons, so
    // that no button is cut off at the bar's edge.
    BarLook look{icons, true};
    {
      struct Entry {
        const char* text;
        BarIcon slot;
      };
      // Used only for measuring. Texts and slots must match the buttons drawn below, or the choice
      // of labels rests on a wrong width.
      const Entry entries[] = {{"Undo", kBarUndo},          {"Redo", kBarRedo},         {"Finish", kBarFinish},
                               {"Delete", kBarDelete},      {"Duplicate", kBarDuplicate}, {"Copy", kBarCopy},
                               {"Paste", kBarPaste},        {"Select all", kBarSelectAll}, {"Deselect", kBarDeselect},
                               {"Keep ratio", kBarKeepRatio}, {"Fit", kBarFit}};
      float row = 0.0f;
      int shown = 0;
      for (const Entry& e : entries) {
        if (e.slot == kBarFinish && !cond.finish) continue;
        row += bar_button_width(look, e.text, e.slot);
        ++shown;
      }
      const int separators = cond.finish ? 4 : 3;
      // Each gap between buttons is either plain spacing of 6 or a separator of 13. With Finish
      // there are 11 buttons and 10 gaps: 6 * 6 + 4 * 13 = 88. Without it there are 10 buttons and
      // 9 gaps: 6 * 6 + 3 * 13 = 75.
      row += float(shown - 1 - separators) * 6.0f + float(separators) * 13.0f;
      // The Undo texture stands for the whole set here. Without it the labels stay and the row
      // scrolls; a single button lacking its icon keeps its label in any case.
      if (row > inner && icons && icons->slots[kBarUndo]) look.labels = false;
    }
    undo = bar_button(look, "Undo", kBarUndo, hist && hist->can_undo());
    ImGui::SameLine();
    redo = bar_button(look, "Redo", kBarRedo, hist && hist->can_redo());
    if (cond.finish) {
      separator();
      finish = bar_button(look, "Finish", kBarFinish, true, false, true);
    }
    separator();
    remove = bar_button(look, "Delete", kBarDelete, cond.remove);
    ImGui::SameLine();
    duplicate = bar_button(look, "Duplicate", kBarDuplicate, cond.selection);
    ImGui::SameLine();
    // Copy follows the wider condition, so a selected reference image enables it, whereas
    // Duplicate needs objects or a text box.
    copy = bar_button(look, "Copy", kBarCopy, cond.remove);
    ImGui::SameLine();
    paste = bar_button(look, "Paste", kBarPaste, clip && clip->has_content());
    separator();
    select_all = bar_button(look, "Select all", kBarSelectAll, true);
    ImGui::SameLine();
    deselect = bar_button(look, "Deselect", kBarDeselect, cond.selection);
    separator();
    keep = bar_button(look, "Keep ratio", kBarKeepRatio, true, layout->keep_ratio, false, kKeepRatioHover);
    ImGui::SameLine();
    fit = bar_button(look, "Fit", kBarFit, true);
    // Scale and spacing are restored while the child window is still current, since the font scale
    // belongs to a window and the push was made inside it.
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopStyleVar();
    ImGui::EndChild();
  }
  // ImGui requires End whatever Begin returned, so it stands outside the condition.
  ImGui::End();

  if (undo) send(ctx, history::UndoRequest{});
  if (redo) send(ctx, history::RedoRequest{});
  // Finish has no request of its own: it is sent as a secondary click.
  if (finish) send(ctx, pointer::SecondaryClick{});
  if (remove) send(ctx, DeleteRequest{});
  if (duplicate) send(ctx, DuplicateRequest{});
  if (copy) send(ctx, clipboard::CopyRequest{});
  if (paste) send(ctx, clipboard::PasteRequest{false});
  if (select_all) send(ctx, selection_menu::SelectionAction::SelectAll);
  if (deselect) send(ctx, selection_menu::SelectionAction::DeselectAll);
  if (fit) send(ctx, canvas::ZoomRequest::Fit);
  if (keep) {
    // The resource is read-only here, so a changed copy is written back; the new value shows on
    // the button from the next frame.
    ui_mode::TouchLayout next = *layout;
    next.keep_ratio = !next.keep_ratio;
    ctx.set_if_neq(next);
  }
}

}  // namespace command_bar
