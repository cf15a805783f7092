#pragma once
// Redwork: all paths of one object that touch each other sewn as one
// continuous line without jumps. The paths are cut where they cross and
// their ends and cut points merged into shared nodes (the network); each
// connected part gets one trail over every edge, doubling only the shortest
// stretches that make the trail possible (the route); running stitches are
// laid along each trail and the trails ordered nearest-first (the stitching).

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"
#include "algo/stitches/arc_table.h"
#include "model/stitches/records.h"

namespace objects {
struct DesignObject;
}

namespace stitches {

namespace redwork {

// One input path: a non-empty subpath of the object with its table.
struct RedworkPath {
  const std::vector<objects::CubicSegment>* segments = nullptr;
  ArcTablePtr arc_table;
  bool closed = false;
};

struct RedworkParams {
  float spacing_mm = 2.5f;
  float random_fraction = 0.0f;
  float join_gap_mm = 0.5f;
  std::uint8_t repeat_count = 1;
  bool split_at_crossings = true;
};

// A straight chord of a path, used only to find crossings.
struct CrossingPiece {
  std::uint64_t path = 0;
  std::uint64_t index = 0;
  Vec2 p0;
  Vec2 p1;
  float t0 = 0.0f;
  float t1 = 0.0f;
};

// One stretch of one path between two nodes; on a closed path it may pass
// the path's start and continue from arc length 0.
struct RedworkEdge {
  std::uint64_t path = 0;
  std::uint64_t node_a = 0;
  std::uint64_t node_b = 0;
  float start_mm = 0.0f;
  float length_mm = 0.0f;  // always above kMinStretch
  bool operator==(const RedworkEdge&) const = default;
};

struct RedworkNetwork {
  std::vector<Vec2> nodes;
  std::vector<RedworkEdge> edges;
};

// Stretches and cut distances at or below this arc length are not kept.
inline constexpr float kMinStretch = 0.2f;
// Never more chords per path in the crossing search.
inline constexpr std::uint64_t kMaxChords = 4000;

// A path's total length (0 without a table), the point at an arc length
// ((0, 0) where the table gives none), and an arc length brought onto the
// path: taken modulo the length on a closed path, clamped on an open one.
float path_length(const RedworkPath& path);
Vec2 path_point(const RedworkPath& path, float length);
float on_path(float pos, float total, bool closed);

// The cut list (arc lengths, in the order found) of every path.
std::vector<std::vector<float>> find_crossings(const std::vector<RedworkPath>& paths);

// Nodes and edges of the paths: cut at crossings when asked, ends and cuts
// within the join gap (at least 0.05 mm) sharing one node.
RedworkNetwork build_network(const std::vector<RedworkPath>& paths, const RedworkParams& params);

// The edge numbers of each connected part, ascending, the parts ordered by
// their smallest edge number.
std::vector<std::vector<std::uint64_t>> split_components(const RedworkNetwork& network);

// The trail through one component: `trail` lists local edge numbers,
// `edges` maps a local edge to its network edge (a doubled stretch appears
// twice).
struct Route {
  std::uint64_t start_node = 0;
  std::vector<std::uint64_t> trail;
  std::vector<std::uint64_t> edges;
};

// Above this many odd nodes in one component, pairing every odd node with
// every other would cost quadratic memory and time; the odd nodes are then
// joined along a shortest-path tree instead (see plan_route).
inline constexpr std::size_t kMaxPairedOddNodes = 1024;

// One trail over every edge of the component, starting near `p`: odd nodes
// paired by network distance (greedy, improved by swaps), a longest pair left
// out so that the trail may end away from its start, the shortest path of
// every other pair sewn twice.
Route plan_route(const RedworkNetwork& network, const std::vector<std::uint64_t>& component,
                 Vec2 p);

// Running stitches along a route, the ends of every edge exact and interior
// drops optionally jittered by `state` (xorshift32, advanced in sewing order).
std::vector<Stitch> sew_trail(const Route& route, const RedworkNetwork& network,
                              const std::vector<RedworkPath>& paths, const RedworkParams& params,
                              std::uint32_t& state);

// One redwork run per stitch list, nearest-first from `p`, each list sewn
// backwards when its far end is nearer.
std::vector<Run> order_runs(std::vector<std::vector<Stitch>> lists, Vec2 p);

// Network, routes and stitches of the paths: one run per connected part.
std::vector<Run> redwork_path(const std::vector<RedworkPath>& paths, const RedworkParams& params,
                              std::optional<Vec2> start, std::uint32_t seed);

}  // namespace redwork

// The redwork runs of a Running or Bean object (repeat_count 1 for Running).
std::vector<Run> redwork_stitches(const objects::DesignObject& object, ArcTableCache& cache,
                                  float spacing_mm, std::uint8_t repeat_count,
                                  float random_fraction, float join_gap_mm,
                                  bool split_at_crossings, std::optional<Vec2> start);

}  // namespace stitches
