// What saving and opening a large design costs, step by step: the pixel-art
// part of an n x n picture in 64 colours (n² satin squares of manual
// points; n = 256 makes the 65,536 squares of a large part). Counters, in
// milliseconds: the snapshot a save takes in the frame, of a design the
// history has not recorded yet ("snapshot_ms": every object copied) and of
// one it has ("snapshot_recorded_ms": its records shared), the saved form of
// the objects made from it ("saved_form_ms", off the frame), the
// document text ("serialise_ms"), the temporary sibling and rename
// ("write_ms"), the fingerprint of what was written ("fingerprint_ms"); then
// reading the file ("read_ms"), parsing and rebuilding the live objects
// ("prepare_ms", off the frame), installing them ("install_ms", in the
// frame) and the fingerprint of the opened design ("opened_print_ms").
// Each should grow linearly with the squares.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "algo/pixel_art/generate.h"
#include "app/document/io/design_files.h"
#include "engine/world.h"
#include "files/disk/disk.h"
#include "files/font/store.h"
#include "files/font_reconcile/reconcile.h"
#include "files/history/history.h"
#include "files/io/codec.h"
#include "files/io/design.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace {

// The part of an n x n picture whose cells take the 64 colours in turn.
objects::ObjectList pixel_part(std::uint32_t n) {
  pixel_art::PixelArtParams p;
  p.w = p.h = n;
  p.max_colors = 64;
  for (std::uint32_t c = 0; c < 64; ++c) {
    const objects::Rgb rgb{std::uint8_t(c * 53), std::uint8_t(c * 97), std::uint8_t(c * 151)};
    p.palette.push_back({rgb, rgb, false});
  }
  p.rgba.assign(std::size_t{n} * n * 4, 255);
  for (std::size_t i = 0; i < std::size_t{n} * n; ++i) p.indices.push_back(std::uint8_t(i % 64));
  p.module_mm = 3.0f;
  objects::ObjectList design;
  pixel_art::generate_pixel_art_objects(p, std::nullopt, design);
  return design;
}

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void BM_SaveAndOpenPixelPart(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const objects::ObjectList list = pixel_part(n);
  const reference::ReferenceImageList refs;
  const hoop::Hoops hoops;
  const font::FontStore fonts;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tolvane-bench-files-" + std::to_string(::getpid()) + ".tlvds");
  engine::World world;
  world.insert_resource(list);
  history::History& recorded = world.insert_resource(history::History{});
  double snapshot = 0, snapshot_recorded = 0, saved_form = 0, serialise = 0, write = 0, print = 0, read = 0, prepare = 0, install = 0, opened = 0, mib = 0;
  for (auto _ : state) {
    recorded = history::History{};
    auto t = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(io::take_save_snapshot(world));
    snapshot = ms_since(t);
    recorded.baseline = history::take_snapshot(list, refs, recorded.kept);
    t = std::chrono::steady_clock::now();
    const io::SaveSnapshot taken = io::take_save_snapshot(world);
    snapshot_recorded = ms_since(t);
    t = std::chrono::steady_clock::now();
    const io::SaveFile file = io::save_file_of(taken);
    saved_form = ms_since(t);
    t = std::chrono::steady_clock::now();
    const std::string bytes = io::write_save_file(file).value();
    serialise = ms_since(t);
    mib = double(bytes.size()) / double(1 << 20);
    t = std::chrono::steady_clock::now();
    if (!disk::write_atomically(path, bytes)) state.SkipWithError("the write failed");
    write = ms_since(t);
    t = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(io::save_file_fingerprint(file, bytes));
    print = ms_since(t);

    t = std::chrono::steady_clock::now();
    const std::string text = io::read_design_file(path).value();
    read = ms_since(t);
    t = std::chrono::steady_clock::now();
    auto prepared = io::prepare_design(text);
    prepare = ms_since(t);
    objects::ObjectList opened_list;
    reference::ReferenceImageList opened_refs;
    hoop::Hoops opened_hoops;
    font::FontStore opened_fonts;
    font_reconcile::FontReconcile reconcile;
    t = std::chrono::steady_clock::now();
    io::install_design(std::move(prepared.value()), opened_list, opened_refs, opened_hoops, opened_fonts, reconcile,
                       {});
    install = ms_since(t);
    t = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(io::design_fingerprint(opened_list, opened_refs, opened_hoops, opened_fonts));
    opened = ms_since(t);
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  state.counters["squares"] = double(list.objects.size());
  state.counters["file_MiB"] = mib;
  state.counters["snapshot_ms"] = snapshot;
  state.counters["snapshot_recorded_ms"] = snapshot_recorded;
  state.counters["saved_form_ms"] = saved_form;
  state.counters["serialise_ms"] = serialise;
  state.counters["write_ms"] = write;
  state.counters["fingerprint_ms"] = print;
  state.counters["read_ms"] = read;
  state.counters["prepare_ms"] = prepare;
  state.counters["install_ms"] = install;
  state.counters["opened_print_ms"] = opened;
}
BENCHMARK(BM_SaveAndOpenPixelPart)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
