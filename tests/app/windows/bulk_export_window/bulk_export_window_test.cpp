// The several-formats dialog in the real application's window under a
// virtual X server: it opens on its request with the warning that no folder
// is chosen, a click on "Choose…" takes the folder the (scripted) folder
// dialog returns, a click on "Export" writes the files and shows "written"
// in the success colour, and Escape closes it. The screen is read with
// ImageMagick's import, clicks and keys come from xdotool. A second run
// answers "Choose…" in the file chooser drawn in the window (as a desktop
// without zenity or kdialog does), where Escape closes the chooser alone,
// as its Cancel does.
// Needs a display (tests/scripts/bulk_export_window.sh); skips without one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/windows/bulk_export/bulk_export.h"
#include "app/shell/file_dialog/chooser.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/lib/lib.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "support/export_fixtures.h"
#include "support/screenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using namespace screen_test;

// Pixels of text in colour `c` on the background `bg`: the blend of the two
// at a coverage of at least a half (thin glyphs are never fully covered),
// within `tol` on every channel.
int count_ink(const Shot& s, const Rgb& c, const Rgb& bg, int tol) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < s.rgb.size(); i += 3) {
    int k = 0;  // the channel where text and background differ most
    for (int j = 1; j < 3; ++j)
      if (std::abs(c[j] - bg[j]) > std::abs(c[k] - bg[k])) k = j;
    const double a = double(s.rgb[i + k] - bg[k]) / double(c[k] - bg[k]);
    if (a < 0.5 || a > 1.05) continue;
    bool on_line = true;
    for (int j = 0; j < 3; ++j)
      on_line = on_line && std::abs(s.rgb[i + j] - (bg[j] + a * (c[j] - bg[j]))) <= tol;
    n += on_line;
  }
  return n;
}

// The most common colour in the middle of the window: the dialog's popup
// background (the dialog is centred and wider than 400 points).
Rgb popup_background(const Shot& s) {
  std::map<Rgb, int> seen;
  for (int y = s.h / 2 - 40; y < s.h / 2 + 40; ++y)
    for (int x = s.w / 2 - 150; x < s.w / 2 + 150; ++x) {
      const std::size_t i = (std::size_t(y) * s.w + x) * 3;
      ++seen[{s.rgb[i], s.rgb[i + 1], s.rgb[i + 2]}];
    }
  return std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The folder dialog answers with the test's folder.
struct ScriptedFolder final : file_dialog::NativeDialogs {
  fs::path folder;
  std::optional<fs::path> save_file(const file_dialog::Filter&, const std::string&) override { return {}; }
  std::optional<fs::path> open_file(const file_dialog::Filter&) override { return {}; }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return folder; }
  void error_box(const std::string&, const std::string&) override {}
};

// What the loop reports to the driver thread.
struct Probe {
  std::atomic<int> frames{0};
  std::atomic<bool> open{false}, has_folder{false}, has_results{false}, quit{false};
  std::mutex m;
  std::optional<std::pair<geom::Vec2, geom::Vec2>> choose, export_button;
};

TEST(BulkExportWindow, ChooseExportAndEscape) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "bulk_export_window";
  fs::remove_all(dir);
  fs::create_directories(dir);

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  auto folder = std::make_shared<ScriptedFolder>();
  folder->folder = dir;
  app.insert_resource(file_dialog::Dialogs{folder});
  app.insert_resource(export_test::fidelity_design());

  Probe probe;
  app.add_systems(engine::Schedule::Last, engine::system("test::probe", [&probe](engine::Ctx& ctx) {
                    if (++probe.frames == 3) ctx.write(bulk_export::BulkExportRequest{});
                    const auto& s = ctx.res<bulk_export::BulkExportState>();
                    probe.open = s.open;
                    probe.has_folder = s.folder.has_value();
                    probe.has_results = s.results.has_value();
                    {
                      std::lock_guard lock(probe.m);
                      probe.choose = bulk_export::item_rect("Choose\u2026");
                      probe.export_button = bulk_export::item_rect("Export");
                    }
                    ctx.write(engine::RequestRedraw{});
                    if (probe.quit) ctx.write(engine::AppExit{});
                  }));

  screen_test::Findings findings(probe.quit);
  std::thread driver([&] {
    if (!wait_until([&] { return probe.open && probe.choose.has_value(); }, 60000ms)) return findings.finish("no dialog");
    const std::string wid = own_window_id();
    std::this_thread::sleep_for(700ms);

    // The dialog's own colours on its popup background.
    const Rgb warning{176, 111, 0}, success{46, 125, 79}, error{192, 57, 43};
    const Shot form = screenshot(wid);
    if (const char* dump = std::getenv("TOLVANE_DUMP_SHOT")) run_text("import -window " + wid + " " + dump);
    findings.check(form.ok(), "screenshot of the form");
    const Rgb bg = popup_background(form);
    findings.check(count_ink(form, warning, bg, 10) > 20, "\"No folder chosen yet\" in the warning colour");
    findings.check(count_ink(form, success, bg, 10) == 0, "nothing written yet");

    auto click = [&](const std::optional<std::pair<geom::Vec2, geom::Vec2>>& r) {
      const geom::Vec2 c = (r->first + r->second) / 2.0f;
      std::system(("xdotool mousemove --window " + wid + " " + std::to_string(int(c.x)) + " " +
                   std::to_string(int(c.y)) + " sleep 0.2 click 1")
                      .c_str());
    };
    {
      std::lock_guard lock(probe.m);
      click(probe.choose);
    }
    findings.check(wait_until([&] { return probe.has_folder.load(); }, 5000ms), "the folder is taken");
    std::this_thread::sleep_for(500ms);
    std::optional<std::pair<geom::Vec2, geom::Vec2>> exp;
    {
      std::lock_guard lock(probe.m);
      exp = probe.export_button;
    }
    if (!exp) return findings.finish("no Export button");
    click(exp);
    findings.check(wait_until([&] { return probe.has_results.load(); }, 10000ms), "the results view");
    std::this_thread::sleep_for(700ms);
    const Shot results = screenshot(wid);
    findings.check(count_ink(results, success, bg, 10) > 20, "\"written\" in the success colour");
    findings.check(count_ink(results, error, bg, 10) == 0, "no failed row");
    findings.check(fs::is_regular_file(dir / "design.pes") && fs::is_regular_file(dir / "design.dst"), "files written");

    // Held for a moment, so that press and release fall in different frames.
    std::system(("xdotool windowfocus --sync " + wid + " keydown Escape sleep 0.3 keyup Escape").c_str());
    findings.check(wait_until([&] { return !probe.open; }, 5000ms), "Escape closes the dialog");
    probe.quit = true;
  });
  app.run();
  driver.join();
  fs::remove_all(dir);
  findings.report();
}

