// Designs whose stitching once took seconds or hundreds of megabytes for a
// single object: a moved point that stretches a fill's outline to the edge
// of the coordinate range, a far extra subpath, a control point that folds a
// satin column onto itself. Every object is regenerated on its own,
// serially, three times; the counters report the slowest object (median of
// its three runs) and the largest peak of heap bytes any object's
// regeneration held. Each should stay a small fraction of a second and a
// few megabytes: the cost follows the stitches, not the coordinates.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "algo/shape/regenerate.h"
#include "algo/stitches/regen.h"
#include "app/drawing/text_box/relayout.h"
#include "files/font/store.h"
#include "files/font_reconcile/reconcile.h"
#include "files/io/design.h"
#include "files/io/machine_export.h"
#include "files/io/machine_pattern.h"
#include "files/io/sewing_runs.h"
#include "heap_count.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace {

std::string read_fixture(const char* name) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/hostile/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<objects::ObjectList> load(const char* name) {
  auto parsed = io::parse_save_file(read_fixture(name));
  if (!parsed) return std::nullopt;
  objects::ObjectList list;
  list.apply_design(io::rebuild_objects(std::move(parsed.value())).design);
  return list;
}

struct Worst {
  double seconds = 0.0;
  std::uint32_t slowest_id = 0;
  double megabytes = 0.0;
  std::uint32_t largest_id = 0;
};

// Regenerates each object of the design alone, three times.
Worst regenerate_each(const objects::ObjectList& design) {
  Worst worst;
  for (std::size_t i = 0; i < design.objects.size(); ++i) {
    double times[3];
    double megabytes = 0.0;
    for (double& t : times) {
      objects::ObjectList list = design;
      for (auto& o : list.objects) o.stale = false;
      list.objects[i].stale = true;
      stitches::ArcTableCache cache;
      stitches::ResampleCost costs;
      const std::int64_t before = bench_heap::live_bytes();
      bench_heap::reset_peak();
      const auto t0 = std::chrono::steady_clock::now();
      stitches::resample_design(list, cache, costs, false, nullptr);
      t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      megabytes = std::max(megabytes, static_cast<double>(bench_heap::peak_bytes() - before) / double(1 << 20));
      benchmark::DoNotOptimize(list.objects.data());
    }
    std::sort(std::begin(times), std::end(times));
    if (times[1] > worst.seconds) {
      worst.seconds = times[1];
      worst.slowest_id = design.objects[i].id;
    }
    if (megabytes > worst.megabytes) {
      worst.megabytes = megabytes;
      worst.largest_id = design.objects[i].id;
    }
  }
  return worst;
}

void report(benchmark::State& state, const Worst& w) {
  state.counters["worst_object_s"] = w.seconds;
  state.counters["slowest_id"] = w.slowest_id;
  state.counters["worst_object_MB"] = w.megabytes;
  state.counters["largest_id"] = w.largest_id;
}

