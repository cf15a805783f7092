// The stitch driver on long running paths and the travel router on many
// links: stitches per second and links per second at growing sizes, so that
// the cost can be seen to grow linearly with the path length and the number
// of links.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/objects/object.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/travel.h"
#include "driver_bench.h"

namespace {

using objects::CubicSegment;
using objects::Vec2;

// A wavy open path of n cubic segments, each about 10 mm long.
objects::Subpath wave(int n) {
  objects::Subpath sp;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i) * 10.0f;
    const float y = (i % 2) ? 4.0f : -4.0f;
    sp.segments.push_back({{x, 0}, {x + 3, y}, {x + 7, -y}, {x + 10, 0}});
  }
  return sp;
}

void BM_RunningPath(benchmark::State& state) {
  objects::DesignObject o;
  o.id = 1;
  objects::StitchStyle::Running style;
  style.spacing_mm = 2.5f;
  style.random_fraction = 0.2f;
  o.stitch_style = style;
  o.subpaths = {wave(static_cast<int>(state.range(0)))};
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_RunningPath)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN);

// A wavy open path 60 mm long of n cubic segments, however many: the cost
// of running and bean stitches at 2.5 mm follows the nodes (each object
// stitched afresh, its arc-length table included, as after an edit).
// Compare the rows: 1,000 to 20,000 nodes should cost about 20 times.
objects::Subpath wave_60mm(int n) {
  objects::Subpath sp;
  const float step = 60.0f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i) * step;
    const float y0 = 3.0f * std::sin(x * 0.5f);
    const float y1 = 3.0f * std::sin((x + step) * 0.5f);
    sp.segments.push_back({{x, y0}, {x + step / 3, y0}, {x + 2 * step / 3, y1}, {x + step, y1}});
  }
  return sp;
}

void BM_LineStitchNodes(benchmark::State& state, bool bean) {
  objects::DesignObject o;
  o.id = 3;
  if (bean) {
    objects::StitchStyle::Bean style;
    style.spacing_mm = 2.5f;
    o.stitch_style = style;
  } else {
    objects::StitchStyle::Running style;
    style.spacing_mm = 2.5f;
    o.stitch_style = style;
  }
  o.subpaths = {wave_60mm(static_cast<int>(state.range(0)))};
  for (auto _ : state) {
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    benchmark::DoNotOptimize(o.stitches.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_LineStitchNodes, running, false)
    ->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_LineStitchNodes, bean, true)
    ->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The same with a start and an end point, which cuts and chains subpaths.
void BM_RunningPiecesWithEndpoints(benchmark::State& state) {
  objects::DesignObject o;
  o.id = 2;
  objects::StitchStyle::Running style;
  style.spacing_mm = 2.0f;
  o.stitch_style = style;
  const int n = static_cast<int>(state.range(0));
  for (int k = 0; k < n; ++k) {
    objects::Subpath sp = wave(4);
    for (auto& s : sp.segments) {
      for (Vec2* p : {&s.p0, &s.p1, &s.p2, &s.p3}) p->y += static_cast<float>(k) * 12.0f;
    }
    o.subpaths.push_back(std::move(sp));
  }
  o.start_point = Vec2{15, 0};
  o.end_point = Vec2{25, static_cast<float>(n - 1) * 12.0f};
  stitches::ArcTableCache cache;
  std::size_t count = 0;
  for (auto _ : state) {
    stitches::generate_object_stitches(o, cache, {});
    count = o.stitches.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RunningPiecesWithEndpoints)->RangeMultiplier(4)->Range(4, 256)->Complexity();

// A comb: a 100 mm bar with 10 mm teeth; underlay runs step from tooth to
// tooth, so each link has to go round through the bar.
std::vector<Vec2> comb(int teeth) {
  std::vector<Vec2> ring = {{0, 0}, {100, 0}};
  const float pitch = 100.0f / static_cast<float>(teeth);
  for (int t = teeth - 1; t >= 0; --t) {
    const float x0 = static_cast<float>(t) * pitch;
    ring.push_back({x0 + pitch, 20});
    ring.push_back({x0 + pitch * 0.4f, 20});
    ring.push_back({x0 + pitch * 0.4f, 10});
    ring.push_back({x0, 10});
  }
  return ring;
}

void BM_TravelLinks(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  const std::vector<std::vector<Vec2>> rings = {comb(10)};
  std::vector<stitches::Run> base;
  for (int i = 0; i < links; ++i) {
    const int tooth = i % 10;
    stitches::Run r;
    r.kind = stitches::RunKind::ContourUnderlay;
    const float x = static_cast<float>(tooth) * 10.0f + 7.0f;
    r.points = {{x, 18}, {x, 15}};
    base.push_back(std::move(r));
  }
  std::size_t made = 0;
  for (auto _ : state) {
    std::vector<stitches::Run> runs = base;
    stitches::travel::connect_underlay_runs(runs, rings, objects::FillRule::EvenOdd);
    made = runs.size() - base.size();
    benchmark::DoNotOptimize(runs.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * links);
  state.SetComplexityN(links);
  state.counters["travel_runs"] = static_cast<double>(made);
}
BENCHMARK(BM_TravelLinks)->RangeMultiplier(4)->Range(4, 1024)->Complexity(benchmark::oN);

// Inside tests of the edge index against a ring of growing size.
void BM_EdgeIndexContains(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Vec2> ring;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const float r = 50.0f + 5.0f * std::sin(7.0f * a);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  const auto idx = stitches::edges::EdgeIndex::from_rings({ring}, objects::FillRule::NonZero);
  int inside = 0;
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      const float v = static_cast<float>(k) * 0.1f - 50.0f;
      inside += idx.contains({v, v * 0.5f});
    }
  }
  benchmark::DoNotOptimize(inside);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
  state.SetComplexityN(n);
}
BENCHMARK(BM_EdgeIndexContains)->RangeMultiplier(8)->Range(64, 32768)->Complexity(benchmark::o1);

}  // namespace
