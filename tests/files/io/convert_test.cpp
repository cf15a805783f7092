// Saved to live conversion: the repairs of values out of range (a table of
// hostile values read from document text), the worked examples of the
// conversion rules, and the defaults a missing key and a new object give.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "model/objects/object_list.h"
#include "model/objects/style_ranges.h"

namespace {

using objects::StitchStyle;

// A saved object with a 20 mm corner path and the given style.
io::SavedObject base_object(io::SavedStitchStyle style) {
  // Two straight legs of 20 mm that meet at a right angle. Cases that only care about the style
  // still need a real path, because the first test also generates stitches from the loaded object.
  io::SavedObject o;
  o.id = 1;
  o.name = "n";
  o.stitch_style = std::move(style);
  // Each segment is a start, two control points and an end, and the second starts where the first
  // ends. The control points lie on the line, so the legs stay straight. The case of the meta node
  // beyond the path counts on exactly two segments here.
  o.segments = {{{0, 0}, {5, 0}, {15, 0}, {20, 0}}, {{20, 0}, {20, 5}, {20, 15}, {20, 20}}};
  // Two joined segments have three nodes, hence three modes.
  o.node_modes = {io::SavedNodeMode::Sharp, io::SavedNodeMode::Sharp, io::SavedNodeMode::Sharp};
  return o;
}

// Through the file: written, read back, converted.
objects::DesignObject load(const io::SavedObject& o) {
  // Going through the text puts the writer and the reader under test along with the conversion, so
  // a hostile value must survive both before it can be clamped.
  const std::string text = io::write_json_text(o);
  auto saved = io::read_json_text<io::SavedObject>(text);
  // EXPECT and not ASSERT, since ASSERT needs a function that returns void. The next line
  // therefore has to leave by itself when reading failed.
  EXPECT_TRUE(saved.ok()) << (saved ? "" : saved.error().text()) << "\n" << text;
  if (!saved) return {};
  return io::saved_to_object(saved.value());
}

// Reads the live style as the type the case expects. If the object holds another style, the
// failure is recorded and a default S is returned, so the caller goes on without a null pointer.
// The default is static because the reference must outlive the call.
template <class S>
const S& style_of(const objects::DesignObject& o) {
  const S* s = o.stitch_style.get_if<S>();
  EXPECT_NE(s, nullptr);
  static const S empty{};
  return s ? *s : empty;
}

// The length of 0 and the width of -3 are wrong on purpose: the case "satin motif sizes" expects
// both to come back as 0.01. The inner style sits on the corner path of base_object.
io::SavedSatinMotif motif_holding(io::SavedStitchStyle inner) {
  io::SavedSatinMotif m;
  m.name = "m";
  m.length_mm = 0.0f;
  m.width_mm = -3.0f;
  m.objects = {base_object(std::move(inner))};
  return m;
}

// Wraps a running style from the inside out: each pass copies the style built so far into a motif
// and makes a new style around it. With 0 levels the running style comes back bare; with 6 there
// are six motifs around it.
io::SavedStitchStyle nested_motifs(int levels) {
  io::SavedStitchStyle style = io::RunningStyle{2.0f};
  for (int i = 0; i < levels; ++i) style = io::MotifStyle{3.0f, 0.0f, motif_holding(style)};
  return style;
}

// Counts motif levels by following the first object of each motif. A style without a motif counts
// 0 and a motif without objects counts 1. For nested_motifs(3) the sum is 1 + 1 + 1 + 0 = 3. The
// count does not depend on how a chain is cut: an emptied third motif and a third motif whose
// object has lost its own motif both give 3.
int motif_depth(const objects::StitchStyle& s) {
  const objects::SatinMotif* m = nullptr;
  // Two kinds of style can carry a motif. A style holds one kind at a time, so at most one of
  // these two lines sets m.
  if (auto* mo = s.get_if<StitchStyle::Motif>(); mo && mo->motif) m = &*mo->motif;
  if (auto* sc = s.get_if<StitchStyle::SatinColumn>(); sc && sc->motif) m = &*sc->motif;
  if (!m || !m->objects || m->objects->empty()) return m ? 1 : 0;
  return 1 + motif_depth(m->objects->front().stitch_style);
}

// Values out of range come back at the end of the range the editor's field
// offers.
namespace R = objects::style_range;
// The smallest step a tie keeps.
constexpr float kMin = 0.05f;
// The largest 32-bit count, 4294967295, for the cases that must come down to an upper limit.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
// What a number beyond the float range (1e39) reads as.
constexpr float kHuge = std::numeric_limits<float>::max();

// One row of the table: the name marks failures in the trace, the saved object goes through load,
// and the check receives the live result. A check can only look, as it gets a const object.
struct HostileCase {
  std::string name;
  io::SavedObject saved;
  std::function<void(const objects::DesignObject&)> check;
};

// Leaves the rest of the fill at the record's defaults, so a case differs from a plain fill only
// in its algorithm and in what it sets afterwards.
io::FillStyle fill_with(io::SavedFillAlgorithm algorithm) {
  io::FillStyle f;
  f.algorithm = std::move(algorithm);
  return f;
}

// Records with many bad fields are built first, and the table below then pairs each with its
// check. One record may hold values past both ends, since the fields are checked one by one.
std::vector<HostileCase> hostile_cases() {
  using namespace objects::style;
  // Zero rows, lengths and repeats must all be raised: the check expects 1 row, a pattern scale of
  // 0.1 and a row repeat of 1.
  io::WideRunStyle wide_zero{0, 0.0f, 0.0f, 0.0f, 0, std::nullopt, 0.0f, 0, std::nullopt};
  // The counterpart at the upper end: the check expects 64 rows, 64 stagger repeats, a pattern
  // scale of 10 and a row repeat of 20.
  io::WideRunStyle wide_max{kMax32, 1.0f, kHuge, 0.0f, kMax32, std::nullopt, kHuge, kMax32, std::nullopt};
  io::FillParallel parallel{0.0f, 0.0f, -1.0f};
  parallel.stagger_repeats = kMax32;
  parallel.max_link_mm = 100.0f;
  parallel.pattern_row_repeat = 0;
  parallel.pattern_scale = -1.0f;
  io::FillStyle parallel_fill = fill_with(parallel);
  parallel_fill.underlay.tatami_spacing_mm = 0.0f;
  // Below and above the range in one record: the spacing of 0.1 rises to 0.5, the wiggle of 5
  // falls to 1, the huge scale falls to 5 and the hugely negative link length rises to 0.
  io::FillMeander meander{0.1f, 0.0f, 5.0f, std::nullopt, kHuge, 0.0f, -kHuge};
  io::SatinColumnStyle satin;
  satin.underlay.zigzag_spacing_mm = 0.0f;
  satin.underlay.run_spacing_mm = -2.0f;
  // 40 offsets where 32 are kept, and a repeat of 9 where 8 is the most. The next two lines push
  // one offset past each end, so that both limits of 20 and -20 are seen.
  satin.pattern = io::SavedSatinPattern{"p", std::vector<float>(40, 1.0f), 9};
  satin.pattern->offsets[0] = 25.0f;
  satin.pattern->offsets[1] = -25.0f;
  io::DecorativeStyle deco;
  // Plain points without handles. The check expects them as three pattern nodes in the same order,
  // with no incoming handle on the middle one.
  deco.pattern_points = {{0, 0}, {1, 1}, {2, 0}};
  deco.curve_step_mm = 0.0f;
  io::FillStyle gradient_fill = fill_with(io::FillParallel{1.0f});
  // The stops are out of order and two lie outside 0 to 1. After loading, -0.2 becomes 0, 1.5
  // becomes 1 and the stops are sorted by position, giving 0, 0.8, 1. The colors differ so that
  // the check can tell that the stop with color 3 moved to the front with its position.
  gradient_fill.gradient = io::SavedFillGradient{
      {{0.8f, {1, 1, 1}, std::nullopt}, {1.5f, {2, 2, 2}, std::nullopt}, {-0.2f, {3, 3, 3}, std::nullopt}},
      0.0f, io::SavedGradientShape::Linear, 7.0f};
  // Applies the change after the object is built, for cases whose bad value sits on the object
  // itself and not in its style.
  auto with = [](io::SavedStitchStyle style, auto change) {
    io::SavedObject o = base_object(std::move(style));
    change(o);
    return o;
  };
  auto same = [](io::SavedObject&) {};
  // Holds the lambda above by reference, so it may only be called inside this function. The kind
  // is copied into the inner lambda.
  auto shaped = [&](io::SavedShapeKind kind) {
    return with(io::RunningStyle{2.0f}, [kind](io::SavedObject& o) { o.shape = io::SavedShapeDef{kind, {}, 0.0f}; });
  };
  // Each check names the live style it expects, so a case also fails when loading turns the saved
  // style into another kind.
  return {
      {"running spacing 0", base_object(io::RunningStyle{0.0f}),
       [](const auto& o) { EXPECT_EQ(style_of<Running>(o).spacing_mm, R::kRunSpacing.lo); }},
      {"running spacing negative", base_object(io::RunningStyle{-4.0f}),
       [](const auto& o) { EXPECT_EQ(style_of<Running>(o).spacing_mm, R::kRunSpacing.lo); }},
      {"bean repeats 255", base_object(io::BeanStyle{2.0f, 255}),
       [](const auto& o) { EXPECT_EQ(style_of<Bean>(o).repeat_count, 64); }},
      {"redwork once is running", base_object(io::RedworkStyle{2.0f, 1}),
       [](const auto& o) { EXPECT_TRUE(style_of<Running>(o).redwork.enabled); }},
      {"redwork three times is bean", base_object(io::RedworkStyle{2.0f, 3}),
       [](const auto& o) {
         // Redwork is no live style of its own. One pass loads as a running style and more passes
         // load as a bean with that repeat count, both with the redwork flag on.
         EXPECT_EQ(style_of<Bean>(o).repeat_count, 3);
         EXPECT_TRUE(style_of<Bean>(o).redwork.enabled);
       }},
      {"zigzag spacing 0 and align 3", base_object(io::ZigzagStyle{0.0f, 3.0f, 0.0f, std::nullopt, std::nullopt, 3.0f}),
       [](const auto& o) {
         EXPECT_EQ(style_of<Zigzag>(o).spacing_mm, R::kZigzagSpacing.lo);
         EXPECT_EQ(style_of<Zigzag>(o).align, 1.0f);
       }},
      {"wide run counts at zero", base_object(wide_zero),
       [](const auto& o) {
         const auto& w = style_of<WideRun>(o);
         EXPECT_EQ(w.rows, 1u);
         EXPECT_EQ(w.row_spacing_mm, R::kWideRunRowSpacing.lo);
         EXPECT_EQ(w.stitch_mm, R::kStitchLength.lo);
         EXPECT_EQ(w.pattern_scale, 0.1f);
         EXPECT_EQ(w.pattern_row_repeat, 1u);
       }},
      {"wide run counts at 2^32-1", base_object(wide_max),
       [](const auto& o) {
         const auto& w = style_of<WideRun>(o);
         EXPECT_EQ(w.rows, 64u);
         EXPECT_EQ(w.stagger_repeats, 64u);
         EXPECT_EQ(w.pattern_scale, 10.0f);
         EXPECT_EQ(w.pattern_row_repeat, 20u);
       }},
      {"parallel fill at zero", base_object(parallel_fill),
       [](const auto& o) {
         const auto& f = style_of<Fill>(o);
         // std::get throws when the fill was loaded with another algorithm, which ends the test as
         // a failure instead of reading the wrong type.
         const auto& p = std::get<Parallel>(f.algorithm.as_variant());
         EXPECT_EQ(p.spacing_mm, R::kFillSpacing.lo);
         EXPECT_EQ(p.stitch_mm, R::kStitchLength.lo);
         EXPECT_EQ(p.stagger_repeats, 64u);
         EXPECT_EQ(p.max_link_mm, 12.0f);
         EXPECT_EQ(p.pattern_row_repeat, 1u);
         EXPECT_EQ(p.pattern_scale, 0.1f);
         EXPECT_EQ(f.underlay.tatami_spacing_mm, R::kUnderlaySpacing.lo);
       }},
      {"meander fill", base_object(fill_with(meander)),
       [](const auto& o) {
         const auto& m = std::get<Meander>(style_of<Fill>(o).algorithm.as_variant());
         EXPECT_EQ(m.spacing_mm, 0.5f);
         EXPECT_EQ(m.stitch_mm, R::kMeanderStitch.lo);
         EXPECT_EQ(m.wiggle, 1.0f);
         // The upper limit of the pattern scale is 5 for a meander, while the wide run above
         // allows 10.
         EXPECT_EQ(m.pattern_scale, 5.0f);
         EXPECT_EQ(m.max_link_mm, 0.0f);
       }},
      {"circular fill at zero", base_object(fill_with(io::FillCircular{0.0f, 0.0f})),
       [](const auto& o) {
         const auto& c = std::get<Circular>(style_of<Fill>(o).algorithm.as_variant());
         EXPECT_EQ(c.spacing_mm, R::kFillSpacing.lo);
         EXPECT_EQ(c.stitch_mm, R::kStitchLength.lo);
       }},
      {"satin column", base_object(satin),
       [](const auto& o) {
         const auto& s = style_of<SatinColumn>(o);
         // The case never sets this spacing, so the expectation also rests on the default of the
         // saved record.
         EXPECT_EQ(s.spacing_mm, R::kSatinSpacing.lo);
         EXPECT_EQ(s.underlay.zigzag_spacing_mm, R::kUnderlaySpacing.lo);
         EXPECT_EQ(s.underlay.run_spacing_mm, R::kUnderlaySpacing.lo);
         // The lines below dereference the pattern. ASSERT leaves only this lambda, so the test
         // still generates the object and goes on with the next case.
         ASSERT_TRUE(s.pattern);
         EXPECT_EQ(s.pattern->offsets.size(), 32u);
         EXPECT_EQ(s.pattern->offsets[0], 20.0f);
         EXPECT_EQ(s.pattern->offsets[1], -20.0f);
         EXPECT_EQ(s.pattern->repeat, 8u);
       }},
      {"satin pattern repeat 0",
       base_object(io::ZigzagStyle{1.0f, 3.0f, 0.0f, std::nullopt, io::SavedSatinPattern{"p", {}, 0}}),
       [](const auto& o) { EXPECT_EQ(style_of<Zigzag>(o).pattern->repeat, 1u); }},
      {"applique spacings", base_object(io::AppliqueStyle{0.0f, true, -1.0f, 1.0f, 0.0f, 3.0f, 0.0f}),
       [](const auto& o) {
         const auto& a = style_of<Applique>(o);
         EXPECT_EQ(a.placement_spacing_mm, R::kPlacementSpacing.lo);
         EXPECT_EQ(a.tackdown_spacing_mm, R::kTackdownSpacing.lo);
         EXPECT_EQ(a.border_spacing_mm, R::kBorderSpacing.lo);
       }},
      {"decorative from points", base_object(deco),
       [](const auto& o) {
         const auto& d = style_of<Decorative>(o);
         ASSERT_EQ(d.pattern.size(), 3u);
         EXPECT_EQ(d.pattern[1].p, objects::Vec2(1, 1));
         EXPECT_FALSE(d.pattern[1].h_in);
         EXPECT_EQ(d.curve_step_mm, R::kCurveStep.lo);
       }},
      {"motif width and align", base_object(io::MotifStyle{500.0f, -5.0f}),
       [](const auto& o) {
         EXPECT_EQ(style_of<Motif>(o).width_mm, R::kMotifWidth.hi);
         EXPECT_EQ(style_of<Motif>(o).align, -1.0f);
       }},
      {"satin motif sizes",
       base_object(io::MotifStyle{3.0f, 0.0f, [] {
                                    // The motif already comes with its bad length and width; this
                                    // adds a zero scale and a negative spacing. The spacing may be
                                    // 0, but the scale and both sizes must end above 0.
                                    auto m = motif_holding(io::RunningStyle{2.0f});
                                    m.length_scale = 0.0f;
                                    m.spacing_mm = -1.0f;
                                    return m;
                                  }()}),
       [](const auto& o) {
         const auto& m = *style_of<Motif>(o).motif;
         EXPECT_EQ(m.length_scale, 0.1f);
         EXPECT_EQ(m.spacing_mm, 0.0f);
         EXPECT_EQ(m.length_mm, 0.01f);
         EXPECT_EQ(m.width_mm, 0.01f);
       }},
      {"motifs nested 6 deep keep 3", base_object(nested_motifs(6)),
       [](const auto& o) { EXPECT_EQ(motif_depth(o.stitch_style), 3); }},
      {"motifs nested 3 deep stay", base_object(nested_motifs(3)),
       [](const auto& o) { EXPECT_EQ(motif_depth(o.stitch_style), 3); }},
      {"tie override repeats 0",
       with(io::RunningStyle{2.0f}, [](io::SavedObject& o) { o.tie_override = io::TieSettings{true, true, {}, 0.0f, 0}; }),
       [](const auto& o) {
         // No repeats at all is raised to one, and the other case brings the largest 64-bit count
         // down to 10.
         EXPECT_EQ(o.tie_override->repeats, 1u);
         EXPECT_EQ(o.tie_override->scale_mm, kMin);
       }},
      {"tie override repeats 2^64-1",
       with(io::RunningStyle{2.0f},
            [](io::SavedObject& o) { o.tie_override = io::TieSettings{true, true, {}, 0.4f, ~std::uint64_t{0}}; }),
       [](const auto& o) { EXPECT_EQ(o.tie_override->repeats, 10u); }},
      {"star of 2^32-1 points", shaped(io::ShapeStar{kMax32, 1.0f, 3.0f}),
       [](const auto& o) { EXPECT_EQ(std::get<shape::kind::Star>(o.shape->kind).points, 50u); }},
      {"star of 0 points", shaped(io::ShapeStar{0, 1.0f, 3.0f}),
       [](const auto& o) {
         // The least count differs by shape: a star keeps 2 points, a polygon 3 sides.
         EXPECT_EQ(std::get<shape::kind::Star>(o.shape->kind).points, 2u);
         // Nothing in the case sets this flag, so it must come from loading an object that has a
         // shape.
         EXPECT_TRUE(o.shape_dirty);
       }},
      {"polygon of 0 sides", shaped(io::ShapeRegularPolygon{0, 3.0f}),
       [](const auto& o) { EXPECT_EQ(std::get<shape::kind::RegularPolygon>(o.shape->kind).sides, 3u); }},
      {"meta node beyond the path",
       with(io::ZigzagStyle{1.0f, 3.0f},
            [](io::SavedObject& o) { o.meta_nodes = {{~std::uint64_t{0}, -3.0f, {5.0f, std::nullopt, {}}}}; }),
       [](const auto& o) {
         // The saved object lists its meta nodes directly, and they land on the first subpath. The
         // path has two segments, so the index of 2^64-1 is pulled back to the last one, 1, and
         // the position of -3 along it to 0.
         ASSERT_EQ(o.subpaths.at(0).meta_nodes.size(), 1u);
         EXPECT_EQ(o.subpaths[0].meta_nodes[0].seg_idx, 1u);
         EXPECT_EQ(o.subpaths[0].meta_nodes[0].seg_arc_t, 0.0f);
       }},
      {"gradient stops", with(gradient_fill, same),
       [](const auto& o) {
         const auto& g = *style_of<Fill>(o).gradient;
         ASSERT_EQ(g.stops.size(), 3u);
         EXPECT_EQ(g.stops[0].pos, 0.0f);
         EXPECT_EQ(g.stops[0].color.r, 3);
         EXPECT_EQ(g.stops[1].pos, 0.8f);
         EXPECT_EQ(g.stops[2].pos, 1.0f);
         EXPECT_EQ(g.blend, 1.0f);
       }},
  };
}

// The generator's result is not compared. The point of the last step is that clamped values let it
// finish for every case. The check runs before it and so sees the object just as loading left it.
TEST(SavedToLive, HostileValuesAreClampedAndTheObjectRegenerates) {
  for (const auto& c : hostile_cases()) {
    SCOPED_TRACE(c.name);
    objects::DesignObject o = load(c.saved);
    c.check(o);
    // A loaded object has no up-to-date stitches yet, so loading must leave it marked.
    EXPECT_TRUE(o.stale);
    // A fresh cache for each case, so that no table made for one object can serve the next.
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
  }
}

// Lengths read as the file gives them, past the editor's range either way
// (numbers beyond the float range read as the largest float), come back at
// the range's end; values within it stay.
TEST(SavedToLive, StyleLengthsAreClampedToTheEditorsRanges) {
  using Read = float (*)(const objects::StitchStyle&);
  // The readers are plain function pointers, so their lambdas cannot capture. They dereference
  // get_if unchecked: a row must pair a reader with the template of the same style, or the test
  // reads through a null pointer.
  const Read satin_pull = [](const StitchStyle& s) { return s.get_if<StitchStyle::SatinColumn>()->pull_comp_mm; };
  const Read satin_inset = [](const StitchStyle& s) {
    return s.get_if<StitchStyle::SatinColumn>()->underlay.inset_mm;
  };
  const Read fill_satin_pull = [](const StitchStyle& s) {
    return std::get<objects::style::Satin>(s.get_if<StitchStyle::Fill>()->algorithm.as_variant()).pull_comp_mm;
  };
  const Read fill_inset = [](const StitchStyle& s) { return s.get_if<StitchStyle::Fill>()->inset_mm; };
  const Read fill_underlay_inset = [](const StitchStyle& s) {
    return s.get_if<StitchStyle::Fill>()->underlay.inset_mm;
  };
  const Read zigzag_pull = [](const StitchStyle& s) { return s.get_if<StitchStyle::Zigzag>()->pull_comp_mm; };
  const Read zigzag_width = [](const StitchStyle& s) { return s.get_if<StitchStyle::Zigzag>()->width_mm; };
  const Read zigzag_max = [](const StitchStyle& s) { return *s.get_if<StitchStyle::Zigzag>()->max_stitch_mm; };
  const Read border_pull = [](const StitchStyle& s) {
    return s.get_if<StitchStyle::Applique>()->border_pull_comp_mm;
  };
  const Read deco_size = [](const StitchStyle& s) { return s.get_if<StitchStyle::Decorative>()->size_mm; };
  const Read motif_align = [](const StitchStyle& s) { return s.get_if<StitchStyle::Motif>()->align; };
  // The styles are written as text and not as records because numbers such as 1e39 do not fit a
  // float and could not be stored in one first. PULL and INSET are placeholders that each row
  // fills in.
  const std::string satin = R"({"SatinColumn":{"spacing_mm":0.4,"pull_comp_mm":PULL,"underlay":{"inset_mm":INSET}}})";
  // INSET stands here twice, for the fill and for its underlay, so one template serves both inset
  // readers.
  const std::string fill_satin =
      R"({"Fill":{"algorithm":{"Satin":{"spacing_mm":0.4,"angle_deg":0,"pull_comp_mm":PULL,"max_stitch_mm":0}},)"
      R"("inset_mm":INSET,"use_inset":true,"underlay":{"contour":true,"tatami":false,"tatami_spacing_mm":2,)"
      R"("tatami_angle_deg":0,"inset_mm":INSET}}})";
  // The placeholder names only mark slots: INSET fills the width and the stitch limit here, and
  // PULL fills the alignment in the motif template.
  const std::string zigzag = R"({"Zigzag":{"spacing_mm":0.4,"width_mm":INSET,"pull_comp_mm":PULL,"max_stitch_mm":INSET}})";
  const std::string applique =
      R"({"Applique":{"placement_spacing_mm":2,"tackdown":true,"tackdown_spacing_mm":4,"tackdown_width_mm":1.5,)"
      R"("border_spacing_mm":0.3,"border_width_mm":3,"border_pull_comp_mm":PULL}})";
  const std::string deco = R"({"Decorative":{"pattern_name":"d","interpolate":true,"size_mm":INSET,"width_mult":1}})";
  const std::string motif = R"({"Motif":{"width_mm":4,"align":PULL}})";
  // The template is held by reference, so the strings above must outlive the table.
  struct Case {
    const char* what;
    const std::string& style;
    const char* pull;
    const char* inset;
    Read read;
    float loaded;
  };
  // The rows within range matter as much as the extreme ones: without them, a conversion that
  // always gave one end of the range could pass.
  const Case cases[] = {
      {"a glyph's pull compensation of 1e39", satin, "1e39", "0.7", satin_pull, R::kPullComp.hi},
      {"a satin pull compensation within range", satin, "0.25", "0.7", satin_pull, 0.25f},
      {"a negative satin pull compensation", satin, "-0.3", "0.7", satin_pull, R::kPullComp.lo},
      {"a satin underlay inset of 1.8e19", satin, "0", "18446744073709551616", satin_inset, R::kInset.hi},
      {"a satin underlay inset below zero", satin, "0", "-1e30", satin_inset, R::kInset.lo},
      {"a satin fill's pull compensation of 2^31 - 1", fill_satin, "2147483647", "1", fill_satin_pull,
       R::kPullComp.hi},
      {"a fill inset of 1e30", fill_satin, "0.2", "1e30", fill_inset, R::kInset.hi},
      {"a fill underlay inset of 1e30", fill_satin, "0.2", "1e30", fill_underlay_inset, R::kInset.hi},
      {"a fill inset within range", fill_satin, "0.2", "2.5", fill_inset, 2.5f},
      {"a zigzag pull compensation of 3.4e38", zigzag, "3.4e38", "3", zigzag_pull, R::kPullComp.hi},
      {"a zigzag a kilometre wide", zigzag, "0", "1e6", zigzag_width, R::kZigzagWidth.hi},
      {"a zigzag's stitch limit of a kilometre", zigzag, "0", "1e6", zigzag_max, R::kZigzagMaxStitch.hi},
      {"a border pull compensation of 1e20", applique, "1e20", "0", border_pull, R::kPullComp.hi},
      {"a decorative figure a kilometre across", deco, "0", "1e6", deco_size, R::kDecorativeSize.hi},
      {"a motif band aligned at -1e10", motif, "-1e10", "0", motif_align, R::kAlign.lo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, since the placeholders are replaced in place and several rows share a template.
    std::string text = c.style;
    // Replaces every occurrence of both placeholders. The search ends because no value contains a
    // placeholder, and it is case-sensitive, so keys such as "inset_mm" stay untouched. A
    // placeholder the template lacks is skipped.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"PULL", c.pull}, {"INSET", c.inset}})
      for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
    auto saved = io::read_json_text<io::SavedStitchStyle>(text);
    ASSERT_TRUE(saved.ok()) << saved.error().text() << "\n" << text;
    // Exact comparison is fine: the limits are the same constants the expectation names, and 0.25
    // and 2.5 have exact float values.
    EXPECT_EQ(c.read(io::saved_to_stitch_style(saved.value())), c.loaded);
  }
}

// The file's id is signed and the live one unsigned, so -1 loads as 0xFFFFFFFF. Saving must turn
// it back into -1 and not write 4294967295.
TEST(SavedToLive, ColorSourceIdMinusOneRoundTrips) {
  io::SavedObject s;
  s.thread_color_source = io::ColorSource{-1, "Red", "Pal"};
  const auto live = io::saved_to_object(s);
  EXPECT_EQ(live.thread_color_source->id, 0xFFFFFFFFu);
  EXPECT_EQ(io::object_to_saved(live).thread_color_source->id, -1);
  // Looks at the written text as well, which ties the test to id being the first key of the
  // record.
  EXPECT_NE(io::write_json_text(io::object_to_saved(live)).find(R"("thread_color_source":{"id":-1,)"),
            std::string::npos);
}

// The object's own path stays empty, so its subpath is dropped and the two extra ones move up to
// index 0 and 1.
TEST(SavedToLive, SubpathsWithoutSegmentsDisappearAndAnchorsArePadded) {
  io::SavedObject s;
  io::SavedSubpath a, b;
  a.segments = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  a.node_modes = {io::SavedNodeMode::Sharp, io::SavedNodeMode::Sharp, io::SavedNodeMode::Sharp,
                  io::SavedNodeMode::Sharp};
  // One entry against four node modes. Loading must fill the list up to four, keep this entry
  // first and use default properties for the others.
  a.anchor_props = {{1.0f, std::nullopt, io::SavedNodeInterp::Ease}};
  b = a;
  s.extra_subpaths = {a, b};
  const auto live = io::saved_to_object(s);
  ASSERT_EQ(live.subpaths.size(), 2u);
  ASSERT_EQ(live.subpaths[0].anchor_props.size(), 4u);
  EXPECT_EQ(live.subpaths[0].anchor_props[0].width_mm, 1.0f);
  EXPECT_EQ(live.subpaths[0].anchor_props[3], objects::NodeProps{});
  // Saving writes the first subpath inline and the second as the one extra.
  const auto back = io::object_to_saved(live);
  EXPECT_EQ(back.segments.size(), 1u);
  EXPECT_EQ(back.extra_subpaths.size(), 1u);
}

// The tatami rows are wrapped into the repeat of 2, sorted and stripped of near duplicates. In the
// first row 2.5 becomes 0.5, -0.5 becomes 1.5, and 0.5005 is dropped as too close to 0.5. In the
// second, 1.9995 is dropped because it nearly meets 0 across the wrap. The empty row disappears.
TEST(SavedToLive, PatternsAreNormalised) {
  const auto tatami = io::saved_to_tatami_pattern({"t", 2.0f, {{2.5f, -0.5f, 0.5005f}, {0.0f, 1.0f, 1.9995f}, {}}});
  ASSERT_EQ(tatami.rows.size(), 2u);
  EXPECT_EQ(tatami.rows[0], (std::vector<float>{0.5f, 1.5f}));
  EXPECT_EQ(tatami.rows[1], (std::vector<float>{0.0f, 1.0f}));
  // The path starts away from the origin, ends at another height and has a jump on both nodes, so
  // each repair has something to do.
  io::SavedMeanderPattern m{"m", {{{3, 4}, std::nullopt, std::nullopt, true}, {{13, 6}, std::nullopt, std::nullopt, true}}, 5.0f, 1.25f, false};
  auto live = io::saved_to_meander_pattern(m);
  EXPECT_EQ(live.nodes[0].p, objects::Vec2(0, 0));
  // The path is moved so that its first node lies at the origin: 13 - 3 = 10. The height
  // difference of 2 is levelled out as well, so the end has the same height as the start.
  EXPECT_EQ(live.nodes[1].p, objects::Vec2(10, 0));
  EXPECT_FALSE(live.nodes[1].jump);
  // Only the fraction of the row shift counts: 1.25 becomes 0.25, and -0.25 wraps upwards to 0.75
  // below.
  EXPECT_EQ(live.row_shift, 0.25f);
  m.row_shift = -0.25f;
  EXPECT_EQ(io::saved_to_meander_pattern(m).row_shift, 0.75f);
}

// Only the gradient goes; the fill itself must still load, as the check reads through it.
TEST(SavedToLive, GradientWithOneStopDisappears) {
  io::FillStyle f;
  f.gradient = io::SavedFillGradient{{{0.5f, {}, std::nullopt}}, 0.0f, io::SavedGradientShape::Linear, 1.0f};
  const auto live = io::saved_to_stitch_style(f);
  EXPECT_FALSE(live.get_if<StitchStyle::Fill>()->gradient);
}

// An entry holds the cells its file gives, never more than its size claims:
// a picture cut to the side limit keeps its top-left cells, and a claim with
// no cells behind it costs nothing (the generator window pads a short record
// when it opens one).
TEST(SavedToLive, PixelArtHoldsTheCellsTheFileGives) {
  using Cells = std::vector<std::optional<std::uint8_t>>;
  // The held count is given in cells, and each cell takes four bytes of rgba. The probe pair shows
  // whether a cell kept its place when columns were cut.
  struct Case {
    const char* what;
    std::uint32_t w, h;
    std::size_t rgba_cells;  // cell i has red i % 256
    std::size_t index_cells;  // cell i has index i % 2
    std::uint32_t kept_w, kept_h;
    std::size_t held;
    std::size_t probe;        // a held cell
    std::size_t probe_from;   // the file's cell it came from
  };
  // With 300 columns cut to 256, the second kept row starts at cell 256 but comes from the file's
  // cell 300. In the last row the claimed size is 8e9 cells, more than 32 bits can count, yet just
  // the 3 given cells are held. The longer of the two arrays decides how many are held.
  const Case cases[] = {
      {"a whole picture stays whole", 3, 2, 6, 6, 3, 2, 6, 5, 5},
      {"256 x 256 claimed, nothing given", 256, 256, 0, 0, 256, 256, 0, 0, 0},
      {"short arrays hold what is given", 4, 4, 5, 2, 4, 4, 5, 4, 4},
      {"longer arrays are cut to the size", 2, 2, 9, 9, 2, 2, 4, 2, 2},
      {"300 columns cut to 256, two rows given", 300, 2, 0, 600, 256, 2, 512, 256, 300},
      {"a claim of 4e9 columns with 3 cells", 4000000000u, 2, 2, 3, 256, 2, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    io::PixelArtParams p;
    p.w = c.w;
    p.h = c.h;
    for (std::size_t i = 0; i < c.rgba_cells; ++i)
      p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(i % 256), 0, 0, 255});
    for (std::size_t i = 0; i < c.index_cells; ++i) p.indices.push_back(static_cast<std::uint8_t>(i % 2));
    // Index 1 names no entry of the one-entry palette.
    p.palette = {{{1, 1, 1}, {2, 2, 2}, false}};
    // No passes at all is raised to 1, checked for every case below.
    p.cross_passes = 0;
    const auto live = io::saved_to_generator({9, p});
    const auto& art = std::get<pixel_art::PixelArtParams>(live.source);
    EXPECT_EQ(art.w, c.kept_w);
    EXPECT_EQ(art.h, c.kept_h);
    // ASSERT, because the probe below indexes both arrays.
    ASSERT_EQ(art.rgba.size(), c.held * 4);
    ASSERT_EQ(art.indices.size(), c.held);
    EXPECT_EQ(art.cross_passes, 1);
    // With nothing held there is no cell to probe.
    if (c.held == 0) continue;
    // Converted so that the byte is compared and printed as a number. A held cell for which the
    // file gave no color reads as 0.
    EXPECT_EQ(std::size_t{art.rgba[c.probe * 4]}, c.probe_from < c.rgba_cells ? c.probe_from % 256 : 0u);
    // An index survives only if the file gave the cell and the index names the one palette entry,
    // which holds for even cells. Odd cells carry index 1 and must load as no color, as must cells
    // past the end of the given indices.
    const Cells::value_type index =
        c.probe_from < c.index_cells && c.probe_from % 2 == 0 ? std::optional<std::uint8_t>(0) : std::nullopt;
    EXPECT_EQ(art.indices[c.probe], index);
  }
}

// What a key left out of the file gives, and what a new object gives, differ
// on purpose: the reader's values are the file format's, the model's the
// editor's. A loaded style takes the file's value (raised to the least the
// editor's field offers where it is 0).
TEST(SavedToLive, MissingKeysGiveTheFileDefaultsNotTheNewObjectDefaults) {
  // On a read error this gives a default style, so the checks after it would run on that style.
  // The lambda returns a value, which rules out ASSERT here.
  auto read = [](const std::string& text) {
    auto saved = io::read_json_text<io::SavedStitchStyle>(text);
    EXPECT_TRUE(saved.ok()) << (saved ? "" : saved.error().text());
    return saved ? io::saved_to_stitch_style(saved.value()) : objects::StitchStyle{};
  };
  // A satin column must name its spacing; what it leaves out reads as the
  // file format's values: no pull compensation, no stitch limit.
  const auto satin = read(R"({"SatinColumn":{"spacing_mm":0}})");
  EXPECT_EQ(satin.get_if<StitchStyle::SatinColumn>()->spacing_mm, R::kSatinSpacing.lo);  // 0 raised to the field's least
  EXPECT_EQ(satin.get_if<StitchStyle::SatinColumn>()->max_stitch_mm, 0.0f);
  // The whole underlay is missing from the text, so this value comes from the defaults of the
  // nested record.
  EXPECT_EQ(satin.get_if<StitchStyle::SatinColumn>()->underlay.zigzag_spacing_mm, 2.5f);
  EXPECT_EQ(objects::StitchStyle::SatinColumn{}.spacing_mm, 0.35f);  // a new column
  // A fill without underlay: the file's underlay is off, a new fill's on.
  io::FillStyle saved_fill;
  saved_fill.algorithm = io::FillParallel{0.4f};
  // Writes a complete fill and cuts one key out, so that the rest of the text stays exactly what
  // the writer produces.
  std::string fill_text = io::write_json_text(io::SavedStitchStyle{saved_fill});
  const auto underlay = fill_text.find(R"(,"underlay":)");
  ASSERT_NE(underlay, std::string::npos);
  // Removes the key with the comma before it, which keeps the text valid JSON. The cut ends at the
  // first closing brace, so it works only while the underlay holds no nested object.
  fill_text.erase(underlay, fill_text.find('}', underlay) + 1 - underlay);
  const auto fill = read(fill_text);
  EXPECT_FALSE(fill.get_if<StitchStyle::Fill>()->underlay.tatami);
  EXPECT_TRUE(objects::StitchStyle::Fill{}.underlay.tatami);
  EXPECT_EQ(std::get<objects::style::Parallel>(fill.get_if<StitchStyle::Fill>()->algorithm.as_variant()).stitch_mm,
            3.0f);
  // An object record's color: the file's default red, a new object black.
  auto bare = io::read_json_text<io::SavedObject>(R"({"id":4,"name":"x","visible":true,"stitch_style":"Guide",)"
                                                  R"("segments":[],"node_modes":[],"thread_color":[200,60,60]})");
  ASSERT_TRUE(bare.ok()) << bare.error().text();
  const auto live = io::saved_to_object(bare.value());
  EXPECT_EQ(live.thread_color, (objects::Rgb{200, 60, 60}));
  EXPECT_EQ(objects::new_object(4, "x").thread_color, (objects::Rgb{0, 0, 0}));
  // An empty list of segments gives no subpath at all, not one empty subpath.
  EXPECT_TRUE(live.subpaths.empty());
  // The text names no seed. Unlike the values above, this one falls back to the same seed a new
  // object has.
  EXPECT_EQ(live.random_seed, objects::kNewObjectSeed);
}

}  // namespace
