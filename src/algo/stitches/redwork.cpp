// Redwork stitching: running stitches laid along the route of every
// connected part of the network, optionally bean-repeated, the parts
// ordered nearest-first from the start point.

#include "algo/stitches/redwork.h"

#include <algorithm>
#include <cmath>

#include "model/objects/object.h"
#include "algo/stitches/numeric.h"
#include "algo/stitches/stroke.h"

namespace stitches {

namespace redwork {

namespace {

// An edge never gets more stitch intervals than this.
constexpr std::int64_t kMaxEdgeIntervals = 100000;

float distance(Vec2 a, const Stitch& s) { return ::geom::distance(a, {s.x, s.y}); }

}  // namespace

// Follows the trail edge by edge, `cur` being the node reached so far. It decides the direction
// each edge is sewn in, so a doubled stretch can run once each way.
std::vector<Stitch> sew_trail(const Route& route, const RedworkNetwork& network,
                              const std::vector<RedworkPath>& paths, const RedworkParams& params,
                              std::uint32_t& state) {
  // NaN needs its own test because std::max would hand it through; the floor of 0.05 also keeps
  // the division below away from zero.
  const float spacing = std::isnan(params.spacing_mm) ? 0.05f : std::max(params.spacing_mm, 0.05f);
  const bool jitter = params.random_fraction > 0.000001f;
  std::vector<Stitch> out;
  std::uint64_t cur = route.start_node;
  for (const std::uint64_t local : route.trail) {
    const RedworkEdge& g = network.edges[route.edges[local]];
    const RedworkPath& path = paths[g.path];
    const float total = path_length(path);
    const float len = g.length_mm;
    // Whole intervals are fitted to the edge, so the real step differs from the spacing: at 2.5
    // mm, an 11 mm edge gives round(4.4) = 4 steps of 2.75 mm, and a 1 mm edge rounds to 0 and is
    // raised to 1.
    std::int64_t n = sat_i64(std::round(len / spacing));
    n = std::clamp<std::int64_t>(n, 1, kMaxEdgeIntervals);
    const float step = len / static_cast<float>(n);
    const bool forwards = g.node_a == cur;
    // Later edges skip j = 0, since the previous edge has already put a stitch at the shared node.
    for (std::int64_t j = out.empty() ? 0 : 1; j <= n; ++j) {
      float off = static_cast<float>(j) * step;
      if (j != 0 && j != n && jitter) {
        state = xorshift32(state);
        const float x = static_cast<float>(state);
        // Scales the 32-bit state to 0..1, then to -1..1: a state of 3221225472 gives 0.75, then
        // 0.5. With a fraction of 0.4 and a 2.5 mm step the drop moves 0.5 mm.
        float r = x * 2.3283064e-10f;
        r = (r + r) + (-1.0f);
        off = off + (r * params.random_fraction) * step;
        off = std::clamp(off, 0.0f, len);
      }
      // May pass the end of a closed path, which on_path wraps: start 90 plus offset 15 on a 100
      // mm path lands at 5.
      const float pos = forwards ? g.start_mm + off : (g.start_mm + len) - off;
      const Vec2 p = path_point(path, on_path(pos, total, path.closed));
      out.push_back({p.x, p.y});
    }
    cur = g.node_a != cur ? g.node_a : g.node_b;
  }
  return out;
}

// Every list must hold at least one stitch, as front() and back() are read unchecked; redwork_path
// passes only lists of two or more.
std::vector<Run> order_runs(std::vector<std::vector<Stitch>> lists, Vec2 p) {
  std::vector<Run> runs;
  Vec2 q = p;
  std::vector<bool> done(lists.size(), false);
  for (std::size_t left = lists.size(); left > 0; --left) {
    std::size_t best = lists.size();
    float best_m = 0.0f;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      if (done[i]) continue;
      const float df = distance(q, lists[i].front());
      const float dl = distance(q, lists[i].back());
      const float m = std::min(dl, df);
      // The strict comparison lets the earlier list win a tie.
      if (best == lists.size() || m < best_m) {
        best = i;
        best_m = m;
      }
    }
    std::vector<Stitch>& chosen = lists[best];
    const float df = distance(q, chosen.front());
    const float dl = distance(q, chosen.back());
    if (df > dl) std::reverse(chosen.begin(), chosen.end());
    // Read after the reversal, so the next search starts where this run really ends.
    q = {chosen.back().x, chosen.back().y};
    Run run;
    run.kind = RunKind::Redwork;
    run.points.reserve(chosen.size());
    for (const Stitch& s : chosen) run.points.push_back({s.x, s.y});
    runs.push_back(std::move(run));
    done[best] = true;
  }
  return runs;
}

std::vector<Run> redwork_path(const std::vector<RedworkPath>& paths, const RedworkParams& params,
                              std::optional<Vec2> start, std::uint32_t seed) {
  const RedworkNetwork network = build_network(paths, params);
  if (network.edges.empty()) return {};
  Vec2 p{0.0f, 0.0f};
  if (start) {
    p = *start;
  } else if (!paths.empty()) {
    p = path_point(paths.front(), 0.0f);
  }
  // Xorshift never leaves zero, so a zero seed is replaced. The state carries over from part to
  // part, making each part's jitter depend on those sewn before it.
  std::uint32_t state = seed == 0 ? 1u : seed;
  std::vector<std::vector<Stitch>> lists;
  for (const std::vector<std::uint64_t>& component : split_components(network)) {
    // Every route is planned from the same `p`, as the sewing order is settled only in order_runs.
    const Route route = plan_route(network, component, p);
    std::vector<Stitch> st = sew_trail(route, network, paths, params, state);
    if (params.repeat_count > 1) st = bean_repeat(st, params.repeat_count);
    if (st.size() > 1) lists.push_back(std::move(st));
  }
  return order_runs(std::move(lists), p);
}

}  // namespace redwork

std::vector<Run> redwork_stitches(const objects::DesignObject& object, ArcTableCache& cache,
                                  float spacing_mm, std::uint8_t repeat_count,
                                  float random_fraction, float join_gap_mm,
                                  bool split_at_crossings, std::optional<Vec2> start) {
  std::vector<redwork::RedworkPath> paths;
  for (std::size_t i = 0; i < object.subpaths.size(); ++i) {
    const objects::Subpath& sp = object.subpaths[i];
    if (sp.segments.empty()) continue;
    // Keyed by the subpath's index in the object, which differs from its index in `paths` once an
    // empty subpath has been skipped.
    const ArcData arc = arc_table_cache_get(cache, object.id, i, sp.segments);
    paths.push_back({&sp.segments, arc.table, sp.closed});
  }
  // Filled by position, so the values must follow the member order of RedworkParams.
  const redwork::RedworkParams params{spacing_mm, random_fraction, join_gap_mm, repeat_count,
                                      split_at_crossings};
  return redwork::redwork_path(paths, params, start, object.random_seed);
}

}  // namespace stitches
