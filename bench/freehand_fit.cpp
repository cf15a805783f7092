// Cost of fitting a hand-drawn stroke as it grows: the same wandering line
// drawn ten times longer at the same point density. The fit is a single
// pass over corner spans with splits at the worst point, so the time should
// grow about in proportion to the points (20,000 points at most 15 times
// the time of 2,000).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/freehand/fit.h"

namespace {

// Points 0.1 mm apart along a wave with a slow drift and a little jitter,
// with a sharp turn every 400 points, as a hand writing loops would give.
std::vector<objects::Vec2> stroke(int n) {
  std::vector<objects::Vec2> pts;
  pts.reserve(n);
  std::uint32_t seed = 7;
  auto jitter = [&] {
    seed = seed * 1664525u + 1013904223u;
    return 0.02f * (float(seed >> 8) / float(1u << 24) - 0.5f);
  };
  float x = 0, y = 0, heading = 0;
  for (int i = 0; i < n; ++i) {
    if (i % 400 == 399) heading += 2.2f;
    heading += 0.02f * std::sin(float(i) * 0.013f);
    x += 0.1f * std::cos(heading);
    y += 0.1f * std::sin(heading);
    pts.push_back({x + jitter(), y + jitter()});
  }
  return pts;
}

void BM_FitStroke(benchmark::State& state) {
  const auto pts = stroke(static_cast<int>(state.range(0)));
  // The tool's defaults at zoom 1: 40 % smoothing, a 6 pixel corner window.
  const float px = 1.0f / 3.7795f;
  for (auto _ : state) {
    auto fit = freehand::fit_bezier(pts, (0.25f + 11.75f * 0.16f) * px, 6 * px);
    benchmark::DoNotOptimize(fit.segments.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FitStroke)->Arg(2000)->Arg(20000)->Repetitions(5)->ReportAggregatesOnly(true)->Complexity(benchmark::oN);

}  // namespace
