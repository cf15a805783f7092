/*
 * Draws a colour square that opens a popup with a picker and a hex field, and converts between
 * colours and hex text. colour_swatch handles the click and the popup's place; colour_popup_body
 * runs the picker first, then settles the field's text, then draws the hex row. The text lives in
 * a HexMemory for each popup ID, so half-typed input survives from frame to frame.
 */
#include "app/shell/ui_widgets/colour_swatch.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "app/shell/gui/widgets.h"

namespace ui_widgets {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A fixed list, independent of the locale and fit for negative char values.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Height of the popup: the picker and the hex row with their margins.
constexpr float kPopupHeight = 250.0f;

// Per popup: the hex field's memory, while the program runs.
std::unordered_map<ImGuiID, HexMemory>& popup_memory() {
  static std::unordered_map<ImGuiID, HexMemory> memory;
  return memory;
}

}  // namespace

std::string format_hex_colour(objects::Rgb c) {
  // Room for "#", six digits and the terminating zero.
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", c.r, c.g, c.b);
  return out;
}

std::optional<objects::Rgb> parse_hex_colour(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // The length is checked before d is filled, so its six slots suffice. White space after the "#"
  // is not trimmed: "# f80" has four characters left and names no colour.
  if (text.size() != 3 && text.size() != 6) return std::nullopt;
  int d[6];
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((d[i] = hex_digit(text[i])) < 0) return std::nullopt;
  const auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  // 17 * d equals 16 * d + d, the digit doubled: "f80" gives 255, 136, 0.
  if (text.size() == 3) return objects::Rgb{byte(17 * d[0]), byte(17 * d[1]), byte(17 * d[2])};
  return objects::Rgb{byte(16 * d[0] + d[1]), byte(16 * d[2] + d[3]), byte(16 * d[4] + d[5])};
}

// Typing "f8" names no colour and leaves the colour alone, so the unfinished text is kept. An
// emptied text is replaced by the current colour's on the next call.
std::string hex_text_after(const HexMemory& memory, objects::Rgb colour, bool picker_changed) {
  if (memory.text.empty() || !memory.made_from || picker_changed || *memory.made_from != colour)
    return format_hex_colour(colour);
  return memory.text;
}

bool hex_colour_row(std::string& text, objects::Rgb& colour) {
  bool changed = false;
  ImGui::SetNextItemWidth(80.0f);
  // Seven characters at most, and the terminating zero.
  char buffer[8] = {};
  text.copy(buffer, std::min<std::size_t>(text.size(), 7));
  if (ImGui::InputText("##hex", buffer, sizeof buffer)) {
    text = buffer;
    // The text is stored even when it does not parse; the colour moves only for a valid, different
    // value.
    if (const auto parsed = parse_hex_colour(text); parsed && *parsed != colour) {
      colour = *parsed;
      changed = true;
    }
  }
  ImGui::SameLine();
  // Copies the colour in its full form, not the typed text: with "f80" in the field the clipboard
  // gets "#FF8800".
  if (gui::button("Copy")) ImGui::SetClipboardText(format_hex_colour(colour).c_str());
  return changed;
}

bool colour_popup_body(HexMemory& memory, objects::Rgb& colour) {
  float v[3] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f};
  bool picker_changed = false;
  ImGui::SetNextItemWidth(184.0f);
  if (ImGui::ColorPicker3("##picker", v,
                          ImGuiColorEditFlags_PickerHueBar | ImGuiColorEditFlags_NoSidePreview |
                              ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha)) {
    const objects::Rgb next{static_cast<std::uint8_t>(std::lround(std::clamp(v[0], 0.0f, 1.0f) * 255.0f)),
                            static_cast<std::uint8_t>(std::lround(std::clamp(v[1], 0.0f, 1.0f) * 255.0f)),
                            static_cast<std::uint8_t>(std::lround(std::clamp(v[2], 0.0f, 1.0f) * 255.0f))};
    // Compared as bytes, so a picker movement too small to alter a byte is not reported as a
    // change.
    if (next != colour) {
      colour = next;
      picker_changed = true;
    }
  }
  std::string text = hex_text_after(memory, colour, picker_changed);
  const bool typed = hex_colour_row(text, colour);
  memory.text = std::move(text);
  // Recorded after both editors have run. Were it taken before the hex row, a typed "f80" would
  // look outdated on the next frame and be rewritten as "#FF8800".
  memory.made_from = colour;
  return picker_changed || typed;
}

SwatchResult colour_swatch(const char* id, objects::Rgb& colour, float side) {
  SwatchResult result;
  ImGui::PushID(id);
  // The ID depends on the pushed id, so it separates the swatches in popup state and in
  // popup_memory alike.
  const ImGuiID popup = ImGui::GetID("##swatch_popup");
  const bool was_open = ImGui::IsPopupOpen(popup, 0);
  const ImVec2 lo = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##swatch", ImVec2(side, side));
  result.hovered = ImGui::IsItemHovered();
  const ImVec2 hi = ImGui::GetItemRectMax();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Drawn before the popup body runs, so an edit made there shows on the square in the next frame.
  draw->AddRectFilled(lo, hi, IM_COL32(colour.r, colour.g, colour.b, 255), 4.0f);
  if (result.hovered || was_open)
    draw->AddRect(lo, hi, IM_COL32(32, 25, 20, 255), 4.0f, 0, 2.0f);
  else
    draw->AddRect(lo, hi, IM_COL32(220, 215, 207, 255), 4.0f, 0, 1.0f);
  // The press on the swatch closes an open popup (as any click outside it
  // does); the release of that press must not open it again.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID pressed_open = ImGui::GetID("##pressed_while_open");
  // Stored at the press because was_open may already be false at the release, frames later. Each
  // new press overwrites it, so an old true cannot block a later click.
  if (ImGui::IsItemActivated()) storage->SetBool(pressed_open, was_open);
  if (clicked && !storage->GetBool(pressed_open, false)) ImGui::OpenPopup(popup);
  // Under the swatch when the popup fits there, else beside it, rising from
  // its bottom edge, so that the swatch stays free for the closing click.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // In a viewport 800 points high starting at 0, a swatch ending at y = 548 just fits the popup
  // below it; one ending at 549 puts it beside.
  if (hi.y + 2.0f + kPopupHeight <= viewport->Pos.y + viewport->Size.y)
    ImGui::SetNextWindowPos(ImVec2(lo.x, hi.y + 2.0f), ImGuiCond_Appearing);
  else
    ImGui::SetNextWindowPos(ImVec2(hi.x + 4.0f, hi.y), ImGuiCond_Appearing, ImVec2(0.0f, 1.0f));
  // A height of 0 leaves that side to the automatic sizing.
  ImGui::SetNextWindowSize(ImVec2(200.0f, 0.0f));
  if (ImGui::BeginPopupEx(
          popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings)) {
    result.changed = colour_popup_body(popup_memory()[popup], colour);
    ImGui::EndPopup();
  }
  ImGui::PopID();
  return result;
}

}  // namespace ui_widgets
