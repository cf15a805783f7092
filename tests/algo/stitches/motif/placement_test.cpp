/*
 * Lays small motifs along straight columns and checks where the copies land, in which color slot
 * and in what order. The helpers build on one another: running_object makes a part, make_motif
 * wraps parts in a motif, straight_rails gives the column, and place hands all of it to motif_run.
 * The placement tests walk a table of cases and compare the runs and colors that come back with
 * values worked out by hand. The last two tests call the color functions directly, because
 * motif_run relies on indices into the list of distinct colors.
 */
#include "algo/stitches/motif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "model/objects/thread_colors.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/zigzag.h"
#include "support/stitch_helpers.h"

using namespace stitches;
using objects::CubicSegment;
using objects::Rgb;
using objects::SlotColor;
using objects::Subpath;
using objects::Vec2;
using stitches_test::line;
using stitches_test::polyline_path;

namespace {

// The colors differ so that a list of slots shows which part each slot came from. kOwn belongs to
// no part: place passes it as the column's own color, so finding it in slot 0 means the base
// stitches got a slot.
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kBlue{0, 0, 200};
constexpr Rgb kGreen{0, 150, 0};
constexpr Rgb kYellow{230, 220, 0};
constexpr Rgb kOwn{10, 10, 10};

// The path is open and no color source is set, so tests that care about sources must add one
// themselves.
objects::DesignObject running_object(std::uint32_t id, const std::vector<Vec2>& pts, Rgb color, float spacing = 1.0f) {
  objects::DesignObject o = objects::new_object(id, "part");
  o.subpaths = {polyline_path(pts, false)};
  objects::StitchStyle::Running r;
  r.spacing_mm = spacing;
  o.stitch_style = r;
  o.thread_color = color;
  return o;
}

// The default size of 10 x 5 mm gives scale 1 on a 5 mm wide column, so motif coordinates can be
// read straight off as design coordinates there. The object list is shared and const, so copying a
// motif into a case table does not duplicate its parts.
objects::SatinMotif make_motif(std::vector<objects::DesignObject> objs, float length = 10, float width = 5) {
  objects::SatinMotif m;
  m.name = "test";
  m.length_mm = length;
  m.width_mm = width;
  m.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::move(objs));
  return m;
}

// Rails of a straight column from x = 0 to `length`, `width` wide.
struct Rails {
  std::vector<CubicSegment> a, b;
};
// Rail A lies on y = 0 and rail B on y = width, so the y of a placed point is its distance from
// rail A.
Rails straight_rails(float length, float width) { return {{line({0, 0}, {length, 0})}, {line({0, width}, {length, width})}}; }

// The base is taken by value and moved on to motif_run, so a caller can use its own vector again
// for the next case.
MotifOutput place(const Rails& rails, const objects::SatinMotif& motif, std::vector<stitches::Run> base = {}) {
  MotifLimits limits;
  return motif_run(rails.a, rails.b, motif, std::move(base), {kOwn, std::nullopt}, limits);
}

struct CopyCase {
  const char* name;
  float column_length, column_width;
  float spacing_mm, length_scale;
  std::size_t copies;
  float copy_length;
  float gap;
};

// A motif of 10 x 5 mm whose one object runs along its middle: every copy
// is one run from the copy's start to its end.
TEST(MotifPlacement, CopiesFillTheColumnExactly) {
  // A copy's natural length is the motif length times column width over motif width, times the
  // length scale: 10 * 10 / 5 = 20 mm on the 10 mm wide column. The column divided by that length,
  // rounded, gives the count, but at least one: 3 / 10 rounds to 0 and still sews one copy. The
  // copies then stretch to fill the column. With gaps, 9 copies have 8 gaps between them, so 100 -
  // 16 = 84 mm is shared out at 9.33 mm each.
  const std::vector<CopyCase> cases = {
      {"100 mm column: 10 copies of 10 mm", 100, 5, 0, 1, 10, 10, 0},
      {"104 mm: 10 copies of 10.4 mm", 104, 5, 0, 1, 10, 10.4f, 0},
      {"3 mm: one copy squeezed to 3 mm", 3, 5, 0, 1, 1, 3, 0},
      {"10 mm wide: copies twice as long", 100, 10, 0, 1, 5, 20, 0},
      {"2 mm gaps: 102 / 12 = 8.5 gives 9 copies", 100, 5, 2, 1, 9, (100.0f - 16.0f) / 9.0f, 2},
      {"length scale 2", 100, 5, 0, 2, 5, 20, 0},
      {"length scale clamped to 10", 100, 5, 0, 50, 1, 100, 0},
  };
  for (const CopyCase& c : cases) {
    objects::SatinMotif motif = make_motif({running_object(1, {{0, 2.5f}, {10, 2.5f}}, kRed)});
    motif.spacing_mm = c.spacing_mm;
    motif.length_scale = c.length_scale;
    const MotifOutput out = place(straight_rails(c.column_length, c.column_width), motif);
    ASSERT_EQ(out.runs.size(), c.copies) << c.name;
    for (std::size_t k = 0; k < out.runs.size(); ++k) {
      // A gap follows each copy but the last. In the 2 mm case copy 1 starts at 11.33 and copy 8
      // at 90.67, so copy 8 ends at 100, the column's end.
      const float start = static_cast<float>(k) * (c.copy_length + c.gap);
      EXPECT_NEAR(out.runs[k].points.front().x, start, 0.05f) << c.name << " copy " << k;
      EXPECT_NEAR(out.runs[k].points.back().x, start + c.copy_length, 0.05f) << c.name << " copy " << k;
      // The part lies at y = 2.5 of a 5 mm wide motif, so it must stay halfway across whatever the
      // column's width, at y = 5 on the 10 mm one.
      EXPECT_NEAR(out.runs[k].points.front().y, c.column_width * 0.5f, 1e-3f) << c.name;
      EXPECT_EQ(out.runs[k].color_slot, 0u) << c.name;
      EXPECT_FALSE(out.runs[k].connected) << c.name;
    }
  }
}

