/*
 * Checks the marker lines that the meta overlay puts into a line buffer for an object list. Most
 * tests build a list holding one selected object with one(), run draw() on it, and read back the
 * lines of the overlay depth layer. Lines are told apart by their start colour, so a test counts
 * the lines of a colour and probes for a line end at an expected corner. Path positions are given
 * in mm and turn into canvas units through kMm, while marker sizes are in screen pixels multiplied
 * by the scale s.
 */
#include "app/drawing/meta/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "algo/stitches/arc_table.h"
#include "app/shell/lines/lines.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"
#include "support/model_fixtures.h"

namespace {

using objects::NodeInterp;
using objects::StitchStyle;
using objects::Vec2;
using tools::ActiveTool;
namespace col = meta::overlay_colour;

constexpr float kMm = 3.7795f;  // canvas units per mm

// Returns a reference into l, so l must outlive the result. A buffer without the overlay layer
// yields the static empty vector, which lets the counting helpers treat "nothing drawn" as zero
// lines.
const std::vector<lines::LineSegment>& overlay(const lines::Lines2d& l) {
  static const std::vector<lines::LineSegment> none;
  auto it = l.segments.find(lines::layer_key(meta::kOverlayDepth));
  return it == l.segments.end() ? none : it->second;
}

// Compares exactly, alpha included: two colours that differ only in opacity count as different.
bool same(engine::Color a, engine::Color b) {
  return a.kind == b.kind && a.c0 == b.c0 && a.c1 == b.c1 && a.c2 == b.c2 && a.alpha == b.alpha;
}

// Looks at the start colour alone; a line that fades to another colour is counted under the one it
// starts with.
int count_colour(const lines::Lines2d& l, engine::Color c) {
  int n = 0;
  for (const auto& s : overlay(l)) n += same(s.start_color, c) ? 1 : 0;
  return n;
}

// Whether any line of colour c has an end within 0.01 of p (canvas units).
bool touches(const lines::Lines2d& l, engine::Color c, engine::Vec2 p) {
  for (const auto& s : overlay(l)) {
    if (!same(s.start_color, c)) continue;
    for (engine::Vec2 q : {s.start, s.end})
      if (std::hypot(q.x - p.x, q.y - p.y) < 0.01f) return true;
  }
  return false;
}

// The object's id, 4, is also the list's selection. Tests that need an empty selection clear it
// themselves.
objects::ObjectList one(StitchStyle style, std::vector<objects::Subpath> subpaths) {
  objects::DesignObject o = model_ops_test::object(4, std::move(subpaths));
  o.stitch_style = std::move(style);
  return model_ops_test::list_of({o}, {4});
}

// One straight open segment 40 mm long, so a position t on it lies at x = 40t mm: t = 0.5 is 20
// mm, t = 0.25 is 10 mm.
objects::Subpath line_path() { return model_ops_test::poly({{0, 0}, {40, 0}}, false); }

// The arc table cache is new in each call, so no cached arc lengths carry over between cases that
// change the path.
lines::Lines2d draw(const objects::ObjectList& list, ActiveTool tool, float s = 1.0f) {
  lines::Lines2d l;
  stitches::ArcTableCache cache;
  meta::add_meta_overlay(l, list, cache, tool, s);
  return l;
}

// With c = 10, Linear and Smooth reach 10 from the centre. Ease and Hold have corners 8 out on
// both axes, so they reach 8 x sqrt(2), about 11.31. Hold is told from Ease by a fifth line and a
// widest line of 9.
TEST(MetaDrawing, MarkerShapeFollowsTheInterpolation) {
  struct Case {
    NodeInterp kind;
    std::size_t lines;
    float widest;  // the widest line, for c = 10 and width 1
    float reach;   // the farthest end from the centre
  };
  const Case cases[] = {
      {NodeInterp::Linear, 4, 1.0f, 10.0f},
      {NodeInterp::Smooth, 16, 1.0f, 10.0f},
      {NodeInterp::Ease, 4, 1.0f, 8.0f * std::sqrt(2.0f)},
      {NodeInterp::Hold, 5, 9.0f, 8.0f * std::sqrt(2.0f)},
  };
  for (const Case& c : cases) {
    lines::Lines2d l;
    meta::draw_marker(l, 100, 50, 10, col::kPlain, 1.0f, c.kind);
    const auto& segs = overlay(l);
    // Stops the test on a wrong count, since the width and reach below would then describe a
    // different shape.
    ASSERT_EQ(segs.size(), c.lines) << static_cast<int>(c.kind);
    float widest = 0, reach = 0;
    for (const auto& s : segs) {
      widest = std::max(widest, s.width);
      // Reach is measured at the line ends and leaves the line width out, so the 9 wide line of
      // Hold does not enlarge it.
      for (engine::Vec2 q : {s.start, s.end}) reach = std::max(reach, std::hypot(q.x - 100, q.y - 50));
    }
    EXPECT_NEAR(widest, c.widest, 1e-4) << static_cast<int>(c.kind);
    EXPECT_NEAR(reach, c.reach, 1e-3) << static_cast<int>(c.kind);
  }
}

TEST(MetaDrawing, WhatEachToolShows) {
  auto list = one(StitchStyle(objects::style::Running{}), {line_path()});
  auto& sp = list.objects[0].subpaths[0];
  // The meta node has no width but an angle of 30 degrees, which is what gives it a handle line
  // and square under the Meta tool.
  sp.meta_nodes.push_back({0, 0.5f, {std::nullopt, 30.0f, NodeInterp::Linear}});
  // One entry for each of the two path nodes, left at defaults. With no values of their own the
  // nodes are expected in the plain colour, not the orange of overridden ones.
  sp.anchor_props.resize(2);
  list.objects[0].start_point = Vec2(5, 0);
  list.objects[0].end_point = Vec2(35, 0);

  struct Case {
    const char* name;
    std::function<void(objects::ObjectList&)> setup;
    ActiveTool tool;
    int plain, start, end;  // lines per colour
  };
  const Case cases[] = {
      // Meta tool: two node diamonds, the meta node's diamond, its handle
      // line and square; start and end diamonds.
      {"meta tool", [](objects::ObjectList&) {}, ActiveTool::Meta, 4 + 4 + 4 + 1 + 4, 4, 4},
      // Select tool: no path nodes and no handles.
      {"select tool", [](objects::ObjectList&) {}, ActiveTool::Select, 4, 4, 4},
      {"no selection", [](objects::ObjectList& l) { l.selected.clear(); }, ActiveTool::Meta, 0, 0, 0},
      {"no selection, select tool", [](objects::ObjectList& l) { l.selected.clear(); }, ActiveTool::Select, 0, 0,
       0},
      {"redwork hides the points",
       [](objects::ObjectList& l) {
         // Redwork removes the start and end diamonds, but the meta node's four plain lines stay.
         objects::style::Running r;
         r.redwork.enabled = true;
         l.objects[0].stitch_style = StitchStyle(r);
       },
       ActiveTool::Select, 4, 0, 0},
      {"first subpath without segments",
       [](objects::ObjectList& l) {
         // The empty subpath moves the real path to index 1. Its meta node is still drawn, while
         // the start and end points disappear because the first subpath has no segments.
         l.objects[0].subpaths.insert(l.objects[0].subpaths.begin(), objects::Subpath{});
       },
       ActiveTool::Select, 4, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy, so a setup such as clearing the selection does not leak into
    // the next case.
    auto l = list;
    c.setup(l);
    const auto out = draw(l, c.tool);
    EXPECT_EQ(count_colour(out, col::kPlain), c.plain) << c.name;
    EXPECT_EQ(count_colour(out, col::kStart), c.start) << c.name;
    EXPECT_EQ(count_colour(out, col::kEnd), c.end) << c.name;
  }
}

TEST(MetaDrawing, SelectedItemIsBlue) {
  auto list = one(StitchStyle(objects::style::Running{}), {line_path()});
  auto& sp = list.objects[0].subpaths[0];
  sp.meta_nodes.push_back({0, 0.5f, {}});
  list.objects[0].start_point = Vec2(5, 0);
  struct Case {
    meta::MetaSelection sel;
    engine::Vec2 at;  // a corner of the blue diamond
  };
  // Every expected corner is the diamond's tip 5 units along y from its centre, at scale 1. The
  // meta node at t = 0.5 gives x = 20 mm. Selecting an angle highlights the diamond of the node
  // that owns it, so the first two cases share a corner.
  const Case cases[] = {
      {meta::MetaNode{0, 0}, {20 * kMm, 5}},
      {meta::MetaAngle{0, 0}, {20 * kMm, 5}},
      {meta::Anchor{0, 1}, {40 * kMm, 5}},
      {meta::AnchorAngle{0, 0}, {0, 5}},
      {meta::StartPoint{}, {5 * kMm, 5}},
  };
  for (const Case& c : cases) {
    list.meta_selection = c.sel;
    const auto out = draw(list, ActiveTool::Meta);
    // Exactly four blue lines means one diamond is highlighted and the other markers keep their
    // colours.
    EXPECT_EQ(count_colour(out, col::kSelected), 4) << c.sel.index();
    EXPECT_TRUE(touches(out, col::kSelected, c.at)) << c.sel.index();
  }
}

// The handle is half the node's width long, in mm: width 2 gives 1 and width 8 gives 4. A node
// without a width gets 6 mm.
TEST(MetaDrawing, AngleHandleLengthFollowsTheWidth) {
  struct Case {
    std::optional<float> width;
    float handle_mm;
  };
  for (const Case& c : {Case{std::nullopt, 6.0f}, Case{2.0f, 1.0f}, Case{8.0f, 4.0f}}) {
    auto list = one(StitchStyle(objects::style::Running{}), {line_path()});
    // Node 0 gets the width and a 90 degree angle; node 1 keeps defaults, so it adds nothing to
    // the orange count.
    list.objects[0].subpaths[0].anchor_props = {{c.width, 90.0f, NodeInterp::Linear}, {}};
    const auto out = draw(list, ActiveTool::Meta, 2.0f);
    // The node has a value of its own: its marker, line and handle square
    // are orange; the handle points down the y axis (90 degrees).
    EXPECT_EQ(count_colour(out, col::kOverridden), 4 + 1 + 4);
    // The handle length is not multiplied by the scale of 2, unlike the square around its end. The
    // square's corners lie 7 units away on both axes, so a hit here comes from the end of the
    // handle line.
    EXPECT_TRUE(touches(out, col::kOverridden, {0, c.handle_mm * kMm}));
    // The square's corners lie 3.5 px (7 canvas units at scale 2) around it.
    EXPECT_TRUE(touches(out, col::kOverridden, {7, c.handle_mm * kMm + 7}));
  }
}

// The centre marker has 26 lines and its cross reaches 7 units to the right at scale 1. A circular
// fill shows it with or without a set centre; a meander fill shows none even when a centre is set.
TEST(MetaDrawing, RadialFillCentre) {
  objects::style::Fill circular;
  circular.algorithm = objects::FillAlgorithm(objects::FillAlgorithm::Circular{});
  objects::style::Fill meander;
  meander.algorithm = objects::FillAlgorithm(objects::FillAlgorithm::Meander{});
  struct Case {
    const char* name;
    objects::style::Fill fill;
    std::optional<Vec2> centre;
    bool selected;
    engine::Color colour;
    engine::Vec2 right;  // the right end of the cross
    int lines;
  };
  const Case cases[] = {
      // The mean of the closed square's five node points (the first counts
      // twice): (8, 8).
      {"default centre", circular, std::nullopt, false, col::kCentreDefault, {8 * kMm + 7, 8 * kMm}, 26},
      {"centre set", circular, Vec2(4, 6), false, col::kCentreSet, {4 * kMm + 7, 6 * kMm}, 26},
      {"centre selected", circular, Vec2(4, 6), true, col::kSelected, {4 * kMm + 7, 6 * kMm}, 26},
      {"meander has none", meander, Vec2(4, 6), false, col::kCentreSet, {4 * kMm + 7, 6 * kMm}, 0},
  };
  for (const Case& c : cases) {
    auto list = one(StitchStyle(c.fill), {model_ops_test::square(0, 0, 20)});
    list.objects[0].fill_center = c.centre;
    list.objects[0].start_point = Vec2(1, 1);  // a fill that is not parallel shows no start point
    // Selection replaces the colour for a set centre and leaves position and line count alone.
    if (c.selected) list.meta_selection = meta::FillCenter{};
    const auto out = draw(list, ActiveTool::Select);
    EXPECT_EQ(count_colour(out, c.colour), c.lines) << c.name;
    // Checks both ways: the cross must end at this point when lines are expected, and nothing of
    // that colour may end there when none are.
    EXPECT_EQ(touches(out, c.colour, c.right), c.lines > 0) << c.name;
    EXPECT_EQ(count_colour(out, col::kStart), 0) << c.name;
  }
  EXPECT_FLOAT_EQ(col::kCentreDefault.alpha, 0.5f);
}

// The node stays at 0.25 x 40 = 10 mm at every scale, while the diamond grows with it: at scale 4
// its tip is 20 units out and its lines are 6 wide.
TEST(MetaDrawing, MarkersKeepTheirScreenSize) {
  auto list = one(StitchStyle(objects::style::Running{}), {line_path()});
  list.objects[0].subpaths[0].meta_nodes.push_back({0, 0.25f, {}});
  for (float s : {0.5f, 1.0f, 4.0f}) {
    const auto out = draw(list, ActiveTool::Select, s);
    // The Select tool leaves out path nodes and handles, so these four lines are the meta node's
    // diamond and index 0 below is one of them.
    ASSERT_EQ(overlay(out).size(), 4u);
    EXPECT_TRUE(touches(out, col::kPlain, {10 * kMm, 5 * s})) << s;
    EXPECT_FLOAT_EQ(overlay(out)[0].width, 1.5f * s) << s;
  }
}

}  // namespace
