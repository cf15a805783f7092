/*
 * Pins down default values of stitch styles and fill algorithms, and the rules for switching,
 * copying and comparing them. StitchStyle and FillAlgorithm hold one record at a time, read
 * through get_if, which gives null for another kind; switching replaces that record. switch_kind
 * returns a new style, while switch_fill_algorithm changes a Fill in place and keeps the fields
 * outside the algorithm, apart from the underlays when the target is Meander. Expected numbers are
 * written out here instead of being taken from the model, so a changed default shows up as a
 * failure.
 */
#include "model/objects/style.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/objects/object.h"

namespace objects {
namespace {

// Kind, display name and the tag that the variant must carry.
struct KindRow {
  StitchKind kind;
  const char* name;
  std::size_t index;
};

// index is the position of the kind's record in StitchStyleVariant, so inserting a kind in the
// middle shifts the rows after it. The two escaped bytes in the Applique name are the UTF-8 form
// of an accented e, which keeps the comparison independent of the encoding of the source file.
const KindRow kKinds[] = {
    {StitchKind::Running, "Running", 0},       {StitchKind::Bean, "Bean", 1},
    {StitchKind::Zigzag, "Zigzag", 2},         {StitchKind::WideRun, "Wide run", 3},
    {StitchKind::Fill, "Fill", 4},             {StitchKind::Guide, "Guide", 5},
    {StitchKind::Stop, "Stop", 6},             {StitchKind::SatinColumn, "Satin column", 7},
    {StitchKind::Manual, "Manual", 8},         {StitchKind::Applique, "Appliqu\xC3\xA9", 9},
    {StitchKind::Decorative, "Decorative", 10}, {StitchKind::Motif, "Motif", 11},
};

TEST(StitchStyle, KindsHaveTheirDisplayNamesAndTagOrder) {
  for (const auto& row : kKinds) {
    SCOPED_TRACE(row.name);
    StitchStyle s = default_style(row.kind);
    EXPECT_EQ(s.index(), row.index);
    EXPECT_EQ(s.kind(), row.kind);
    EXPECT_EQ(s.kind_name(), row.name);
    EXPECT_EQ(kind_name(row.kind), row.name);
  }
  // Ties the constant to the variant. The table itself is not compared with the count, so a new
  // kind needs its own row above to be covered.
  EXPECT_EQ(std::variant_size_v<StitchStyleVariant>, kStitchKindCount);
}

TEST(StitchStyle, DefaultIsRunningQuarterMillimetre) {
  StitchStyle s;
  const auto* r = s.get_if<StitchStyle::Running>();
  // get_if gives null when another kind is held; stopping here keeps the lines below from
  // dereferencing it.
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->spacing_mm, 0.25f);
  EXPECT_FLOAT_EQ(r->random_fraction, 0.0f);
  EXPECT_FALSE(r->redwork.enabled);
  EXPECT_FLOAT_EQ(r->redwork.join_gap_mm, 0.5f);
  EXPECT_TRUE(r->redwork.split_at_crossings);
  EXPECT_EQ(s, default_style(StitchKind::Running));
}

// One numeric default of one record.
struct FloatDefault {
  const char* field;
  float actual;
  float expected;
};

// The field name goes into the trace because the check sits in one shared loop, where the line
// number alone would not tell which default differs. EXPECT rather than ASSERT lets the remaining
// rows run after a mismatch.
void expect_defaults(const std::vector<FloatDefault>& rows) {
  for (const auto& r : rows) {
    SCOPED_TRACE(r.field);
    EXPECT_FLOAT_EQ(r.actual, r.expected);
  }
}

TEST(StitchStyle, LineStyleDefaults) {
  // Each record is copied out in the same statement that makes the style, since get_if points into
  // that style and a temporary is gone at the end of the statement.
  const auto bean = *default_style(StitchKind::Bean).get_if<StitchStyle::Bean>();
  const auto zz = *default_style(StitchKind::Zigzag).get_if<StitchStyle::Zigzag>();
  const auto wr = *default_style(StitchKind::WideRun).get_if<StitchStyle::WideRun>();
  const auto ap = *default_style(StitchKind::Applique).get_if<StitchStyle::Applique>();
  const auto dec = *default_style(StitchKind::Decorative).get_if<StitchStyle::Decorative>();
  const auto mo = *default_style(StitchKind::Motif).get_if<StitchStyle::Motif>();
  const auto sc = *default_style(StitchKind::SatinColumn).get_if<StitchStyle::SatinColumn>();
  expect_defaults({
      {"bean.spacing_mm", bean.spacing_mm, 0.25f},
      {"bean.random_fraction", bean.random_fraction, 0.0f},
      {"bean.redwork.join_gap_mm", bean.redwork.join_gap_mm, 0.5f},
      {"zigzag.spacing_mm", zz.spacing_mm, 0.35f},
      {"zigzag.width_mm", zz.width_mm, 3.0f},
      {"zigzag.pull_comp_mm", zz.pull_comp_mm, 0.0f},
      {"zigzag.align", zz.align, 0.0f},
      {"widerun.row_spacing_mm", wr.row_spacing_mm, 0.3f},
      {"widerun.stitch_mm", wr.stitch_mm, 3.0f},
      {"widerun.stagger_fraction", wr.stagger_fraction, 0.5f},
      {"widerun.pattern_scale", wr.pattern_scale, 1.0f},
      {"applique.placement_spacing_mm", ap.placement_spacing_mm, 2.0f},
      {"applique.tackdown_spacing_mm", ap.tackdown_spacing_mm, 4.0f},
      {"applique.tackdown_width_mm", ap.tackdown_width_mm, 1.5f},
      {"applique.border_spacing_mm", ap.border_spacing_mm, 0.24f},
      {"applique.border_width_mm", ap.border_width_mm, 3.0f},
      {"applique.border_pull_comp_mm", ap.border_pull_comp_mm, 0.2f},
      {"decorative.size_mm", dec.size_mm, 5.0f},
      {"decorative.width_mult", dec.width_mult, 1.0f},
      {"decorative.curve_step_mm", dec.curve_step_mm, 1.0f},
      {"decorative.gap_mm", dec.gap_mm, 0.0f},
      {"motif.width_mm", mo.width_mm, 4.0f},
      {"motif.align", mo.align, 0.0f},
      {"satin.spacing_mm", sc.spacing_mm, 0.35f},
      {"satin.pull_comp_mm", sc.pull_comp_mm, 0.0f},
      {"satin.max_stitch_mm", sc.max_stitch_mm, 0.0f},
      {"satin.underlay.zigzag_spacing_mm", sc.underlay.zigzag_spacing_mm, 2.5f},
      {"satin.underlay.inset_mm", sc.underlay.inset_mm, 0.7f},
      {"satin.underlay.run_spacing_mm", sc.underlay.run_spacing_mm, 2.5f},
  });
  EXPECT_EQ(bean.repeat_count, 2);
  EXPECT_FALSE(bean.redwork.enabled);
  EXPECT_TRUE(bean.redwork.split_at_crossings);
  // Zigzag's limit is an optional that starts empty, while SatinColumn's max_stitch_mm is a plain
  // number whose default 0 is in the table above.
  EXPECT_FALSE(zz.max_stitch_mm.has_value());
  EXPECT_FALSE(zz.pattern.has_value());
  EXPECT_EQ(wr.rows, 5u);
  EXPECT_EQ(wr.stagger_repeats, 2u);
  EXPECT_EQ(wr.pattern_row_repeat, 1u);
  EXPECT_FALSE(wr.pattern.has_value());
  EXPECT_FALSE(wr.max_stitch_mm.has_value());
  EXPECT_TRUE(ap.tackdown);
  EXPECT_TRUE(dec.pattern_name.empty());
  EXPECT_TRUE(dec.pattern.empty());
  EXPECT_TRUE(dec.interpolate);
  EXPECT_FALSE(dec.flip);
  EXPECT_FALSE(dec.min_stitch_mm.has_value());
  EXPECT_FALSE(mo.motif.has_value());
  EXPECT_FALSE(sc.short_stitches);
  EXPECT_FALSE(sc.underlay.center_walk || sc.underlay.edge_run || sc.underlay.zigzag ||
               sc.underlay.double_zigzag);
  EXPECT_FALSE(sc.pattern.has_value());
  EXPECT_FALSE(sc.motif.has_value());
}

TEST(StitchStyle, FillDefaults) {
  const auto fill = *default_style(StitchKind::Fill).get_if<StitchStyle::Fill>();
  // p points into fill, so fill has to stay a named local for as long as p is used. The null check
  // also proves that a new Fill begins with the Parallel algorithm.
  const auto* p = fill.algorithm.get_if<FillAlgorithm::Parallel>();
  ASSERT_NE(p, nullptr);
  expect_defaults({
      {"inset_mm", fill.inset_mm, 1.0f},
      {"underlay.tatami_spacing_mm", fill.underlay.tatami_spacing_mm, 1.5f},
      {"underlay.tatami_angle_deg", fill.underlay.tatami_angle_deg, 90.0f},
      {"underlay.inset_mm", fill.underlay.inset_mm, 1.5f},
      {"parallel.spacing_mm", p->spacing_mm, 0.3f},
      {"parallel.angle_deg", p->angle_deg, 45.0f},
      {"parallel.stitch_mm", p->stitch_mm, 3.0f},
      {"parallel.stagger_fraction", p->stagger_fraction, 0.5f},
      {"parallel.random_fraction", p->random_fraction, 0.0f},
      {"parallel.pattern_scale", p->pattern_scale, 1.0f},
      {"parallel.max_link_mm", p->max_link_mm, 2.0f},
  });
  EXPECT_FALSE(fill.use_inset);
  EXPECT_FALSE(fill.underlay.contour);
  EXPECT_TRUE(fill.underlay.tatami);
  EXPECT_FALSE(fill.guide_id.has_value());
  EXPECT_TRUE(fill.cut_guide_ids.empty());
  EXPECT_EQ(fill.fill_rule, FillRule::EvenOdd);
  EXPECT_FALSE(fill.gradient.has_value());
  EXPECT_FALSE(p->min_stitch_mm || p->max_stitch_mm || p->pattern);
  EXPECT_EQ(p->stagger_repeats, 2u);
  EXPECT_EQ(p->pattern_row_repeat, 1u);
}

TEST(FillAlgorithm, DefaultsOfEveryKind) {
  const auto c = *default_fill_algorithm(FillKind::Circular).get_if<FillAlgorithm::Circular>();
  const auto s = *default_fill_algorithm(FillKind::Spiral).get_if<FillAlgorithm::Spiral>();
  const auto m = *default_fill_algorithm(FillKind::Meander).get_if<FillAlgorithm::Meander>();
  const auto sa = *default_fill_algorithm(FillKind::Satin).get_if<FillAlgorithm::Satin>();
  expect_defaults({
      {"circular.spacing_mm", c.spacing_mm, 0.2f},
      {"circular.stitch_mm", c.stitch_mm, 3.0f},
      {"circular.seam_offset_deg", c.seam_offset_deg, 0.0f},
      {"spiral.spacing_mm", s.spacing_mm, 0.2f},
      {"spiral.stitch_mm", s.stitch_mm, 3.0f},
      {"meander.spacing_mm", m.spacing_mm, 2.5f},
      {"meander.stitch_mm", m.stitch_mm, 1.5f},
      {"meander.wiggle", m.wiggle, 0.5f},
      {"meander.pattern_scale", m.pattern_scale, 1.0f},
      {"meander.angle_deg", m.angle_deg, 0.0f},
      {"meander.max_link_mm", m.max_link_mm, 25.0f},
      {"satin.spacing_mm", sa.spacing_mm, 0.35f},
      {"satin.angle_deg", sa.angle_deg, 45.0f},
      {"satin.pull_comp_mm", sa.pull_comp_mm, 0.0f},
      {"satin.max_stitch_mm", sa.max_stitch_mm, 0.0f},
  });
  EXPECT_FALSE(c.min_stitch_mm || c.max_stitch_mm || s.min_stitch_mm || s.max_stitch_mm);
  EXPECT_FALSE(m.pattern.has_value());
  // Listed in the order of the variant, so that i doubles as the expected index: Parallel is 0 and
  // Satin is 4. The second check in the loop runs the mapping backwards, from algorithm to kind.
  const FillKind kinds[] = {FillKind::Parallel, FillKind::Circular, FillKind::Spiral,
                            FillKind::Meander, FillKind::Satin};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(default_fill_algorithm(kinds[i]).index(), i);
    EXPECT_EQ(fill_kind(default_fill_algorithm(kinds[i])), kinds[i]);
  }
}