TEST(MotifPlacement, FlipAndAlternateMirrorCopiesAcrossTheColumn) {
  struct Case {
    const char* name;
    bool flip, alternate;
    std::vector<float> ys;  // of each copy's line, drawn 1 mm above rail A
  };
  // Mirroring takes y = 1 to 5 - 1 = 4. Flip and alternate cancel out where both apply: with both
  // set, copy 0 is only flipped and sits at 4, while copy 1 is turned twice and is back at 1.
  const std::vector<Case> cases = {
      {"plain", false, false, {1, 1, 1, 1}},
      {"flip", true, false, {4, 4, 4, 4}},
      {"alternate: copies 1 and 3", false, true, {1, 4, 1, 4}},
      {"both: copies 0 and 2", true, true, {4, 1, 4, 1}},
  };
  for (const Case& c : cases) {
    objects::SatinMotif motif = make_motif({running_object(1, {{0, 1}, {10, 1}}, kRed)});
    motif.flip = c.flip;
    motif.alternate = c.alternate;
    const MotifOutput out = place(straight_rails(40, 5), motif);
    // The loop below indexes the runs by the expected count, so a wrong count has to end the test
    // here.
    ASSERT_EQ(out.runs.size(), c.ys.size()) << c.name;
    for (std::size_t k = 0; k < c.ys.size(); ++k) EXPECT_NEAR(out.runs[k].points[0].y, c.ys[k], 1e-3f) << c.name << " " << k;
  }
}

// The slot color and the x of the first point of each run, in sewing order.
std::vector<std::pair<std::uint64_t, float>> slots_and_starts(const MotifOutput& out) {
  std::vector<std::pair<std::uint64_t, float>> v;
  // A run without a slot shows up as 99, which no case expects, so it fails the comparison.
  // Rounding x leaves whole numbers that can be compared exactly.
  for (const stitches::Run& r : out.runs) v.push_back({r.color_slot.value_or(99), std::round(r.points.front().x)});
  return v;
}

TEST(MotifPlacement, EachColorIsSewnForAllCopiesBeforeTheNext) {
  // The hidden part and the guide have colors of their own, so either would show as an extra slot
  // if it were counted.
  auto hidden = running_object(5, {{0, 3}, {10, 3}}, kGreen);
  hidden.visible = false;
  auto guide = running_object(6, {{0, 3}, {10, 3}}, kYellow);
  guide.stitch_style = objects::StitchStyle::Guide{};
  const std::vector<objects::DesignObject> red_blue_red = {running_object(1, {{0, 1}, {10, 1}}, kRed),
                                                           running_object(2, {{0, 2}, {10, 2}}, kBlue),
                                                           running_object(3, {{0, 3}, {10, 3}}, kRed)};
  struct Case {
    const char* name;
    std::vector<objects::DesignObject> objects;
    // Indexed by distinct color, not by object or slot: red is 0 and blue is 1, although red,
    // blue, red fills three slots. An empty entry keeps the motif's color.
    std::vector<std::optional<SlotColor>> overrides;
    bool base;
    std::vector<Rgb> slots;
    std::vector<std::pair<std::uint64_t, float>> runs;
  };
  // The 20 mm column holds two copies, starting at 0 and 10. A part is sewn on both copies before
  // the next part begins. Red coming back after blue opens a third slot, since reusing slot 0
  // would change the sewing order.
  const std::vector<Case> cases = {
      {"red, blue, red: three slots", red_blue_red, {}, false, {kRed, kBlue, kRed},
       {{0, 0}, {0, 10}, {1, 0}, {1, 10}, {2, 0}, {2, 10}}},
      {"with a base: the object's color first", red_blue_red, {}, true, {kOwn, kRed, kBlue, kRed},
       {{0, 0}, {1, 0}, {1, 10}, {2, 0}, {2, 10}, {3, 0}, {3, 10}}},
      {"override of color 1 changes the blue part only", red_blue_red, {std::nullopt, SlotColor{kYellow, std::nullopt}}, false,
       {kRed, kYellow, kRed}, {{0, 0}, {0, 10}, {1, 0}, {1, 10}, {2, 0}, {2, 10}}},
      {"hidden objects and guides neither sewn nor counted",
       {running_object(1, {{0, 1}, {10, 1}}, kRed), hidden, guide, running_object(2, {{0, 2}, {10, 2}}, kBlue)}, {}, false,
       {kRed, kBlue}, {{0, 0}, {0, 10}, {1, 0}, {1, 10}}},
  };
  for (const Case& c : cases) {
    objects::SatinMotif motif = make_motif(c.objects);
    motif.color_overrides = c.overrides;
    std::vector<stitches::Run> base;
    // The base run carries no slot of its own. It is expected in slot 0 with kOwn, which moves the
    // motif's parts up to slots 1 to 3.
    if (c.base) {
      stitches::Run r;
      r.points = {{0, 0}, {20, 5}};
      r.kind = RunKind::Zigzag;
      base.push_back(r);
    }
    const MotifOutput out = place(straight_rails(20, 5), motif, base);
    std::vector<Rgb> slots;
    for (const SlotColor& s : out.colors) slots.push_back(s.color);
    EXPECT_EQ(slots, c.slots) << c.name;
    EXPECT_EQ(slots_and_starts(out), c.runs) << c.name;
  }
}

