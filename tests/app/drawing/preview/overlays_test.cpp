// The editing overlays: rubber band, transform boxes, guides, outlines,
// path lines, the pen's placement preview, manual points and satin resume
// markers.

#include <gtest/gtest.h>

#include <cmath>

#include "app/shell/lines/lines.h"
#include "app/drawing/preview/overlays.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/tools/active_tool.h"
#include "support/model_fixtures.h"

namespace {

using model_ops_test::line;
using model_ops_test::object;
using model_ops_test::poly;
using objects::Vec2;
using tools::ActiveTool;

// Canvas units per mm. Inputs are in mm and the drawn lines in canvas units, so expected positions
// are multiplied by this.
constexpr float kPxPerMm = 3.7795f;

const std::vector<lines::LineSegment>& at(const lines::Lines2d& b, float z) {
  static const std::vector<lines::LineSegment> kNone;
  auto it = b.segments.find(lines::layer_key(z));
  return it == b.segments.end() ? kNone : it->second;
}

std::array<std::uint8_t, 4> u8(const engine::Color& c) {
  const auto v = c.to_srgba_u8();
  return {v[0], v[1], v[2], v[3]};
}

// Compares after rounding to 8 bits per channel, which hides small float differences but also
// colours that differ by less than one step.
bool same_color(const engine::Color& a, const engine::Color& b) { return u8(a) == u8(b); }

// Both rectangles span (1, 2) to (5, 7), with the drag corners swapped.
TEST(BoxSelect, SameRectangleWhicheverWayItIsDragged) {
  objects::BoxSelectRect a{{1, 2}, {5, 7}, true};
  objects::BoxSelectRect b{{5, 7}, {1, 2}, true};
  lines::Lines2d la, lb;
  preview::add_box_select(la, a, 2.0f);
  preview::add_box_select(lb, b, 2.0f);
  ASSERT_EQ(at(la, 4.0f).size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // Lines are compared index by index, so their order and direction must match too, not just the
    // outline they form.
    EXPECT_EQ(at(la, 4.0f)[i].start, at(lb, 4.0f)[i].start);
    EXPECT_EQ(at(la, 4.0f)[i].end, at(lb, 4.0f)[i].end);
  }
  // The outline starts at the lower corner on both axes, whichever corner the drag began at.
  EXPECT_EQ(at(la, 4.0f)[0].start, (engine::Vec2{1 * kPxPerMm, 2 * kPxPerMm}));
  // The frame is 1 px wide, which is 2 canvas units at this scale.
  EXPECT_FLOAT_EQ(at(la, 4.0f)[0].width, 2.0f);
  lines::Lines2d off;
  preview::add_box_select(off, objects::BoxSelectRect{}, 1.0f);
  // A default rectangle is not active, and drawing it must not even create an empty layer.
  EXPECT_TRUE(off.segments.empty());
}

// The frame takes 4 lines. Scaling adds eight squares of 4 lines, 36 in all; rotating adds four
// circles of 10 lines, 44 in all. The scale changes sizes, never these counts.
TEST(TransformBox, FrameAndHandlesKeepTheirScreenSize) {
  struct Case {
    const char* what;
    bool rotate, handles;
    float px;
    std::size_t want;
  } cases[] = {
      {"scale squares", false, true, 1.0f, 4 + 8 * 4},
      {"rotate circles", true, true, 2.0f, 4 + 4 * 10},
      {"frame only", false, false, 1.0f, 4},
  };
  for (const auto& c : cases) {
    lines::Lines2d b;
    // The two 255 arguments are the highlighted scale handle and rotate corner; 255 lies outside
    // both ranges, so nothing is highlighted.
    preview::draw_transform_box(b, 0, 0, 10, 20, c.rotate, 255, 255, c.px, c.handles);
    EXPECT_EQ(at(b, 3.0f).size(), c.want) << c.what;
  }
  // Scale handle 2 sits at (x1, y1), 8 px across, and is highlighted.
  lines::Lines2d b;
  preview::draw_transform_box(b, 0, 0, 10, 20, false, 2, 255, 3.0f, true);
  const auto& segs = at(b, 3.0f);
  // Skips the 4 frame lines and the 4 lines each of handles 0 and 1, so this is index 12.
  const auto& first_of_2 = segs[4 + 2 * 4];
  // 8 px across is 4 px to either side, or 12 units at scale 3. The square's first side runs along
  // x at its lower y edge.
  EXPECT_NEAR(first_of_2.start.x, 10 * kPxPerMm - 12.0f, 1e-3);
  EXPECT_NEAR(first_of_2.end.x, 10 * kPxPerMm + 12.0f, 1e-3);
  EXPECT_NEAR(first_of_2.start.y, 20 * kPxPerMm - 12.0f, 1e-3);
  EXPECT_TRUE(same_color(first_of_2.start_color, engine::Color::srgba(0.35f, 0.65f, 1.0f, 1.0f)));
  // Handle 0 stays black, so the highlight applies to the chosen handle alone.
  EXPECT_TRUE(same_color(segs[4].start_color, engine::Color::srgba(0, 0, 0, 1)));
  // Rotate corner 0 is 10 px out from (x0, y1), radius 5 px.
  lines::Lines2d r;
  preview::draw_transform_box(r, 0, 0, 10, 20, true, 255, 0, 2.0f, true);
  const auto& v0 = at(r, 3.0f)[4].start;
  // 10 px at scale 2 is 20 units, split evenly over both axes by the diagonal: about 14.14 to the
  // left of x0 and 14.14 beyond y1.
  const float cx = -0.70710677f * 20.0f, cy = 20 * kPxPerMm + 0.70710677f * 20.0f;
  // The circle's first vertex lies at angle 0, so it is offset by the full radius of 5 px, 10
  // units, in x and by nothing in y.
  EXPECT_NEAR(v0.x, cx + 10.0f, 1e-2);
  EXPECT_NEAR(v0.y, cy, 1e-2);
}

// A selection made up of shapes gets the frame's 4 lines. One ordinary path in it is enough to
// bring back the eight scale squares, giving 36.
TEST(SelectionBox, HandlesUnlessEverySelectedObjectIsAShape) {
  auto a = object(1, {poly({{0, 0}, {10, 5}}, false)});
  auto b = object(2, {poly({{2, 2}, {4, 8}}, false)});
  a.shape = shape::ShapeDef{};
  auto list = model_ops_test::list_of({a, b}, {1});
  struct Case {
    const char* what;
    std::vector<std::uint32_t> selected;
    ActiveTool tool;
    std::size_t want;
  } cases[] = {
      {"a shape alone: frame only", {1}, ActiveTool::Select, 4},
      {"a shape and a path: handles", {1, 2}, ActiveTool::Select, 36},
      {"another tool: nothing", {2}, ActiveTool::Pen, 0},
      {"nothing selected: nothing", {}, ActiveTool::Select, 0},
  };
  for (const auto& c : cases) {
    list.selected = c.selected;
    lines::Lines2d buf;
    preview::add_selection_bbox(buf, list, c.tool, {}, 1.0f);
    EXPECT_EQ(at(buf, 3.0f).size(), c.want) << c.what;
  }
}

// A box needs at least two selected nodes that exist. References that name no point are dropped
// before that count, so a selection of two stale references draws nothing.
TEST(NodeTransformBox, AroundTheSelectedNodesOfThePrimaryObject) {
  auto closed = model_ops_test::square(0, 0, 10);  // nodes (0,0) (10,0) (10,10) (0,10)
  auto list = model_ops_test::list_of({object(1, {closed})}, {1});
  objects::NodeTransformState state;
  state.box_enabled = true;
  struct Case {
    const char* what;
    // Each reference is a subpath index followed by a node index. In the last case node 4 is past
    // the closed square's nodes 0 to 3, and subpath 1 does not exist.
    std::vector<objects::NodeRef> nodes;
    bool box;
    std::size_t want;
  } cases[] = {
      {"two nodes", {{0, 1}, {0, 2}}, true, 36},
      {"one node", {{0, 1}}, true, 0},
      {"box switched off", {{0, 1}, {0, 2}}, false, 0},
      {"node 4 of a closed path names no point", {{0, 4}, {1, 0}}, true, 0},
  };
  for (const auto& c : cases) {
    list.node_selection = c.nodes;
    state.box_enabled = c.box;
    lines::Lines2d buf;
    preview::add_node_transform_box(buf, list, ActiveTool::Edit, state, 1.0f);
    EXPECT_EQ(at(buf, 3.0f).size(), c.want) << c.what;
  }
  list.node_selection = {{0, 1}, {0, 2}};
  state.box_enabled = true;
  lines::Lines2d buf;
  // Both nodes have x = 10, so the box has no width. It must still be drawn, with the frame around
  // the exact node positions.
  preview::add_node_transform_box(buf, list, ActiveTool::Edit, state, 1.0f);
  // The frame from (10, 0) to (10, 10).
  EXPECT_NEAR(at(buf, 3.0f)[0].start.x, 10 * kPxPerMm, 1e-3);
  EXPECT_NEAR(at(buf, 3.0f)[1].end.y, 10 * kPxPerMm, 1e-3);
}

// A guide is drawn at 0.66 instead of 0.33 when it is selected or when a selected fill lists it
// among its cut guides. The glow comes with direct selection at scale 1 and is gone at 1.5. The
// widths are the same at both scales, so they are in canvas units rather than screen pixels.
TEST(Guides, ThickerWhenUsedOrSelectedWithAGlowWhenZoomedIn) {
  auto g1 = object(1, {poly({{0, 0}, {10, 0}}, false)});
  g1.stitch_style = objects::StitchStyle::Guide{};
  auto g2 = g1;
  g2.id = 2;
  auto f = object(3, {model_ops_test::square(0, 0, 5)});
  objects::StitchStyle::Fill fill;
  // The fill refers to guide 2 by object id, not by its position in the list.
  fill.cut_guide_ids = {2};
  f.stitch_style = fill;
  struct Case {
    const char* what;
    std::vector<std::uint32_t> selected;
    float px;
    float want_width_1, want_width_2;
    std::size_t want_glow;
  } cases[] = {
      {"nothing selected", {}, 1.0f, 0.33f, 0.33f, 0},
      {"the fill cutting by guide 2", {3}, 1.0f, 0.33f, 0.66f, 0},
      {"guide 1 selected, zoomed in", {1}, 1.0f, 0.66f, 0.33f, 24},
      {"guide 1 selected, zoomed out", {1}, 1.5f, 0.66f, 0.33f, 0},
  };
  for (const auto& c : cases) {
    auto list = model_ops_test::list_of({g1, g2, f}, c.selected);
    // Both guides are marked as shown, so the cases differ by selection and scale alone.
    list.shown_guide_ids = {1, 2};
    lines::Lines2d buf;
    preview::add_guides(buf, list, c.px);
    const auto& segs = at(buf, 1.0f);
    // Each guide is one segment drawn as 24 lines, in list order: indices 0 to 23 belong to guide
    // 1 and 24 to 47 to guide 2.
    ASSERT_EQ(segs.size(), 48u) << c.what;
    EXPECT_FLOAT_EQ(segs[0].width, c.want_width_1) << c.what;
    EXPECT_FLOAT_EQ(segs[24].width, c.want_width_2) << c.what;
    EXPECT_EQ(at(buf, 0.9f).size(), c.want_glow) << c.what;
  }
}

TEST(PathOutline, ContrastColourAndManualPoints) {
  const auto green = engine::Color::srgba(0.05f, 0.55f, 0.05f, 1.0f);
  const auto pink = engine::Color::srgba(0.97f, 0.5f, 0.97f, 1.0f);
  struct Case {
    objects::Rgb thread;
    engine::Color want;
  } cases[] = {{{255, 255, 255}, green}, {{0, 0, 0}, pink}, {{127, 127, 127}, pink}, {{128, 128, 128}, green}};
  objects::ViewSettings view;
  view.show_path_outline = true;
  for (const auto& c : cases) {
    auto o = object(1, {poly({{0, 0}, {10, 0}}, false)});
    o.thread_color = c.thread;
    lines::Lines2d buf;
    preview::add_path_outline(buf, model_ops_test::list_of({o}), view, 2.0f);
    ASSERT_EQ(at(buf, 2.0f).size(), 24u);
    EXPECT_TRUE(same_color(at(buf, 2.0f)[0].start_color, c.want)) << int(c.thread.r);
    // 1.8 px wide, multiplied by the scale of 2.
    EXPECT_FLOAT_EQ(at(buf, 2.0f)[0].width, 3.6f);
  }
  // P, Q (a jump), R: only Q -> R.
  auto m = object(2, {});
  m.stitch_style = objects::StitchStyle::Manual{};
  // The third field marks a jump to that point. P to Q is left out because Q is a jump, so the one
  // remaining line starts at Q, x = 1 mm.
  m.manual_points = {{0, 0, false}, {1, 0, true}, {2, 0, false}};
  lines::Lines2d buf;
  preview::add_path_outline(buf, model_ops_test::list_of({m}), view, 1.0f);
  ASSERT_EQ(at(buf, 2.0f).size(), 1u);
  EXPECT_NEAR(at(buf, 2.0f)[0].start.x, 1 * kPxPerMm, 1e-4);
  // Never in the Preview view.
  view.view_mode = objects::ViewMode::Preview;
  lines::Lines2d none;
  preview::add_path_outline(none, model_ops_test::list_of({m}), view, 1.0f);
  // The same object and outline switch drew a line above; changing the view mode alone removes it.
  EXPECT_TRUE(none.segments.empty());
}

// A segment next to a selected node shows two handle lines, one for each end, unless both of its
// nodes are sharp. The curves themselves are drawn whatever the selection.
TEST(PathLines, HandleLinesNextToSelectedNodesUnlessBothEndsAreSharp) {
  // Open path with nodes 0..4.
  auto sp = poly({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, false);
  sp.node_modes = {objects::NodeMode::Smooth, objects::NodeMode::Smooth, objects::NodeMode::Smooth,
                   objects::NodeMode::Smooth, objects::NodeMode::Smooth};
  struct Case {
    const char* what;
    std::vector<objects::NodeRef> nodes;
    bool sharp_2_and_3;
    std::size_t want_handles;
  } cases[] = {
      {"node 2: segments 1 and 2", {{0, 2}}, false, 4},
      {"nodes 2 and 3 sharp: segment 2 has none", {{0, 2}, {0, 3}}, true, 4},  // segments 1 and 3
      {"no node", {}, false, 0},
  };
  objects::ViewSettings view;
  view.show_path_lines = true;
  for (const auto& c : cases) {
    auto path = sp;
    // Nodes 2 and 3 touch segments 1, 2 and 3. Segment 2 joins the two sharp nodes and drops out;
    // segments 1 and 3 each keep a smooth end, so 2 x 2 = 4 lines remain.
    if (c.sharp_2_and_3) path.node_modes[2] = path.node_modes[3] = objects::NodeMode::Sharp;
    auto list = model_ops_test::list_of({object(1, {path})}, {1});
    list.node_selection = c.nodes;
    lines::Lines2d buf;
    preview::add_bezier_curves(buf, list, view, false, 2.0f);
    EXPECT_EQ(at(buf, 1.1f).size(), c.want_handles) << c.what;
    // Four segments of 24 lines each.
    EXPECT_EQ(at(buf, 1.0f).size(), 4u * 24u) << c.what;
  }
  // Closed path of 4 segments: the last segment ends on node 0.
  auto closed = model_ops_test::square(0, 0, 10);
  // A closed path has as many nodes as segments, so four modes are enough; the open path above
  // needs five for its four segments.
  closed.node_modes.assign(4, objects::NodeMode::Smooth);
  auto list = model_ops_test::list_of({object(1, {closed})}, {1});
  // Node 0 starts segment 0 and also ends segment 3, so the neighbour lookup has to wrap round.
  list.node_selection = {{0, 0}};
  lines::Lines2d buf;
  preview::add_bezier_curves(buf, list, view, false, 2.0f);
  EXPECT_EQ(at(buf, 1.1f).size(), 4u);  // segments 0 and 3
}

// In the Preview view path lines are hidden even with their switch on, and appear while the held
// flag is true.
TEST(PathLines, PreviewViewOnlyWhileHeldAndSatinRailsInTwoColours) {
  auto satin = object(1, {poly({{0, 0}, {10, 0}}, false), poly({{0, 3}, {10, 3}}, false)});
  satin.stitch_style = objects::StitchStyle::SatinColumn{};
  auto list = model_ops_test::list_of({satin}, {1});
  objects::ViewSettings view;
  view.show_path_lines = true;
  view.view_mode = objects::ViewMode::Preview;
  lines::Lines2d up, held;
  preview::add_bezier_curves(up, list, view, false, 1.0f);
  preview::add_bezier_curves(held, list, view, true, 1.0f);
  EXPECT_TRUE(up.segments.empty());
  // Two rails of one segment each, 24 lines per segment. The first rail fills indices 0 to 23 in
  // yellow and the second starts at index 24 in cyan.
  ASSERT_EQ(at(held, 1.0f).size(), 48u);
  EXPECT_TRUE(same_color(at(held, 1.0f)[0].start_color, engine::Color::srgba(0.9f, 0.85f, 0.0f, 1.0f)));
  EXPECT_TRUE(same_color(at(held, 1.0f)[24].start_color, engine::Color::srgba(0.0f, 0.85f, 0.95f, 1.0f)));
  EXPECT_EQ(at(held, 0.9f).size(), 48u);  // glow under both rails
}

// The curve is sampled as 50 lines and handle lines share its layer, so a state is recognised by
// the sum. A pull counts once it reaches 4 px: at scale 1, 5 mm is about 18.9 units and adds a
// handle line, while 0.5 mm is about 1.9 and does not.
TEST(PlacementPreview, PenStates) {
  namespace pen = bezier::pen;
  const Vec2 q{30, 0};
  struct Case {
    const char* what;
    bezier::PenState state;
    Vec2 pointer;
    std::size_t want_curve, want_handles;
  } cases[] = {
      {"idle", pen::Idle{}, q, 0, 0},
      {"first node pulled", pen::FirstNode{0, {0, 0}}, {5, 0}, 0, 1},
      {"first node, under 4 px", pen::FirstNode{0, {0, 0}}, {0.5f, 0}, 0, 0},
      {"open without a handle", pen::Drawing{std::nullopt, 0, {0, 0}}, q, 50, 2},
      {"dragging a new node", pen::PlacingNode{std::nullopt, 0, {0, 0}, {10, 0}}, {15, 0}, 50, 3},
      {"dragging, under 4 px", pen::PlacingNode{std::nullopt, 0, {0, 0}, {10, 0}}, {10.5f, 0}, 50, 2},
  };
  for (const auto& c : cases) {
    objects::ObjectList list;
    list.pen_state = c.state;
    lines::Lines2d buf;
    preview::add_placement_preview(buf, list, ActiveTool::Pen, c.pointer, false, 1.0f);
    const auto& segs = at(buf, 2.0f);
    // Stops here on a wrong count, because the colour check below reads the first line of the
    // curve.
    ASSERT_EQ(segs.size(), c.want_curve + c.want_handles) << c.what;
    if (c.want_curve) {
      // No object selected: the pen's yellow.
      EXPECT_TRUE(same_color(segs[0].start_color, engine::Color::srgba(0.9f, 0.85f, 0.0f, 1.0f))) << c.what;
    }
  }
  // Open without a handle: a straight line from L to Q.
  objects::ObjectList list;
  list.pen_state = pen::Drawing{std::nullopt, 0, {0, 0}};
  lines::Lines2d buf;
  preview::add_placement_preview(buf, list, ActiveTool::Pen, Vec2{30, 6}, false, 1.0f);
  for (std::size_t j = 0; j < 50; ++j) {
    // The line runs from (0, 0) to (30, 6), so x is five times y at every sample end. The ratio is
    // the same in mm and in canvas units.
    const auto& s = at(buf, 2.0f)[j];
    EXPECT_NEAR(s.end.y * 5.0f, s.end.x, 1e-2) << j;
  }
  // No pointer, or another tool: nothing.
  lines::Lines2d none;
  preview::add_placement_preview(none, list, ActiveTool::Pen, std::nullopt, false, 1.0f);
  preview::add_placement_preview(none, list, ActiveTool::Edit, Vec2{}, false, 1.0f);
  // Both calls write to one buffer, so it stays empty only if neither adds a line.
  EXPECT_TRUE(none.segments.empty());
}

TEST(PlacementPreview, SatinRungsDesktopAndTouch) {
  namespace pen = bezier::pen;
  objects::ObjectList list;
  // The flag makes rail A the active one; the two points are the current ends of rails A and B.
  list.pen_state = pen::SatinRails{true, Vec2{0, 0}, Vec2{0, 5}};
  lines::Lines2d desk;
  preview::add_placement_preview(desk, list, ActiveTool::SatinColumn, Vec2{10, 0}, false, 1.0f);
  // The active end's line lies on a layer of its own, above the thin line of the other end, so the
  // two can be counted separately.
  EXPECT_EQ(at(desk, 1.5f).size(), 1u);  // active end (rail A) to the pointer
  EXPECT_EQ(at(desk, 1.0f).size(), 1u);  // the other end
  EXPECT_FLOAT_EQ(at(desk, 1.0f)[0].width, 0.3f);
  // Touch: T = (10, 5) and Q = (10, 0); Y = (0, 0), Z = (0, 5): Y-Q plus Z-T
  // is shorter than Y-T plus Z-Q, so Y joins Q.
  list.rung_start = Vec2{10, 5};
  lines::Lines2d touch;
  preview::add_placement_preview(touch, list, ActiveTool::SatinColumn, Vec2{10, 0}, true, 1.0f);
  const auto& segs = at(touch, 1.5f);
  // The two joins at indices 1 and 2 come on top of one further line. Their pairing follows the
  // shorter total: 10 + 10 = 20 against about 11.18 + 11.18 = 22.36 for the crossed one.
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_NEAR(segs[1].end.y, 0.0f, 1e-4);     // Y -> Q
  EXPECT_NEAR(segs[2].end.y, 5 * kPxPerMm, 1e-3);  // Z -> T
}

// Green marks the open ends where the pen can go on, so it needs the Pen tool, no drawing in
// progress and an end that is not selected. The middle point is never green.
TEST(ManualNodes, ColoursOfThePoints) {
  auto m = object(1, {});
  m.stitch_style = objects::StitchStyle::Manual{};
  m.manual_points = {{0, 0, false}, {1, 0, false}, {2, 0, false}};
  const auto green = engine::Color::srgba(0.3f, 1.0f, 0.4f, 0.9f);
  const auto plain = engine::Color::srgba(0.35f, 0.08f, 0.35f, 1.0f);
  const auto chosen = engine::Color::srgba(0.9f, 0.2f, 0.9f, 1.0f);
  struct Case {
    const char* what;
    ActiveTool tool;
    bool drawing;
    // Selected points are given by index. Choosing point 2 recolours that end, while the other
    // end, point 0, stays green.
    std::vector<std::uint64_t> selected;
    std::vector<engine::Color> want;
    std::size_t want_band;
  } cases[] = {
      {"pen, not drawing: open ends green", ActiveTool::Pen, false, {}, {green, plain, green}, 0},
      {"a selected end is not green", ActiveTool::Pen, false, {2}, {green, plain, chosen}, 0},
      {"edit tool: no green, no band", ActiveTool::Edit, true, {}, {plain, plain, plain}, 0},
      {"pen, drawing: rubber band", ActiveTool::Pen, true, {}, {plain, plain, plain}, 1},
  };
  for (const auto& c : cases) {
    auto list = model_ops_test::list_of({m}, {1});
    list.manual_appending = c.drawing;
    list.selected_manual_points = c.selected;
    lines::Lines2d buf;
    preview::add_manual_nodes(buf, list, c.tool, Vec2{5, 5}, 1.0f);
    const auto& marks = at(buf, 5.0f);
    ASSERT_EQ(marks.size(), 3u) << c.what;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(same_color(marks[i].start_color, c.want[i])) << c.what << i;
    EXPECT_FLOAT_EQ(marks[0].width, 8.0f);
    // A pointer position is passed in each of these cases, so the band depends on the tool and on
    // drawing being in progress: the Edit tool shows none even while drawing is set.
    EXPECT_EQ(at(buf, 1.5f).size(), c.want_band) << c.what;
  }
  // One point is never green.
  m.manual_points.resize(1);
  auto list = model_ops_test::list_of({m}, {1});
  list.manual_appending = false;
  lines::Lines2d buf;
  preview::add_manual_nodes(buf, list, ActiveTool::Pen, std::nullopt, 1.0f);
  EXPECT_TRUE(same_color(at(buf, 5.0f)[0].start_color, plain));
}

// Two rails with two ends each give four markers. The third rail gets none.
TEST(SatinResume, MarkersOnTheFirstTwoRailsWhileIdle) {
  auto s = object(1, {poly({{0, 0}, {10, 0}}, false), poly({{0, 3}, {10, 3}}, false), poly({{0, 6}, {1, 6}}, false)});
  s.stitch_style = objects::StitchStyle::SatinColumn{};
  auto list = model_ops_test::list_of({s}, {1});
  lines::Lines2d buf;
  preview::add_satin_resume_nodes(buf, list, ActiveTool::SatinColumn, 1.0f);
  EXPECT_EQ(at(buf, 5.0f).size(), 4u);
  // Any rails in progress, even with default values, make the pen busy and remove the markers.
  // Before this line the list had its default pen state, which counts as idle.
  list.pen_state = bezier::pen::SatinRails{};
  lines::Lines2d busy;
  preview::add_satin_resume_nodes(busy, list, ActiveTool::SatinColumn, 1.0f);
  EXPECT_TRUE(busy.segments.empty());
}

}  // namespace
