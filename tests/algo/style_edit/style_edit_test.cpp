/*
 * Checks the editing rules, labels and notes of the style editor by calling its free functions on
 * small hand-built values, with no window or shared fixture state. The editing calls change the
 * caller's value in place, and several return whether anything really changed, so cases check both
 * the answer and the value left behind. Within a case the steps often build on each other, for
 * example a repeated call that must now report no change, so their order matters. The last
 * sections split an appliqué inside an object list, where ids, selection and branch groups must
 * stay consistent with the objects.
 */
#include "algo/style_edit/style_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/objects/object.h"
#include "model/objects/object_list.h"

namespace style_edit {
namespace {

using objects::GradientStop;
using objects::Rgb;
using objects::SatinPattern;

// ---- Needle drops -------------------------------------------------------

TEST(NeedleDrops, TypedDropsSnapToHalvesAwayFromZero) {
  // A drop snaps to the nearest half, with ties going away from zero, and is then held within -20
  // to 20. For example 1.3 doubles to 2.6, rounds to 3 and halves to 1.5, while -0.25 doubles to
  // -0.5 and rounds out to -1, giving -0.5.
  const struct {
    float typed, stored;
  } rows[] = {{1.3f, 1.5f}, {-0.25f, -0.5f}, {0.2f, 0.0f}, {0.25f, 0.5f}, {-1.7f, -1.5f}, {25.0f, 20.0f}, {-33.0f, -20.0f}};
  // Exact comparison is fine here because multiples of a half have an exact float form.
  for (const auto& r : rows) EXPECT_EQ(snap_drop(r.typed), r.stored) << r.typed;
}

// Even indices belong to rail 1 and odd ones to rail 2. Successive drops on a rail are one step
// apart before offsets, so offsets 0 and 1 on rail 1 cancel that step and put both in one hole,
// while 0 and 0.5 leave a gap of 0.5, which is still accepted.
TEST(NeedleDrops, SharedHoleCheckLooksAtEachRailWithinOneCycle) {
  const struct {
    std::vector<float> offsets;
    std::uint32_t repeat;
    bool warns;
  } rows[] = {
      {{0, 0}, 1, false},           // one drop per rail: no gap at all
      {{0, 0, 0.5f, 0}, 1, false},  // rail 1's drops exactly 0.5 apart
      {{0, 0, 1, 0}, 1, true},      // both of rail 1's drops on one spot
      {{0, 2, 2, 0}, 1, false},     // Crossover
      {{0, 1, 2, 3}, 1, false},     // Ripple
      {{}, 1, false},
  };
  for (const auto& r : rows) {
    SatinPattern p{"p", r.offsets, r.repeat};
    EXPECT_EQ(drops_share_hole(p), r.warns) << ::testing::PrintToString(r.offsets);
  }
}

// Offsets are centred before the largest is taken. 0, 2, 2, 0 centres to -1, 1, 1, -1, and twice 1
// times the 0.4 mm spacing gives 0.8 mm.
TEST(NeedleDrops, FadeNoteNamesTwiceTheLargestCentredOffset) {
  SatinPattern crossover{"Crossover", {0, 2, 2, 0}, 1};
  EXPECT_FLOAT_EQ(fade_length_mm(crossover, 0.4f), 0.8f);
  EXPECT_EQ(fade_note(crossover, 0.4f, false), "Fades in over the first 0.8 mm and out over the last.");
  // The flag changes only the wording; the length stays the same.
  EXPECT_EQ(fade_note(crossover, 0.4f, true),
            "Fades out over 0.8 mm into each end and either side of every sharp corner.");
  // A single drop centres to zero, so there is nothing to fade and the note is empty.
  SatinPattern plain{"Plain", {0}, 1};
  EXPECT_EQ(fade_note(plain, 0.4f, false), "");
}

// The name tells the user whether the drops are still those of a named pattern. Repeating a
// pattern does not alter its drops, so only an edit to the drops themselves makes it Custom.
TEST(NeedleDrops, EditsRenameToCustomButARepeatChangeKeepsTheName) {
  SatinPattern p{"Crossover", {0, 2, 2, 0}, 1};
  EXPECT_TRUE(apply_drop_edits(p, DropEdits{3, {}, false, false}));
  EXPECT_EQ(p.name, "Crossover");
  EXPECT_EQ(p.repeat, 3u);
  // The repeat is already 3, so the same edit reports no change.
  EXPECT_FALSE(apply_drop_edits(p, DropEdits{3, {}, false, false}));

  // Typed values pass through the same snapping as above, so 1.3 at index 1 is stored as 1.5.
  EXPECT_TRUE(apply_drop_edits(p, DropEdits{std::nullopt, {{1, 1.3f}}, false, false}));
  EXPECT_EQ(p.name, "Custom");
  EXPECT_EQ(p.offsets, (std::vector<float>{0, 1.5f, 2, 0}));
}

// A pattern keeps at least one drop and at most kMaxDrops. A refused edit must leave the name
// alone too, or a dead button would turn the pattern into a Custom one.
TEST(NeedleDrops, AddAndRemoveStopAtTheirLimitsJudgedBeforeEitherActs) {
  SatinPattern one{"x", {1.0f}, 1};
  EXPECT_FALSE(apply_drop_edits(one, DropEdits{std::nullopt, {}, false, true}));
  EXPECT_EQ(one.offsets.size(), 1u);
  EXPECT_EQ(one.name, "x");

  // Both pressed on one drop: the add happens, the remove was disabled.
  EXPECT_TRUE(apply_drop_edits(one, DropEdits{std::nullopt, {}, true, true}));
  // The added drop goes at the end with offset 0. Had the remove been judged after the add, two
  // drops would have allowed it and the list would be back to one.
  EXPECT_EQ(one.offsets, (std::vector<float>{1.0f, 0.0f}));

  // At the upper limit the roles swap: adding is refused and removing works.
  SatinPattern full{"y", std::vector<float>(kMaxDrops, 0.0f), 1};
  EXPECT_FALSE(apply_drop_edits(full, DropEdits{std::nullopt, {}, true, false}));
  EXPECT_EQ(full.offsets.size(), kMaxDrops);
  EXPECT_TRUE(apply_drop_edits(full, DropEdits{std::nullopt, {}, false, true}));
  EXPECT_EQ(full.offsets.size(), kMaxDrops - 1);
}

TEST(NeedleDrops, HoverTextCountsFromOneAndAlternatesRails) {
  EXPECT_EQ(drop_hover_text(0), "Drop 1 (rail 1)");
  EXPECT_EQ(drop_hover_text(3), "Drop 4 (rail 2)");
}

// ---- Satin pattern picker -----------------------------------------------

TEST(SatinPicker, OffsetsTextWritesWholeNumbersBare) {
  // The last two values probe the formatting: -2.00001 is close enough to a whole number to lose
  // its decimals, and 0.25 sits exactly between two one-decimal texts and comes out as 0.2.
  const float o[] = {0.0f, 1.5f, 3.0f, -2.00001f, 0.25f};
  EXPECT_EQ(offsets_text(o), "0, 1.5, 3, -2, 0.2");
}

// Entry 0 stands for having no pattern, and the flag picks its zigzag or satin wording. A pattern
// is matched to the list by its offsets, not its name, and one that matches nothing gets an extra
// entry at the end.
TEST(SatinPicker, EntriesSelectByOffsetsAndListAForeignPatternLast) {
  auto plain = satin_entries(std::nullopt, true);
  ASSERT_EQ(plain.size(), 7u);
  EXPECT_TRUE(plain[0].selected);
  EXPECT_EQ(plain[0].detail, "Plain zigzag");
  EXPECT_EQ(satin_entries(std::nullopt, false)[0].detail, "Plain satin");

  // Same drops as Lattice under another name: Lattice is selected, no extra.
  auto renamed = satin_entries(SatinPattern{"Mine", {0, 6, 6, 0}, 1}, false);
  ASSERT_EQ(renamed.size(), 7u);
  EXPECT_TRUE(renamed[3].selected);
  EXPECT_EQ(renamed[3].display_name, "Lattice");
  EXPECT_EQ(renamed[3].detail, "Offsets 0, 6, 6, 0");

  // Empty offsets match no listed pattern, so this one becomes the eighth entry. Its detail text
  // keeps the trailing space because no numbers follow.
  auto custom = satin_entries(SatinPattern{"Custom", {}, 1}, false);
  ASSERT_EQ(custom.size(), 8u);
  EXPECT_EQ(custom.back().kind, SatinEntryKind::Current);
  EXPECT_EQ(custom.back().display_name, "Custom");
  EXPECT_EQ(custom.back().detail, "Offsets ");
  // The extra entry must take over the selection, not add a second one.
  int selected = 0;
  for (const auto& e : custom) selected += e.selected ? 1 : 0;
  EXPECT_EQ(selected, 1);
}

TEST(SatinPicker, PickingKeepsTheRepeatAndReportsRealChangesOnly) {
  std::optional<SatinPattern> p = SatinPattern{"Mine", {0, 6, 6, 0}, 3};
  auto entries = satin_entries(p, false);
  // The header shows the pattern's own name, even though the list marks Lattice as selected.
  EXPECT_EQ(satin_header_label(p), "Mine ×3");
  EXPECT_TRUE(pick_satin_entry(p, entries[3]));  // renamed to the built-in's name
  EXPECT_EQ(p->name, "Lattice");
  EXPECT_EQ(p->repeat, 3u);
  // Name and drops now both agree with the entry, so picking it again changes nothing.
  EXPECT_FALSE(pick_satin_entry(p, satin_entries(p, false)[3]));

  std::optional<SatinPattern> none;
  // Choosing the plain entry when no pattern is set is no change either.
  EXPECT_FALSE(pick_satin_entry(none, satin_entries(none, true)[0]));
  EXPECT_EQ(satin_header_label(none), "None");

  std::optional<SatinPattern> cur = SatinPattern{"Custom", {1, 2}, 1};
  const auto before = cur;
  // The extra entry only shows what is already set, so picking it leaves the pattern as it was.
  EXPECT_FALSE(pick_satin_entry(cur, satin_entries(cur, true).back()));
  EXPECT_EQ(cur, before);
}

// ---- Gradient stops -----------------------------------------------------

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// Each position becomes 1 minus itself and the order flips, which keeps the list sorted: 0, 0.3, 1
// turns into 0, 0.7, 1. The selection follows its stop to index size - 1 - selected.
TEST(GradientStops, ReverseMirrorsPositionsAndKeepsTheSelectedStop) {
  std::vector<GradientStop> stops{{0.0f, kRed, {}}, {0.3f, kGreen, {}}, {1.0f, kBlue, {}}};
  std::size_t selected = 1;
  reverse_stops(stops, selected);
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0].color, kBlue);
  EXPECT_FLOAT_EQ(stops[0].pos, 0.0f);
  EXPECT_EQ(stops[1].color, kGreen);
  EXPECT_FLOAT_EQ(stops[1].pos, 0.7f);
  EXPECT_EQ(stops[2].color, kRed);
  EXPECT_FLOAT_EQ(stops[2].pos, 1.0f);
  EXPECT_EQ(selected, 1u);

