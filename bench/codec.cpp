// Writing and reading a design of 2,000 objects; throughput in bytes per second.

#include <benchmark/benchmark.h>

#include "files/io/codec.h"

namespace {

// Times the save-file codec on a made-up design that is built before the timed loops, so its
// construction does not count. The stitch style, position and thread colour change from object to
// object, which gives the text several kinds of record. The write benchmark serialises the design
// on each pass, while the read benchmark serialises it once and parses that text repeatedly.
io::SaveFile design_of(int count) {
  io::SaveFile f;
  for (int i = 0; i < count; ++i) {
    io::SavedObject o;
    o.id = static_cast<std::uint32_t>(i + 1);
    o.name = "Object " + std::to_string(i + 1);
    o.visible = true;
    switch (i % 4) {
      case 0: o.stitch_style = io::RunningStyle{2.5f, 0.1f}; break;
      case 1: o.stitch_style = io::SatinColumnStyle{0.4f, 0.2f, 7.0f}; break;
      case 2: {
        io::FillStyle fill;
        fill.algorithm = io::FillParallel{0.4f, 45.0f};
        fill.inset_mm = 0.2f;
        o.stitch_style = fill;
        break;
      }
      default: o.stitch_style = io::ZigzagStyle{0.4f, 3.0f}; break;
    }
    const float x = 0.37f * static_cast<float>(i);
    for (int s = 0; s < 12; ++s) {
      const float t = static_cast<float>(s);
      o.segments.push_back({{x + t, 1.25f * t}, {x + t + 0.33f, 1.25f * t + 0.1f},
                            {x + t + 0.66f, 1.25f * t + 0.2f}, {x + t + 1.0f, 1.25f * t + 0.3f}});
      o.node_modes.push_back(io::SavedNodeMode::Smooth);
      o.anchor_props.push_back({});
    }
    // The loop adds one node entry per segment; this is the thirteenth, so both node lists hold
    // one more than the twelve segments.
    o.node_modes.push_back(io::SavedNodeMode::Sharp);
    o.anchor_props.push_back({1.5f, std::nullopt, io::SavedNodeInterp::Ease});
    // The first channel wraps at 256, so object 256 has the colour of object 0.
    o.thread_color = {static_cast<std::uint8_t>(i), 60, 200};
    // Even objects are the running and fill ones, so those are closed while satin and zigzag stay
    // open.
    o.closed = i % 2 == 0;
    f.objects.push_back(std::move(o));
  }
  return f;
}

void BM_WriteDesign(benchmark::State& state) {
  const io::SaveFile f = design_of(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = io::write_save_file(f);
    bytes = out.value().size();
    benchmark::DoNotOptimize(out.value().data());
  }
  // Each pass writes the same design, so the last size times the passes gives the total.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["document_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteDesign)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ReadDesign(benchmark::State& state) {
  const std::string text = io::write_save_file(design_of(static_cast<int>(state.range(0)))).value();
  for (auto _ : state) {
    auto r = io::read_save_file(text);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r.value().objects.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
  // The linear fit of the ranged registration below takes the object count as its N.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadDesign)->Arg(2000)->Unit(benchmark::kMillisecond);

// Reading time grows with the document: 500 to 4,000 objects.
BENCHMARK(BM_ReadDesign)->RangeMultiplier(2)->Range(500, 4000)->Complexity(benchmark::oN);

}  // namespace
