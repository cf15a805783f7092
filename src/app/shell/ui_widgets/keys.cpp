/*
 * Matches letters against pressed logical keys, composes shortcut labels, and resets keyboard
 * input. The first two work on their arguments alone; the resets act on two separate context
 * resources, physical and logical keys, and skip one that is absent.
 */
#include "app/shell/ui_widgets/keys.h"

#include "engine/ctx.h"
#include "engine/input.h"

namespace ui_widgets {

bool letter_key_pressed(std::span<const engine::LogicalKey> pressed, char letter) {
  for (const auto& key : pressed) {
    // One character means one byte here: a letter is ASCII, and a longer
    // UTF-8 sequence can never equal it.
    if (key.kind != engine::LogicalKey::Kind::Character || key.text.size() != 1) continue;
    char c = key.text[0];
    // Only the pressed key is folded, so passing a capital as `letter` would never match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == letter) return true;
  }
  return false;
}

// With modifier 1, key "Z" and separator "+" the result is "Ctrl+Shift+Z".
std::string shortcut_text(std::uint8_t modifier, std::string_view key, std::string_view separator) {
  std::string text = "Ctrl";
  if (modifier == kShortcutShift) {
    text += separator;
    text += "Shift";
  } else if (modifier == kShortcutAlt) {
    text += separator;
    text += "Alt";
  }
  text += separator;
  text += key;
  return text;
}

void release_held_keys(engine::Ctx& ctx) {
  // Both resources need the reset, since a key held in either one would otherwise stay down.
  if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys->release_all();
  if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::LogicalKey>>()) keys->release_all();
}

void clear_frame_keys(engine::Ctx& ctx) {
  if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys.get_mut().clear();
  if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::LogicalKey>>()) keys.get_mut().clear();
}

}  // namespace ui_widgets