TEST(StitchStyle, SwitchToMotifCarriesZigzagWidthAndAlignOnly) {
  StitchStyle::Zigzag zz;
  zz.width_mm = 6.0f;
  zz.align = 1.0f;
  zz.spacing_mm = 0.8f;
  const auto from_zz = switch_kind(StitchStyle{zz}, StitchKind::Motif);
  const auto* m = from_zz.get_if<StitchStyle::Motif>();
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->width_mm, 6.0f);
  EXPECT_FLOAT_EQ(m->align, 1.0f);
  EXPECT_FALSE(m->motif.has_value());

  // From every other kind the Motif starts from its own defaults.
  for (const auto& row : kKinds) {
    // Zigzag is left out because even its default carries over: its width of 3.0 would replace the
    // Motif default of 4.0. The Motif row stays in and shows that switching a default Motif to its
    // own kind gives the default again.
    if (row.kind == StitchKind::Zigzag) continue;
    SCOPED_TRACE(row.name);
    EXPECT_EQ(switch_kind(default_style(row.kind), StitchKind::Motif),
              default_style(StitchKind::Motif));
  }
  // A Zigzag switched to anything else loses its values.
  EXPECT_EQ(switch_kind(StitchStyle{zz}, StitchKind::WideRun), default_style(StitchKind::WideRun));
  // Switching to the kind already held is a reset, not a no-op: the width goes from 6.0 back to
  // 3.0 and the spacing from 0.8 to 0.35.
  EXPECT_EQ(switch_kind(StitchStyle{zz}, StitchKind::Zigzag), default_style(StitchKind::Zigzag));
}