TEST(MotifPlacement, DegenerateMotifsOrColumnsSewOnlyTheBase) {
  stitches::Run base_run;
  base_run.points = {{0, 0}, {5, 5}};
  base_run.kind = RunKind::Zigzag;
  const auto obj = running_object(1, {{0, 1}, {10, 1}}, kRed);
  struct Case {
    const char* name;
    objects::SatinMotif motif;
    Rails rails;
  };
  // Each case leaves no usable scale along or across the column. NaN needs its own case because it
  // compares false with everything, so a plain check for width <= 0 would let it through. The last
  // column has a width above zero that still counts as none.
  const std::vector<Case> cases = {
      {"motif length 0", make_motif({obj}, 0, 5), straight_rails(50, 5)},
      {"motif width 0", make_motif({obj}, 10, 0), straight_rails(50, 5)},
      {"motif width NaN", make_motif({obj}, 10, std::numeric_limits<float>::quiet_NaN()), straight_rails(50, 5)},
      {"no second rail", make_motif({obj}), {{line({0, 0}, {50, 0})}, {}}},
      {"column 0.00005 mm wide", make_motif({obj}), straight_rails(50, 0.00005f)},
  };
  for (const Case& c : cases) {
    // Without a base nothing may be sewn; with one, that single run must come back in slot 0 with
    // the object's color.
    for (const bool with_base : {false, true}) {
      const MotifOutput out = place(c.rails, c.motif, with_base ? std::vector<stitches::Run>{base_run} : std::vector<stitches::Run>{});
      ASSERT_EQ(out.runs.size(), with_base ? 1u : 0u) << c.name;
      if (with_base) {
        EXPECT_EQ(out.runs[0].color_slot, 0u) << c.name;
        ASSERT_EQ(out.colors.size(), 1u) << c.name;
        EXPECT_EQ(out.colors[0].color, kOwn) << c.name;
      }
    }
  }
}

TEST(MotifPlacement, PartColorFallsBackToTheMotifsOwnThenBlack) {
  const std::vector<SlotColor> distinct = {{kRed, std::nullopt}, {kBlue, objects::ColorSource{7, "Blue", "Pal"}}};
  const std::vector<std::optional<SlotColor>> overrides = {std::nullopt, SlotColor{kYellow, std::nullopt}};
  // Index 0 has an empty override and falls back to the distinct color, index 1 takes the
  // override, and index 2 lies past the end of both lists and yields a default SlotColor.
  EXPECT_EQ(motif_part_colour(overrides, distinct, 0).color, kRed);
  EXPECT_EQ(motif_part_colour(overrides, distinct, 1).color, kYellow);
  // Compares the whole SlotColor, so the color source has to survive the fallback as well.
  EXPECT_EQ(motif_part_colour({}, distinct, 1), distinct[1]);
  EXPECT_EQ(motif_part_colour(overrides, distinct, 2), SlotColor{});
}

TEST(MotifPlacement, DistinctColorsKeepTheFirstSource) {
  auto a = running_object(1, {{0, 0}, {1, 0}}, kRed);
  a.thread_color_source = objects::ColorSource{1, "Red", "A"};
  auto b = running_object(2, {{0, 0}, {1, 0}}, kRed);
  b.thread_color_source = objects::ColorSource{2, "Other red", "B"};
  auto stop = running_object(3, {{0, 0}, {1, 0}}, kGreen);
  stop.stitch_style = objects::StitchStyle::Stop{};
  // The two reds merge by RGB value although their sources differ, and the stop's green is left
  // out, so four objects give two colors in object order.
  const auto colors = objects::distinct_thread_colours({a, b, stop, running_object(4, {{0, 0}, {1, 0}}, kBlue)});
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors[0].source, a.thread_color_source);
  EXPECT_EQ(colors[1].color, kBlue);
}

}  // namespace
