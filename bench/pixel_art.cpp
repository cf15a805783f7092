// Growth of the pixel-art steps with the picture: requantisation of an
// n × n picture of many colours to 16 threads, a flood fill over the whole
// picture, and satin generation of a half-filled n × n picture. Each should
// grow about linearly in the number of cells.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "algo/pixel_art/generate.h"
#include "algo/pixel_art/requantize.h"
#include "model/objects/object_list.h"
#include "model/pixel_art/state.h"

namespace {

// An n × n picture: a fixed pseudo-random half of the cells painted in up
// to 4096 colours.
pixel_art::ArtImage speckled(std::uint32_t n) {
  pixel_art::ArtImage a = pixel_art::blank_art(n, n);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < std::size_t{n} * n; ++i) {
    x = x * 1664525u + 1013904223u;
    if (!(x >> 31)) continue;
    a.rgba[i * 4] = static_cast<std::uint8_t>((x >> 8) & 0xF0);
    a.rgba[i * 4 + 1] = static_cast<std::uint8_t>((x >> 12) & 0xF0);
    a.rgba[i * 4 + 2] = static_cast<std::uint8_t>((x >> 16) & 0xF0);
    a.rgba[i * 4 + 3] = 255;
  }
  return a;
}

void BM_PixelArtRequantize(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  pixel_art::PixelArtState s;
  s.art = speckled(n);
  for (auto _ : state) {
    pixel_art::requantize(s);
    benchmark::DoNotOptimize(s.indices.data());
  }
  state.SetComplexityN(static_cast<std::int64_t>(n) * n);
}
BENCHMARK(BM_PixelArtRequantize)->RangeMultiplier(2)->Range(32, 512)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PixelArtFloodFill(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const pixel_art::ArtImage blank = pixel_art::blank_art(n, n);
  for (auto _ : state) {
    pixel_art::ArtImage a = blank;
    pixel_art::flood_fill(a, 0, 0, {1, 2, 3}, true, {});
    benchmark::DoNotOptimize(a.rgba.data());
  }
  state.SetComplexityN(static_cast<std::int64_t>(n) * n);
}
BENCHMARK(BM_PixelArtFloodFill)->RangeMultiplier(2)->Range(32, 1024)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PixelArtSatinObjects(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  pixel_art::PixelArtState s;
  s.art = speckled(n);
  s.max_colors = 4;
  pixel_art::requantize(s);
  const pixel_art::PixelArtParams params = s.params();
  for (auto _ : state) {
    objects::ObjectList design;
    pixel_art::generate_pixel_art_objects(params, std::nullopt, design);
    benchmark::DoNotOptimize(design.objects.data());
  }
  state.SetComplexityN(static_cast<std::int64_t>(n) * n);
}
BENCHMARK(BM_PixelArtSatinObjects)->RangeMultiplier(2)->Range(16, 128)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
