// Zigzag and wide run over long paths: stitches per second at growing path
// lengths, so that the cost can be seen to grow linearly with the length.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/objects/object.h"
#include "algo/stitches/driver.h"
#include "driver_bench.h"

namespace {

// A wavy open path of n cubic segments, each about 10 mm long, with gentle
// bends and a sharp node every fifth segment (a zigzag corner).
objects::Subpath wave(int n) {
  objects::Subpath sp;
  float y0 = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i) * 10.0f;
    const float bend = (i % 2) ? 3.0f : -3.0f;
    const float y1 = (i % 5 == 4) ? y0 + 6.0f : y0;
    sp.segments.push_back({{x, y0}, {x + 3, y0 + bend}, {x + 7, y1 - bend}, {x + 10, y1}});
    y0 = y1;
  }
  return sp;
}

void run(benchmark::State& state, objects::StitchStyle style) {
  objects::DesignObject o;
  o.id = 1;
  o.stitch_style = std::move(style);
  o.subpaths = {wave(static_cast<int>(state.range(0)))};
  run_driver_benchmark(state, o);
}

void BM_Zigzag(benchmark::State& state) {
  objects::StitchStyle::Zigzag z;
  z.spacing_mm = 0.4f;
  z.width_mm = 3.0f;
  z.pull_comp_mm = 0.2f;
  z.max_stitch_mm = 2.0f;
  run(state, z);
}
BENCHMARK(BM_Zigzag)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN);

void BM_ZigzagPattern(benchmark::State& state) {
  objects::StitchStyle::Zigzag z;
  z.spacing_mm = 0.4f;
  z.width_mm = 3.0f;
  z.pattern = objects::SatinPattern{"wave", {0.5f, -0.5f, 0.25f, -0.25f}, 2};
  run(state, z);
}
BENCHMARK(BM_ZigzagPattern)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN);

void BM_WideRun(benchmark::State& state) {
  objects::StitchStyle::WideRun w;
  w.rows = 5;
  w.row_spacing_mm = 0.4f;
  w.stitch_mm = 2.5f;
  w.max_stitch_mm = 2.0f;
  run(state, w);
}
BENCHMARK(BM_WideRun)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN);

}  // namespace
