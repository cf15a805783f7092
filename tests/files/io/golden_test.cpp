// Writer output compared byte for byte with documents written by hand from
// the format's key tables.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "files/io/codec.h"

namespace {

using namespace io;

// The full text of a design in which nothing has been set, without white space. It pins the format
// version, the order of the top-level keys and the default settings; a changed default or a new
// key that is written unconditionally has to be entered here too.
const char* const kGoldenEmptyDesign =
    R"({"version":35,"selected_idx":null,"objects":[],"references":[],"hoops":[],)"
    R"("branch_groups":[],"text_boxes":[],"embedded_fonts":[],"generators":[],)"
    R"("settings":{"ties":{"tie_in":true,"tie_off":true,"pattern":"BackAndForth",)"
    R"("scale_mm":0.4,"repeats":2},"trim":{"after":"Auto","jump_mm":0.0},)"
    R"("hoop_alignment_marks":false}})";

// Fatal check before value() is taken: write_save_file can fail, unlike write_json_text, whose
// result is used directly as text elsewhere in these tests.
TEST(CodecGolden, EmptyDesign) {
  auto out = write_save_file(SaveFile{});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value(), kGoldenEmptyDesign);
}

// An object with every field at its default around the given style text.
std::string object_text(const std::string& style, const std::string& tail = "") {
  // The tail goes after the last default key and before the closing brace, so a non-empty one must
  // begin with a comma.
  return R"({"id":7,"name":"n","visible":true,"stitch_style":)" + style +
         R"(,"segments":[],"node_modes":[],"meta_nodes":[],"anchor_props":[],)"
         R"("thread_color":[200,60,60],"thread_color_source":null,"closed":false,)"
         R"("fill_center":null,"start_point":null,"end_point":null,"extra_subpaths":[],)"
         R"("manual_points":[],"shape":null,"random_seed":2654435769,"generator_id":null,)"
         R"("tie_override":null,"force_trim_after":false)" +
         tail + "}";
}

// Must agree with object_text: id 7, name "n", visible. The two are compared in both directions,
// so a change to one needs the same change to the other.
SavedObject object_with(SavedStitchStyle style) {
  SavedObject o;
  o.id = 7;
  o.name = "n";
  o.visible = true;
  o.stitch_style = std::move(style);
  return o;
}

// The redwork record as it appears in Running and Bean when nothing is set. It is closed in
// itself; the callers add the two braces that end the style.
const char* const kRedworkDefaults =
    R"({"enabled":false,"join_gap_mm":0.5,"split_at_crossings":true})";

struct GoldenStyleCase {
  const char* name;
  SavedStitchStyle style;
  std::string text;
};

