// Cost of one scan row against outlines of growing size: one pass over the
// edges plus one sort of the crossings, so about n log n in the number of
// crossings.
#include <benchmark/benchmark.h>

#include <vector>

#include "algo/satin_convert/scanline.h"

namespace {

// A comb: a zigzag outline whose every edge crosses the row y = 0.3, with
// its teeth given in shuffled order of x so the sort has work to do.
std::vector<objects::Vec2> comb(int points) {
  std::vector<objects::Vec2> ring;
  ring.reserve(points);
  for (int i = 0; i < points; ++i) {
    const float x = static_cast<float>((i * 7919) % points);
    ring.push_back({x, (i % 2 == 0) ? -10.0f : 10.0f});
  }
  return ring;
}

void BM_ScanlineSpans(benchmark::State& state) {
  const std::vector<std::vector<objects::Vec2>> polys = {
      comb(static_cast<int>(state.range(0)))};
  const float y = 0.3f;
  for (auto _ : state) {
    auto spans = satin_convert::scanline_spans(polys, y, state.range(1) != 0);
    benchmark::DoNotOptimize(spans.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScanlineSpans)
    ->ArgsProduct({benchmark::CreateRange(64, 65536, 8), {0, 1}})
    ->Complexity(benchmark::oNLogN);

}  // namespace
