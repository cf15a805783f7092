#pragma once
// The record of one text box: a rectangle (or a guide curve) holding a text
// and its typography, from which the layout makes ordinary design objects
// that carry the box's id in their text_box_id.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"

namespace text_box {

namespace font {
// The built-in outline font, regular or bold.
struct Bundled {
  bool bold = false;
  bool operator==(const Bundled&) const = default;
};
// A TrueType or OpenType font file.
struct File {
  std::string path;
  bool operator==(const File&) const = default;
};
// A stitch-font file.
struct Custom {
  std::string path;
  bool operator==(const Custom&) const = default;
};
}  // namespace font

using FontRef = std::variant<font::Bundled, font::File, font::Custom>;

enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct TextBox {
  std::uint32_t id = 0;  // from the object list's id counter
  objects::Vec2 rect_origin;
  objects::Vec2 rect_size;  // added to rect_origin, whatever the signs
  float rotation = 0.0f;
  std::string text = "Text";
  FontRef font;
  float size_mm = 10.0f;
  TextAlign align = TextAlign::Left;
  float line_spacing_mm = 0.0f;
  float letter_spacing_mm = 0.0f;
  float pull_comp_mm = 0.0f;
  bool wrap = true;
  objects::Rgb thread_color;
  std::optional<objects::ColorSource> thread_color_source;
  bool use_font_colors = true;
  std::vector<std::optional<objects::SlotColor>> color_overrides;
  std::optional<std::uint32_t> guide_id;
  // The list position (lettering counted, 0 = front) the design file gave
  // the box's first lettering object; kept until the lettering is laid out,
  // which inserts it there, and written back while it is not.
  std::optional<std::uint32_t> lettering_index;
  // Memory only.
  std::vector<std::uint32_t> object_ids;
  std::uint64_t guide_hash = 0;
  bool needs_layout = true;
  // Copying, moving and destroying are compiled once, in the source file,
  // not in every file that copies one: they are large.
  TextBox();
  TextBox(const TextBox&);
  TextBox(TextBox&&) noexcept;
  TextBox& operator=(const TextBox&);
  TextBox& operator=(TextBox&&) noexcept;
  ~TextBox();
  bool operator==(const TextBox&) const;

  // Sets the override of colour slot i (none resets it); the list grows as
  // needed and never ends in an entry without override.
  void set_color_override(std::size_t i, std::optional<objects::SlotColor> entry);

  // An independent copy of every field, the id and the layout cache
  // included; a new id is the caller's business.
  TextBox clone() const { return *this; }
};

}  // namespace text_box
