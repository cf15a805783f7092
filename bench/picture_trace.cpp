// The picture tracer on the grids that stress it most, each traced once per
// run into exactly one result: one colour over a whole 8-million-pixel
// grid, a one-colour checkerboard of 4096 x 2048 (every pixel its own
// region, touching its colour only at corners), random one-colour noise,
// and diagonal one-pixel lines over a background whose bands have long
// staircase outlines. The one-colour trace at growing grid sizes shows the
// growth (pixels per second should stay about flat), and the speck clean-up
// runs on the same noise. The diagonal lines at growing sizes show that
// long thin regions with big bounding rectangles still cost their pixels
// and outlines, not their rectangles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "algo/convert_image/colours.h"
#include "algo/convert_image/trace_job.h"

namespace {

using convert_image::PixelLabel;

enum class Pattern { OneColour, Checkerboard, Noise, DiagonalLines };

std::vector<PixelLabel> pattern_labels(Pattern pattern, std::uint32_t w, std::uint32_t h) {
  std::vector<PixelLabel> labels(std::size_t(w) * h);
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      PixelLabel& l = labels[std::size_t(y) * w + x];
      switch (pattern) {
        case Pattern::OneColour: l = PixelLabel::of(0); break;
        case Pattern::Checkerboard: l = (x + y) % 2 == 0 ? PixelLabel::of(0) : PixelLabel::empty(); break;
        case Pattern::Noise:
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          l = (state >> 33) & 1 ? PixelLabel::of(0) : PixelLabel::empty();
          break;
        case Pattern::DiagonalLines: l = PixelLabel::of((x + y) % 3 == 0 ? 0 : 1); break;
      }
    }
  }
  return labels;
}

void run_trace(benchmark::State& state, Pattern pattern, std::uint32_t w, std::uint32_t h) {
  const std::vector<PixelLabel> labels = pattern_labels(pattern, w, h);
  std::size_t results = 0, layers = 0;
  for (auto _ : state) {
    auto inbox = std::make_shared<convert_image::TraceInbox>();
    convert_image::TraceJob job;
    job.labels = labels;
    job.colours = {convert_image::ColourEntry::picked({200, 30, 30}),
                   convert_image::ColourEntry::picked({30, 30, 200})};
    job.width = w;
    job.height = h;
    job.speckle_area = 1;
    job.settings = convert_image::trace_settings(40.0, 0.3, 16.0);
    job.inbox = inbox;
    convert_image::trace_to_svg(std::move(job));
    const auto posted = inbox->take();
    results = posted.size();
    layers = posted.empty() ? 0 : posted[0].second.layers.size();
    benchmark::DoNotOptimize(layers);
  }
  state.counters["results"] = static_cast<double>(results);
  state.counters["layers"] = static_cast<double>(layers);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * w * h);
}

void BM_TraceOneColour8Mpx(benchmark::State& state) { run_trace(state, Pattern::OneColour, 3464, 2309); }
void BM_TraceCheckerboard(benchmark::State& state) { run_trace(state, Pattern::Checkerboard, 4096, 2048); }
void BM_TraceNoise(benchmark::State& state) { run_trace(state, Pattern::Noise, 4096, 2048); }
void BM_TraceDiagonalLines(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  run_trace(state, Pattern::DiagonalLines, 2 * side, side);
}
void BM_TraceOneColourGrowth(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  run_trace(state, Pattern::OneColour, side, side);
}

void BM_CleanSpecklesNoise(benchmark::State& state) {
  const std::vector<PixelLabel> labels = pattern_labels(Pattern::Noise, 4096, 2048);
  for (auto _ : state) {
    auto out = convert_image::clean_speckles(labels, 4096, 2048, 64);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4096 * 2048);
}

}  // namespace

BENCHMARK(BM_TraceOneColour8Mpx)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TraceCheckerboard)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TraceNoise)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TraceDiagonalLines)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TraceOneColourGrowth)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CleanSpecklesNoise)->Unit(benchmark::kMillisecond)->Iterations(2);
