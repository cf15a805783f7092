// The stitch-font record: identity text, old-version migration, the library
// file loader and the reading rules particular to fonts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "files/io/codec.h"
#include "samples.h"

namespace {

using font::TolvFont;

// Spliced as it stands into the "glyphs" list by font_text and by the em size test, so it must
// stay one complete JSON object. It gives no form, connectors, entry class or "after", and
// MissingOptionalPartsReadAsEmpty relies on that.
const char* const kGlyphA =
    R"({"character":"a","objects":[],"left_bound":0,"right_bound":5,"baseline_y":0})";

// The extra text lands after the glyph list and before the closing brace, so a non-empty value
// must begin with a comma, as in `,"id":5`. Repeating a key that is already there makes a
// duplicate, which the first row of ReadingRules uses.
std::string font_text(const std::string& more) {
  return R"({"name":"F","em_mm":10,"version":2,"glyphs":[)" + std::string(kGlyphA) + "]" + more +
         "}";
}

// An empty result stands for a successful read, so one table can mix accepted and refused texts.
// The message is compared without a position; load_font_file, further down, puts the line and
// column into its message.
std::string font_error_of(const std::string& text) {
  auto r = font::read_font_file_text(text);
  return r ? std::string() : r.error().message;
}

TEST(CodecFont, MissingOptionalPartsReadAsEmpty) {
  auto r = font::read_font_file_text(font_text(""));
  ASSERT_TRUE(r.ok()) << r.error().text();
  // A reference into r, which therefore has to stay alive until the last comparison with f.
  const TolvFont& f = r.value();
  EXPECT_FALSE(f.id || f.license);
  EXPECT_TRUE(f.palette.empty() && f.joins.empty());
  // Fatal on purpose: the lines below index glyphs[0], which must not run on an empty list.
  ASSERT_EQ(f.glyphs.size(), 1u);
  EXPECT_EQ(f.glyphs[0].form, font::GlyphForm::Isolated);
  EXPECT_FALSE(f.glyphs[0].connector_in || f.glyphs[0].entry_class || f.glyphs[0].after);
  // Unknown keys are skipped, in the record and inside glyphs.
  auto extra = font::read_font_file_text(
      R"({"name":"F","em_mm":10,"version":2,"x":[{}],"glyphs":[{"character":"a","objects":[],)"
      R"("left_bound":0,"right_bound":5,"baseline_y":0,"kerning":{"b":1}}]})");
  ASSERT_TRUE(extra.ok()) << extra.error().text();
  // Comparing whole records shows that the skipped keys leave no trace. Their values are nested,
  // an array holding an object and an object holding a number, so skipping has to pass over a
  // complete value and not just one token.
  EXPECT_TRUE(extra.value() == f);
}

// An empty message means the text must be read. The rows set near neighbours apart: null is taken
// for "id" and "license" but not for "palette" or a join's "advance", and white space may follow
// the record while a second value may not.
TEST(CodecFont, ReadingRules) {
  // Records may also be given as arrays in key order. In `["F",10,2]` the absent id, license and
  // palette fall back to empty, and glyphs, at index 6, is the first part that is required; hence
  // "invalid length 6" though three elements were given. With seven elements just the joins are
  // missing, and the text is read. A form may likewise be a plain name or an object such as
  // {"Final":null}.
  const std::pair<std::string, std::string> cases[] = {
      {font_text(R"(,"name":"G")"), "duplicate field `name`"},
      {R"({"name":"F","em_mm":10,"version":2})", "missing field `glyphs`"},
      {R"({"em_mm":10,"version":2,"glyphs":[]})", "missing field `name`"},
      {R"(["F",10,2])", "invalid length 6, expected struct TolvFont with 8 elements"},
      {R"(["F",10,2,null,null,[],[]])", ""},
      {font_text(R"(,"id":"")"), "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 0"},
      {font_text(R"(,"id":5)"), "invalid type: integer `5`, expected a formatted UUID string"},
      {font_text(R"(,"id":null,"license":null)"), ""},
      {font_text(R"(,"palette":null)"), "invalid type: null, expected a sequence"},
      {font_text(R"(,"palette":[{"name":"a","color":[1,2]}])"),
       "invalid length 2, expected an array of length 3"},
      {font_text(R"(,"palette":[{"name":"a"}])"), "missing field `color`"},
      {font_text(R"(,"joins":[{"from":"a","to":"b"}])"), "missing field `objects`"},
      {font_text(R"(,"joins":[{"from":"a","to":"b","objects":[],"advance":null}])"),
       "invalid type: null, expected f32"},
      {font_text("") + "{}", "trailing characters"},
      {font_text("") + " \t\r\n", ""},
      {"\xEF\xBB\xBF" + font_text(""), "expected value"},
      {R"({"name":"F","em_mm":10,"version":2,"glyphs":[{"character":"a","objects":[],)"
       R"("left_bound":0,"right_bound":5,"baseline_y":0,"form":"medial"}]})",
       "unknown variant `medial`, expected one of `Isolated`, `Initial`, `Medial`, `Final`"},
      {R"({"name":"F","em_mm":10,"version":2,"glyphs":[{"character":"ab","objects":[],)"
       R"("left_bound":0,"right_bound":5,"baseline_y":0}]})",
       R"(invalid value: string "ab", expected a character)"},
      {R"({"name":"F","em_mm":10,"version":2,"glyphs":[{"character":"\u0041","objects":[],)"
       R"("left_bound":0,"right_bound":5,"baseline_y":0,"form":{"Final":null}}]})",
       ""},
  };
  // The rows have no names, so the text itself is printed to tell which one failed.
  for (const auto& [text, message] : cases) EXPECT_EQ(font_error_of(text), message) << text;
}

TEST(CodecFont, IdentityInEveryStandardForm) {
  // The value is taken without a check, so this literal has to parse; the other spellings are
  // compared with it.
  const font::Uuid expected = font::parse_uuid("67e55044-10b1-426f-9247-bb680e5fe0c8").value();
  EXPECT_EQ(font::format_uuid(expected), "67e55044-10b1-426f-9247-bb680e5fe0c8");
  // Upper case, 32 bare digits, braces and the urn prefix must all give the same bytes.
  // Formatting, checked above, gives back the lower-case hyphenated form.
  for (const char* text :
       {"67E55044-10B1-426F-9247-BB680E5FE0C8", "67e5504410b1426f9247bb680e5fe0c8",
        "{67e55044-10b1-426f-9247-bb680e5fe0c8}", "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}) {
    auto parsed = font::parse_uuid(text);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
    EXPECT_EQ(parsed.value(), expected) << text;
  }
  // Apart from the empty text and the one a digit short, these have an accepted length and fail on
  // their content: an x in place of a hyphen, a g among the hex digits, round brackets for braces,
  // a misspelt urn prefix. Checking the length alone would let them through.
  for (const char* text :
       {"", "67e55044-10b1-426f-9247-bb680e5fe0c", "67e55044x10b1-426f-9247-bb680e5fe0c8",
        "67e5504410b1426f9247bb680e5fe0cg", "(67e55044-10b1-426f-9247-bb680e5fe0c8)",
        "urn:uuix:67e55044-10b1-426f-9247-bb680e5fe0c8"})
    EXPECT_FALSE(font::parse_uuid(text).ok()) << text;
  // The same parser rules must hold for the id inside a font record, here braced and in upper
  // case.
  auto r = font::read_font_file_text(font_text(R"(,"id":"{67E55044-10B1-426F-9247-BB680E5FE0C8}")"));
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r.value().id, expected);
}

// The stored numbers are the same for every version, so a difference after reading can come from
// the version alone. The applique style is written as an array of six values in key order, leaving
// out the last field, the border's pull compensation.
std::string versioned_font(int version) {
  return R"({"name":"F","em_mm":10,"version":)" + std::to_string(version) +
         R"(,"glyphs":[{"character":"a","objects":[)"
         R"({"id":1,"name":"z","visible":true,"stitch_style":{"Zigzag":{"spacing_mm":0.4,"width_mm":2}},"segments":[]},)"
         R"({"id":2,"name":"p","visible":true,"stitch_style":{"Applique":[2,true,1.5,2,0.3,3]},"segments":[]},)"
         R"({"id":3,"name":"r","visible":true,"stitch_style":{"Running":{"spacing_mm":0.4}},"segments":[]}],)"
         R"("left_bound":0,"right_bound":5,"baseline_y":0}],)"
         R"("joins":[{"from":"a","to":"b","objects":[)"
         R"({"id":4,"name":"j","visible":true,"stitch_style":{"Zigzag":{"spacing_mm":0.4,"width_mm":2}},"segments":[]}]}]})";
}

// Reading versions 0 and 1 doubles the zigzag spacing and the applique's tackdown and border
// spacing: 0.4 becomes 0.8, 1.5 becomes 3.0 and 0.3 becomes 0.6. Placement and running spacing
// stay as stored, and the record then reports version 2. Version 2 input comes through unchanged,
// so a font already migrated is not doubled again.
TEST(CodecFont, OldVersionsAreMigratedWhenLoaded) {
  struct Case {
    int version;
    float zigzag, tackdown, border;
  };
  for (const Case c : {Case{0, 0.8f, 3.0f, 0.6f}, Case{1, 0.8f, 3.0f, 0.6f},
                       Case{2, 0.4f, 1.5f, 0.3f}}) {
    SCOPED_TRACE(c.version);
    auto r = font::read_font_file_text(versioned_font(c.version));
    ASSERT_TRUE(r.ok()) << r.error().text();
    const TolvFont& f = r.value();
    EXPECT_EQ(f.version, 2u);
    const auto& objects = f.glyphs.at(0).objects;
    // Exact comparison works here because doubling a float changes its exponent and not its
    // digits, so twice 0.4f is exactly 0.8f. std::get throws if the object holds another style.
    EXPECT_EQ(std::get<io::ZigzagStyle>(objects[0].stitch_style).spacing_mm, c.zigzag);
    const auto& applique = std::get<io::AppliqueStyle>(objects[1].stitch_style);
    EXPECT_EQ(applique.tackdown_spacing_mm, c.tackdown);
    EXPECT_EQ(applique.border_spacing_mm, c.border);
    EXPECT_EQ(applique.placement_spacing_mm, 2.0f);
    EXPECT_EQ(std::get<io::RunningStyle>(objects[2].stitch_style).spacing_mm, 0.4f);
    // Join strokes are never migrated.
    EXPECT_EQ(std::get<io::ZigzagStyle>(f.joins.at(0).objects.at(0).stitch_style).spacing_mm, 0.4f);
  }
  // The embedded copy in a design keeps what was stored.
  const std::string text = versioned_font(1);
  io::JsonReader r(text);
  TolvFont stored;
  // deserialize_font_file fills the record without migrating it, whereas read_font_file_text
  // migrates as well. Using the latter for embedded fonts would change their stored spacing.
  ASSERT_TRUE(font::deserialize_font_file(r, stored));
  EXPECT_EQ(stored.version, 1u);
  EXPECT_EQ(std::get<io::ZigzagStyle>(stored.glyphs[0].objects[0].stitch_style).spacing_mm, 0.4f);
}

// Gives each test a directory of its own to write font files into, made before the test body and
// removed after it.
class CodecFontFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's address keeps apart two fixtures that are alive at once in one process; the
    // run's random seed is added to it.
    dir_ = std::filesystem::temp_directory_path() /
           ("tolvane_codec_font_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  // Runs after a failed ASSERT as well, so tests need not delete the files they write.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    const auto path = dir_ / name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path is handed back for loading. Binary mode keeps line ends as they
    // are given.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::filesystem::path dir_;
};

TEST_F(CodecFontFile, LoadsAndMigratesALibraryFile) {
  auto loaded = font::load_font_file(write("old.tolvfont", versioned_font(1)));
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded.value().version, 2u);
  // What the authoring dialogs write reads back as the same record.
  const TolvFont f = codec_test::sample_font(true);
  std::string text;
  font::serialize_font_file(text, f);
  auto again = font::load_font_file(write("new.tolvfont", text));
  ASSERT_TRUE(again.ok()) << again.error().message;
  // Loading sets the version to 2, so equality also requires the sample to carry the current
  // version.
  EXPECT_TRUE(again.value() == f);
}

