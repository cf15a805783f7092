// "Convert fill to satin column" in the real application's window under a
// virtual X server, driven with the mouse and keyboard: a 30 x 4 mm bar is
// imported through the (scripted) open dialog with narrowing off, clicked,
// the side panel's Modify section opened and its "Convert fill to satin
// column" pressed; in the window "Trace 1 section", then "Convert"; Ctrl+S
// saves one SatinColumn whose rails span the bar.
// Needs a display (tests/scripts/satin_modal_window.sh); skips without one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/gui/widgets.h"
#include "app/assembly/io/svg_import.h"
#include "app/lib/lib.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "model/objects/object_list.h"
#include "support/screenshot.h"
#include "support/window_items.h"

namespace {

namespace fs = std::filesystem;
using namespace screen_test;
using namespace std::chrono_literals;

// A bar 30 by 4 mm (96 px an inch); centred on the view it spans x -15..15,
// y -2..2 mm.
constexpr const char* kBar =
    "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'>"
    "<rect width='113.386' height='15.118' style='fill:#3050c0'/></svg>";

// What the main thread shows the driver: where the items are, what the
// design and the window hold.
struct Seen {
  SharedItemRects items;
  std::atomic<int> frames{0};
  std::atomic<bool> offered{false}, stitched{false}, selected{false}, window_open{false}, converted{false},
      quit{false};
  std::optional<gui::Rect> item(const std::string& key) { return items.item(key); }
};

TEST(SatinModalWindow, BarConvertedThroughTheWindowAndSaved) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(have("xdotool"));
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "satin_modal_window";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto dialogs = std::make_shared<FixedPathDialogs>();
  dialogs->open = dir / "bar.svg";
  dialogs->save = dir / "bar.tlvds";
  std::ofstream(dialogs->open, std::ios::binary) << kBar;

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.insert_resource(file_dialog::Dialogs{dialogs});
  Seen seen;
  app.add_systems(engine::Schedule::Last, engine::system("test::seen", [&seen](engine::Ctx& ctx) {
                    if (++seen.frames == 3) ctx.write(io::ImportSvgRequest{});
                    seen.offered = ctx.res<io::SvgImportPrompt>().pending.has_value();
                    seen.items.keep("Import", io::svg_import_item_rect("Import"));
                    seen.items.keep("Modify", gui::item_rect("ui_side_panel.sections", "Modify"));
                    seen.items.keep("Convert fill",
                                    gui::item_rect("ui_side_panel.modify", "Convert fill to satin column"));
                    seen.items.keep("Trace", gui::item_rect("satin_modal", "Trace 1 section"));
                    seen.items.keep("Convert", gui::item_rect("satin_modal", "Convert"));
                    const auto& list = ctx.res<objects::ObjectList>();
                    seen.stitched = list.objects.size() == 1 && !list.objects[0].stale &&
                                    list.objects[0].stitches.size() > 20;
                    seen.selected = !list.selected.empty();
                    seen.window_open = ctx.res<satin_modal::SatinConvertState>().open;
                    seen.converted = list.objects.size() == 1 &&
                                     list.objects[0].stitch_style.is<objects::StitchStyle::SatinColumn>();
                    ctx.write(engine::RequestRedraw{});
                    if (seen.quit) ctx.write(engine::AppExit{});
                  }));

  screen_test::Findings findings(seen.quit);
  std::thread driver([&] {
    const std::string wid = [&] {
      std::string id;
      wait_until([&] { return seen.frames > 3 && !(id = own_window_id()).empty(); }, 60000ms);
      return id;
    }();
    if (wid.empty()) return findings.finish("no window");
    auto click = [&](float x, float y) {
      std::system(("xdotool mousemove --window " + wid + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) +
                   " sleep 0.3 mousedown 1 sleep 0.3 mouseup 1")
                      .c_str());
    };
    // Clicks an item until `done` holds, the click repeated while a loaded
    // machine may have missed it.
    auto press = [&](const std::string& key, auto done) {
      for (int attempt = 0; attempt < 5; ++attempt) {
        if (!wait_until([&] { return seen.item(key).has_value(); }, 30000ms)) return false;
        std::this_thread::sleep_for(500ms);
        const auto r = seen.item(key);
        click(r->centre_x(), r->centre_y());
        if (wait_until(done, 8000ms)) return true;
      }
      return false;
    };
    if (!wait_until([&] { return seen.offered.load(); }, 60000ms)) return findings.finish("the Import SVG dialog did not show");
    if (!press("Import", [&] { return seen.stitched.load(); })) return findings.finish("the bar was not imported");
    // The bar at the canvas centre (the window is 1280 x 720).
    for (int attempt = 0; attempt < 5 && !seen.selected; ++attempt) {
      click(640.0f + 30.0f, 360.0f);
      wait_until([&] { return seen.selected.load(); }, 5000ms);
    }
    if (!seen.selected) return findings.finish("a click on the bar did not select it");
    if (!press("Modify", [&] { return seen.item("Convert fill").has_value(); }))
      return findings.finish("the Modify section did not open");
    if (!press("Convert fill", [&] { return seen.window_open.load(); }))
      return findings.finish("\"Convert fill to satin column\" opened no window");
    if (!press("Trace", [&] { return seen.item("Convert").has_value(); })) return findings.finish("\"Trace 1 section\" failed");
    if (!press("Convert", [&] { return seen.converted && !seen.window_open; }))
      return findings.finish("\"Convert\" did not convert the bar");
    for (int attempt = 0; attempt < 5 && !fs::exists(dialogs->save); ++attempt) {
      std::system(("xdotool windowfocus " + wid + " sleep 0.5 keydown ctrl sleep 0.3 key s sleep 0.3 keyup ctrl").c_str());
      wait_until([&] { return fs::exists(dialogs->save) && fs::file_size(dialogs->save) > 0; }, 5000ms);
    }
    std::this_thread::sleep_for(500ms);
    seen.quit = true;
  });
  app.run();
  driver.join();
  findings.report();
  if (!findings.empty()) return;

  ASSERT_TRUE(fs::exists(dialogs->save)) << "Ctrl+S wrote no file";
  std::ifstream in(dialogs->save);
  const nlohmann::json design = nlohmann::json::parse(in);
  ASSERT_EQ(design["objects"].size(), 1u);
  const nlohmann::json& o = design["objects"][0];
  ASSERT_TRUE(o["stitch_style"].contains("SatinColumn")) << o["stitch_style"].dump();
  // Rail A in the object's own segments, rail B the one extra subpath.
  ASSERT_EQ(o["extra_subpaths"].size(), 1u);
  for (const nlohmann::json* rail : {&o["segments"], &o["extra_subpaths"][0]["segments"]}) {
    ASSERT_FALSE(rail->empty());
    float lo = 1e9f, hi = -1e9f;
    for (const auto& seg : *rail)
      for (const char* p : {"p0", "p3"}) {
        const float x = seg[p][0].get<float>(), y = seg[p][1].get<float>();
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        EXPECT_LE(std::abs(y), 2.5f) << "a rail point off the bar";
        EXPECT_GE(std::abs(y), 1.5f) << "a rail point inside the bar, not on its edge";
      }
    EXPECT_NEAR(lo, -15.0f, 0.5f);
    EXPECT_NEAR(hi, 15.0f, 0.5f);
  }
  fs::remove_all(dir);
}

}  // namespace
