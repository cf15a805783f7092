// Field tables of the stitch-font record, its identity text and the library
// file loader.

#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/utf8.h"
#include "files/disk/disk.h"
#include "files/io/fields.h"

namespace font {

using io::JsonReader;
using io::JsonWriter;
using io::detail::Field;
using io::detail::field;
using io::detail::omit_if_empty;

namespace {

// 67,108,864 bytes. The error text in load_font_file spells the limit out as 64 MiB, so the two
// must change together.
constexpr std::uintmax_t kMaxFontFileBytes = 64u * 1024u * 1024u;

// Length of the UTF-8 sequence led by byte b (the text is already checked).
std::size_t utf8_length(unsigned char b) {
  // Continuation bytes (0x80 to 0xBF) would count as 2 here, but checked text cannot begin with
  // one.
  if (b < 0x80) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

// Needs a non-empty view holding the whole sequence. The lead byte gives its low bits and each
// further byte adds six: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
char32_t decode_utf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  const std::size_t len = utf8_length(b0);
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return cp;
}

// A glyph's character: a string holding exactly one Unicode scalar value.
struct GlyphCharacter {
  static bool read(JsonReader& r, char32_t& v) {
    std::string_view s;
    if (!r.read_string_view(s, "a character")) return false;
    // One character fills the string exactly when the length its lead byte announces equals the
    // string's size. "ab" announces 1 but has 2 bytes and is refused, as is a letter followed by a
    // combining accent. The empty test must come first because s[0] is read next.
    if (s.empty() || utf8_length(static_cast<unsigned char>(s[0])) != s.size())
      return r.invalid_value("string " + io::quoted_for_message(s), "a character");
    v = decode_utf8(s);
    return true;
  }
  static void write(JsonWriter& w, char32_t v) { w.string(base::to_utf8(std::u32string(1, v))); }
};

constexpr Field kFontColorFields[] = {
    field<&FontColor::name>("name").required(),
    field<&FontColor::color>("color").required(),
    field<&FontColor::source>("source"),
};

// The order of the entries is also the element order of the array form, so a new field belongs at
// the end. The first five are required: an array may stop after baseline_y, while one of four
// elements fails with "invalid length 4". The connectors have no omit rule and are written even
// when absent.
constexpr Field kGlyphFields[] = {
    field<&Glyph::character, GlyphCharacter>("character").required(),
    field<&Glyph::objects>("objects").required(),
    field<&Glyph::left_bound>("left_bound").required(),
    field<&Glyph::right_bound>("right_bound").required(),
    field<&Glyph::baseline_y>("baseline_y").required(),
    field<&Glyph::connector_in>("connector_in"),
    field<&Glyph::connector_out>("connector_out"),
    field<&Glyph::form>("form").omit_when(&omit_if_empty<&Glyph::form>),
    field<&Glyph::entry_class>("entry_class").omit_when(&omit_if_empty<&Glyph::entry_class>),
    field<&Glyph::exit_class>("exit_class").omit_when(&omit_if_empty<&Glyph::exit_class>),
    field<&Glyph::after>("after").omit_when(&omit_if_empty<&Glyph::after>),
    field<&Glyph::detached>("detached").omit_when(&omit_if_empty<&Glyph::detached>),
    field<&Glyph::color_slots>("color_slots").omit_when(&omit_if_empty<&Glyph::color_slots>),
};

// In the array form advance can only be given after color_slots, although the object form may
// leave out either.
constexpr Field kJoinGlyphFields[] = {
    field<&JoinGlyph::from>("from").required(),
    field<&JoinGlyph::to>("to").required(),
    field<&JoinGlyph::objects>("objects").required(),
    field<&JoinGlyph::color_slots>("color_slots")
        .omit_when(&omit_if_empty<&JoinGlyph::color_slots>),
    field<&JoinGlyph::advance>("advance").omit_when(&omit_if_empty<&JoinGlyph::advance>),
};

// glyphs is required but follows three optional fields, so an array must supply id, license and
// palette to reach it. One that ends after version is refused with "invalid length 6", the
// position of glyphs, out of 8 elements.
constexpr Field kTolvFontFields[] = {
    field<&TolvFont::name>("name").required(),
    field<&TolvFont::em_mm>("em_mm").required(),
    field<&TolvFont::version>("version").required(),
    field<&TolvFont::id>("id"),
    field<&TolvFont::license>("license"),
    field<&TolvFont::palette>("palette").omit_when(&omit_if_empty<&TolvFont::palette>),
    field<&TolvFont::glyphs>("glyphs").required(),
    field<&TolvFont::joins>("joins").omit_when(&omit_if_empty<&TolvFont::joins>),
};

// Gives -1 for a character that is no hexadecimal digit, so the result must be tested before it is
// shifted into a byte.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Folds only A to Z, so the result does not depend on the locale; other bytes must match exactly.
bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Reading casts a name's position to GlyphForm and writing uses the enumerator's value as the
// position. The names must therefore stand in the order of the enumerators' values, counted from
// 0.
IO_CODEC_ENUM(GlyphForm, "Isolated", "Initial", "Medial", "Final")

IO_CODEC_RECORD_CODEC(FontColor, "struct FontColor", kFontColorFields)
IO_CODEC_RECORD_CODEC(Glyph, "struct Glyph", kGlyphFields)
IO_CODEC_RECORD_CODEC(JoinGlyph, "struct JoinGlyph", kJoinGlyphFields)
IO_CODEC_RECORD_CODEC(TolvFont, "struct TolvFont", kTolvFontFields)

std::string format_uuid(const Uuid& id) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 digits: 32 digits
    // and 4 hyphens make the 36 characters reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[id.bytes[i] >> 4];
    s += hex[id.bytes[i] & 15];
  }
  return s;
}