TEST_F(CodecFontFile, ErrorsComeBackAsText) {
  // The record has a name, so em_mm is the next key it lacks. That shows at the closing brace, the
  // first character of the third line, which is the position in the expected message.
  auto bad = font::load_font_file(write("bad.tolvfont", "{\n\"name\":\"F\"\n}"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "missing field `em_mm` at line 3 column 1");
  // For a missing file and for a directory in place of a file the test asks just for a failure,
  // not for a particular wording.
  EXPECT_FALSE(font::load_font_file((dir_ / "missing.tolvfont").string()).ok());
  EXPECT_FALSE(font::load_font_file(dir_.string()).ok());
  // A path that begins with two slashes names a network share and must be refused with its own
  // message, not as a file that cannot be found.
  auto network = font::load_font_file("//server/share/a.tolvfont");
  ASSERT_FALSE(network.ok());
  EXPECT_NE(network.error().message.find("not a local file"), std::string::npos);
}

}  // namespace

namespace {

// The reader's faults found by trying hostile and odd files.
TEST(CodecFont, ANewerFormatIsRefusedNotReadAsThisOne) {
  // The same body is read without complaint for versions 0 to 2, so the refusal comes from the
  // number 7 alone.
  auto r = font::read_font_file_text(versioned_font(7));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "stitch font format v7 is newer than supported v2; please update Tolvane");
}

