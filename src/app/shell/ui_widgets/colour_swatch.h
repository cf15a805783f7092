#pragma once
// The colour swatch: a square button showing a thread colour whose popup
// edits it with the hue/saturation/value picker, a hexadecimal field and a
// "Copy" button.

#include <optional>
#include <string>
#include <string_view>

#include "model/objects/path.h"

namespace ui_widgets {

// "#RRGGBB", upper-case digits.
std::string format_hex_colour(objects::Rgb c);

// The colour a hex text names: white space trimmed, every leading "#"
// dropped, then 3 digits (each doubled: "f80" is ff8800) or 6 digits, in
// either case. Anything else names none.
std::optional<objects::Rgb> parse_hex_colour(std::string_view text);

struct SwatchResult {
  bool hovered = false;  // for a hover text over the swatch
  bool changed = false;  // the colour changed this frame
};

// The swatch of `colour`, `side` points square; a click opens its popup
// under it (a second click or one outside closes it).
SwatchResult colour_swatch(const char* id, objects::Rgb& colour, float side);

// The popup's content: the picker, then the hex row; `memory` holds the
// field's text across frames and the colour it was last made from.
struct HexMemory {
  std::string text;
  std::optional<objects::Rgb> made_from;
};
bool colour_popup_body(HexMemory& memory, objects::Rgb& colour);

// The hex field (at most 7 characters; a change that names a colour sets
// it, the text stays as typed) and "Copy", which puts the colour's hex text
// on the clipboard. True when the colour changed.
bool hex_colour_row(std::string& text, objects::Rgb& colour);

// The hex text after the colour has been edited by other means this frame:
// kept while it still names the colour it was made from, else made afresh.
std::string hex_text_after(const HexMemory& memory, objects::Rgb colour, bool picker_changed);

}  // namespace ui_widgets