// The length alone selects the form: 32 bare digits, 36 with hyphens, 38 with braces around the
// 36, or 45 with the 9-character prefix before them. A braced or prefixed text must therefore be
// hyphenated; 32 digits in braces make 34 characters and are refused.
base::Result<Uuid> parse_uuid(std::string_view text) {
  std::string_view body = text;
  if (text.size() == 45) {
    if (!iequals_ascii(text.substr(0, 9), "urn:uuid:"))
      return base::error("expected the prefix `urn:uuid:`");
    body = text.substr(9);
  } else if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}')
      return base::error("expected the braced form `{...}`");
    body = text.substr(1, 36);
  } else if (text.size() != 32 && text.size() != 36) {
    return base::error("invalid length: expected 32, 36, 38 or 45 characters, found " +
                       std::to_string(text.size()));
  }
  // Decided from the body, after braces or prefix are cut off. Positions in the messages below
  // also count from 1 within the body, not within the full text.
  const bool hyphenated = body.size() == 36;
  Uuid id;
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // These are the places where format_uuid puts its hyphens. They are skipped without advancing
    // nibble, so both body lengths yield exactly 32 digits and nibble / 2 stays within the 16
    // bytes.
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (c != '-')
        return base::error("invalid group: expected `-` at " + std::to_string(i + 1) + ", found `" +
                           std::string(1, c) + "`");
      continue;
    }
    const int h = hex_digit(c);
    if (h < 0)
      return base::error("invalid character: expected a hexadecimal digit at " + std::to_string(i + 1) +
                         ", found `" + std::string(1, c) + "`");
    auto& byte = id.bytes[nibble / 2];
    // The first digit of a pair sets the whole byte and the second fills its low half: "3f" gives
    // 0x30, then 0x3f. Whatever the byte held before does not matter.
    byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? h << 4 : byte | h);
    ++nibble;
  }
  return id;
}

bool read_json(JsonReader& r, Uuid& v) {
  std::string_view s;
  if (!r.read_string_view(s, "a formatted UUID string")) return false;
  auto parsed = parse_uuid(s);
  if (!parsed) return r.fail("UUID parsing failed: " + parsed.error().message);
  // Stored only after the whole text has parsed, so a failure leaves v as it was.
  v = parsed.value();
  return true;
}