StitchStyle::Fill customised_fill() {
  StitchStyle::Fill f;
  f.use_inset = true;
  f.inset_mm = 2.5f;
  f.underlay.contour = true;
  f.underlay.tatami = true;
  f.cut_guide_ids = {7, 9};
  f.guide_id = 3;
  f.fill_rule = FillRule::NonZero;
  // Works without a null check because a default Fill holds Parallel. Both values set here differ
  // from Parallel's defaults, 0.3 and unset, so a value left behind by a switch would be noticed.
  auto& p = *f.algorithm.get_if<FillAlgorithm::Parallel>();
  p.spacing_mm = 0.9f;
  p.max_stitch_mm = 5.0f;
  return f;
}

TEST(StitchStyle, SwitchingFillTypeKeepsTheOtherFillFields) {
  auto f = customised_fill();
  switch_fill_algorithm(f, FillKind::Circular);
  const auto* c = f.algorithm.get_if<FillAlgorithm::Circular>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(*c, FillAlgorithm::Circular{});
  EXPECT_FLOAT_EQ(c->spacing_mm, 0.2f);
  EXPECT_FLOAT_EQ(c->stitch_mm, 3.0f);
  EXPECT_FALSE(c->min_stitch_mm || c->max_stitch_mm);
  EXPECT_TRUE(f.use_inset);
  EXPECT_FLOAT_EQ(f.inset_mm, 2.5f);
  EXPECT_TRUE(f.underlay.contour);
  EXPECT_TRUE(f.underlay.tatami);
  EXPECT_EQ(f.cut_guide_ids, (std::vector<std::uint32_t>{7, 9}));
  EXPECT_EQ(f.guide_id, 3u);
  EXPECT_EQ(f.fill_rule, FillRule::NonZero);

  // Back to Parallel gives Parallel's defaults, not the old values.
  switch_fill_algorithm(f, FillKind::Parallel);
  // A default FillAlgorithm is Parallel, so this one comparison covers the kind and its values:
  // spacing is 0.3 again, not 0.9. The pointer c must not be used from here on, as the switch
  // replaced the Circular record it pointed to.
  EXPECT_EQ(f.algorithm, FillAlgorithm{});
}

