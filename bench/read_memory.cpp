// Memory taken by reading files, per byte of the file: the peak of the
// bytes held on the heap while a file is read, over the file's size
// (counter `peak_per_byte`).
// - A design: the text parsed and the live objects built. Two kinds of large
//   designs: an imported artwork (many outlines of many segments) and an
//   imported machine file (one manual object of many stitches). The
//   reader's size cap is set against these figures.
// - A machine file imported into a design: read, cut into colour blocks,
//   added as objects and checked against what the design reader opens.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "embroidery/pattern.h"
#include "files/io/design.h"
#include "files/io/stitch_import.h"
#include "heap_count.h"
#include "model/objects/object.h"

namespace {

// Outlines like those an artwork import makes: closed polygons of straight
// cubic segments at coordinates with a few decimals.
objects::ObjectList artwork(int objects_count, int segments_each) {
  objects::ObjectList list;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < objects_count; ++i) {
    objects::DesignObject o = objects::new_object(static_cast<std::uint32_t>(i + 1), "Path " + std::to_string(i + 1));
    o.stitch_style = objects::StitchStyle::Fill{};
    objects::Subpath sp;
    std::vector<objects::Vec2> pts;
    for (int k = 0; k < segments_each; ++k) pts.push_back({next() * 200.0f - 100.0f, next() * 200.0f - 100.0f});
    for (int k = 0; k < segments_each; ++k) {
      const objects::Vec2 a = pts[static_cast<std::size_t>(k)];
      const objects::Vec2 b = pts[static_cast<std::size_t>((k + 1) % segments_each)];
      const objects::Vec2 d = b - a;
      sp.segments.push_back({a, a + d / 3.0f, a + d * (2.0f / 3.0f), b});
    }
    sp.closed = true;
    sp.node_modes.assign(sp.node_count(), objects::NodeMode::Sharp);
    sp.anchor_props.assign(sp.node_count(), objects::NodeProps{});
    o.subpaths.push_back(std::move(sp));
    list.objects.push_back(std::move(o));
  }
  list.next_id = static_cast<std::uint32_t>(objects_count + 1);
  return list;
}

// One object of manual stitches, as a machine-file import makes.
objects::ObjectList stitches(int count) {
  objects::ObjectList list;
  objects::DesignObject o = objects::new_object(1, "Imported 1");
  o.stitch_style = objects::StitchStyle::Manual{};
  for (int i = 0; i < count; ++i)
    o.manual_points.push_back({static_cast<float>(i % 1000) * 0.1f + 0.05f,
                               static_cast<float>(i / 1000) * 0.1f + 0.05f, i % 97 == 0});
  list.objects.push_back(std::move(o));
  list.next_id = 2;
  return list;
}

std::string document_of(const objects::ObjectList& list) {
  return io::design_to_json(list, reference::ReferenceImageList{}, hoop::Hoops{}, font::FontStore{}).value();
}

void measure_reading(benchmark::State& state, const std::string& text) {
  double per_byte = 0.0;
  for (auto _ : state) {
    const std::int64_t before = bench_heap::live_bytes();
    bench_heap::reset_peak();
    {
      auto parsed = io::parse_save_file(text);
      if (!parsed) {
        state.SkipWithError(parsed.error().message.c_str());
        return;
      }
      io::LiveDesign live = io::rebuild_objects(std::move(parsed.value()));
      benchmark::DoNotOptimize(live.design.objects.data());
    }
    per_byte = static_cast<double>(bench_heap::peak_bytes() - before) / static_cast<double>(text.size());
  }
  state.counters["file_MiB"] = static_cast<double>(text.size()) / double(1 << 20);
  state.counters["peak_per_byte"] = per_byte;
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void BM_DesignReadMemory_Artwork(benchmark::State& state) {
  measure_reading(state, document_of(artwork(static_cast<int>(state.range(0)), 200)));
}
BENCHMARK(BM_DesignReadMemory_Artwork)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DesignReadMemory_Stitches(benchmark::State& state) {
  measure_reading(state, document_of(stitches(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_DesignReadMemory_Stitches)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A machine file of `count` stitches in rows of short moves, a colour
// change every 50,000 stitches, written in the format of `ext`.
std::filesystem::path machine_file(int count, const char* ext) {
  embroidery::Pattern p;
  p.add_thread({200, 30, 40, "", ""});
  for (int i = 0; i < count; ++i) {
    if (i > 0 && i % 50'000 == 0) {
      p.add_stitch_abs(p.stitches.back().x, p.stitches.back().y, embroidery::STOP, true);
      p.add_thread({static_cast<std::uint8_t>(i / 50'000), 100, 40, "", ""});
    }
    const double x = static_cast<double>(i % 200) * 0.5;
    const double y = static_cast<double>((i / 200) % 400) * 0.4 + (i % 2) * 0.2;
    p.add_stitch_abs(x, y, embroidery::NORMAL, true);
  }
  p.add_stitch_abs(p.stitches.back().x, p.stitches.back().y, embroidery::END, true);
  const auto path = std::filesystem::temp_directory_path() /
                    ("tolvane_read_memory_" + std::to_string(::getpid()) + "." + ext);
  if (!embroidery::write_file(p, path.string())) return {};
  return path;
}

void BM_MachineImportMemory(benchmark::State& state, const char* ext) {
  const auto path = machine_file(static_cast<int>(state.range(0)), ext);
  if (path.empty()) {
    state.SkipWithError("the machine file could not be written");
    return;
  }
  const double file_bytes = static_cast<double>(std::filesystem::file_size(path));
  double per_byte = 0.0;
  for (auto _ : state) {
    const std::int64_t before = bench_heap::live_bytes();
    bench_heap::reset_peak();
    {
      auto file = io::read_stitch_file(path.string());
      if (!file) {
        state.SkipWithError(file.error().message.c_str());
        break;
      }
      objects::ObjectList list;
      io::add_imported_objects(list, std::move(file->blocks), {0.0f, 0.0f});
      const bool fits = io::check_objects_fit(list, io::kImportDesignShare).ok();
      benchmark::DoNotOptimize(fits);
    }
    per_byte = static_cast<double>(bench_heap::peak_bytes() - before) / file_bytes;
  }
  std::filesystem::remove(path);
  state.counters["file_MiB"] = file_bytes / double(1 << 20);
  state.counters["peak_per_byte"] = per_byte;
}
BENCHMARK_CAPTURE(BM_MachineImportMemory, dst, "dst")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_MachineImportMemory, pes, "pes")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
