// The conversion window's editing model: the knife, rungs, undo, the
// sections and the write-back of the ordered columns.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "app/windows/satin_modal/satin_modal.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

using satin_modal::KnifeCut;
using satin_modal::SatinConvertState;
using satin_modal::Vec2;
using objects::StitchStyle;

// A state opened on one filled object.
SatinConvertState opened_on(objects::DesignObject o) {
  o.stitch_style = StitchStyle::Fill{};
  const objects::ObjectList list = model_ops_test::list_of({o}, {o.id});
  SatinConvertState s;
  EXPECT_TRUE(satin_modal::open_for_primary(s, list));
  s.sections = satin_modal::compute_sections(s.outline, s.cuts);
  s.sections_dirty = false;
  return s;
}

// A 30 x 4 mm bar from (0, 0).
objects::DesignObject edit_bar() { return model_ops_test::object(7, {model_ops_test::poly({{0, 0}, {30, 0}, {30, 4}, {0, 4}}, true)}, "Bar"); }

// A Y: a 3 mm stem up to y = 0 and two 3 mm arms at 45 degrees from it.
objects::DesignObject edit_y() {
  return model_ops_test::object(
      9,
      {model_ops_test::poly({{-1.5f, -15}, {1.5f, -15}, {1.5f, 0}, {10.6f, 9.1f}, {8.5f, 11.2f}, {0, 2.7f},
                             {-8.5f, 11.2f}, {-10.6f, 9.1f}, {-1.5f, 0}},
                            true)},
      "Y");
}

Vec2 at_angle(float degrees, float length) {
  const double r = degrees * std::numbers::pi / 180.0;
  return {static_cast<float>(std::cos(r) * length), static_cast<float>(std::sin(r) * length)};
}

void knife(SatinConvertState& s, Vec2 a, Vec2 b, bool shift = false) {
  satin_modal::begin_cut(s, a);
  satin_modal::move_cut(s, b, shift);
  satin_modal::end_cut(s);
}

void draw_rung(SatinConvertState& s, Vec2 a, Vec2 b) {
  satin_modal::begin_rung_gesture(s, a, 0.01f);
  satin_modal::move_rung_gesture(s, b, false);
  satin_modal::end_rung_gesture(s);
}

TEST(SatinKnife, StrokesKeptAndDropped) {
  struct Case {
    const char* what;
    std::size_t cuts_before;
    Vec2 end;
    bool shift;
    std::size_t cuts_after;
    Vec2 stored_end;
  };
  const Case cases[] = {
      {"0.19 mm is dropped", 0, {0.19f, 0}, false, 0, {}},
      {"0.2 mm is kept", 0, {0.2f, 0}, false, 1, {0.2f, 0}},
      {"Shift stores 20 degrees as 15", 0, at_angle(20, 5), true, 1, at_angle(15, 5)},
      {"Shift stores 23 degrees as 30", 0, at_angle(23, 5), true, 1, at_angle(30, 5)},
      {"the 256th cut is kept", 255, {5, 0}, false, 256, {5, 0}},
      {"no 257th cut", 256, {5, 0}, false, 256, {}},
  };
  for (const Case& c : cases) {
    SatinConvertState s = opened_on(edit_bar());
    for (std::size_t i = 0; i < c.cuts_before; ++i) s.cuts.push_back({{0, 0}, {1, 1}});
    s.sections_dirty = false;
    knife(s, {0, 0}, c.end, c.shift);
    EXPECT_FALSE(s.knife_line) << c.what;
    ASSERT_EQ(s.cuts.size(), c.cuts_after) << c.what;
    EXPECT_EQ(s.sections_dirty, c.cuts_after != c.cuts_before) << c.what;
    if (c.cuts_after != c.cuts_before) {
      EXPECT_NEAR(s.cuts.back().end.x, c.stored_end.x, 1e-4f) << c.what;
      EXPECT_NEAR(s.cuts.back().end.y, c.stored_end.y, 1e-4f) << c.what;
    }
  }
}

TEST(SatinKnife, RightClickRemovesTheNearestCutTheEarlierOnATie) {
  SatinConvertState s = opened_on(edit_bar());
  s.cuts = {{{10, -1}, {10, 5}}, {{12, -1}, {12, 5}}, {{20, -1}, {20, 5}}};
  // Out of reach: nothing.
  satin_modal::remove_cut_near(s, {16, 2}, 1.0f);
  EXPECT_EQ(s.cuts.size(), 3u);
  // Equally far from the first two: the first goes.
  satin_modal::remove_cut_near(s, {11, 2}, 1.5f);
  ASSERT_EQ(s.cuts.size(), 2u);
  EXPECT_EQ(s.cuts[0].start.x, 12.0f);
  EXPECT_TRUE(s.sections_dirty);
}

