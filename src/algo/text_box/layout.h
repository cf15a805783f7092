#pragma once
// Setting a text box's characters: decoding, line breaking, alignment, text
// along a guide path, glyph outlines collected as subpaths, and the single
// object an outline font's lettering becomes. Font parsing lives above; these
// steps only see advances and outline operations.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects/object.h"
#include "model/text_box/text_box.h"

namespace text_box::layout {

// The text as Unicode scalar values; a malformed byte sequence reads as
// U+FFFD, one per bad byte.
std::u32string decode_chars(std::string_view utf8);

// The most characters one text box sets: the text keeps the rest, but its
// lettering ends there, so that no text (a file's, or a paste) makes
// lettering that takes minutes to outline and stitch. Two thousand
// characters are metres of embroidered text.
inline constexpr std::size_t kMaxLetteringChars = 2000;

// The characters the lettering sets: the text's first kMaxLetteringChars
// Unicode scalar values, decoded as decode_chars does.
std::u32string lettering_chars(std::string_view utf8);

// Unicode white space: such characters take space but get no glyph.
bool is_white_space(char32_t c);

// One drawn character: its index in the text, its pen position on the
// baseline (mm) and, on a guide, the direction of the path there (radians).
struct GlyphPlacement {
  std::size_t index = 0;
  objects::Vec2 pos;
  std::optional<float> angle;
  bool operator==(const GlyphPlacement&) const = default;
};

// Lines broken at spaces (and at the box width when wrapping), aligned in the
// box, the first baseline one text size below the box's top.
std::vector<GlyphPlacement> place_in_box(const std::u32string& chars, const std::vector<float>& advances,
                                         const TextBox& box);
// One line along the guide, aligned on its length; characters past either end
// pile up there. No segments, no placements.
std::vector<GlyphPlacement> place_on_path(const std::u32string& chars, const std::vector<float>& advances,
                                          TextAlign align, const std::vector<objects::CubicSegment>& guide);

// The lettering's name: the text up to 8 characters, else its first 8 and "…".
std::string short_name(const std::u32string& chars);

// The stitch style of outline lettering: a narrow zigzag below 6 mm, a
// non-zero fill with no inset from 6 mm on.
objects::StitchStyle outline_style(float size_mm, float pull_comp_mm);

// Collects one glyph outline, given in font units, as subpaths in mm, turned
// by `angle`, scaled by `scale` mm per unit and moved to `origin`.
class GlyphPathBuilder {
 public:
  GlyphPathBuilder(objects::Vec2 origin, float scale, float angle);
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float x1, float y1, float x, float y);
  void curve_to(float x1, float y1, float x2, float y2, float x, float y);
  void close();
  std::vector<objects::Subpath> finish();

 private:
  objects::Vec2 map(float x, float y) const;
  void append(const objects::CubicSegment& seg);
  void end_contour();
  std::vector<objects::Subpath> done_;
  std::optional<objects::Subpath> current_;
  objects::Vec2 point_, start_;
  float sin_ = 0.0f, cos_ = 1.0f;
  objects::Vec2 origin_;
  float scale_ = 1.0f;
};

// The one object outline lettering becomes (absent without subpaths); takes
// the next id and advances the counter.
std::optional<objects::DesignObject> outline_object(const TextBox& box, const std::u32string& chars,
                                                    std::vector<objects::Subpath> subpaths,
                                                    std::uint32_t& next_id);

}  // namespace text_box::layout
