// Exporting a whole design to each machine format: sewing runs, filter,
// ties, trims, rounding, centring, splitting and the file write, at several
// sizes up to 100,000 stitches, to show that the cost grows linearly.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "files/io/machine_export.h"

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