// Most styles are given just their first few fields, so the expected texts pin the defaults of the
// remaining ones as well. RunningStyle{2.5f}, for example, must come out with a random fraction of
// 0.0 and the redwork defaults.
std::vector<GoldenStyleCase> style_cases() {
  FillStyle fill;
  // Spacing and angle alone are set; the other ten fields of the expected Parallel text are
  // defaults, such as a stitch of 3.0 and a link of 2.0.
  fill.algorithm = FillParallel{0.4f, 45.0f};
  fill.inset_mm = 0.25f;
  DecorativeStyle deco;
  deco.pattern_name = "vine";
  deco.interpolate = true;
  deco.size_mm = 4.0f;
  deco.width_mult = 1.25f;
  SavedSatinMotif motif;
  motif.name = "m";
  motif.length_mm = 6.0f;
  motif.width_mm = 3.0f;
  const std::string motif_text =
      R"({"name":"m","length_mm":6.0,"width_mm":3.0,"objects":[],"length_scale":1.0,)"
      R"("spacing_mm":0.0,"fit":"Proportional","flip":false,"alternate":false,)"
      R"("base_satin":false,"color_overrides":[]})";
  // Stops after "pattern":null with two braces still open, so the caller can either close them or
  // add a motif first. An absent motif loses its key, whereas an absent pattern is written as
  // null; the two must not be treated alike.
  const std::string satin_head =
      R"({"SatinColumn":{"spacing_mm":0.4,"pull_comp_mm":0.0,"max_stitch_mm":0.0,)"
      R"("short_stitches":false,"underlay":{"center_walk":false,"edge_run":false,)"
      R"("zigzag":false,"double_zigzag":false,"zigzag_spacing_mm":2.5,"inset_mm":0.7,)"
      R"("run_spacing_mm":2.5},"pattern":null)";
  // Styles without fields, Guide, Stop and Manual, are written as a bare string, the others as an
  // object with the style's name as its one key. The std::string around some literals is needed
  // because a literal and the character pointer kRedworkDefaults cannot be added to each other.
  return {
      {"Running", RunningStyle{2.5f},
       std::string(R"({"Running":{"spacing_mm":2.5,"random_fraction":0.0,"redwork":)") +
           kRedworkDefaults + "}}"},
      {"Bean", BeanStyle{2.0f, 3, 0.1f},
       std::string(R"({"Bean":{"spacing_mm":2.0,"repeat_count":3,"random_fraction":0.1,)"
                   R"("redwork":)") +
           kRedworkDefaults + "}}"},
      {"Redwork", RedworkStyle{1.8f},
       R"({"Redwork":{"spacing_mm":1.8,"repeat_count":1,"random_fraction":0.0,)"
       R"("join_gap_mm":0.5,"split_at_crossings":true}})"},
      {"Zigzag", ZigzagStyle{0.4f, 3.0f},
       R"({"Zigzag":{"spacing_mm":0.4,"width_mm":3.0,"pull_comp_mm":0.0,)"
       R"("max_stitch_mm":null,"pattern":null,"align":0.0}})"},
      {"WideRun", WideRunStyle{3, 1.0f},
       R"({"WideRun":{"rows":3,"row_spacing_mm":1.0,"stitch_mm":3.0,"stagger_fraction":0.0,)"
       R"("stagger_repeats":2,"pattern":null,"pattern_scale":1.0,"pattern_row_repeat":1,)"
       R"("max_stitch_mm":null}})"},
      {"Fill", fill,
       R"({"Fill":{"algorithm":{"Parallel":{"spacing_mm":0.4,"angle_deg":45.0,)"
       R"("stitch_mm":3.0,"min_stitch_mm":null,"max_stitch_mm":null,"stagger_fraction":0.0,)"
       R"("stagger_repeats":2,"random_fraction":0.0,"pattern":null,"pattern_scale":1.0,)"
       R"("pattern_row_repeat":1,"max_link_mm":2.0}},"inset_mm":0.25,"use_inset":false,)"
       R"("underlay":{"contour":false,"tatami":false,"tatami_spacing_mm":2.5,)"
       R"("tatami_angle_deg":90.0,"inset_mm":1.5},"guide_id":null,"cut_guide_ids":[],)"
       R"("fill_rule":"EvenOdd","gradient":null}})"},
      {"Guide", GuideStyle{}, R"("Guide")"},
      {"Stop", StopStyle{}, R"("Stop")"},
      {"SatinColumn", SatinColumnStyle{0.4f}, satin_head + "}}"},
      {"SatinColumn with motif", SatinColumnStyle{0.4f, 0.0f, 0.0f, false, {}, {}, motif},
       satin_head + R"(,"motif":)" + motif_text + "}}"},
      {"Manual", ManualStyle{}, R"("Manual")"},
      {"Applique", AppliqueStyle{2.0f, true, 1.5f, 2.5f, 0.35f, 3.0f, 0.0f},
       R"({"Applique":{"placement_spacing_mm":2.0,"tackdown":true,"tackdown_spacing_mm":1.5,)"
       R"("tackdown_width_mm":2.5,"border_spacing_mm":0.35,"border_width_mm":3.0,)"
       R"("border_pull_comp_mm":0.0}})"},
      {"Decorative", deco,
       R"({"Decorative":{"pattern_name":"vine","pattern_points":[],"pattern":[],)"
       R"("interpolate":true,"size_mm":4.0,"width_mult":1.25,"curve_step_mm":1.0,)"
       R"("min_stitch_mm":null,"flip":false,"gap_mm":0.0}})"},
      {"Motif", MotifStyle{5.0f}, R"({"Motif":{"width_mm":5.0,"align":0.0}})"},
      {"Motif with motif", MotifStyle{5.0f, 0.5f, motif},
       R"({"Motif":{"width_mm":5.0,"align":0.5,"motif":)" + motif_text + "}}"},
  };
}

