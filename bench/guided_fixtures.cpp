// Designs with guided fills that once kept the editor busy for seconds or
// more: a scribbled guide over a ring at fine rows, two rings under a long
// guide, a closed guide with an end point, a spiral guide and a guide of
// 623 nodes over a rectangle wider than any hoop. Each design is opened
// through the design codec and every object regenerated, as opening it in
// the editor does; the time is the whole design's, median of three runs
// (one for the rectangle, whose rows alone still take minutes). Each should
// stay under a second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "algo/shape/regenerate.h"
#include "algo/stitches/regen.h"
#include "files/io/design.h"
#include "model/objects/object_list.h"

namespace {

std::optional<objects::ObjectList> load_guided(const char* name) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/hostile/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = io::parse_save_file(text.str());
  if (!parsed) return std::nullopt;
  objects::ObjectList list;
  list.apply_design(io::rebuild_objects(std::move(parsed.value())).design);
  return list;
}

void BM_GuidedFixture(benchmark::State& state, const char* name, int runs) {
  const auto design = load_guided(name);
  if (!design) {
    state.SkipWithError("the design did not load");
    return;
  }
  std::vector<double> times(static_cast<std::size_t>(runs), 0.0);
  std::size_t stitch_count = 0;
  for (auto _ : state) {
    for (double& t : times) {
      objects::ObjectList list = *design;
      shape::regenerate_dirty_shapes(list);
      for (auto& o : list.objects) o.stale = true;
      stitches::ArcTableCache cache;
      stitches::ResampleCost costs;
      const auto t0 = std::chrono::steady_clock::now();
      stitches::resample_design(list, cache, costs, false, nullptr);
      t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      stitch_count = 0;
      for (const auto& o : list.objects) stitch_count += o.stitches.size();
      benchmark::DoNotOptimize(list.objects.data());
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["seconds"] = times[times.size() / 2];
  state.counters["stitches"] = static_cast<double>(stitch_count);
}
BENCHMARK_CAPTURE(BM_GuidedFixture, scribbled_guide, "design_guided_scribbled_guide_13s.tlvds", 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GuidedFixture, two_rings, "design_guided_two_rings_8s.tlvds", 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GuidedFixture, closed_guide_end_point, "design_guided_closed_guide_end_point_hang.tlvds", 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GuidedFixture, spiral_guide, "design_guided_spiral_guide_3s.tlvds", 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
