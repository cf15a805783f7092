// Redwork and motifs at growing sizes. Redwork: the whole road (network,
// routes, stitches) on grids, and the route planner alone on combs whose
// odd nodes grow with the comb, so that the cost of pairing odd nodes can
// be seen (quadratic in the odd nodes up to the pairing limit, then near
// linear along the shortest-path tree). Motifs: copies along paths up to
// a metre long, linear in the length.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "model/objects/object.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/redwork.h"
#include "driver_bench.h"

namespace {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;

Subpath straight(Vec2 a, Vec2 b) {
  Subpath sp;
  sp.segments.push_back({a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b});
  return sp;
}

// n x n cells of 5 mm: 2n(n + 1) edges (n = 31 gives 1984).
std::vector<Subpath> grid(int n) {
  std::vector<Subpath> out;
  const float span = static_cast<float>(n) * 5.0f;
  for (int i = 0; i <= n; ++i) {
    const float c = static_cast<float>(i) * 5.0f;
    out.push_back(straight({0, c}, {span, c}));
    out.push_back(straight({c, 0}, {c, span}));
  }
  return out;
}

// A spine with `teeth` short teeth: 2 * teeth + 1 edges, 2 * teeth + 2 odd
// nodes.
std::vector<Subpath> comb(int teeth) {
  std::vector<Subpath> out{straight({0, 0}, {static_cast<float>(teeth) * 2.0f + 2.0f, 0})};
  for (int i = 0; i < teeth; ++i) {
    const float x = 1.0f + static_cast<float>(i) * 2.0f;
    out.push_back(straight({x, 0}, {x, i % 2 ? -3.0f : 3.0f}));
  }
  return out;
}

void BM_RedworkGrid(benchmark::State& state) {
  objects::DesignObject o;
  o.id = 1;
  objects::StitchStyle::Running style;
  style.spacing_mm = 2.5f;
  style.redwork.enabled = true;
  o.stitch_style = style;
  o.subpaths = grid(static_cast<int>(state.range(0)));
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_RedworkGrid)->Arg(8)->Arg(16)->Arg(31)->Arg(64)->Complexity();

void BM_RedworkRouteOddNodes(benchmark::State& state) {
  const std::vector<Subpath> paths = comb(static_cast<int>(state.range(0)));
  std::vector<stitches::redwork::RedworkPath> list;
  for (const Subpath& sp : paths) {
    list.push_back({&sp.segments, stitches::compute_arc_data(sp.segments).table, false});
  }
  stitches::redwork::RedworkParams params;
  params.join_gap_mm = 0.05f;
  const auto net = stitches::redwork::build_network(list, params);
  const auto comps = stitches::redwork::split_components(net);
  for (auto _ : state) {
    const auto route = stitches::redwork::plan_route(net, comps[0], {0, 0});
    benchmark::DoNotOptimize(route.trail.data());
  }
  state.SetComplexityN(static_cast<std::int64_t>(net.edges.size()));
  state.counters["edges"] = static_cast<double>(net.edges.size());
}
// 255 and 511 teeth are paired exhaustively; 1000 teeth (2001 edges) and
// more go along the tree.
BENCHMARK(BM_RedworkRouteOddNodes)->Arg(64)->Arg(128)->Arg(255)->Arg(511)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_MotifAlongPath(benchmark::State& state) {
  objects::DesignObject part;
  part.id = 2;
  objects::StitchStyle::Running running;
  running.spacing_mm = 1.0f;
  part.stitch_style = running;
  part.subpaths = {straight({0, 0.5f}, {5, 4.5f}), straight({5, 4.5f}, {10, 0.5f})};
  objects::SatinMotif motif;
  motif.length_mm = 10;
  motif.width_mm = 5;
  motif.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::vector{part});
  objects::DesignObject o;
  o.id = 1;
  objects::StitchStyle::Motif style;
  style.width_mm = 4;
  style.motif = motif;
  o.stitch_style = style;
  // A wavy path of state.range(0) mm.
  const int n = static_cast<int>(state.range(0) / 10);
  Subpath sp;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i) * 10.0f;
    const float y = (i % 2) ? 3.0f : -3.0f;
    sp.segments.push_back({{x, 0}, {x + 3, y}, {x + 7, -y}, {x + 10, 0}});
  }
  o.subpaths = {sp};
  run_driver_benchmark(state, o);
}
// Up to a metre; 400 copies at most per band.
BENCHMARK(BM_MotifAlongPath)->Arg(100)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