  // The last stop (red) comes first and stays selected.
  std::size_t last = 2;
  reverse_stops(stops, last);
  EXPECT_EQ(last, 0u);
  EXPECT_EQ(stops[last].color, kRed);
}

// The new stop goes halfway to the next stop and becomes the selected one. The last stop has no
// next, so the gap before it is used: selecting index 2 gives (0.5 + 1) / 2 = 0.75, the same place
// as selecting index 1.
TEST(GradientStops, PlusAddsAMidpointBesideTheSelectedStop) {
  const std::vector<GradientStop> base{{0.0f, kRed, {}}, {0.5f, kGreen, {}}, {1.0f, kBlue, {}}};
  const struct {
    std::size_t selected;
    float new_pos;
    std::size_t new_index;
  } rows[] = {{1, 0.75f, 2}, {2, 0.75f, 2}, {0, 0.25f, 1}};
  for (const auto& r : rows) {
    auto stops = base;
    std::size_t sel = r.selected;
    add_stop_beside(stops, sel);
    ASSERT_EQ(stops.size(), 4u);
    EXPECT_EQ(sel, r.new_index);
    EXPECT_FLOAT_EQ(stops[sel].pos, r.new_pos);
    // A blended colour comes from no single thread, so the stop carries no source.
    EXPECT_FALSE(stops[sel].source.has_value());
    for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_LE(stops[i - 1].pos, stops[i].pos);
  }
  // Coloured as the ramp is there: halfway from green to blue.
  auto stops = base;
  std::size_t sel = 1;
  add_stop_beside(stops, sel);
  // Halfway between 255 and 0 is 127.5, which rounds up to 128 in both channels.
  EXPECT_EQ(stops[2].color, (Rgb{0, 128, 128}));

  // With no neighbour on either side the new stop lands on the same position, after the old one.
  std::vector<GradientStop> single{{0.4f, kRed, {}}};
  std::size_t s = 0;
  add_stop_beside(single, s);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_FLOAT_EQ(single[1].pos, 0.4f);
  EXPECT_EQ(s, 1u);
}

