/*
 * Draws one picker card per call, in immediate mode: the header with its two toggle buttons, then
 * a scrolling child window with a cell per entry. Nothing is remembered here between frames; the
 * list or grid choice lives in the caller's view and the selection arrives with the entries.
 * picker_frame only reports which entry was clicked, and applying the choice is up to the caller.
 */
#include "app/pickers/swatch_picker/picker.h"

#include <algorithm>
#include <cmath>

#include "app/shell/gui/widgets.h"
#include "app/shell/ui_widgets/cards.h"

namespace swatch_picker {

namespace {

constexpr ImU32 kInk = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kWeak = IM_COL32(110, 103, 96, 255);
constexpr ImU32 kRule = IM_COL32(220, 215, 207, 255);
// The same colour that swatch_background puts behind darker threads, so those swatches blend into
// the card and only the thin rule marks their edge.
constexpr ImU32 kCard = IM_COL32(245, 239, 230, 255);
constexpr ImU32 kSelected = IM_COL32(252, 222, 211, 255);
constexpr ImU32 kAccent = IM_COL32(255, 135, 117, 255);
constexpr ImU32 kHover = IM_COL32(251, 246, 238, 255);

// One small square toggle button with an icon (or a letter without one).
bool toggle(const char* id, const gui::Texture* icon, const char* fallback, bool on, const char* hover) {
  const float s = 20.0f;
  // The invisible button claims the space and reports the click; everything visible is drawn
  // afterwards into its rectangle.
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(s, s));
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (on) dl->AddRectFilled(lo, hi, kHover, 4.0f);
  if (on || ImGui::IsItemHovered()) dl->AddRect(lo, hi, kRule, 4.0f, 0, 1.0f);
  const ImU32 tint = on ? kInk : kWeak;
  const ImVec2 c((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
  // A texture without width counts as no icon, and the letter is drawn instead.
  if (icon && icon->size().x > 0.0f) {
    dl->AddImage(icon->id(), ImVec2(c.x - 7.0f, c.y - 7.0f), ImVec2(c.x + 7.0f, c.y + 7.0f), ImVec2(0, 0), ImVec2(1, 1),
                 tint);
  } else {
    const ImVec2 ts = ImGui::CalcTextSize(fallback);
    dl->AddText(ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f), tint, fallback);
  }
  gui::hover_text(hover);
  return clicked;
}

// One entry: a swatch well of `size` with the entry's picture; returns the
// click. In list form the name follows on the right, in grid form below.
bool entry_cell(const SwatchEntry& e, ImVec2 size, bool grid, float width) {
  const float name_h = ImGui::GetTextLineHeight();
  // The swatch has 4 points of padding on every side, and the grid adds a 2 point gap and a text
  // line. With a 100 x 44 swatch and a 13 point line that makes 108 x 67; picker_frame computes
  // its row height by the same sums, so change both together.
  const ImVec2 cell = grid ? ImVec2(size.x + 8.0f, size.y + 8.0f + name_h + 2.0f) : ImVec2(width, size.y + 8.0f);
  const bool clicked = ImGui::InvisibleButton("##entry", cell);
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  // Only the drawing is skipped for cells scrolled out of sight. The button above must still be
  // submitted, since it gives the scroll area its height.
  if (ImGui::IsItemVisible()) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (e.selected) {
      dl->AddRectFilled(lo, hi, kSelected, 4.0f);
      dl->AddRect(lo, hi, kAccent, 4.0f, 0, 1.2f);
    } else if (hovered) {
      dl->AddRectFilled(lo, hi, kHover, 4.0f);
    }
    const ImVec2 s0(lo.x + 4.0f, lo.y + 4.0f), s1(s0.x + size.x, s0.y + size.y);
    if (e.swatch && e.swatch->size().x > 0.0f) dl->AddImage(e.swatch->id(), s0, s1);
    else dl->AddRectFilled(s0, s1, kHover, 3.0f);
    dl->AddRect(s0, s1, kRule, 3.0f, 0, 0.8f);
    if (grid) {
      gui::draw_text_elided(dl, ImVec2(s0.x, s1.y + 2.0f), hi.x - 2.0f, e.name, kInk, 12.0f);
    } else if (e.subtitle.empty()) {
      gui::draw_text_elided(dl, ImVec2(s1.x + 8.0f, (lo.y + hi.y) * 0.5f - 7.0f), hi.x - 4.0f, e.name, kInk, 13.0f);
    } else {
      // The two lines are centred as a block: the name starts 15 points above the middle and the
      // subtitle 16 points below the name's top.
      const float top = (lo.y + hi.y) * 0.5f - 15.0f;
      gui::draw_text_elided(dl, ImVec2(s1.x + 8.0f, top), hi.x - 4.0f, e.name, kInk, 13.0f);
      gui::draw_text_elided(dl, ImVec2(s1.x + 8.0f, top + 16.0f), hi.x - 4.0f, e.subtitle, kWeak, 12.0f);
    }
  }
  gui::hover_text(e.detail.empty() ? e.name : e.name + "\n" + e.detail);
  return clicked;
}

}  // namespace

