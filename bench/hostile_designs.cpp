// Designs whose stitching once took seconds or hundreds of megabytes for a
// single object: a moved point that stretches a fill's outline to the edge
// of the coordinate range, a far extra subpath, a control point that folds a
// satin column onto itself. Every object is regenerated on its own,
// serially, three times; the counters report the slowest object (median of
// its three runs) and the largest peak of heap bytes any object's
// regeneration held. Each should stay a small fraction of a second and a
// few megabytes: the cost follows the stitches, not the coordinates.
//
// Further rows compare a hostile design with its ordinary twin in one run
// and report the ratio: a fill with a point 10 m out against the same point
// 1 m out, a fill whose hole is given 30 times against the hole once (side
// panel thumbnails and the editor's first frames); and the memory a damaged
// lossless WebP takes before it is refused.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "algo/shape/regenerate.h"
#include "algo/stitches/regen.h"
#include "app/document/reference/plugin.h"
#include "app/document/stitches/plugin.h"
#include "app/document/stitches/restitch.h"
#include "app/drawing/text_box/relayout.h"
#include "app/lib/lib.h"
#include "app/panel/ui_side_panel/thumbnails.h"
#include "engine/app.h"
#include "engine/time.h"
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
#include "model/terms/terms.h"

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

// The design with every coordinate beyond 5 m brought in to `mm` on its
// side of the origin: the far point of a far-point design, nearer.
objects::ObjectList with_far_point_at(objects::ObjectList list, float mm) {
  const auto bring = [&](float& v) {
    if (std::fabs(v) > 5000.0f) v = std::copysign(mm, v);
  };
  for (auto& o : list.objects)
    for (auto& sp : o.subpaths)
      for (auto& seg : sp.segments)
        for (objects::Vec2* p : {&seg.p0, &seg.p1, &seg.p2, &seg.p3}) {
          bring(p->x);
          bring(p->y);
        }
  return list;
}