// Glyphs are scaled by size / em_mm: a font whose em size is zero or
// negative would put infinite or NaN points into the design, so it is
// refused when read.
TEST(CodecFont, AnEmSizeThatIsNotPositiveIsRefused) {
  // 1e-50 is positive as written but smaller than the least float, so it becomes zero when stored
  // and is refused with the true zeros. The check therefore has to look at the stored float, not
  // at the text.
  const std::pair<const char*, bool> cases[] = {
      {"10", true}, {"0.5", true}, {"0", false}, {"-0", false}, {"-4", false}, {"1e-50", false},
  };
  for (const auto& [em, ok] : cases) {
    const std::string text = R"({"name":"F","em_mm":)" + std::string(em) +
                             R"(,"version":2,"glyphs":[)" + std::string(kGlyphA) + "]}";
    EXPECT_EQ(font_error_of(text),
              ok ? "" : "the stitch font's em size (em_mm) must be a positive number of millimetres")
        << em;
  }
}

// Fonts whose numbers read fine but would lay out letters of no size, of
// endless size, or make the stitch engine work without end: each is refused
// with a message naming what is wrong; a font at the edges of the ranges is
// taken. em 10 mm: a letter may reach 100 mm from its origin.
TEST(CodecFont, HostileMetricsAreRefusedWithTheLetterNamed) {
  const std::string letter_a = "the stitch font's letter \u201ca\u201d ";
  const std::string bounds = letter_a +
                             "has bounds, baseline or connectors that are no numbers or lie more than 10 em from its "
                             "origin";
  const std::string drawn = letter_a + "is drawn with points that are no numbers or lie more than 10 em from its origin";
  const std::string em_range = "the stitch font's em size (em_mm) must lie between 0.1 and 1000 millimetres";
  // The bounds come first as a parameter but are written after the objects. Further glyph keys,
  // such as a connector, are appended to the bounds text with a leading comma.
  auto glyph = [](const std::string& bounds_and_more, const std::string& objects = "") {
    return R"({"character":"a","objects":[)" + objects + "]," + bounds_and_more + "}";
  };
  // Extra object keys follow the segment list, so a non-empty `more` must begin with a comma.
  auto running = [](const std::string& segments, const std::string& more = "") {
    return R"({"id":1,"name":"r","visible":true,"stitch_style":{"Running":{"spacing_mm":0.4}},"segments":[)" +
           segments + "]" + more + "}";
  };
  const std::string plain = R"("left_bound":0,"right_bound":5,"baseline_y":0)";
  // With an em of 10 mm the reach is 10 x 10 = 100 mm, and these values lie exactly on it: the
  // limit itself is still allowed.
  const std::string edge = R"("left_bound":-100,"right_bound":100,"baseline_y":100)";
  // Three points are near the origin and the last has y = 1000, so the check must look at every
  // point of a segment, not just its start.
  const std::string seg_far = "[[0,0],[1,1],[2,2],[3,1000]]";
  // The last point lies about 141 mm from the origin in a straight line, yet it is accepted: the
  // limit applies to x and y separately.
  const std::string seg_edge = "[[0,0],[1,1],[2,2],[-100,100]]";
  struct Row {
    std::string what, em;
    std::string glyph;  // the one glyph of the font
    std::string joins;  // the "joins" member, or empty
    std::string error;  // empty: read
  };
  // The reach shrinks with the em: at 0.1 mm it is 1 mm, which is why that row brings its own
  // right bound of 0.5 in place of the usual 5. At 0.001 mm the bound of 5 is out of reach too,
  // but the em message is expected, so the em is checked before the letters. Numbers beyond the
  // float range, such as 1e300, must end in the range messages as well.
  const Row rows[] = {
      {"an ordinary font", "10", glyph(plain), "", ""},
      {"every value at the edge of its reach", "10", glyph(edge, running(seg_edge, R"(,"fill_center":[100,-100])")), "",
       ""},
      {"the smallest em", "0.1", glyph(R"("left_bound":0,"right_bound":0.5,"baseline_y":0)"), "", ""},
      {"the largest em", "1000", glyph(plain), "", ""},
      {"an em too small: letters a thousand times the text", "0.001", glyph(plain), "", em_range},
      {"an em beyond a metre", "1e30", glyph(plain), "", em_range},
      {"an em beyond the float range", "1e300", glyph(plain), "", em_range},
      {"a right bound a kilometre out", "10", glyph(R"("left_bound":0,"right_bound":1e6,"baseline_y":0)"), "", bounds},
      {"a left bound beyond the float range", "10", glyph(R"("left_bound":-1e300,"right_bound":5,"baseline_y":0)"), "",
       bounds},
      {"a baseline far below", "10", glyph(R"("left_bound":0,"right_bound":5,"baseline_y":-101)"), "", bounds},
      {"a connector far out", "10", glyph(plain + R"(,"connector_out":[5,3e38])"), "", bounds},
      {"a drawn point far out", "10", glyph(plain, running(seg_far)), "", drawn},
      {"a manual point far out", "10", glyph(plain, running("", R"(,"manual_points":[[[0,1e9],false]])")), "", drawn},
      {"a start point far out", "10", glyph(plain, running("", R"(,"start_point":[-1e20,0])")), "", drawn},
      {"a join whose advance is a kilometre", "10", glyph(plain), R"(,"joins":[{"from":"x","to":"y","objects":[],"advance":1e6}])",
       "the stitch font's join from \"x\" to \"y\" has an advance or points that are no numbers or lie more than 10 "
       "em from its origin"},
  };
  for (const Row& c : rows) {
    SCOPED_TRACE(c.what);
    const std::string text = R"({"name":"F","em_mm":)" + c.em + R"(,"version":2,"glyphs":[)" + c.glyph + "]" +
                             c.joins + "}";
    EXPECT_EQ(font_error_of(text), c.error) << text;
  }
}