// Each column is counted as the swatch, 8 points of padding and a 5 point gap, and the added 5
// makes up for the gap the last column lacks. 400 points with 100 point swatches give floor(405 /
// 113) = 3. The minimum of 1 also protects picker_frame, which divides by the result.
int grid_columns(float available_width, float swatch_width) {
  return std::max(1, static_cast<int>(std::floor((available_width + 5.0f) / (swatch_width + 13.0f))));
}

std::optional<std::size_t> picker_frame(const PickerDescriptor& d, const std::vector<SwatchEntry>& entries,
                                        PatternView* view, const gui::Texture* list_icon,
                                        const gui::Texture* grid_icon) {
  std::optional<std::size_t> clicked;
  // Without a view the picker is a list and the toggle buttons have no effect. The value is read
  // once, so a toggle clicked below changes the layout from the next frame on.
  const bool grid = view && view->grid;
  // The salt keeps ids such as "##list" apart when several pickers share a window.
  ImGui::PushID(d.salt);
  gui::FrameStyle fs;
  fs.fill = kCard;
  fs.border = kRule;
  fs.border_width = 0.8f;
  fs.rounding = 5.0f;
  fs.margin_left = fs.margin_right = fs.margin_top = fs.margin_bottom = 6.0f;
  // Measured before the frame opens, so the 6 point margins on both sides are taken off by hand
  // below.
  const float outer = ImGui::GetContentRegionAvail().x;
  gui::begin_frame(fs);
  const float inner = std::max(40.0f, outer - 12.0f);

  // Header: title, the current choice, and the toggle at the right end.
  const float row_x = ImGui::GetCursorPosX();
  ui_widgets::bold_text(d.title);
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, kWeak);
  ImGui::TextUnformatted(d.header.data(), d.header.data() + d.header.size());
  ImGui::PopStyleColor();
  ImGui::SameLine();
  // 42 points hold the two 20 point buttons and the 2 points between them. The maximum puts them
  // after a long header instead of on top of it.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + inner - 42.0f));
  // The button comes first in the condition so that it is drawn even when there is no view to
  // change.
  if (toggle("##list", list_icon, "L", !grid, "Show the patterns as a list with names") && view) view->grid = false;
  gui::record_item(d.salt, "view_list");
  ImGui::SameLine(0.0f, 2.0f);
  if (toggle("##grid", grid_icon, "G", grid, "Show the patterns as a grid of swatches") && view) view->grid = true;
  gui::record_item(d.salt, "view_grid");
  gui::space(4.0f);

  // Entries in a scroll area as high as they need, up to 220 points.
  const float name_h = ImGui::GetTextLineHeight();
  const int columns = grid ? grid_columns(inner, d.swatch_size.x) : 1;
  const float cell_h = grid ? d.swatch_size.y + 8.0f + name_h + 2.0f : d.swatch_size.y + 8.0f;
  // Rounded up, so 8 entries in 3 columns take 3 rows.
  const std::size_t rows = (entries.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
  const float spacing = 3.0f;
  // An empty picker gets a height of 1 because ImGui reads a child height of 0 as all the space
  // that is left.
  const float content_h = rows == 0 ? 1.0f : static_cast<float>(rows) * (cell_h + spacing);
  // Pushed before the child opens so that its cells are spaced by the same 3 points that the
  // content height counts.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, spacing));
  ImGui::BeginChild("##entries", ImVec2(inner, std::min(220.0f, content_h)), false, 0);
  // Measured inside the child, so a scroll bar is already taken off the width of the list rows.
  const float width = ImGui::GetContentRegionAvail().x;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (grid && i % static_cast<std::size_t>(columns) != 0) ImGui::SameLine();
    // Every cell uses the id "##entry", so the index tells them apart even when two entries share
    // a name.
    ImGui::PushID(static_cast<int>(i));
    if (entry_cell(entries[i], d.swatch_size, grid, width)) clicked = i;
    gui::record_item(d.salt, entries[i].name);
    ImGui::PopID();
  }
  // ImGui requires this call whatever BeginChild returned.
  ImGui::EndChild();
  ImGui::PopStyleVar();
  gui::end_frame();
  ImGui::PopID();
  return clicked;
}

}  // namespace swatch_picker
