// Regeneration of a design of fills and satin columns (about 100,000
// stitches): everything from scratch, and again after one object was
// edited, serially and in chunks on the compute pool.

#include <benchmark/benchmark.h>

#include "algo/stitches/regen.h"
#include "app/document/stitches/plugin.h"
#include "engine/tasks.h"
#include "model/objects/object_list.h"

namespace {

using objects::CubicSegment;
using objects::StitchStyle;
using objects::Subpath;
using objects::Vec2;

// Control points at one and two thirds of the chord keep the cubic straight and evenly
// parametrised: (0, 0) to (30, 0) gets controls at x = 10 and 20.
CubicSegment straight(Vec2 a, Vec2 b) { return {a, a + (b - a) / 3.0f, a + (b - a) * (2.0f / 3.0f), b}; }

Subpath open_path(std::vector<Vec2> pts) {
  Subpath s;
  // Comparing i + 1 rather than size() - 1 avoids unsigned wrap-around, so an empty or one-point
  // list gives no segments.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) s.segments.push_back(straight(pts[i], pts[i + 1]));
  return s;
}

Subpath square(float x, float y, float side) {
  // The first corner is repeated at the end so that the fourth side is a real segment; setting
  // closed adds none.
  Subpath s = open_path({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
  s.closed = true;
  return s;
}

// 50 fills of 30 x 30 mm and 50 satin columns 80 mm long.
objects::ObjectList fills_and_satins() {
  objects::ObjectList list;
  for (std::uint32_t i = 0; i < 100; ++i) {
    // Ten objects to a row, 40 mm apart: i = 37 lands at x = 280, y = 120.
    const float x = float(i % 10) * 40.0f, y = float(i / 10) * 40.0f;
    auto o = objects::new_object(i + 1, "o");
    if (i % 2 == 0) {
      o.stitch_style = StitchStyle::Fill{};
      o.subpaths = {square(x, y, 30)};
    } else {
      o.stitch_style = StitchStyle::SatinColumn{};
      o.subpaths = {open_path({{x, y}, {x + 10, y + 30}, {x + 20, y + 80}}),
                    open_path({{x + 5, y}, {x + 15, y + 30}, {x + 25, y + 80}})};
    }
    o.stale = true;
    list.objects.push_back(std::move(o));
  }
  return list;
}

std::size_t stitch_count(const objects::ObjectList& list) {
  std::size_t n = 0;
  for (const auto& o : list.objects) n += o.stitches.size();
  return n;
}

void run(benchmark::State& state, bool parallel, bool one_edit) {
  const engine::ComputePool pool;
  const stitches::TaskRunner runner = stitches::pool_runner(pool);
  const objects::ObjectList design = fills_and_satins();
  objects::ObjectList warm = design;
  stitches::ArcTableCache warm_cache;
  stitches::ResampleCost costs;
  stitches::resample_design(warm, warm_cache, costs, false, nullptr);
  for (auto _ : state) {
    // Each iteration needs a fresh list and cache, or it would start from the results of the one
    // before; the copying stays out of the measured time.
    state.PauseTiming();
    objects::ObjectList list = one_edit ? warm : design;
    stitches::ArcTableCache cache = one_edit ? warm_cache : stitches::ArcTableCache{};
    if (one_edit) {
      // Index 50 is even, so the edit hits a fill. The flag is set by hand because the warm copy
      // has already been regenerated.
      list.objects[50].subpaths[0].segments[0].p0.x += 0.5f;
      list.objects[50].stale = true;
    }
    state.ResumeTiming();
    stitches::resample_design(list, cache, costs, false, parallel ? &runner : nullptr);
    benchmark::DoNotOptimize(list.objects.data());
  }
  // Counted on the warm, unedited design, so all four benchmarks report the same figure.
  state.counters["stitches"] = double(stitch_count(warm));
  state.counters["threads"] = double(parallel ? pool.thread_count() : 1);
}

void BM_RegenerateAllSerial(benchmark::State& s) { run(s, false, false); }
void BM_RegenerateAllParallel(benchmark::State& s) { run(s, true, false); }
void BM_RegenerateOneEditSerial(benchmark::State& s) { run(s, false, true); }
void BM_RegenerateOneEditParallel(benchmark::State& s) { run(s, true, true); }

BENCHMARK(BM_RegenerateAllSerial)->Unit(benchmark::kMillisecond);
// Wall time is used because the default CPU time covers only the main thread and would miss work
// done on the pool.
BENCHMARK(BM_RegenerateAllParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegenerateOneEditSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegenerateOneEditParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
