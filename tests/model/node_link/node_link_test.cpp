/*
 * Tests joining two path ends, breaking a path at a segment, and the checks that decide whether a
 * node selection allows either. A selection is first turned into a candidate: Close for the two
 * ends of one open path, Link for ends of two paths, or a BreakCandidate naming a segment.
 * join_nodes and break_segment then change the object in place and return the nodes to select, or
 * an empty list when nothing was done. Segments, node modes, node properties and meta nodes are
 * parallel lists that must stay in step, so the fixtures give nodes and segments recognisable
 * values that show where each one ended up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/model_fixtures.h"
#include "model/node_link/node_link.h"

namespace {

using model_ops_test::line;
using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using node_link::BreakCandidate;
using node_link::Close;
using node_link::JoinCandidate;
using node_link::Link;
using objects::CubicSegment;
using objects::MetaNode;
using objects::NodeMode;
using objects::NodeRef;
using objects::Subpath;
using objects::Vec2;

// Straight polyline along x through n + 1 points starting at x0, with node
// i carrying width x0 + i, alternating Sharp/Free modes, and one meta node
// per segment (its seg_arc_t tags the segment: x0 + k).
Subpath tagged_line(float x0, std::size_t n, float y = 0) {
  Subpath s;
  for (std::size_t i = 0; i < n; ++i) s.segments.push_back(line({x0 + i, y}, {x0 + i + 1, y}));
  // An open path has one node more than it has segments, so this loop runs to n inclusive while
  // the segment loops stop before n.
  for (std::size_t i = 0; i <= n; ++i) {
    s.node_modes.push_back(i % 2 ? NodeMode::Free : NodeMode::Sharp);
    objects::NodeProps p;
    p.width_mm = x0 + float(i);
    s.anchor_props.push_back(p);
  }
  for (std::size_t k = 0; k < n; ++k) s.meta_nodes.push_back(MetaNode{k, x0 + float(k), {}});
  return s;
}

// Closed polygon of n points on a circle of radius 10, tagged like tagged_line from 0. Being
// closed it has n nodes for n segments; segment n - 1 leads from the last node back to node 0.
Subpath tagged_loop(std::size_t n) {
  Subpath s;
  for (std::size_t i = 0; i < n; ++i) {
    const float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
    s.segments.push_back(line({10 * std::cos(a0), 10 * std::sin(a0)}, {10 * std::cos(a1), 10 * std::sin(a1)}));
    objects::NodeProps p;
    p.width_mm = float(i);
    s.anchor_props.push_back(p);
    s.node_modes.push_back(i % 2 ? NodeMode::Free : NodeMode::Sharp);
    s.meta_nodes.push_back(MetaNode{i, float(i), {}});
  }
  // The cosine and sine of the rounded full turn need not give the start point exactly, so the end
  // is copied from it to make the closure exact.
  s.segments.back().p3 = s.segments.front().p0;
  s.closed = true;
  return s;
}

// Width of each node in order, with -1 for a node that has none.
std::vector<float> widths(const Subpath& s) {
  std::vector<float> out;
  for (const auto& a : s.anchor_props) out.push_back(a.width_mm.value_or(-1));
  return out;
}

// (seg_idx, tag) of every meta node.
std::vector<std::pair<std::uint64_t, float>> metas(const Subpath& s) {
  std::vector<std::pair<std::uint64_t, float>> out;
  for (const auto& m : s.meta_nodes) out.emplace_back(m.seg_idx, m.seg_arc_t);
  return out;
}

// Subpath 0 has nodes 0 to 3 and subpath 1 has nodes 0 to 2; 2 is closed and 3 is empty. In a Link
// the first path's end has to meet the second path's start, so the third field says the first must
// be reversed (its start was picked) and the fourth that the second must be (its end was picked).
// The path picked first comes first: {1, 0} then {0, 3} gives Link{1, 0, true, true}.
TEST(JoinCandidate, Cases) {
  const std::vector<Subpath> subs{tagged_line(0, 3), tagged_line(10, 2), square(0, 0, 1), Subpath{}};
  struct Case {
    const char* name;
    std::vector<NodeRef> sel;
    std::optional<JoinCandidate> want;
  };
  const Case cases[] = {
      {"one node", {{0, 0}}, std::nullopt},
      {"three nodes", {{0, 0}, {0, 3}, {1, 0}}, std::nullopt},
      {"both ends close", {{0, 3}, {0, 0}}, Close{0}},
      {"end and inner node", {{0, 0}, {0, 2}}, std::nullopt},
      {"same node twice", {{0, 0}, {0, 0}}, std::nullopt},
      {"closed path ends", {{2, 0}, {2, 3}}, std::nullopt},
      {"start with start", {{0, 0}, {1, 0}}, Link{0, 1, true, false}},
      {"end with end", {{0, 3}, {1, 2}}, Link{0, 1, false, true}},
      {"start with end, second first", {{1, 0}, {0, 3}}, Link{1, 0, true, true}},
      {"inner node", {{0, 1}, {1, 0}}, std::nullopt},
      {"closed partner", {{0, 0}, {2, 0}}, std::nullopt},
      {"empty partner", {{0, 0}, {3, 0}}, std::nullopt},
      {"missing subpath", {{0, 0}, {9, 0}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(node_link::join_candidate(subs, c.sel), c.want) << c.name;
}

// The result is the subpath and the segment between the two nodes, whichever was picked first. On
// the open path nodes 2 and 1 give segment 1. On the loop of five, nodes 0 and 4 are neighbours
// through closing segment 4, and node 5 does not exist because a closed path has as many nodes as
// segments.
TEST(BreakCandidate, Cases) {
  const std::vector<Subpath> subs{tagged_line(0, 3), tagged_loop(5), Subpath{}};
  struct Case {
    const char* name;
    std::vector<NodeRef> sel;
    std::optional<BreakCandidate> want;
  };
  const Case cases[] = {
      {"neighbours", {{0, 2}, {0, 1}}, BreakCandidate{0, 1}},
      {"last segment", {{0, 2}, {0, 3}}, BreakCandidate{0, 2}},
      {"not neighbours", {{0, 0}, {0, 3}}, std::nullopt},
      {"past the end", {{0, 3}, {0, 4}}, std::nullopt},
      {"closing segment of a loop", {{1, 0}, {1, 4}}, BreakCandidate{1, 4}},
      {"loop neighbours", {{1, 3}, {1, 2}}, BreakCandidate{1, 2}},
      {"loop node n is no node", {{1, 4}, {1, 5}}, std::nullopt},
      {"two subpaths", {{0, 0}, {1, 1}}, std::nullopt},
      {"one node", {{0, 0}}, std::nullopt},
      {"empty subpath", {{2, 0}, {2, 1}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(node_link::break_candidate(subs, c.sel), c.want) << c.name;
}

// Ends 0.03 mm apart become one node, so the three segments stay three and one node is selected.
// At 0.06 mm a connector is added as the fourth segment and both of its nodes are selected.
TEST(JoinNodes, CloseMergesNearEndsOrAddsAConnector) {
  struct Case {
    const char* name;
    float gap;
    std::size_t segments;
    std::vector<NodeRef> selection;
  };
  const Case cases[] = {
      {"0.03 mm apart merge", 0.03f, 3, {{0, 0}}},
      {"0.06 mm apart get a segment", 0.06f, 4, {{0, 0}, {0, 3}}},
  };
  for (const Case& c : cases) {
    Subpath s = poly({{0, 0}, {10, 0}, {10, 10}, {0, c.gap}}, false);
    s.node_modes = {NodeMode::Free, NodeMode::Sharp, NodeMode::Free, NodeMode::Sharp};
    auto o = object(1, {s});
    EXPECT_EQ(node_link::join_nodes(o, Close{0}), c.selection) << c.name;
    const Subpath& r = o.subpaths[0];
    EXPECT_TRUE(r.closed) << c.name;
    EXPECT_EQ(r.segments.size(), c.segments) << c.name;
    // Once closed, the path has one node per segment. A merge therefore has to drop the old end
    // node's mode and properties too, going from four entries to three.
    EXPECT_EQ(r.node_modes.size(), c.segments) << c.name;
    EXPECT_EQ(r.anchor_props.size(), c.segments) << c.name;
    EXPECT_EQ(r.segments.back().p3, r.segments.front().p0) << c.name;
    // Node 0 keeps its own Free mode; the end node merged into it was Sharp.
    EXPECT_EQ(r.node_modes[0], NodeMode::Free) << c.name;
  }
}

// The connector runs from (0, 10) to (0, 0) and meets the neighbouring segments at right angles.
// Left straight, it would give a cross product near -11 at node 0, with handles a third of the way
// along; smoothing has to bring it to zero at both of its ends.
TEST(JoinNodes, CloseSmoothsSmoothEnds) {
  Subpath s = poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  s.node_modes = {NodeMode::Smooth, NodeMode::Sharp, NodeMode::Sharp, NodeMode::Smooth};
  auto o = object(1, {s});
  node_link::join_nodes(o, Close{0});
  const auto& seg = o.subpaths[0].segments;
  // Node 0's handles line up through it: out on segment 0, in on the new one.
  const Vec2 out = seg[0].p1 - seg[0].p0, in = seg[0].p0 - seg[3].p2;
  EXPECT_NEAR(out.x * in.y - out.y * in.x, 0, 1e-4);
  const Vec2 out3 = seg[3].p1 - seg[3].p0, in3 = seg[3].p0 - seg[2].p2;
  EXPECT_NEAR(out3.x * in3.y - out3.y * in3.x, 0, 1e-4);
}

// Covers a closed path, an empty one, a missing index, a path linked to itself and a missing
// partner. Each returns an empty selection, and the final comparison shows the object was left
// untouched.
TEST(JoinNodes, CloseDoesNothingForClosedOrMissingPaths) {
  auto o = object(1, {square(0, 0, 1), Subpath{}});
  const auto before = o;
  EXPECT_TRUE(node_link::join_nodes(o, Close{0}).empty());
  EXPECT_TRUE(node_link::join_nodes(o, Close{1}).empty());
  EXPECT_TRUE(node_link::join_nodes(o, Close{5}).empty());
  EXPECT_TRUE(node_link::join_nodes(o, Link{0, 0, false, false}).empty());
  EXPECT_TRUE(node_link::join_nodes(o, Link{0, 7, false, false}).empty());
  EXPECT_EQ(o, before);
}

// The joined path takes A's place at index 0 and B's entry is removed, leaving the square at index
// 1. Reversing A maps meta node segment k to 2 - k and position t to 1 - t, so tag 2 on segment 2
// becomes -1 on segment 0. B's segments move up by 4: three from A and one for the connector.
TEST(JoinNodes, LinkStartToStartReversesTheFirst) {
  // A: (0,0)→(3,0); B: (5,0)→(7,0). A's start (0,0) links to B's start.
  auto o = object(1, {tagged_line(0, 3), square(20, 20, 1), tagged_line(5, 2)});
  auto sel = node_link::join_nodes(o, Link{0, 2, true, false});
  ASSERT_EQ(o.subpaths.size(), 2u);
  const Subpath& r = o.subpaths[0];
  EXPECT_FALSE(r.closed);
  // Reversed A (3 segments), connector (0,0)→(5,0), then B (2 segments).
  ASSERT_EQ(r.segments.size(), 6u);
  EXPECT_EQ(r.segments[0].p0, (Vec2{3, 0}));
  // The connector is a straight cubic with its handles at thirds of its 5 mm length.
  EXPECT_EQ(r.segments[3], (CubicSegment{{0, 0}, {5.0f / 3, 0}, {5 - 5.0f / 3, 0}, {5, 0}}));
  EXPECT_EQ(r.segments[5].p3, (Vec2{7, 0}));
  EXPECT_EQ(sel, (std::vector<NodeRef>{{0, 3}, {0, 4}}));
  EXPECT_EQ(widths(r), (std::vector<float>{3, 2, 1, 0, 5, 6, 7}));
  EXPECT_EQ(r.node_modes.size(), 7u);
  EXPECT_EQ(r.node_modes[3], NodeMode::Sharp);  // A's old start
  // A's meta nodes reversed onto 2..0, B's moved past the connector.
  EXPECT_EQ(metas(r), (std::vector<std::pair<std::uint64_t, float>>{{2, 1.0f}, {1, 0.0f}, {0, -1.0f}, {4, 5}, {5, 6}}));
}

TEST(JoinNodes, LinkMergesNearEndsAndKeepsTheFirstEndNode) {
  // A ends at (3,0); B ends at (3.04, 0) and is linked at its end (reversed).
  Subpath b;
  b.segments = {line({6, 0}, {4, 0}), {{4, 0}, {3.5f, 1}, {3.2f, 1}, {3.04f, 0}}};
  b.node_modes = {NodeMode::Free, NodeMode::Free, NodeMode::Sharp};
  b.anchor_props.resize(3);
  // A marker on the node that the merge must discard: 99 must not appear among the joined widths.
  b.anchor_props[2].width_mm = 99.0f;
  b.meta_nodes = {MetaNode{1, 0.25f, {}}};
  auto o = object(1, {b, tagged_line(0, 3)});
  auto sel = node_link::join_nodes(o, Link{1, 0, false, true});
  ASSERT_EQ(o.subpaths.size(), 1u);  // B lay before A: A's index dropped
  // One merged node is selected, not two, because the 0.04 mm gap needed no connector.
  EXPECT_EQ(sel, (std::vector<NodeRef>{{0, 3}}));
  const Subpath& r = o.subpaths[0];
  ASSERT_EQ(r.segments.size(), 5u);
  // B's (reversed) first segment now starts exactly at A's end; its handle
  // moved by the same offset.
  EXPECT_EQ(r.segments[3].p0, (Vec2{3, 0}));
  EXPECT_NEAR(r.segments[3].p1.x, 3.2f - 0.04f, 1e-5);
  EXPECT_EQ(widths(r), (std::vector<float>{0, 1, 2, 3, -1, -1}));  // B's end entry dropped
  EXPECT_EQ(r.node_modes.size(), 6u);
  // B's meta node: segment 1 reversed is segment 0 at 0.75, then shifted by 3.
  ASSERT_EQ(r.meta_nodes.size(), 4u);
  EXPECT_EQ(r.meta_nodes[3].seg_idx, 3u);
  EXPECT_FLOAT_EQ(r.meta_nodes[3].seg_arc_t, 0.75f);
}

// Breaking open segment k leaves nodes 0 to k in the head and moves the rest to a new subpath
// right after it, with meta nodes renumbered from 0. A side left with a single node is dropped,
// yet a path whose only segment goes stays in the list, empty. A loop is opened, not split:
// breaking segment 1 of five makes old node 2 the start, so old segment 0 becomes 3 and segment 2
// becomes 0.
TEST(BreakSegment, Cases) {
  struct Case {
    const char* name;
    Subpath path;
    std::uint64_t segment;
    std::vector<NodeRef> selection;
    std::vector<float> head_widths;
    std::vector<std::pair<std::uint64_t, float>> head_metas;
    bool tail;
    std::vector<float> tail_widths;
    std::vector<std::pair<std::uint64_t, float>> tail_metas;
  };
  const Case cases[] = {
      {"middle of a five-node path", tagged_line(0, 4), 1, {{0, 1}, {1, 0}}, {0, 1}, {{0, 0}}, true, {2, 3, 4},
       {{0, 2}, {1, 3}}},
      {"first segment drops node 0", tagged_line(0, 4), 0, {{0, 0}}, {1, 2, 3, 4}, {{0, 1}, {1, 2}, {2, 3}}, false,
       {}, {}},
      {"last segment drops the end node", tagged_line(0, 4), 3, {{0, 3}}, {0, 1, 2, 3}, {{0, 0}, {1, 1}, {2, 2}},
       false, {}, {}},
      {"only segment empties", tagged_line(0, 1), 0, {}, {}, {}, false, {}, {}},
      {"closing segment of a loop", tagged_loop(5), 4, {{0, 0}, {0, 4}}, {0, 1, 2, 3, 4},
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false, {}, {}},
      {"inner segment of a loop", tagged_loop(5), 1, {{0, 0}, {0, 4}}, {2, 3, 4, 0, 1},
       {{3, 0}, {0, 2}, {1, 3}, {2, 4}}, false, {}, {}},  // list order kept
  };
  for (const Case& c : cases) {
    auto o = object(1, {c.path});
    EXPECT_EQ(node_link::break_segment(o, 0, c.segment), c.selection) << c.name;
    // Taken after the break, since inserting a tail may reallocate the subpath list and leave an
    // earlier reference dangling.
    const Subpath& head = o.subpaths[0];
    EXPECT_FALSE(head.closed) << c.name;
    EXPECT_EQ(widths(head), c.head_widths) << c.name;
    EXPECT_EQ(metas(head), c.head_metas) << c.name;
    EXPECT_EQ(head.node_modes.size(), head.node_count()) << c.name;
    ASSERT_EQ(o.subpaths.size(), c.tail ? 2u : 1u) << c.name;
    if (c.tail) {
      EXPECT_EQ(widths(o.subpaths[1]), c.tail_widths) << c.name;
      EXPECT_EQ(metas(o.subpaths[1]), c.tail_metas) << c.name;
      EXPECT_FALSE(o.subpaths[1].closed);
    }
  }
}

TEST(BreakSegment, OpeningALoopKeepsItsPoints) {
  const Subpath loop = tagged_loop(5);
  auto o = object(1, {loop});
  node_link::break_segment(o, 0, 4);
  const Subpath& r = o.subpaths[0];
  ASSERT_EQ(r.segments.size(), 4u);
  EXPECT_EQ(r.segments[0].p0, loop.segments[0].p0);  // node 0 stays the start
  EXPECT_EQ(r.segments[3].p3, loop.segments[3].p3);
  auto o2 = object(1, {loop});
  node_link::break_segment(o2, 0, 1);
  EXPECT_EQ(o2.subpaths[0].segments[0], loop.segments[2]);  // old node 2 starts it
}

// A path of two segments has indices 0 and 1, so 2 is just past the end; subpath 3 does not exist.
TEST(BreakSegment, BadIndicesDoNothing) {
  auto o = object(1, {tagged_line(0, 2)});
  const auto before = o;
  EXPECT_TRUE(node_link::break_segment(o, 0, 2).empty());
  EXPECT_TRUE(node_link::break_segment(o, 3, 0).empty());
  EXPECT_EQ(o, before);
}

// Segment 2 belongs to neither part: five segments become two and two. Old segments 3 and 4 are 0
// and 1 in the tail, still carrying tags 3 and 4.
TEST(SplitSubpath, HeadAndTail) {
  Subpath s = tagged_line(0, 5);
  Subpath tail = node_link::split_subpath(s, 2);
  EXPECT_EQ(widths(s), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(widths(tail), (std::vector<float>{3, 4, 5}));
  EXPECT_EQ(s.segments.size(), 2u);
  EXPECT_EQ(tail.segments.size(), 2u);
  EXPECT_EQ(tail.segments[0].p0, (Vec2{3, 0}));
  EXPECT_EQ(metas(tail), (std::vector<std::pair<std::uint64_t, float>>{{0, 3}, {1, 4}}));
}

}  // namespace
