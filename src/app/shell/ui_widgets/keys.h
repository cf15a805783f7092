#pragma once
// Keyboard helpers shared by the windows: the text of a Ctrl shortcut and
// the letter test on logical keys.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {
class Ctx;
struct LogicalKey;
}

namespace ui_widgets {

// True when one of the logical keys that went down this frame is a character
// key whose text is exactly one character equal to `letter` (a lower-case
// ASCII letter), ASCII capitals folded to lower case. Dead keys, named keys
// and texts of several characters never match. Testing the logical key makes
// Ctrl+Z follow the letter printed on the user's keyboard on every layout.
bool letter_key_pressed(std::span<const engine::LogicalKey> pressed, char letter);

// Modifier choices of shortcut_text.
inline constexpr std::uint8_t kShortcutPlain = 0;
inline constexpr std::uint8_t kShortcutShift = 1;
inline constexpr std::uint8_t kShortcutAlt = 2;

// "Ctrl", then "Shift" (modifier 1) or "Alt" (modifier 2), then the key,
// joined by the separator: (0, "Y", "+") gives Ctrl+Y. Other modifier values
// add nothing; the key is used as it is.
std::string shortcut_text(std::uint8_t modifier, std::string_view key, std::string_view separator);

// Lets go of every held key, physical and logical: after a native dialog
// took the keyboard, the releases it swallowed never arrive.
void release_held_keys(engine::Ctx& ctx);

// Empties this frame's keys, physical and logical, so that the editor behind
// an open window takes none of them (a Delete meant for the window would
// otherwise remove the selected objects).
void clear_frame_keys(engine::Ctx& ctx);

}  // namespace ui_widgets