TEST(CodecGolden, OneObjectOfEachStitchStyle) {
  for (const auto& c : style_cases()) {
    SCOPED_TRACE(c.name);
    // The style is tested inside an object, so its place among the object's keys is checked along
    // with its own text.
    EXPECT_EQ(write_json_text(object_with(c.style)), object_text(c.text));
    // The same text reads back as the same object.
    auto back = read_json_text<SavedObject>(object_text(c.text));
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_TRUE(back.value() == object_with(c.style));
  }
}

// Three parts that object_text leaves at null are given values here, and a hoop id is added.
TEST(CodecGolden, ObjectWithHoopShapeAndNegativeColorSourceId) {
  SavedObject o = object_with(GuideStyle{});
  // The hoop id is the last key and appears just when it is set; object_text, for an object
  // without a hoop, ends at force_trim_after.
  o.hoop_id = 4;
  o.shape = SavedShapeDef{ShapeStar{5, 2.0f, 5.0f}, {0.0f, 0.0f}, 0.0f};
  // A negative id has to keep its sign, so it must not pass through an unsigned type on its way to
  // the text.
  o.thread_color_source = ColorSource{-1, "Red", "P"};
  o.tie_override = TieSettings{true, false, TiePattern::Cross, 0.4f, 2};
  const std::string expected =
      R"({"id":7,"name":"n","visible":true,"stitch_style":"Guide","segments":[],)"
      R"("node_modes":[],"meta_nodes":[],"anchor_props":[],"thread_color":[200,60,60],)"
      R"("thread_color_source":{"id":-1,"name":"Red","palette":"P"},"closed":false,)"
      R"("fill_center":null,"start_point":null,"end_point":null,"extra_subpaths":[],)"
      R"("manual_points":[],"shape":{"kind":{"Star":{"points":5,"inner_r":2.0,)"
      R"("outer_r":5.0}},"center":[0.0,0.0],"rotation":0.0},"random_seed":2654435769,)"
      R"("generator_id":null,"tie_override":{"tie_in":true,"tie_off":false,)"
      R"("pattern":"Cross","scale_mm":0.4,"repeats":2},"force_trim_after":false,"hoop_id":4})";
  EXPECT_EQ(write_json_text(o), expected);
}

TEST(CodecGolden, ShapeKinds) {
  // Every kind becomes an object with one key, its name, around its own fields. The star, which
  // has no row here, is covered by the object test above.
  const std::pair<SavedShapeKind, const char*> cases[] = {
      {ShapeRectangle{20.0f, 10.0f, 0.0f}, R"({"Rectangle":{"w":20.0,"h":10.0,"corner_radius":0.0}})"},
      {ShapeEllipse{3.0f, 2.5f}, R"({"Ellipse":{"rx":3.0,"ry":2.5}})"},
      {ShapeRegularPolygon{6, 4.0f}, R"({"RegularPolygon":{"sides":6,"radius":4.0}})"},
      {ShapeHeart{5.0f, 6.0f}, R"({"Heart":{"w":5.0,"h":6.0}})"},
  };
  for (const auto& [kind, text] : cases) EXPECT_EQ(write_json_text(kind), text);
}

