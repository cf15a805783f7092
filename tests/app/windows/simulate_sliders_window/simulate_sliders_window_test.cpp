// The stitch-out simulation window's sliders in the real application's
// window under a virtual X server, dragged with xdotool: each drag moves the
// value to the slider's end, the value written beside the slider changes on
// the screen, and what the slider controls follows: a fabric setting runs
// the simulation again to another result, the position slider takes the
// sewn stitches off the canvas.
// Needs a display (tests/scripts/simulate_sliders_window.sh); skips without one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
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
#include "support/window_items.h"

namespace {

using namespace std::chrono_literals;
using namespace screen_test;

// 2,000 stitches: twenty zigzag columns 1 mm apart, 0.2 mm a stitch.
objects::ObjectList slider_design() {
  std::vector<stitches::Stitch> st;
  for (int i = 0; i < 2000; ++i) {
    const int column = i / 100, k = i % 100;
    st.push_back({static_cast<float>(column) + (k % 2 ? 0.8f : 0.0f), 0.2f * static_cast<float>(k), k == 0, false});
  }
  return export_test::in_sewing_order({export_test::stitched(1, "Band", {220, 30, 30}, std::move(st))});
}

// What the main thread shows the driver.
struct SliderSeen {
  SharedItemRects items;
  std::mutex m;
  std::map<std::string, double> values;  // each slider's value by its label
  double result_sum = 0.0;               // a fingerprint of the last finished simulation
  std::atomic<bool> open{false}, settled{false}, quit{false};
  std::atomic<int> frames{0};
  double value(const std::string& label) {
    std::lock_guard lock(m);
    return values[label];
  }
  double result() {
    std::lock_guard lock(m);
    return result_sum;
  }
};

// The pixels of the window's rectangle [x0, x1) x [y0, y1) that differ
// clearly between two screenshots.
int changed_pixels(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min({y1, a.h, b.h}); ++y)
    for (int x = std::max(0, x0); x < std::min({x1, a.w, b.w}); ++x) n += !near(a.at(x, y), b.at(x, y), 40);
  return n;
}

int thread_pixels(const Shot& s) {
  int n = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) n += near(s.at(x, y), Rgb{220, 30, 30}, 40);
  return n;
}

