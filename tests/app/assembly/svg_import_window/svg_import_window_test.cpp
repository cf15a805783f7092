// The SVG import in the real application's window under a virtual X
// server: the import request opens the (scripted) open dialog, the "Import
// SVG" dialog shows, a click on "Import" brings the drawing in, and its
// objects are stitched on the canvas centred on the view: a green filled
// square and a red stroke, each in its place and nowhere else.
// Needs a display (tests/scripts/svg_import_window.sh); skips without one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

constexpr float kPxPerMm = 3.7795f;  // window pixels per mm at the start-up zoom

// In millimetres after centring (the box of both shapes, 60 by 79.375 mm,
// lands on the view's centre): the square spans x -30..10, y -0.31..39.69;
// the stroke runs along y = -39.69 from x = -30 to 30, 8 mm wide.
constexpr const char* kImportedDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'>"
    "<rect width='151.18' height='151.18' style='fill:#00ff00'/>"
    "<path d='M0 300 H226.77' fill='none' stroke='red' stroke-width='30.236'/></svg>";

struct ImportOpenWith final : file_dialog::NativeDialogs {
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

bool is_red(const Rgb& c) { return c[0] > 140 && c[1] < 20 && c[2] < 20; }
bool green(const Rgb& c) { return c[1] > 200 && c[0] < 20 && c[2] < 20; }

// Pixels of a colour inside and outside a box in millimetres, over the
// canvas: left of the 384-point side panel, whose rows show the objects'
// thread colours.
struct ColourCount {
  int inside = 0, outside = 0;
};
template <class Pred>
ColourCount count_colour(const Shot& s, Pred is, float x0, float y0, float x1, float y1) {
  ColourCount n;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w - 384; ++x) {
      if (!is(s.at(x, y))) continue;
      const float mx = (float(x) + 0.5f - 640.0f) / kPxPerMm, my = (360.0f - float(y) - 0.5f) / kPxPerMm;
      (mx >= x0 && mx <= x1 && my >= y0 && my <= y1 ? n.inside : n.outside)++;
    }
  return n;
}

struct ImportProbe {
  std::atomic<int> frames{0};
  std::atomic<bool> offered{false}, stitched{false}, quit{false};
  std::mutex m;
  std::optional<gui::Rect> import_button;
};

TEST(SvgImportWindow, ImportedDrawingIsStitchedOnTheCanvas) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "svg_import_window";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto dialogs = std::make_shared<ImportOpenWith>();
  dialogs->file = dir / "artwork.svg";
  std::ofstream(dialogs->file, std::ios::binary) << kImportedDrawing;

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.insert_resource(file_dialog::Dialogs{dialogs});
  // Thread without texture and lighting, so only the thread's colour shows.
  app.world().res_mut<objects::DisplaySettings>()->thread_thickness_mm = 1.5f;
  app.world().res_mut<objects::LightingSettings>()->lighting_enabled = false;
  app.world().res_mut<objects::ThreadTextureSettings>()->enabled = false;

  ImportProbe probe;
  app.add_systems(engine::Schedule::Last, engine::system("test::probe", [&probe](engine::Ctx& ctx) {
                    if (++probe.frames == 3) ctx.write(io::ImportSvgRequest{});
                    const auto& prompt = ctx.res<io::SvgImportPrompt>();
                    probe.offered = prompt.pending.has_value();
                    {
                      std::lock_guard lock(probe.m);
                      probe.import_button = io::svg_import_item_rect("Import");
                    }
                    const auto& list = ctx.res<objects::ObjectList>();
                    bool done = list.objects.size() == 2;
                    for (const auto& o : list.objects) done = done && !o.stale && o.stitches.size() > 50;
                    probe.stitched = done;
                    ctx.write(engine::RequestRedraw{});
                    if (probe.quit) ctx.write(engine::AppExit{});
                  }));

  screen_test::Findings findings(probe.quit);
  std::thread driver([&] {
    if (!wait_until([&] { return probe.offered && probe.import_button.has_value(); }, 60000ms))
      return findings.finish("the Import SVG dialog did not show");
    const std::string wid = own_window_id();
    std::this_thread::sleep_for(700ms);
    {
      // Nothing is stitched while the dialog waits.
      const Shot s = screenshot(wid);
      findings.check(s.ok(), "screenshot of the dialog");
      if (s.ok()) findings.check(count_colour(s, green, -1e9f, -1e9f, 1e9f, 1e9f).inside == 0, "green before the import");
      if (const char* dump = std::getenv("TOLVANE_DUMP_DIALOG")) run_text("import -window " + wid + " " + dump);
    }
    std::optional<gui::Rect> r;
    {
      std::lock_guard lock(probe.m);
      r = probe.import_button;
    }
    std::system(("xdotool mousemove --window " + wid + " " + std::to_string(int(r->centre_x())) + " " +
                 std::to_string(int(r->centre_y())) + " sleep 0.2 click 1")
                    .c_str());
    if (!wait_until([&] { return probe.stitched.load(); }, 120000ms)) return findings.finish("the drawing was not stitched");
    findings.check(!probe.offered, "the dialog closed");
    std::this_thread::sleep_for(700ms);
    const Shot s = screenshot(wid);
    findings.check(s.ok(), "screenshot after the import");
    if (s.ok()) {
      // The square, with a millimetre for the thread's width.
      const ColourCount g = count_colour(s, green, -31.0f, -1.5f, 11.0f, 40.7f);
      findings.check(g.inside > 3000, "green over the square: " + std::to_string(g.inside));
      findings.check(g.outside == 0, "green outside the square: " + std::to_string(g.outside));
      // The stroke: 8 mm wide, plus half the thread and a pixel.
      const ColourCount band = count_colour(s, is_red, -31.5f, -44.5f, 31.5f, -34.9f);
      findings.check(band.inside > 1500, "red over the stroke: " + std::to_string(band.inside));
      findings.check(band.outside == 0, "red outside the stroke: " + std::to_string(band.outside));
      const ColourCount left = count_colour(s, is_red, -31.5f, -44.5f, -20.0f, -34.9f);
      const ColourCount right = count_colour(s, is_red, 20.0f, -44.5f, 31.5f, -34.9f);
      findings.check(left.inside > 200 && right.inside > 200,
            "red at both ends: " + std::to_string(left.inside) + ", " + std::to_string(right.inside));
    }
    if (const char* dump = std::getenv("TOLVANE_DUMP_SHOT")) run_text("import -window " + wid + " " + dump);
    probe.quit = true;
  });
  app.run();
  driver.join();
  EXPECT_EQ(dialogs->opened.load(), 1);
  fs::remove_all(dir);
  findings.report();
}

}  // namespace
