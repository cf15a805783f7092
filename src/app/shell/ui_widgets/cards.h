#pragma once
// Shared building blocks of dialogs and panels: bold titles and the cream
// number cards (a caption over a framed drag-value field), alone or as a
// pair in two equal columns.

#include <cstdint>
#include <string_view>
#include <variant>

namespace ui_widgets {

// Whether the GUI knows the font family "Bold" (exact name).
bool has_bold_family();

// A label set in the "Bold" family at the body text size; in the default
// font when that family is not there.
void bold_text(std::string_view text);

// One number card: caption, the bound value, its inclusive range, the drag
// speed per point and the suffix shown after the number.
template <class T>
struct Card {
  std::string_view caption;
  T* value = nullptr;
  T min{};
  T max{};
  double speed = 1.0;
  std::string_view suffix;
};
using FloatCard = Card<float>;
using CountCard = Card<std::uint64_t>;
using AnyCard = std::variant<FloatCard, CountCard>;

// Draws the caption and the card below it; true when the value changed this
// frame (dragged, typed, or clamped into the range when shown).
bool section_card(const FloatCard& card);
bool section_card(const CountCard& card);
bool section_card(const AnyCard& card);

// Two cards side by side in two equal columns; true when either changed.
bool section_card_pair(const AnyCard& left, const AnyCard& right);

}  // namespace ui_widgets