void write_json(JsonWriter& w, const Uuid& v) { w.string(format_uuid(v)); }

// Does not look at the nesting depth; write_font_file_text is the variant that refuses a font too
// deep to read back.
void serialize_font_file(std::string& out, const TolvFont& font) {
  JsonWriter w(out);
  write_json(w, font);
}

base::Result<std::string> write_font_file_text(const TolvFont& font) {
  std::string out;
  JsonWriter w(out);
  write_json(w, font);
  // The depth is known only once everything has been written, so the test comes last and the
  // finished text is dropped on failure. Reaching the limit exactly is already refused.
  if (w.max_depth() >= io::kJsonDepthLimit)
    return base::error("recursion limit exceeded: the font nests too deeply to be read back");
  return out;
}

// Reads the record alone. The version test, the metrics check and the migration belong to
// read_font_file_text.
bool deserialize_font_file(JsonReader& r, TolvFont& font) { return read_json(r, font); }

// Doubles the zigzag and appliqué spacings in place, so 0.4 becomes 0.8. It keeps no mark of
// having run: a second call would double them again, and the caller must guard it by the font's
// version. Objects with other stitch styles are left alone.
void migrate_font_objects(TolvFont& font) {
  for (Glyph& glyph : font.glyphs) {
    for (io::SavedObject& object : glyph.objects) {
      if (auto* zigzag = std::get_if<io::ZigzagStyle>(&object.stitch_style)) {
        zigzag->spacing_mm *= 2.0f;
      } else if (auto* applique = std::get_if<io::AppliqueStyle>(&object.stitch_style)) {
        applique->tackdown_spacing_mm *= 2.0f;
        applique->border_spacing_mm *= 2.0f;
      }
    }
  }
}

namespace {

// Where a value of a letter lies, in ems from the letter's origin; false for
// a value that is no number or lies beyond kMaxFontReachEm.
bool within_reach(float v, float reach) { return std::isfinite(v) && std::abs(v) <= reach; }
bool within_reach(io::Point p, float reach) { return within_reach(p.x, reach) && within_reach(p.y, reach); }

// Tests the four points of each segment in the outline and its extra subpaths, the manual stitch
// points, the optional fill, start and end points, and the shape's centre. Optional parts that are
// absent pass. A new position added to SavedObject needs a test here to come under the limit.
bool drawing_within_reach(const io::SavedObject& o, float reach) {
  auto segments_ok = [reach](const std::vector<io::SavedSegment>& segments) {
    for (const io::SavedSegment& s : segments)
      if (!within_reach(s.p0, reach) || !within_reach(s.p1, reach) || !within_reach(s.p2, reach) ||
          !within_reach(s.p3, reach))
        return false;
    return true;
  };
  if (!segments_ok(o.segments)) return false;
  for (const io::SavedSubpath& sp : o.extra_subpaths)
    if (!segments_ok(sp.segments)) return false;
  for (const io::SavedStitchPoint& m : o.manual_points)
    if (!within_reach(m.p, reach)) return false;
  for (const auto& p : {o.fill_center, o.start_point, o.end_point})
    if (p && !within_reach(*p, reach)) return false;
  if (o.shape && !within_reach(o.shape->center, reach)) return false;
  return true;
}

std::string letter_name(char32_t c) { return "\u201c" + base::to_utf8(std::u32string(1, c)) + "\u201d"; }

// The cast to int keeps the message short, as std::to_string prints a float with six decimals.
std::string reach_text() { return std::to_string(static_cast<int>(kMaxFontReachEm)) + " em"; }

}  // namespace