// One box is changed step by step and written after each step, so every expected text builds on
// the fields set before it. The order of the steps matters.
TEST(CodecGolden, TextBoxes) {
  SavedTextBox box;
  box.id = 3;
  box.rect_size = {50.0f, 20.0f};
  // Holds a quote, a backslash and a line feed, so the value has to pass through the string
  // escapes. The raw literal below shows the escaped form byte for byte.
  box.text = "Hi \"you\"\\\n";
  // The kind decides which of the other two members is written: the bundled font's name here, the
  // path for Custom and File. The unused member must not reach the text.
  box.font = {SavedFontRef::Kind::Bundled, SavedBundledFont::InterBold, ""};
  box.size_mm = 10.0f;
  box.align = 1;
  // With no colour overrides their key is missing altogether, while guide_id is unset and still
  // written as null.
  EXPECT_EQ(write_json_text(box),
            R"({"id":3,"rect_origin":[0.0,0.0],"rect_size":[50.0,20.0],"rotation":0.0,)"
            R"("text":"Hi \"you\"\\\n","font":{"Bundled":"InterBold"},"size_mm":10.0,"align":1,)"
            R"("line_spacing_mm":0.0,"letter_spacing_mm":0.0,"pull_comp_mm":0.0,"wrap":true,)"
            R"("thread_color":[0,0,0],"thread_color_source":null,"use_font_colors":true,)"
            R"("guide_id":null})");

  // The bundled member holds Inter but must be ignored, as the kind is now Custom.
  box.font = {SavedFontRef::Kind::Custom, SavedBundledFont::Inter, "/f/a.tolvfont"};
  // A non-empty list brings back its key, between use_font_colors and guide_id. The null in front
  // keeps the second colour in the second slot.
  box.color_overrides = {std::nullopt, SlotColor{{255, 0, 0}, ColorSource{-1, "Red", "P"}}};
  box.guide_id = 9;
  EXPECT_EQ(write_json_text(box),
            R"({"id":3,"rect_origin":[0.0,0.0],"rect_size":[50.0,20.0],"rotation":0.0,)"
            R"("text":"Hi \"you\"\\\n","font":{"Custom":"/f/a.tolvfont"},"size_mm":10.0,)"
            R"("align":1,"line_spacing_mm":0.0,"letter_spacing_mm":0.0,"pull_comp_mm":0.0,)"
            R"("wrap":true,"thread_color":[0,0,0],"thread_color_source":null,)"
            R"("use_font_colors":true,"color_overrides":[null,{"color":[255,0,0],)"
            R"("source":{"id":-1,"name":"Red","palette":"P"}}],"guide_id":9})");

  // The lettering's list position, when the box has one, is the last key.
  box.color_overrides.clear();
  // The overrides were cleared just before, so their key is gone again and guide_id follows
  // use_font_colors directly.
  box.lettering_index = 4;
  EXPECT_EQ(write_json_text(box),
            R"({"id":3,"rect_origin":[0.0,0.0],"rect_size":[50.0,20.0],"rotation":0.0,)"
            R"("text":"Hi \"you\"\\\n","font":{"Custom":"/f/a.tolvfont"},"size_mm":10.0,)"
            R"("align":1,"line_spacing_mm":0.0,"letter_spacing_mm":0.0,"pull_comp_mm":0.0,)"
            R"("wrap":true,"thread_color":[0,0,0],"thread_color_source":null,)"
            R"("use_font_colors":true,"guide_id":9,"lettering_index":4})");

  // The File row has a backslash in its path, which must be doubled in the text like any other
  // string.
  const std::pair<SavedFontRef, const char*> fonts[] = {
      {{SavedFontRef::Kind::Bundled, SavedBundledFont::Inter, ""}, R"({"Bundled":"Inter"})"},
      {{SavedFontRef::Kind::File, SavedBundledFont::Inter, "C:\\F.ttf"}, R"({"File":"C:\\F.ttf"})"},
  };
  for (const auto& [ref, text] : fonts) EXPECT_EQ(write_json_text(ref), text);
}

