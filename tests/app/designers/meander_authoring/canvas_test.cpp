/*
 * Checks the geometry behind the meander designer's canvas without opening a window: fitting and
 * zooming the view, grid steps, repeated copies, hit testing, dragging and inserting nodes, and
 * making a tile from a design object. Most tests are tables of worked cases run against a fresh
 * designer state. Pattern points are in millimetres with y up and screen points have y down;
 * CanvasView converts between them from a screen centre, the pattern point shown there (pan) and a
 * zoom in points per mm. A hit found on the canvas is what a drag starts from, so the hit and drag
 * tests share the same peak tile, view and hit_of helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/designers/meander_authoring/canvas.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace meander_canvas_test {
namespace {

using meander_authoring::CanvasHit;
using meander_authoring::CanvasView;
using meander_authoring::MeanderDesignerState;
using meander_authoring::Node;
using meander_authoring::Pattern;
using objects::Vec2;
using Kind = CanvasHit::Kind;

// Row shift and alternate flipping keep their defaults; a test that needs them sets them
// afterwards.
Pattern tile(std::vector<Node> nodes, float pitch = 4.0f) {
  Pattern p;
  p.name = "t";
  p.nodes = std::move(nodes);
  p.row_pitch_mm = pitch;
  return p;
}

// The defaults describe a hit on the tile itself: no offset, row 0, not flipped. A hit on a copy
// also carries where that copy lies, which a drag needs to get back to tile coordinates.
CanvasHit hit_of(Kind kind, bool incoming, bool mirror, std::size_t index, Vec2 offset = {}, std::int32_t row = 0,
                 bool flipped = false) {
  CanvasHit h;
  h.kind = kind;
  h.incoming = incoming;
  h.mirror = mirror;
  h.index = index;
  h.offset = offset;
  h.row = row;
  h.flipped = flipped;
  return h;
}

// A 10 mm tile: start, a smooth peak with in-line handles, end.
Pattern peak_tile() {
  // A node is written as its point, its incoming handle, its outgoing handle. The peak's handles
  // lie 2 mm to either side of it, which the mirroring cases below rely on.
  return tile({{Vec2{0, 0}, std::nullopt, Vec2{1, 1}}, {Vec2{5, 3}, Vec2{3, 3}, Vec2{7, 3}}, {Vec2{10, 0}}});
}

// 10 points per mm, the pattern origin at the screen point (100, 200).
const CanvasView kView{Vec2{100, 200}, Vec2{0, 0}, 10.0f};

TEST(MeanderCanvasView, FitShowsTwoRepeatsWithTheTileInTheMiddle) {
  struct Case {
    const char* what;
    Pattern pattern;
    float width, height;
    float zoom;
    Vec2 pan;
  } const cases[] = {
      // Across: (600 - 32) / 20; the height would allow (340 - 32) / 8.
      {"a flat 10 mm tile", tile({{Vec2{0, 0}}, {Vec2{10, 0}}}), 600, 340, 28.4f, {5, 0}},
      // Upright: from -4 to 6 + 4, 14 mm into 340 - 32 points.
      {"a tall tile", tile({{Vec2{0, 0}}, {Vec2{5, 6}}, {Vec2{10, 0}}}), 600, 340, 22.0f, {5, 3}},
      // No width: laid out as 1 mm.
      {"no nodes", tile({}, 0.1f), 600, 340, 284.0f, {0.5f, 0}},
  };
  for (const auto& c : cases) {
    MeanderDesignerState s;
    s.pattern = c.pattern;
    meander_authoring::fit_canvas_view(s, c.width, c.height);
    EXPECT_NEAR(s.zoom, c.zoom, 1e-3f) << c.what;
    EXPECT_NEAR(s.pan.x, c.pan.x, 1e-5f) << c.what;
    EXPECT_NEAR(s.pan.y, c.pan.y, 1e-5f) << c.what;
  }
}

// Zoom is clamped to 0.5 to 2000 points per mm: a factor of 1e6 from 10 ends at 2000, and 1e-6
// ends at 0.5.
TEST(MeanderCanvasView, ZoomKeepsThePointUnderThePointerAndStaysInItsLimits) {
  struct Case {
    float start, factor, expected;
  } const cases[] = {{10, 2, 20}, {10, 1e6f, 2000}, {10, 1e-6f, 0.5f}, {1000, 1.5f, 1500}};
  for (const auto& c : cases) {
    MeanderDesignerState s;
    s.zoom = c.start;
    s.pan = Vec2{3, 4};
    const Vec2 centre{300, 170}, at{420, 90};
    // Worked for the first case: the pointer is 120 points right of the centre and 80 above it, so
    // at zoom 10 with pan (3, 4) it holds (15, 12). At zoom 20 the same distance is (6, 4) mm, so
    // pan has to move to (9, 8).
    const Vec2 held = CanvasView{centre, s.pan, s.zoom}.to_pattern(at);
    meander_authoring::zoom_canvas_about(s, centre, c.factor, at);
    EXPECT_FLOAT_EQ(s.zoom, c.expected);
    const Vec2 after = CanvasView{centre, s.pan, s.zoom}.to_pattern(at);
    EXPECT_NEAR(after.x, held.x, 1e-3f);
    EXPECT_NEAR(after.y, held.y, 1e-3f);
  }
}

// In the first four cases the minor step comes out at 10 to 15 points on screen: at zoom 3 a 2 mm
// step would be 6 points, so 5 mm is used. At zoom 0.01 the step is 200 mm although that is just 2
// points. The major step is four or five minor ones.
TEST(MeanderCanvasView, GridSteps) {
  struct Case {
    float zoom, minor, major;
  } const cases[] = {{20, 0.5f, 2}, {3, 5, 20}, {100, 0.1f, 0.5f}, {10, 1, 5}, {0.01f, 200, 1000}};
  for (const auto& c : cases) {
    const auto g = meander_authoring::grid_steps(c.zoom);
    EXPECT_FLOAT_EQ(g.minor, c.minor) << c.zoom;
    EXPECT_FLOAT_EQ(g.major, c.major) << c.zoom;
  }
}

TEST(MeanderCanvasView, CopiesSurroundTheTileAsTheFillRepeatsIt) {
  Pattern p = tile({{Vec2{0, 0}}, {Vec2{10, 0}}}, 3.0f);
  p.row_shift = 0.25f;
  p.flip_alternate = true;
  const auto copies = meander_authoring::repeat_copies(p);
  // Five rows, -2 to 2, of seven copies each, less the tile itself: 5 * 7 - 1 = 34. Rows come in
  // ascending order and copies run from left to right, which the index checks below depend on.
  ASSERT_EQ(copies.size(), 34u);
  for (const auto& c : copies) {
    EXPECT_FALSE(c.row == 0 && c.offset.x == 0.0f) << "the tile itself is no copy";
    // The remainder of a negative odd row is -1 in C++, so the test is against zero; comparing
    // with 1 would miss row -1.
    EXPECT_EQ(c.flipped, c.row % 2 != 0);
    EXPECT_FLOAT_EQ(c.offset.y, 3.0f * static_cast<float>(c.row));
  }
  // Row -1 is shifted by frac(-0.25) = 0.75 of the width; its k = 0 copy is
  // the fourth of that row.
  EXPECT_EQ(copies[7 + 3].row, -1);
  EXPECT_FLOAT_EQ(copies[7 + 3].offset.x, 7.5f);
  EXPECT_EQ(copies.front().row, -2);
  // Row -2 is shifted by frac(-0.5) = 0.5 of 10 mm, and its first copy lies three widths to the
  // left: 5 - 30 = -25.
  EXPECT_FLOAT_EQ(copies.front().offset.x, 5.0f - 30.0f);
}

// A node is reached from 14 points and a handle from 17. Where both are in reach their distances
// decide: at (158, 170) the node is 8 points away and the handle 12, so the node wins; at (161,
// 170) it is 11 against 9 and the handle wins.
TEST(MeanderCanvasHit, ReachAndPriority) {
  const Pattern p = peak_tile();
  const auto copies = meander_authoring::repeat_copies(p);
  // Screen points: node 1 at (150, 170), its h_out at (170, 170), node 2 at
  // (200, 200); a copy one tile to the right puts node 1 at (250, 170).
  struct Case {
    const char* what;
    // Handles can be hit on this node alone; without a selection they are skipped.
    std::optional<std::size_t> selected;
    // A node marked free turns the mirror flag off, so that a drag of one handle leaves the other
    // where it is.
    std::optional<std::size_t> free_node;
    bool large;
    // Empty when there is no pointer over the canvas, which gives an empty hit.
    std::optional<Vec2> at;
    CanvasHit expected;
  } const cases[] = {
      {"nothing there", std::nullopt, std::nullopt, false, Vec2{120, 100}, {}},
      {"no pointer", std::nullopt, std::nullopt, false, std::nullopt, {}},
      {"a node within 14 points", std::nullopt, std::nullopt, false, Vec2{150, 183}, hit_of(Kind::Node, false, false, 1)},
      {"a node 15 points off", std::nullopt, std::nullopt, false, Vec2{150, 185}, {}},
      {"a handle has 3 points more", 1, std::nullopt, false, Vec2{187, 170},
       hit_of(Kind::Handle, false, true, 1)},
      {"a handle 18 points off", 1, std::nullopt, false, Vec2{188, 170}, {}},
      {"handles only of the selected node", std::nullopt, std::nullopt, false, Vec2{186, 170}, {}},
      {"a node nearer than a handle wins", 1, std::nullopt, false, Vec2{158, 170}, hit_of(Kind::Node, false, false, 1)},
      {"a handle wins a near tie", 1, std::nullopt, false, Vec2{161, 170}, hit_of(Kind::Handle, false, true, 1)},
      {"the node marked free does not mirror", 1, 1, false, Vec2{170, 170}, hit_of(Kind::Handle, false, false, 1)},
      {"the incoming handle", 1, std::nullopt, false, Vec2{130, 172}, hit_of(Kind::Handle, true, true, 1)},
      {"large controls reach 42 points", 1, std::nullopt, true, Vec2{170, 130}, hit_of(Kind::Handle, false, true, 1)},
      {"a node of a copy", std::nullopt, std::nullopt, false, Vec2{252, 170},
       hit_of(Kind::Node, false, false, 1, Vec2{10, 0}, 0, false)},
  };
  for (const auto& c : cases) {
    const CanvasHit hit = meander_authoring::canvas_hit_test(
        p.nodes, c.selected, c.free_node, kView, meander_authoring::canvas_reach(c.large), copies, c.at);
    // The whole hit is compared, so a right node with a wrong offset, side or mirror flag fails
    // too.
    EXPECT_EQ(hit, c.expected) << c.what;
  }
}

// The end nodes are bound: the first stays at the origin, and the last keeps y = 0 and at least 1
// mm of width. The handle case keeps lengths: the outgoing handle goes to 3 mm above the peak, so
// the incoming one, 2 mm long, swings to 2 mm below it at (5, 1). In the flipped copy at offset
// (0, 4) a tile height y shows at 4 - y, so the pointer at 2 means 2 in the tile, and the peak
// goes from 3 down to 2.
TEST(MeanderCanvasDrag, WhatADragMoves) {
  struct Case {
    const char* what;
    CanvasHit hit;
    Vec2 to;  // pattern point under the pointer
    // Shift snaps the target to the minor grid; Alt keeps the opposite handle still even when the
    // hit says mirror.
    bool shift, alt;
    std::optional<std::size_t> free_node;
    std::vector<Node> expected;
  };
  // The untouched nodes, so that an expected list spells out just what the drag changes.
  const auto n = peak_tile().nodes;
  const Case cases[] = {
      {"the first node stays", hit_of(Kind::Node, false, false, 0), {3, 3}, false, false, std::nullopt, n},
      {"the last node slides along the baseline",
       hit_of(Kind::Node, false, false, 2),
       {12, 4},
       false,
       false,
       std::nullopt,
       {n[0], n[1], {Vec2{12, 0}}}},
      {"the last node stops 1 mm from the first",
       hit_of(Kind::Node, false, false, 2),
       {-5, 0},
       false,
       false,
       std::nullopt,
       {n[0], n[1], {Vec2{1, 0}}}},
      {"an inner node takes its handles along",
       hit_of(Kind::Node, false, false, 1),
       {6, 2},
       false,
       false,
       std::nullopt,
       {n[0], {Vec2{6, 2}, Vec2{4, 2}, Vec2{8, 2}}, n[2]}},
      {"Shift snaps to the minor grid (1 mm at 10 points per mm)",
       hit_of(Kind::Node, false, false, 1),
       {6.4f, 1.6f},
       true,
       false,
       std::nullopt,
       {n[0], {Vec2{6, 2}, Vec2{4, 2}, Vec2{8, 2}}, n[2]}},
      {"a smooth node's other handle swings opposite, keeping its length",
       hit_of(Kind::Handle, false, true, 1),
       {5, 6},
       false,
       false,
       std::nullopt,
       {n[0], {Vec2{5, 3}, Vec2{5, 1}, Vec2{5, 6}}, n[2]}},
      {"Alt moves only the dragged handle",
       hit_of(Kind::Handle, false, true, 1),
       {5, 6},
       false,
       true,
       std::nullopt,
       {n[0], {Vec2{5, 3}, Vec2{3, 3}, Vec2{5, 6}}, n[2]}},
      {"the first node's handle is carried to the last node one width on",
       hit_of(Kind::Handle, false, false, 0),
       {2, -1},
       false,
       false,
       std::nullopt,
       {{Vec2{0, 0}, std::nullopt, Vec2{2, -1}}, n[1], {Vec2{10, 0}, std::nullopt, Vec2{12, -1}}}},
      // The copy of row 1 is turned over: up on the screen is down in the tile.
      {"a node of a flipped copy",
       hit_of(Kind::Node, false, false, 1, Vec2{0, 4}, 1, true),
       {5, 2},
       false,
       false,
       std::nullopt,
       {n[0], {Vec2{5, 2}, Vec2{3, 2}, Vec2{7, 2}}, n[2]}},
  };
  for (const auto& c : cases) {
    MeanderDesignerState s;
    s.pattern = peak_tile();
    // State and view must agree on the zoom, since the grid step for snapping follows from it.
    s.zoom = kView.zoom;
    // Setting the hit directly stands for the button press that would start the drag.
    s.drag = c.hit;
    s.free_node = c.free_node;
    meander_authoring::drag_canvas(s, kView, kView.to_screen(c.to), c.shift, c.alt);
    // Has to stop the test on a mismatch, because the loop indexes the nodes by the expected
    // count.
    ASSERT_EQ(s.pattern.nodes.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Node& got = s.pattern.nodes[i];
      const Node& want = c.expected[i];
      EXPECT_NEAR(got.p.x, want.p.x, 1e-4f) << c.what << " node " << i;
      EXPECT_NEAR(got.p.y, want.p.y, 1e-4f) << c.what << " node " << i;
      for (auto [g, w] : {std::pair{got.h_in, want.h_in}, std::pair{got.h_out, want.h_out}}) {
        // Both sides have to agree that the handle exists before either is read; an end node
        // gaining a handle is as much a failure as a wrong position.
        ASSERT_EQ(g.has_value(), w.has_value()) << c.what << " node " << i;
        if (g) {
          EXPECT_NEAR(g->x, w->x, 1e-4f) << c.what << " node " << i;
          EXPECT_NEAR(g->y, w->y, 1e-4f) << c.what << " node " << i;
        }
      }
    }
  }
}

// The nearest point on the path is used, kept away from the segment's ends: on 10 mm the limit is
// 98%, so x = 10 becomes 9.8. The move to a jump node is not a line, so (10.5, 6), although close
// to it, goes to the segment before. The curve's middle is ((0 + 0 + 18 + 6) / 8, (0 + 18 + 18 +
// 0) / 8) = (3, 4.5), right where the click is.
TEST(MeanderCanvasInsert, ADoubleClickAddsANodeOnTheNearestLine) {
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    Vec2 at;  // pattern point
    // Where the new node ends up in the list; it also becomes the selected one.
    std::size_t new_index;
    Vec2 expected;
    bool handles;
  } const cases[] = {
      {"far from the path, on the nearest segment", {{Vec2{0, 0}}, {Vec2{10, 0}}}, {4, 30}, 1, {4, 0}, false},
      {"near an end: at 98% of the segment", {{Vec2{0, 0}}, {Vec2{10, 0}}}, {10, 0.1f}, 1, {9.8f, 0}, false},
      {"next to a jump, on the line before it",
       {{Vec2{0, 0}}, {Vec2{10, 0}}, {Vec2{10, 10}, std::nullopt, std::nullopt, true}},
       {10.5f, 6},
       1,
       {9.8f, 0},
       false},
      {"on a curve the new node gets handles",
       {{Vec2{0, 0}, std::nullopt, Vec2{0, 6}}, {Vec2{6, 0}, Vec2{6, 6}, std::nullopt}},
       {3, 4.5f},
       1,
       {3, 4.5f},
       true},
  };
  for (const auto& c : cases) {
    MeanderDesignerState s;
    s.pattern = tile(c.nodes);
    // The first click of a double-click may have started a drag. Inserting must end it, or the
    // next pointer move would drag by an index that has since shifted.
    s.drag = hit_of(Kind::Node, false, false, 0);
    ASSERT_TRUE(meander_authoring::insert_node_at(s, kView, kView.to_screen(c.at))) << c.what;
    EXPECT_EQ(s.selected, std::optional<std::size_t>(c.new_index)) << c.what;
    EXPECT_EQ(s.drag.kind, Kind::None) << c.what;
    ASSERT_EQ(s.pattern.nodes.size(), c.nodes.size() + 1) << c.what;
    const Node& added = s.pattern.nodes[c.new_index];
    EXPECT_NEAR(added.p.x, c.expected.x, 0.05f) << c.what;
    EXPECT_NEAR(added.p.y, c.expected.y, 0.05f) << c.what;
    EXPECT_EQ(added.h_in.has_value() && added.h_out.has_value(), c.handles) << c.what;
  }
}

TEST(MeanderStartFromObject, LinesOfTheDesign) {
  // The legs of a 10 mm line at 30 degrees (0.5235988 radians). Starting it at (2, 1) makes the
  // tile need both a move to the origin and a turn onto the x axis.
  const float c30 = std::cos(0.5235988f) * 10.0f, s30 = std::sin(0.5235988f) * 10.0f;
  // An object with no paths, so the points are the single source for a line.
  auto manual = [](std::vector<objects::ManualPoint> pts) {
    auto o = model_ops_test::object(1, {}, "Stitched");
    o.manual_points = std::move(pts);
    return o;
  };
  // An open line like the usable ones, but with a fill style, so the style is what keeps it out of
  // the start list.
  auto fill = model_ops_test::object(1, {model_ops_test::poly({{0, 0}, {10, 0}}, false)}, "Filled");
  fill.stitch_style = objects::StitchStyle::Fill{};
  struct Case {
    const char* what;
    objects::DesignObject object;
    std::string error;  // empty: it makes a tile
    std::size_t nodes;
    // Set when something after the first piece was dropped, be it another path or the points after
    // a jump.
    bool first_piece_only;
  } const cases[] = {
      {"a line at 30 degrees",
       model_ops_test::object(1, {model_ops_test::poly({{2, 1}, {2 + c30, 1 + s30}}, false)}, "Slope"), "", 2,
       false},
      {"a second piece is left out",
       model_ops_test::object(1, {model_ops_test::poly({{0, 0}, {5, 2}, {10, 0}}, false),
                                  model_ops_test::poly({{20, 20}, {30, 20}}, false)},
                              "Two"),
       "", 3, true},
      {"manual points up to a jump", manual({{0, 0, false}, {4, 3, false}, {8, 0, false}, {20, 0, true}}), "", 3,
       true},
      {"a circle", model_ops_test::object(1, {model_ops_test::circle(0, 0, 5)}, "Round"),
       "\u201cRound\u201d is a closed shape: a pantograph needs an open line", 0, false},
      {"an open path whose ends are 0.5 mm apart",
       model_ops_test::object(1, {model_ops_test::poly({{0, 0}, {5, 5}, {0.5f, 0}}, false)}, "Loop"),
       "\u201cLoop\u201d is a closed shape: a pantograph needs an open line", 0, false},
      {"manual points whose ends are 0.5 mm apart", manual({{0, 0, false}, {5, 5, false}, {0.5f, 0, false}}),
       "The two ends of \u201cStitched\u201d meet, so it has no direction to repeat in: use an open line", 0, false},
      {"nothing to use", model_ops_test::object(1, {}, "Empty"), "\u201cEmpty\u201d has no line to use", 0, false},
  };
  for (const auto& c : cases) {
    const auto made = meander_authoring::pattern_from_object(c.object);
    ASSERT_EQ(made.ok(), c.error.empty()) << c.what;
    // A refused object has no pattern, so the checks on the tile are skipped.
    if (!made) {
      EXPECT_EQ(made.error().message, c.error) << c.what;
      continue;
    }
    const Pattern& p = made->pattern;
    EXPECT_EQ(p.name, c.object.name) << c.what;
    ASSERT_EQ(p.nodes.size(), c.nodes) << c.what;
    EXPECT_EQ(made->first_piece_only, c.first_piece_only) << c.what;
    // Whatever the line's place and slope, the tile starts at the origin and ends on the baseline,
    // which lets repeats join end to start.
    EXPECT_EQ(p.nodes.front().p, (Vec2{0, 0})) << c.what;
    EXPECT_EQ(p.nodes.back().p.y, 0.0f) << c.what;
    for (const Node& n : p.nodes) EXPECT_FALSE(n.jump) << c.what;
    // The rows start as close as they stay 1.5 mm apart.
    EXPECT_FLOAT_EQ(p.row_pitch_mm, meander_authoring::fit_row_pitch(p, 1.5f)) << c.what;
  }
  // The sloped line lies on the x axis, 10 mm long.
  const auto slope = meander_authoring::pattern_from_object(cases[0].object);
  ASSERT_TRUE(slope);
  EXPECT_NEAR(slope->pattern.nodes[1].p.x, 10.0f, 1e-4f);
  EXPECT_NEAR(slope->pattern.nodes[1].p.y, 0.0f, 1e-4f);
  // A straight tile has parallel rows, so the pitch equals the 1.5 mm gap itself.
  EXPECT_FLOAT_EQ(slope->pattern.row_pitch_mm, 1.5f);

  // "Start from" lists the lines that make a tile, never a fill.
  auto list = model_ops_test::list_of({cases[0].object, cases[3].object, fill, cases[1].object});
  // The helper objects were all built with id 1, and here they share one list.
  list.objects[1].id = 2, list.objects[2].id = 3, list.objects[3].id = 4;
  const auto starts = meander_authoring::design_line_starts(list);
  // Four objects go in and two come out: the circle cannot make a tile and the fill is passed
  // over. The order of the list is kept.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].label, "Slope");
  EXPECT_FALSE(starts[0].choice.notice);
  EXPECT_EQ(starts[1].label, "Two");
  EXPECT_EQ(starts[1].choice.notice, std::optional<std::string>(meander_authoring::kFirstPieceNotice));
}

// Opening from the Tools menu with one line selected starts from that line;
// a closed shape falls back to the library without a word.
TEST(MeanderStartFromObject, OpeningOnASelectedLine) {
  struct Case {
    const char* what;
    objects::Subpath path;
    std::string name;
    std::optional<std::string> notice;
  } const cases[] = {
      {"an open line", model_ops_test::poly({{0, 0}, {3, 3}, {8, 0}}, false), "Line", std::nullopt},
      {"a closed square", model_ops_test::square(0, 0, 5), "Waves 10 mm", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto list = model_ops_test::list_of({model_ops_test::object(1, {c.path}, "Line")}, {1});
    MeanderDesignerState s;
    // The line's object is selected but is no meander fill, so it serves as a starting shape and
    // never as a target. For the square the refusal is swallowed: the name shows the fallback
    // tile, and notice and error stay empty.
    meander_authoring::answer_request(s, meander_authoring::MeanderDesignerRequest::Mode::Design, list,
                                      meander_pattern::MeanderLibrary{});
    EXPECT_TRUE(s.open) << c.what;
    EXPECT_EQ(s.pattern.name, c.name) << c.what;
    EXPECT_EQ(s.notice, c.notice) << c.what;
    EXPECT_FALSE(s.error) << c.what;
    EXPECT_TRUE(s.targets.empty()) << c.what;
  }
}

}  // namespace
}  // namespace meander_canvas_test
