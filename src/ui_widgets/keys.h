#pragma once
// Keyboard helpers shared by the windows: the text of a Ctrl shortcut and
// the letter test on logical keys.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ui_widgets {

// A logical key that went down this frame: what the keyboard layout makes of
// it. Only character keys carry text; dead keys and named keys (arrows,
// Enter, ...) never match a letter.
struct LogicalKey {
  enum class Kind : std::uint8_t { Character, Dead, Named };
  Kind kind = Kind::Named;
  std::string text;  // the character key's text (UTF-8)
  bool operator==(const LogicalKey&) const = default;
};

// True when one of the keys is a character key whose text is exactly one
// character equal to `letter` (a lower-case ASCII letter), ASCII capitals
// folded to lower case.
bool letter_key_pressed(std::span<const LogicalKey> pressed, char letter);

// Modifier choices of shortcut_text.
inline constexpr std::uint8_t kShortcutPlain = 0;
inline constexpr std::uint8_t kShortcutShift = 1;
inline constexpr std::uint8_t kShortcutAlt = 2;

// "Ctrl", then "Shift" (modifier 1) or "Alt" (modifier 2), then the key,
// joined by the separator: (0, "Y", "+") gives Ctrl+Y. Other modifier values
// add nothing; the key is used as it is.
std::string shortcut_text(std::uint8_t modifier, std::string_view key, std::string_view separator);

}  // namespace ui_widgets
