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

#include "app/gui/widgets.h"
#include "app/lib/lib.h"
#include "app/simulate_modal/simulate_modal.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "support/export_fixtures.h"

namespace {

using namespace std::chrono_literals;

std::string run_text(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

// Pixels close to `c` in a screenshot of the window.
int count_colour(const std::string& wid, int r, int g, int b, int tol) {
  const std::string data = run_text("import -window " + wid + " -depth 8 ppm:- 2>/dev/null");
  std::size_t pos = 0;
  int fields = 0;
  while (pos < data.size() && fields < 4) {  // P6, width, height, 255
    while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    ++fields;
  }
  ++pos;
  int n = 0;
  for (std::size_t i = pos; i + 2 < data.size(); i += 3) {
    const int pr = static_cast<unsigned char>(data[i]), pg = static_cast<unsigned char>(data[i + 1]),
              pb = static_cast<unsigned char>(data[i + 2]);
    n += std::abs(pr - r) <= tol && std::abs(pg - g) <= tol && std::abs(pb - b) <= tol;
  }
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

  std::vector<std::string> failures;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  std::thread driver([&] {
    auto wait_for = [&](auto cond, std::chrono::milliseconds limit) {
      const auto end = std::chrono::steady_clock::now() + limit;
      while (!cond() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
      return cond();
    };
    auto finish = [&](const std::string& why) {
      failures.push_back(why);
      probe.quit = true;
    };
    if (!wait_for([&] { return probe.open.load(); }, 60000ms)) return finish("the window did not open");
    check(probe.segments == 99900u, "every sewn stitch is a segment (" + std::to_string(probe.segments) + ")");
    if (!wait_for([&] { return probe.running.load(); }, 10000ms)) return finish("no simulation started");
    // The editor keeps drawing while the worker runs.
    const auto started = std::chrono::steady_clock::now();
    if (!wait_for([&] { return probe.has_result.load(); }, 240000ms)) return finish("the simulation never finished");
    const auto took = std::chrono::steady_clock::now() - started;
    std::printf("simulated in %.1f s, %d frames meanwhile\n", std::chrono::duration<double>(took).count(),
                probe.frames_while_running.load());
    // At least a frame a second while the worker runs (a frame draws the
    // whole design with software GL under the sanitizers: about half a
    // second on a loaded machine), and never fewer than three.
    const int seconds = static_cast<int>(std::chrono::duration<double>(took).count());
    if (took > 1s)
      check(probe.frames_while_running >= std::max(3, seconds),
            "frames kept coming while simulating (" + std::to_string(probe.frames_while_running) + ")");
    check(probe.position == probe.segments, "the whole design shows as sewn");

    std::string wid = run_text("xdotool search --sync --pid " + std::to_string(::getpid()) + " | head -n1");
    while (!wid.empty() && std::isspace(static_cast<unsigned char>(wid.back()))) wid.pop_back();
    std::this_thread::sleep_for(700ms);
    if (const char* dump = std::getenv("TOLVANE_DUMP_SHOT")) run_text("import -window " + wid + " " + dump);
    check(count_colour(wid, 220, 30, 30, 40) > 500, "the simulated stitches in their thread colour");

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
    if (!play || !close) return finish("no Play or Close button");
    click(play);  // at the end: starts over from 0
    check(wait_for([&] { return probe.playing && probe.position > 0 && probe.position < probe.segments; }, 10000ms),
          "playback runs");
    click(play);
    check(wait_for([&] { return !probe.playing; }, 5000ms), "Pause stops playback");
    click(close);
    check(wait_for([&] { return !probe.open; }, 5000ms), "Close closes the window");
    probe.quit = true;
  });
  app.run();
  driver.join();
  for (const auto& f : failures) ADD_FAILURE() << f;
}

}  // namespace
