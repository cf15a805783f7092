// Records with every optional part present, written byte for byte as the
// format's key tables give them: each key name, its place and the form of
// its value. A round trip alone cannot catch a misspelt key, since the
// reader shares the writer's table.

#include <gtest/gtest.h>

#include <string>

#include "files/io/codec.h"

namespace {

using namespace io;

// Runs from (x0, 0) to (x3, 1) with the inner points one unit in from either end. segment(1, 2)
// therefore has p1 at x = 2 and p2 at x = 1, which is what seg1 spells out below.
SavedSegment segment(float x0, float x3) {
  return {{x0, 0.0f}, {x0 + 1.0f, 0.0f}, {x3 - 1.0f, 1.0f}, {x3, 1.0f}};
}

// The values are chosen to differ from the defaults wherever possible, so a field that the writer
// passes over or swaps with a neighbour shows in the text.
TEST(CodecGoldenFull, ObjectWithEveryOptionalPart) {
  SavedObject o;
  o.id = 12;
  o.name = "Leaf";
  o.visible = false;
  ZigzagStyle zigzag;
  zigzag.spacing_mm = 0.4f;
  zigzag.width_mm = 3.0f;
  zigzag.pull_comp_mm = 0.2f;
  zigzag.max_stitch_mm = 7.0f;
  zigzag.pattern = SavedSatinPattern{"p", {0.0f, 0.5f}, 2};
  zigzag.align = -0.5f;
  // The style is copied into the object here, so all its fields must be set before this line;
  // later changes to zigzag would not reach the object.
  o.stitch_style = zigzag;
  o.segments = {segment(0.0f, 3.0f)};
  o.node_modes = {SavedNodeMode::Smooth, SavedNodeMode::Sharp};
  // The width is given and the angle is absent, which must come out as null with its key kept.
  o.meta_nodes = {{0, 0.25f, {2.0f, std::nullopt, SavedNodeInterp::Ease}}};
  // The other way round from the meta node: no width but an angle. Between them the two records
  // show both keys with a value and with null.
  o.anchor_props = {{std::nullopt, 45.0f, SavedNodeInterp::Hold}};
  o.thread_color = {1, 2, 3};
  o.thread_color_source = ColorSource{7, "Moss", "Std"};
  o.closed = true;
  o.fill_center = Point{1.5f, 0.5f};
  o.start_point = Point{0.0f, 0.0f};
  o.end_point = Point{3.0f, 1.0f};
  // The hole's segment list and flags differ from the outer path's, so text taken from the wrong
  // path would not match.
  SavedSubpath hole;
  hole.segments = {segment(1.0f, 2.0f)};
  hole.node_modes = {SavedNodeMode::Free};
  hole.closed = true;
  o.extra_subpaths = {hole};
  o.manual_points = {{{0.5f, 0.5f}, true}, {{1.0f, 0.5f}, false}};
  o.shape = SavedShapeDef{ShapeEllipse{1.5f, 0.5f}, {1.5f, 0.5f}, 0.5f};
  o.random_seed = 42;
  o.generator_id = 3;
  o.tie_override = TieSettings{false, true, TiePattern::Zigzag, 0.5f, 3};
  o.force_trim_after = true;
  // Zero is a real hoop id and must be written. The key is left out when no hoop is set, as the
  // motif's inner object in full_style_cases shows, so the writer must test for presence and not
  // for a non-zero value.
  o.hoop_id = 0;

  // Written by hand and not produced by the writer, since a text made with the code under test
  // would repeat its mistakes.
  const std::string seg0 = R"({"p0":[0.0,0.0],"p1":[1.0,0.0],"p2":[2.0,1.0],"p3":[3.0,1.0]})";
  const std::string seg1 = R"({"p0":[1.0,0.0],"p1":[2.0,0.0],"p2":[1.0,1.0],"p3":[2.0,1.0]})";
  const std::string expected =
      R"({"id":12,"name":"Leaf","visible":false,"stitch_style":{"Zigzag":{"spacing_mm":0.4,)"
      R"("width_mm":3.0,"pull_comp_mm":0.2,"max_stitch_mm":7.0,"pattern":{"name":"p",)"
      R"("offsets":[0.0,0.5],"repeat":2},"align":-0.5}},"segments":[)" +
      seg0 +
      R"(],"node_modes":["Smooth","Sharp"],"meta_nodes":[{"seg_idx":0,"seg_arc_t":0.25,)"
      R"("props":{"width_mm":2.0,"angle_deg":null,"interp":"Ease"}}],"anchor_props":[)"
      R"({"width_mm":null,"angle_deg":45.0,"interp":"Hold"}],"thread_color":[1,2,3],)"
      R"("thread_color_source":{"id":7,"name":"Moss","palette":"Std"},"closed":true,)"
      R"("fill_center":[1.5,0.5],"start_point":[0.0,0.0],"end_point":[3.0,1.0],)"
      R"("extra_subpaths":[{"segments":[)" +
      seg1 +
      R"(],"node_modes":["Free"],"meta_nodes":[],"anchor_props":[],"closed":true}],)"
      R"("manual_points":[{"p":[0.5,0.5],"jump":true},{"p":[1.0,0.5],"jump":false}],)"
      R"("shape":{"kind":{"Ellipse":{"rx":1.5,"ry":0.5}},"center":[1.5,0.5],"rotation":0.5},)"
      R"("random_seed":42,"generator_id":3,"tie_override":{"tie_in":false,"tie_off":true,)"
      R"("pattern":"Zigzag","scale_mm":0.5,"repeats":3},"force_trim_after":true,"hoop_id":0})";
  EXPECT_EQ(write_json_text(o), expected);
  // The hand-written text is read, not the writer's output, so the reader is checked against the
  // format on its own.
  auto back = read_json_text<SavedObject>(expected);
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_TRUE(back.value() == o);
}

// Pairs a style with the exact text it must produce; the name labels a failure in the test's
// trace.
struct StyleCase {
  const char* name;
  SavedStitchStyle style;
  std::string text;
};

// Builds the styles with their optional nested records filled in. The aggregates are initialised
// by position, so a field inserted or moved in one of those structs shifts the values here and
// must be followed in this function.
std::vector<StyleCase> full_style_cases() {
  BeanStyle bean{2.0f, 3, 0.25f, SavedRedwork{true, 1.0f, false}};

  WideRunStyle wide;
  wide.rows = 2;
  wide.row_spacing_mm = 1.5f;
  wide.stitch_mm = 2.5f;
  wide.stagger_fraction = 0.25f;
  wide.stagger_repeats = 4;
  // The second row is empty and must stay in the text as [], giving [[0.0,1.0],[]]. Dropping it
  // would change the number of rows in the pattern.
  wide.pattern = SavedTatamiPattern{"t", 4.0f, {{0.0f, 1.0f}, {}}};
  wide.pattern_scale = 2.0f;
  wide.pattern_row_repeat = 3;
  wide.max_stitch_mm = 6.0f;

  // Three values are given by position and three more are set below. max_link_mm is left alone, so
  // the 25.0 in the expected text is its default.
  FillMeander meander{2.0f, 2.5f, 0.5f};
  // The node has an outgoing handle but no incoming one, so a swap of h_in and h_out would show.
  meander.pattern = SavedMeanderPattern{
      "m", {{{0.0f, 0.0f}, std::nullopt, Point{1.0f, 0.0f}, false}}, 5.0f, 0.5f, true};
  meander.pattern_scale = 1.5f;
  meander.angle_deg = 30.0f;
  FillStyle fill;
  // Copies the meander, so this has to follow the lines that set its pattern, scale and angle.
  fill.algorithm = meander;
  fill.inset_mm = 0.5f;
  fill.use_inset = true;
  fill.underlay = {true, true, 3.0f, 45.0f, 1.0f};
  fill.guide_id = 4;
  // The same id twice: the list is written as it stands, with no sorting out of duplicates.
  fill.cut_guide_ids = {5, 5};
  fill.fill_rule = SavedFillRule::NonZero;
  // One stop has no colour source and the other has one with id -1, which covers the null form and
  // the sign of the id in one gradient.
  fill.gradient = SavedFillGradient{
      {{0.0f, {255, 0, 0}, std::nullopt}, {1.0f, {0, 0, 255}, ColorSource{-1, "B", "P"}}},
      90.0f,
      SavedGradientShape::Radial,
      0.5f};

  // The motif's inner object sets just its id, name and style, so its text in motif_text also pins
  // the defaults of the remaining fields, among them the colour 200, 60, 60 and the random seed
  // 2654435769.
  SavedObject run;
  run.id = 1;
  run.name = "r";
  run.stitch_style = GuideStyle{};
  SavedSatinMotif motif;
  motif.name = "leaf";
  motif.length_mm = 6.0f;
  motif.width_mm = 3.0f;
  motif.objects = {run};
  motif.length_scale = 1.5f;
  motif.spacing_mm = 0.5f;
  motif.fit = SavedMotifFit::EvenLength;
  motif.flip = true;
  motif.alternate = true;
  motif.base_satin = true;
  // The first slot has no override and must keep its place as null, since the position in the list
  // ties an override to its slot. The second has a colour without a source.
  motif.color_overrides = {std::nullopt, SlotColor{{9, 8, 7}, std::nullopt}};
  // The pattern is present though its name, offsets and repeat are empty or zero, so it must be
  // written as a record and not as null.
  SatinColumnStyle satin{0.4f, 0.2f, 7.0f, true, {true, true, true, true, 2.0f, 0.5f, 3.0f},
                         SavedSatinPattern{"", {}, 0}, motif};

  DecorativeStyle deco;
  deco.pattern_name = "vine";
  deco.pattern_points = {{0.0f, 0.0f}, {1.0f, 0.5f}};
  // The first node has just an incoming handle and a jump, the second neither, the counterpart of
  // the meander node, which has an outgoing handle.
  deco.pattern = {{{0.0f, 0.0f}, Point{-1.0f, 0.0f}, std::nullopt, true},
                  {{1.0f, 0.5f}, std::nullopt, std::nullopt, false}};
  deco.interpolate = false;
  deco.size_mm = 4.0f;
  deco.width_mult = 1.25f;
  deco.curve_step_mm = 0.5f;
  deco.min_stitch_mm = 0.25f;
  deco.flip = true;
  deco.gap_mm = 1.0f;

  // Kept apart from the table because it is spliced into the satin column's text. The inner object
  // uses the full object form, so the writer must treat objects in a motif like those of the
  // design.
  const std::string motif_text =
      R"({"name":"leaf","length_mm":6.0,"width_mm":3.0,"objects":[{"id":1,"name":"r",)"
      R"("visible":true,"stitch_style":"Guide","segments":[],"node_modes":[],"meta_nodes":[],)"
      R"("anchor_props":[],"thread_color":[200,60,60],"thread_color_source":null,)"
      R"("closed":false,"fill_center":null,"start_point":null,"end_point":null,)"
      R"("extra_subpaths":[],"manual_points":[],"shape":null,"random_seed":2654435769,)"
      R"("generator_id":null,"tie_override":null,"force_trim_after":false}],)"
      R"("length_scale":1.5,"spacing_mm":0.5,"fit":"EvenLength","flip":true,"alternate":true,)"
      R"("base_satin":true,"color_overrides":[null,{"color":[9,8,7],"source":null}]})";
  return {
      {"Bean with redwork", bean,
       R"({"Bean":{"spacing_mm":2.0,"repeat_count":3,"random_fraction":0.25,)"
       R"("redwork":{"enabled":true,"join_gap_mm":1.0,"split_at_crossings":false}}})"},
      {"WideRun with tatami pattern", wide,
       R"({"WideRun":{"rows":2,"row_spacing_mm":1.5,"stitch_mm":2.5,"stagger_fraction":0.25,)"
       R"("stagger_repeats":4,"pattern":{"name":"t","width":4.0,"rows":[[0.0,1.0],[]]},)"
       R"("pattern_scale":2.0,"pattern_row_repeat":3,"max_stitch_mm":6.0}})"},
      {"Fill with meander tile and gradient", fill,
       R"({"Fill":{"algorithm":{"Meander":{"spacing_mm":2.0,"stitch_mm":2.5,"wiggle":0.5,)"
       R"("pattern":{"name":"m","nodes":[{"p":[0.0,0.0],"h_in":null,"h_out":[1.0,0.0],)"
       R"("jump":false}],"row_pitch_mm":5.0,"row_shift":0.5,"flip_alternate":true},)"
       R"("pattern_scale":1.5,"angle_deg":30.0,"max_link_mm":25.0}},"inset_mm":0.5,)"
       R"("use_inset":true,"underlay":{"contour":true,"tatami":true,"tatami_spacing_mm":3.0,)"
       R"("tatami_angle_deg":45.0,"inset_mm":1.0},"guide_id":4,"cut_guide_ids":[5,5],)"
       R"("fill_rule":"NonZero","gradient":{"stops":[{"pos":0.0,"color":[255,0,0],)"
       R"("source":null},{"pos":1.0,"color":[0,0,255],"source":{"id":-1,"name":"B",)"
       R"("palette":"P"}}],"angle_deg":90.0,"shape":"Radial","blend":0.5}}})"},
      {"SatinColumn with every part", satin,
       R"({"SatinColumn":{"spacing_mm":0.4,"pull_comp_mm":0.2,"max_stitch_mm":7.0,)"
       R"("short_stitches":true,"underlay":{"center_walk":true,"edge_run":true,"zigzag":true,)"
       R"("double_zigzag":true,"zigzag_spacing_mm":2.0,"inset_mm":0.5,"run_spacing_mm":3.0},)"
       R"("pattern":{"name":"","offsets":[],"repeat":0},"motif":)" +
           motif_text + "}}"},
      {"Decorative with nodes", deco,
       R"({"Decorative":{"pattern_name":"vine","pattern_points":[[0.0,0.0],[1.0,0.5]],)"
       R"("pattern":[{"p":[0.0,0.0],"h_in":[-1.0,0.0],"h_out":null,"jump":true},)"
       R"({"p":[1.0,0.5],"h_in":null,"h_out":null,"jump":false}],"interpolate":false,)"
       R"("size_mm":4.0,"width_mult":1.25,"curve_step_mm":0.5,"min_stitch_mm":0.25,)"
       R"("flip":true,"gap_mm":1.0}})"},
  };
}

TEST(CodecGoldenFull, StitchStylesWithEveryNestedRecord) {
  // Each style is written and compared, and then the expected text is read back, so a key misspelt
  // in the shared table fails on both sides.
  for (const auto& c : full_style_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_json_text(c.style), c.text);
    auto back = read_json_text<SavedStitchStyle>(c.text);
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_TRUE(back.value() == c.style);
  }
}

