// Writing and reading a stitch pattern in every machine format, at several
// sizes up to 100,000 stitches, to show that the cost grows linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "embroidery/formats.h"

namespace {

using embroidery::Bytes;
using embroidery::Pattern;

constexpr const char* kFormats[] = {"pes", "dst", "jef", "vp3", "exp", "xxx", "hus", "tap", "edr"};

// A satin-like zigzag over a 100 mm square, with a trim, a jump and a color
// change every 2,000 stitches; every move stays within 12 mm, as after the
// export's splitting.
Pattern make_pattern(int stitches) {
  Pattern p;
  const embroidery::Thread colors[] = {{200, 30, 40, "", ""}, {30, 160, 60, "", ""}, {20, 40, 200, "", ""}};
  p.add_thread(colors[0]);
  int block = 0;
  for (int i = 0; i < stitches; ++i) {
    const double row = (i / 25) % 200;
    const double x = -50.0 + (i % 25) * 4.0;
    const double y = -50.0 + row * 0.5 + (i % 2) * 3.0;
    if (i > 0 && i % 2000 == 0) {
      const auto& last = p.stitches.back();
      p.add_stitch_abs(last.x, last.y, embroidery::TRIM, true);
      p.add_stitch_abs(last.x, last.y, embroidery::STOP, true);
      p.add_thread(colors[++block % 3]);
      p.add_stitch_abs(x, y, embroidery::JUMP, true);
    }
    p.add_stitch_abs(x, y, embroidery::NORMAL, true);
  }
  p.add_stitch_abs(p.stitches.back().x, p.stitches.back().y, embroidery::END, true);
  p.correct_for_max_stitch_length(12.0, 12.0);
  return p;
}

void BM_Write(benchmark::State& state, const char* ext) {
  const embroidery::Format* f = embroidery::format_for_extension(ext);
  const Pattern p = make_pattern(static_cast<int>(state.range(0)));
  Bytes out;
  for (auto _ : state) {
    out.clear();
    if (!f->write(p, out)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_Read(benchmark::State& state, const char* ext) {
  const embroidery::Format* f = embroidery::format_for_extension(ext);
  Bytes data;
  if (!f->write(make_pattern(static_cast<int>(state.range(0))), data)) {
    state.SkipWithError("write failed");
    return;
  }
  for (auto _ : state) {
    auto r = f->read(data);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}

const bool kRegistered = [] {
  for (const char* ext : kFormats) {
    benchmark::RegisterBenchmark((std::string("write/") + ext).c_str(), BM_Write, ext)
        ->RangeMultiplier(4)
        ->Range(6250, 100000)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
    benchmark::RegisterBenchmark((std::string("read/") + ext).c_str(), BM_Read, ext)
        ->RangeMultiplier(4)
        ->Range(6250, 100000)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
  }
  return true;
}();

}  // namespace
