// The real application in a window under a virtual X server: a design with
// one hoop (none active, as after loading) shows the surround colour, the
// fabric inside the frame, a dashed frame where the camera maths puts it,
// the grid and the top ruler's minus signs; one wheel notch zooms about the window centre; without
// input the loop sleeps: it draws no frame and asks for no redraw.
//
// The design is put in place through the model before the loop starts (as
// opening a file would replace the hoop list); the screen is read from
// outside with ImageMagick's import and the wheel turned with xdotool.
// Needs a display (tests/scripts/canvas_window.sh); skips without one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/document/canvas/canvas.h"
#include "app/lib/lib.h"
#include "engine/app.h"
#include "engine/tasks.h"
#include "engine/components.h"
#include "engine/platform.h"
#include "engine/render_camera.h"
#include "engine/render_color.h"
#include "engine/window.h"
#include "model/hoop/hoops.h"
#include "support/screenshot.h"

namespace {

using namespace screen_test;
using namespace std::chrono_literals;

// Whether the hoop's blue lies within `r` pixels of (x, y).
bool blue_near(const Shot& s, int x, int y, int r = 1) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const Rgb c = s.at(x + dx, y + dy);
      if (c[2] > 200 && c[0] < 60 && c[1] < 60) return true;
    }
  return false;
}

// Whether the label right of the top ruler's tick at window column `tick`
// starts with a minus sign: its leftmost dark columns are dark in one row
// only (a bar), where a digit's leftmost columns span several rows.
bool label_starts_with_bar(const Shot& s, int tick) {
  auto dark = [&](int x, int y) {
    const Rgb c = s.at(x, y);
    return int(c[0]) + c[1] + c[2] < 3 * 120;
  };
  constexpr int kTop = 20, kBottom = 34;  // the ruler's band below the menu bar
  int first = -1;
  for (int x = tick + 2; x <= tick + 14 && first < 0; ++x)
    for (int y = kTop; y <= kBottom; ++y)
      if (dark(x, y)) {
        first = x;
        break;
      }
  if (first < 0) return false;
  int rows = 0, row = -1;
  for (int y = kTop; y <= kBottom; ++y)
    if (dark(first, y)) {
      ++rows;
      row = y;
    }
  return rows == 1 && dark(first + 1, row);
}

// What the loop reports to the driver thread.
struct Probe {
  std::atomic<int> frames{0};
  std::atomic<int> redraws{0};
  std::atomic<float> scale{0};
  std::atomic<float> tx{0}, ty{0};
  std::atomic<bool> focused{false};
  std::atomic<bool> quit{false};
};

