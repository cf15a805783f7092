// The line renderer's per-frame work on a flat layer: the content hash that
// decides whether a layer is rebuilt, against building its geometry. An
// unchanged layer costs only the hash, so the ratio between the two is what
// a steady frame saves; both grow linearly with the segment count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/shell/lines/lines.h"

namespace {

std::vector<lines::LineSegment> grid_like(int n) {
  std::vector<lines::LineSegment> segs;
  segs.reserve(std::size_t(n));
  const engine::Color c = engine::Color::srgba(0.55f, 0.55f, 0.55f, 0.45f);
  for (int i = 0; i < n; ++i) {
    const float at = float(i) * 1.8897f;
    segs.push_back({c, c, {at, -1889.75f}, {at, 1889.75f}, 0.35f});
  }
  return segs;
}

void BM_LayerFingerprint(benchmark::State& state) {
  const auto segs = grid_like(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(lines::flat_fingerprint(segs, 1.0f));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayerFingerprint)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

void BM_LayerGeometry(benchmark::State& state) {
  const auto segs = grid_like(int(state.range(0)));
  for (auto _ : state) {
    auto mesh = lines::flat_geometry(segs, 1.0f);
    benchmark::DoNotOptimize(mesh.positions.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayerGeometry)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

}  // namespace