TEST(CodecFont, AFontTooDeepToReadBackIsNotWritten) {
  io::SavedObject inner;
  inner.stitch_style = io::RunningStyle{1.0f};
  // Each turn wraps the object in a motif style and adds five levels of JSON: the object, the
  // style's wrapper, its body, the motif and its object list. Twenty-five turns make 125 levels,
  // with the font and glyph levels still to come around them.
  for (int i = 0; i < 25; ++i) {
    io::SavedSatinMotif m;
    m.objects = {inner};
    io::SavedObject outer;
    outer.stitch_style = io::MotifStyle{3.0f, 0.0f, m};
    inner = outer;
  }
  TolvFont f;
  f.name = "Deep";
  f.em_mm = 10.0f;
  f.glyphs.push_back({});
  f.glyphs[0].objects = {inner};
  // Refusing at this point keeps a file from being saved that the reader would then reject for its
  // depth.
  auto w = font::write_font_file_text(f);
  ASSERT_FALSE(w.ok());
  EXPECT_NE(w.error().message.find("recursion limit exceeded"), std::string::npos);
  // Replacing the outermost style drops the whole nest while the rest of the font stays the same,
  // so the success below shows that depth alone caused the refusal.
  f.glyphs[0].objects[0].stitch_style = io::RunningStyle{1.0f};
  auto shallow = font::write_font_file_text(f);
  ASSERT_TRUE(shallow.ok());
  EXPECT_TRUE(font::read_font_file_text(shallow.value()).ok());
}

// A join's advance of zero is left out of the text, and a NaN would be written as 0.0. If the
// writer tested the raw NaN it would write the key, read back zero and drop the key at the next
// save. The two texts agree only if both saves treat the value alike.
TEST(CodecFont, ANonFiniteJoinAdvanceSavesTheSameTwice) {
  TolvFont f;
  f.name = "J";
  f.em_mm = 10.0f;
  f.joins.push_back({"a", "b", {}, {}, std::numeric_limits<float>::quiet_NaN()});
  const std::string first = font::write_font_file_text(f).value();
  auto back = font::read_font_file_text(first);
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(font::write_font_file_text(back.value()).value(), first);
}

}  // namespace