// Stops at the first problem and names the letter or join it lies in. The em size has to be
// checked first, because the limit for all other values is computed from it.
base::Status check_font_metrics(const TolvFont& font) {
  if (!(std::isfinite(font.em_mm) && font.em_mm > 0.0f))
    return base::error("the stitch font's em size (em_mm) must be a positive number of millimetres");
  // The message repeats both limits as plain numbers, so it must be kept in step with the
  // constants.
  if (font.em_mm < kMinFontEmMm || font.em_mm > kMaxFontEmMm)
    return base::error("the stitch font's em size (em_mm) must lie between 0.1 and 1000 millimetres");
  // Turns the limit from ems into the unit of the stored coordinates: an em of 10 mm gives a reach
  // of ten times kMaxFontReachEm.
  const float reach = kMaxFontReachEm * font.em_mm;
  for (const Glyph& g : font.glyphs) {
    const bool metrics = within_reach(g.left_bound, reach) && within_reach(g.right_bound, reach) &&
                         within_reach(g.baseline_y, reach) &&
                         (!g.connector_in || within_reach(*g.connector_in, reach)) &&
                         (!g.connector_out || within_reach(*g.connector_out, reach));
    if (!metrics)
      return base::error("the stitch font's letter " + letter_name(g.character) +
                         " has bounds, baseline or connectors that are no numbers or lie more than " + reach_text() +
                         " from its origin");
    for (const io::SavedObject& o : g.objects)
      if (!drawing_within_reach(o, reach))
        return base::error("the stitch font's letter " + letter_name(g.character) +
                           " is drawn with points that are no numbers or lie more than " + reach_text() +
                           " from its origin");
  }
  for (const JoinGlyph& j : font.joins) {
    bool ok = within_reach(j.advance, reach);
    // Once ok is false, the remaining objects are no longer examined.
    for (const io::SavedObject& o : j.objects) ok = ok && drawing_within_reach(o, reach);
    if (!ok)
      return base::error("the stitch font's join from \"" + j.from + "\" to \"" + j.to +
                         "\" has an advance or points that are no numbers or lie more than " + reach_text() +
                         " from its origin");
  }
  return {};
}

// The steps run in a fixed order: parse, refuse newer formats, check the metrics, migrate, then
// stamp the version. The version test precedes the metrics check so that a newer font is reported
// as newer, not as having bad measures.
io::ReadResult<TolvFont> read_font_file_text(std::string_view text) {
  auto result = io::read_json_text<TolvFont>(text);
  if (!result) return result;
  TolvFont& font = result.value();
  // Reading a newer format as this one would drop what this version does
  // not know when the font is saved again.
  if (font.version > kFontFormatVersion)
    return io::ReadError{"stitch font format v" + std::to_string(font.version) + " is newer than supported v" +
                             std::to_string(kFontFormatVersion) + "; please update Tolvane",
                         1, 0};
  if (auto metrics = check_font_metrics(font); !metrics) return io::ReadError{metrics.error().message, 1, 0};
  if (font.version <= 1) migrate_font_objects(font);
  // Must follow the migration, which depends on the old number. Without the new number, a migrated
  // font that is saved and read again would have its spacings doubled twice.
  font.version = kFontFormatVersion;
  return result;
}

// rfind with position 0 only tests the start of the path, so a double slash further in is
// accepted. Failures from the disk, the parser and the font checks all come back as one plain
// message.
base::Result<TolvFont> load_font_file(const std::string& path) {
  // Network shares and device paths are not opened.
  if (path.rfind("//", 0) == 0 || path.rfind("\\\\", 0) == 0)
    return base::error("not a local file: " + path);
  auto text = disk::read_file(path, kMaxFontFileBytes);
  if (!text) {
    switch (text.error().kind) {
      case disk::ReadFailure::TooLarge: return base::error("font file larger than 64 MiB: " + path);
      case disk::ReadFailure::NotRegular: return base::error(path + ": " + text.error().message);
      // Leaves the switch for the return below, which passes the disk message on without adding
      // the path.
      case disk::ReadFailure::Unreadable: break;
    }
    return base::error(text.error().message);
  }
  auto font = read_font_file_text(*text);
  if (!font) return base::error(font.error().text());
  // value() gives a reference into the local result, so without the move the whole font would be
  // copied.
  return std::move(font.value());
}

}  // namespace font
