#pragma once
// Font paths of text boxes: paths compare component by component (the
// separator style and doubled separators do not matter, letter case does),
// and a stitch-font path can be pointed at another file.

#include <string>
#include <string_view>
#include <vector>

#include "model/text_box/text_box.h"

namespace text_box {

// The components of a path split at "/" and "\"; empty components are left
// out, except that a path starting with a separator begins with "/".
std::vector<std::string_view> path_components(std::string_view path);
bool same_path(std::string_view a, std::string_view b);
// Component-wise order (a strict weak order matching same_path).
bool path_less(std::string_view a, std::string_view b);

// Two font references name the same font: same variant, same built-in cut,
// or paths equal component by component.
bool same_font(const FontRef& a, const FontRef& b);

// The key a font is cached and drawn under: "bundled:Inter Bold",
// "bundled:Inter", "ttf:" or "tolvfont:" followed by the path as stored.
std::string font_source_key(const FontRef& font);

// The name shown for a font: "Inter Bold" or "Inter" for the built-in cuts;
// for a file, its name without the last extension (a leading dot alone
// stays); "Custom font" when the path ends without a usable name ("..", a
// separator) or the name is not valid UTF-8.
std::string font_display_name(const FontRef& font);

// Stitch-font files in the order the font list shows them: by file name
// without the last extension, lower-cased, compared byte by byte (stable).
void sort_font_files(std::vector<std::string>& paths);

// The fonts offered for a box: every listed stitch font, then the regular
// and the bold built-in cut, then the box's own font when it is none of
// those (a TrueType file, or a stitch font from elsewhere).
std::vector<FontRef> font_choices(const std::vector<std::string>& font_files, const FontRef& current);

// Points every text box whose stitch font is `from` at `to` and marks it for
// layout. Nothing happens when the two paths are the same.
void retarget_font_path(std::vector<TextBox>& boxes, std::string_view from, std::string_view to);

}  // namespace text_box
