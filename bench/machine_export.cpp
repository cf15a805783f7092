// Exporting a whole design to each machine format: sewing runs, filter,
// ties, trims, rounding, centring, splitting and the file write, at several
// sizes up to 100,000 stitches, to show that the cost grows linearly; and
// the refusal of a design with a stitch far outside the design area.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "files/io/machine_export.h"
#include "files/io/machine_pattern.h"
#include "files/io/sewing_runs.h"
#include "bench/heap_count.h"

namespace {

// Objects of 2,000 stitches each in three colours, a zigzag over a 100 mm
// square far from the origin, with some stitches shorter than the filter's
// minimum and a Stop object every tenth object.
objects::ObjectList make_design(int stitches) {
  objects::ObjectList d;
  const objects::Rgb colors[] = {{200, 30, 40}, {30, 160, 60}, {20, 40, 200}};
  constexpr int kPerObject = 2000;
  std::uint32_t id = 0;
  for (int start = 0; start < stitches; start += kPerObject) {
    objects::DesignObject o = objects::new_object(id++, "Object");
    o.thread_color = colors[(start / kPerObject) % 3];
    for (int i = start; i < std::min(stitches, start + kPerObject); ++i) {
      const float row = static_cast<float>((i / 25) % 200);
      const float x = 300.0f + static_cast<float>(i % 25) * 4.0f + (i % 7 == 0 ? 0.1f : 0.0f);
      const float y = -400.0f + row * 0.5f + static_cast<float>(i % 2) * 3.0f;
      o.stitches.push_back({x, y});
    }
    d.objects.insert(d.objects.begin(), std::move(o));
    if (id % 10 == 0) {
      objects::DesignObject stop = objects::new_object(id++, "Stop");
      stop.stitch_style = objects::StitchStyle::Stop{};
      d.objects.insert(d.objects.begin(), std::move(stop));
    }
  }
  return d;
}

void BM_Export(benchmark::State& state, const char* ext) {
  const objects::ObjectList design = make_design(static_cast<int>(state.range(0)));
  const auto dir = std::filesystem::temp_directory_path() / "tolvane_bench_export";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (std::string("design.") + ext)).string();
  for (auto _ : state) {
    const auto written = io::export_machine_files(path, "design", design, {}, {});
    if (!written) state.SkipWithError(written.error().message.c_str());
    benchmark::DoNotOptimize(written.ok());
  }
  state.SetComplexityN(state.range(0));
  std::filesystem::remove_all(dir);
}

const bool kRegistered = [] {
  for (const io::MachineFormat& f : io::MACHINE_FORMATS) {
    const char* ext = f.extension.data();  // a string literal: NUL-terminated
    benchmark::RegisterBenchmark((std::string("export/") + ext).c_str(), BM_Export, ext)
        ->RangeMultiplier(4)
        ->Range(6250, 100000)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
  }
  return true;
}();

}  // namespace

namespace {

// The pattern builder given the runs of a design with one stitch 50 km away
// (the others in a 100 mm square): it refuses before any long move is split,
// so its time and heap stay those of the runs it was given. Counters: the
// peak heap bytes of one build (the refusal must come within 10 MB and
// 10 ms).
void BM_PatternRefusesFarStitch(benchmark::State& state) {
  objects::ObjectList design = make_design(20000);
  design.objects.back().stitches[1000].x = 50'000'000.0f;  // 50 km, in mm
  const auto runs = io::collect_sewing_runs(design);
  std::int64_t peak = 0;
  for (auto _ : state) {
    bench_heap::reset_peak();
    const std::int64_t before = bench_heap::live_bytes();
    const auto built = io::build_pattern(runs, design.settings, {});
    if (built) state.SkipWithError("the pattern with a far stitch was built");
    peak = std::max(peak, bench_heap::peak_bytes() - before);
    benchmark::DoNotOptimize(built.ok());
  }
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_PatternRefusesFarStitch)->Unit(benchmark::kMillisecond);

}  // namespace
