// The SVG import's narrow-to-satin option in the real application's window
// under a virtual X server: with the option on, a click on "Import" brings
// in a 40 x 3 mm filled bar as a satin column, and the column is stitched
// on the canvas over the bar and nowhere else.
// Needs a display (tests/scripts/svg_import_satin_window.sh); skips without one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/file_dialog/native.h"
#include "app/assembly/io/svg_import.h"
#include "app/lib/lib.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "support/screenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace screen_test;
using namespace std::chrono_literals;

// 96 / 25.4, so the 40 mm bar is about 151 pixels wide and its 3 mm about 11 high. The pixel
// checks divide by it, so they hold only at this zoom.
constexpr float kPx = 3.7795f;  // window pixels per mm at the start-up zoom

// A red bar 40 by 3 mm; centred on the view it spans x -20..20, y -1.5..1.5.
constexpr const char* kDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'>"
    "<rect width='151.18' height='11.34' style='fill:#ff0000'/></svg>";

// Answers the open dialog at once with `file`, which must be set before the app runs. The other
// choosers return no path, as a cancelled dialog would.
struct OpenWith final : file_dialog::NativeDialogs {
  fs::path file;
  std::atomic<int> opened{0};
  std::optional<fs::path> save_file(const file_dialog::Filter&, const std::string&) override { return {}; }
  std::optional<fs::path> open_file(const file_dialog::Filter&) override {
    ++opened;
    return file;
  }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return {}; }
  void error_box(const std::string&, const std::string&) override {}
};

// The low limits on green and blue reject red blended into a light background: half red, half
// white is (255, 128, 128).
bool red(const Rgb& c) { return c[0] > 140 && c[1] < 20 && c[2] < 20; }

// Pixels of a colour inside and outside a box in millimetres.
struct Count {
  int inside = 0, outside = 0;
};
// The box is in millimetres about the view's centre, y up, edges included. `outside` takes in the
// whole rest of the screenshot, panels too.
template <class Pred>
Count count(const Shot& s, Pred is, float x0, float y0, float x1, float y1) {
  Count n;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      if (!is(s.at(x, y))) continue;
      // Uses the pixel's middle, from the centre of a 1280 x 720 window. Column 715 gives 75.5 /
      // 3.7795 = 19.98 mm, the last one within the bar's right end.
      const float mx = (float(x) + 0.5f - 640.0f) / kPx, my = (360.0f - float(y) - 0.5f) / kPx;
      (mx >= x0 && mx <= x1 && my >= y0 && my <= y1 ? n.inside : n.outside)++;
    }
  return n;
}

// Filled by a system on the main thread and read by the driver thread; `quit` goes the other way.
struct Probe {
  std::atomic<int> frames{0};
  std::atomic<bool> offered{false}, stitched{false}, quit{false};
  std::mutex m;
  std::optional<gui::Rect> import_button;
};

