/*
 * Checks that reverse_subpath turns a path's direction round while the data attached to it stays
 * at the same points in the plane. chain builds paths from point lists, decorated adds a distinct
 * entry to every node, and node_data turns a path into records keyed by position, so results can
 * be compared without relying on node numbers. kShapes runs the shared tests over open and closed
 * forms, since the two renumber their nodes differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/objects/path_ops.h"

namespace objects {
namespace {

// A chain of straight cubic segments through the given points.
Subpath chain(const std::vector<Vec2>& pts, bool closed) {
  Subpath s;
  s.closed = closed;
  if (pts.size() == 1) {  // a closed teardrop of one segment
    const Vec2 a = pts[0];
    s.segments.push_back({a, a + Vec2{2, 0}, a + Vec2{2, 2}, a});
    return s;
  }
  // Needs at least one point. Three points closed give three segments, the last running back to
  // the first through the modulo; four points open also give three. Each segment stores its end
  // point b itself rather than a computed value, so neighbours meet exactly and the joins can be
  // compared with EXPECT_EQ.
  const std::size_t n = closed ? pts.size() : pts.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    s.segments.push_back({a, a + (b - a) * (1.0f / 3), a + (b - a) * (2.0f / 3), b});
  }
  return s;
}

NodeProps width(float w) { return NodeProps{w, std::nullopt, NodeInterp::Ease}; }

// The point at which node k of a path sits.
Vec2 node_point(const Subpath& s, std::size_t k) {
  // An open path has one node more than it has segments, so the last index falls through to the
  // end point of the last segment.
  return k < s.segments.size() ? s.segments[k].p0 : s.segments.back().p3;
}

// Every node's mode and anchor data, keyed by where the node is.
struct NodeData {
  Vec2 at;
  NodeMode mode;
  NodeProps props;
  bool operator==(const NodeData&) const = default;
};

std::vector<NodeData> node_data(const Subpath& s) {
  std::vector<NodeData> out;
  for (std::size_t k = 0; k < s.node_count(); ++k) {
    out.push_back({node_point(s, k), s.node_mode(k), s.anchor(k)});
  }
  return out;
}

bool same_nodes_anywhere(std::vector<NodeData> a, std::vector<NodeData> b) {
  // Looks only for a's entries in b. With equal sizes and distinct positions in a, as in these
  // tests, that is enough to make b a reordering of a.
  if (a.size() != b.size()) return false;
  for (const auto& x : a) {
    bool found = false;
    for (const auto& y : b) found = found || x == y;
    if (!found) return false;
  }
  return true;
}

// With no segments there is nothing to renumber against: the node lists and the meta node on
// segment 3 must come through untouched.
TEST(ReverseSubpath, EmptyPathStaysAsItIs) {
  Subpath s;
  s.node_modes = {NodeMode::Sharp, NodeMode::Free};
  s.anchor_props = {width(2.0f)};
  s.meta_nodes = {MetaNode{3, 0.5f, {}}};
  const Subpath before = s;
  reverse_subpath(s);
  EXPECT_EQ(s, before);
}

TEST(ReverseSubpath, OneSegment) {
  Subpath s = chain({{0, 0}, {3, 0}}, false);
  s.node_modes = {NodeMode::Sharp, NodeMode::Free};
  s.meta_nodes = {MetaNode{0, 0.25f, width(1.0f)}};
  const CubicSegment seg = s.segments[0];
  reverse_subpath(s);
  EXPECT_EQ(s.segments[0], (CubicSegment{seg.p3, seg.p2, seg.p1, seg.p0}));
  EXPECT_EQ(s.node_modes, (std::vector<NodeMode>{NodeMode::Free, NodeMode::Sharp}));
  ASSERT_EQ(s.meta_nodes.size(), 1u);
  EXPECT_EQ(s.meta_nodes[0].seg_idx, 0u);
  EXPECT_FLOAT_EQ(s.meta_nodes[0].seg_arc_t, 0.75f);
  EXPECT_EQ(s.meta_nodes[0].props, width(1.0f));
}

TEST(ReverseSubpath, MetaNodesStayAtTheirPointsAndKeepListOrder) {
  Subpath s = chain({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
  // With three segments, index i becomes 2 - i and arc position t becomes 1 - t, so the entry at
  // (1, 0.5) maps to itself. The entries keep their places in the list; only their contents
  // change.
  s.meta_nodes = {MetaNode{0, 0.0f, width(1)}, MetaNode{1, 0.5f, width(2)},
                  MetaNode{2, 0.9f, width(3)}};
  reverse_subpath(s);
  ASSERT_EQ(s.meta_nodes.size(), 3u);
  EXPECT_EQ(s.meta_nodes[0].seg_idx, 2u);
  EXPECT_FLOAT_EQ(s.meta_nodes[0].seg_arc_t, 1.0f);
  EXPECT_EQ(s.meta_nodes[0].props, width(1));
  EXPECT_EQ(s.meta_nodes[1].seg_idx, 1u);
  EXPECT_FLOAT_EQ(s.meta_nodes[1].seg_arc_t, 0.5f);
  EXPECT_EQ(s.meta_nodes[2].seg_idx, 0u);
  EXPECT_NEAR(s.meta_nodes[2].seg_arc_t, 0.1f, 1e-6f);
}

struct ReverseCase {
  const char* name;
  std::vector<Vec2> pts;
  bool closed;
};

const ReverseCase kShapes[] = {
    {"open three segments", {{0, 0}, {2, 1}, {4, 0}, {6, 3}}, false},
    {"closed square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true},
    {"closed triangle", {{0, 0}, {4, 0}, {2, 3}}, true},
    {"closed one segment loop", {{1, 1}}, true},
};

// Full per-node lists with a distinct entry on every node.
Subpath decorated(const ReverseCase& c) {
  Subpath s = chain(c.pts, c.closed);
  const NodeMode modes[] = {NodeMode::Sharp, NodeMode::Free, NodeMode::Smooth};
  for (std::size_t k = 0; k < s.node_count(); ++k) {
    // Modes repeat after three nodes, so node 3 of the square is Sharp like node 0; the widths,
    // counting up from 1, are what make each entry unique.
    s.node_modes.push_back(modes[k % 3]);
    s.anchor_props.push_back(width(static_cast<float>(k + 1)));
  }
  s.meta_nodes = {MetaNode{0, 0.5f, width(9)}};
  return s;
}

TEST(ReverseSubpath, EveryNodeKeepsItsModeAndAnchorData) {
  for (const auto& c : kShapes) {
    SCOPED_TRACE(c.name);
    Subpath s = decorated(c);
    const auto before = node_data(s);
    reverse_subpath(s);
    EXPECT_EQ(s.closed, c.closed);
    EXPECT_EQ(s.node_modes.size(), s.node_count());
    EXPECT_EQ(s.anchor_props.size(), s.node_count());
    const auto after = node_data(s);
    EXPECT_TRUE(same_nodes_anywhere(before, after));
    // The path now starts where it ended (open) or at the same seam (closed).
    if (c.closed) {
      EXPECT_EQ(node_point(s, 0), c.pts[0]);
      EXPECT_EQ(after[0], before[0]);
    } else {
      EXPECT_EQ(node_point(s, 0), c.pts.back());
      EXPECT_EQ(after.front(), before.back());
    }
    // Segments join up.
    for (std::size_t i = 1; i < s.segments.size(); ++i) {
      EXPECT_EQ(s.segments[i].p0, s.segments[i - 1].p3);
    }
  }
}

TEST(ReverseSubpath, ClosedSquareMapsNodeKToNMinusK) {
  Subpath s = decorated(kShapes[1]);
  const auto modes = s.node_modes;
  const auto props = s.anchor_props;
  reverse_subpath(s);
  // Node 0 is the seam and stays put, node 2 lies opposite and also keeps its index, and nodes 1
  // and 3 swap.
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(s.node_modes[k], modes[(4 - k) % 4]);
    EXPECT_EQ(s.anchor_props[k], props[(4 - k) % 4]);
  }
}

TEST(ReverseSubpath, TwiceGivesTheOriginal) {
  for (const auto& c : kShapes) {
    SCOPED_TRACE(c.name);
    Subpath s = decorated(c);
    s.meta_nodes.push_back(MetaNode{0, 0.25f, {}});
    const Subpath before = s;
    reverse_subpath(s);
    EXPECT_NE(s.segments, before.segments);
    reverse_subpath(s);
    EXPECT_EQ(s.segments, before.segments);
    EXPECT_EQ(s.node_modes, before.node_modes);
    EXPECT_EQ(s.anchor_props, before.anchor_props);
    ASSERT_EQ(s.meta_nodes.size(), before.meta_nodes.size());
    for (std::size_t i = 0; i < s.meta_nodes.size(); ++i) {
      EXPECT_EQ(s.meta_nodes[i].seg_idx, before.meta_nodes[i].seg_idx);
      // The expected value repeats the two subtractions, so a t that rounds on the way would still
      // match exactly.
      EXPECT_EQ(s.meta_nodes[i].seg_arc_t, 1.0f - (1.0f - before.meta_nodes[i].seg_arc_t));
      EXPECT_EQ(s.meta_nodes[i].props, before.meta_nodes[i].props);
    }
  }
}

TEST(ReverseSubpath, ShortNodeListsArePaddedSoDataStaysOnItsNode) {
  // Only node 0 carries data; after reversal it must sit where node 0 was.
  for (const auto& c : kShapes) {
    SCOPED_TRACE(c.name);
    Subpath s = chain(c.pts, c.closed);
    // On the open shape node 0 becomes node 3, so a one-entry list has to grow to four for the
    // data to follow it.
    s.node_modes = {NodeMode::Sharp};
    s.anchor_props = {width(5)};
    const auto before = node_data(s);
    reverse_subpath(s);
    EXPECT_TRUE(same_nodes_anywhere(before, node_data(s)));
    reverse_subpath(s);
    EXPECT_EQ(node_data(s), before);
  }
}

}  // namespace
}  // namespace objects
