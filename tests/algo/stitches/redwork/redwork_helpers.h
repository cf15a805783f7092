#pragma once
// Networks for the redwork tests: paths that own their arc-length data, and
// the checks a finished route must pass.

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "algo/stitches/redwork.h"
#include "support/stitch_helpers.h"

namespace redwork_test {

using objects::Subpath;
using objects::Vec2;
using namespace stitches::redwork;

// Subpaths with their tables, viewed as redwork input paths.
struct Paths {
  std::vector<std::unique_ptr<Subpath>> owned;
  std::vector<RedworkPath> list;

  Paths() = default;
  explicit Paths(const std::vector<Subpath>& subpaths) {
    for (const Subpath& sp : subpaths) add(sp);
  }
  void add(const Subpath& sp) {
    owned.push_back(std::make_unique<Subpath>(sp));
    const stitches::ArcData arc = stitches::compute_arc_data(owned.back()->segments);
    list.push_back({&owned.back()->segments, arc.table, sp.closed});
  }
};

inline Subpath open_line(Vec2 a, Vec2 b) { return stitches_test::polyline_path({a, b}, false); }

inline RedworkParams params(float join_gap = 0.5f, bool split = true, float spacing = 2.5f) {
  RedworkParams p;
  p.spacing_mm = spacing;
  p.join_gap_mm = join_gap;
  p.split_at_crossings = split;
  return p;
}

// Each network edge's number of passes in the route.
inline std::map<std::uint64_t, int> passes(const Route& route) {
  std::map<std::uint64_t, int> count;
  for (const std::uint64_t local : route.trail) ++count[route.edges[local]];
  return count;
}

// The node the trail ends on, or nothing when an edge does not start where
// the previous one ended.
inline std::optional<std::uint64_t> walk_end(const RedworkNetwork& net, const Route& route) {
  std::uint64_t cur = route.start_node;
  for (const std::uint64_t local : route.trail) {
    const RedworkEdge& e = net.edges[route.edges[local]];
    if (e.node_a == cur) {
      cur = e.node_b;
    } else if (e.node_b == cur) {
      cur = e.node_a;
    } else {
      return std::nullopt;
    }
  }
  return cur;
}

inline std::vector<std::uint64_t> degrees(const RedworkNetwork& net) {
  std::vector<std::uint64_t> d(net.nodes.size(), 0);
  for (const RedworkEdge& e : net.edges) {
    ++d[e.node_a];
    ++d[e.node_b];
  }
  return d;
}

// n x n cells: lines that meet at the border end on the line they meet.
inline std::vector<Subpath> grid_paths(int cells, float size) {
  std::vector<Subpath> out;
  const float span = static_cast<float>(cells) * size;
  for (int i = 0; i <= cells; ++i) out.push_back(open_line({0, static_cast<float>(i) * size}, {span, static_cast<float>(i) * size}));
  for (int i = 0; i <= cells; ++i) out.push_back(open_line({static_cast<float>(i) * size, 0}, {static_cast<float>(i) * size, span}));
  return out;
}

inline Subpath pentagram(float r) {
  std::vector<Vec2> tips;
  for (int k = 0; k < 5; ++k) {
    const float a = 1.5707964f + static_cast<float>(2 * k) * 1.2566371f;  // every second tip of five
    tips.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return stitches_test::polyline_path(tips, true);
}

// A trunk with three branches and a twig on the last branch: every node is
// a dead end or a fork.
inline std::vector<Subpath> tree_paths() {
  return {open_line({0, 0}, {40, 0}), open_line({10, 0}, {10, 10}), open_line({20, 0}, {20, -8}),
          open_line({30, 0}, {30, 12}), open_line({30, 6}, {36, 6})};
}

}  // namespace redwork_test
