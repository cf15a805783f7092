// The real application under a virtual X server shows stitches as shaded
// thread: across a thick horizontal thread the middle is brighter than the
// edges, and switching the environment-lighting preset changes the pixels.
// Needs a display (tests/scripts/preview_window.sh); skips without one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/hdri/hdri.h"
#include "app/lib/lib.h"
#include "app/shell/resource/resource.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "support/model_fixtures.h"
#include "support/screenshot.h"

namespace {

using namespace screen_test;
using namespace std::chrono_literals;

constexpr float kWindowPx = 3.7795f;  // window pixels per mm at the start-up zoom
constexpr float kThreadMm = 3.0f;

// A running line 4 mm stitches along y = 10 mm from x = -30 to 30 mm.
objects::LoadedDesign thread_line() {
  auto o = model_ops_test::object(1, {model_ops_test::poly({{-30, 10}, {30, 10}}, false)});
  objects::StitchStyle::Running r;
  r.spacing_mm = 4.0f;
  o.stitch_style = r;
  o.thread_color = {180, 60, 60};
  objects::prepare_loaded_object(o);
  objects::LoadedDesign d;
  d.objects.push_back(std::move(o));
  return d;
}

// An environment file of one colour above the horizon and another below.
void write_environment(const std::filesystem::path& path, std::array<unsigned char, 4> sky,
                       std::array<unsigned char, 4> ground) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16 +X 32\n";
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 32; ++c) out.write(reinterpret_cast<const char*>((r < 8 ? sky : ground).data()), 4);
}

bool thread_pixel(const Rgb& c) { return c[0] > c[1] + 30 && c[0] > c[2] + 30; }
int brightness(const Rgb& c) { return c[0] + c[1] + c[2]; }

struct Profile {
  int columns = 0;   // columns that cross the thread
  int brighter = 0;  // of those, columns whose middle outshines both edges
};

// Walks the columns over the middle of the line and compares, in each, the
// middle of the thread's run of pixels with its two ends.
Profile cross_sections(const Shot& s) {
  Profile p;
  const int y_line = int(360 - 10 * kWindowPx);
  for (int x = int(640 - 25 * kWindowPx); x < int(640 + 25 * kWindowPx); ++x) {
    int first = -1, last = -1;
    for (int y = y_line - int(2.5f * kWindowPx); y <= y_line + int(2.5f * kWindowPx); ++y)
      if (thread_pixel(s.at(x, y))) {
        if (first < 0) first = y;
        last = y;
      }
    if (first < 0 || last - first < 6) continue;
    ++p.columns;
    const int mid = brightness(s.at(x, (first + last) / 2));
    if (mid > brightness(s.at(x, first)) + 30 && mid > brightness(s.at(x, last)) + 30) ++p.brighter;
  }
  return p;
}

int differing(const Shot& a, const Shot& b) {
  int n = 0;
  const int y_line = int(360 - 10 * kWindowPx);
  for (int y = y_line - int(2 * kWindowPx); y <= y_line + int(2 * kWindowPx); ++y)
    for (int x = int(640 - 25 * kWindowPx); x < int(640 + 25 * kWindowPx); ++x)
      if (std::abs(brightness(a.at(x, y)) - brightness(b.at(x, y))) > 12) ++n;
  return n;
}

struct ShadedProbe {
  std::atomic<int> frames{0};
  std::atomic<int> step{0};  // 1: environment preset 0, 2: preset 1
  std::atomic<int> applied{0};
  std::atomic<bool> stitched{false};
  std::atomic<bool> env_loaded{false};  // the selected preset's map is in use
  std::atomic<bool> quit{false};
};

TEST(ShadedThreadWindow, MiddleOutshinesTheEdgesAndPresetsChangeTheLight) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;
  const auto user_hdri = resource::app_data_dir() / "hdri";
  write_environment(user_hdri / "a_warm.hdr", {128, 100, 40, 129}, {60, 40, 20, 128});
  write_environment(user_hdri / "b_cool.hdr", {40, 90, 128, 130}, {10, 10, 30, 126});

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.world().res_mut<objects::ObjectList>()->apply_design(thread_line());
  app.world().res_mut<objects::DisplaySettings>()->thread_thickness_mm = kThreadMm;
  app.world().res_mut<objects::ThreadTextureSettings>()->enabled = false;
  {
    auto light = app.world().res_mut<objects::LightingSettings>();
    light->lighting_enabled = true;
    light->lighting_env_mode = false;
    light->lighting_position_x = 0.0f;
    light->lighting_position_y = 10.0f;
  }

  ShadedProbe probe;
  app.add_systems(engine::Schedule::Last, engine::system("test::probe", [&probe](engine::Ctx& ctx) {
                    ++probe.frames;
                    // The driver thread changes what is shown between frames: the
                    // loop keeps drawing rather than sleep until input.
                    ctx.write(engine::RequestRedraw{});
                    const auto& list = ctx.res<objects::ObjectList>();
                    probe.stitched = !list.objects.empty() && !list.objects[0].stale &&
                                     list.objects[0].stitches.size() > 10;
                    const int step = probe.step;
                    if (step > probe.applied) {
                      ctx.res_mut<objects::LightingSettings>()->lighting_env_mode = true;
                      ctx.res_mut<hdri::EnvironmentLighting>()->selected = std::size_t(step - 1);
                      probe.applied = step;
                    }
                    const auto& env = ctx.res<hdri::EnvironmentLighting>();
                    probe.env_loaded = env.map.has_value() && env.loaded == env.selected;
                    if (probe.applied > 0) ctx.write(engine::RequestRedraw{});
                    if (probe.quit) ctx.write(engine::AppExit{});
                  }));

  screen_test::Findings findings(probe.quit);
  Shot warm, cool;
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
      const Profile p = cross_sections(s);
      findings.check(p.columns > 100, "columns crossing the thread: " + std::to_string(p.columns));
      findings.check(p.brighter * 10 > p.columns * 8,
            "middle brighter than the edges in " + std::to_string(p.brighter) + " of " + std::to_string(p.columns));
    }
    for (int step : {1, 2}) {
      probe.step = step;
      wait_until([&] { return probe.applied.load() == step; }, 5000ms);
      std::this_thread::sleep_for(100ms);
      findings.check(wait_until([&] { return probe.env_loaded.load(); }, 5000ms), "preset " + std::to_string(step) + " loaded");
      std::this_thread::sleep_for(700ms);
      (step == 1 ? warm : cool) = screenshot(wid);
    }
    findings.check(warm.ok() && cool.ok(), "screenshots with the presets");
    if (warm.ok() && cool.ok()) {
      const int n = differing(warm, cool);
      findings.check(n > 500, "pixels changed by the preset: " + std::to_string(n));
    }
    probe.quit = true;
  });
  app.run();
  driver.join();
  findings.report();
}

}  // namespace