TEST(SvgImportSatinWindow, NarrowBarIsImportedAsASatinColumn) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "svg_import_satin_window";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto dialogs = std::make_shared<OpenWith>();
  dialogs->file = dir / "bar.svg";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // app opens it.
  std::ofstream(dialogs->file, std::ios::binary) << kDrawing;

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.insert_resource(file_dialog::Dialogs{dialogs});
  io::SvgImportPrompt options;
  options.narrow_to_satin = true;
  // The bar's 3 mm must stay under this limit for it to be narrowed.
  options.max_satin_width_mm = 5.0f;
  app.insert_resource(options);
  // Thick, unlit, untextured thread keeps the stitches close to the plain red that red() accepts.
  // Half of 1.5 mm spills over the edge, within the 1 mm margin used below.
  app.world().res_mut<objects::DisplaySettings>()->thread_thickness_mm = 1.5f;
  app.world().res_mut<objects::LightingSettings>()->lighting_enabled = false;
  app.world().res_mut<objects::ThreadTextureSettings>()->enabled = false;

  Probe probe;
  std::atomic<bool> satin{false};
  app.add_systems(engine::Schedule::Last, engine::system("test::probe", [&probe, &satin](engine::Ctx& ctx) {
                    // Equal to 3 just once, so a single import is requested; the count of opened
                    // dialogs at the end relies on it.
                    if (++probe.frames == 3) ctx.write(io::ImportSvgRequest{});
                    const auto& prompt = ctx.res<io::SvgImportPrompt>();
                    probe.offered = prompt.pending.has_value();
                    {
                      std::lock_guard lock(probe.m);
                      probe.import_button = io::svg_import_item_rect("Import");
                    }
                    const auto& list = ctx.res<objects::ObjectList>();
                    bool done = list.objects.size() == 1;
                    for (const auto& o : list.objects) {
                      done = done && !o.stale && o.stitches.size() > 50;
                      satin = o.stitch_style.is<objects::StitchStyle::SatinColumn>() && o.subpaths.size() == 2;
                    }
                    // Stored after `satin`, so a driver that sees the bar stitched reads a `satin`
                    // already set for it.
                    probe.stitched = done;
                    // Keeps frames coming while nothing changes, as `quit` is looked at only when
                    // this system runs.
                    ctx.write(engine::RequestRedraw{});
                    if (probe.quit) ctx.write(engine::AppExit{});
                  }));

  screen_test::Findings findings(probe.quit);
  // On its own thread because app.run() holds this one until the exit event.
  std::thread driver([&] {
    if (!wait_until([&] { return probe.offered && probe.import_button.has_value(); }, 60000ms))
      return findings.finish("the Import SVG dialog did not show");
    const std::string wid = own_window_id();
    std::this_thread::sleep_for(700ms);
    std::optional<gui::Rect> r;
    {
      std::lock_guard lock(probe.m);
      r = probe.import_button;
    }
    std::system(("xdotool mousemove --window " + wid + " " + std::to_string(int(r->centre_x())) + " " +
                 std::to_string(int(r->centre_y())) + " sleep 0.2 click 1")
                    .c_str());
    if (!wait_until([&] { return probe.stitched.load(); }, 120000ms)) return findings.finish("the bar was not stitched");
    findings.check(satin.load(), "the bar became a satin column");
    // The flag comes from the object list, so the canvas needs time to draw the stitches.
    std::this_thread::sleep_for(700ms);
    const Shot s = screenshot(wid);
    findings.check(s.ok(), "screenshot after the import");
    if (s.ok()) {
      // The bar, with a millimetre for the thread's width.
      const Count bar = count(s, red, -21.0f, -2.5f, 21.0f, 2.5f);
      // The bar covers about 151 x 11 = 1,700 pixels, so well over half must be red.
      findings.check(bar.inside > 1000, "red over the bar: " + std::to_string(bar.inside));
      // Elsewhere on the canvas (left of the side panel, above the playback
      // bar) nothing is red but the x axis, a line along y = 0.
      int stray = 0;
      for (int y = 40; y < 670; ++y)
        for (int x = 70; x < 890; ++x) {
          if (!red(s.at(x, y))) continue;
          const float mx = (float(x) + 0.5f - 640.0f) / kPx, my = (360.0f - float(y) - 0.5f) / kPx;
          const bool on_bar = mx >= -21.0f && mx <= 21.0f && my >= -2.5f && my <= 2.5f;
          // 0.6 mm excuses the four pixel rows 358 to 361; row 357 lies at 0.66 mm and counts.
          if (!on_bar && std::abs(my) > 0.6f) ++stray;
        }
      findings.check(stray == 0, "red off the bar: " + std::to_string(stray));
      // The total could be reached by the middle alone, so each end is checked too. Each box holds
      // 5 mm of bar, some 210 pixels.
      const Count left = count(s, red, -21.0f, -2.5f, -15.0f, 2.5f);
      const Count right = count(s, red, 15.0f, -2.5f, 21.0f, 2.5f);
      findings.check(left.inside > 100 && right.inside > 100,
            "red at both ends: " + std::to_string(left.inside) + ", " + std::to_string(right.inside));
    }
    // Must come before `quit`, while the window still exists.
    if (const char* dump = std::getenv("TOLVANE_DUMP_SHOT")) run_text("import -window " + wid + " " + dump);
    probe.quit = true;
  });
  app.run();
  // The driver fills `findings`, so they are reported only after it has ended.
  driver.join();
  EXPECT_EQ(dialogs->opened.load(), 1);
  fs::remove_all(dir);
  findings.report();
}

}  // namespace
