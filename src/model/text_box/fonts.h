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

// Points every text box whose stitch font is `from` at `to` and marks it for
// layout. Nothing happens when the two paths are the same.
void retarget_font_path(std::vector<TextBox>& boxes, std::string_view from, std::string_view to);

}  // namespace text_box