TEST(GradientStops, DoubleClickInsertsAfterEqualPositions) {
  std::vector<GradientStop> stops{{0.0f, kRed, {}}, {0.5f, kGreen, {}}, {1.0f, kBlue, {}}};
  std::size_t sel = 0;
  // A stop already sits at 0.5, so the new one goes behind it at index 2 and takes the ramp's
  // colour there, green.
  insert_stop_at(stops, 0.5f, sel);
  EXPECT_EQ(sel, 2u);
  EXPECT_EQ(stops[2].color, kGreen);
  // A position beyond the ramp is clamped to 1. It then follows the stop already at 1, which had
  // moved to index 3, and so lands at index 4.
  insert_stop_at(stops, 7.0f, sel);
  EXPECT_EQ(sel, 4u);
  EXPECT_FLOAT_EQ(stops[4].pos, 1.0f);
}

// A gradient needs two stops, so the second removal is refused. Removing the last stop would leave
// the selection past the end, hence it drops from 2 to 1.
TEST(GradientStops, MinusKeepsTwoStopsAndClampsTheSelection) {
  std::vector<GradientStop> stops{{0.0f, kRed, {}}, {0.5f, kGreen, {}}, {1.0f, kBlue, {}}};
  std::size_t sel = 2;
  EXPECT_TRUE(remove_stop(stops, sel));
  EXPECT_EQ(sel, 1u);
  EXPECT_EQ(stops[1].color, kGreen);
  EXPECT_FALSE(remove_stop(stops, sel));
  EXPECT_EQ(stops.size(), 2u);
}

