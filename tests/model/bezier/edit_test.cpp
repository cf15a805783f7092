/*
 * Checks editing of Bézier nodes, handles, segments, manual stitch points and satin rails by
 * applying edits to small object lists and comparing coordinates, selections and state afterwards.
 * The simpler cases are tables that call one function per row, while the gestures are played as a
 * series of pointer frames. Gesture state lives outside the editing functions and is handed in
 * again on each call, so the frames of one gesture must run in order on the same state. Expected
 * positions are worked out by hand from straight paths whose handles lie a third of the way along
 * each segment. Values that were computed are mostly compared with a tolerance, and values that
 * must stay untouched are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/bezier/edit.h"
#include "model/bezier/satin.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace bezier {
namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::CubicSegment;
using objects::NodeMode;
using objects::NodeRef;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;

// Compares each coordinate by itself. A failure is reported at these lines and not at the
// caller's, which is why table loops that call it name their case with SCOPED_TRACE.
void expect_near(Vec2 a, Vec2 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

// ----- handle drags under the node's rule -----

TEST(DragHandle, NodeRules) {
  // Open path (0,0) → (10,0) → (20,0); node 1's handles at (7,0) and (13,0).
  auto path_with = [](NodeMode m) {
    // Three nodes make two segments, so node 1's handles belong to different segments: its in
    // handle is p2 of segment 0 and its out handle is p1 of segment 1. Both start 3 away from the
    // node.
    Subpath s = poly({{0, 0}, {10, 0}, {20, 0}}, false);
    s.segments[0].p2 = {7, 0};
    s.segments[1].p1 = {13, 0};
    s.node_modes[1] = m;
    return s;
  };
  struct Case {
    const char* what;
    NodeMode mode;
    Vec2 p;
    Vec2 want_out;  // p1 of segment 1
    Vec2 want_in;   // p2 of segment 0 (the node's other handle)
  };
  // With Smooth, a pointer at (10, 4) points straight up from the node, so the other handle goes
  // straight down by its old length of 3, to (10, -3). With the pointer on the node there is no
  // direction to oppose, and the other handle stays. With Sharp, (15, 6) drops to (15, 0) on the
  // chord, while (4, 3) would land behind the node and is held just in front of it.
  const Case cases[] = {
      {"Free moves alone", NodeMode::Free, {12, 5}, {12, 5}, {7, 0}},
      // Smooth keeps the other handle's own length (3) and turns it opposite.
      {"Smooth turns the other", NodeMode::Smooth, {10, 4}, {10, 4}, {10, -3}},
      {"Smooth on the node changes nothing more", NodeMode::Smooth, {10, 0}, {10, 0}, {7, 0}},
      // Sharp: along the chord from the node toward the segment's other end.
      {"Sharp projects on the chord", NodeMode::Sharp, {15, 6}, {15, 0}, {7, 0}},
      {"Sharp behind the node stays 0.001 out", NodeMode::Sharp, {4, 3}, {10.001f, 0}, {7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Subpath s = path_with(c.mode);
    drag_handle(s, {0, 1, HandleKind::OutHandle}, c.p);
    expect_near(s.segments[1].p1, c.want_out);
    expect_near(s.segments[0].p2, c.want_in);
    // Dragging a handle must leave the node itself exactly in place, whatever its mode.
    EXPECT_EQ(s.segments[0].p3, (Vec2{10, 0}));
  }
  // In handle of the closing segment of a closed path: node 0's rule and
  // segment 0's out handle as the other.
  Subpath sq = square(0, 0, 10);
  // Segment 3 runs from (0, 10) back to (0, 0), so its in handle belongs to node 0 and the lookup
  // of the node has to wrap round from the last segment to the first.
  sq.node_modes.assign(4, NodeMode::Smooth);
  drag_handle(sq, {0, 3, HandleKind::InHandle}, {-2, 2});
  expect_near(sq.segments[3].p2, {-2, 2});
  const float l = 10.0f / 3.0f;
  // The dragged handle points along (-1, 1), so the other one points along (1, -1) and keeps its
  // length of 10/3, which puts it near (2.357, -2.357).
  expect_near(sq.segments[0].p1, Vec2{l, -l} * (1.0f / std::sqrt(2.0f)) * 1.0f);
}

// ----- markers and picking -----

TEST(HandleMarkers, NodesAlwaysHandlesOfSelectedNonSharpSegments) {
  Subpath s = poly({{0, 0}, {10, 0}, {20, 0}}, false);
  s.node_modes = {NodeMode::Sharp, NodeMode::Smooth, NodeMode::Sharp};
  ObjectList l = list_of({object(1, {s})}, {1});
  auto kinds = [&] {
    std::vector<HandleRef> out;
    for (const auto& m : handle_markers(l)) out.push_back(m.ref);
    return out;
  };
  // The last node of an open path starts no segment, so it is named as the end node of segment 1.
  // Without that, two segments would give two node markers for three nodes.
  EXPECT_EQ(kinds(), (std::vector<HandleRef>{{0, 0, HandleKind::StartNode},
                                              {0, 1, HandleKind::StartNode},
                                              {0, 1, HandleKind::EndNode}}));
  // Selecting node 2 brings out both handles of segment 1, although node 2 is Sharp, because node
  // 1 at the segment's other end is Smooth. Segment 0 has no selected end and shows none. Handles
  // come after all nodes in the list.
  l.node_selection = {{0, 2}};
  const auto with = kinds();
  ASSERT_EQ(with.size(), 5u);
  EXPECT_EQ(with[3], (HandleRef{0, 1, HandleKind::OutHandle}));
  EXPECT_EQ(with[4], (HandleRef{0, 1, HandleKind::InHandle}));
}

TEST(PickHandleMarker, NodesWinOverNearerHandlesAndRadiusIsStrict) {
  const std::vector<HandleMarker> m = {
      {{0, 1, HandleKind::OutHandle}, {1.0f, 0}},
      {{0, 0, HandleKind::StartNode}, {2.5f, 0}},
      {{0, 2, HandleKind::StartNode}, {-2.5f, 0}},
  };
  // At radius 3 both nodes are 2.5 away and the first in the list wins the tie, even though the
  // handle is nearer at 1. At radius 2 the nodes are out of reach and the handle is taken. At
  // radius 1 the handle lies exactly on the limit, which does not count.
  EXPECT_EQ(pick_handle_marker(m, {0, 0}, 3.0f), (HandleRef{0, 0, HandleKind::StartNode}));
  EXPECT_EQ(pick_handle_marker(m, {0, 0}, 2.0f), (HandleRef{0, 1, HandleKind::OutHandle}));
  EXPECT_EQ(pick_handle_marker(m, {0, 0}, 1.0f), std::nullopt);
  EXPECT_EQ(pick_handle_marker(m, {0, 0}, 0.0f), std::nullopt);
}

TEST(NodeSnapCandidates, NeighboursNotSelected) {
  const Subpath open = poly({{0, 0}, {10, 1}, {20, 2}, {30, 3}}, false);
  const Subpath closed = square(0, 0, 10);
  struct Case {
    const char* what;
    const Subpath* path;
    std::size_t k;
    std::vector<NodeRef> sel;
    std::vector<Vec2> want;
  };
  // The previous neighbour is expected before the next one. Ends of an open path have a single
  // neighbour, while node 0 of a closed path wraps back to the last node, (0, 10).
  const Case cases[] = {
      {"open interior", &open, 1, {{0, 1}}, {{0, 0}, {20, 2}}},
      {"open first", &open, 0, {{0, 0}}, {{10, 1}}},
      {"open end", &open, 3, {{0, 3}}, {{20, 2}}},
      {"selected neighbour left out", &open, 1, {{0, 1}, {0, 2}}, {{0, 0}}},
      {"closed node 0", &closed, 0, {{0, 0}}, {{0, 10}, {10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = node_snap_candidates(c.k, 0, *c.path, c.sel);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->second, c.want);
  }
  // A square has nodes 0 to 3, so index 4 gives no result at all, as opposed to an empty list of
  // candidates.
  EXPECT_FALSE(node_snap_candidates(4, 0, closed, {}));
}

TEST(RectPicks, NodesAndManualPointsBoundsIncluded) {
  const std::vector<Subpath> subs = {poly({{0, 0}, {10, 0}, {10, 10}}, false), square(20, 0, 5)};
  EXPECT_EQ(nodes_in_rect(subs, {0, 0}, {10, 10}), (std::vector<NodeRef>{{0, 0}, {0, 1}, {0, 2}}));
  // The rectangle crosses from one path to the next: it takes (10, 0), node 1 of the first path,
  // and (20, 0), node 0 of the second.
  EXPECT_EQ(nodes_in_rect(subs, {9, -1}, {21, 1}), (std::vector<NodeRef>{{0, 1}, {1, 0}}));
  const std::vector<objects::ManualPoint> pts = {{0, 0, false}, {5, 5, false}, {9, 9, true}};
  // Manual points are reported by index. Point 2 lies exactly on the rectangle's corner and still
  // counts, and its flag makes no difference.
  EXPECT_EQ(manual_points_in_rect(pts, {1, 1}, {9, 9}), (std::vector<std::uint64_t>{1, 2}));
}

// ----- the node drag gesture -----

struct EditFixture {
  // These members outlive the single frames and carry the gesture from one call to the next. Tests
  // also read and set them between frames, for instance to lock an axis in mid-drag.
  ObjectList list;
  EditDragState st;
  objects::BoxSelectRect rect;
  AxisConstraint axis;
  objects::NodeTransformState box;

  explicit EditFixture(ObjectList l) : list(std::move(l)) {}
  // The bundle refers to the fixture's own members, so what a frame writes to the guides or the
  // box mode shows up there.
  EditResources res() { return {rect, axis, box}; }

  // Plays one frame with fixed reach distances. The coordinates in the tests depend on them: a
  // press 1.5 from an edge, for example, misses the marker reach of 1 but falls within the path
  // reach of 2.
  void frame(Vec2 p, bool pressed, bool held, bool released, bool shift = false) {
    EditInput in;
    in.p = p;
    in.pressed = pressed;
    in.held = held;
    in.released = released;
    in.shift = shift;
    in.threshold = 0.5f;
    in.marker = 1.0f;
    in.path = 2.0f;
    in.manual = 1.0f;
    in.box_handle = 1.0f;
    in.box_offset = 2.0f;
    in.snap = 1.0f;
    edit_tool_frame(list, st, res(), in);
  }
  // Four frames: press, halfway, end still held, end released. When halfway is already past the
  // threshold, a node drag begins there and moves the node by just the second half of the travel.
  void drag(Vec2 from, Vec2 to, bool shift = false) {
    frame(from, true, true, false, shift);
    frame((from + to) * 0.5f, false, true, false, shift);
    frame(to, false, true, false, shift);
    frame(to, false, false, true, shift);
  }
  // Press and release fall in the same frame, so there is no travel that could turn the click into
  // a drag.
  void click(Vec2 p, bool shift = false) { frame(p, true, true, true, shift); }
  const Subpath& path(std::size_t i = 0) { return list.objects[0].subpaths[i]; }
};

// Nodes 0 to 3 are (0, 0), (30, 0), (30, 30) and (0, 30).
ObjectList square_list() { return list_of({object(1, {square(0, 0, 30)})}, {1}); }

TEST(EditToolFrame, ClicksSelectNodes) {
  EditFixture f(square_list());
  f.click({30, 0});
  EXPECT_EQ(f.list.node_selection, (std::vector<NodeRef>{{0, 1}}));
  f.click({30, 30}, true);
  EXPECT_EQ(f.list.node_selection, (std::vector<NodeRef>{{0, 1}, {0, 2}}));
  // A plain click on a node of a multi-node selection flips the box mode.
  f.click({30, 30});
  EXPECT_TRUE(f.box.rotate_mode);
  EXPECT_EQ(f.list.node_selection.size(), 2u);
  // Shift on a node that is already selected takes it out again, leaving the other one.
  f.click({30, 30}, true);
  EXPECT_EQ(f.list.node_selection, (std::vector<NodeRef>{{0, 1}}));
  // Empty canvas away from the path empties the selection.
  f.click({15, 15});
  // (15, 15) is 15 from every edge, well beyond the path reach of 2, so the click counts as empty
  // canvas.
  EXPECT_TRUE(f.list.node_selection.empty());
}

TEST(EditToolFrame, DraggingAnUnselectedNodeMovesItWithItsHandles) {
  EditFixture f(square_list());
  // This has to be a copy, because path() returns a reference into the list that the drag is about
  // to change.
  const Subpath before = f.path();
  f.drag({30, 0}, {34, 2});
  EXPECT_EQ(f.list.node_selection, (std::vector<NodeRef>{{0, 1}}));
  // The travel below the threshold is not applied: the drag starts at the
  // first position past it (32, 1).
  const Vec2 d{2, 1};
  // The node is stored twice, as p0 of segment 1 and p3 of segment 0. Both must move by the same
  // amount, or the path would come apart at the node. Its two handles travel along, so the curve
  // keeps its shape near the node.
  expect_near(f.path().segments[1].p0, before.segments[1].p0 + d);
  expect_near(f.path().segments[1].p1, before.segments[1].p1 + d);
  expect_near(f.path().segments[0].p2, before.segments[0].p2 + d);
  expect_near(f.path().segments[0].p3, before.segments[0].p3 + d);
  EXPECT_EQ(f.path().segments[2], before.segments[2]);
  EXPECT_TRUE(f.list.objects[0].stale);
}

TEST(EditToolFrame, AxisLockAndMillimetreStepFromThePress) {
  EditFixture f(square_list());
  f.frame({30, 0}, true, true, false);
  // The drag starts here; the travel up to the threshold is not applied.
  f.frame({30.5f, 0}, false, true, false);
  f.axis.axis = Axis::X;
  f.axis.step = 1.0f;
  f.frame({33.4f, 5}, false, true, false);
  // The pointer is locked to the press's y and rounded to whole
  // millimetres from the press: (33, 0), half a millimetre past the start.
  EXPECT_EQ(f.axis.origin, std::optional<Vec2>(Vec2{30, 0}));
  // The pointer's 3.4 from the press rounds to 3, giving x 33. The drag began at x 30.5, so the
  // node moves 2.5 from 30 and ends at 32.5.
  expect_near(f.path().segments[1].p0, {32.5f, 0});
  f.axis.axis.reset();
  f.axis.step.reset();
  f.frame({34.2f, 1}, false, true, false);
  // Each frame adds the step from the last constrained pointer position. From (33, 0) to (34.2, 1)
  // is (1.2, 1), which takes the node from 32.5 to 33.7. Measuring from the raw pointer of the
  // frame before, (33.4, 5), would give another place.
  expect_near(f.path().segments[1].p0, {33.7f, 1});
}

TEST(EditToolFrame, ShiftSnapsToUnselectedNeighbours) {
  EditFixture f(square_list());
  // Node 2 is selected beforehand. A Shift click on it would deselect it, but a Shift press that
  // turns into a drag keeps it and moves it.
  f.list.node_selection = {{0, 2}};
  // Node 2 (30,30); neighbours (30,0) and (0,30). Drag to x 0.6 from 30.
  f.frame({30, 30}, true, true, false, true);
  f.frame({30.6f, 30}, false, true, false, true);
  f.frame({1.2f, 29.5f}, false, true, false, true);
  // The drag began at (30.6, 30), so the pointer's step of (-29.4, -0.5) would put the node at
  // (0.6, 29.5). Both coordinates are within 1 of the neighbour (0, 30) and snap to it.
  expect_near(f.path().segments[2].p0, {0, 30});
  ASSERT_TRUE(f.axis.snap_x);
  EXPECT_EQ(*f.axis.snap_x, (Vec2{0, 30}));
  // Without Shift nothing snaps and the guides are emptied.
  f.frame({1.4f, 29.5f}, false, true, false, false);
  // The node goes on from its snapped place: the pointer moved by 0.2 since the last frame, so x
  // goes from 0 to 0.2 and y stays at 30.
  expect_near(f.path().segments[2].p0, {0.2f, 30});
  EXPECT_FALSE(f.axis.snap_x);
}

TEST(EditToolFrame, PressNearThePathIsLeftToTheSegmentDrag) {
  EditFixture f(square_list());
  f.list.node_selection = {{0, 0}};
  const ObjectList before = f.list;
  f.frame({15, 1.5f}, true, true, false);
  f.frame({15, 6}, false, true, false);
  // The press is too far from any marker but close enough to the path, so this gesture neither
  // starts nor clears the selection, as it would on empty canvas.
  EXPECT_TRUE(std::holds_alternative<edit::Idle>(f.st));
  EXPECT_EQ(f.list.node_selection, before.node_selection);
  f.frame({15, 6}, false, false, true);
  EXPECT_EQ(f.list.objects, before.objects);
}

TEST(EditToolFrame, RubberBandSelectsNodesOrManualPoints) {
  EditFixture f(square_list());
  f.drag({-5, -5}, {35, 5});
  EXPECT_EQ(f.list.node_selection, (std::vector<NodeRef>{{0, 0}, {0, 1}}));
  EXPECT_FALSE(f.rect.active);
  // With Shift the band adds to the selection. Node 2 is the sole node inside and joins the two
  // chosen before.
  f.drag({25, 25}, {35, 35}, true);
  EXPECT_EQ(f.list.node_selection, (std::vector<NodeRef>{{0, 0}, {0, 1}, {0, 2}}));

  objects::DesignObject m = object(2, {});
  m.stitch_style = objects::StitchStyle::Manual{};
  m.manual_points = {{0, 0, false}, {10, 0, false}, {20, 0, false}};
  EditFixture g(list_of({m}, {2}));
  // On a manual object the same gesture collects point indices: the band from x 5 to 25 holds the
  // points at 10 and 20.
  g.drag({5, -5}, {25, 5});
  EXPECT_EQ(g.list.selected_manual_points, (std::vector<std::uint64_t>{1, 2}));
}

TEST(EditToolFrame, HandleDragFollowsThePointer) {
  ObjectList l = list_of({object(1, {poly({{0, 0}, {30, 0}, {60, 0}}, false)})}, {1});
  l.objects[0].subpaths[0].node_modes.assign(3, NodeMode::Free);
  l.node_selection = {{0, 1}};
  EditFixture f(std::move(l));
  f.drag({40, 0}, {40, 8});
  // The handle ends at the pointer itself. Unlike in a node drag, the travel before the threshold
  // is not lost, or the handle would stop at (40, 4).
  expect_near(f.path().segments[1].p1, {40, 8});
  EXPECT_EQ(f.path().segments[1].p0, (Vec2{30, 0}));
}

// ----- the scale/rotate box -----

TEST(NodeTransformBox, ScaleAndRotateFromTheSnapshot) {
  ObjectList l = list_of({object(1, {poly({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, false)})}, {1});
  l.node_selection = {{0, 0}, {0, 1}, {0, 2}};
  objects::NodeTransformState st;
  const auto b = selected_nodes_bounds(l);
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (objects::Bounds{0, 0, 10, 10}));
  // Handle 2 at (10, 10); pivot (0, 0). Drag to (5, 5): half size.
  ASSERT_TRUE(begin_node_transform(l, st, {10.2f, 9.9f}, *b, 0.5f, 1.0f));
  // The press is about 0.22 from the corner at (10, 10), inside the reach of 0.5.
  EXPECT_EQ(st.scale_handle, 2);
  scale_selected_nodes(l, st, 2, {5, 5}, false, false);
  const auto& s = l.objects[0].subpaths[0].segments;
  expect_near(s[1].p0, {5, 0});
  expect_near(s[1].p3, {5, 5});
  // Node 3 is not selected and stays; its in handle too.
  EXPECT_EQ(s[2].p3, (Vec2{20, 10}));
  // Past the pivot mirrors.
  scale_selected_nodes(l, st, 2, {-10, 10}, false, false);
  // The factors come from the box as it was at the start: -10 over 10 gives -1 in x. They apply to
  // the starting positions too, so node 1 goes from 10 to -10. Applied to the already halved 5,
  // the result would be -5.
  expect_near(s[1].p0, {-10, 0});
  finish_node_transform(l, st);
  EXPECT_EQ(st.scale_handle, objects::kNoHandle);
  EXPECT_TRUE(st.affected.empty());

  // Rotation: node angles turn and wrap into [-180, 180).
  ObjectList r = list_of({object(1, {poly({{0, 0}, {10, 0}}, false)})}, {1});
  r.objects[0].subpaths[0].anchor_props[0].angle_deg = 170.0f;
  r.objects[0].subpaths[0].anchor_props[1].width_mm = 2.0f;
  r.node_selection = {{0, 0}, {0, 1}};
  objects::NodeTransformState rs;
  // The mode must be set before the gesture begins, since it decides whether the press is matched
  // against scale corners or rotation handles.
  rs.rotate_mode = true;
  const auto rb = selected_nodes_bounds(r);
  ASSERT_TRUE(rb);
  // Rotation handle 1 sits out from (10, 0) + (d, d) with d = 0.7071 · 2.
  ASSERT_TRUE(begin_node_transform(r, rs, {11.4142f, 1.4142f}, *rb, 0.5f, 2.0f));
  EXPECT_EQ(rs.rotate_corner, 1);
  // Pointer a further 30 degrees round the centre (5, 0).
  const float a0 = std::atan2(1.4142f, 6.4142f) + 30.0f * 3.14159265f / 180.0f;
  // The distance of 6 differs from the press's distance of about 6.57 from the centre. That has no
  // effect, as only the angle round the centre counts.
  rotate_selected_nodes(r, rs, Vec2{5, 0} + Vec2{std::cos(a0), std::sin(a0)} * 6.0f, false);
  const auto& rp = r.objects[0].subpaths[0];
  // 170 plus 30 is 200, which wraps to -160.
  EXPECT_NEAR(*rp.anchor_props[0].angle_deg, -160.0f, 1e-2f);
  // A node without an angle of its own must not gain one by being rotated, even if it has other
  // properties.
  EXPECT_FALSE(rp.anchor_props[1].angle_deg);
  // Node 1 stays 5 from the centre and turns by 30 degrees, 0.5235988 in radians. The wider
  // tolerance allows for the press coordinates being rounded to four decimals.
  expect_near(rp.segments[0].p3, Vec2{5, 0} + Vec2{std::cos(0.5235988f), std::sin(0.5235988f)} * 5.0f, 1e-3f);
}

// ----- segment drag -----

TEST(SegmentDrag, MidpointGrabMovesBothHandlesByFourThirds) {
  ObjectList l = list_of({object(1, {poly({{0, 0}, {30, 0}, {60, 0}, {90, 0}}, false)})}, {1});
  l.objects[0].subpaths[0].node_modes.assign(4, NodeMode::Smooth);
  auto grab = segment_drag_press(l, {45, 0.1f}, 1.0f);
  ASSERT_TRUE(grab);
  EXPECT_EQ(grab->segment, 1u);
  EXPECT_EQ(grab->t, 0.5f);
  const Subpath before = l.objects[0].subpaths[0];
  // The press turned both end nodes Free and moved nothing.
  EXPECT_EQ(before.node_modes, (std::vector<NodeMode>{NodeMode::Smooth, NodeMode::Free, NodeMode::Free,
                                                       NodeMode::Smooth}));
  segment_drag_step(l, *grab, {48, 0.1f});
  const Subpath& s = l.objects[0].subpaths[0];
  // At t = 0.5 each handle has a weight of 3/8, so moving both by d moves the curve's middle by
  // 3/4 of d. For the middle to follow the pointer's 3, each handle must move by 4.
  expect_near(s.segments[1].p1, before.segments[1].p1 + Vec2{4, 0});
  expect_near(s.segments[1].p2, before.segments[1].p2 + Vec2{4, 0});
  expect_near(cubic_point(s.segments[1], 0.5f), cubic_point(before.segments[1], 0.5f) + Vec2{3, 0});
  EXPECT_EQ(s.segments[0], before.segments[0]);
  EXPECT_EQ(s.segments[2], before.segments[2]);
}

TEST(SegmentDrag, NodesWithoutModesStayMirrored) {
  Subpath p = poly({{0, 0}, {30, 0}, {60, 0}, {90, 0}, {120, 0}}, false);
  p.node_modes.clear();
  ObjectList l = list_of({object(1, {p})}, {1});
  auto grab = segment_drag_press(l, {75, 0}, 1.0f);
  ASSERT_TRUE(grab);
  segment_drag_step(l, *grab, {75, 3});
  const Subpath& s = l.objects[0].subpaths[0];
  // Without stored modes the joins stay smooth by mirroring. The pointer's 3 upwards lifts the
  // grabbed handle at (70, 0) to (70, 4), so the neighbour's handle across node 2 at (60, 0) goes
  // to (50, -4).
  expect_near(s.segments[1].p2, s.segments[2].p0 * 2.0f - s.segments[2].p1);
  expect_near(s.segments[3].p1, s.segments[2].p3 * 2.0f - s.segments[2].p2);
  // Tiny moves do nothing.
  const Subpath before = s;
  segment_drag_step(l, *grab, {75, 3.00001f});
  EXPECT_EQ(l.objects[0].subpaths[0], before);
}

TEST(SegmentDrag, ClosingSegmentFreesNodeZeroAndShapesAreLeftAlone) {
  ObjectList l = list_of({object(1, {square(0, 0, 30)})}, {1});
  l.objects[0].subpaths[0].node_modes.assign(4, NodeMode::Sharp);
  // (0, 15) lies on segment 3, which runs from node 3 back to node 0. The nodes to free are
  // therefore the last and the first.
  ASSERT_TRUE(segment_drag_press(l, {0, 15}, 1.0f));
  EXPECT_EQ(l.objects[0].subpaths[0].node_modes,
            (std::vector<NodeMode>{NodeMode::Free, NodeMode::Sharp, NodeMode::Sharp, NodeMode::Free}));
  l.objects[0].shape = shape::ShapeDef{};
  // The same press that worked just before is refused once the object carries a shape definition.
  EXPECT_FALSE(segment_drag_press(l, {0, 15}, 1.0f));
}

// ----- manual points -----

TEST(ManualDrag, SelectionGrabAndSnap) {
  objects::DesignObject m = object(1, {});
  m.stitch_style = objects::StitchStyle::Manual{};
  m.manual_points = {{0, 0, false}, {10, 0, false}, {20, 5, false}, {30, 0, false}};
  ObjectList l = list_of({m}, {1});
  ManualDragState st;
  AxisConstraint axis;
  auto frame = [&](Vec2 p, bool pressed, bool held, bool released, bool shift) {
    ManualInput in{p, pressed, held, released, shift, 1.0f, 1.0f};
    manual_drag_frame(l, st, axis, in);
  };
  auto pt = [&](std::size_t i) { return Vec2{l.objects[0].manual_points[i].x, l.objects[0].manual_points[i].y}; };
  // A press on nothing empties the selection.
  frame({15, 2.5f}, true, true, false, false);
  // (15, 2.5) is the middle of the stitch between points 1 and 2, so stitches cannot be grabbed,
  // just the points themselves.
  EXPECT_TRUE(l.selected_manual_points.empty());
  frame({10.5f, 0}, true, true, false, false);
  EXPECT_EQ(l.selected_manual_points, (std::vector<std::uint64_t>{1}));
  frame({10.5f, 0}, false, false, true, false);
  // Shift adds 2; a plain press on 1 keeps both and drags both.
  frame({20, 5}, true, true, false, true);
  frame({20, 5}, false, false, true, true);
  frame({10, 0}, true, true, false, false);
  EXPECT_EQ(l.selected_manual_points, (std::vector<std::uint64_t>{1, 2}));
  frame({12, 1}, false, true, false, false);
  // There is no threshold loss here: the first held frame moves both points by the full (2, 1)
  // from the press.
  EXPECT_EQ(pt(1), (Vec2{12, 1}));
  EXPECT_EQ(pt(2), (Vec2{22, 6}));
  frame({12, 1}, false, false, true, false);
  // Shift-press on a selected point removes it and starts no drag.
  frame({22, 6}, true, true, false, true);
  EXPECT_EQ(l.selected_manual_points, (std::vector<std::uint64_t>{1}));
  frame({25, 6}, false, true, false, true);
  EXPECT_EQ(pt(2), (Vec2{22, 6}));
  frame({25, 6}, false, false, true, true);
  // One point dragged with Shift snaps to a neighbour's x (point 0 at x 0).
  frame({12, 1}, true, true, false, false);
  frame({0.7f, 3}, false, true, false, true);
  // Unsnapped, the point would be at (0.7, 3). Its x is within 1 of point 0 and snaps, while its y
  // is 3 away from both neighbours, at 0 and 6, and stays.
  EXPECT_EQ(pt(1), (Vec2{0, 3}));
  ASSERT_TRUE(axis.snap_x);
  EXPECT_EQ(*axis.snap_x, (Vec2{0, 0}));
}

// ----- double-click insert -----

TEST(DoubleClick, TimeAndDistanceLimits) {
  struct Case {
    const char* what;
    double dt;
    float dx;
    bool want;
  };
  // Both limits are exclusive: exactly 0.35 s or exactly 5 mm is already too much.
  const Case cases[] = {
      {"within both", 0.34, 4.9f, true},
      {"0.35 s apart", 0.35, 0.0f, false},
      {"5 mm apart", 0.1, 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<RememberedPress> last;
    EXPECT_FALSE(double_click_press(last, 0.0, {0, 0}));
    EXPECT_EQ(double_click_press(last, c.dt, {c.dx, 0}), c.want);
    // A miss remembers the second press; a hit forgets the pair.
    EXPECT_EQ(last.has_value(), !c.want);
  }
  // Triple click: one insert; the fourth pairs with the third.
  std::optional<RememberedPress> last;
  EXPECT_FALSE(double_click_press(last, 0.0, {0, 0}));
  EXPECT_TRUE(double_click_press(last, 0.1, {0, 0}));
  EXPECT_FALSE(double_click_press(last, 0.2, {0, 0}));
  EXPECT_TRUE(double_click_press(last, 0.3, {0, 0}));
}

TEST(InsertNodeAt, SplitsAndKeepsSelectedNodes) {
  ObjectList l = list_of({object(1, {poly({{0, 0}, {20, 0}, {40, 0}}, false)})}, {1});
  l.node_selection = {{0, 0}, {0, 2}};
  ASSERT_TRUE(insert_node_at(l, {10, 0.5f}, 1.0f));
  const Subpath& s = l.objects[0].subpaths[0];
  ASSERT_EQ(s.segments.size(), 3u);
  expect_near(s.segments[1].p0, {10, 0});
  EXPECT_EQ(s.node_modes[1], NodeMode::Smooth);
  // The new node takes index 1, so the selected node 2 becomes node 3, while node 0 before the
  // split keeps its number.
  EXPECT_EQ(l.node_selection, (std::vector<NodeRef>{{0, 0}, {0, 3}}));
  EXPECT_FALSE(insert_node_at(l, {10, 5}, 1.0f));
}

// ----- satin columns and manual stitches -----

objects::DesignObject satin(std::vector<Vec2> r1, std::vector<Vec2> r2) {
  objects::DesignObject o = object(1, {});
  o.stitch_style = objects::StitchStyle::SatinColumn{};
  auto rail = [](const std::vector<Vec2>& pts) {
    Subpath s;
    // Writing the bound as i + 1 < size keeps an empty list from underflowing; it simply yields a
    // rail without segments.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) s.segments.push_back(model_ops_test::line(pts[i], pts[i + 1]));
    return s;
  };
  o.subpaths = {rail(r1), rail(r2)};
  return o;
}

TEST(ResumeSatinColumn, RailEnds) {
  struct Case {
    const char* what;
    Vec2 p;
    bool found;
    bool reversed;
    bool first_next;
  };
  // Rail 1 (0,0)→(10,0)→(20,0); rail 2 (0,5)→(10,5).
  const Case cases[] = {
      {"first rail's end", {20, 0.5f}, true, false, false},
      {"second rail's end", {10, 5.5f}, true, false, false},
      {"a start point reverses both", {0, 0.5f}, true, true, false},
      {"nowhere", {5, 2.5f}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because resuming from a start point reverses the rails in place.
    std::vector<objects::DesignObject> objs = {satin({{0, 0}, {10, 0}, {20, 0}}, {{0, 5}, {10, 5}})};
    const auto r = resume_satin_column(objs, 0, c.p, 1.0f);
    ASSERT_EQ(r.has_value(), c.found);
    if (!r) continue;
    EXPECT_EQ(r->first_rail_next, c.first_next);
    EXPECT_EQ(objs[0].stale, c.reversed);
    // After a reversal the first rail ends where it used to start, so its end is (0, 0) and no
    // longer (20, 0).
    EXPECT_EQ(*r->first_end, c.reversed ? (Vec2{0, 0}) : (Vec2{20, 0}));
  }
  std::vector<objects::DesignObject> empty = {satin({}, {})};
  // Rails without segments have no end to match, even with the press at the origin.
  EXPECT_FALSE(resume_satin_column(empty, 0, {0, 0}, 1.0f));
}

TEST(ManualClicks, CreateAppendResumeAndReverse) {
  ObjectList l;
  l.pending_new_manual = true;
  ASSERT_TRUE(manual_mode(l));
  manual_click(l, {0, 0}, 1.0f);
  manual_click(l, {10, 0}, 1.0f);
  manual_click(l, {20, 0}, 1.0f);
  // The first click creates the object and the next two append to it, so three clicks leave one
  // object with three points.
  ASSERT_EQ(l.objects.size(), 1u);
  EXPECT_EQ(l.objects[0].name, "Manual 1");
  EXPECT_EQ(l.objects[0].manual_points.size(), 3u);
  l.objects[0].thread_color = {1, 2, 3};
  manual_right_click(l);
  EXPECT_FALSE(l.manual_appending);
  // A click on the first point reverses the points and resumes there.
  manual_click(l, {0.5f, 0}, 1.0f);
  EXPECT_TRUE(l.manual_appending);
  EXPECT_EQ(l.objects[0].manual_points.front().x, 20.0f);
  manual_click(l, {-10, 0}, 1.0f);
  EXPECT_EQ(l.objects[0].manual_points.back().x, -10.0f);
  // Elsewhere after ending: a new manual object in the same colour.
  manual_right_click(l);
  manual_click(l, {50, 50}, 1.0f);
  ASSERT_EQ(l.objects.size(), 2u);
  // The new object goes in at index 0, ahead of the old one, so this reads the colour it took
  // over, and the next line finds just its first point.
  EXPECT_EQ(l.objects[0].thread_color, (objects::Rgb{1, 2, 3}));
  EXPECT_EQ(l.objects[0].manual_points.size(), 1u);
  // An armed start is dropped when another kind of object is primary.
  ObjectList p = list_of({object(1, {})}, {1});
  p.pending_new_manual = true;
  EXPECT_FALSE(manual_mode(p));
  EXPECT_FALSE(p.pending_new_manual);
}

}  // namespace
}  // namespace bezier
