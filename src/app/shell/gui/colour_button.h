#pragma once
// A thread-colour swatch that opens the colour picker when clicked.

#include "model/objects/path.h"

namespace gui {

// A swatch showing `c` (no label, no input fields) whose picker edits it in
// 8-bit RGB; true when the colour changed this frame.
bool colour_button(const char* id, objects::Rgb& c);

}  // namespace gui
