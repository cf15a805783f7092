// The stitch-out simulation window in the real application's window under a
// virtual X server, on a design of 100,000 stitches: it opens on its
// request, keeps drawing frames while the simulation runs on its worker
// thread, shows the simulated stitches, plays and pauses, and closes with
// its Close button. Clicks come from xdotool, the screen from ImageMagick.
// Needs a display (tests/scripts/simulate_window.sh); skips without one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/gui/widgets.h"
#include "app/lib/lib.h"
#include "app/windows/simulate_modal/simulate_modal.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "support/export_fixtures.h"
#include "support/screenshot.h"

namespace {

using namespace std::chrono_literals;

using namespace screen_test;

// Pixels close to `c` in a screenshot of the window.
int count_colour(const std::string& wid, int r, int g, int b, int tol) {
  const Shot s = screenshot(wid);
  int n = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) n += near(s.at(x, y), Rgb{r, g, b}, tol);
  return n;
}

// 100,000 stitches: a hundred zigzag columns 1 mm apart, 0.1 mm a stitch.
objects::ObjectList big_design() {
  std::vector<stitches::Stitch> st;
  st.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    const int column = i / 1000, k = i % 1000;
    st.push_back({static_cast<float>(column) + (k % 2 ? 0.8f : 0.0f), 0.1f * static_cast<float>(k), k == 0, false});
  }
  return export_test::in_sewing_order({export_test::stitched(1, "Band", {220, 30, 30}, std::move(st))});
}

struct Probe {
  std::atomic<int> frames{0};
  std::atomic<bool> open{false}, running{false}, has_result{false}, playing{false}, quit{false};
  std::atomic<std::size_t> position{0}, segments{0};
  std::atomic<int> frames_while_running{0};
  std::mutex m;
  std::optional<gui::Rect> play, close;
};

TEST(SimulateWindow, StaysResponsiveWhileSimulatingThenPlaysAndCloses) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.insert_resource(big_design());
  // A fine lattice and the most sweeps make the run last a few seconds
  // under the sanitizers, several frames long.
  simulate_modal::SimSettings settings;
  settings.lattice_cell_mm = 1.0f;
  settings.iterations = 60;
  app.insert_resource(settings);

  Probe probe;
  app.add_systems(engine::Schedule::Last, engine::system("test::probe", [&probe](engine::Ctx& ctx) {
                    if (++probe.frames == 3) ctx.write(simulate_modal::SimulateStitchOutRequest{});
                    const auto& s = ctx.res<simulate_modal::SimulateModalState>();
                    probe.open = s.open;
                    probe.running = s.job != nullptr;
                    if (s.job) ++probe.frames_while_running;
                    probe.has_result = s.result.has_value();
                    probe.playing = s.playing;
                    probe.position = s.position;
                    probe.segments = s.segments.size();
                    {
                      std::lock_guard lock(probe.m);
                      probe.play = gui::item_rect("simulate_modal", "Play");
                      probe.close = gui::item_rect("simulate_modal", "Close");
                    }
                    if (probe.quit) ctx.write(engine::AppExit{});
                  }));

  screen_test::Findings findings(probe.quit);
  std::thread driver([&] {
    if (!wait_until([&] { return probe.open.load(); }, 60000ms)) return findings.finish("the window did not open");
    findings.check(probe.segments == 99900u, "every sewn stitch is a segment (" + std::to_string(probe.segments) + ")");
    if (!wait_until([&] { return probe.running.load(); }, 10000ms)) return findings.finish("no simulation started");
    // The editor keeps drawing while the worker runs.
    const auto started = std::chrono::steady_clock::now();
    if (!wait_until([&] { return probe.has_result.load(); }, 240000ms)) return findings.finish("the simulation never finished");
    const auto took = std::chrono::steady_clock::now() - started;
    std::printf("simulated in %.1f s, %d frames meanwhile\n", std::chrono::duration<double>(took).count(),
                probe.frames_while_running.load());
    // At least a frame every five seconds while the worker runs (a frame
    // draws the whole design with software GL under the sanitizers: half a
    // second to three on a loaded machine), and never fewer than three.
    const int seconds = static_cast<int>(std::chrono::duration<double>(took).count());
    if (took > 1s)
      findings.check(probe.frames_while_running >= std::max(3, seconds / 5),
            "frames kept coming while simulating (" + std::to_string(probe.frames_while_running) + ")");
    findings.check(probe.position == probe.segments, "the whole design shows as sewn");

    const std::string wid = own_window_id();
    std::this_thread::sleep_for(700ms);
    if (const char* dump = std::getenv("TOLVANE_DUMP_SHOT")) run_text("import -window " + wid + " " + dump);
    findings.check(count_colour(wid, 220, 30, 30, 40) > 500, "the simulated stitches in their thread colour");

    auto click = [&](const std::optional<gui::Rect>& r) {
      std::system(("xdotool mousemove --window " + wid + " " + std::to_string(int(r->centre_x())) + " " +
                   std::to_string(int(r->centre_y())) + " sleep 0.2 click 1")
                      .c_str());
    };
    std::optional<gui::Rect> play, close;
    {
      std::lock_guard lock(probe.m);
      play = probe.play;
      close = probe.close;
    }
    if (!play || !close) return findings.finish("no Play or Close button");
    // A loaded machine draws a frame in seconds while the simulation runs:
    // each click has half a minute to show.
    click(play);  // at the end: starts over from 0
    findings.check(wait_until([&] { return probe.playing && probe.position > 0 && probe.position < probe.segments; }, 30000ms),
          "playback runs");
    click(play);
    findings.check(wait_until([&] { return !probe.playing; }, 30000ms), "Pause stops playback");
    click(close);
    findings.check(wait_until([&] { return !probe.open; }, 30000ms), "Close closes the window");
    probe.quit = true;
  });
  app.run();
  driver.join();
  findings.report();
}

}  // namespace