TEST(CodecGolden, QrAndPixelArtGenerators) {
  // All values are given by position, and two pairs of neighbours are of the same type: the dark
  // and light colours and the two flags. Each pair holds different values, so a swap shows in the
  // text.
  GeneratorEntry qr{5, QrParams{"hello", 1.5f, 0.2f, 0.0f, {0, 0, 0}, {255, 255, 255}, false,
                                true, 1, CellStitch::Satin, 2}};
  EXPECT_EQ(write_json_text(qr),
            R"({"id":5,"source":{"Qr":{"text":"hello","module_mm":1.5,"spacing_mm":0.2,)"
            R"("pull_comp_mm":0.0,"dark":[0,0,0],"light":[255,255,255],"stitch_light":false,)"
            R"("foreground_first":true,"ec_level":1,"stitch":"Satin","cross_passes":2}}})");

  PixelArtParams art;
  art.w = 2;
  art.h = 1;
  // Four bytes to a pixel, so 2 x 1 pixels need eight. The first is opaque red, the second has an
  // alpha of zero.
  art.rgba = {255, 0, 0, 255, 0, 0, 0, 0};
  art.max_colors = 16;
  art.palette = {{{255, 0, 0}, {200, 0, 0}, false}};
  // One entry to a pixel, pointing into the palette; the second pixel has none and becomes null.
  // The index is a byte and must be written as the number 0, not as a character.
  art.indices = {std::uint8_t{0}, std::nullopt};
  art.module_mm = 2.0f;
  art.spacing_mm = 0.15f;
  art.checkerboard = true;
  art.stitch = CellStitch::CrossPlus;
  art.cross_passes = 3;
  // The entry takes a copy of art, so the fields have to be set before this line.
  EXPECT_EQ(write_json_text(GeneratorEntry{6, art}),
            R"({"id":6,"source":{"PixelArt":{"w":2,"h":1,"rgba":[255,0,0,255,0,0,0,0],)"
            R"("max_colors":16,"palette":[{"source":[255,0,0],"target":[200,0,0],"skip":false}],)"
            R"("indices":[0,null],"module_mm":2.0,"spacing_mm":0.15,"pull_comp_mm":0.0,)"
            R"("checkerboard":true,"stitch":"CrossPlus","cross_passes":3}}})");
}

// The first font is as bare as a font with a letter can be, the second fills in the optional
// parts. Together they show which keys vanish when empty and which stay as null.
TEST(CodecGolden, EmbeddedFonts) {
  font::TolvFont plain;
  plain.name = "A";
  plain.em_mm = 10.0f;
  // The form, entry class, detached flags and colour slots are left at their defaults and their
  // keys must not appear. The two connectors differ: when absent they are written as null.
  font::Glyph a;
  a.character = U'a';
  a.right_bound = 5.5f;
  plain.glyphs = {a};
  // The font is nested under "font" beside its path and has the same form as in a file of its own,
  // which the second half checks through serialize_font_file.
  EXPECT_EQ(write_json_text(SavedEmbeddedFont{"/f/a.tolvfont", plain}),
            R"({"ref_path":"/f/a.tolvfont","font":{"name":"A","em_mm":10.0,"version":2,)"
            R"("id":null,"license":null,"glyphs":[{"character":"a","objects":[],)"
            R"("left_bound":0.0,"right_bound":5.5,"baseline_y":0.0,"connector_in":null,)"
            R"("connector_out":null}]}})");

  font::TolvFont joined;
  joined.name = "B";
  joined.em_mm = 12.0f;
  // Given in upper case and expected in lower case: the id is stored as a value, so the spelling
  // it was read from is not kept.
  joined.id = font::parse_uuid("00112233-4455-6677-8899-AABBCCDDEEFF").value();
  joined.license = "OFL";
  joined.palette = {{"Main", {1, 2, 3}, std::nullopt}};
  font::Glyph q;
  // A quote as the letter itself, so a glyph's character has to go through string escaping too.
  q.character = U'"';
  q.right_bound = 1.0f;
  q.connector_in = Point{0.0f, 1.0f};
  q.form = font::GlyphForm::Final;
  q.entry_class = "x";
  q.detached = {true};
  q.color_slots = {0};
  joined.glyphs = {q};
  // The first join has an advance and no colour slots, the second has slots and an advance of
  // zero. Each therefore lacks one key, which shows that the two are left out independently of one
  // another.
  joined.joins = {{"x", "y", {}, {}, 0.5f}, {"x", "z", {}, {2}, 0.0f}};
  std::string out;
  font::serialize_font_file(out, joined);
  EXPECT_EQ(out,
            R"({"name":"B","em_mm":12.0,"version":2,"id":"00112233-4455-6677-8899-aabbccddeeff",)"
            R"("license":"OFL","palette":[{"name":"Main","color":[1,2,3],"source":null}],)"
            R"("glyphs":[{"character":"\"","objects":[],"left_bound":0.0,"right_bound":1.0,)"
            R"("baseline_y":0.0,"connector_in":[0.0,1.0],"connector_out":null,"form":"Final",)"
            R"("entry_class":"x","detached":[true],"color_slots":[0]}],)"
            R"("joins":[{"from":"x","to":"y","objects":[],"advance":0.5},)"
            R"({"from":"x","to":"z","objects":[],"color_slots":[2]}]})");
}

