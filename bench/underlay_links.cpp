// Linking a fill's underlay: the runs of its contour and tatami underlay
// are joined by travel inside the shape where one connected piece holds
// both ends, by a jump between separate pieces. The links should cost what
// the underlay has (runs and the outline near them), not a search over the
// whole shape for every run.
//
// (The two clip-art icons whose underlay ends far from where the rows begin
// or falls into pieces are stitched whole in fill_travel.cpp.) The ring of n bowed
// segments round a hole, stitched with contour underlay alone and with both
// underlays, at 2,000 and 4,000 segments; and that ring's contour underlay
// alone. Compare with the same source built on an older tree, run in turn;
// 4,000 segments should cost at most about twice 2,000.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/underlay.h"
#include "bench_shapes.h"
#include "driver_bench.h"

namespace {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;

using bench_shapes::bowed_circle;
using bench_shapes::on_circle;

// A circle of n cubic arcs.
Subpath circle(Vec2 c, float r, int n) {
  Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  const float handle = 4.0f / 3.0f * std::tan(step / 4.0f) * r;
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i);
    const float a1 = i + 1 == n ? 0.0f : step * static_cast<float>(i + 1);
    const Vec2 p0 = on_circle(c, r, a0), p3 = on_circle(c, r, a1);
    const Vec2 t0{-std::sin(a0), std::cos(a0)}, t1{-std::sin(a1), std::cos(a1)};
    sp.segments.push_back({p0, p0 + t0 * handle, p3 - t1 * handle, p3});
  }
  sp.closed = true;
  return sp;
}

// The bowed ring round a hole; range(0) segments, range(1) 1 for the
// tatami underlay besides the contour underlay.
void BM_UnderlayLinksBowedRing(benchmark::State& state) {
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = {bowed_circle({40, 40}, 35, static_cast<int>(state.range(0)), 0.3f), circle({40, 40}, 12, 8)};
  objects::StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = 30.0f;
  f.algorithm = p;
  f.underlay.contour = true;
  f.underlay.tatami = state.range(1) == 1;
  o.stitch_style = f;
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_UnderlayLinksBowedRing)
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({2000, 1})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond);

// The contour underlay alone of the ring of range(0) bowed segments round
// its hole, flattened as the fill flattens it.
void BM_ContourUnderlayBowedRing(benchmark::State& state) {
  const auto rings = stitches::flatten_subpaths(
      {bowed_circle({40, 40}, 35, static_cast<int>(state.range(0)), 0.3f), circle({40, 40}, 12, 8)});
  std::size_t points = 0;
  for (const auto& r : rings) points += r.size();
  for (auto _ : state) {
    auto runs = stitches::fill::contour_underlay(rings, 1.5f, objects::FillRule::EvenOdd);
    benchmark::DoNotOptimize(runs.data());
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ContourUnderlayBowedRing)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
