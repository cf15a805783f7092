#pragma once
// What a font choice shows besides its picture: the sample letters, the
// one-line description, the licence and the font it is based on, the colour
// slots and whether its letters join; the ground colour behind the picture;
// and the fingerprint that tells when a font's content changed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/io/tolvfont.h"
#include "model/objects/object.h"

namespace font_preview {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

// A swatch without its picture.
struct SwatchInfo {
  std::string label;
  std::vector<::font::FontColor> slots;
  std::optional<std::string> license;
  std::optional<std::string> based_on;
  bool joined = false;
  bool operator==(const SwatchInfo&) const = default;
};

// "A", "b" and "g" in that order, each when some glyph has it; when none of
// them exists, the characters of the first three glyphs.
std::u32string sample_text(const ::font::TolvFont& font);

// The description of a stitch font; none (a font that could not be read)
// gives "Font file could not be read" and nothing else.
SwatchInfo describe_stitch_font(const ::font::TolvFont* font);
// The description of an outline font: a font file or a built-in one.
SwatchInfo describe_outline_font(bool file);

// The name after "is based on the " up to the next " font" (trimmed), when
// not empty. Case-sensitive.
std::optional<std::string> based_on_name(std::string_view license);

// A dark ground under light thread (luma above 0.65), else a light one.
Rgb8 swatch_ground(Rgb8 thread);

inline constexpr int kSwatchWidth = 200;
inline constexpr int kSwatchHeight = 88;

// A stroke of a swatch picture: needle points (mm, y up) sewn in a row.
struct SwatchPolyline {
  std::vector<std::array<float, 2>> points;
  Rgb8 color;
  bool operator==(const SwatchPolyline&) const = default;
};

// The sewn stitches of the objects as strokes, cut at every jump, each in
// its object's thread colour (an object's colour blocks when it has them).
std::vector<SwatchPolyline> swatch_polylines(const std::vector<objects::DesignObject>& objects);

// The swatch picture: RGBA pixels, rows from the top, on the ground of
// swatch_ground(thread); the strokes fitted into the picture with a 7 pixel
// margin, y up, 2 pixels wide.
std::vector<std::uint8_t> paint_font_swatch(const std::vector<SwatchPolyline>& lines, Rgb8 thread);

// Fingerprint of a font held in memory: its id folded to 64 bits (upper half
// XOR lower half, big-endian), else its content fingerprint XOR the FNV-1a
// of its name.
std::uint64_t stored_font_fingerprint(const ::font::TolvFont& font);
// Fingerprint of a font file from its metadata: the modification time in
// whole milliseconds since 1970 (0 before) XOR the size with its 32-bit
// halves swapped.
std::uint64_t file_fingerprint(std::int64_t modified_ms, std::uint64_t size);

}  // namespace font_preview
