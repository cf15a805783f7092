#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "redwork_helpers.h"

using namespace redwork_test;
using stitches_test::polyline_path;

namespace {

// Checks what every route must be and returns the length sewn twice:
// one pass over every edge of the component, edges chained end to start,
// extra passes only over the component's own edges, a closed circuit when
// no node is odd, otherwise a trail between two odd nodes, starting at the
// one nearer to p.
float check_route(const RedworkNetwork& net, const std::vector<std::uint64_t>& comp,
                  const Route& route, Vec2 p, const std::string& name) {
  std::vector<std::uint64_t> sorted = route.trail;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint64_t> all(route.edges.size());
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(sorted, all) << name << ": every local edge once";
  EXPECT_TRUE(std::equal(comp.begin(), comp.end(), route.edges.begin())) << name;
  const auto count = passes(route);
  for (const std::uint64_t e : comp) EXPECT_GE(count.count(e) ? count.at(e) : 0, 1) << name << " edge " << e;
  for (const auto& [e, n] : count) {
    EXPECT_TRUE(std::find(comp.begin(), comp.end(), e) != comp.end()) << name;
    EXPECT_LE(n, 2) << name << ": a stretch sewn more than twice";
  }
  const auto end = walk_end(net, route);
  EXPECT_TRUE(end.has_value()) << name << ": trail not continuous";
  if (!end) return 0.0f;
  std::vector<std::uint64_t> deg(net.nodes.size(), 0);
  for (const std::uint64_t e : comp) {
    ++deg[net.edges[e].node_a];
    ++deg[net.edges[e].node_b];
  }
  const bool any_odd = std::any_of(deg.begin(), deg.end(), [](std::uint64_t d) { return d % 2 == 1; });
  float doubled = 0.0f;
  for (std::size_t i = comp.size(); i < route.edges.size(); ++i) doubled += net.edges[route.edges[i]].length_mm;
  if (!any_odd) {
    EXPECT_EQ(*end, route.start_node) << name << ": circuit";
    EXPECT_EQ(route.edges.size(), comp.size()) << name << ": nothing doubled without odd nodes";
  } else {
    EXPECT_EQ(deg[route.start_node] % 2, 1u) << name;
    EXPECT_EQ(deg[*end] % 2, 1u) << name;
    EXPECT_NE(*end, route.start_node) << name;
    EXPECT_LE(::geom::distance(net.nodes[route.start_node], p), ::geom::distance(net.nodes[*end], p)) << name;
  }
  return doubled;
}

struct RouteCase {
  const char* name;
  std::vector<Subpath> paths;
  Vec2 p;
  std::size_t edges;
  float doubled_mm;  // the stretches the pairing sews twice
  float worst_mm;    // when above doubled_mm: the optimum is doubled_mm, the greedy pairing may sew up to this
};

TEST(RedworkRoute, NetworksAreSewnWholeDoublingOnlyThePairedStretches) {
  const std::vector<RouteCase> cases = {
      {"single open path", {open_line({0, 0}, {10, 0})}, {9, 1}, 1, 0.0f, 0.0f},
      {"single closed path", {stitches_test::square_path(0, 0, 10)}, {9, 1}, 1, 0.0f, 0.0f},
      {"X: the path between the two other ends is doubled", {open_line({0, 0}, {10, 10}), open_line({0, 10}, {10, 0})}, {0, 0}, 4, 2.0f * std::sqrt(50.0f), 0.0f},
      {"Y of three rays: one ray doubled", {open_line({0, 0}, {0, 10}), open_line({0, 0}, {-8.660254f, -5}), open_line({0, 0}, {8.660254f, -5})}, {0, 0}, 3, 10.0f, 0.0f},
      {"two paths joined at both ends: a circuit", {open_line({0, 0}, {10, 0}), polyline_path({{0, 0}, {5, 5}, {10, 0}}, false)}, {10, 0}, 2, 0.0f, 0.0f},
      // 16 odd border nodes: at best seven pairs of neighbours one side apart;
      // the greedy pairing also takes pairs round the corners.
      {"grid of 5 x 5 cells", grid_paths(5, 10.0f), {23, -1}, 60, 70.0f, 110.0f},
      {"star polygon: all nodes even", {pentagram(20.0f)}, {0, 25}, 11, 0.0f, 0.0f},
      {"tree with dead ends", tree_paths(), {0, 0}, 9, 34.0f, 0.0f},
  };
  for (const RouteCase& c : cases) {
    const Paths paths(c.paths);
    const RedworkNetwork net = build_network(paths.list, params());
    const auto comps = split_components(net);
    ASSERT_EQ(comps.size(), 1u) << c.name;
    EXPECT_EQ(net.edges.size(), c.edges) << c.name;
    const Route route = plan_route(net, comps[0], c.p);
    const float doubled = check_route(net, comps[0], route, c.p, c.name);
    if (c.worst_mm > c.doubled_mm) {
      EXPECT_GE(doubled, c.doubled_mm) << c.name;
      EXPECT_LE(doubled, c.worst_mm) << c.name;
    } else {
      EXPECT_NEAR(doubled, c.doubled_mm, 0.01f) << c.name;
    }
  }
}

TEST(RedworkRoute, SingleOpenPathStartsAtTheEndNearerThePoint) {
  const Paths paths({open_line({0, 0}, {10, 0})});
  const RedworkNetwork net = build_network(paths.list, params());
  for (const auto& [p, start] : std::vector<std::pair<Vec2, std::uint64_t>>{{{-1, 0}, 0}, {{11, 0}, 1}}) {
    const Route route = plan_route(net, split_components(net)[0], p);
    EXPECT_EQ(route.start_node, start);
    EXPECT_EQ(route.trail.size(), 1u);
  }
}

TEST(RedworkRoute, XLeavesOutThePairHoldingTheNodeNearestThePoint) {
  const Paths paths({open_line({0, 0}, {10, 10}), open_line({0, 10}, {10, 0})});
  const RedworkNetwork net = build_network(paths.list, params());
  // Nodes: 0 (0,0), 1 crossing, 2 (10,10), 3 (0,10), 4 (10,0). All end pairs
  // are equally far; greedy pairs (0,2) and (3,4) in node order.
  const std::vector<std::pair<Vec2, std::uint64_t>> cases = {{{0, 0}, 0}, {{0, 11}, 3}, {{11, 0}, 4}};
  for (const auto& [p, start] : cases) {
    const Route route = plan_route(net, split_components(net)[0], p);
    EXPECT_EQ(route.trail.size(), 6u);
    EXPECT_EQ(route.start_node, start);
    const auto end = walk_end(net, route);
    ASSERT_TRUE(end);
    // The trail ends on the partner of its start in the greedy pairing.
    const std::uint64_t partner = start == 0 ? 2 : start == 3 ? 4 : 3;
    EXPECT_EQ(*end, partner);
  }
}

TEST(RedworkRoute, ClosedCircuitStartsAtTheNodeNearestThePoint) {
  const Paths paths({pentagram(20.0f)});
  const RedworkNetwork net = build_network(paths.list, params());
  const Route route = plan_route(net, split_components(net)[0], {6, -2});
  float best = 1e9f;
  std::uint64_t want = 0;
  for (std::uint64_t n = 0; n < net.nodes.size(); ++n) {
    const float d = ::geom::distance(net.nodes[n], {6, -2});
    if (d < best) {
      best = d;
      want = n;
    }
  }
  EXPECT_EQ(route.start_node, want);
}

// Many dead ends: more odd nodes than are paired exhaustively. The route
// still covers everything and doubles a bounded amount.
TEST(RedworkRoute, ManyOddNodesAreJoinedAlongATree) {
  std::vector<Subpath> comb{open_line({0, 0}, {1500, 0})};
  for (int i = 0; i < 1200; ++i) {
    const float x = 0.6f + static_cast<float>(i) * 1.25f;
    comb.push_back(open_line({x, 0}, {x, i % 2 == 0 ? 3.0f : -3.0f}));
  }
  const Paths paths(comb);
  const RedworkNetwork net = build_network(paths.list, params(0.05f));
  const auto comps = split_components(net);
  ASSERT_EQ(comps.size(), 1u);
  const Route route = plan_route(net, comps[0], {0, 0});
  const float doubled = check_route(net, comps[0], route, {0, 0}, "comb");
  // Every tooth but those of the two trail ends is sewn twice, and no more
  // of the spine than its whole length.
  EXPECT_LE(doubled, 1200.0f * 3.0f + 1500.0f);
  EXPECT_GE(doubled, 1198.0f * 3.0f - 0.1f);
}

}  // namespace