// Limiting a drag to the neighbours' positions keeps the list sorted without reordering, so the
// dragged stop's index stays valid. 0.95 stops at the blue stop's 0.8.
TEST(GradientStops, DraggingHoldsAStopBetweenItsNeighbours) {
  std::vector<GradientStop> stops{{0.0f, kRed, {}}, {0.5f, kGreen, {}}, {0.8f, kBlue, {}}};
  EXPECT_TRUE(move_stop(stops, 1, 0.95f));
  EXPECT_FLOAT_EQ(stops[1].pos, 0.8f);
  // This is clamped to 0.8 again, where the stop already is, so nothing changes.
  EXPECT_FALSE(move_stop(stops, 1, 0.80005f));
  EXPECT_TRUE(move_stop(stops, 0, -3.0f) == false);
  EXPECT_EQ(stops[1].color, kGreen);
  // An index past the end falls back to the last stop, and an empty list gives 0 instead of
  // wrapping below zero.
  EXPECT_EQ(clamp_stop_index(5, 3), 2u);
  EXPECT_EQ(clamp_stop_index(5, 0), 0u);
}

// The limit itself still counts as hard bands.
TEST(GradientStops, BlendNoteSwitchesAtOneThousandth) {
  EXPECT_EQ(blend_note(0.001f), "0 = hard bands. Each stop is sewn as its own thread.");
  EXPECT_EQ(blend_note(0.01f), "How far the colours interleave. Each stop is sewn as its own thread.");
}

// ---- Summaries, notes and small rules -----------------------------------