TEST(SatinSections, CutsChopTheOutline) {
  struct Case {
    const char* what;
    std::vector<KnifeCut> cuts;
    std::size_t sections;
  };
  const Case cases[] = {
      {"no cut: one section", {}, 1},
      {"a zero-length cut makes no quad", {{{15, 2}, {15, 2}}}, 1},
      {"one cut across", {{{15, -1}, {15, 5}}}, 2},
      {"a cut that stops inside the bar", {{{15, -1}, {15, 1}}}, 1},
      {"two cuts across", {{{10, -1}, {10, 5}}, {{20, -1}, {20, 5}}}, 3},
  };
  const SatinConvertState s = opened_on(edit_bar());
  for (const Case& c : cases)
    EXPECT_EQ(satin_modal::compute_sections(s.outline, c.cuts).size(), c.sections) << c.what;
  EXPECT_TRUE(satin_modal::compute_sections({}, {}).empty());
}

TEST(SatinOpen, RefusedStylesAndThePreviewColour) {
  objects::DesignObject o = edit_bar();
  o.thread_color = {1, 2, 3};
  for (StitchStyle style : {StitchStyle{StitchStyle::Guide{}}, StitchStyle{StitchStyle::SatinColumn{}},
                            StitchStyle{StitchStyle::Manual{}}}) {
    o.stitch_style = style.clone();
    SatinConvertState s;
    EXPECT_FALSE(satin_modal::open_for_primary(s, model_ops_test::list_of({o}, {o.id})));
    EXPECT_FALSE(s.open);
  }
  // Nothing selected.
  SatinConvertState none;
  EXPECT_FALSE(satin_modal::open_for_primary(none, model_ops_test::list_of({o}, {})));
  // A fill with a two-stop gradient previews in its middle colour; with one
  // stop in the object's own.
  StitchStyle::Fill fill;
  fill.gradient = objects::FillGradient{};
  fill.gradient->stops = {{0.0f, {0, 0, 0}, std::nullopt}, {1.0f, {200, 100, 50}, std::nullopt}};
  o.stitch_style = fill;
  SatinConvertState s;
  ASSERT_TRUE(satin_modal::open_for_primary(s, model_ops_test::list_of({o}, {o.id})));
  EXPECT_EQ(s.thread_colour, (objects::Rgb{100, 50, 25}));
  EXPECT_EQ(s.pan, (Vec2{15, 2}));
  EXPECT_EQ(s.next_rung_serial, 1u);
  EXPECT_FLOAT_EQ(s.taper_floor_mm, 0.4f);
  fill.gradient->stops.resize(1);
  o.stitch_style = fill;
  ASSERT_TRUE(satin_modal::open_for_primary(s, model_ops_test::list_of({o}, {o.id})));
  EXPECT_EQ(s.thread_colour, (objects::Rgb{1, 2, 3}));
}

TEST(SatinRungs, TracedBarTakesDrawnRungsWithinItsLimits) {
  SatinConvertState s = opened_on(edit_bar());
  satin_modal::enter_rung_step(s);
  ASSERT_EQ(s.columns.size(), 1u);
  ASSERT_EQ(s.columns[0].rungs.size(), 2u);
  for (const auto& r : s.columns[0].rungs) EXPECT_EQ(r.serial, 0u);
  ASSERT_EQ(s.ordered_rails.size(), 1u);
  EXPECT_FALSE(s.columns[0].preview.stitches.empty());
  EXPECT_FALSE(satin_modal::can_undo(s));
  // Undo with only traced rungs takes nothing.
  s.undo_last();
  EXPECT_EQ(s.columns[0].rungs.size(), 2u);

  struct Case {
    const char* what;
    Vec2 a, b;
    std::size_t rungs_after;
  };
  const Case cases[] = {
      {"a rung across the middle", {15, -0.5f}, {15, 4.5f}, 3},
      {"a second one further on", {20, -0.5f}, {20.5f, 4.5f}, 4},
      {"shorter than 0.2 mm", {10, 2}, {10.1f, 2}, 4},
      {"centred in no column", {40, -0.5f}, {40, 4.5f}, 4},
  };
  for (const Case& c : cases) {
    draw_rung(s, c.a, c.b);
    EXPECT_EQ(s.columns[0].rungs.size(), c.rungs_after) << c.what;
  }
  // Rungs stay in order along the column, each drawn one with its serial.
  const auto& rungs = s.columns[0].rungs;
  EXPECT_NEAR(rungs[1].a.x, 15.0f, 0.05f);
  EXPECT_EQ(rungs[1].serial, 1u);
  EXPECT_EQ(rungs[2].serial, 2u);
  EXPECT_EQ(s.next_rung_serial, 3u);
  EXPECT_TRUE(s.columns[0].rails);

  // Undo takes the newest drawn rung first, then the older, never a traced one.
  ASSERT_TRUE(satin_modal::can_undo(s));
  s.undo_last();
  ASSERT_EQ(s.columns[0].rungs.size(), 3u);
  EXPECT_EQ(s.columns[0].rungs[1].serial, 1u);
  s.undo_last();
  EXPECT_EQ(s.columns[0].rungs.size(), 2u);
  EXPECT_FALSE(satin_modal::can_undo(s));
  s.undo_last();
  EXPECT_EQ(s.columns[0].rungs.size(), 2u);
}