TEST(CanvasWindow, HoopGridWheelZoomAndIdlePacing) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  // One hoop of 100 x 80 mm about the origin, drawn in pure blue; loading
  // leaves no hoop active, so its frame is dashed.
  hoop::HoopFrame frame;
  frame.id = 1;
  frame.name = "Hoop 1";
  frame.width_mm = 100;
  frame.height_mm = 80;
  frame.color = {0, 0, 255};
  hoop::load_frames(*app.world().res_mut<hoop::Hoops>(), {frame});

  Probe probe;
  app.add_systems(engine::Schedule::Last, engine::system("test::probe", [&probe](engine::Ctx& ctx) {
                                            ++probe.frames;
                                            for (auto r = ctx.read<engine::RequestRedraw>(); r.next();) ++probe.redraws;
                                            auto cam = ctx.query<const engine::Transform, const engine::OrthographicProjection>()
                                                           .with<canvas::MainCamera>();
                                            if (auto one = cam.single()) {
                                              probe.scale = std::get<2>(*one).scale;
                                              probe.tx = std::get<1>(*one).translation.x;
                                              probe.ty = std::get<1>(*one).translation.y;
                                            }
                                            auto win = ctx.query<const engine::Window>().with<engine::PrimaryWindow>();
                                            if (auto w = win.single()) probe.focused = std::get<1>(*w).focused;
                                            if (probe.quit) ctx.write(engine::AppExit{});
                                          }).after("redraw::keep_drawing_after_input"));

  screen_test::Findings findings(probe.quit);
  // An idle loop sleeps until something wakes it: the end of the test wakes
  // it so that a frame sees the flag.
  std::optional<engine::LoopWake> wake;
  if (const auto* w = app.world().try_res<engine::LoopWake>()) wake = *w;
  const auto stop = [&] {
    probe.quit = true;
    if (wake) wake->wake();
  };
  std::thread driver([&] {
    std::string wid;
    if (!wait_until([&] { return probe.frames >= 3; }, 60000ms)) {
      findings.add("no frames");
      stop();
      return;
    }
    wid = own_window_id();
    std::this_thread::sleep_for(700ms);  // frames drawn after start-up settled

    const Shot s = screenshot(wid);
    findings.check(s.ok() && s.w == 1280 && s.h == 720, "screenshot of 1280 x 720");
    if (s.ok()) {
      // Camera at the origin, scale 1: canvas (x, y) is window (640 + x, 360 - y).
      const Rgb surround = rgb_of(engine::Color::hsla(40, 0.287f, 0.86f, 1));
      const Rgb fabric = rgb_of(engine::Color::hsla(40, 0.41f, 0.93f, 1));
      findings.check(near(s.at(100, 100), surround, 3), "surround " + show(s.at(100, 100)) + ", want " + show(surround));
      findings.check(near(s.at(540, 310), fabric, 3), "fabric " + show(s.at(540, 310)) + ", want " + show(fabric));
      // The frame: 50 mm = 188.975 px left and 40 mm = 151.18 px up. The top
      // edge runs from the left corner: dash 0..18.9 px, gap to 30.24 px.
      const int left = 640 - 189, top = 360 - 151;
      findings.check(blue_near(s, left + 9, top), "a dash at the start of the top edge");
      findings.check(!blue_near(s, left + 24, top), "a gap 6.5 mm along the top edge");
      findings.check(blue_near(s, left + 39, top), "the second dash of the top edge");
      // The left edge runs upwards from the bottom corner.
      const int bottom = 360 + 151;
      findings.check(blue_near(s, left, bottom - 9), "a dash at the start of the left edge");
      findings.check(!blue_near(s, left, bottom - 24), "a gap on the left edge");
      // The axes through the origin, green vertical and red horizontal.
      const Rgb green = rgb_of(engine::Color::srgba(0.1f, 0.65f, 0.1f));
      const Rgb red = rgb_of(engine::Color::srgba(0.85f, 0.15f, 0.15f));
      findings.check(near(s.at(640, 60), green, 3), "vertical axis " + show(s.at(640, 60)));
      findings.check(near(s.at(100, 360), red, 3), "horizontal axis " + show(s.at(100, 360)));
      // Grid lines: darker columns in row 100 (surround, below the menu bar,
      // the top ruler and the display-options button), each a multiple of
      // 5 mm (18.8975 px) from the centre, between the left ruler and the
      // 384-point side panel.
      int grid_columns = 0, off_grid = 0;
      for (int x = 70; x < 1280 - 384; ++x) {
        if (x == 639 || x == 640) continue;
        const Rgb c = s.at(x, 100);
        if (c[0] < surround[0] - 8 && c[1] < surround[1] - 8) {
          const float k = (float(x) + 0.5f - 640.0f) / 18.8975f;
          if (std::abs(k - std::round(k)) * 18.8975f < 1.0f)
            ++grid_columns;
          else
            ++off_grid;
        }
      }
      findings.check(grid_columns >= 10, "grid lines in a row: " + std::to_string(grid_columns));
      findings.check(off_grid == 0, "dark pixels off the grid: " + std::to_string(off_grid));
      // The top ruler's labels every 25 mm (94.49 px): those left of the
      // origin carry their minus sign in the desktop layout, those right of
      // it none.
      for (int k : {-3, -2, -1, 1, 2}) {
        const int tick = int(std::floor(640.0f + k * 25.0f * 3.7795f));
        findings.check(label_starts_with_bar(s, tick) == (k < 0),
              "ruler label at " + std::to_string(25 * k) + " mm: " + (k < 0 ? "no minus sign" : "a minus sign"));
      }
    }

    // One wheel notch up over the window centre: scale x 0.9, translation kept.
    const float before = probe.scale;
    std::system(("xdotool mousemove --window " + wid + " 640 360 click 4").c_str());
    const bool zoomed = wait_until([&] { return std::abs(probe.scale - before * 0.9f) < 1e-5f; }, 5000ms);
    findings.check(zoomed, "scale after a notch: " + std::to_string(probe.scale.load()));
    findings.check(probe.tx == 0.0f && probe.ty == 0.0f, "translation unchanged");
    std::this_thread::sleep_for(700ms);
    const Shot z = screenshot(wid);
    if (z.ok() && zoomed) {
      // The frame now lies 188.975 / 0.9 = 209.97 px left and 167.98 px up.
      const int zl = 640 - 210, zt = 360 - 168;
      findings.check(blue_near(z, zl + 9, zt), "the zoomed top edge's first dash");
      findings.check(!blue_near(z, 640 - 189 + 9, 360 - 151, 0), "no frame left at the old place");
    }

    // Idle: after the half second of frames that follow input, the loop
    // sleeps: no frame and no redraw request (one late frame is allowed for
    // work that lands on a loaded machine).
    std::this_thread::sleep_for(1000ms);
    const int f0 = probe.frames, r0 = probe.redraws;
    std::this_thread::sleep_for(3000ms);
    const int frames = probe.frames - f0, redraws = probe.redraws - r0;
    findings.check(frames <= 1, "idle frames in 3 s: " + std::to_string(frames));
    findings.check(redraws == 0, "idle redraw requests: " + std::to_string(redraws));
    stop();
  });
  app.run();
  driver.join();
  findings.report();
}

}  // namespace