// Fills the lists that the empty design leaves as [], apart from the objects, text boxes, fonts
// and generators, to fix the key order within their records.
TEST(CodecGolden, DocumentKeyOrderWithRecordsBesideObjects) {
  SaveFile f;
  // Index 0 must be written as 0; null is kept for no selection, as in the empty design. The list
  // of objects is empty here, so the writer records the index without checking it against the
  // list.
  f.selected_idx = 0;
  f.references = {{"r.png", 0.5f, {1.0f, 2.0f}, {1.0f, 1.0f}, 0.0f, true, false}};
  f.hoops = {{1, "Hoop Frame", 100.0f, 80.0f, {0.0f, 0.0f}, {10, 20, 30}, true}};
  // The entry point is set and the exit point is not, so the two keys cannot be exchanged
  // unnoticed.
  f.branch_groups = {{2, "g", {4, 5}, Point{1.0f, 1.0f}, std::nullopt, false}};
  f.settings.trim = {TrimAfter::Always, 2.5f};
  f.settings.hoop_alignment_marks = true;
  auto out = write_save_file(f);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value(),
            R"({"version":35,"selected_idx":0,"objects":[],"references":[{"path":"r.png",)"
            R"("opacity":0.5,"position_mm":[1.0,2.0],"scale":[1.0,1.0],"rotation":0.0,)"
            R"("visible":true,"above_stitches":false}],"hoops":[{"id":1,"name":"Hoop Frame",)"
            R"("width_mm":100.0,"height_mm":80.0,"center_mm":[0.0,0.0],"color":[10,20,30],)"
            R"("visible":true}],"branch_groups":[{"id":2,"name":"g","member_ids":[4,5],)"
            R"("entry_point":[1.0,1.0],"exit_point":null,"expanded":false}],"text_boxes":[],)"
            R"("embedded_fonts":[],"generators":[],"settings":{"ties":{"tie_in":true,)"
            R"("tie_off":true,"pattern":"BackAndForth","scale_mm":0.4,"repeats":2},)"
            R"("trim":{"after":"Always","jump_mm":2.5},"hoop_alignment_marks":true}})");
}

TEST(CodecGolden, FloatsInTheirShortestForm) {
  // The digits are the fewest that give the same float back, so a third becomes 0.33333334. Whole
  // numbers keep a ".0". From 1e-5 up to just below 1e16 the plain form is used and outside that
  // the exponent form: 1e15 is written out and 1e16 is not, 1e-5 is 0.00001 and 1.5e-6 keeps its
  // exponent. JSON has no NaN or infinity, so these become 0.0, while negative zero keeps its
  // sign.
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},
      {2.0f, "2.0"},
      {-3.25f, "-3.25"},
      {12.5f, "12.5"},
      {0.3f, "0.3"},
      {100.0f, "100.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0f / 3.0f, "0.33333334"},
      {123456.79f, "123456.79"},
      {0.0001f, "0.0001"},
      {1e-5f, "0.00001"},
      {1e-7f, "1e-7"},
      {1.5e-6f, "1.5e-6"},
      {16777216.0f, "16777216.0"},
      {1e15f, "1000000000000000.0"},
      {1e16f, "1e16"},
      {3.4028235e38f, "3.4028235e38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {-1e-40f, "-1e-40"},
      {0.00012345f, "0.00012345"},
      {1.2345e-5f, "0.000012345"},
      {1234567.0f, "1234567.0"},
      {-1e20f, "-1e20"},
      {2.5e-12f, "2.5e-12"},
      {std::numeric_limits<float>::quiet_NaN(), "0.0"},
      {std::numeric_limits<float>::infinity(), "0.0"},
      {-std::numeric_limits<float>::infinity(), "0.0"},
  };
  for (const auto& [value, text] : cases) {
    // append_f32 adds to what is already in the string, so each value needs a fresh one.
    std::string out;
    append_f32(out, value);
    EXPECT_EQ(out, text);
  }
}