TEST(CodecGoldenFull, FillAlgorithms) {
  // Sets all twelve fields by position; the distinct keys in the expected text show which value
  // belongs to which field.
  FillParallel parallel{0.4f, 45.0f, 2.5f, 0.5f, 8.0f, 0.25f, 3, 0.1f,
                        SavedTatamiPattern{"", 2.0f, {{0.5f}}}, 0.5f, 2, 1.0f};
  // Circular has a minimum stitch and no maximum, spiral a maximum and no minimum, so each of
  // these optional limits is seen both as a number and as null.
  const std::pair<SavedFillAlgorithm, const char*> cases[] = {
      {parallel,
       R"({"Parallel":{"spacing_mm":0.4,"angle_deg":45.0,"stitch_mm":2.5,"min_stitch_mm":0.5,)"
       R"("max_stitch_mm":8.0,"stagger_fraction":0.25,"stagger_repeats":3,)"
       R"("random_fraction":0.1,"pattern":{"name":"","width":2.0,"rows":[[0.5]]},)"
       R"("pattern_scale":0.5,"pattern_row_repeat":2,"max_link_mm":1.0}})"},
      {FillCircular{0.5f, 3.0f, 0.5f, std::nullopt, 10.0f},
       R"({"Circular":{"spacing_mm":0.5,"stitch_mm":3.0,"min_stitch_mm":0.5,)"
       R"("max_stitch_mm":null,"seam_offset_deg":10.0}})"},
      {FillSpiral{0.5f, 3.0f, std::nullopt, 7.0f},
       R"({"Spiral":{"spacing_mm":0.5,"stitch_mm":3.0,"min_stitch_mm":null,"max_stitch_mm":7.0}})"},
      {FillSatin{0.4f, 0.0f, 0.2f, 7.0f},
       R"({"Satin":{"spacing_mm":0.4,"angle_deg":0.0,"pull_comp_mm":0.2,"max_stitch_mm":7.0}})"},
  };
  for (const auto& [algorithm, text] : cases) {
    EXPECT_EQ(write_json_text(algorithm), text);
    auto back = read_json_text<SavedFillAlgorithm>(text);
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_TRUE(back.value() == algorithm);
  }
}

// A font without identity, licence, palette, letters or joins: the keys that
// are always written, with null for the absent ones and an empty letter list.
TEST(CodecGoldenFull, BareStitchFont) {
  // The version is not set here, so the 2 in the expected text is the record's default. Empty
  // palette and join lists lose their keys, while the glyph list keeps its key as []; the reader
  // needs that one, as it reports a missing "glyphs".
  font::TolvFont bare;
  bare.name = "Plain";
  bare.em_mm = 10.0f;
  std::string out;
  font::serialize_font_file(out, bare);
  EXPECT_EQ(out, R"({"name":"Plain","em_mm":10.0,"version":2,"id":null,"license":null,"glyphs":[]})");
}

}  // namespace
