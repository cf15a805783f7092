/*
 * Checks how a list of pattern nodes becomes open cubic subpaths: where runs begin and end, and
 * where control points come from. The first test compares counts and per-node defaults over
 * several node lists, while the second checks exact coordinates on one path with a single handle.
 */
#include "model/decorative/expand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using objects::NodeMode;
using objects::PatternNode;
using Opt = std::optional<geom::Vec2>;

namespace {

// Handles are absolute points, not offsets from the node.
PatternNode node(float x, float y, bool jump = false, Opt h_in = std::nullopt, Opt h_out = std::nullopt) {
  return {{x, y}, h_in, h_out, jump};
}

struct RunCase {
  std::string name;
  std::vector<PatternNode> nodes;
  // One entry per expected subpath. A run of n nodes gives n - 1 segments and a lone node gives no
  // subpath, so runs of 2, 1 and 2 nodes leave {1, 1}.
  std::vector<std::size_t> segments_per_subpath;
};

TEST(ExpandPattern, RunsStartAtJumpsAndShortRunsAreDropped) {
  const std::vector<RunCase> cases = {
      {"empty", {}, {}},
      {"one node", {node(0, 0)}, {}},
      {"one run of three", {node(0, 0), node(1, 0), node(2, 1)}, {2}},
      {"a jump starts a second run", {node(0, 0), node(1, 0), node(5, 0, true), node(6, 0)}, {1, 1}},
      {"a lone node between jumps is dropped", {node(0, 0), node(1, 0), node(3, 0, true), node(5, 0, true), node(6, 1)},
       {1, 1}},
      {"a jump on the first node changes nothing", {node(0, 0, true), node(1, 0)}, {1}},
  };
  for (const RunCase& c : cases) {
    const auto paths = decorative::expand_pattern(c.nodes);
    // Stops the test on a mismatch, because the loop below indexes the expected counts by subpath.
    ASSERT_EQ(paths.size(), c.segments_per_subpath.size()) << c.name;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const objects::Subpath& s = paths[i];
      EXPECT_EQ(s.segments.size(), c.segments_per_subpath[i]) << c.name;
      EXPECT_FALSE(s.closed) << c.name;
      EXPECT_TRUE(s.meta_nodes.empty()) << c.name;
      // An open path has one node more than it has segments, and both per-node lists must match
      // that.
      EXPECT_EQ(s.node_modes.size(), s.segments.size() + 1) << c.name;
      EXPECT_EQ(s.anchor_props.size(), s.segments.size() + 1) << c.name;
      for (const auto& a : s.anchor_props) EXPECT_EQ(a, objects::NodeProps{}) << c.name;
    }
  }
}

TEST(ExpandPattern, HandlesBecomeControlPointsAndMissingOnesSitAtTheThirds) {
  // Node 1 has only an in handle: the segment into it uses it, the segment
  // out of it falls back to the chord third.
  const auto paths = decorative::expand_pattern(
      {node(0, 0), node(3, 0, false, geom::Vec2{2, 2}), node(3, 6)});
  ASSERT_EQ(paths.size(), 1u);
  const auto& seg = paths[0].segments;
  ASSERT_EQ(seg.size(), 2u);
  EXPECT_EQ(seg[0].p0, (geom::Vec2{0, 0}));
  // Node 0 has no out handle, so a third of the chord from (0, 0) to (3, 0) is used.
  EXPECT_EQ(seg[0].p1, (geom::Vec2{1, 0}));
  EXPECT_EQ(seg[0].p2, (geom::Vec2{2, 2}));
  EXPECT_EQ(seg[0].p3, (geom::Vec2{3, 0}));
  // The chord from (3, 0) to (3, 6) has its thirds at y = 2 and y = 4.
  EXPECT_EQ(seg[1].p1, (geom::Vec2{3, 2}));
  EXPECT_EQ(seg[1].p2, (geom::Vec2{3, 4}));
  EXPECT_EQ(seg[1].p3, (geom::Vec2{3, 6}));
  // Node 1, with its one handle, comes out Smooth; the two nodes without handles come out Sharp.
  EXPECT_EQ(paths[0].node_modes, (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Smooth, NodeMode::Sharp}));
}

}  // namespace
