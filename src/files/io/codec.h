#pragma once
// Writing and reading the saved records of the design file and of stitch-font
// files. Every record is written as a compact JSON object with its keys in
// declared order and read from an object (keys in any order) or an array
// (values in declared order); one field table per record drives both sides.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/io/json.h"
#include "files/io/save_file.h"

namespace io {

// ------------------------------------------------------------ whole documents

// The design file's bytes, or the writer's error: a document nested deeper
// than the reader accepts is refused rather than written.
base::Result<std::string> write_save_file(const SaveFile& file);

// Reads a whole design document: one record and nothing but whitespace after
// it. The version is not checked here (see check_save_file_version).
ReadResult<SaveFile> read_save_file(std::string_view text);

// Success when the document's version can be opened, else the error
// "Cannot open design: file format v{} is newer than supported v{}".
base::Status check_save_file_version(const SaveFile& file);

// ------------------------------------------------------------ values and records
//
// read_json consumes exactly one value (whitespace before it skipped) and
// returns false with the reader's first error; write_json appends one value,
// writing the separating comma itself.

// The key tables: the position of a key in a record's declared order
// (aliases included), or the record's key count for any other text; and the
// keys in declared order. The live-model JSON codec uses the same tables.
template <class T>
std::size_t match_field(std::string_view key);
template <class T>
std::vector<std::string_view> field_keys();

#define IO_CODEC_DECLARE(T)             \
  bool read_json(JsonReader& r, T& v);  \
  void write_json(JsonWriter& w, const T& v);
#define IO_CODEC_DECLARE_RECORD(T)                        \
  IO_CODEC_DECLARE(T)                                     \
  template <>                                             \
  std::size_t match_field<T>(std::string_view key);       \
  template <>                                             \
  std::vector<std::string_view> field_keys<T>();

IO_CODEC_DECLARE(Point)
IO_CODEC_DECLARE(Rgb)
IO_CODEC_DECLARE_RECORD(ColorSource)
IO_CODEC_DECLARE_RECORD(SlotColor)
IO_CODEC_DECLARE(TiePattern)
IO_CODEC_DECLARE_RECORD(TieSettings)
IO_CODEC_DECLARE_RECORD(SavedSegment)
IO_CODEC_DECLARE(SavedNodeMode)
IO_CODEC_DECLARE(SavedNodeInterp)
IO_CODEC_DECLARE_RECORD(SavedMetaNodeProps)
IO_CODEC_DECLARE_RECORD(SavedMetaNode)
IO_CODEC_DECLARE_RECORD(SavedSubpath)
IO_CODEC_DECLARE_RECORD(SavedStitchPoint)
IO_CODEC_DECLARE_RECORD(ShapeRectangle)
IO_CODEC_DECLARE_RECORD(ShapeEllipse)
IO_CODEC_DECLARE_RECORD(ShapeStar)
IO_CODEC_DECLARE_RECORD(ShapeRegularPolygon)
IO_CODEC_DECLARE_RECORD(ShapeHeart)
IO_CODEC_DECLARE(SavedShapeKind)
IO_CODEC_DECLARE_RECORD(SavedShapeDef)
IO_CODEC_DECLARE_RECORD(SavedPatternNode)
IO_CODEC_DECLARE_RECORD(SavedSatinPattern)
IO_CODEC_DECLARE_RECORD(SavedTatamiPattern)
IO_CODEC_DECLARE_RECORD(SavedMeanderPattern)
IO_CODEC_DECLARE_RECORD(SavedRedwork)
IO_CODEC_DECLARE_RECORD(SavedSatinUnderlaySettings)
IO_CODEC_DECLARE_RECORD(SavedUnderlaySettings)
IO_CODEC_DECLARE(SavedGradientShape)
IO_CODEC_DECLARE(SavedFillRule)
IO_CODEC_DECLARE(SavedMotifFit)
IO_CODEC_DECLARE_RECORD(SavedGradientStop)
IO_CODEC_DECLARE_RECORD(SavedFillGradient)
IO_CODEC_DECLARE_RECORD(FillParallel)
IO_CODEC_DECLARE_RECORD(FillCircular)
IO_CODEC_DECLARE_RECORD(FillSpiral)
IO_CODEC_DECLARE_RECORD(FillMeander)
IO_CODEC_DECLARE_RECORD(FillSatin)
IO_CODEC_DECLARE(SavedFillAlgorithm)
IO_CODEC_DECLARE_RECORD(SavedSatinMotif)
IO_CODEC_DECLARE_RECORD(RunningStyle)
IO_CODEC_DECLARE_RECORD(BeanStyle)
IO_CODEC_DECLARE_RECORD(RedworkStyle)
IO_CODEC_DECLARE_RECORD(ZigzagStyle)
IO_CODEC_DECLARE_RECORD(WideRunStyle)
IO_CODEC_DECLARE_RECORD(FillStyle)
IO_CODEC_DECLARE_RECORD(SatinColumnStyle)
IO_CODEC_DECLARE_RECORD(AppliqueStyle)
IO_CODEC_DECLARE_RECORD(DecorativeStyle)
IO_CODEC_DECLARE_RECORD(MotifStyle)
IO_CODEC_DECLARE(SavedStitchStyle)
IO_CODEC_DECLARE_RECORD(SavedObject)
IO_CODEC_DECLARE_RECORD(SavedReference)
IO_CODEC_DECLARE_RECORD(SavedHoop)
IO_CODEC_DECLARE_RECORD(SavedBranchGroup)
IO_CODEC_DECLARE(SavedBundledFont)
IO_CODEC_DECLARE(SavedFontRef)
IO_CODEC_DECLARE_RECORD(SavedTextBox)
IO_CODEC_DECLARE_RECORD(SavedEmbeddedFont)
IO_CODEC_DECLARE(CellStitch)
IO_CODEC_DECLARE_RECORD(QrParams)
IO_CODEC_DECLARE_RECORD(PixelPaletteEntry)
IO_CODEC_DECLARE_RECORD(PixelArtParams)
IO_CODEC_DECLARE(GeneratorSource)
IO_CODEC_DECLARE_RECORD(GeneratorEntry)
IO_CODEC_DECLARE(TrimAfter)
IO_CODEC_DECLARE_RECORD(TrimSettings)
IO_CODEC_DECLARE_RECORD(ProjectSettings)
IO_CODEC_DECLARE_RECORD(SaveFile)

#undef IO_CODEC_DECLARE_RECORD
#undef IO_CODEC_DECLARE

// Reads a value of T from a whole text (nothing but whitespace may follow).
template <class T>
ReadResult<T> read_json_text(std::string_view text) {
  JsonReader r(text);
  T value{};
  if (!read_json(r, value) || !r.finish()) return r.error();
  return value;
}

// Reads a file's whole text as one T: refused when the bytes are not UTF-8
// text, or as read_json_text refuses them (the message without its place).
template <class T>
base::Result<T> read_utf8_json_text(std::string_view text) {
  if (!is_utf8(text)) return base::error("the file is not UTF-8 text");
  auto value = read_json_text<T>(text);
  if (!value) return base::error(value.error().message);
  return std::move(*value);
}

// The compact JSON text of one value.
template <class T>
std::string write_json_text(const T& value) {
  std::string out;
  JsonWriter w(out);
  write_json(w, value);
  return out;
}

// ------------------------------------------------------------ named entry points
// used by the undo history, the stitch presets and the library files.

inline void serialize_saved_object(JsonWriter& w, const SavedObject& o) { write_json(w, o); }
inline bool deserialize_saved_object(JsonReader& r, std::vector<SavedObject>& out) {
  return read_json(r, out);
}
inline void serialize_stitch_style(JsonWriter& w, const SavedStitchStyle& s) { write_json(w, s); }
inline bool deserialize_stitch_style(JsonReader& r, SavedStitchStyle& s) { return read_json(r, s); }
inline void serialize_text_box(JsonWriter& w, const std::vector<SavedTextBox>& boxes) {
  write_json(w, boxes);
}
inline void serialize_project_settings(JsonWriter& w, const ProjectSettings& s) {
  write_json(w, s);
}
// Write the key given by the caller with its list.
void serialize_stitch_points(JsonWriter& w, std::string_view key,
                             const std::vector<SavedStitchPoint>& points);
void serialize_pattern_nodes(JsonWriter& w, std::string_view key,
                             const std::vector<SavedPatternNode>& nodes);
// Writes the key "rows" with a list of lists of f32.
void serialize_tatami_rows(JsonWriter& w, const std::vector<std::vector<float>>& rows);
inline bool deserialize_stitch_points(JsonReader& r, std::vector<SavedStitchPoint>& out) {
  return read_json(r, out);
}
inline bool deserialize_pattern_nodes(JsonReader& r, std::vector<SavedPatternNode>& out) {
  return read_json(r, out);
}
inline bool deserialize_tatami_rows(JsonReader& r, std::vector<std::vector<float>>& rows) {
  return read_json(r, rows);
}

// ------------------------------------------------------------ key tables

inline std::size_t match_saved_object_field(std::string_view key) {
  return match_field<SavedObject>(key);
}
inline std::size_t match_subpath_field(std::string_view key) {
  return match_field<SavedSubpath>(key);
}

// The names of an enumeration's variants in declared order.
const std::vector<std::string_view>& stitch_style_variant_names();
const std::vector<std::string_view>& fill_algorithm_variant_names();
// The variant's position, or the "unknown variant" message.
base::Result<std::size_t> match_stitch_style_variant(std::string_view name);
base::Result<std::size_t> match_fill_algorithm_variant(std::string_view name);

}  // namespace io

