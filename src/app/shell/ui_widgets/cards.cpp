/*
 * Draws captioned number fields in a fixed cream frame, singly or in pairs, and text in the bold
 * font. The section_card overloads all end in card_impl, which edits the number through the card's
 * pointer and reports a change.
 */
#include "app/shell/ui_widgets/cards.h"

#include <imgui.h>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"

namespace ui_widgets {

namespace {

// The card's own look, the same under every theme.
gui::FrameStyle card_frame() {
  gui::FrameStyle f;
  f.fill = IM_COL32(245, 239, 230, 255);
  f.border = IM_COL32(220, 215, 207, 255);
  f.border_width = 0.8f;
  f.rounding = 5.0f;
  f.margin_left = f.margin_right = 8.0f;
  f.margin_top = f.margin_bottom = 4.0f;
  return f;
}

// Width of the number field inside a card.
constexpr float kFieldWidth = 96.0f;

// The caption doubles as the ImGui ID, because the field itself is called "value" in every card;
// cards in one ID scope therefore need different captions. Begin and end pointers are passed since
// a string_view need not end in zero.
template <class T>
bool card_impl(const Card<T>& c) {
  ImGui::PushID(c.caption.data(), c.caption.data() + c.caption.size());
  ImGui::TextUnformatted(c.caption.data(), c.caption.data() + c.caption.size());
  gui::begin_frame(card_frame());
  // Typing into the number shows the card's fill, not a field colour.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
  bool changed;
  // The overloads take different argument lists, and if constexpr compiles just the call that fits
  // T.
  if constexpr (std::is_same_v<T, float>)
    changed = gui::drag_value("value", c.value, c.speed, c.min, c.max, c.suffix, -1, kFieldWidth);
  else
    changed = gui::drag_value("value", c.value, c.speed, c.min, c.max, c.suffix, kFieldWidth);
  gui::record_item("ui_widgets.card", c.caption);
  ImGui::PopStyleColor(3);
  gui::end_frame();
  ImGui::PopID();
  return changed;
}

}  // namespace

bool has_bold_family() { return gui::has_family(gui::kBoldFamily); }

// Push and pop hang on the same pointer, so the font stack stays balanced when no bold font is
// found.
void bold_text(std::string_view text) {
  ImFont* bold = has_bold_family() ? engine::gui_host::font(gui::kBoldFamily, gui::metrics().text.body.size) : nullptr;
  if (bold) ImGui::PushFont(bold);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  if (bold) ImGui::PopFont();
}

bool section_card(const FloatCard& card) { return card_impl(card); }
bool section_card(const CountCard& card) { return card_impl(card); }
bool section_card(const AnyCard& card) {
  // c has a concrete card type here, so the call picks the float or count overload and does not
  // recurse.
  return std::visit([](const auto& c) { return section_card(c); }, card);
}

bool section_card_pair(const AnyCard& left, const AnyCard& right) {
  bool changed = false;
  if (ImGui::BeginTable("##card_pair", 2, ImGuiTableFlags_SizingStretchSame)) {
    ImGui::TableNextColumn();
    // |= evaluates its right side regardless; a short-circuiting || would leave the right card
    // undrawn whenever the left one changed.
    changed |= section_card(left);
    ImGui::TableNextColumn();
    changed |= section_card(right);
    ImGui::EndTable();
  }
  return changed;
}

}  // namespace ui_widgets
