// Growth of the grid-cell builders with the grid: cross-stitch paths of a
// checkered half-filled square grid (one pass, so every piece is balanced
// before it is traced; two passes, traced as it is), and a QR code of
// growing width built as satin squares. Each should grow about linearly in
// the number of cells.
#include <benchmark/benchmark.h>

#include <vector>

#include "algo/cross_stitch/paths.h"
#include "algo/qr/generate.h"
#include "model/objects/object_list.h"

namespace {

// Cells of an n x n grid in a fixed pseudo-random half.
std::vector<cross_stitch::Cell> half_of(std::uint64_t n) {
  std::vector<cross_stitch::Cell> cells;
  std::uint32_t x = 12345;
  for (std::uint64_t r = 0; r < n; ++r)
    for (std::uint64_t c = 0; c < n; ++c) {
      x = x * 1664525u + 1013904223u;
      if (x >> 31) cells.emplace_back(r, c);
    }
  return cells;
}

void BM_CrossStitchPaths(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  const auto passes = static_cast<std::uint8_t>(state.range(1));
  const auto cells = half_of(n);
  for (auto _ : state) {
    auto paths = cross_stitch::cross_stitch_paths(cells, n, n, 3, passes, static_cast<std::int32_t>(n),
                                                  static_cast<std::int32_t>(n));
    benchmark::DoNotOptimize(paths.data());
  }
  state.SetComplexityN(static_cast<std::int64_t>(n * n));
}
BENCHMARK(BM_CrossStitchPaths)
    ->ArgsProduct({{16, 32, 64, 128, 256}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Cells of one colour none of which touches another (every other row and
// column of an n x n grid): one piece per cell, so the choice of each next
// piece dominates.
void BM_CrossStitchIsolatedCells(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  std::vector<cross_stitch::Cell> cells;
  for (std::uint64_t r = 0; r < n; r += 2)
    for (std::uint64_t c = 0; c < n; c += 2) cells.emplace_back(r, c);
  for (auto _ : state) {
    auto paths = cross_stitch::cross_stitch_paths(cells, n, n, 1, 1, 0, 0);
    benchmark::DoNotOptimize(paths.data());
  }
  state.SetComplexityN(static_cast<std::int64_t>(n * n));
}
BENCHMARK(BM_CrossStitchIsolatedCells)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Complexity();

void BM_QrSatinObjects(benchmark::State& state) {
  const auto w = static_cast<std::uint64_t>(state.range(0));
  qr::QrModules m;
  m.width = w;
  m.modules.assign(w * w, 0);
  for (const auto& [r, c] : half_of(w)) m.modules[r * w + c] = 1;
  for (auto _ : state) {
    objects::ObjectList design;
    qr::generate_qr_objects(qr::QrParams{}, m, std::nullopt, design);
    benchmark::DoNotOptimize(design.objects.data());
  }
  state.SetComplexityN(static_cast<std::int64_t>(w * w));
}
BENCHMARK(BM_QrSatinObjects)->Arg(21)->Arg(45)->Arg(89)->Arg(177)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