TEST(Underlay, SummaryJoinsTheOnesSwitchedOn) {
  objects::style::SatinUnderlaySettings s;
  EXPECT_EQ(satin_underlay_summary(s), "off");
  s.center_walk = true;
  // Zigzag and double zigzag exclude each other: switching one on clears the other, as the next
  // steps check in both directions.
  set_satin_double_zigzag(s, true);
  EXPECT_EQ(satin_underlay_summary(s), "Center walk + Double zigzag");
  set_satin_zigzag(s, true);
  EXPECT_FALSE(s.double_zigzag);
  set_satin_double_zigzag(s, true);
  EXPECT_FALSE(s.zigzag);
  objects::style::UnderlaySettings f;
  f.contour = true;
  f.tatami = true;
  EXPECT_EQ(fill_underlay_summary(f), "Contour + Tatami");
}

// The width is the gaps between lines, not the lines: 5 lines have 4 gaps, so 4 × 0.3 = 1.20 mm.
// With an even count no line lies on the path itself, which the note mentions.
TEST(WideRun, BandNoteAndRoundedCounts) {
  EXPECT_EQ(band_width_note(5, 0.3f), "Band width 1.20 mm");
  EXPECT_EQ(band_width_note(4, 0.3f), "Band width 0.90 mm · straddles the path");
  EXPECT_EQ(band_width_note(1, 0.3f), "Band width 0.00 mm");
  EXPECT_EQ(round_count(2.6f, 1, 64), 3u);
  // Halves round up, and the result is then held within the given limits, as the next two rows
  // show at each end.
  EXPECT_EQ(round_count(2.5f, 2, 8), 3u);
  EXPECT_EQ(round_count(90.0f, 1, 64), 64u);
  EXPECT_EQ(round_count(-4.0f, 1, 20), 1u);
}

// Alignment from -1 to 1 maps onto 0 to 100 percent: (0.5 + 1) × 50 = 75. Percentages out of range
// are clamped on the way back.
TEST(BandAlign, PercentRoundTrips) {
  EXPECT_FLOAT_EQ(align_percent(0.5f), 75.0f);
  EXPECT_FLOAT_EQ(align_from_percent(100.0f), 1.0f);
  EXPECT_FLOAT_EQ(align_from_percent(0.0f), -1.0f);
  EXPECT_FLOAT_EQ(align_from_percent(250.0f), 1.0f);
}

// An id may occur twice in the list. Removing only the first would leave the line cutting although
// its box is unticked.
TEST(CutLines, UntickingRemovesEveryOccurrence) {
  std::vector<std::uint32_t> ids{7, 3, 7};
  EXPECT_TRUE(set_cut_line(ids, 7, false));
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{3}));
  EXPECT_FALSE(set_cut_line(ids, 9, false));
  EXPECT_TRUE(set_cut_line(ids, 9, true));
  EXPECT_EQ(cut_lines_header(ids.size()), "Cut lines (2)");
  EXPECT_EQ(cut_lines_header(0), "Cut lines");
}

// Slots before the one being set are filled with empty entries. Clearing it drops all trailing
// empty entries, so a list without overrides ends up empty again.
TEST(MotifColours, OverridesGrowAndTrimTheirTail) {
  std::vector<std::optional<objects::SlotColor>> o;
  set_color_override(o, 2, objects::SlotColor{kRed, {}});
  ASSERT_EQ(o.size(), 3u);
  EXPECT_FALSE(o[0]);
  EXPECT_FALSE(o[1]);
  set_color_override(o, 2, std::nullopt);
  EXPECT_TRUE(o.empty());
}

TEST(MotifSummary, CountsVisibleSewingObjectsAndTheirColours) {
  auto obj = [](objects::StitchStyle s, Rgb c, bool visible) {
    objects::DesignObject o;
    o.stitch_style = std::move(s);
    o.thread_color = c;
    o.visible = visible;
    return o;
  };
  EXPECT_EQ(motif_summary_text({obj(objects::StitchStyle::Running{}, kRed, true),
                                obj(objects::StitchStyle::Fill{}, kRed, true),
                                obj(objects::StitchStyle::Zigzag{}, kRed, true)}),
            "3 objects · 1 colour");
  // A guide is not sewn and the second object is hidden, so neither they nor their colours count.
  EXPECT_EQ(motif_summary_text({obj(objects::StitchStyle::Guide{}, kRed, true),
                                obj(objects::StitchStyle::Running{}, kBlue, false)}),
            "0 objects · 0 colours");
  EXPECT_EQ(motif_summary_text({obj(objects::StitchStyle::Running{}, kGreen, true)}), "1 object · 1 colour");
}

