/*
 * Builds networks from short lines and squares and checks the nodes, edges and components that
 * result. Path ends and crossings become nodes, nearby ones merge, and the stretches of path
 * between them become edges measured by arc length. Most tests go through build_network; two also
 * look at the cuts from find_crossings, and two pass the network to split_components. Node and
 * edge indices follow the order of the input paths, and several expectations depend on that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "redwork_helpers.h"

using namespace redwork_test;
using stitches_test::polyline_path;
using stitches_test::square_path;

namespace {

// The expected counts are those left after merging, so two ends that join count as one node.
struct NetworkCase {
  const char* name;
  std::vector<Subpath> paths;
  RedworkParams params;
  std::size_t nodes;
  std::size_t edges;
};

TEST(RedworkNetwork, NodeAndEdgeCounts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An X has four ends and one shared crossing, hence 5 nodes, and two edges per line. The gap
  // joins nodes to each other but not an end to the middle of a path, so the stem 0.1 mm short of
  // the bar stays separate. Merging and edge length are separate rules: with gap 0.05, a crossing
  // 0.1 mm from the start keeps its own node (5), yet the 0.1 mm stretch is too short to be an
  // edge (3). A 0.25 mm path is long enough, and within the gap its two ends become one node with
  // a loop.
  const std::vector<NetworkCase> cases = {
      {"X, split at crossings", {open_line({0, 0}, {10, 10}), open_line({0, 10}, {10, 0})}, params(), 5, 4},
      {"X, not split", {open_line({0, 0}, {10, 10}), open_line({0, 10}, {10, 0})}, params(0.5f, false), 4, 2},
      {"T whose stem starts on the bar", {open_line({0, 0}, {10, 0}), open_line({5, 0}, {5, 5})}, params(), 4, 3},
      {"T whose stem crosses the bar", {open_line({0, 0}, {10, 0}), open_line({5, -1}, {5, 5})}, params(), 5, 4},
      {"stem 0.1 mm short of the bar", {open_line({0, 0}, {10, 0}), open_line({5, 0.1f}, {5, 5})}, params(), 4, 2},
      {"ends 0.3 mm apart, gap 0.5", {open_line({0, 0}, {10, 0}), open_line({10.3f, 0}, {20, 0})}, params(0.5f), 3, 2},
      {"ends 0.3 mm apart, gap 0.2", {open_line({0, 0}, {10, 0}), open_line({10.3f, 0}, {20, 0})}, params(0.2f), 4, 2},
      {"ends 0.04 mm apart, gap 0 acts as 0.05", {open_line({0, 0}, {10, 0}), open_line({10.04f, 0}, {20, 0})}, params(0.0f), 3, 2},
      {"ends 0.04 mm apart, gap -3 acts as 0.05", {open_line({0, 0}, {10, 0}), open_line({10.04f, 0}, {20, 0})}, params(-3.0f), 3, 2},
      {"ends 0.06 mm apart, gap NaN acts as 0.05", {open_line({0, 0}, {10, 0}), open_line({10.06f, 0}, {20, 0})}, params(nan), 4, 2},
      {"closed square without crossings", {square_path(0, 0, 10)}, params(), 1, 1},
      {"crossing 0.1 mm from the start joins it, gap 0.5", {open_line({0, 0}, {10, 0}), open_line({0.1f, -5}, {0.1f, 5})}, params(0.5f), 4, 3},
      {"crossing 0.1 mm from the start stays apart, gap 0.05", {open_line({0, 0}, {10, 0}), open_line({0.1f, -5}, {0.1f, 5})}, params(0.05f), 5, 3},
      {"crossings 0.15 mm apart merge", {open_line({0, 0}, {10, 0}), open_line({5, -5}, {5, 5}), open_line({5.15f, -3}, {5.15f, 3})}, params(), 7, 6},
      {"crossings 0.25 mm apart both break", {open_line({0, 0}, {10, 0}), open_line({5, -5}, {5, 5}), open_line({5.25f, -5}, {5.25f, 5})}, params(0.1f), 8, 7},
      {"closed path crossed 0.1 mm before its end, gap 0.5", {square_path(0, 0, 10), open_line({-5, 0.1f}, {5, 0.1f})}, params(0.5f), 3, 3},
      {"closed path crossed 0.1 mm before its end, gap 0.05", {square_path(0, 0, 10), open_line({-5, 0.1f}, {5, 0.1f})}, params(0.05f), 4, 3},
      {"path of 0.2 mm is ignored", {open_line({0, 0}, {0.2f, 0})}, params(), 0, 0},
      {"path of 0.25 mm is one edge", {open_line({0, 0}, {0.25f, 0})}, params(0.1f), 2, 1},
      {"path of 0.25 mm within the gap is a loop", {open_line({0, 0}, {0.25f, 0})}, params(0.5f), 1, 1},
      {"no segments", {Subpath{}}, params(), 0, 0},
  };
  for (const NetworkCase& c : cases) {
    const Paths paths(c.paths);
    const RedworkNetwork net = build_network(paths.list, c.params);
    EXPECT_EQ(net.nodes.size(), c.nodes) << c.name;
    EXPECT_EQ(net.edges.size(), c.edges) << c.name;
    // The bound is strict: a stretch of exactly kMinStretch is not an edge.
    for (const RedworkEdge& e : net.edges) EXPECT_GT(e.length_mm, kMinStretch) << c.name;
  }
}

TEST(RedworkNetwork, CrossingIsSharedAndEdgesFollowArcLength) {
  const Paths paths({open_line({0, 0}, {10, 10}), open_line({0, 10}, {10, 0})});
  const RedworkNetwork net = build_network(paths.list, params());
  ASSERT_EQ(net.nodes.size(), 5u);
  // Nodes in the order made: first path start, crossing, end; second path ends.
  EXPECT_NEAR(net.nodes[1].x, 5.0f, 1e-3f);
  EXPECT_NEAR(net.nodes[1].y, 5.0f, 1e-3f);
  ASSERT_EQ(net.edges.size(), 4u);
  // Each line is sqrt(200) = 14.14 mm long and is cut in its middle, at 7.07 mm.
  const float half = std::sqrt(50.0f);
  // The second path starts at node 3, reuses crossing node 1 and ends at node 4. Its start_mm
  // begins at 0 again, because arc length is counted per path.
  const std::vector<RedworkEdge> want = {
      {0, 0, 1, 0.0f, half}, {0, 1, 2, half, half}, {1, 3, 1, 0.0f, half}, {1, 1, 4, half, half}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(net.edges[i].path, want[i].path) << i;
    EXPECT_EQ(net.edges[i].node_a, want[i].node_a) << i;
    EXPECT_EQ(net.edges[i].node_b, want[i].node_b) << i;
    EXPECT_NEAR(net.edges[i].start_mm, want[i].start_mm, 2e-3f) << i;
    EXPECT_NEAR(net.edges[i].length_mm, want[i].length_mm, 2e-3f) << i;
  }
}

TEST(RedworkNetwork, ClosedPathIsOneLoopFromItsStart) {
  const Paths paths({square_path(2, 3, 10)});
  const RedworkNetwork net = build_network(paths.list, params());
  ASSERT_EQ(net.nodes.size(), 1u);
  // Compared exactly: the node is the path's start point itself, not a computed average of start
  // and end.
  EXPECT_EQ(net.nodes[0], (Vec2{2, 3}));
  ASSERT_EQ(net.edges.size(), 1u);
  EXPECT_EQ(net.edges[0].node_a, 0u);
  EXPECT_EQ(net.edges[0].node_b, 0u);
  EXPECT_EQ(net.edges[0].start_mm, 0.0f);
  EXPECT_NEAR(net.edges[0].length_mm, 40.0f, 1e-3f);
}

TEST(RedworkNetwork, ShortStretchBetweenCloseCrossingsIsAnEdge) {
  // The crossings are 0.25 mm apart, more than the gap of 0.1, so they stay two nodes and the
  // stretch between them is long enough to keep. Edge 0 runs from 0 to 5 mm on the bar, which
  // makes edge 1 the short one.
  const Paths paths({open_line({0, 0}, {10, 0}), open_line({5, -5}, {5, 5}), open_line({5.25f, -5}, {5.25f, 5})});
  const RedworkNetwork net = build_network(paths.list, params(0.1f));
  ASSERT_GE(net.edges.size(), 2u);
  EXPECT_NEAR(net.edges[1].start_mm, 5.0f, 2e-3f);
  EXPECT_NEAR(net.edges[1].length_mm, 0.25f, 2e-3f);
}

TEST(RedworkNetwork, SelfCrossingPathReceivesBothCuts) {
  // A figure-eight-like open path crossing itself once at (5, 5).
  const Paths paths({polyline_path({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, false)});
  // One list of cuts per path, as arc lengths along that path. A path that crosses itself gets two
  // cuts for the same point.
  const auto cuts = find_crossings(paths.list);
  ASSERT_EQ(cuts.size(), 1u);
  const float diag = std::sqrt(200.0f);
  // Searches by value, so the test does not depend on the order or number of cuts.
  auto has = [&](float v) {
    for (float c : cuts[0]) {
      if (std::fabs(c - v) < 0.01f) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(diag * 0.5f));
  // The second pass comes after the first diagonal, the 10 mm side and half of the other diagonal:
  // 14.14 + 10 + 7.07 = 31.21 mm.
  EXPECT_TRUE(has(diag + 10.0f + diag * 0.5f));
  const RedworkNetwork net = build_network(paths.list, params());
  // Start, crossing, end: the crossing node has degree 4.
  EXPECT_EQ(net.nodes.size(), 3u);
  EXPECT_EQ(net.edges.size(), 3u);
  // The three edges are start to crossing, the loop back to the crossing, and crossing to end. The
  // loop counts twice, so the degree is 1 + 2 + 1 = 4.
  EXPECT_EQ(degrees(net)[1], 4u);
}

TEST(RedworkNetwork, LongPathsFindCrossingsWithCoarserChords) {
  // 3000 mm gets 4000 chords of 0.75 mm; the crossing is still found.
  const Paths paths({open_line({0, 0}, {3000, 0}), open_line({1234.4f, -5}, {1234.4f, 5})});
  const auto cuts = find_crossings(paths.list);
  ASSERT_FALSE(cuts[0].empty());
  // The tolerance is far finer than a 0.75 mm chord, so the cut must be located within its chord
  // and not snapped to an end of it.
  EXPECT_NEAR(cuts[0][0], 1234.4f, 0.05f);
  const RedworkNetwork net = build_network(paths.list, params());
  EXPECT_EQ(net.nodes.size(), 5u);
  EXPECT_EQ(net.edges.size(), 4u);
}

// Paths drawn to end exactly on another path join it, whatever rounding
// does to the end points: a grid of lines that only touch at the border is
// one network of every junction.
TEST(RedworkNetwork, EndsDrawnOntoAPathJoinIt) {
  // 7.3 and 3.1 have no exact float form, so line ends may miss the border line by a rounding
  // error.
  for (const float size : {10.0f, 7.3f, 3.1f}) {
    std::vector<Subpath> lines;
    const float span = 5.0f * size;
    for (int i = 0; i <= 5; ++i) {
      const float c = static_cast<float>(i) * size;
      lines.push_back(open_line({0, c}, {span, c}));
      lines.push_back(open_line({c, 0}, {c, span}));
    }
    const Paths paths(lines);
    const RedworkNetwork net = build_network(paths.list, params(0.05f));
    // Six lines each way meet in 6 * 6 = 36 junctions, and each of the 12 lines is cut into 5
    // edges, giving 60. A border line that missed a touching end would stay uncut there and lower
    // the edge count.
    EXPECT_EQ(net.nodes.size(), 36u) << size;
    EXPECT_EQ(net.edges.size(), 60u) << size;
    EXPECT_EQ(split_components(net).size(), 1u) << size;
  }
}

TEST(RedworkComponents, OrderedByTheirSmallestEdge) {
  const Paths paths({open_line({0, 0}, {10, 0}), open_line({0, 20}, {10, 20}), open_line({5, -5}, {5, 5})});
  const RedworkNetwork net = build_network(paths.list, params());
  const auto comps = split_components(net);
  ASSERT_EQ(comps.size(), 2u);
  // The bar gives edges 0 and 1, the line at y = 20 gives edge 2, and the upright gives 3 and 4.
  // The upright joins the bar's component, which comes first because it holds edge 0, and the
  // indices inside a component ascend.
  EXPECT_EQ(comps[0], (std::vector<std::uint64_t>{0, 1, 3, 4}));
  EXPECT_EQ(comps[1], (std::vector<std::uint64_t>{2}));
}

}  // namespace
