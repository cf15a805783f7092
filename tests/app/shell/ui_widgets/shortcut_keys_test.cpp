/*
 * Checks how a shortcut is written out and when a letter counts as pressed. Two tables drive
 * shortcut_text and letter_key_pressed with hand-made input, and the last test feeds the latter
 * from a ButtonInput, where clear() ends the frame.
 */
#include "app/shell/ui_widgets/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/input.h"

namespace ui_widgets {
namespace {

using engine::LogicalKey;

struct TextCase {
  std::uint8_t modifier;
  const char* key;
  const char* separator;
  const char* expected;
};

// Modifier 1 adds Shift and 2 adds Alt; 3 and 255 give the same text as 0, with Ctrl alone. The
// separator is put in as given, even when the key itself is a plus sign.
const TextCase kTexts[] = {
    {0, "Z", "+", "Ctrl+Z"},
    {1, "K", "+", "Ctrl+Shift+K"},
    {2, "V", " + ", "Ctrl + Alt + V"},
    {0, "+", "+", "Ctrl++"},
    {3, "Y", "+", "Ctrl+Y"},
    {255, "Y", "+", "Ctrl+Y"},
    {0, "Y", "", "CtrlY"},
};

TEST(ShortcutText, Cases) {
  for (const auto& c : kTexts) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(shortcut_text(c.modifier, c.key, c.separator), c.expected);
  }
}

LogicalKey ch(const char* text) { return LogicalKey::character(text); }

struct KeyCase {
  const char* name;
  std::vector<LogicalKey> keys;
  // Lower case in each case; the pressed key may be either case.
  char letter;
  bool expected;
};

// Only a character key whose text is that single letter matches. The dead key and the unidentified
// key both carry "z" and still do not count.
const KeyCase kKeys[] = {
    {"nothing pressed", {}, 'z', false},
    {"lower-case letter", {ch("z")}, 'z', true},
    {"upper-case letter (Caps Lock)", {ch("Z")}, 'z', true},
    {"other letter", {ch("y")}, 'z', false},
    {"match among several keys", {ch("a"), ch("y"), ch("q")}, 'y', true},
    {"text of two characters", {ch("zz")}, 'z', false},
    {"non-ASCII letter is not folded", {ch("\xC5\xB9")}, 'z', false},
    {"dead key", {LogicalKey::dead("z")}, 'z', false},
    {"named key", {LogicalKey::of(engine::NamedKey::Enter)}, 'z', false},
    {"unidentified key with text", {{LogicalKey::Kind::Unidentified, "z", engine::NamedKey::Enter}}, 'z', false},
    {"empty text", {ch("")}, 'z', false},
    {"digit", {ch("1")}, 'z', false},
};

TEST(LetterKeyPressed, Cases) {
  for (const auto& c : kKeys) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(letter_key_pressed(c.keys, c.letter), c.expected);
  }
}

TEST(LetterKeyPressed, ReadsTheKeysThatWentDownThisFrame) {
  engine::ButtonInput<LogicalKey> keys;
  // Control is in the list together with the letter and must not hide it.
  keys.press(LogicalKey::of(engine::NamedKey::Control));
  keys.press(LogicalKey::character("Z"));
  EXPECT_TRUE(letter_key_pressed(keys.get_just_pressed(), 'z'));
  // Next frame the key is still held but no longer just pressed.
  keys.clear();
  EXPECT_FALSE(letter_key_pressed(keys.get_just_pressed(), 'z'));
}

}  // namespace
}  // namespace ui_widgets
