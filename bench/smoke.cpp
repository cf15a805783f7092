/*
 * Times a near-empty loop; DoNotOptimize keeps its one read from being dropped.
 */
#include <benchmark/benchmark.h>

static void BM_Nothing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Nothing);