namespace font {

bool read_json(io::JsonReader& r, GlyphForm& v);
void write_json(io::JsonWriter& w, const GlyphForm& v);
bool read_json(io::JsonReader& r, Uuid& v);
void write_json(io::JsonWriter& w, const Uuid& v);
bool read_json(io::JsonReader& r, FontColor& v);
void write_json(io::JsonWriter& w, const FontColor& v);
bool read_json(io::JsonReader& r, Glyph& v);
void write_json(io::JsonWriter& w, const Glyph& v);
bool read_json(io::JsonReader& r, JoinGlyph& v);
void write_json(io::JsonWriter& w, const JoinGlyph& v);
bool read_json(io::JsonReader& r, TolvFont& v);
void write_json(io::JsonWriter& w, const TolvFont& v);

// Appends the font record as compact JSON.
void serialize_font_file(std::string& out, const TolvFont& font);
// The text of a font file, or the writer's error: a font nested deeper than
// the reader accepts (motifs inside motifs in its glyphs) is refused rather
// than written.
base::Result<std::string> write_font_file_text(const TolvFont& font);
// Reads one font record at the reader's place, as stored (no migration).
bool deserialize_font_file(io::JsonReader& r, TolvFont& font);
// A stitch font's letters are scaled by the text size over em_mm and placed
// by their bounds: a font whose em size lies outside kMinFontEmMm to
// kMaxFontEmMm, or whose bounds, baselines, connectors, join advances or
// drawn points are not finite or lie more than kMaxFontReachEm ems from the
// letter's origin, is refused: it would lay out text of no size, of
// infinite size, or work without end. The error says which letter.
inline constexpr float kMinFontEmMm = 0.1f;
inline constexpr float kMaxFontEmMm = 1000.0f;
inline constexpr float kMaxFontReachEm = 10.0f;
base::Status check_font_metrics(const TolvFont& font);

// Reads a library file's text: one record, only whitespace after it, then the
// migration of old versions; the result always carries the current version.
// The metrics are checked (check_font_metrics).
io::ReadResult<TolvFont> read_font_file_text(std::string_view text);
// Reads and migrates a library file. Errors come back as text (the reader's
// with " at line L column C"). Only regular local files up to 64 MiB are read.
base::Result<TolvFont> load_font_file(const std::string& path);
// Files of versions 0 and 1 stored zigzag spacings and applique tack-down and
// border spacings at half their present meaning: doubles them in the glyphs'
// objects (joins untouched). Does not change the version.
void migrate_font_objects(TolvFont& font);

// UUID text: the 36-character lower-case hyphenated form.
std::string format_uuid(const Uuid& id);
// Accepts 32 hexadecimal digits, the hyphenated form, that form in braces or
// behind "urn:uuid:", in either letter case. The error is the reason.
base::Result<Uuid> parse_uuid(std::string_view text);

}  // namespace font
