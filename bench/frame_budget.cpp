// What a frame and a click cost on large designs: the assembled editor run
// headless with thousands of fills and millions of manual points, the undo
// history's check after a click and after a one-point edit, the memory its
// steps hold, and the node operations that work on many selected nodes.
// Frame times are reported as medians (counter "median_ms") and the longest
// frame ("longest_ms"); "cpu_ms" is the process CPU time of a frame (every
// thread), which is what an idle editor costs the machine. The cases named
// "Longest" follow work that may not wait inside a frame (meshing a large
// fill, tracing in the satin window, the wizard's outline overlay, a long
// paste into the QR window) to its end and report the longest frame on the
// way.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <thread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "algo/convert_image/types.h"
#include "algo/stitches/regen.h"
#include "app/generators/convert_image/state.h"
#include "app/shell/file_dialog/chooser.h"
#include "app/shell/gui/widgets.h"
#include "app/drawing/preview/fill_mesh.h"
#include "app/generators/qr/qr.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "app/shell/lines/lines.h"
#include "app/document/stitches/plugin.h"
#include "bench/heap_count.h"
#include "app/lib/lib.h"
#include "app/document/pointer/pointer.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/platform_headless.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/window.h"
#include "files/history/history.h"
#include "model/bezier/drag.h"
#include "model/bezier/edit.h"
#include "model/objects/node_ops.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/reference/reference.h"
#include "model/terms/terms.h"
#include "model/tools/active_tool.h"

namespace {

using objects::CubicSegment;
using objects::StitchStyle;
using objects::Subpath;
using objects::Vec2;

// The editor writes its per-user files under APPDATA: a folder of this
// program's own, removed at the end.
struct BenchAppData {
  std::filesystem::path dir;
  BenchAppData() {
    dir = std::filesystem::temp_directory_path() / ("tolvane-bench-" + std::to_string(::getpid()));
    ::setenv("APPDATA", dir.c_str(), 1);
  }
  ~BenchAppData() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
const BenchAppData g_app_data;

CubicSegment line(Vec2 a, Vec2 b) { return {a, a + (b - a) / 3.0f, a + (b - a) * (2.0f / 3.0f), b}; }

Subpath square(float x, float y, float side) {
  Subpath s;
  const Vec2 c[5] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
  for (int i = 0; i < 4; ++i) s.segments.push_back(line(c[i], c[i + 1]));
  s.closed = true;
  return s;
}

// A closed polygon of n nodes round a circle.
Subpath ring_path(std::size_t n, float r) {
  Subpath s;
  std::vector<Vec2> pts(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float a = 6.2831853f * float(i) / float(n);
    pts[i] = {r * std::cos(a), r * std::sin(a)};
  }
  for (std::size_t i = 0; i < n; ++i) s.segments.push_back(line(pts[i], pts[(i + 1) % n]));
  s.closed = true;
  return s;
}

// `fills` squares of 4 mm in a grid and `points` manual points in objects
// of at most 500,000, every object stitched, everything selected.
objects::ObjectList large_design(std::size_t fills, std::size_t points) {
  objects::ObjectList list;
  std::uint32_t id = 1;
  const std::size_t side = std::max<std::size_t>(1, std::size_t(std::sqrt(double(fills))));
  for (std::size_t i = 0; i < fills; ++i) {
    auto o = objects::new_object(id++, "Fill");
    o.stitch_style = StitchStyle::Fill{};
    o.subpaths = {square(float(i % side) * 5.0f - 200.0f, float(i / side) * 5.0f - 200.0f, 4.0f)};
    o.thread_color = objects::Rgb{std::uint8_t(40 + (i / 50) % 200), 90, 160};
    o.stale = true;
    list.objects.push_back(std::move(o));
  }
  for (std::size_t done = 0; done < points;) {
    const std::size_t n = std::min<std::size_t>(500000, points - done);
    auto o = objects::new_object(id++, "Manual");
    o.stitch_style = StitchStyle::Manual{};
    o.manual_points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      const float t = float(k) * 0.001f;
      o.manual_points.push_back({std::fmod(t, 150.0f) - 75.0f, float(k % 3) + float(done / 500000) * 4.0f, false});
    }
    o.stale = true;
    list.objects.push_back(std::move(o));
    done += n;
  }
  list.next_id = id;
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(list, cache, costs, false, nullptr);
  for (const auto& o : list.objects) list.selected.push_back(o.id);
  return list;
}

double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double longest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// The assembled editor without a window, on a manual clock.
struct HeadlessEditor {
  engine::App app;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::int64_t ms = 0;

