/*
 * Checks the geometry used while bezier nodes are dragged: sharp nodes, axis locks, snapping and
 * the nearest point on a path. enforce_sharp edits a subpath in place, so its tests build one, run
 * the rule and compare the handles. enforce_sharp_positions applies that rule to an object list
 * and depends on its selection and its changed flag. The other functions return their result and
 * are compared directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "model/bezier/drag.h"
#include "model/bezier/sharp.h"
#include "model/objects/object_list.h"

namespace bezier {
namespace {

using objects::CubicSegment;
using objects::NodeMode;
using objects::Subpath;
using objects::Vec2;

void expect_drag_near(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

// A sharp node's handle keeps its length and takes the direction of the chord: (3,4) is 5 long, so
// on the chord from (0,0) to (10,0) it becomes (5,0). Each handle follows the mode of its own
// node, which is why (7,3) beside the smooth node stays put.
TEST(SharpRule, ControlPointsNextToSharpNodesLieOnTheChord) {
  struct Case {
    const char* what;
    CubicSegment seg;
    std::vector<NodeMode> modes;
    Vec2 p1, p2;
  };
  const Case cases[] = {
      {"start sharp keeps distance 5", {{0, 0}, {3, 4}, {7, 3}, {10, 0}}, {NodeMode::Sharp, NodeMode::Smooth},
       {5, 0}, {7, 3}},
      {"collapsed handle reaches 0.001", {{0, 0}, {3, 4}, {10, 0}, {10, 0}}, {NodeMode::Smooth, NodeMode::Sharp},
       {3, 4}, {9.999f, 0}},
      {"both sharp: straight", {{0, 0}, {0, 2}, {10, 3}, {10, 0}}, {NodeMode::Sharp, NodeMode::Sharp}, {2, 0},
       {7, 0}},
      {"zero chord points along +x", {{1, 1}, {1, 3}, {1, 1}, {1, 1}}, {NodeMode::Sharp, NodeMode::Smooth}, {3, 1},
       {1, 1}},
      {"short mode list is not sharp", {{0, 0}, {3, 4}, {7, 3}, {10, 0}}, {}, {3, 4}, {7, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Subpath s;
    s.segments = {c.seg};
    s.node_modes = c.modes;
    enforce_sharp(s);
    expect_drag_near(s.segments[0].p1, c.p1);
    expect_drag_near(s.segments[0].p2, c.p2);
    EXPECT_EQ(s.segments[0].p0, c.seg.p0);
    EXPECT_EQ(s.segments[0].p3, c.seg.p3);
    Subpath again = s;
    enforce_sharp(again);
    EXPECT_EQ(again, s);
  }
}

// The rule runs whenever the design changes, on designs it already ran on
// (a selection, an undone edit): its result must be its own fixed point to
// the last bit, or every run would count as an edit.
TEST(SharpRule, ARuleAlreadyAppliedChangesNothingMore) {
  auto straight = [](Vec2 a, Vec2 b) { return CubicSegment{a, a + (b - a) / 3.0f, b + (a - b) / 3.0f, b}; };
  struct Case {
    const char* what;
    std::vector<Vec2> corners;
    bool closed;
  };
  const Case cases[] = {
      {"a triangle drawn with the pen", {{-37.041935f, 15.875115f}, {15.875115f, 10.58341f}, {-5.291705f, -26.458527f}},
       true},
      {"far from the origin", {{812.3f, -640.7f}, {955.01f, -611.3f}, {901.9f, -402.77f}, {790.1f, -455.5f}}, true},
      {"an open zigzag", {{0.1f, 0.2f}, {33.3f, 7.7f}, {-12.9f, 41.3f}, {17.17f, -3.03f}}, false},
      {"a corner on its neighbour", {{250.5f, 250.5f}, {250.5f, 250.5f}, {260.1f, 249.9f}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Subpath s;
    const std::size_t n = c.corners.size();
    for (std::size_t i = 0; i + 1 < n; ++i) s.segments.push_back(straight(c.corners[i], c.corners[i + 1]));
    if (c.closed) s.segments.push_back(straight(c.corners.back(), c.corners.front()));
    s.closed = c.closed;
    s.node_modes.assign(s.node_count(), NodeMode::Sharp);
    enforce_sharp(s);
    const Subpath once = s;
    for (int i = 0; i < 10; ++i) enforce_sharp(s);
    EXPECT_EQ(s, once);
    // And the rule holds: each control point leaves its node towards the
    // other end of its segment, at least 0.001 mm out.
    for (const CubicSegment& g : once.segments) {
      for (const auto& [node, handle, other] : {std::tuple{g.p0, g.p1, g.p3}, std::tuple{g.p3, g.p2, g.p0}}) {
        const Vec2 d = handle - node, chord = other - node;
        // The bound sits just under 0.001 because floats near 250 are about 0.000015 apart, so a
        // handle set 0.001 from its node can come out slightly shorter.
        EXPECT_GE(length(d), 0.00099f);
        if (length(chord) > 0.01f) {
          // The cross product over both lengths is the sine of the angle between handle and chord.
          // It is also zero for a handle pointing backwards, which the positive dot product rules
          // out.
          EXPECT_NEAR((d.x * chord.y - d.y * chord.x) / (length(d) * length(chord)), 0.0f, 1e-3f);
          EXPECT_GT(d.x * chord.x + d.y * chord.y, 0.0f);
        }
      }
    }
  }
}

TEST(SharpRule, ClosedPathFirstNodeTurnsTheLastSegmentsIncomingHandle) {
  Subpath s;
  s.segments = {{{0, 0}, {1, 1}, {9, 1}, {10, 0}}, {{10, 0}, {9, -1}, {1, -3}, {0, 0}}};
  s.node_modes = {NodeMode::Sharp, NodeMode::Smooth};
  s.closed = true;
  enforce_sharp(s);
  const float l = std::sqrt(10.0f);
  // Node 0 also ends the closing segment, so its mode governs p2 of segment 1: (1,-3) is sqrt(10)
  // from (0,0) and lands that far along the chord towards (10,0).
  expect_drag_near(s.segments[1].p2, {l, 0});
}

TEST(SharpRule, OnlyThePrimaryObjectWhileTheListChanged) {
  objects::ObjectList list;
  list.add_new_object();
  list.add_new_object();
  for (auto& o : list.objects) {
    o.subpaths = {Subpath{{{{0, 0}, {3, 4}, {7, 0}, {10, 0}}}, {NodeMode::Sharp, NodeMode::Sharp}, {}, {}, false}};
  }
  list.selected = {list.objects[0].id, list.objects[1].id};
  // With changed false the call leaves even the primary object alone. With it true only the first
  // selected object is straightened, and the flag is left set.
  list.changed = false;
  enforce_sharp_positions(list);
  EXPECT_EQ(list.objects[0].subpaths[0].segments[0].p1, Vec2(3, 4));
  list.changed = true;
  enforce_sharp_positions(list);
  expect_drag_near(list.objects[0].subpaths[0].segments[0].p1, {5, 0});
  EXPECT_EQ(list.objects[1].subpaths[0].segments[0].p1, Vec2(3, 4));
  EXPECT_TRUE(list.changed);
}

// Axis::X lets x move and holds y at the origin's 20. Steps count from the origin and halves round
// away from it: 7.5 is -2.5 from 10, becomes -3 and gives 7, where rounding 7.5 itself would give
// 8. Without an origin neither lock nor step applies.
TEST(AxisConstraint, LockAndStep) {
  struct Case {
    std::optional<Axis> axis;
    std::optional<float> step;
    Vec2 p, expected;
  };
  const Case cases[] = {
      {Axis::X, std::nullopt, {13.4f, 25}, {13.4f, 20}}, {Axis::X, 1.0f, {13.4f, 25}, {13, 20}},
      {Axis::X, 1.0f, {12.5f, 20}, {13, 20}},           {Axis::X, 1.0f, {7.5f, 20}, {7, 20}},
      {Axis::Y, std::nullopt, {13, 25}, {10, 25}},       {std::nullopt, 0.0f, {13.3f, 25.2f}, {13.3f, 25.2f}},
  };
  for (const Case& c : cases) {
    AxisConstraint k;
    k.origin = Vec2{10, 20};
    k.axis = c.axis;
    k.step = c.step;
    expect_drag_near(apply_axis_constraint(k, c.p), c.expected);
  }
  AxisConstraint no_origin;
  no_origin.axis = Axis::X;
  no_origin.step = 1.0f;
  EXPECT_EQ(apply_axis_constraint(no_origin, {1.3f, 2.7f}), Vec2(1.3f, 2.7f));
}

TEST(AlignedSnap, TakesXAndYFromTheNearestCandidates) {
  const Vec2 cands[] = {{5, 0}, {0, 5}};
  const auto r = snap_to_aligned_nodes({5.2f, 5.1f}, cands, 0.5f);
  EXPECT_EQ(r.position, Vec2(5, 5));
  EXPECT_EQ(r.snap_x, Vec2(5, 0));
  EXPECT_EQ(r.snap_y, Vec2(0, 5));
  const auto none = snap_to_aligned_nodes({1, 1}, {}, 0.5f);
  EXPECT_EQ(none.position, Vec2(1, 1));
  EXPECT_FALSE(none.snap_x || none.snap_y);
  const Vec2 exact[] = {{3, 9}};
  // The tolerance is inclusive: a difference of 0 passes a tolerance of 0, so snap_x is reported
  // although the position does not move.
  EXPECT_EQ(snap_to_aligned_nodes({3, 1}, exact, 0.0f).position, Vec2(3, 1));
  EXPECT_TRUE(snap_to_aligned_nodes({3, 1}, exact, 0.0f).snap_x);
}

TEST(NearestPoint, SamplesInnerPointsStrictlyWithinTheRadius) {
  std::vector<Subpath> paths(2);
  paths[0].segments = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{3, 0}, {4, 0}, {5, 0}, {6, 0}}};
  paths[1].segments = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  EXPECT_FALSE(nearest_point_on_path(paths, {1, 0}, 0.0f));
  // (3,0) joins two segments, but the ends t = 0 and t = 1 are not sampled. The last sample of one
  // segment and the first of the next are both 3/64 away, so either may win.
  const auto at_node = nearest_point_on_path(paths, {3, 0}, 1.0f);
  ASSERT_TRUE(at_node);
  EXPECT_EQ(at_node->subpath, 0u);
  EXPECT_TRUE(at_node->t == 1.0f / 64.0f || at_node->t == 63.0f / 64.0f);
  const auto mid = nearest_point_on_path(paths, {1.5f, 0.1f}, 1.0f);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->subpath, 0u);  // the earlier subpath wins the tie
  EXPECT_FLOAT_EQ(mid->t, 0.5f);
}

}  // namespace
}  // namespace bezier