// The answer depends on settings as well as on the kind: redwork takes the row away from a running
// stitch and the circular algorithm takes it from a fill, while a satin fill keeps it.
TEST(Markers, OnlyStylesThatTakeStartAndEndPointsShowTheRow) {
  using S = objects::StitchStyle;
  S::Running redwork;
  redwork.redwork.enabled = true;
  S::Fill circular;
  objects::switch_fill_algorithm(circular, objects::FillKind::Circular);
  S::Fill satin_fill;
  objects::switch_fill_algorithm(satin_fill, objects::FillKind::Satin);
  const struct {
    S style;
    bool shown;
  } rows[] = {
      {S::Running{}, true}, {S{redwork}, false}, {S::Zigzag{}, true},     {S::WideRun{}, true},
      {S::Fill{}, true},    {S{circular}, false}, {S{satin_fill}, true},  {S::SatinColumn{}, true},
      {S::Manual{}, false}, {S::Applique{}, false}, {S::Decorative{}, false}, {S::Motif{}, false},
      {S::Guide{}, false},  {S::Stop{}, false},
  };
  for (const auto& r : rows) EXPECT_EQ(takes_start_end_points(r.style), r.shown) << r.style.kind_name();
}

TEST(Gradient, ToggleDisabledOnlyForRowlessFillsWithoutAGradient) {
  objects::style::Fill f;
  objects::switch_fill_algorithm(f, objects::FillKind::Spiral);
  EXPECT_FALSE(gradient_toggle_enabled(f));
  // Once a gradient is present the toggle has to work even for a spiral fill, otherwise it could
  // not be switched off.
  f.gradient = objects::FillGradient{};
  EXPECT_TRUE(gradient_toggle_enabled(f));
}

// 5 xor 3 is 6. Equal halves cancel to zero, and then the default seed stands in; the negative
// reading gives that default as well.
TEST(Reseed, SeedIsTheXorOfTheClockHalvesAndNeverZero) {
  EXPECT_EQ(seed_from_clock(0x0000000500000003ll), 6u);
  EXPECT_EQ(seed_from_clock(0x1234567812345678ll), objects::kNewObjectSeed);
  EXPECT_EQ(seed_from_clock(-5), objects::kNewObjectSeed);
  // The real clock is read here, so only the non-zero rule can be checked.
  EXPECT_NE(new_random_seed(), 0u);
}

TEST(OpenPath, OnlyOpenSubpathsWithSegmentsCount) {
  objects::DesignObject o;
  objects::Subpath closed;
  closed.segments.push_back({});
  closed.closed = true;
  objects::Subpath empty_open;
  o.subpaths = {closed, empty_open};
  EXPECT_FALSE(has_open_subpath(o));
  objects::Subpath open;
  open.segments.push_back({});
  o.subpaths.push_back(open);
  // A second open subpath makes no difference; one is enough.
  o.subpaths.push_back(open);
  EXPECT_TRUE(has_open_subpath(o));
}

// ---- Appliqué split ----------------------------------------------------

objects::ObjectList applique_list(bool tackdown) {
  // The patch sits between two neighbours so that its place in the list can be checked. It shares
  // a branch group with object 3, and its first anchor has a width and an easing, to show which
  // components keep node settings.
  objects::ObjectList list;
  objects::StitchStyle::Applique a;
  a.tackdown = tackdown;
  a.tackdown_spacing_mm = 0.1f;
  a.border_width_mm = 4.0f;
  a.placement_spacing_mm = 1.5f;
  auto add = [&](std::uint32_t id, objects::StitchStyle s, const char* name) {
    objects::DesignObject o;
    o.id = id;
    o.name = name;
    o.stitch_style = std::move(s);
    o.thread_color = Rgb{10, 20, 30};
    objects::Subpath sp;
    sp.segments.push_back({});
    sp.node_modes = {objects::NodeMode::Smooth, objects::NodeMode::Smooth};
    sp.anchor_props = {objects::NodeProps{2.0f, {}, objects::NodeInterp::Ease}, objects::NodeProps{}};
    sp.meta_nodes.push_back({});
    o.subpaths = {sp};
    list.objects.push_back(std::move(o));
  };
  add(1, objects::StitchStyle::Running{}, "Front");
  add(2, objects::StitchStyle{a}, "Patch");
  add(3, objects::StitchStyle::Running{}, "Back");
  // New objects take their ids from here, so the components become 10, 11 and 12.
  list.next_id = 10;
  list.selected = {2};
  objects::BranchGroup g;
  g.member_ids = {2, 3};
  list.branch_groups.push_back(g);
  return list;
}