TEST(SimulateWindowSliders, DraggingASliderChangesItsValueTextAndWhatItControls) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.insert_resource(slider_design());
  simulate_modal::SimSettings settings;
  settings.iterations = 20;
  app.insert_resource(settings);

  SliderSeen seen;
  app.add_systems(engine::Schedule::Last, engine::system("test::slider_seen", [&seen](engine::Ctx& ctx) {
                    if (++seen.frames == 3) ctx.write(simulate_modal::SimulateStitchOutRequest{});
                    const auto& s = ctx.res<simulate_modal::SimulateModalState>();
                    seen.open = s.open;
                    seen.settled = s.open && !s.job && !s.dirty && s.result.has_value();
                    for (const char* label : {"Fabric stability", "Advanced", "Pull strength", "Iterations", "Position"})
                      seen.items.keep(label, gui::item_rect("simulate_modal", label));
                    std::lock_guard lock(seen.m);
                    seen.values["Fabric stability"] = s.settings.stability;
                    seen.values["Pull strength"] = s.settings.pull_strength;
                    seen.values["Iterations"] = static_cast<double>(s.settings.iterations);
                    seen.values["Position"] = static_cast<double>(s.position);
                    if (s.result && !s.result->snapshots.empty()) {
                      double sum = 0.0;
                      std::size_t k = 0;
                      for (const auto& p : s.result->snapshots.back().positions) sum += (p.x + 3.0 * p.y) * double(++k % 7);
                      seen.result_sum = sum;
                    }
                    ctx.write(engine::RequestRedraw{});
                    if (seen.quit) ctx.write(engine::AppExit{});
                  }));

  // Each slider is dragged from its middle to past one end. `resimulates`:
  // the value is a fabric setting, so a new simulation replaces the result;
  // otherwise it is the playback position, which takes the stitches off.
  struct Case {
    const char* slider;
    bool advanced;  // inside the "Advanced" section, opened first
    bool to_right;
    double end;  // the value at that end
    double tolerance;
    bool resimulates;
  };
  const Case cases[] = {
      {"Fabric stability", false, true, 1.0, 0.02, true},
      {"Pull strength", true, true, 0.5, 0.01, true},
      {"Iterations", true, false, 4.0, 0.5, true},
      {"Position", false, false, 0.0, 0.5, false},
  };

  Findings findings(seen.quit);
  std::thread driver([&] {
    if (!wait_until([&] { return seen.open.load(); }, 60000ms)) return findings.finish("the window did not open");
    if (!wait_until([&] { return seen.settled.load(); }, 240000ms)) return findings.finish("no simulation result");
    const std::string wid = own_window_id();
    auto xdo = [&](const std::string& args) { std::system(("xdotool " + args).c_str()); };
    auto at = [](float x, float y) {
      return std::string(" ").append(std::to_string(std::lround(x))).append(" ").append(std::to_string(std::lround(y)));
    };
    for (const Case& c : cases) {
      const std::string what = c.slider;
      if (c.advanced && !seen.items.item(what)) {
        for (int attempt = 0; attempt < 5 && !seen.items.item(what); ++attempt) {
          const auto adv = seen.items.item("Advanced");
          if (!adv) return findings.finish("no Advanced section");
          xdo("mousemove --window " + wid + at(adv->min_x + 30, adv->centre_y()) +
              " sleep 0.3 mousedown 1 sleep 0.3 mouseup 1");
          wait_until([&] { return seen.items.item(what).has_value(); }, 8000ms);
        }
      }
      std::this_thread::sleep_for(500ms);
      const auto r = seen.items.item(what);
      if (!r) return findings.finish("no " + what + " slider");
      xdo("mousemove --window " + wid + " 5 5");
      std::this_thread::sleep_for(700ms);
      const Shot before = screenshot(wid);
      const double result_before = seen.result();
      // Pressed in the middle, dragged in steps past the end, released.
      const float y = r->centre_y(), x0 = r->centre_x(), x1 = c.to_right ? r->max_x + 30 : r->min_x - 30;
      bool moved = false;
      for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        std::string steps;
        for (int k = 1; k <= 6; ++k) steps += " mousemove --window " + wid + at(x0 + (x1 - x0) * k / 6, y) + " sleep 0.15";
        xdo("mousemove --window " + wid + at(x0, y) + " sleep 0.3 mousedown 1 sleep 0.3" + steps +
            " sleep 0.3 mouseup 1");
        moved = wait_until([&] { return std::abs(seen.value(what) - c.end) <= c.tolerance; }, 10000ms);
      }
      findings.check(moved, what + " reached its end (" + std::to_string(seen.value(what)) + ")");
      if (!moved) continue;
      xdo("mousemove --window " + wid + " 5 5");
      if (c.resimulates) {
        findings.check(wait_until([&] { return seen.settled && seen.result() != result_before; }, 240000ms),
                       what + " ran the simulation again to another result");
      }
      std::this_thread::sleep_for(700ms);
      const Shot after = screenshot(wid);
      // The value text stands right of the slider, within its height.
      const int text = changed_pixels(before, after, int(r->max_x) + 2, int(r->min_y), int(r->max_x) + 160,
                                      int(r->max_y));
      findings.check(text >= 10, what + " shows its new value (" + std::to_string(text) + " pixels changed)");
      if (!c.resimulates) {
        const int was = thread_pixels(before), now = thread_pixels(after);
        findings.check(was > 500 && now * 10 < was, what + " at 0 takes the stitches off the canvas (" +
                                                        std::to_string(was) + " thread pixels, then " +
                                                        std::to_string(now) + ")");
      }
    }
    seen.quit = true;
  });
  app.run();
  driver.join();
  findings.report();
}

}  // namespace