TEST(SatinRungs, SixtyFifthRungIsRefused) {
  SatinConvertState s = opened_on(edit_bar());
  satin_modal::enter_rung_step(s);
  ASSERT_EQ(s.columns.size(), 1u);
  for (int i = 0; s.columns[0].rungs.size() < satin_modal::kMaxRungs && i < 200; ++i) {
    const float x = 1.5f + 0.42f * static_cast<float>(i);
    draw_rung(s, {x, -0.5f}, {x, 4.5f});
  }
  ASSERT_EQ(s.columns[0].rungs.size(), satin_modal::kMaxRungs);
  const std::uint32_t serial = s.next_rung_serial;
  draw_rung(s, {14.9f, -0.5f}, {14.9f, 4.5f});
  EXPECT_EQ(s.columns[0].rungs.size(), satin_modal::kMaxRungs);
  EXPECT_EQ(s.next_rung_serial, serial);
}

TEST(SatinRungs, RightClickRemovesInnerRungsOnlyAndHandlesSlideAlongTheirLoop) {
  SatinConvertState s = opened_on(edit_bar());
  satin_modal::enter_rung_step(s);
  ASSERT_EQ(s.columns.size(), 1u);
  draw_rung(s, {15, -0.5f}, {15, 4.5f});
  ASSERT_EQ(s.columns[0].rungs.size(), 3u);
  // An end rung stays.
  const Vec2 end_mid = (s.columns[0].rungs[0].a + s.columns[0].rungs[0].b) * 0.5f;
  satin_modal::remove_rung_near(s, end_mid, 0.5f);
  EXPECT_EQ(s.columns[0].rungs.size(), 3u);
  // Sliding the middle rung's end keeps it on the bar's edge.
  const Vec2 a = s.columns[0].rungs[1].a;
  satin_modal::begin_rung_gesture(s, a, 0.5f);
  ASSERT_TRUE(s.rung_drag && std::holds_alternative<satin_modal::HandleDrag>(*s.rung_drag));
  satin_modal::move_rung_gesture(s, {a.x + 2.0f, a.y < 2 ? -3.0f : 7.0f}, false);
  satin_modal::end_rung_gesture(s);
  EXPECT_NEAR(s.columns[0].rungs[1].a.x, a.x + 2.0f, 0.05f);
  EXPECT_NEAR(s.columns[0].rungs[1].a.y, a.y, 1e-3f);
  // The inner rung goes.
  satin_modal::remove_rung_near(s, {16, 2}, 1.5f);
  EXPECT_EQ(s.columns[0].rungs.size(), 2u);
}

