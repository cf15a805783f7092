// The fabric-pull simulation at several stitch counts over the same 100 mm
// square: relaxation runs once per batch of points (at most 400 passes), so
// the lattice's share stays flat and the cost grows with the thread
// constraints, about linearly in the points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "algo/simulate/fabric.h"

namespace {

void BM_SimulateFabric(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<simulate::Vec2> points;
  std::vector<std::uint8_t> sewn;
  const std::size_t per_column = std::max<std::size_t>(n / 50, 2);
  for (std::size_t i = 0; i < n; ++i) {
    const float column = static_cast<float>(i / per_column) * 2.0f;
    const float k = static_cast<float>(i % per_column);
    points.push_back({column + ((i % 2) ? 1.5f : 0.0f), 100.0f * k / static_cast<float>(per_column)});
    sewn.push_back(i % per_column != 0);
  }
  const simulate::Box box{0, 0, 100, 100};
  for (auto _ : state) benchmark::DoNotOptimize(simulate::simulate_fabric(box, points, sewn, {}, false));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SimulateFabric)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
