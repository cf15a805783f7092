// Writing and reading a stitch pattern in every machine format, at several
// sizes up to 100,000 stitches, to show that the cost grows linearly; and
// reading a hostile hus file, whose cost must grow linearly too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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

// A hostile hus file: n records, each stream made of n blocks of one token,
// every block sending a literal table whose codes are 16 bits long. The read
// should cost time in proportion to n, however many tables the file sends.
Bytes hostile_hus(std::uint32_t n) {
  // One block, 61 bits: token count 1; length table a single value 18 (so
  // every literal code is 16 bits); two literal symbols; distance table a
  // single value 0; the token 0.
  const std::pair<std::uint32_t, int> fields[] = {{1, 16}, {0, 5}, {18, 5}, {2, 9}, {0, 5}, {0, 5}, {0, 16}};
  Bytes stream;
  std::size_t bit = 0;
  for (std::uint32_t b = 0; b < n; ++b)
    for (const auto& [value, width] : fields)
      for (int i = width - 1; i >= 0; --i, ++bit) {
        if (bit % 8 == 0) stream.push_back(0);
        if ((value >> i) & 1u) stream.back() = static_cast<std::uint8_t>(stream.back() | (0x80u >> (bit % 8)));
      }
  auto put_u32 = [](Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  Bytes f;
  put_u32(f, 0x00C8AF5B);  // signature
  put_u32(f, n);           // records
  put_u32(f, 0);           // colors
  f.resize(20, 0);         // extents
  for (std::size_t k = 0; k < 3; ++k) put_u32(f, static_cast<std::uint32_t>(42 + k * stream.size()));
  f.resize(42, 0);
  for (int k = 0; k < 3; ++k) f.insert(f.end(), stream.begin(), stream.end());
  return f;
}

void BM_ReadHostileHus(benchmark::State& state) {
  const Bytes data = hostile_hus(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    auto r = embroidery::read_hus(data);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadHostileHus)
    ->Name("read/hus_one_literal_blocks")
    ->RangeMultiplier(4)
    ->Range(4096, 262144)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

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
