/*
 * Exercises edits on the nodes of cubic paths: smoothing, deletion, selection growth, normals and
 * offsetting. An open path of n segments has n + 1 nodes and a closed one has n, and modes, anchor
 * properties and meta nodes have to stay in step with that count through each edit. The deletion
 * cases tag nodes with their index as width and put a meta node on each segment, so the survivors
 * can be read off after the edit. Bulk deletion is also checked against repeated single deletion,
 * and the normals feed the offset tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/model_fixtures.h"
#include "model/objects/node_ops.h"
#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"

namespace {

using model_ops_test::circle;
using model_ops_test::line;
using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::CubicSegment;
using objects::MetaNode;
using objects::NodeMode;
using objects::NodeProps;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;

void expect_near(Vec2 a, Vec2 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

// Zero means the vectors are parallel, but also when they point opposite ways, so the smoothing
// test adds a dot product check to rule out a folded pair of handles.
float cross_of(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Nodes 0..n-1 each get a distinct mode cycle and a width equal to its index,
// so that tests can see which node's data ended where.
Subpath tagged(Subpath s) {
  const NodeMode modes[] = {NodeMode::Smooth, NodeMode::Free, NodeMode::Sharp};
  // Writes into the existing lists without resizing them, so node_modes and anchor_props must
  // already hold node_count() entries when a path is passed in.
  for (std::size_t i = 0; i < s.node_count(); ++i) {
    s.node_modes[i] = modes[i % 3];
    s.anchor_props[i].width_mm = float(i);
  }
  return s;
}

// A node without a width reads as -1, which cannot be mistaken for a tagged index because those
// start at 0.
std::vector<float> widths(const Subpath& s) {
  std::vector<float> out;
  for (const auto& a : s.anchor_props) out.push_back(a.width_mm.value_or(-1));
  return out;
}

MetaNode meta(std::uint64_t seg, float t) { return MetaNode{seg, t, {}}; }

// Keeps the segment indices in list order and drops t, so comparisons through it show which
// segment a meta node sits on but not where along it.
std::vector<std::uint64_t> meta_segs(const Subpath& s) {
  std::vector<std::uint64_t> out;
  for (const auto& m : s.meta_nodes) out.push_back(m.seg_idx);
  return out;
}

// ----- normalisation -----

TEST(NormalizeNodeArrays, CutsAndPads) {
  // Two segments make three nodes. The single mode is padded with Smooth up to three, while the
  // seven anchor properties are cut down to three.
  Subpath open = poly({{0, 0}, {1, 0}, {2, 0}}, false);
  open.node_modes = {NodeMode::Sharp};
  open.anchor_props.resize(7);
  open.normalize_node_arrays();
  EXPECT_EQ(open.node_modes, (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Smooth, NodeMode::Smooth}));
  EXPECT_EQ(open.anchor_props.size(), 3u);
  Subpath closed = square(0, 0, 1);
  // The end of a closed path is its start, so four segments give four nodes and the nine modes are
  // cut to four, not five.
  closed.node_modes.resize(9, NodeMode::Free);
  closed.normalize_node_arrays();
  EXPECT_EQ(closed.node_modes.size(), 4u);
  // A path without segments counts zero nodes, not the one that segments + 1 would give, so even a
  // single leftover mode has to go.
  Subpath empty;
  empty.node_modes = {NodeMode::Free};
  empty.normalize_node_arrays();
  EXPECT_TRUE(empty.node_modes.empty());
}

// ----- smoothing -----

TEST(SmoothNode, ZigzagHandlesBecomeCollinearWithTheirLengths) {
  Subpath s;
  // Node 1 at (5,0) has its handles at (4,1) and (6,1), both √2 long and both above the node.
  // After smoothing they lie on the x axis at about (3.586, 0) and (6.414, 0).
  s.segments = {{{0, 0}, {2, 2}, {4, 1}, {5, 0}}, {{5, 0}, {6, 1}, {8, 1}, {10, 0}}};
  s.node_modes.assign(3, NodeMode::Smooth);
  s.anchor_props.resize(3);
  // Measured before the call, because smoothing overwrites both handles in place.
  const float in_len = objects::distance({4, 1}, {5, 0}), out_len = objects::distance({6, 1}, {5, 0});
  objects::smooth_node(s, 1);
  const Vec2 p{5, 0};
  const Vec2 in = s.segments[0].p2, out = s.segments[1].p1;
  EXPECT_NEAR(objects::distance(in, p), in_len, 1e-4);
  EXPECT_NEAR(objects::distance(out, p), out_len, 1e-4);
  EXPECT_NEAR(cross_of(out - p, p - in), 0, 1e-4);
  EXPECT_GT(objects::dot(out - p, p - in), 0);
  // Unit directions (1,1)/√2 and (1,-1)/√2 add up to +x.
  expect_near(out, p + Vec2{out_len, 0});
  // The other nodes and handles stay.
  EXPECT_EQ(s.segments[0].p1, (Vec2{2, 2}));
  EXPECT_EQ(s.segments[1].p2, (Vec2{8, 1}));
}

TEST(SmoothNode, CollapsedHandlesTakeAThirdOfTheMeanNeighbourDistance) {
  // Node (3,0) with neighbours (0,0) and (3,6): mean distance 4.5 → 1.5.
  Subpath s;
  s.segments = {{{0, 0}, {1, 0}, {3, 0}, {3, 0}}, {{3, 0}, {3, 0}, {3, 5}, {3, 6}}};
  s.node_modes.assign(3, NodeMode::Smooth);
  objects::smooth_node(s, 1);
  // For a corner of this shape node_tangent gives about (-0.707, -0.707), which leads away from
  // the next node, so the sign is turned by the dot product with next minus node. The handles then
  // land near (4.061, 1.061) and (1.939, -1.061).
  const Vec2 t = objects::node_tangent({3, 0}, Vec2{0, 0}, Vec2{3, 6});
  const Vec2 dir = objects::dot(t, Vec2{0, 6}) < 0 ? -t : t;
  expect_near(s.segments[1].p1, Vec2{3, 0} + dir * 1.5f);
  expect_near(s.segments[0].p2, Vec2{3, 0} - dir * 1.5f);
  EXPECT_GT(objects::dot(s.segments[1].p1 - Vec2{3, 0}, Vec2{0, 6}), 0);  // toward the next node
}

TEST(SmoothNode, MinimumDefaultLength) {
  Subpath s;
  // Both neighbours are 0.1 away, so a third would be about 0.033 and the lower limit takes over.
  // The per-node lists are left empty on purpose of the setup being minimal: smoothing has to work
  // from the segments alone.
  s.segments = {{{0, 0}, {0, 0}, {0.1f, 0}, {0.1f, 0}}, {{0.1f, 0}, {0.1f, 0}, {0.2f, 0}, {0.2f, 0}}};
  objects::smooth_node(s, 1);
  expect_near(s.segments[1].p1, {0.2f, 0});  // 0.1 / 3 raised to 0.1
  expect_near(s.segments[0].p2, {0.0f, 0});
}

TEST(SmoothNode, CuspUsesTheTangent) {
  // Handles point exactly backward along each other: (5,0) → out (7,0), in (7,0).
  Subpath s;
  // The incoming direction is (-2,0) and the outgoing one (2,0), so their unit vectors add up to
  // zero and give no direction. The tangent through (0,0) and (10,0) supplies it instead, and both
  // handles keep their length of 2.
  s.segments = {{{0, 0}, {0, 4}, {7, 0}, {5, 0}}, {{5, 0}, {7, 0}, {10, 4}, {10, 0}}};
  objects::smooth_node(s, 1);
  const Vec2 t = objects::node_tangent({5, 0}, Vec2{0, 0}, Vec2{10, 0});
  const Vec2 dir = objects::dot(t, Vec2{5, 0}) < 0 ? -t : t;
  expect_near(s.segments[1].p1, Vec2{5, 0} + dir * 2.0f);
  expect_near(s.segments[0].p2, Vec2{5, 0} - dir * 2.0f);
}

TEST(SmoothNode, EndsAndClosedWrap) {
  // Open end node 0 with a collapsed out-handle: along the tangent to node 1.
  Subpath open;
  // With one neighbour at distance 6, the default handle is 6 / 3 = 2 long, which puts it at
  // (2,0).
  open.segments = {{{0, 0}, {0, 0}, {6, 3}, {6, 0}}};
  objects::smooth_node(open, 0);
  expect_near(open.segments[0].p1, {2, 0});
  // End node n with a live in-handle keeps it.
  objects::smooth_node(open, 1);
  EXPECT_EQ(open.segments[0].p2, (Vec2{6, 3}));
  // Beyond the last node: nothing.
  const Subpath before = open;
  objects::smooth_node(open, 5);
  EXPECT_EQ(open, before);
  // Closed: node 4 of a 4-node square is node 0; its in-handle is on the
  // last segment.
  Subpath sq = square(0, 0, 6);
  // A side is 6 long, so both handles at the corner end up 2 long, turned onto one line through
  // (0,0).
  objects::smooth_node(sq, 4);
  const Vec2 out = sq.segments[0].p1, in = sq.segments[3].p2;
  EXPECT_NEAR(cross_of(out - Vec2{0, 0}, Vec2{0, 0} - in), 0, 1e-4);
  EXPECT_NEAR(objects::length(out), 2, 1e-4);
  EXPECT_NEAR(objects::length(in), 2, 1e-4);
  Subpath none;
  objects::smooth_node(none, 0);
  EXPECT_TRUE(none.segments.empty());
}

// ----- deleting -----

TEST(DeleteNode, OpenPaths) {
  struct Case {
    const char* name;
    std::size_t points;  // of a straight polyline along x
    std::size_t k;
    std::vector<float> widths;          // anchor widths after (the original node indices)
    std::vector<std::uint64_t> metas;   // meta segments after; before: one on every segment
  };
  // In the middle case, deleting node 1 joins segments 0 and 1. The meta nodes on both are
  // dropped, and the one on segment 2 moves to index 1. Deleting an end node drops its one segment
  // instead of joining, and with two points that leaves no segment, so the node that remains goes
  // as well.
  const Case cases[] = {
      {"first node", 4, 0, {1, 2, 3}, {0, 1}},
      {"last node", 4, 3, {0, 1, 2}, {0, 1}},
      {"middle node", 4, 1, {0, 2, 3}, {1}},
      {"one segment empties", 2, 0, {}, {}},
  };
  for (const Case& c : cases) {
    Subpath s;
    for (std::size_t i = 0; i + 1 < c.points; ++i) s.segments.push_back(line({float(i), 0}, {float(i + 1), 0}));
    s.node_modes.assign(c.points, NodeMode::Free);
    s.anchor_props.resize(c.points);
    // Tagging comes after the lists have been sized, since it indexes them directly.
    s = tagged(s);
    for (std::size_t i = 0; i + 1 < c.points; ++i) s.meta_nodes.push_back(meta(i, 0.5f));
    objects::delete_node(s, c.k);
    EXPECT_EQ(widths(s), c.widths) << c.name;
    EXPECT_EQ(meta_segs(s), c.metas) << c.name;
    EXPECT_EQ(s.node_modes.size(), s.node_count()) << c.name;
  }
}

TEST(DeleteNode, MiddleOfThreeKeepsOuterHandles) {
  Subpath s;
  // The joined segment takes p1 of the first and p2 of the second. The handles (2,1) and (4,-1)
  // belonged to the deleted node and disappear with it.
  s.segments = {{{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {{3, 0}, {4, -1}, {5, -1}, {6, 0}}};
  s.node_modes = {NodeMode::Sharp, NodeMode::Smooth, NodeMode::Free};
  objects::delete_node(s, 1);
  ASSERT_EQ(s.segments.size(), 1u);
  EXPECT_EQ(s.segments[0], (CubicSegment{{0, 0}, {1, 1}, {5, -1}, {6, 0}}));
  EXPECT_EQ(s.node_modes, (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Free}));
  EXPECT_EQ(s.anchor_props.size(), 2u);  // padded before the edit
}

TEST(DeleteNode, ClosedPaths) {
  // Square corners (0,0), (4,0), (4,4), (0,4); one meta node per segment.
  auto make = [] {
    Subpath s = tagged(square(0, 0, 4));
    for (std::uint64_t i = 0; i < 4; ++i) s.meta_nodes.push_back(meta(i, 0.25f));
    return s;
  };
  {
    Subpath s = make();
    // Segment 3 and segment 0 meet at node 0 and are joined into slot 0. The old node 3 therefore
    // becomes node 0, which gives widths 3, 1, 2, and the meta nodes on segments 1 and 2 keep
    // their indices.
    objects::delete_node(s, 0);
    ASSERT_EQ(s.segments.size(), 3u);
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.segments[0].p0, (Vec2{0, 4}));  // starts at the old last corner
    EXPECT_EQ(s.segments[0].p3, (Vec2{4, 0}));
    EXPECT_EQ(s.segments[2].p3, (Vec2{0, 4}));
    EXPECT_EQ(widths(s), (std::vector<float>{3, 1, 2}));
    EXPECT_EQ(s.node_modes, (std::vector<NodeMode>{NodeMode::Smooth, NodeMode::Free, NodeMode::Sharp}));
    EXPECT_EQ(meta_segs(s), (std::vector<std::uint64_t>{1, 2}));
  }
  {
    Subpath s = make();
    // Segments 1 and 2 are joined in slot 1 and lose their meta nodes. Segment 3 moves down to
    // index 2 and takes its meta node along.
    objects::delete_node(s, 2);
    ASSERT_EQ(s.segments.size(), 3u);
    EXPECT_EQ(s.segments[1], (CubicSegment{{4, 0}, square(0, 0, 4).segments[1].p1, square(0, 0, 4).segments[2].p2, {0, 4}}));
    EXPECT_EQ(widths(s), (std::vector<float>{0, 1, 3}));
    EXPECT_EQ(meta_segs(s), (std::vector<std::uint64_t>{0, 2}));
  }
  {
    // One node cannot carry a path, so deleting one of two clears the lists and the closed flag
    // too.
    Subpath two = poly({{0, 0}, {1, 0}}, true);
    two.meta_nodes = {meta(0, 0.5f)};
    objects::delete_node(two, 1);
    EXPECT_TRUE(two.segments.empty());
    EXPECT_TRUE(two.node_modes.empty());
    EXPECT_TRUE(two.anchor_props.empty());
    EXPECT_TRUE(two.meta_nodes.empty());
    EXPECT_FALSE(two.closed);
  }
}

TEST(DeleteNode, ShortListsAndBadIndicesDoNotFail) {
  // With both lists emptied, the deletion has to bring them to three entries before it takes one
  // out, or the result would not match the two nodes left.
  Subpath s = poly({{0, 0}, {1, 0}, {2, 0}}, false);
  s.node_modes.clear();
  s.anchor_props.clear();
  objects::delete_node(s, 1);
  EXPECT_EQ(s.segments.size(), 1u);
  EXPECT_EQ(s.node_modes.size(), 2u);
  const Subpath before = s;
  objects::delete_node(s, 2);  // names no node
  EXPECT_EQ(s, before);
  Subpath closed = square(0, 0, 1);
  // Index 4 is not wrapped to node 0 here, unlike in smooth_node, so the square keeps its four
  // segments.
  objects::delete_node(closed, 4);
  EXPECT_EQ(closed.segments.size(), 4u);
}

// Curved segments with distinct handles, so that a wrong join shows.
Subpath wavy_path(std::size_t nodes, bool closed) {
  Subpath s;
  const std::size_t segs = closed ? nodes : nodes - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    // The modulo matters for the closing segment of a closed path, whose end is node 0. On an open
    // path i + 1 stays below the node count.
    const float a = float(i), b = float((i + 1) % nodes);
    s.segments.push_back({{a, a * a}, {a + 0.3f, 1.0f + a}, {b - 0.3f, -1.0f - b}, {b, b * b}});
  }
  s.closed = closed;
  s.node_modes.assign(s.node_count(), NodeMode::Smooth);
  s.anchor_props.assign(s.node_count(), NodeProps{});
  s = tagged(s);
  // Each meta node gets its own t, 0.1 for segment 0, 0.2 for segment 1 and so on, so a whole-path
  // comparison also shows one that came from the wrong segment.
  for (std::uint64_t i = 0; i < segs; ++i) s.meta_nodes.push_back(meta(i, 0.1f * float(i + 1)));
  return s;
}

TEST(DeleteNodes, WorkedExamples) {
  struct Case {
    const char* name;
    std::size_t nodes;
    bool closed;
    std::vector<std::size_t> ks;
    std::vector<float> widths;         // the original indices of the nodes left
    std::vector<std::uint64_t> metas;  // meta segments left; one per segment before
  };
  // In the first case nodes 2 and 3 go, so segments 1, 2 and 3 become one in slot 1 and segment 4
  // becomes 2. In the fifth, segments 5, 0 and 1 become one in slot 0 that runs from node 5 to
  // node 2, so node 5 is listed first and segments 2 to 4 become 1 to 3.
  const Case cases[] = {
      {"open, a run inside", 6, false, {2, 3}, {0, 1, 4, 5}, {0, 2}},
      {"open, both ends", 6, false, {5, 0}, {1, 2, 3, 4}, {0, 1, 2}},
      {"open, scattered with repeats and a bad index", 7, false, {1, 3, 3, 5, 40}, {0, 2, 4, 6}, {}},
      {"open, all but one", 4, false, {0, 1, 3}, {}, {}},
      {"closed, node 0 and a neighbour", 6, true, {0, 1}, {5, 2, 3, 4}, {1, 2, 3}},
      {"closed, node 0 alone among others kept", 5, true, {0, 3}, {4, 1, 2}, {1}},
      {"closed, two left", 5, true, {1, 2, 4}, {0, 3}, {}},
      {"closed, one left", 4, true, {0, 1, 2}, {}, {}},
  };
  for (const Case& c : cases) {
    Subpath s = wavy_path(c.nodes, c.closed);
    objects::delete_nodes(s, c.ks);
    EXPECT_EQ(widths(s), c.widths) << c.name;
    EXPECT_EQ(meta_segs(s), c.metas) << c.name;
    EXPECT_EQ(s.node_modes.size(), s.node_count()) << c.name;
    if (c.widths.empty()) {
      // Compared with a default path, so handles, meta nodes and the closed flag must not linger
      // once no node is left.
      EXPECT_EQ(s, Subpath{}) << c.name;
    }
  }
}

// Every set of nodes of small open and closed paths: one pass leaves the
// path exactly as deleting the nodes one at a time from the highest down.
TEST(DeleteNodes, MatchesSingleDeletesHighestFirst) {
  for (const bool closed : {false, true})
    for (std::size_t nodes = 2; nodes <= 6; ++nodes)
      for (std::uint32_t mask = 1; mask < (1u << nodes); ++mask) {
        std::vector<std::size_t> ks;
        for (std::size_t i = 0; i < nodes; ++i)
          if (mask & (1u << i)) ks.push_back(i);
        Subpath one_by_one = wavy_path(nodes, closed);
        // Going from the highest index down keeps the lower indices valid. Once the path has been
        // emptied, the remaining calls name no node and must change nothing.
        for (auto k = ks.rbegin(); k != ks.rend(); ++k) objects::delete_node(one_by_one, *k);
        Subpath at_once = wavy_path(nodes, closed);
        std::reverse(ks.begin(), ks.end());  // any order of the list
        objects::delete_nodes(at_once, ks);
        EXPECT_EQ(at_once, one_by_one) << (closed ? "closed " : "open ") << nodes << " nodes, mask " << mask;
      }
}

// ----- select connected -----

TEST(SelectConnected, WholeSubpathsInAscendingOrder) {
  ObjectList l = list_of({object(1, {square(0, 0, 1), poly({{0, 0}, {1, 0}}, false), poly({{0, 0}, {1, 0}, {2, 0}}, false)})},
                         {1});
  // Subpath 1 has no selected node and stays out, and {9, 0} names no subpath and is dropped. The
  // result is sorted although the input starts with subpath 2.
  l.node_selection = {{2, 1}, {0, 3}, {2, 0}, {9, 0}};
  objects::ObjectList expected_after = l;
  l.select_connected_nodes();
  EXPECT_EQ(l.node_selection, (std::vector<objects::NodeRef>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}, {2, 1}, {2, 2}}));
  EXPECT_TRUE(l.changed);
  // The selection is complete by now, so a second call has nothing to add and must not report a
  // change.
  l.changed = false;
  l.select_connected_nodes();
  EXPECT_FALSE(l.changed);
  // No object bears id 5, so there is no path to grow the selection on and the existing entry
  // stays.
  ObjectList none = list_of({object(1, {square(0, 0, 1)})}, {5});
  none.node_selection = {{0, 0}};
  none.select_connected_nodes();
  EXPECT_EQ(none.node_selection.size(), 1u);
  EXPECT_FALSE(none.changed);
}

// ----- normals and inset -----

TEST(FlattenSegmentsFine, SampleCounts) {
  // Each segment contributes 64 samples. An open path adds its end point, 2 * 64 + 1 = 129, while
  // a closed one leaves out the repeat of its start, 4 * 64 = 256.
  const auto open = objects::flatten_segments_fine({line({0, 0}, {1, 0}), line({1, 0}, {1, 1})});
  EXPECT_EQ(open.size(), 129u);
  const auto closed = objects::flatten_segments_fine(square(0, 0, 1).segments);
  EXPECT_EQ(closed.size(), 256u);
  EXPECT_EQ(closed.front(), (Vec2{0, 0}));
  EXPECT_TRUE(objects::flatten_segments_fine({}).empty());
}

TEST(NodeNormals, PointOutOfClosedPathsWhicheverWayTheyRun) {
  for (bool reverse : {false, true}) {
    Subpath c = circle(0, 0, 10);
    if (reverse) c = poly({{10, 0}, {0, -10}, {-10, 0}, {0, 10}}, true);
    ObjectList l = list_of({object(3, {c})}, {3});
    l.node_selection = {{0, 0}, {0, 1}};
    auto n = objects::selected_node_normals(l);
    ASSERT_TRUE(n.has_value());
    ASSERT_EQ(n->entries.size(), 2u);
    EXPECT_EQ(n->object, 0u);
    for (const auto& e : n->entries) {
      // The shape is centred on the origin, so the node's position is itself an outward direction
      // and a positive dot product is enough.
      const Vec2 p = objects::node_position(c, e.node);
      EXPECT_GT(objects::dot(e.normal, p), 0) << reverse;  // away from the centre
      EXPECT_NEAR(objects::length(e.normal), 1, 1e-5);
    }
  }
}

// An L-shaped outline, beside a second L far off, both with every node
// selected at once: the normals leave the shape at the convex corners and
// at the reflex one (10, 10), whichever way the outline runs.
TEST(NodeNormals, ConcaveOutlinesOfSeveralSubpathsPointOutward) {
  const std::vector<Vec2> corners = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
  // Half the square root of two: at a right-angled corner with sides along the axes, both
  // components of the unit normal have this size.
  const float h = 0.70710677f;
  // The outward normal at each corner, in the order above.
  const std::vector<Vec2> outward = {{-h, -h}, {h, -h}, {h, h}, {h, h}, {h, h}, {-h, h}};
  for (bool reverse : {false, true}) {
    std::vector<Vec2> a = corners, b;
    for (const Vec2& p : corners) b.push_back(p + Vec2{100, 50});
    // Both outlines are turned together, so in the second pass node k lies on corner 5 - k.
    if (reverse) std::reverse(a.begin(), a.end()), std::reverse(b.begin(), b.end());
    auto outline = [](const std::vector<Vec2>& p) {
      Subpath s;
      for (std::size_t i = 0; i < p.size(); ++i) s.segments.push_back(line(p[i], p[(i + 1) % p.size()]));
      s.closed = true;
      s.node_modes.assign(s.node_count(), NodeMode::Sharp);
      s.anchor_props.assign(s.node_count(), NodeProps{});
      return s;
    };
    ObjectList l = list_of({object(3, {outline(a), outline(b)})}, {3});
    for (std::uint64_t s = 0; s < 2; ++s)
      for (std::uint64_t k = 0; k < 6; ++k) l.node_selection.emplace_back(s, k);
    const auto n = objects::selected_node_normals(l);
    ASSERT_TRUE(n.has_value());
    ASSERT_EQ(n->entries.size(), 12u);
    for (const auto& e : n->entries) {
      // The second outline is only shifted, which does not alter its normals, so the same table
      // serves both subpaths.
      const std::size_t corner = reverse ? 5 - e.node : e.node;
      expect_near(e.normal, outward[corner]);
    }
  }
}

TEST(NodeNormals, SkipsBadEntriesAndOpenPathsTurnLeft) {
  ObjectList l = list_of({object(1, {poly({{0, 0}, {10, 0}}, false), Subpath{}})}, {1});
  // Subpath 0 has nodes 0 and 1, subpath 1 has none and there is no subpath 4, so one entry out of
  // four remains.
  l.node_selection = {{0, 0}, {0, 2}, {1, 0}, {4, 0}};
  auto n = objects::selected_node_normals(l);
  ASSERT_TRUE(n.has_value());
  ASSERT_EQ(n->entries.size(), 1u);
  expect_near(n->entries[0].normal, {0, 1});
  // When no entry is usable the result is empty as a whole, not a set of normals with zero
  // entries.
  l.node_selection = {{1, 0}};
  EXPECT_FALSE(objects::selected_node_normals(l).has_value());
  l.selected = {};
  EXPECT_FALSE(objects::selected_node_normals(l).has_value());
}

TEST(Inset, CircleNodeMovesTowardTheCentreWithBothHandles) {
  ObjectList l = list_of({object(1, {circle(0, 0, 10)})}, {1});
  // Node 0 lies at (10,0) and is stored twice, as p0 of segment 0 and p3 of segment 3. Both copies
  // and the handle beside each must shift alike, or the closed path would come apart there.
  l.node_selection = {{0, 0}};
  const Subpath before = l.objects[0].subpaths[0];
  objects::inset_selected_nodes(l, -0.25f);
  const Subpath& after = l.objects[0].subpaths[0];
  expect_near(after.segments[0].p0, before.segments[0].p0 - Vec2{0.25f, 0});
  expect_near(after.segments[0].p1, before.segments[0].p1 - Vec2{0.25f, 0});
  expect_near(after.segments[3].p2, before.segments[3].p2 - Vec2{0.25f, 0});
  expect_near(after.segments[3].p3, before.segments[3].p3 - Vec2{0.25f, 0});
  EXPECT_EQ(after.segments[1], before.segments[1]);
  EXPECT_TRUE(l.objects[0].stale);
  EXPECT_TRUE(l.changed);
  // Outset twice: each step along the recomputed normal.
  objects::inset_selected_nodes(l, 0.25f);
  objects::inset_selected_nodes(l, 0.25f);
  // The x coordinate goes 10, 9.75, 10, 10.25 over the three calls.
  expect_near(l.objects[0].subpaths[0].segments[0].p0, {10.25f, 0});
}

TEST(OffsetSelectedNodes, OpenEndsAndZeroDistance) {
  ObjectList l = list_of({object(1, {poly({{0, 0}, {3, 0}, {6, 0}}, false)})}, {1});
  // Node 7 of subpath 0 and the whole of subpath 5 do not exist and are skipped. Node 1 is not
  // listed, so it stays at (3,0) while the ends move up.
  objects::NodeNormals n{0, {{0, 0, {0, 1}}, {0, 2, {0, 1}}, {0, 7, {0, 1}}, {5, 0, {0, 1}}}};
  objects::offset_selected_nodes(l, n, 0.0f);
  EXPECT_FALSE(l.changed);
  EXPECT_FALSE(l.objects[0].stale);
  objects::offset_selected_nodes(l, n, 2.0f);
  const auto& seg = l.objects[0].subpaths[0].segments;
  EXPECT_EQ(seg[0].p0, (Vec2{0, 2}));
  EXPECT_EQ(seg[0].p1, (Vec2{1, 2}));
  EXPECT_EQ(seg[0].p3, (Vec2{3, 0}));
  EXPECT_EQ(seg[1].p2, (Vec2{5, 2}));
  EXPECT_EQ(seg[1].p3, (Vec2{6, 2}));
  EXPECT_TRUE(l.changed);
  ObjectList gone = list_of({object(1, {})}, {1});
  // Object index 4 names nothing in this list, yet a nonzero distance still marks the list as
  // changed.
  objects::offset_selected_nodes(gone, objects::NodeNormals{4, {}}, 1.0f);
  EXPECT_TRUE(gone.changed);
}

}  // namespace
