/*
 * Draws the stitch-kind buttons and the passes-per-leg row with ImGui, for windows that edit a
 * grid of cells. Both rows write the choice straight into the caller's variable and return whether
 * it changed. Their texts are templates in which "{}" stands for the caller's noun, so one set of
 * wording serves different kinds of cell.
 */
#include "app/generators/pixel_art/stitch_rows.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"

namespace pixel_art {

namespace {

// Every "{}" of the format replaced by the noun.
std::string filled(std::string_view format, std::string_view noun) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // At the last character compare sees a single character, so a lone "{" there is copied as it
    // is. With "pixel", "Each {}'s" becomes "Each pixel's".
    if (format.compare(i, 2, "{}") == 0) {
      out += noun;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

struct KindButton {
  CellStitch value;
  const char* label;
  const char* hover;
};
constexpr KindButton kKinds[] = {
    {CellStitch::Satin, "Satin", "One satin square per {}."},
    {CellStitch::Cross, "Cross (x)", "Both diagonals of each {}."},
    {CellStitch::Plus, "Plus (+)", "Each {}'s horizontal and vertical centre lines."},
    {CellStitch::CrossPlus, "Cross + plus", "Both diagonals and both centre lines."},
};

}  // namespace

// Plus legs end at the middle of a cell's edges, so only edge neighbours meet; diagonal legs end
// at the corners, which is why the other cross kinds also join across a corner.
std::string stitch_kind_note(CellStitch stitch, std::string_view noun) {
  switch (stitch) {
    case CellStitch::Satin:
      return {};
    case CellStitch::Plus:
      return filled("Neighbouring {}s that share an edge are sewn as one thread; {}s touching only at a corner have "
                    "no leg in common, so they jump.",
                    noun);
    default:
      return filled("Neighbouring {}s, by edge or corner, are sewn as one thread; only separate clumps jump.", noun);
  }
}

bool stitch_kind_row(CellStitch& stitch, std::string_view noun) {
  bool changed = false;
  ImGui::TextUnformatted("Stitch");
  // Taken before any button is drawn, in screen coordinates, so it can be compared with the item
  // rectangles below.
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    const KindButton& k = kKinds[i];
    if (i > 0) {
      // Wraps when the next button would not fit on the row.
      const float next = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x +
                         ImGui::CalcTextSize(k.label).x + 2 * ImGui::GetStyle().FramePadding.x;
      if (next <= right) ImGui::SameLine();
    }
    // An explicit width is needed because a Selectable of width 0 would fill the rest of the row.
    const ImVec2 size(ImGui::CalcTextSize(k.label).x + 2 * ImGui::GetStyle().FramePadding.x, 0.0f);
    // Clicking the kind already chosen does not count as a change.
    if (ImGui::Selectable(k.label, stitch == k.value, 0, size) && stitch != k.value) {
      stitch = k.value;
      changed = true;
    }
    gui::record_item("pixel_art.stitch_kind", k.label);
    gui::hover_text(filled(k.hover, noun));
  }
  const std::string note = stitch_kind_note(stitch, noun);
  if (!note.empty()) {
    ImGui::PushTextWrapPos(0.0f);
    gui::weak_text(gui::TextStyle::Small, note);
    ImGui::PopTextWrapPos();
  }
  return changed;
}

bool passes_per_leg_row(std::uint8_t& passes, std::string_view noun) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::TextUnformatted("Passes per leg");
  gui::hover_text(filled("How many times each leg is sewn. With an even count every leg is sewn exactly that many "
                         "times. With an odd count, legs that end at a {} with no neighbour on that side get one "
                         "extra pass, so the thread can double back instead of jumping.",
                         noun));
  ImGui::TableNextColumn();
  // The drag field edits a 64-bit value, so the byte is copied out and written back afterwards.
  std::uint64_t v = passes;
  const bool changed = gui::drag_value("##passes_per_leg", &v, 0.05, 1, 4);
  // Capped before narrowing: without it 256 would wrap to 0.
  passes = static_cast<std::uint8_t>(std::min<std::uint64_t>(v, 255));
  return changed;
}

}  // namespace pixel_art
