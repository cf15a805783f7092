#pragma once
// The side panel's "Text box" section: the edited box's text, its font
// (the listed stitch fonts, the built-in cuts and TrueType files), the
// typography rows, its colours, "Convert to objects", and the box's position
// and size. It only marks the box for a new layout.

#include <cstdint>
#include <string>
#include <vector>

namespace ui_side_panel {
struct SectionContext;
}

namespace text_box {

struct TextBox;

void text_box_section(ui_side_panel::SectionContext& c);

// The font library's files (font::list_font_files) as path texts.
std::vector<std::string> list_font_files();

// The typography rows; each sets `changed` when it changed the box.
void size_row(TextBox& box, bool& changed);
void align_row(TextBox& box, bool& changed);
void line_spacing_row(TextBox& box, bool& changed);
void letter_spacing_row(TextBox& box, bool joined, bool& changed);
void pull_comp_row(TextBox& box, bool& changed);
void wrap_row(TextBox& box, bool& changed);
void thread_colour_row(TextBox& box, bool& changed);

}  // namespace text_box
