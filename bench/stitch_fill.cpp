// Parallel and circular fills of a 100 x 100 mm square with a hole, a spiral
// fill of a 200 mm circle, and a 300 mm satin column: time per generation,
// stitches per second and, for the radial fills, the jumps the router left.

#include <benchmark/benchmark.h>

#include <cmath>

#include "algo/stitches/fill/circular.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/satincolumn.h"

namespace {

using objects::Vec2;

std::vector<Vec2> rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::vector<Vec2> circle(Vec2 c, float r, int n) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

void BM_ParallelFillSquareWithHole(benchmark::State& state) {
  const std::vector<std::vector<Vec2>> rings{rect(0, 0, 100, 100), circle({50, 50}, 20, 400)};
  stitches::fill::parallel::ParallelSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 45.0f;
  s.stitch_mm = 3.0f;
  s.stagger_fraction = 0.5f;
  s.stagger_repeats = 2;
  std::size_t count = 0;
  for (auto _ : state) {
    auto st = stitches::fill::parallel::parallel_fill(rings, s);
    count += st.size();
    benchmark::DoNotOptimize(st.data());
  }
  state.counters["stitches_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParallelFillSquareWithHole)->Unit(benchmark::kMillisecond);

template <bool Spiral>
void radial_fill(benchmark::State& state, const std::vector<std::vector<Vec2>>& rings) {
  stitches::fill::circular::RadialSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  std::size_t count = 0, jumps = 0;
  for (auto _ : state) {
    auto st = Spiral ? stitches::fill::circular::spiral_fill(rings, s)
                     : stitches::fill::circular::circular_fill(rings, s);
    count += st.size();
    jumps = 0;
    for (const auto& p : st) jumps += p.jump ? 1 : 0;
    benchmark::DoNotOptimize(st.data());
  }
  state.counters["stitches_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.counters["jumps"] = static_cast<double>(jumps);
}

void BM_CircularFillSquareWithHole(benchmark::State& state) {
  radial_fill<false>(state, {rect(0, 0, 100, 100), circle({50, 50}, 20, 400)});
}
BENCHMARK(BM_CircularFillSquareWithHole)->Unit(benchmark::kMillisecond);

void BM_SpiralFillCircle200mm(benchmark::State& state) { radial_fill<true>(state, {circle({0, 0}, 100, 1000)}); }
BENCHMARK(BM_SpiralFillCircle200mm)->Unit(benchmark::kMillisecond);

void BM_SatinColumn300mm(benchmark::State& state) {
  // A gently waving column 300 mm long and 4 mm wide, 30 segments per rail.
  std::vector<objects::CubicSegment> a, b;
  for (int i = 0; i < 30; ++i) {
    const float x0 = 10.0f * static_cast<float>(i), x1 = x0 + 10.0f;
    const float y0 = 3.0f * std::sin(0.3f * static_cast<float>(i)), y1 = 3.0f * std::sin(0.3f * static_cast<float>(i + 1));
    a.push_back({{x0, y0}, {x0 + 3.3f, y0}, {x1 - 3.3f, y1}, {x1, y1}});
    b.push_back({{x0, y0 + 4}, {x0 + 3.3f, y0 + 4}, {x1 - 3.3f, y1 + 4}, {x1, y1 + 4}});
  }
  stitches::satincolumn::SatinSettings s;
  s.spacing_mm = 0.4f;
  s.pull_comp_mm = 0.2f;
  s.max_stitch_mm = 7.0f;
  s.short_stitches = true;
  stitches::satincolumn::UnderlaySettings u;
  u.center_walk = true;
  u.zigzag = true;
  std::size_t count = 0;
  for (auto _ : state) {
    auto runs = stitches::satincolumn::satin_column_stitches(a, b, s, u, Vec2{0, 2}, Vec2{300, 2});
    for (const auto& r : runs) count += r.points.size();
    benchmark::DoNotOptimize(runs.data());
  }
  state.counters["stitches_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SatinColumn300mm)->Unit(benchmark::kMillisecond);

}  // namespace