// The Y cut twice at its fork: three sections, three columns, written so
// that the design sews them in the window's order.
TEST(SatinConvert, YCutTwiceAtTheForkGivesThreeColumnsInBadgeOrder) {
  objects::DesignObject y = edit_y();
  y.stitch_style = StitchStyle::Fill{};
  objects::ObjectList list = model_ops_test::list_of({y}, {y.id});
  SatinConvertState s;
  ASSERT_TRUE(satin_modal::open_for_primary(s, list));
  knife(s, {-12, 1}, {12, 1});
  knife(s, {0, 1}, {0, 12});
  s.sections = satin_modal::compute_sections(s.outline, s.cuts);
  ASSERT_EQ(s.sections.size(), 3u);
  satin_modal::enter_rung_step(s);
  ASSERT_EQ(s.columns.size(), 3u);
  ASSERT_EQ(s.ordered_rails.size(), 3u);
  const std::vector<satin_modal::RailPair> badges = s.ordered_rails;
  EXPECT_EQ(satin_modal::apply_conversion(s, list), 3u);
  ASSERT_EQ(list.objects.size(), 3u);
  // The list is sewn from its end: badge 1 is the last object.
  for (std::size_t k = 0; k < 3; ++k) {
    const objects::DesignObject& o = list.objects[2 - k];
    EXPECT_TRUE(o.stitch_style.is<StitchStyle::SatinColumn>()) << k;
    ASSERT_EQ(o.subpaths.size(), 2u);
    EXPECT_EQ(o.subpaths[0], badges[k].rail_a) << k;
    EXPECT_EQ(o.subpaths[1], badges[k].rail_b) << k;
  }
  EXPECT_EQ(list.objects[2].id, y.id);
  EXPECT_EQ(list.objects[2].name, "Y 1");
  EXPECT_EQ(list.objects[0].name, "Y 3");
  // The object gone: nothing is written.
  objects::ObjectList other = model_ops_test::list_of({edit_bar()}, {7});
  EXPECT_EQ(satin_modal::apply_conversion(s, other), 0u);
}