// A fill whose outline has one point 10 m away, stitched, against the same
// design with that point 1 m away: the far one should cost what its
// stitches cost, at most twice the near one ("ratio").
void BM_FarPointAgainstOneMetre(benchmark::State& state, const char* name) {
  const auto far = load(name);
  if (!far) {
    state.SkipWithError("the design did not load");
    return;
  }
  const objects::ObjectList near = with_far_point_at(*far, 1000.0f);
  Worst wf, wn;
  for (auto _ : state) {
    wf = regenerate_each(*far);
    wn = regenerate_each(near);
  }
  state.counters["far_s"] = wf.seconds;
  state.counters["one_metre_s"] = wn.seconds;
  state.counters["ratio"] = wn.seconds > 0.0 ? wf.seconds / wn.seconds : 0.0;
  state.counters["far_MB"] = wf.megabytes;
  state.counters["one_metre_MB"] = wn.megabytes;
}
BENCHMARK_CAPTURE(BM_FarPointAgainstOneMetre, satin_fill_open_outline,
                  "design_satin_fill_open_outline_point_10m_away.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_FarPointAgainstOneMetre, circular_fill, "design_circular_fill_point_10m_away.tlvds")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The design with each object's repeated extra subpaths given once.
objects::ObjectList with_repeats_dropped(objects::ObjectList list) {
  const auto same = [](const objects::Subpath& a, const objects::Subpath& b) {
    return a.segments.size() == b.segments.size() &&
           std::memcmp(a.segments.data(), b.segments.data(), a.segments.size() * sizeof(a.segments[0])) == 0;
  };
  for (auto& o : list.objects) {
    std::vector<objects::Subpath> kept;
    for (auto& sp : o.subpaths)
      if (std::none_of(kept.begin(), kept.end(), [&](const objects::Subpath& k) { return same(k, sp); }))
        kept.push_back(std::move(sp));
    o.subpaths = std::move(kept);
  }
  return list;
}

// The median of three runs of `work`, in milliseconds.
template <class Work>
double median_ms(const Work& work) {
  double t[3];
  for (double& v : t) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    v = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  std::sort(std::begin(t), std::end(t));
  return t[1];
}

struct PanelCost {
  double outline_thumbnails_ms = 0.0;  // before the stitches are in
  double stitch_thumbnails_ms = 0.0;
  double first_frame_ms = 0.0;
  double longest_frame_ms = 0.0;  // of the frames until the stitches are in
};

// The side panel's thumbnails of every object (of their outlines, as the
// first frame draws them, and of their stitches once sewn), and the frames
// of the assembled editor without a window on the design, slow objects
// stitched on the pool as in the window: the first frame, and the longest
// until every object's stitches are in.
PanelCost panel_cost(const objects::ObjectList& design) {
  PanelCost cost;
  const auto thumbnails = [](const objects::ObjectList& list) {
    for (const auto& o : list.objects) {
      const objects::DesignObject* one[] = {&o};
      benchmark::DoNotOptimize(ui_side_panel::render_thumbnail(ui_side_panel::thumbnail_color(o), one));
    }
  };
  objects::ObjectList bare = design;
  for (auto& o : bare.objects) o.stitches.clear();
  cost.outline_thumbnails_ms = median_ms([&] { thumbnails(bare); });
  objects::ObjectList sewn = design;
  for (auto& o : sewn.objects) o.stale = true;
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(sewn, cache, costs, false, nullptr);
  cost.stitch_thumbnails_ms = median_ms([&] { thumbnails(sewn); });

  // The editor's per-user files go where the frame benches put them.
  engine::App app;
  lib::assemble(app, lib::Mode::Headless);
  app.insert_resource(stitches::RestitchBudget{});
  app.set_clock(std::make_shared<engine::ManualClock>());
  app.insert_resource(terms::TermsState{terms::TERMS_VERSION, false, true});
  objects::ObjectList list = bare;
  for (auto& o : list.objects) o.stale = true;
  app.world().insert_resource(std::move(list));
  const auto timed = [&] {
    const auto t0 = std::chrono::steady_clock::now();
    app.update();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  cost.first_frame_ms = timed();
  cost.longest_frame_ms = cost.first_frame_ms;
  const auto sewn_all = [&] {
    const auto& objects = app.world().res<objects::ObjectList>().objects;
    return stitches::stitching_jobs(app.world()) == 0 &&
           std::all_of(objects.begin(), objects.end(), [](const auto& o) { return !o.stale; });
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!sewn_all() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cost.longest_frame_ms = std::max(cost.longest_frame_ms, timed());
  }
  for (int i = 0; i < 3; ++i) cost.longest_frame_ms = std::max(cost.longest_frame_ms, timed());
  return cost;
}

// A fill whose hole is given 30 times over, against the same design with
// the hole given once: the side panel's thumbnails and the first frame
// should cost at most twice as much ("*_ratio"). The design with its hole
// once is stitched inside its first frame (it is small enough); the other
// on the pool.
void BM_RepeatedHolePanelAndFirstFrame(benchmark::State& state) {
  const auto repeated = load("design_fill_hole_300_coincident_segments_x30.tlvds");
  if (!repeated) {
    state.SkipWithError("the design did not load");
    return;
  }
  const objects::ObjectList once = with_repeats_dropped(*repeated);
  PanelCost r, o;
  for (auto _ : state) {
    r = panel_cost(*repeated);
    o = panel_cost(once);
  }
  const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
  state.counters["outline_thumbnail_ms"] = r.outline_thumbnails_ms;
  state.counters["outline_thumbnail_ratio"] = ratio(r.outline_thumbnails_ms, o.outline_thumbnails_ms);
  state.counters["stitch_thumbnail_ms"] = r.stitch_thumbnails_ms;
  state.counters["stitch_thumbnail_ratio"] = ratio(r.stitch_thumbnails_ms, o.stitch_thumbnails_ms);
  state.counters["first_frame_ms"] = r.first_frame_ms;
  state.counters["first_frame_ratio"] = ratio(r.first_frame_ms, o.first_frame_ms);
  state.counters["longest_frame_ms"] = r.longest_frame_ms;
  state.counters["longest_frame_ratio"] = ratio(r.longest_frame_ms, o.longest_frame_ms);
}
BENCHMARK(BM_RepeatedHolePanelAndFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// The most memory the process held at once while `work` ran, above what it
// held before, in MB: the kernel's high-water mark of resident pages (reset
// first), which counts libwebp's own allocations as well as ours. Negative
// when the mark cannot be reset.
template <class Work>
double resident_peak_mb(const Work& work) {
  const auto status_kb = [](const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1.0;
    char line[256];
    double kb = -1.0;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, key, n) == 0) kb = std::atof(line + n);
    std::fclose(f);
    return kb;
  };
  std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
  if (!clear) return -1.0;
  const bool reset = std::fputs("5", clear) >= 0;
  if (std::fclose(clear) != 0 || !reset) return -1.0;
  const double before = status_kb("VmRSS:");
  work();
  return (status_kb("VmHWM:") - before) / 1024.0;
}

// A damaged lossless WebP whose header claims 16384 x 7812 pixels, read as
// a reference picture: refused, and the peak of memory taken on the way
// ("peak_MB", should stay under 64).
void BM_DamagedLosslessWebP(benchmark::State& state) {
  const auto path = std::filesystem::path(TOLVANE_SOURCE_DIR) / "tests/fixtures/hostile" /
                    "webp_lossless_claims_16384x7812_padded_16000B.webp";
  double peak = 0.0, heap = 0.0;
  bool refused = false;
  for (auto _ : state) {
    const std::int64_t before = bench_heap::live_bytes();
    bench_heap::reset_peak();
    peak = resident_peak_mb([&] { refused = !reference::load_picture(path).ok(); });
    heap = static_cast<double>(bench_heap::peak_bytes() - before) / double(1 << 20);
  }
  if (!refused) state.SkipWithError("the picture was not refused");
  state.counters["peak_MB"] = peak;
  state.counters["heap_MB"] = heap;
}
BENCHMARK(BM_DamagedLosslessWebP)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