  explicit HeadlessEditor(objects::ObjectList list, ui_side_panel::LayerPanelTab tab) {
    lib::assemble(app, lib::Mode::Headless);
    app.set_clock(clock);
    // The terms of use taken as accepted: their dialog would hold every
    // click and key.
    app.insert_resource(terms::TermsState{terms::TERMS_VERSION, false, true});
    app.world().insert_resource(std::move(list));
    app.world().insert_resource(tab);
    // The first frames build the meshes, thumbnails and the history's
    // baseline; the design then stays as it is.
    for (int i = 0; i < 6; ++i) frame();
  }
  engine::Entity window() { return *engine::primary_window(app.world()); }
  void frame() {
    ms += 16;
    clock->set(std::chrono::milliseconds(ms));
    app.update();
  }
  template <class R>
  R& res() {
    return app.world().res_mut<R>().bypass_change_detection();
  }
  void cursor(engine::Vec2 at) { engine::headless::send(app, engine::CursorMoved{window(), at, std::nullopt}); }
  void button(engine::ButtonState state) {
    engine::headless::send(app, engine::MouseButtonInput{engine::MouseButton::Left, state, window()});
  }
  void key(engine::KeyCode code, engine::ButtonState state) {
    engine::KeyboardInput k;
    k.key_code = code;
    k.state = state;
    k.window = window();
    engine::headless::send(app, k);
  }
  // One frame's wall time in milliseconds.
  double timed_frame() {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  // Frames (a millisecond apart in real time, so pooled work goes on) until
  // `done` holds or `limit` passed: the wall time of each. Whether it held.
  template <class Done>
  bool frames_until(Done done, std::vector<double>& wall, std::chrono::seconds limit = std::chrono::seconds(600)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      wall.push_back(timed_frame());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 3; ++i) wall.push_back(timed_frame());
    return true;
  }
  // A click of the window's item recorded under `label`.
  bool click_item(const char* id, const char* label, std::vector<double>& wall) {
    const auto r = gui::item_rect(id, label);
    if (!r) return false;
    cursor({r->centre_x(), r->centre_y()});
    wall.push_back(timed_frame());
    button(engine::ButtonState::Pressed);
    wall.push_back(timed_frame());
    button(engine::ButtonState::Released);
    wall.push_back(timed_frame());
    return true;
  }
};

void report_longest(benchmark::State& state, const std::vector<double>& wall) {
  state.counters["longest_ms"] = longest(wall);
  state.counters["median_ms"] = median(wall);
  state.counters["frames"] = double(wall.size());
  state.counters["longest_at"] = wall.empty() ? 0.0 : double(std::max_element(wall.begin(), wall.end()) - wall.begin());
}

// A fill of 5,000 dashes of 2 x 0.5 mm, in 50 rows of 100, stitched.
objects::ObjectList dashed_fill() {
  objects::ObjectList list;
  auto o = objects::new_object(1, "Dashes");
  o.stitch_style = StitchStyle::Fill{};
  for (int k = 0; k < 5000; ++k) {
    Subpath d;
    const float x = float(k % 100) * 3.0f - 150.0f, y = float(k / 100) * 2.0f - 50.0f;
    const Vec2 c[5] = {{x, y}, {x + 2.0f, y}, {x + 2.0f, y + 0.5f}, {x, y + 0.5f}, {x, y}};
    for (int i = 0; i < 4; ++i) d.segments.push_back(line(c[i], c[i + 1]));
    d.closed = true;
    o.subpaths.push_back(std::move(d));
  }
  o.stale = true;
  list.objects.push_back(std::move(o));
  list.next_id = 2;
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(list, cache, costs, false, nullptr);
  return list;
}

// The Technical view turned on over the 5,000-dash fill: frames until its
// mesh shows.
void BM_FrameLongest_TechnicalMesh5000Dashes(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessEditor editor(dashed_fill(), ui_side_panel::LayerPanelTab::Stitches);
    editor.res<objects::ViewSettings>().view_mode = objects::ViewMode::Technical;
    editor.app.world().res_mut<objects::ViewSettings>().set_changed();
    std::vector<double> wall;
    const bool shown = editor.frames_until(
        [&] { return !editor.app.world().query<const preview::ObjectMesh>().entities().empty(); }, wall);
    if (!shown) state.SkipWithError("the fill's mesh never showed");
    report_longest(state, wall);
    // What one frame spent when the mesh was built inside it.
    const auto& dashes = editor.res<objects::ObjectList>().objects[0];
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(preview::build_fill_mesh(dashes.subpaths, objects::FillRule::NonZero));
    state.counters["in_one_frame_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(longest(wall) / 1e3);
  }
}
BENCHMARK(BM_FrameLongest_TechnicalMesh5000Dashes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A closed band of width w along the points of a centre line.
Subpath band(const std::vector<Vec2>& centre, float w) {
  std::vector<Vec2> left, right;
  for (std::size_t i = 0; i < centre.size(); ++i) {
    const Vec2 a = centre[i == 0 ? 0 : i - 1], b = centre[i + 1 < centre.size() ? i + 1 : i];
    const Vec2 d = b - a;
    const float len = std::max(std::sqrt(d.x * d.x + d.y * d.y), 1e-6f);
    const Vec2 n{-d.y / len * w / 2.0f, d.x / len * w / 2.0f};
    left.push_back(centre[i] + n);
    right.push_back(centre[i] - n);
  }
  std::vector<Vec2> ring = left;
  ring.insert(ring.end(), right.rbegin(), right.rend());
  Subpath s;
  for (std::size_t i = 0; i < ring.size(); ++i) s.segments.push_back(line(ring[i], ring[(i + 1) % ring.size()]));
  s.closed = true;
  return s;
}

// An "S" 150 mm tall drawn 16 mm wide: the upper bowl counter-clockwise
// from its end at the upper right to the middle, the lower one clockwise
// from there to its end at the lower left.
objects::ObjectList letter_s() {
  std::vector<Vec2> centre;
  constexpr float kDeg = 3.14159265f / 180.0f, r = 33.5f;
  for (int k = 0; k <= 120; ++k) {
    const float a = (30.0f + 240.0f * float(k) / 120.0f) * kDeg;
    centre.push_back({r * std::cos(a), r + r * std::sin(a)});
  }
  for (int k = 1; k <= 120; ++k) {
    const float a = (90.0f - 240.0f * float(k) / 120.0f) * kDeg;
    centre.push_back({r * std::cos(a), -r + r * std::sin(a)});
  }
  objects::ObjectList list;
  auto o = objects::new_object(1, "S");
  o.stitch_style = StitchStyle::Fill{};
  o.subpaths = {band(centre, 16.0f)};
  o.stale = true;
  list.objects.push_back(std::move(o));
  list.next_id = 2;
  list.selected = {1};
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(list, cache, costs, false, nullptr);
  return list;
}

// "Trace 1 section" pressed in the satin conversion window over a 150 mm S:
// frames until its column shows.
void BM_FrameLongest_SatinTraceS150(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessEditor editor(letter_s(), ui_side_panel::LayerPanelTab::Stitches);
    editor.app.world().write_message(satin_modal::SatinConvertRequest{});
    for (int i = 0; i < 4; ++i) editor.frame();
    auto& s = editor.res<satin_modal::SatinConvertState>();
    std::vector<double> wall;
    if (!s.open || !editor.click_item("satin_modal", "Trace 1 section", wall)) {
      state.SkipWithError("the window shows no \"Trace 1 section\"");
      return;
    }
    if (!editor.frames_until([&] { return s.rung_step && !s.tracing && !s.columns.empty(); }, wall))
      state.SkipWithError("the S was never traced");
    report_longest(state, wall);
    state.counters["columns"] = double(s.ordered_rails.size());
    // What one frame spent when the button traced at once.
    satin_modal::SatinConvertState at_once = s;
    satin_modal::back_to_knife(at_once);
    const auto t0 = std::chrono::steady_clock::now();
    satin_modal::enter_rung_step(at_once);
    state.counters["in_one_frame_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(longest(wall) / 1e3);
  }
}
BENCHMARK(BM_FrameLongest_SatinTraceS150)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The picture wizard on its Stitching step with the trace of a 3000 x 3000
// noise picture in two colours at "Smallest feature" 0: frames until the
// overlay of the pane's view is built and drawn whole (or 200 frames), after the trace
// landed off the frame.
void BM_FrameLongest_WizardOverlayNoise3000(benchmark::State& state) {
  using namespace convert_image;
  constexpr std::uint32_t kSide = 3000;
  RgbaImage noise;
  noise.width = noise.height = kSide;
  noise.pixels.resize(std::size_t(kSide) * kSide * 4);
  std::uint64_t x = 0x9e3779b97f4a7c15ull;
  for (std::size_t p = 0; p < std::size_t(kSide) * kSide; ++p) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const std::uint8_t v = (x >> 33) & 1 ? 255 : 0;
    noise.pixels[p * 4] = noise.pixels[p * 4 + 1] = noise.pixels[p * 4 + 2] = v;
    noise.pixels[p * 4 + 3] = 255;
  }
  // The wizard's own pipeline, run outside the editor until the trace is in.
  ConvertImageState s;
  Instant now = Clock::now();
  open_picture(s, std::move(noise), std::nullopt, now);
  s.smallest_feature_mm = 0.0f;
  auto settle = [&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    do {
      now += kDebounce;
      run_pipeline(s, now);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while ((s.regrid_pending || s.assign_pending || s.cleanup_pending || s.trace_pending || s.regrid_due ||
              s.assign_due || s.cleanup_due || (s.trace_due && s.step == WizardStep::Stitching)) &&
             std::chrono::steady_clock::now() < give_up);
  };
  settle();
  add_palette_colour(s, {0, 0, 0}, now);
  add_palette_colour(s, {255, 255, 255}, now);
  settle();
  go_to_step(s, WizardStep::Stitching, now);
  settle();
  if (!s.trace) {
    state.SkipWithError("the noise was never traced");
    return;
  }
  const double outlines = double(s.trace->outlines.size());
  // A lower bound of what every frame spent when the pane mapped each
  // point of each outline to the screen.
  double mapped_ms = 0.0;
  {
    std::vector<std::pair<float, float>> points;
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& line : s.trace->outlines) {
      points.clear();
      for (const OutlinePoint& p : line) points.emplace_back(10.0f + p.x * 0.2f, 10.0f + p.y * 0.2f);
      benchmark::DoNotOptimize(points.data());
    }
    mapped_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  for (auto _ : state) {
    HeadlessEditor editor(objects::ObjectList{}, ui_side_panel::LayerPanelTab::Stitches);
    editor.app.world().insert_resource(std::move(s));
    std::vector<double> wall;
    int frames = 0;
    editor.frames_until(
        [&] {
          const auto& now_state = editor.res<ConvertImageState>();
          return (now_state.outline_view.complete() && !now_state.overlay_cut && frames > 3) || ++frames > 200;
        },
        wall);
    report_longest(state, wall);
    state.counters["outlines"] = outlines;
    state.counters["in_every_frame_ms"] = mapped_ms;
    state.SetIterationTime(longest(wall) / 1e3);
  }
}
BENCHMARK(BM_FrameLongest_WizardOverlayNoise3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The in-window file chooser opened on a folder of 100,000 files: frames
// until every entry is listed, and the longest of them.
void BM_FrameLongest_Chooser100000Files(benchmark::State& state) {
  const std::filesystem::path folder = g_app_data.dir / "many";
  std::filesystem::create_directories(folder);
  constexpr int kFiles = 100000;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = (folder / ("design-" + std::to_string(i * 7919 % kFiles) + ".tlvds")).string();
    if (FILE* f = std::fopen(name.c_str(), "w")) std::fclose(f);
  }
  for (auto _ : state) {
    HeadlessEditor editor(objects::ObjectList{}, ui_side_panel::LayerPanelTab::Stitches);
    file_dialog::post_chooser_request({file_dialog::ChooserMode::Open, "bench.chooser", {"Tolvane design", {"tlvds"}},
                                       {}, folder});
    std::vector<double> wall;
    const auto t0 = std::chrono::steady_clock::now();
    while (!file_dialog::chooser_progress().complete || wall.empty()) {
      wall.push_back(editor.timed_frame());
      if (std::chrono::steady_clock::now() - t0 > std::chrono::minutes(2)) break;
      // The reading thread wakes the loop as slices arrive.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    wall.push_back(editor.timed_frame());
    const auto progress = file_dialog::chooser_progress();
    if (progress.rows != static_cast<std::size_t>(kFiles)) state.SkipWithError("the chooser did not list every file");
    report_longest(state, wall);
    state.SetIterationTime(longest(wall) / 1e3);
    // Escape leaves the chooser.
    editor.key(engine::KeyCode::Escape, engine::ButtonState::Pressed);
    editor.frame();
    editor.key(engine::KeyCode::Escape, engine::ButtonState::Released);
    editor.frame();
  }
}
BENCHMARK(BM_FrameLongest_Chooser100000Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,300 characters pasted into the QR window's text field, then frames
// with the window open.
void BM_FrameLongest_QrPaste1300(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessEditor editor(objects::ObjectList{}, ui_side_panel::LayerPanelTab::Stitches);
    editor.app.world().write_message(qr::GenerateQrRequest{});
    for (int i = 0; i < 4; ++i) editor.frame();
    std::vector<double> wall;
    const auto field = gui::item_rect("qr", "Content");
    if (!field) {
      state.SkipWithError("the QR window shows no text field");
      return;
    }
    editor.cursor({field->centre_x(), field->centre_y()});
    editor.frame();
    editor.button(engine::ButtonState::Pressed);
    editor.frame();
    editor.button(engine::ButtonState::Released);
    editor.frame();
    // The paste arrives as text in one frame.
    std::string text;
    for (int k = 0; k < 1300; ++k) text += char('a' + k % 26);
    engine::KeyboardInput k;
    k.key_code = engine::KeyCode::Unidentified;
    k.text = text;
    k.window = editor.window();
    engine::headless::send(editor.app, k);
    for (int i = 0; i < 60; ++i) wall.push_back(editor.timed_frame());
    const auto& qs = editor.res<qr::QrState>();
    if (qs.settings.text.size() < 1300) state.SkipWithError("the paste did not reach the field");
    report_longest(state, wall);
    // What every frame spent when the window encoded its text each frame.
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(qr::encode_text(qs.settings.text, qs.settings.ec_level));
    state.counters["in_every_frame_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(longest(wall) / 1e3);
  }
}
BENCHMARK(BM_FrameLongest_QrPaste1300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Frames in which nothing changes, with the Technical view and every object
// selected, on the Colours tab: wall time and CPU time per frame.
void run_still_frames(benchmark::State& state, std::size_t fills, std::size_t points) {
  HeadlessEditor editor(large_design(fills, points), ui_side_panel::LayerPanelTab::Colours);
  editor.res<objects::ViewSettings>().view_mode = objects::ViewMode::Technical;
  editor.frame();
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = process_cpu_ms();
    editor.frame();
    const double c1 = process_cpu_ms();
    const double w = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    wall.push_back(w);
    cpu.push_back(c1 - c0);
    state.SetIterationTime(w / 1e3);
  }
  state.counters["median_ms"] = median(wall);
  state.counters["longest_ms"] = longest(wall);
  state.counters["cpu_ms"] = median(cpu);
  state.counters["objects"] = double(editor.res<objects::ObjectList>().objects.size());
}

void BM_FrameStill_8000Fills_2MPoints(benchmark::State& s) { run_still_frames(s, 8000, 2000000); }
void BM_FrameIdle_5000Objects(benchmark::State& s) { run_still_frames(s, 5000, 0); }
// Growth of the still frame with the design's size.
void BM_FrameStill_Scaled(benchmark::State& s) {
  run_still_frames(s, std::size_t(2000 * s.range(0)), std::size_t(500000 * s.range(0)));
}

BENCHMARK(BM_FrameStill_8000Fills_2MPoints)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FrameIdle_5000Objects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_FrameStill_Scaled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->DenseRange(1, 4);

// The arrow-key nudge of everything in a design of one machine file's
// 500,000 stitches: the frame of the key press, with the history's commit.
void BM_NudgeMachineFile500k(benchmark::State& state) {
  HeadlessEditor editor(large_design(0, 500000), ui_side_panel::LayerPanelTab::Stitches);
  std::vector<double> wall;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    editor.key(engine::KeyCode::ArrowRight, engine::ButtonState::Pressed);
    editor.frame();
    const double w = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    editor.key(engine::KeyCode::ArrowRight, engine::ButtonState::Released);
    editor.frame();
    wall.push_back(w);
    state.SetIterationTime(w / 1e3);
  }
  state.counters["median_ms"] = median(wall);
}
BENCHMARK(BM_NudgeMachineFile500k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Dragging every node of a closed path of 16,000 nodes with the Edit tool:
// the frames while the pointer moves, each with the drag's edit of the
// path and its redraw.
void BM_DragNodes16000(benchmark::State& state) {
  constexpr std::size_t kNodes = 16000;
  objects::ObjectList list;
  auto o = objects::new_object(1, "Path");
  o.subpaths = {ring_path(kNodes, 20.0f)};
  list.objects.push_back(std::move(o));
  list.next_id = 2;
  list.selected = {1};
  for (std::uint64_t k = 0; k < kNodes; ++k) list.node_selection.emplace_back(0, k);
  HeadlessEditor editor(std::move(list), ui_side_panel::LayerPanelTab::Stitches);
  editor.app.world().res_mut<tools::ActiveTool>().get_mut() = tools::ActiveTool::Edit;
  editor.frame();
  // Where design millimetres land on the screen: read off two pointer
  // positions.
  auto world_at = [&](engine::Vec2 screen) {
    editor.cursor(screen);
    editor.frame();
    return editor.app.world().res<pointer::CanvasPointer>().world;
  };
  const engine::Vec2 s0{300, 300}, s1{400, 400};
  const auto w0 = world_at(s0), w1 = world_at(s1);
  if (!w0 || !w1 || w1->x == w0->x || w1->y == w0->y) {
    state.SkipWithError("the pointer did not reach the canvas");
    return;
  }
  const float sx = (s1.x - s0.x) / (w1->x - w0->x), sy = (s1.y - s0.y) / (w1->y - w0->y);
  const Vec2 node = editor.res<objects::ObjectList>().objects[0].subpaths[0].segments[0].p0;
  engine::Vec2 at{s0.x + (node.x - w0->x) * sx, s0.y + (node.y - w0->y) * sy};
  editor.cursor(at);
  editor.frame();
  editor.button(engine::ButtonState::Pressed);
  editor.frame();
  // Past the drag threshold before the frames are counted.
  for (int i = 0; i < 4; ++i) {
    at.x += 4.0f;
    editor.cursor(at);
    editor.frame();
  }
  std::vector<double> wall;
  for (auto _ : state) {
    at.x += 1.0f;
    at.y += (wall.size() % 2 == 0) ? 1.0f : -1.0f;
    const auto t0 = std::chrono::steady_clock::now();
    editor.cursor(at);
    editor.frame();
    const double w = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    wall.push_back(w);
    state.SetIterationTime(w / 1e3);
  }
  editor.button(engine::ButtonState::Released);
  editor.frame();
  const Vec2 moved = editor.res<objects::ObjectList>().objects[0].subpaths[0].segments[0].p0;
  if (!(moved.x > node.x + 1.0f)) state.SkipWithError("the nodes did not follow the pointer");
  state.counters["median_ms"] = median(wall);
}
BENCHMARK(BM_DragNodes16000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The undo history's check on the large design: after a click that only
// changed the selection, and after one manual point moved.
void run_history_check(benchmark::State& state, bool edit_point) {
  objects::ObjectList list = large_design(8000, 2000000);
  reference::ReferenceImageList refs;
  history::History h;
  h.baseline = history::take_snapshot(list, refs, h.kept);
  objects::DesignObject& manual = list.objects.back();
  std::size_t round = 0;
  for (auto _ : state) {
    if (edit_point)
      manual.manual_points[round % manual.manual_points.size()].x += 0.25f;
    else
      list.selected.assign(1, list.objects[round % list.objects.size()].id);
    ++round;
    const bool committed = history::commit_if_changed(h, list, refs);
    if (committed != edit_point) state.SkipWithError("the check did not see what changed");
  }
}
void BM_HistoryCheck_SelectionOnly(benchmark::State& s) { run_history_check(s, false); }
void BM_HistoryCheck_OnePointEdit(benchmark::State& s) { run_history_check(s, true); }
BENCHMARK(BM_HistoryCheck_SelectionOnly)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HistoryCheck_OnePointEdit)->Unit(benchmark::kMillisecond)->Iterations(20);

// The grid of the memory measurement (bench/big_designs.py grid): n objects
// 6 mm apart, every second a parallel-row fill of a square 2 to 5 mm across
// with rows 0.4 mm apart, every fourth a running line, every fourth a 2 mm
// zigzag; none stitched yet.
objects::ObjectList mixed_grid(std::size_t n) {
  objects::ObjectList list;
  const std::size_t side = std::max<std::size_t>(1, std::size_t(std::ceil(std::sqrt(double(n)))));
  for (std::size_t i = 0; i < n; ++i) {
    const float x = float(i % side) * 6.0f - float(side) * 3.0f, y = float(i / side) * 6.0f - float(side) * 3.0f;
    auto o = objects::new_object(std::uint32_t(i + 1), "Object");
    o.thread_color = objects::Rgb{std::uint8_t(40 + (i * 7) % 200), std::uint8_t(90 + (i * 3) % 120), 160};
    if (i % 2 == 0) {
      StitchStyle::Fill fill;
      objects::FillAlgorithm::Parallel rows;
      rows.spacing_mm = 0.4f;
      rows.angle_deg = 30.0f;
      fill.algorithm = rows;
      o.stitch_style = fill;
      o.subpaths = {square(x, y, 2.0f + 3.0f * float((i * 37) % 100) / 99.0f)};
    } else {
      Subpath s;
      s.segments.push_back(line({x, y + 2.0f}, {x + 5.0f, y + (i % 4 == 1 ? 3.0f : 2.0f)}));
      if (i % 4 == 1) {
        StitchStyle::Running run;
        run.spacing_mm = 2.5f;
        o.stitch_style = run;
      } else {
        StitchStyle::Zigzag zigzag;
        zigzag.spacing_mm = 0.4f;
        zigzag.width_mm = 2.0f;
        o.stitch_style = zigzag;
      }
      o.subpaths = {std::move(s)};
    }
    o.stale = true;
    list.objects.push_back(std::move(o));
  }
  list.next_id = std::uint32_t(n + 1);
  return list;
}

// The heap the assembled editor holds per object once the grid is stitched
// and drawn (frames run until no object waits for stitches), at 2,000 to
// 8,000 objects: "bytes_per_object" in all, and of it the stitches
// ("stitch_bytes"), the ribbon layers' meshes ("mesh_bytes": without a window
// they stay in the heap; a GL renderer lets them go once uploaded) and the
// undo history's baseline and the rest ("other_bytes"). Should stay flat
// from 2,000 to 8,000 objects and small beside the stitches themselves.
void BM_EditorHeapPerObject(benchmark::State& state) {
  const std::size_t n = 2000 * std::size_t(state.range(0));
  double per_object = 0.0, stitch_bytes = 0.0, mesh_bytes = 0.0, stitches_each = 0.0;
  for (auto _ : state) {
    const std::int64_t before = bench_heap::live_bytes();
    HeadlessEditor editor(mixed_grid(n), ui_side_panel::LayerPanelTab::Colours);
    engine::World& world = editor.app.world();
    for (int i = 0; i < 2000; ++i) {
      const auto& list = world.res<objects::ObjectList>();
      const bool stale = std::any_of(list.objects.begin(), list.objects.end(), [](const auto& o) { return o.stale; });
      if (!stale && stitches::stitching_jobs(world) == 0) break;
      editor.frame();
      if (stale) ::usleep(2000);
    }
    for (int i = 0; i < 4; ++i) editor.frame();
    const std::int64_t held = bench_heap::live_bytes() - before;
    std::size_t st = 0, sb = 0;
    for (const auto& o : world.res<objects::ObjectList>().objects) {
      st += o.stitches.size();
      sb += o.stitches.capacity() * sizeof(o.stitches[0]) + o.runs.capacity() * sizeof(o.runs[0]) +
            o.color_blocks.capacity() * sizeof(o.color_blocks[0]);
    }
    std::size_t mb = 0;
    const auto& meshes = world.res<engine::Assets<engine::Mesh>>();
    for (const auto& [key, entry] : world.res<lines::Lines2d>().ribbon_meshes)
      if (const engine::Mesh* m = meshes.get(entry.mesh))
        mb += m->positions.capacity() * sizeof(m->positions[0]) + m->colors.capacity() * sizeof(m->colors[0]) +
              m->uvs.capacity() * sizeof(m->uvs[0]) + m->indices.capacity() * sizeof(m->indices[0]);
    per_object = double(held) / double(n);
    stitch_bytes = double(sb) / double(n);
    mesh_bytes = double(mb) / double(n);
    stitches_each = double(st) / double(n);
  }
  state.counters["bytes_per_object"] = per_object;
  state.counters["stitch_bytes"] = stitch_bytes;
  state.counters["mesh_bytes"] = mesh_bytes;
  state.counters["other_bytes"] = per_object - stitch_bytes - mesh_bytes;
  state.counters["stitches_per_object"] = stitches_each;
}
BENCHMARK(BM_EditorHeapPerObject)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(4);

// The bytes an object's stored members hold (stitch caches left out).
std::size_t stored_bytes(const objects::DesignObject& o) {
  std::size_t n = sizeof(o) + o.name.size() + o.manual_points.size() * sizeof(objects::ManualPoint);
  for (const Subpath& s : o.subpaths) n += sizeof(s) + s.segments.size() * sizeof(CubicSegment);
  return n;
}

// 100 undo steps, each one point moved: the bytes the history holds (every
// record counted once however many snapshots share it) against the
// design's own, at 1x to 4x the design.
void BM_HistoryMemory_100Steps(benchmark::State& state) {
  const std::size_t scale = std::size_t(state.range(0));
  objects::ObjectList list = large_design(2000 * scale, 500000 * scale);
  reference::ReferenceImageList refs;
  std::size_t design = 0;
  for (const auto& o : list.objects) design += stored_bytes(o);
  double growth = 0.0;
  for (auto _ : state) {
    history::History h;
    h.baseline = history::take_snapshot(list, refs, h.kept);
    objects::DesignObject& manual = list.objects.back();
    for (std::size_t k = 0; k < history::kMaxUndo; ++k) {
      manual.manual_points[k].y += 0.5f;
      history::commit_if_changed(h, list, refs);
    }
    // Every head and chunk of points counted once, however many records
    // and snapshots share it.
    std::unordered_set<const void*> seen;
    std::size_t held = 0;
    auto count = [&](const history::Snapshot& s) {
      for (const auto& r : s.objects) {
        if (seen.insert(r->head.get()).second) held += stored_bytes(*r->head);
        for (const auto& c : r->points)
          if (seen.insert(c.get()).second) held += c->size() * sizeof(objects::ManualPoint);
      }
    };
    for (const auto& s : h.undo_stack) count(s);
    if (h.baseline) count(*h.baseline);
    growth = double(held) / double(design);
  }
  state.counters["held_per_design"] = growth;
  state.counters["design_mb"] = double(design) / 1e6;
}
BENCHMARK(BM_HistoryMemory_100Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->DenseRange(1, 4);

// Inset/Outset of every node of a closed path of 4,000 nodes.
void BM_InsetOutset4000Nodes(benchmark::State& state) {
  objects::ObjectList list;
  auto o = objects::new_object(1, "Path");
  o.subpaths = {ring_path(4000, 80.0f)};
  list.objects.push_back(std::move(o));
  list.selected = {1};
  for (std::uint64_t k = 0; k < 4000; ++k) list.node_selection.emplace_back(0, k);
  for (auto _ : state) {
    objects::inset_selected_nodes(list, 0.1f);
    objects::inset_selected_nodes(list, -0.1f);
  }
}
BENCHMARK(BM_InsetOutset4000Nodes)->Unit(benchmark::kMillisecond);

// A rubber band over 60,000 manual points, with Shift, half of them
// selected before: press, drag and release with the Edit tool.
void BM_BoxSelect60000ManualPoints(benchmark::State& state) {
  objects::ObjectList list;
  auto o = objects::new_object(1, "Manual");
  o.stitch_style = StitchStyle::Manual{};
  for (std::size_t k = 0; k < 60000; ++k) o.manual_points.push_back({float(k % 300) * 0.3f, float(k / 300) * 0.3f, false});
  list.objects.push_back(std::move(o));
  list.selected = {1};
  std::vector<std::uint64_t> half;
  for (std::uint64_t k = 0; k < 60000; k += 2) half.push_back(k);
  objects::BoxSelectRect rect;
  bezier::AxisConstraint axis;
  objects::NodeTransformState box;
  for (auto _ : state) {
    list.selected_manual_points = half;
    bezier::EditDragState st;
    bezier::EditInput in;
    in.shift = true;
    in.threshold = 1.0f;
    in.p = {-5.0f, -5.0f};
    in.pressed = in.held = true;
    bezier::edit_tool_frame(list, st, {rect, axis, box}, in);
    in.pressed = false;
    in.p = {100.0f, 100.0f};
    bezier::edit_tool_frame(list, st, {rect, axis, box}, in);
    in.held = false;
    in.released = true;
    bezier::edit_tool_frame(list, st, {rect, axis, box}, in);
    if (list.selected_manual_points.size() != 60000) state.SkipWithError("the box did not select every point");
  }
}
BENCHMARK(BM_BoxSelect60000ManualPoints)->Unit(benchmark::kMillisecond);

}  // namespace
