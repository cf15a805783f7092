// Outlines and tiles that repeat one piece of geometry many times: a fill
// whose hole runs over the same curve again and again under a contour
// underlay, and a meander tile whose nodes mostly sit on one point. The
// work follows the distinct geometry, so the times for 100, 300 and 600
// copies stay nearly flat.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "algo/stitches/fill/pantograph.h"
#include "algo/stitches/fill/underlay.h"

namespace {

using Rings = std::vector<std::vector<objects::Vec2>>;

// A 40 mm square with a hole that runs `copies` times over one S-shaped
// curve from (12, 12) to (24, 20) and back along the chord.
Rings square_with_repeated_hole(std::int64_t copies) {
  Rings rings;
  rings.push_back({{0.0f, 0.0f}, {40.0f, 0.0f}, {40.0f, 40.0f}, {0.0f, 40.0f}});
  std::vector<objects::Vec2> hole;
  for (std::int64_t c = 0; c < copies; ++c)
    for (int k = 0; k < 24; ++k) {
      const float t = static_cast<float>(k) / 24.0f;
      hole.push_back({12.0f + 12.0f * t, 12.0f + 8.0f * t + 3.0f * std::sin(6.2831853f * t)});
    }
  rings.push_back(std::move(hole));
  return rings;
}

void BM_ContourUnderlayRepeatedHole(benchmark::State& state) {
  const Rings rings = square_with_repeated_hole(state.range(0));
  for (auto _ : state) {
    for (const objects::FillRule rule : {objects::FillRule::NonZero, objects::FillRule::EvenOdd})
      benchmark::DoNotOptimize(stitches::fill::contour_underlay(rings, 1.0f, rule));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ContourUnderlayRepeatedHole)->Arg(1)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

// A 4 mm zigzag tile whose first node is repeated `copies` times.
objects::MeanderPattern tile_with_coincident_nodes(std::int64_t copies) {
  objects::MeanderPattern p;
  p.name = "zigzag";
  for (std::int64_t c = 0; c < copies; ++c) p.nodes.push_back({{0.0f, 0.0f}});
  p.nodes.push_back({{2.0f, 2.0f}});
  p.nodes.push_back({{4.0f, 0.0f}});
  p.row_pitch_mm = 2.5f;
  return p;
}

void BM_PantographCoincidentNodes(benchmark::State& state) {
  const objects::MeanderPattern tile = tile_with_coincident_nodes(state.range(0));
  const Rings square{{{0.0f, 0.0f}, {20.0f, 0.0f}, {20.0f, 20.0f}, {0.0f, 20.0f}}};
  stitches::fill::pantograph::PantographSettings s;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        stitches::fill::pantograph::pantograph_fill(square, objects::FillRule::NonZero, tile, s));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PantographCoincidentNodes)->Arg(1)->Arg(100)->Arg(300)->Arg(600)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