// The list runs from front to back, so the placement line, which an appliqué sews first, is the
// last of the components. Without a tackdown the other two simply close up.
TEST(AppliqueSplit, ComponentsTakeThePatchsPlaceInSewingOrder) {
  const struct {
    bool tackdown;
    std::vector<std::string> names;
  } rows[] = {{true, {"Patch Border", "Patch Tackdown", "Patch Placement"}}, {false, {"Patch Border", "Patch Placement"}}};
  for (const auto& r : rows) {
    auto list = applique_list(r.tackdown);
    ASSERT_TRUE(split_applique(list));
    ASSERT_EQ(list.objects.size(), 2 + r.names.size());
    EXPECT_EQ(list.objects.front().name, "Front");
    EXPECT_EQ(list.objects.back().name, "Back");
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < r.names.size(); ++i) {
      const auto& o = list.objects[1 + i];
      EXPECT_EQ(o.name, r.names[i]);
      EXPECT_EQ(o.id, 10 + i);
      EXPECT_EQ(o.thread_color, (Rgb{10, 20, 30}));
      EXPECT_TRUE(o.stale);
      ids.push_back(o.id);
    }
    EXPECT_EQ(list.selected, ids);
    EXPECT_TRUE(list.node_selection.empty());
    // The group lost a member and, with one left, is gone.
    EXPECT_TRUE(list.branch_groups.empty());
    const auto* border = list.objects[1].stitch_style.get_if<objects::StitchStyle::Zigzag>();
    ASSERT_NE(border, nullptr);
    EXPECT_FLOAT_EQ(border->width_mm, 4.0f);
    EXPECT_EQ(list.objects[1].subpaths[0].anchor_props[0].width_mm, std::optional<float>(2.0f));
    // The placement is the last component, so its index depends on the row: 3 with a tackdown, 2
    // without.
    const auto* placement = list.objects[r.names.size()].stitch_style.get_if<objects::StitchStyle::Running>();
    ASSERT_NE(placement, nullptr);
    EXPECT_FLOAT_EQ(placement->spacing_mm, 1.5f);
    if (r.tackdown) {
      const auto& tack = list.objects[2];
      // The patch's tackdown spacing of 0.1 mm becomes 0.2 mm on the new object.
      EXPECT_FLOAT_EQ(tack.stitch_style.get_if<objects::StitchStyle::Zigzag>()->spacing_mm, 0.2f);
      // Unlike the border, the tackdown takes over no meta nodes or anchor settings, so a width
      // set for the border does not reshape it.
      EXPECT_TRUE(tack.subpaths[0].meta_nodes.empty());
      EXPECT_EQ(tack.subpaths[0].anchor_props[0], objects::NodeProps{});
    }
  }
}

// Object 1 is a running stitch, so the call must return false and leave the whole list equal to
// its copy, including the next id. An empty selection is refused too.
TEST(AppliqueSplit, NothingHappensWithoutAnAppliqueSelected) {
  auto list = applique_list(true);
  list.selected = {1};
  const auto before = list;
  EXPECT_FALSE(split_applique(list));
  EXPECT_EQ(list, before);
  list.selected = {};
  EXPECT_FALSE(split_applique(list));
}

TEST(PresetFamily, SatinColumnsStandAloneAndToolKindsHaveNone) {
  using K = objects::StitchKind;
  EXPECT_EQ(preset_family(K::SatinColumn), PresetFamily::Satin);
  for (K k : {K::Running, K::Bean, K::Zigzag, K::WideRun, K::Fill, K::Applique, K::Decorative, K::Motif})
    EXPECT_EQ(preset_family(k), PresetFamily::General);
  for (K k : {K::Guide, K::Stop, K::Manual}) EXPECT_EQ(preset_family(k), PresetFamily::None);
}

}  // namespace
}  // namespace style_edit
