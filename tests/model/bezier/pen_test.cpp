/*
 * Drives the pen tool with simulated mouse presses and releases on an object list and checks the
 * path geometry and pen state that result. A press places, continues, joins or closes a path, and
 * the release that follows turns a long enough drag into a smooth node. The pen state lives in the
 * list, so each step depends on the ones before it. Further tests call the closing and style
 * functions directly.
 */
#include "model/bezier/pen.h"

#include <gtest/gtest.h>

#include "model/objects/object_list.h"

namespace bezier {
namespace {

using objects::CubicSegment;
using objects::NodeMode;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;

// Mouse tolerances at zoom scale 1: pixels / 3.7795 mm.
const PenTolerances kTol = pen_tolerances(InputKind::Mouse, 1.0f);
// Millimetres per screen pixel at zoom scale 1, so that tests can state distances in pixels while
// the pen works in millimetres.
constexpr float kPx = 1.0f / kUnitsPerMm;

// Leaves room for float rounding, since handles come from dividing chords by three.
void expect_pen_near(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

// A list with one empty selected object, as after "Create Bezier".
ObjectList armed() {
  ObjectList list;
  list.add_new_object();
  return list;
}

// A press at p followed by a release at another point stands for a drag. Only the release position
// differs from a plain click, so it alone decides the node's mode.
void click(ObjectList& list, Vec2 p, Vec2 release) {
  pen_click(list, p, kTol, false);
  pen_release(list, release, kTol);
}
void click(ObjectList& list, Vec2 p) { click(list, p, p); }

// The reference points into the list. With no subpath, at() throws, which fails the test instead
// of reading out of bounds.
const Subpath& path0(const ObjectList& list) { return list.objects.front().subpaths.at(0); }

// An open path has one more node than segments, so two segments go with three modes and three
// anchor properties. The chord from (0,0) to (30,0) puts its handles at x = 10 and 20.
TEST(Pen, ThreeClicksMakeCornersWithHandlesAtTheChordThirds) {
  ObjectList list = armed();
  const Vec2 a{0, 0}, b{30, 0}, c{30, 60};
  click(list, a);
  click(list, b);
  click(list, c);
  const Subpath& s = path0(list);
  ASSERT_EQ(s.segments.size(), 2u);
  expect_pen_near(s.segments[0].p1, {10, 0});
  expect_pen_near(s.segments[0].p2, {20, 0});
  expect_pen_near(s.segments[1].p1, {30, 20});
  expect_pen_near(s.segments[1].p2, {30, 40});
  EXPECT_EQ(s.node_modes, (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Sharp, NodeMode::Sharp}));
  EXPECT_EQ(s.anchor_props.size(), 3u);
  EXPECT_FALSE(s.closed);
  EXPECT_TRUE(list.objects.front().stale);
  EXPECT_EQ(list.pen_state, PenState(pen::Drawing{std::nullopt, 0, c}));
}

TEST(Pen, DragDecidesBetweenSmoothAndSharpNodes) {
  struct Case {
    const char* what;
    float drag_px;
    NodeMode mode;
  };
  // The drag tolerance is inclusive: 4 px makes a smooth node, 3.9 px does not.
  const Case cases[] = {
      {"10 px drag", 10.0f, NodeMode::Smooth},
      {"exactly the 4 px tolerance counts", 4.0f, NodeMode::Smooth},
      {"below the tolerance is a click", 3.9f, NodeMode::Sharp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList list = armed();
    const Vec2 a{0, 0}, b{30, 0};
    const Vec2 d{0, c.drag_px * kPx};
    click(list, a);
    click(list, b, b + d);
    const Subpath& s = path0(list);
    ASSERT_EQ(s.segments.size(), 1u);
    EXPECT_EQ(s.node_modes.back(), c.mode);
    // std::get throws if the pen has left the Drawing state, so this also checks that the path is
    // still being drawn.
    const auto& st = std::get<pen::Drawing>(list.pen_state);
    if (c.mode == NodeMode::Smooth) {
      // The incoming handle mirrors the drag about the node. A 10 px drag is about 2.65 mm, so p2
      // is near (30, -2.65) and the outgoing handle near (30, 2.65).
      expect_pen_near(s.segments[0].p2, b - d);
      ASSERT_TRUE(st.out_handle);
      expect_pen_near(*st.out_handle, b + d);
      // The outgoing handle has no segment to belong to until the next click, which uses it as
      // that segment's p1.
      click(list, {60, 0});
      expect_pen_near(path0(list).segments[1].p1, b + d);
    } else {
      expect_pen_near(s.segments[0].p2, {20, 0});
      EXPECT_FALSE(st.out_handle);
    }
  }
}

// The first node's handle waits in the pen state, because the segment that takes it as p1 exists
// only after the second click.
TEST(Pen, DraggedFirstNodeIsSmoothAndGivesTheFirstHandle) {
  ObjectList list = armed();
  click(list, {0, 0}, {0, 5});
  click(list, {30, 0});
  const Subpath& s = path0(list);
  EXPECT_EQ(s.node_modes.front(), NodeMode::Smooth);
  expect_pen_near(s.segments[0].p1, {0, 5});
}

// Unlike the drag tolerance, this one is exclusive: at exactly 5 px the click places a fourth
// node. Both cases end with three segments, so the closed flag tells them apart.
TEST(Pen, ClosingNeedsAClickStrictlyInsideTheCloseTolerance) {
  for (float px : {5.0f, 4.9f}) {
    SCOPED_TRACE(px);
    ObjectList list = armed();
    click(list, {0, 0});
    click(list, {30, 0});
    click(list, {15, 26});
    click(list, {px * kPx, 0});
    const Subpath& s = path0(list);
    if (px < 5.0f) {
      ASSERT_TRUE(s.closed);
      ASSERT_EQ(s.segments.size(), 3u);
      // The closing segment ends exactly on node 0, not at the click 4.9 px away.
      expect_pen_near(s.segments[2].p3, {0, 0});
      expect_pen_near(s.segments[2].p1, Vec2{15, 26} + (Vec2{0, 0} - Vec2{15, 26}) / 3.0f);
      // Node 0 is Sharp: the closing handle lies on the chord's third.
      expect_pen_near(s.segments[2].p2, Vec2{0, 0} - (Vec2{0, 0} - Vec2{15, 26}) / 3.0f);
      // The closing segment returns to node 0, so a closed path has as many nodes as segments.
      EXPECT_EQ(s.node_modes.size(), 3u);
      EXPECT_TRUE(is_idle(list.pen_state));
    } else {
      EXPECT_FALSE(s.closed);
      EXPECT_EQ(s.segments.size(), 3u);
    }
  }
}

// Closing needs at least one segment. Here the second click lands on the only node and makes a
// zero-length segment.
TEST(Pen, ClickOnFirstNodeWithoutSegmentPlacesANode) {
  ObjectList list = armed();
  click(list, {0, 0});
  click(list, {0, 0});
  EXPECT_FALSE(path0(list).closed);
  EXPECT_EQ(path0(list).segments.size(), 1u);
}

TEST(Pen, OneSegmentPathClosesIntoATwoSegmentLoop) {
  ObjectList list = armed();
  click(list, {0, 0});
  click(list, {30, 0});
  click(list, {0, 0});
  EXPECT_TRUE(path0(list).closed);
  EXPECT_EQ(path0(list).segments.size(), 2u);
}

// The given handle becomes p1 of the closing segment unchanged. Its p2 mirrors the first segment's
// handle (0,3) about the smooth node (0,0), giving (0,-3).
TEST(Pen, CloseSubpathMirrorsASmoothFirstHandle) {
  Subpath s;
  s.segments = {{{0, 0}, {0, 3}, {10, 3}, {10, 0}}};
  s.node_modes = {NodeMode::Smooth, NodeMode::Sharp};
  close_subpath(s, Vec2{10, -2});
  ASSERT_EQ(s.segments.size(), 2u);
  EXPECT_EQ(s.segments[1], (CubicSegment{{10, 0}, {10, -2}, {0, -3}, {0, 0}}));
  close_subpath(s, std::nullopt);  // already closed: nothing
  EXPECT_EQ(s.segments.size(), 2u);
}

TEST(Pen, NothingHappensWithoutAPrimaryObject) {
  ObjectList list;
  pen_click(list, {1, 1}, kTol, false);
  pen_release(list, {1, 1}, kTol);
  EXPECT_TRUE(list.objects.empty());
  EXPECT_TRUE(is_idle(list.pen_state));
}

// An object with two open paths: 0 from (0,0) to (10,0) and 1 from (0,20)
// to (10,20), with a meta node on path 0.
ObjectList two_paths() {
  ObjectList list = armed();
  auto& o = list.objects.front();
  Subpath a;
  a.segments = {{{0, 0}, {3, 0}, {7, 0}, {10, 0}}};
  a.node_modes = {NodeMode::Sharp, NodeMode::Sharp};
  a.anchor_props.resize(2);
  a.meta_nodes = {objects::MetaNode{0, 0.5f, {}}};
  Subpath b;
  b.segments = {{{0, 20}, {3, 20}, {7, 20}, {10, 20}}};
  b.node_modes = {NodeMode::Sharp};  // short list: padded before use
  o.subpaths = {a, b};
  return list;
}

// New segments are appended at the end of a path, so picking its start first reverses it. The
// state then holds the exact node (0,20), not the click half a pixel beside it.
TEST(Pen, ClickNearAStartEndReversesAndContinuesThePath) {
  ObjectList list = two_paths();
  pen_click(list, {0.5f * kPx, 20}, kTol, false);
  const Subpath& b = list.objects.front().subpaths[1];
  EXPECT_EQ(b.segments.front().p0, Vec2(10, 20));
  EXPECT_EQ(list.pen_state, PenState(pen::Drawing{std::nullopt, 1, Vec2{0, 20}}));
}

// The result runs path 1, connecting segment, path 0. The meta node on segment 0 of path 0
// therefore moves to segment 0 + 1 + 1 = 2.
TEST(Pen, JoinMovesTheOtherPathAfterTheConnectionAndReindexesMetaNodes) {
  ObjectList list = two_paths();
  // Continue path 1 from its end (10,20), then click near path 0's start.
  pen_click(list, {10, 20}, kTol, false);
  pen_click(list, {0, 0.2f * kPx}, kTol, false);
  const auto& o = list.objects.front();
  ASSERT_EQ(o.subpaths.size(), 1u);
  const Subpath& s = o.subpaths[0];
  ASSERT_EQ(s.segments.size(), 3u);
  EXPECT_EQ(s.segments[1].p0, Vec2(10, 20));
  EXPECT_EQ(s.segments[1].p3, Vec2(0, 0));
  // Path 0's first node is Sharp: the incoming handle sits on the chord's third.
  expect_pen_near(s.segments[1].p2, Vec2{0, 0} - (Vec2{0, 0} - Vec2{10, 20}) / 3.0f);
  EXPECT_EQ(s.segments[2], (CubicSegment{{0, 0}, {3, 0}, {7, 0}, {10, 0}}));
  // Path 1 came with one mode and no anchor properties, so four of each shows that both lists were
  // filled up before the join.
  EXPECT_EQ(s.node_modes.size(), 4u);
  EXPECT_EQ(s.anchor_props.size(), 4u);
  ASSERT_EQ(s.meta_nodes.size(), 1u);
  EXPECT_EQ(s.meta_nodes[0].seg_idx, 2u);
  EXPECT_TRUE(is_idle(list.pen_state));
}

// The new object goes in front and takes over the thread colour. Its single subpath tells it from
// the old object, which has two.
TEST(Pen, NewObjectPerPathStartsAnObjectLikeThePrimary) {
  ObjectList list = two_paths();
  list.objects.front().thread_color = {9, 8, 7};
  pen_click(list, {50, 50}, kTol, true);
  ASSERT_EQ(list.objects.size(), 2u);
  EXPECT_EQ(list.objects.front().thread_color, (objects::Rgb{9, 8, 7}));
  EXPECT_EQ(list.objects.front().subpaths.size(), 1u);
  EXPECT_EQ(list.pen_state, PenState(pen::FirstNode{0, Vec2{50, 50}}));
}

// The list starts empty, so the call itself has to supply the object read afterwards. Without a
// remembered style the result is Running.
TEST(Pen, ApplyCurrentStyleGivesTheRememberedStyle) {
  ObjectList list;
  list.current_style = objects::StitchStyle{objects::StitchStyle::Fill{}};
  objects::apply_current_style(list);
  EXPECT_TRUE(list.objects.front().stitch_style.is<objects::StitchStyle::Fill>());
  list.current_style.reset();
  objects::apply_current_style(list);
  EXPECT_TRUE(list.objects.front().stitch_style.is<objects::StitchStyle::Running>());
}

}  // namespace
}  // namespace bezier