void BM_HostileDesign(benchmark::State& state, const char* name) {
  const auto design = load(name);
  if (!design) {
    state.SkipWithError("the design did not load");
    return;
  }
  Worst w;
  for (auto _ : state) w = regenerate_each(*design);
  report(state, w);
}
BENCHMARK_CAPTURE(BM_HostileDesign, moved_start, "slow-parallel-fill.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileDesign, far_subpath, "slow-parallel-fill-far-subpath.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileDesign, folded_control_point, "slow-guard-runs-500mb.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A design opened, every object stitched and the whole exported to DST, as
// the editor does from a file on the command line to File > Export: the
// time of it all and the peak of heap bytes above what was held before.
void BM_HostileOpenStitchExport(benchmark::State& state, const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / "tolvane_bench_hostile";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "design.dst").string();
  double seconds = 0.0, megabytes = 0.0;
  std::size_t stitch_count = 0;
  for (auto _ : state) {
    const std::int64_t before = bench_heap::live_bytes();
    bench_heap::reset_peak();
    const auto t0 = std::chrono::steady_clock::now();
    auto design = load(name);
    if (!design) {
      state.SkipWithError("the design did not load");
      return;
    }
    shape::regenerate_dirty_shapes(*design);
    for (auto& o : design->objects) o.stale = true;
    stitches::ArcTableCache cache;
    stitches::ResampleCost costs;
    stitches::resample_design(*design, cache, costs, false, nullptr);
    const auto written = io::export_machine_files(path, "design", *design, {}, {});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    megabytes = static_cast<double>(bench_heap::peak_bytes() - before) / double(1 << 20);
    stitch_count = 0;
    for (const auto& o : design->objects) stitch_count += o.stitches.size();
    if (!written) state.SkipWithError(written.error().message.c_str());
  }
  state.counters["seconds"] = seconds;
  state.counters["peak_MB"] = megabytes;
  state.counters["stitches"] = static_cast<double>(stitch_count);
  std::filesystem::remove_all(dir);
}
// A fill whose hole runs over one curve 300 and 581 times, under a contour
// underlay; a meander tile of 3,000 nodes on one point.
BENCHMARK_CAPTURE(BM_HostileOpenStitchExport, underlay_300_segments,
                  "design_fill_contour_underlay_300_coincident_segments.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileOpenStitchExport, underlay_581_segments, "design_fuzz_case18526_contour_underlay_hang.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileOpenStitchExport, meander_3000_nodes, "design_meander_tile_3000_coincident_nodes.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Every fill of the design with one point of its outline moved to an
// ordinary value, (-1, 0) or (0, 0), in turn: each variant's objects are
// regenerated alone and the worst over all variants is reported.
void BM_FillsWithOneMovedPoint(benchmark::State& state) {
  const auto design = load("slow-parallel-fill.tlvds");
  if (!design) {
    state.SkipWithError("the design did not load");
    return;
  }
  Worst worst;
  for (auto _ : state) {
    for (std::size_t i = 0; i < design->objects.size(); ++i) {
      if (!design->objects[i].stitch_style.get_if<objects::StitchStyle::Fill>()) continue;
      const auto& segments = design->objects[i].subpaths.front().segments;
      for (std::size_t s = 0; s < segments.size(); ++s) {
        for (int which = 0; which < 4; ++which) {
          for (const objects::Vec2 moved : {objects::Vec2{-1.0f, 0.0f}, objects::Vec2{0.0f, 0.0f}}) {
            objects::ObjectList one;
            one.objects.push_back(design->objects[i]);
            auto& seg = one.objects.back().subpaths.front().segments[s];
            objects::Vec2* points[] = {&seg.p0, &seg.p1, &seg.p2, &seg.p3};
            *points[which] = moved;
            const Worst w = regenerate_each(one);
            if (w.seconds > worst.seconds) {
              worst.seconds = w.seconds;
              worst.slowest_id = w.slowest_id;
            }
            if (w.megabytes > worst.megabytes) {
              worst.megabytes = w.megabytes;
              worst.largest_id = w.largest_id;
            }
          }
        }
      }
    }
  }
  report(state, worst);
}
BENCHMARK(BM_FillsWithOneMovedPoint)->Unit(benchmark::kMillisecond)->Iterations(1);

// A hostile design the whole way through: read and installed, its text
// boxes set in their fonts, every object stitched, and the pattern of a
// machine file built. The counters report the seconds of that and the peak
// of heap bytes held above what was held before (the editor's own share
// comes on top). Style lengths far out, thousands of pixel-art claims and
// ids at the top of their range should cost what an ordinary design of
// the file's size costs.
void BM_HostileDesignOpenStitchExport(benchmark::State& state, const char* name) {
  const std::string text = read_fixture(name);
  double seconds = 0.0, megabytes = 0.0;
  std::size_t stitches_out = 0;
  for (auto _ : state) {
    const std::int64_t before = bench_heap::live_bytes();
    bench_heap::reset_peak();
    const auto t0 = std::chrono::steady_clock::now();
    objects::ObjectList list;
    reference::ReferenceImageList refs;
    hoop::Hoops hoops;
    font::FontStore fonts;
    font_reconcile::FontReconcile reconcile;
    if (!io::apply_save_file(text, list, refs, hoops, fonts, reconcile, {})) {
      state.SkipWithError("the design did not load");
      return;
    }
    text_box::layout::LayoutFonts layout_fonts;
    text_box::regenerate_text_boxes(list, fonts, false, layout_fonts);
    shape::regenerate_dirty_shapes(list);
    stitches::ArcTableCache cache;
    stitches::ResampleCost costs;
    stitches::resample_design(list, cache, costs, false, nullptr);
    const auto runs = io::collect_sewing_runs(list);
    const auto built = io::build_pattern(runs, list.settings, {});
    if (!built.ok()) {
      state.SkipWithError(built.error().message.c_str());
      return;
    }
    const embroidery::Pattern& pattern = built.value();
    stitches_out = pattern.stitches.size();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    megabytes = static_cast<double>(bench_heap::peak_bytes() - before) / double(1 << 20);
    benchmark::DoNotOptimize(pattern.stitches.data());
  }
  state.counters["open_stitch_export_s"] = seconds;
  state.counters["peak_MB"] = megabytes;
  state.counters["file_stitches"] = static_cast<double>(stitches_out);
}
BENCHMARK_CAPTURE(BM_HostileDesignOpenStitchExport, glyph_pull_comp_1e39, "design_font_glyph_pullcomp_1e39.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileDesignOpenStitchExport, satin_fill_pull_comp_2e9,
                  "design_fill_satin_pullcomp_2147483647.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileDesignOpenStitchExport, underlay_inset_1_8e19, "design_satin_underlay_inset_1.8e19.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileDesignOpenStitchExport, pixel_art_claims_5000, "design_pixelart_generators_5000.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileDesignOpenStitchExport, text_box_at_the_top_id,
                  "design_textbox_id_4294967295_duplicate_generator_ids.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileDesignOpenStitchExport, object_at_the_top_id,
                  "design_object_id_4294967295_duplicate_object_ids.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
