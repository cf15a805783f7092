#pragma once
// The stitch-font record: letters drawn as saved design objects, with their
// metrics, color slots and the join strokes of a joining font. The same
// record is a library file of its own and the embedded copy in a design.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/io/saved_object.h"

namespace font {

inline constexpr std::uint32_t kFontFormatVersion = 2;

// A 16-byte identity, kept in stored order.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const Uuid&) const = default;
};

enum class GlyphForm : std::uint8_t { Isolated, Initial, Medial, Final };

// One named color slot of the font.
struct FontColor {
  std::string name;
  io::Rgb color;
  std::optional<io::ColorSource> source;
  bool operator==(const FontColor&) const = default;
};

struct Glyph {
  char32_t character = U' ';
  std::vector<io::SavedObject> objects;
  float left_bound = 0.0f;
  float right_bound = 0.0f;
  float baseline_y = 0.0f;
  std::optional<io::Point> connector_in;
  std::optional<io::Point> connector_out;
  GlyphForm form = GlyphForm::Isolated;
  std::optional<std::string> entry_class;
  std::optional<std::string> exit_class;
  std::optional<std::string> after;
  std::vector<bool> detached;
  std::vector<std::uint16_t> color_slots;
  bool operator==(const Glyph&) const = default;
};

struct JoinGlyph {
  std::string from;
  std::string to;
  std::vector<io::SavedObject> objects;
  std::vector<std::uint16_t> color_slots;
  float advance = 0.0f;
  bool operator==(const JoinGlyph&) const = default;
};

struct TolvFont {
  std::string name;
  float em_mm = 0.0f;
  std::uint32_t version = kFontFormatVersion;
  std::optional<Uuid> id;
  std::optional<std::string> license;
  std::vector<FontColor> palette;
  std::vector<Glyph> glyphs;
  std::vector<JoinGlyph> joins;
  bool operator==(const TolvFont&) const = default;
};

}  // namespace font