TEST(StitchStyle, SwitchingToMeanderTurnsBothUnderlaysOff) {
  auto f = customised_fill();
  switch_fill_algorithm(f, FillKind::Meander);
  EXPECT_TRUE(f.algorithm.is<FillAlgorithm::Meander>());
  // Here the switch reaches outside the algorithm: both underlays were on in customised_fill, and
  // choosing Meander clears them, while the inset and the cut guides stay.
  EXPECT_FALSE(f.underlay.contour);
  EXPECT_FALSE(f.underlay.tatami);
  EXPECT_TRUE(f.use_inset);
  EXPECT_EQ(f.cut_guide_ids.size(), 2u);
}

TEST(StitchStyle, BlendGradientAngleFollowsParallelAndSatinFills) {
  struct Row {
    FillAlgorithm algorithm;
    float angle;
  };
  FillAlgorithm::Parallel par;  // 45 degrees
  FillAlgorithm::Satin sat;
  sat.angle_deg = 10.0f;
  FillAlgorithm::Meander mea;
  mea.angle_deg = 30.0f;  // not used: only Parallel and Satin rows carry over
  // The expected gradient angle is the row angle plus 90, which sets it square to the rows: 45
  // gives 135 and 10 gives 100. The other algorithms count as angle 0 and give 90, so Meander's 30
  // has no influence.
  const Row rows[] = {{par, 135.0f},
                      {sat, 100.0f},
                      {mea, 90.0f},
                      {FillAlgorithm::Circular{}, 90.0f},
                      {FillAlgorithm::Spiral{}, 90.0f}};
  const Rgb thread{12, 34, 56};
  const ColorSource src{5, "Navy", "Madeira"};
  for (const auto& row : rows) {
    StitchStyle::Fill f;
    f.algorithm = row.algorithm;
    auto g = default_fill_gradient(f, thread, src);
    SCOPED_TRACE(row.algorithm.index());
    EXPECT_FLOAT_EQ(g.angle_deg, row.angle);
    ASSERT_EQ(g.stops.size(), 2u);
    // The gradient starts in the thread's own colour, together with the source it came from, and
    // ends in white, which has no source.
    EXPECT_EQ(g.stops[0], (GradientStop{0.0f, thread, src}));
    EXPECT_EQ(g.stops[1], (GradientStop{1.0f, Rgb{255, 255, 255}, std::nullopt}));
    EXPECT_EQ(g.shape, GradientShape::Linear);
    EXPECT_FLOAT_EQ(g.blend, 1.0f);
  }
}

