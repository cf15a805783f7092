#pragma once
// The loop shared by the stitch-driver benchmarks: regenerate one object's
// stitches with a warm arc-table cache, as regeneration does after the
// first pass, and report stitches per second against the path size.
#include <benchmark/benchmark.h>

#include "model/objects/object.h"
#include "algo/stitches/driver.h"

inline void run_driver_benchmark(benchmark::State& state, objects::DesignObject& o) {
  stitches::ArcTableCache cache;
  std::size_t count = 0;
  for (auto _ : state) {
    stitches::generate_object_stitches(o, cache, {});
    count = o.stitches.size();
    benchmark::DoNotOptimize(o.stitches.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
  state.SetComplexityN(state.range(0));
  state.counters["stitches"] = static_cast<double>(count);
}