// Folder picks answered in the file chooser drawn in the window, as on a
// desktop without zenity or kdialog.
struct InWindowFolder final : file_dialog::NativeDialogs {
  std::optional<fs::path> save_file(const file_dialog::Filter&, const std::string&) override { return {}; }
  std::optional<fs::path> open_file(const file_dialog::Filter&) override { return {}; }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return {}; }
  void error_box(const std::string&, const std::string&) override {}
  void request_folder(std::string_view key, const std::optional<fs::path>& start) override {
    file_dialog::begin_pick(key);
    file_dialog::post_chooser_request({file_dialog::ChooserMode::Folder, std::string(key), {}, {}, start});
  }
};

TEST(BulkExportWindow, EscapeInTheFolderChooserLeavesTheDialogOpen) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  for (const char* tool : {"xdotool", "import"}) ASSERT_TRUE(have(tool)) << "missing " << tool;

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.insert_resource(file_dialog::Dialogs{std::make_shared<InWindowFolder>()});
  app.insert_resource(export_test::fidelity_design());

  Probe probe;
  std::atomic<bool> chooser{false};
  std::atomic<int> closed_at{-1};  // the frame the dialog was first seen closed
  app.add_systems(engine::Schedule::Last, engine::system("test::probe", [&](engine::Ctx& ctx) {
                    const int frame = ++probe.frames;
                    if (frame == 3) ctx.write(bulk_export::BulkExportRequest{});
                    probe.open = ctx.res<bulk_export::BulkExportState>().open;
                    if (frame > 3 && !probe.open && closed_at < 0) closed_at = frame;
                    chooser = file_dialog::chooser_open();
                    {
                      std::lock_guard lock(probe.m);
                      probe.choose = bulk_export::item_rect("Choose\u2026");
                    }
                    ctx.write(engine::RequestRedraw{});
                    if (probe.quit) ctx.write(engine::AppExit{});
                  }));

  screen_test::Findings findings(probe.quit);
  std::thread driver([&] {
    if (!wait_until([&] { return probe.open && probe.choose.has_value(); }, 60000ms)) return findings.finish("no dialog");
    const std::string wid = own_window_id();
    std::this_thread::sleep_for(700ms);
    geom::Vec2 c;
    {
      std::lock_guard lock(probe.m);
      c = (probe.choose->first + probe.choose->second) / 2.0f;
    }
    std::system(("xdotool mousemove --window " + wid + " " + std::to_string(int(c.x)) + " " +
                 std::to_string(int(c.y)) + " sleep 0.2 click 1")
                    .c_str());
    if (!wait_until([&] { return chooser.load(); }, 10000ms)) return findings.finish("Choose… opened no chooser");
    std::this_thread::sleep_for(700ms);
    const auto escape = [&] {
      std::system(("xdotool windowfocus --sync " + wid + " keydown Escape sleep 0.3 keyup Escape").c_str());
    };
    escape();
    findings.check(wait_until([&] { return !chooser.load(); }, 5000ms), "Escape closes the chooser");
    // Some frames later the dialog is still there.
    const int seen = probe.frames;
    wait_until([&] { return probe.frames > seen + 20; }, 5000ms);
    findings.check(probe.open && closed_at < 0, "the export dialog stays open after Escape in its chooser");
    // With the chooser gone, Escape is the dialog's again.
    escape();
    findings.check(wait_until([&] { return !probe.open; }, 5000ms), "a second Escape closes the dialog");
    probe.quit = true;
  });
  app.run();
  driver.join();
  findings.report();
}

}  // namespace
