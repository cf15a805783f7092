// The texts by which every record names itself in type and length errors,
// taken from the format's tables: a typo in one of them would change the
// messages users see and the ones older files are checked against.

#include <gtest/gtest.h>

#include <string>

#include "files/io/codec.h"

namespace {

using namespace io;

// Reads the text as a T and reduces the result to a string, so that records of different types can
// be checked by the same string comparison. T appears only in the body, so callers must name it
// explicitly. The signature is the same for every T, which lets the table below store
// instantiations as plain function pointers.
template <class T>
std::string record_error_of(std::string_view text) {
  auto r = read_json_text<T>(text);
  // A successful read gives the empty string. Tests therefore express "this input is accepted" by
  // expecting empty text, and "this input is refused" by expecting a message.
  return r ? std::string() : r.error().message;
}

// One row of the table: a reader bound to a record type and what its messages must contain. The
// fields are filled by position, so their order must match the rows.
struct RecordTexts {
  std::string (*read)(std::string_view);
  // Holds only the part after "expected ", without the found value. The same text is used again
  // inside the length error and as the trace label.
  const char* expected;  // the type error's expectation
  // The length error for an empty array: the position of the first field
  // without a default and the key count; a negative position when every
  // field has a default, so that an empty array reads.
  int first_required;
  // Counts fields with defaults too: SavedHoop has 7 keys although its first required field is at
  // position 2. It enters the expected text only when first_required is not negative.
  int keys;
};

// Gives every record the same four inputs: an integer, null, a string and an empty array. The
// first three must be refused by type. The array is a permitted form, read by position, so it
// fails only for lack of elements, or reads when every field has a default.
TEST(CodecRecordTexts, TypeAndLengthErrorsNameTheRecord) {
  // The expected text can differ from the C++ type name: ShapeRectangle calls itself a struct
  // variant of SavedShapeKind, and font::Glyph appears without its namespace. Nothing here finds
  // record types by itself, so a new record is covered only once it has a row. Adding or removing
  // a field changes keys; giving the first required field a default moves first_required to the
  // next field without one, or to -1 if none is left.
  const RecordTexts cases[] = {
      {&record_error_of<ColorSource>, "struct ColorSource", 0, 3},
      {&record_error_of<SlotColor>, "struct SlotColor", 0, 2},
      {&record_error_of<TieSettings>, "struct TieSettings", -1, 5},
      {&record_error_of<SavedSegment>, "struct SavedSegment", 0, 4},
      {&record_error_of<SavedMetaNodeProps>, "struct SavedMetaNodeProps", 0, 3},
      {&record_error_of<SavedMetaNode>, "struct SavedMetaNode", 0, 3},
      {&record_error_of<SavedSubpath>, "struct SavedSubpath", 0, 5},
      {&record_error_of<SavedStitchPoint>, "struct SavedStitchPoint", 0, 2},
      {&record_error_of<ShapeRectangle>, "struct variant SavedShapeKind::Rectangle", 0, 3},
      {&record_error_of<ShapeEllipse>, "struct variant SavedShapeKind::Ellipse", 0, 2},
      {&record_error_of<ShapeStar>, "struct variant SavedShapeKind::Star", 0, 3},
      {&record_error_of<ShapeRegularPolygon>, "struct variant SavedShapeKind::RegularPolygon", 0, 2},
      {&record_error_of<ShapeHeart>, "struct variant SavedShapeKind::Heart", 0, 2},
      {&record_error_of<SavedShapeDef>, "struct SavedShapeDef", 0, 3},
      {&record_error_of<SavedPatternNode>, "struct SavedPatternNode", 0, 4},
      {&record_error_of<SavedSatinPattern>, "struct SavedSatinPattern", 1, 3},
      {&record_error_of<SavedTatamiPattern>, "struct SavedTatamiPattern", 1, 3},
      {&record_error_of<SavedMeanderPattern>, "struct SavedMeanderPattern", 1, 5},
      {&record_error_of<SavedRedwork>, "struct SavedRedwork", -1, 3},
      {&record_error_of<SavedSatinUnderlaySettings>, "struct SavedSatinUnderlaySettings", -1, 7},
      {&record_error_of<SavedUnderlaySettings>, "struct SavedUnderlaySettings", 0, 5},
      {&record_error_of<SavedGradientStop>, "struct SavedGradientStop", 0, 3},
      {&record_error_of<SavedFillGradient>, "struct SavedFillGradient", 0, 4},
      {&record_error_of<FillParallel>, "struct variant SavedFillAlgorithm::Parallel", 0, 12},
      {&record_error_of<FillCircular>, "struct variant SavedFillAlgorithm::Circular", 0, 5},
      {&record_error_of<FillSpiral>, "struct variant SavedFillAlgorithm::Spiral", 0, 4},
      {&record_error_of<FillMeander>, "struct variant SavedFillAlgorithm::Meander", 0, 7},
      {&record_error_of<FillSatin>, "struct variant SavedFillAlgorithm::Satin", 0, 4},
      {&record_error_of<SavedSatinMotif>, "struct SavedSatinMotif", 0, 11},
      {&record_error_of<RunningStyle>, "struct variant SavedStitchStyle::Running", 0, 3},
      {&record_error_of<BeanStyle>, "struct variant SavedStitchStyle::Bean", 0, 4},
      {&record_error_of<RedworkStyle>, "struct variant SavedStitchStyle::Redwork", 0, 5},
      {&record_error_of<ZigzagStyle>, "struct variant SavedStitchStyle::Zigzag", 0, 6},
      {&record_error_of<WideRunStyle>, "struct variant SavedStitchStyle::WideRun", 0, 9},
      {&record_error_of<FillStyle>, "struct variant SavedStitchStyle::Fill", 0, 8},
      {&record_error_of<SatinColumnStyle>, "struct variant SavedStitchStyle::SatinColumn", 0, 7},
      {&record_error_of<AppliqueStyle>, "struct variant SavedStitchStyle::Applique", 0, 7},
      {&record_error_of<DecorativeStyle>, "struct variant SavedStitchStyle::Decorative", 0, 10},
      {&record_error_of<MotifStyle>, "struct variant SavedStitchStyle::Motif", 0, 3},
      {&record_error_of<SavedObject>, "struct SavedObject", 0, 22},
      {&record_error_of<SavedReference>, "struct SavedReference", 0, 7},
      {&record_error_of<SavedHoop>, "struct SavedHoop", 2, 7},
      {&record_error_of<SavedBranchGroup>, "struct SavedBranchGroup", 0, 6},
      {&record_error_of<SavedTextBox>, "struct SavedTextBox", 0, 18},
      {&record_error_of<SavedEmbeddedFont>, "struct SavedEmbeddedFont", 0, 2},
      {&record_error_of<QrParams>, "struct QrParams", 0, 11},
      {&record_error_of<PixelPaletteEntry>, "struct PixelPaletteEntry", 0, 3},
      {&record_error_of<PixelArtParams>, "struct PixelArtParams", 0, 12},
      {&record_error_of<GeneratorEntry>, "struct GeneratorEntry", 0, 2},
      {&record_error_of<TrimSettings>, "struct TrimSettings", -1, 2},
      {&record_error_of<ProjectSettings>, "struct ProjectSettings", -1, 3},
      {&record_error_of<SaveFile>, "struct SaveFile", 0, 11},
      {&record_error_of<font::TolvFont>, "struct TolvFont", 0, 8},
      {&record_error_of<font::Glyph>, "struct Glyph", 0, 13},
      {&record_error_of<font::JoinGlyph>, "struct JoinGlyph", 0, 5},
      {&record_error_of<font::FontColor>, "struct FontColor", 0, 3},
  };
  for (const auto& c : cases) {
    // All rows fail on the same source lines, so the trace is what tells which record a failure
    // belongs to.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.read("7"), std::string("invalid type: integer `7`, expected ") + c.expected);
    EXPECT_EQ(c.read("null"), std::string("invalid type: null, expected ") + c.expected);
    // The raw string keeps the JSON quotes, so the reader gets a string value; a bare x would not
    // be JSON at all.
    EXPECT_EQ(c.read(R"("x")"), std::string("invalid type: string \"x\", expected ") + c.expected);
    // For SavedHoop, with 2 and 7, this builds "invalid length 2, expected struct SavedHoop with 7
    // elements". The position is 2 rather than 0 because fields 0 and 1 can be filled from their
    // defaults. For TieSettings, with -1, it stays empty, which matches the result of a successful
    // read.
    const std::string empty =
        c.first_required < 0 ? std::string()
                             : "invalid length " + std::to_string(c.first_required) +
                                   ", expected " + c.expected + " with " +
                                   std::to_string(c.keys) + " elements";
    EXPECT_EQ(c.read("[]"), empty);
  }
}

// Lists and fixed-length arrays name their shape; enumerations given as a
// value of another kind are refused as a value that cannot start there.
TEST(CodecRecordTexts, ListsPointsColorsAndNames) {
  // The reads run while this array is built, and the loop below only compares. Several rows fix
  // which error wins. An Rgb with too few elements is a length error, but with four the first
  // three are taken and the rest is "trailing characters". An enumeration given as an object may
  // hold one key, so a second key is refused with "expected value". A null inside "Qr" is reported
  // by the inner record, QrParams. Variant names are case-sensitive: "hold" is unknown although
  // `Hold` is listed.
  const std::pair<std::string, std::string> cases[] = {
      {record_error_of<std::vector<SavedObject>>("{}"), "invalid type: map, expected a sequence"},
      {record_error_of<std::vector<std::uint32_t>>("[1,-1]"), "invalid value: integer `-1`, expected u32"},
      {record_error_of<Point>("{}"), "invalid type: map, expected an array of length 2"},
      {record_error_of<Point>("[]"), "invalid length 0, expected an array of length 2"},
      {record_error_of<Rgb>("7"), "invalid type: integer `7`, expected an array of length 3"},
      {record_error_of<Rgb>("[1]"), "invalid length 1, expected an array of length 3"},
      {record_error_of<Rgb>("[1,2,3,4]"), "trailing characters"},
      {record_error_of<Rgb>("[1,2.0,3]"), "invalid type: floating point `2.0`, expected u8"},
      {record_error_of<SavedNodeMode>("0"), "expected value"},
      {record_error_of<SavedNodeInterp>("true"), "expected value"},
      {record_error_of<CellStitch>("[]"), "expected value"},
      {record_error_of<SavedNodeInterp>(R"("hold")"),
       "unknown variant `hold`, expected one of `Linear`, `Smooth`, `Ease`, `Hold`"},
      {record_error_of<SavedNodeMode>(R"({"Sharp":false})"), "invalid type: boolean `false`, expected unit"},
      {record_error_of<TiePattern>(R"({"Star":null,"Cross":null})"), "expected value"},
      {record_error_of<SavedGradientShape>(R"({"Radial":null)"), "EOF while parsing an object"},
      {record_error_of<SavedFontRef>(R"({"File":3})"), "invalid type: integer `3`, expected a string"},
      {record_error_of<SavedFontRef>(R"({"Custom":"a","File":"b"})"), "expected value"},
      {record_error_of<GeneratorSource>(R"({"Qr":null})"), "invalid type: null, expected struct QrParams"},
      {record_error_of<SavedShapeKind>(R"({"Ellipse":{"rx":1,"ry":1},"Heart":{}})"), "expected value"},
      {record_error_of<SavedFillAlgorithm>(R"({"Parallel"})"), "expected `:`"},
  };
  // No expected text is empty, so a row whose input is accepted fails here with an empty got.
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

}  // namespace