// Without a cut every separate piece of a fill is a section, traced into a
// column and written back: none is dropped. A hole stays with its piece.
TEST(SatinSections, SeparatePiecesWithoutCutsEachBecomeAColumn) {
  using model_ops_test::poly;
  struct Case {
    const char* what;
    std::vector<objects::Subpath> paths;
    std::size_t pieces;
  };
  const Case cases[] = {
      {"three bars in one path",
       {poly({{0, 0}, {30, 0}, {30, 4}, {0, 4}}, true), poly({{0, 10}, {30, 10}, {30, 14}, {0, 14}}, true),
        poly({{0, 20}, {30, 20}, {30, 24}, {0, 24}}, true)},
       3},
      {"two bars side by side",
       {poly({{0, 0}, {4, 0}, {4, 30}, {0, 30}}, true), poly({{10, 0}, {14, 0}, {14, 30}, {10, 30}}, true)},
       2},
      {"a frame with its hole is one piece",
       {poly({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, true), poly({{4, 4}, {4, 26}, {26, 26}, {26, 4}}, true)},
       1},
  };
  for (const Case& c : cases) {
    objects::DesignObject o = model_ops_test::object(5, c.paths, "Bars");
    o.stitch_style = StitchStyle::Fill{};
    objects::ObjectList list = model_ops_test::list_of({o}, {o.id});
    SatinConvertState s;
    ASSERT_TRUE(satin_modal::open_for_primary(s, list)) << c.what;
    s.sections = satin_modal::compute_sections(s.outline, s.cuts);
    EXPECT_EQ(s.sections.size(), c.pieces) << c.what;
    if (c.pieces == 1) continue;
    satin_modal::enter_rung_step(s);
    ASSERT_EQ(s.columns.size(), c.pieces) << c.what;
    ASSERT_EQ(s.ordered_rails.size(), c.pieces) << c.what;
    EXPECT_EQ(satin_modal::apply_conversion(s, list), c.pieces) << c.what;
    EXPECT_EQ(list.objects.size(), c.pieces) << c.what;
    for (const objects::DesignObject& col : list.objects)
      EXPECT_TRUE(col.stitch_style.is<StitchStyle::SatinColumn>()) << c.what;
  }
}

// The rails are drawn as runs of segments that join end to end: a gap in a
// rail is never bridged by a line, and each run starts and ends where its
// segments do, a curve flattened to points close to it.
TEST(SatinRails, DrawnRunsFollowOnlyWhatTheRailHolds) {
  using objects::CubicSegment;
  const CubicSegment a{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  const CubicSegment b{{3, 0}, {4, 2}, {6, 2}, {7, 0}};
  const CubicSegment far{{50, 0}, {51, 0}, {52, 0}, {53, 0}};
  struct Case {
    const char* what;
    std::vector<CubicSegment> segments;
    std::vector<std::pair<Vec2, Vec2>> runs;  // first and last point of each
  };
  const Case cases[] = {
      {"joined segments: one run", {a, b}, {{{0, 0}, {7, 0}}}},
      {"a gap: two runs, no line across it", {a, b, far}, {{{0, 0}, {7, 0}}, {{50, 0}, {53, 0}}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    objects::Subpath rail;
    rail.segments = c.segments;
    const auto runs = satin_modal::rail_runs(rail);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      EXPECT_EQ(runs[k].front(), c.runs[k].first) << c.what;
      EXPECT_EQ(runs[k].back(), c.runs[k].second) << c.what;
      for (std::size_t i = 1; i < runs[k].size(); ++i)
        EXPECT_LT(geom::length(runs[k][i] - runs[k][i - 1]), 3.1f) << c.what << ": a line longer than a segment";
    }
  }
  // The curve's top (t = 1/2 at y = 1.5) is within the flattening tolerance.
  objects::Subpath one;
  one.segments = {b};
  const auto curve = satin_modal::rail_runs(one);
  ASSERT_EQ(curve.size(), 1u);
  float top = 0.0f;
  for (const Vec2 p : curve[0]) top = std::max(top, p.y);
  EXPECT_NEAR(top, 1.5f, 0.02f);
}

// The trace off the frame, with a launcher that keeps the work for the test
// to run: nothing lands before the work ran, what lands is what tracing at
// once gives, a second trace asked for while one runs calls it off and
// starts when it ended, and Back drops a trace under way.
TEST(SatinTrace, OffTheFrameLandsWhatTracingAtOnceGives) {
  std::vector<std::function<void()>> queued;
  const satin_modal::TraceLauncher keep = [&](std::function<void()> work) { queued.push_back(std::move(work)); };
  auto run_all = [&] {
    auto now = std::move(queued);
    queued.clear();
    for (auto& work : now) work();
  };
  SatinConvertState at_once = opened_on(edit_bar());
  knife(at_once, {10, -1}, {10, 5});
  knife(at_once, {20, -1}, {20, 5});
  SatinConvertState later = at_once;
  satin_modal::enter_rung_step(at_once);
  ASSERT_EQ(at_once.ordered_rails.size(), 3u);

  satin_modal::begin_rung_step(later, keep);
  ASSERT_TRUE(later.tracing);
  EXPECT_EQ(later.tracing->total, 3u);
  EXPECT_TRUE(later.columns.empty());
  EXPECT_FALSE(later.take_trace(keep)) << "nothing lands before the work ran";
  // Asked again while it runs: the first is called off and stops after its
  // first section; its end starts the second.
  later.taper_floor_mm = at_once.taper_floor_mm;
  later.start_trace(keep);
  ASSERT_EQ(queued.size(), 1u);
  run_all();
  EXPECT_EQ(later.tracing->done.load(), 1u) << "a called-off trace stops after its section";
  EXPECT_FALSE(later.take_trace(keep));
  ASSERT_EQ(queued.size(), 1u) << "the waiting trace starts once the first ended";
  run_all();
  ASSERT_TRUE(later.take_trace(keep));
  EXPECT_FALSE(later.tracing);
  ASSERT_EQ(later.ordered_rails.size(), at_once.ordered_rails.size());
  for (std::size_t k = 0; k < at_once.ordered_rails.size(); ++k) {
    EXPECT_EQ(later.ordered_rails[k].rail_a, at_once.ordered_rails[k].rail_a) << k;
    EXPECT_EQ(later.ordered_rails[k].rail_b, at_once.ordered_rails[k].rail_b) << k;
    EXPECT_EQ(later.columns[k].preview.thread_color, at_once.columns[k].preview.thread_color) << k;
    EXPECT_EQ(later.columns[k].preview.stitches.size(), at_once.columns[k].preview.stitches.size()) << k;
  }
  // Back while tracing: the work ends unseen.
  later.start_trace(keep);
  satin_modal::back_to_knife(later);
  EXPECT_FALSE(later.tracing);
  run_all();
  EXPECT_FALSE(later.take_trace(keep));
  EXPECT_TRUE(later.columns.empty());
}

TEST(SatinSteps, BackKeepsTheCutsAndDropsTheRungs) {
  SatinConvertState s = opened_on(edit_bar());
  knife(s, {15, -1}, {15, 5});
  s.sections = satin_modal::compute_sections(s.outline, s.cuts);
  satin_modal::enter_rung_step(s);
  ASSERT_EQ(s.columns.size(), 2u);
  const std::vector<satin_modal::Rung> seeded = s.columns[0].rungs;
  draw_rung(s, {7, -0.5f}, {7, 4.5f});
  satin_modal::back_to_knife(s);
  EXPECT_EQ(s.cuts.size(), 1u);
  EXPECT_TRUE(s.columns.empty());
  EXPECT_TRUE(s.ordered_rails.empty());
  EXPECT_TRUE(s.sections_dirty);
  // In the knife step undo takes the cut.
  EXPECT_TRUE(satin_modal::can_undo(s));
  satin_modal::enter_rung_step(s);
  EXPECT_EQ(s.columns[0].rungs, seeded);
  EXPECT_EQ(s.next_rung_serial, 1u);
}

}  // namespace
