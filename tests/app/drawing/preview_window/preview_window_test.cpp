// The real application under a virtual X server: a design applied to the
// editor is stitched on its first frames and its stitches appear on the
// canvas in the thread colour over the object's area and nowhere else, a
// fill as a flat area in the Technical view; in the simulation view at a
// given position only the stitches up to it show.
// Needs a display (tests/scripts/preview_window.sh); skips without one.

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/lib/lib.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "support/model_fixtures.h"
#include "support/screenshot.h"

namespace {

using namespace screen_test;
using namespace std::chrono_literals;

constexpr float kWindowPxPerMm = 3.7795f;  // window pixels per mm at the start-up zoom

// A red zigzag band 8 mm wide along y = 0 from x = -30 to 30 mm, sewn
// first, behind a green filled square from (-10, 15) to (10, 35) mm.
objects::LoadedDesign red_band() {
  auto o = model_ops_test::object(1, {model_ops_test::poly({{-30, 0}, {30, 0}}, false)});
  objects::StitchStyle::Zigzag z;
  z.width_mm = 8.0f;
  o.stitch_style = z;
  o.thread_color = {255, 0, 0};
  objects::prepare_loaded_object(o);
  auto square = model_ops_test::object(2, {model_ops_test::square(-10, 15, 20)});
  square.stitch_style = objects::StitchStyle::Fill{};
  square.thread_color = {0, 255, 0};
  objects::prepare_loaded_object(square);
  objects::LoadedDesign d;
  d.objects.push_back(std::move(square));
  d.objects.push_back(std::move(o));
  return d;
}

// The thread (255, 0, 0) shaded flat (its tips at 0.62), not the red axis of
// the grid.
bool red(const Rgb& c) { return c[0] > 140 && c[1] < 20 && c[2] < 20; }
bool green(const Rgb& c) { return c[1] > 245 && c[0] < 20 && c[2] < 20; }

// Green pixels in the middle of the square (a 12 mm box about (0, 25) mm).
int green_in_square(const Shot& s) {
  int n = 0;
  for (int y = int(360 - 31 * kWindowPxPerMm); y < int(360 - 19 * kWindowPxPerMm); ++y)
    for (int x = int(640 - 6 * kWindowPxPerMm); x < int(640 + 6 * kWindowPxPerMm); ++x) n += green(s.at(x, y));
  return n;
}

// Red pixels inside and outside the window box of x0..x1, y0..y1 (mm).
struct RedCount {
  int inside = 0, outside = 0;
};
RedCount count_red(const Shot& s, float x0, float y0, float x1, float y1) {
  RedCount n;
  // The canvas ends where the 384-point side panel begins; the bottom 100
  // rows hold the playback bar, whose timeline shows the thread colours.
  for (int y = 0; y < s.h - 100; ++y)
    for (int x = 0; x < std::min(s.w, 1280 - 384); ++x) {
      if (!red(s.at(x, y))) continue;
      const float mx = (float(x) + 0.5f - 640.0f) / kWindowPxPerMm, my = (360.0f - float(y) - 0.5f) / kWindowPxPerMm;
      (mx >= x0 && mx <= x1 && my >= y0 && my <= y1 ? n.inside : n.outside)++;
    }
  return n;
}

struct Probe {
  std::atomic<int> frames{0};
  std::atomic<int> phase{0};  // 1: simulate up to half the stitches
  std::atomic<bool> stitched{false};
  std::atomic<bool> simulating{false};
  std::atomic<bool> quit{false};
};

TEST(PreviewWindow, AppliedDesignShowsItsStitchesAndTheSimulationCutsThemOff) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.world().res_mut<objects::ObjectList>()->apply_design(red_band());
  // Thread 1.5 mm wide without the texture and lighting, so only the thread's
  // own colour shows.
  app.world().res_mut<objects::DisplaySettings>()->thread_thickness_mm = 1.5f;
  app.world().res_mut<objects::LightingSettings>()->lighting_enabled = false;
  app.world().res_mut<objects::ThreadTextureSettings>()->enabled = false;

  Probe probe;
  app.add_systems(engine::Schedule::Last, engine::system("test::probe", [&probe](engine::Ctx& ctx) {
                    ++probe.frames;
                    // The driver thread changes what is shown between frames: the
                    // loop keeps drawing rather than sleep until input.
                    ctx.write(engine::RequestRedraw{});
                    const auto& list = ctx.res<objects::ObjectList>();
                    probe.stitched = list.objects.size() == 2 && !list.objects[1].stale &&
                                     list.objects[1].stitches.size() > 50;
                    if (probe.phase == 1 && !probe.simulating) {
                      auto view = ctx.res_mut<objects::ViewSettings>();
                      view->view_mode = objects::ViewMode::Simulation;
                      view->sim_position = list.objects[1].stitches.size() / 2;
                      probe.simulating = true;
                    }
                    if (probe.simulating) ctx.write(engine::RequestRedraw{});
                    if (probe.quit) ctx.write(engine::AppExit{});
                  }));

  screen_test::Findings findings(probe.quit);
  std::thread driver([&] {
    if (!wait_until([&] { return probe.frames >= 3 && probe.stitched; }, 60000ms)) {
      findings.add("the design was not stitched");
      probe.quit = true;
      return;
    }
    const std::string wid = own_window_id();
    std::this_thread::sleep_for(700ms);
    const Shot s = screenshot(wid);
    findings.check(s.ok(), "screenshot");
    if (s.ok()) {
      // The band: 8 mm wide, plus half the thread width and a pixel.
      const auto all = count_red(s, -31.5f, -5.5f, 31.5f, 5.5f);
      findings.check(all.inside > 1500, "red pixels over the band: " + std::to_string(all.inside));
      findings.check(all.outside == 0, "red pixels outside the band: " + std::to_string(all.outside));
      // Both ends are sewn.
      const auto left = count_red(s, -31.5f, -5.5f, -20.0f, 5.5f);
      const auto right = count_red(s, 20.0f, -5.5f, 31.5f, 5.5f);
      findings.check(left.inside > 200 && right.inside > 200,
            "red at both ends: " + std::to_string(left.inside) + ", " + std::to_string(right.inside));
      // The Technical view shows the fill as a flat area in its colour.
      const int g = green_in_square(s);
      findings.check(g > 1500, "green fill area: " + std::to_string(g));
    }
    probe.phase = 1;
    wait_until([&] { return probe.simulating.load(); }, 5000ms);
    std::this_thread::sleep_for(700ms);
    const Shot h = screenshot(wid);
    findings.check(h.ok(), "screenshot in the simulation view");
    if (h.ok()) {
      // Half the stitches of a band sewn from one end: one end shows, the
      // other does not.
      const auto left = count_red(h, -31.5f, -5.5f, -20.0f, 5.5f);
      const auto right = count_red(h, 20.0f, -5.5f, 31.5f, 5.5f);
      findings.check((left.inside > 200) != (right.inside > 200),
            "one end only at half the stitches: " + std::to_string(left.inside) + ", " + std::to_string(right.inside));
      const auto all = count_red(h, -31.5f, -5.5f, 31.5f, 5.5f);
      findings.check(all.outside == 0, "nothing outside the band");
      // The square is sewn after the band and its flat fill belongs to the
      // Technical view: nothing of it shows yet.
      findings.check(green_in_square(h) == 0, "no green at half the band: " + std::to_string(green_in_square(h)));
    }
    probe.quit = true;
  });
  app.run();
  driver.join();
  findings.report();
}

}  // namespace