TEST(StitchStyle, CopiesOwnEverythingButShareMotifObjects) {
  auto parts = std::make_shared<std::vector<DesignObject>>(2);
  SatinMotif motif;
  motif.name = "Leaf";
  motif.length_mm = 8.0f;
  motif.width_mm = 4.0f;
  motif.objects = parts;
  StitchStyle::SatinColumn sc;
  sc.motif = motif;
  sc.pattern = SatinPattern{"Rope", {0.5f, -0.5f}, 1};

  DesignObject a;
  a.stitch_style = sc;
  // Counted after a is filled, so parts, motif, sc and a are already in the number and the copy b
  // adds exactly one more. A deep copy of the list would leave the count unchanged.
  const long holders = parts.use_count();
  DesignObject b = a;
  ASSERT_EQ(a, b);

  auto& bm = *b.stitch_style.get_if<StitchStyle::SatinColumn>()->motif;
  const auto& am = *a.stitch_style.get_if<StitchStyle::SatinColumn>()->motif;
  EXPECT_EQ(bm.objects.get(), am.objects.get());  // one shared list
  EXPECT_EQ(parts.use_count(), holders + 1);

  // Placement values and pattern offsets belong to each copy: changing them through b must not
  // reach a, whose offsets stay at two.
  bm.length_scale = 2.0f;
  bm.flip = true;
  b.stitch_style.get_if<StitchStyle::SatinColumn>()->pattern->offsets.push_back(1.0f);
  EXPECT_FLOAT_EQ(am.length_scale, 1.0f);
  EXPECT_FALSE(am.flip);
  EXPECT_EQ(a.stitch_style.get_if<StitchStyle::SatinColumn>()->pattern->offsets.size(), 2u);
  EXPECT_NE(a.stitch_style, b.stitch_style);
}

TEST(StitchStyle, SatinMotifPlacementDefaults) {
  SatinMotif m;
  EXPECT_FLOAT_EQ(m.length_scale, 1.0f);
  EXPECT_FLOAT_EQ(m.spacing_mm, 0.0f);
  EXPECT_EQ(m.fit, MotifFit::Proportional);
  EXPECT_FALSE(m.flip || m.alternate || m.base_satin);
  EXPECT_TRUE(m.color_overrides.empty());
  // A new motif has no object list at all, which is not the same as an empty one.
  EXPECT_EQ(m.objects, nullptr);
}

TEST(StitchStyle, EqualityLooksAtKindAndValues) {
  StitchStyle running;
  StitchStyle bean = StitchStyle::Bean{};
  EXPECT_NE(running, bean);  // same spacing, other kind
  StitchStyle::Running r2;
  // redwork is disabled in both styles, yet its gap of 0.6 against 0.5 still makes them unequal:
  // equality does not skip the settings of an option that is off.
  r2.redwork.join_gap_mm = 0.6f;
  EXPECT_NE(running, StitchStyle{r2});
  StitchStyle::Fill f1, f2;
  // Equality reaches into the nested algorithm: 46 against the default 45 degrees is enough to
  // differ.
  f2.algorithm.get_if<FillAlgorithm::Parallel>()->angle_deg = 46.0f;
  EXPECT_NE(StitchStyle{f1}, StitchStyle{f2});
  EXPECT_EQ(StitchStyle{f1}, StitchStyle{StitchStyle::Fill{}});
}

}  // namespace
}  // namespace objects
