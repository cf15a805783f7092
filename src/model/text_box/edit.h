#pragma once
// Making text boxes and changing them on the canvas: the record of a new box,
// the box a click or drag places, the eight handles and a resize by one.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/text_box/text_box.h"

namespace text_box {

// A new box; its font is the first of `stitch_font_files` named "orbit"
// (any case, last extension left out), else the built-in bold font.
TextBox new_text_box(std::uint32_t id, float x, float y, float width, float height,
                     const std::vector<std::filesystem::path>& stitch_font_files = {});

struct Rect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool operator==(const Rect&) const = default;
};

// The box's rectangle whatever the signs of its size.
Rect box_rect(const TextBox& box);

// The origin and size of a box placed by a press at p released at q: the
// drag's span when it is at least 2 mm on both axes, else 80 x 12 mm from p.
std::pair<objects::Vec2, objects::Vec2> placed_box(objects::Vec2 p, objects::Vec2 q);

// Handles 0 to 7: top-left, top, top-right, left, right, bottom-left,
// bottom, bottom-right.
std::array<objects::Vec2, 8> handle_positions(const Rect& r);

// The origin and size after dragging handle h of the rectangle `start` to q;
// no side shorter than 5 mm.
std::pair<objects::Vec2, objects::Vec2> resized_box(std::uint8_t h, const Rect& start, objects::Vec2 q);

}  // namespace text_box

namespace objects {
struct ObjectList;
}

namespace text_box {

// The colour row: a colour other than the shown one replaces the thread
// colour and drops its palette reference (the lettering no longer has that
// palette colour). Reports whether anything changed.
bool set_thread_color(TextBox& box, objects::Rgb color);

// Writes the section's edited copy back over the box with the same id and
// asks for a new layout; nothing happens when the copy equals the box or the
// box is gone.
bool apply_text_box_edit(objects::ObjectList& list, const TextBox& edited);

// Dissolves box `id` into ordinary objects: its lettering objects (in list
// order) lose their box id and become the selection, the box record goes and
// stops being the edited box. Returns the objects' ids.
std::vector<std::uint32_t> convert_text_box(objects::ObjectList& list, std::uint32_t id);

// The file-dialog request key of a box's "Use a TTF file…" button.
std::string ttf_request_key(std::uint32_t id);

}  // namespace text_box