// The writer gathers bytes before handing them to the string: values that
// straddle its buffer, strings longer than it and many small values come out
// as the text functions write them, and each finished outer value is in the
// string while the writer is still in use.
TEST(CodecGolden, WriterTextMatchesTheTextFunctions) {
  // Of the 3000 pieces 429 are the five bytes that mix escapes with a two-byte letter, the rest
  // plain text, about 30 kB in all. Escaping changes the length as it goes, and the two-byte
  // letter may fall on the edge of the buffer, where it must not be cut apart or taken for broken
  // text.
  std::string long_text;
  for (int i = 0; i < 3000; ++i) long_text += i % 7 == 0 ? "\"\n\xC3\xA9\x01" : "plain text ";
  std::string out;
  std::string expected;
  JsonWriter w(out);
  w.begin_array();
  expected += '[';
  for (int i = 0; i < 4000; ++i) {
    // The writer sets its own commas; the expected text has to add them by hand, before every
    // element but the first.
    if (i) expected += ',';
    // Runs from -500 to about 979.6 in steps of 0.37, so the texts vary in length and do not meet
    // the buffer's edge at the same place each time.
    const float v = float(i) * 0.37f - 500.0f;
    w.f32(v);
    append_f32(expected, v);
    // Eight long strings, at 0, 500 and so on up to 3500, come between the short numbers, so the
    // writer meets them with its buffer filled to different degrees.
    if (i % 500 == 0) {
      w.string(long_text);
      expected += ',';
      append_json_string(expected, long_text);
    }
  }
  w.u64(18446744073709551615u);
  // The least 64-bit integer is written as a subtraction because 9223372036854775808 does not fit
  // the signed type before the minus is applied.
  w.i64(-9223372036854775807 - 1);
  w.boolean(true);
  w.null();
  w.end_array();
  expected += ",18446744073709551615,-9223372036854775808,true,null]";
  // Compared while w is still alive, so closing the outermost array must itself pass the gathered
  // bytes on; leaving that to the destructor would fail here.
  EXPECT_EQ(out, expected);
  // A second outer value gets a comma in front, just as an element inside an array would, and it
  // too must be in the string at once.
  w.string("next");
  EXPECT_EQ(out, expected + R"(,"next")");
}

TEST(CodecGolden, StringEscapes) {
  // The row with control bytes gives its length of 3, since the leading zero byte would otherwise
  // end the string at once. Slash and 0x7f stay as they are. Broken UTF-8 yields one replacement
  // character for each bad byte: the three bytes ED A0 80, an encoded surrogate, become three.
  // "a\xff" and "b" are separate literals because the b would otherwise be read as a further hex
  // digit.
  const std::pair<std::string, std::string> cases[] = {
      {"a\"b", R"("a\"b")"},
      {"back\\slash", R"("back\\slash")"},
      {"\n\t\b\f\r", R"("\n\t\b\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"/", R"("/")"},
      {"\x7f", "\"\x7f\""},
      {"\u00e9\u20ac\U0001F600", "\"\u00e9\u20ac\U0001F600\""},
      // Bytes that are no UTF-8 are replaced, so the reader never meets them.
      {"a\xff" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    append_json_string(out, value);
    EXPECT_EQ(out, text);
  }
}

}  // namespace
