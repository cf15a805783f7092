// The conversion window cutting a shape into three sections, in the real
// application's window under a virtual X server, driven with the mouse and
// keyboard: a Y imported through the (scripted) open dialog with narrowing
// off is selected with Ctrl+A and "Convert fill to satin column" pressed;
// two knife strokes dragged across the fork give "Trace 3 sections", which
// gives "Convert to 3 columns" with a numbered badge at the start of each
// column on the screen; converting and Ctrl+S save three SatinColumns sewn
// in the badges' order.
// Needs a display (tests/scripts/satin_modal_window.sh); skips without one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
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

// A Y twice the size of the editing tests' one (y up, mm): a 6 mm stem up to
// y = 0 and two 6 mm arms at 45 degrees. Drawn in the SVG with y down at
// 96 px an inch.
const std::vector<satin_modal::Vec2> kYOutline = {{-3, -30},   {3, -30},   {3, 0},     {21.2f, 18.2f}, {17, 22.4f},
                                                  {0, 5.4f},   {-17, 22.4f}, {-21.2f, 18.2f}, {-3, 0}};

std::string y_svg() {
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'><path d='";
  const double px = 96.0 / 25.4;
  for (std::size_t i = 0; i < kYOutline.size(); ++i)
    svg << (i == 0 ? "M " : "L ") << (kYOutline[i].x + 30.0) * px << ' ' << (40.0 - kYOutline[i].y) * px << ' ';
  svg << "Z' style='fill:#3050c0'/></svg>";
  return svg.str();
}

// What the main thread shows the driver.
struct SectionsSeen {
  SharedItemRects items;
  std::mutex m;  // guards the view and the badges
  // The window's view: canvas centre, pan and zoom; the outline's lower
  // left corner.
  float centre_x = 0, centre_y = 0, zoom = 0;
  satin_modal::Vec2 pan, low;
  std::vector<objects::Rgb> fill_colours;  // what the sections may be filled in
  std::vector<satin_modal::Vec2> badges;           // on the screen, in sewing order
  std::vector<satin_modal::Vec2> first_rail_points;  // rail A's first point of each column, in sewing order
  std::atomic<int> frames{0};
  std::atomic<std::size_t> sections{0};
  std::atomic<bool> sewing_order_shown{true};
  std::atomic<bool> offered{false}, stitched{false}, selected{false}, window_open{false}, converted{false},
      quit{false};
  std::optional<gui::Rect> item(const std::string& key) { return items.item(key); }
};

TEST(SatinSectionsWindow, YCutTwiceConvertsToThreeColumnsInBadgeOrder) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(have("xdotool"));
  ASSERT_TRUE(have("import"));
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "satin_sections_window";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto dialogs = std::make_shared<FixedPathDialogs>();
  dialogs->open = dir / "y.svg";
  dialogs->save = dir / "y.tlvds";
  std::ofstream(dialogs->open, std::ios::binary) << y_svg();

  engine::App app;
  lib::assemble(app, lib::Mode::Windowed);
  app.insert_resource(file_dialog::Dialogs{dialogs});
  SectionsSeen seen;
  app.add_systems(engine::Schedule::Last, engine::system("test::seen", [&seen](engine::Ctx& ctx) {
                    if (++seen.frames == 3) ctx.write(io::ImportSvgRequest{});
                    seen.offered = ctx.res<io::SvgImportPrompt>().pending.has_value();
                    const auto& state = ctx.res<satin_modal::SatinConvertState>();
                    seen.items.keep("Import", io::svg_import_item_rect("Import"));
                    seen.items.keep("Modify", gui::item_rect("ui_side_panel.sections", "Modify"));
                    seen.items.keep("Convert fill",
                                    gui::item_rect("ui_side_panel.modify", "Convert fill to satin column"));
                    for (const char* label : {"Trace 1 section", "Trace 2 sections", "Trace 3 sections", "Convert",
                                              "Convert to 2 columns", "Convert to 3 columns", "Show sewing order"})
                      seen.items.keep(label, gui::item_rect("satin_modal", label));
                    {
                      std::lock_guard lock(seen.m);
                      const auto canvas = state.open ? gui::item_rect("satin_modal", "Canvas") : std::nullopt;
                      if (canvas && state.bounds) {
                        seen.centre_x = canvas->centre_x();
                        seen.centre_y = canvas->centre_y();
                        seen.zoom = state.zoom;
                        seen.pan = state.pan;
                        seen.low = {state.bounds->min_x, state.bounds->min_y};
                        seen.fill_colours = {state.thread_colour};
                        for (std::size_t i = 0; i < 3; ++i) seen.fill_colours.push_back(satin_modal::section_colour(i));
                      }
                      seen.badges.clear();
                      seen.first_rail_points.clear();
                      for (const auto& pair : state.ordered_rails) {
                        if (pair.rail_a.segments.empty() || pair.rail_b.segments.empty()) continue;
                        const satin_modal::Vec2 start =
                            (pair.rail_a.segments.front().p0 + pair.rail_b.segments.front().p0) * 0.5f;
                        seen.badges.push_back({seen.centre_x + (start.x - state.pan.x) * state.zoom,
                                               seen.centre_y - (start.y - state.pan.y) * state.zoom});
                        seen.first_rail_points.push_back(pair.rail_a.segments.front().p0);
                      }
                    }
                    seen.sections = state.open && !state.rung_step ? state.sections.size() : 0;
                    const auto& list = ctx.res<objects::ObjectList>();
                    seen.stitched = list.objects.size() == 1 && !list.objects[0].stale &&
                                    list.objects[0].stitches.size() > 20;
                    seen.selected = !list.selected.empty();
                    seen.window_open = state.open;
                    seen.sewing_order_shown = state.show_sewing_order;
                    seen.converted = list.objects.size() == 3 &&
                                     std::all_of(list.objects.begin(), list.objects.end(), [](const auto& o) {
                                       return o.stitch_style.template is<objects::StitchStyle::SatinColumn>();
                                     });
                    ctx.write(engine::RequestRedraw{});
                    if (seen.quit) ctx.write(engine::AppExit{});
                  }));

  std::vector<std::string> failures;
  std::vector<satin_modal::Vec2> sewing_order;  // rail A's first point of each column, from the badges
  std::thread driver([&] {
    auto wait_for = [&](auto cond, std::chrono::milliseconds limit) {
      const auto end = std::chrono::steady_clock::now() + limit;
      while (!cond() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
      return cond();
    };
    auto finish = [&](const std::string& why) {
      failures.push_back(why);
      seen.quit = true;
    };
    const std::string wid = [&] {
      std::string id;
      wait_for([&] { return seen.frames > 3 && !(id = own_window_id()).empty(); }, 60000ms);
      return id;
    }();
    if (wid.empty()) return finish("no window");
    auto at = [&](float x, float y) {
      return std::string(" ")
          .append(std::to_string(static_cast<int>(std::lround(x))))
          .append(" ")
          .append(std::to_string(static_cast<int>(std::lround(y))));
    };
    auto click = [&](float x, float y) {
      std::system(("xdotool mousemove --window " + wid + at(x, y) + " sleep 0.3 mousedown 1 sleep 0.3 mouseup 1").c_str());
    };
    // Clicks an item until `done` holds, the click repeated while a loaded
    // machine may have missed it.
    auto press = [&](const std::string& key, auto done) {
      for (int attempt = 0; attempt < 5; ++attempt) {
        if (!wait_for([&] { return seen.item(key).has_value(); }, 30000ms)) return false;
        std::this_thread::sleep_for(500ms);
        const auto r = seen.item(key);
        if (!r) continue;
        click(r->centre_x(), r->centre_y());
        if (wait_for(done, 8000ms)) return true;
      }
      return false;
    };
    // A design point of the Y (its own coordinates) on the window's canvas.
    auto on_canvas = [&](satin_modal::Vec2 p) {
      std::lock_guard lock(seen.m);
      const float x = p.x - (-21.2f) + seen.low.x, y = p.y - (-30.0f) + seen.low.y;
      return satin_modal::Vec2{seen.centre_x + (x - seen.pan.x) * seen.zoom,
                               seen.centre_y - (y - seen.pan.y) * seen.zoom};
    };
    // A knife stroke dragged in steps, until the section count reaches `want`.
    auto knife = [&](satin_modal::Vec2 a, satin_modal::Vec2 b, std::size_t want) {
      for (int attempt = 0; attempt < 5 && seen.sections < want; ++attempt) {
        const satin_modal::Vec2 p = on_canvas(a), q = on_canvas(b);
        std::string cmd = "xdotool mousemove --window " + wid + at(p.x, p.y) + " sleep 0.3 mousedown 1";
        for (int k = 1; k <= 8; ++k)
          cmd += " sleep 0.1 mousemove --window " + wid + at(p.x + (q.x - p.x) * k / 8.0f, p.y + (q.y - p.y) * k / 8.0f);
        cmd += " sleep 0.3 mouseup 1";
        std::system(cmd.c_str());
        wait_for([&] { return seen.sections >= want; }, 5000ms);
      }
      return seen.sections == want;
    };
    if (!wait_for([&] { return seen.offered.load(); }, 60000ms)) return finish("the Import SVG dialog did not show");
    if (!press("Import", [&] { return seen.stitched.load(); })) return finish("the Y was not imported");
    for (int attempt = 0; attempt < 5 && !seen.selected; ++attempt) {
      std::system(("xdotool windowfocus " + wid + " sleep 0.5 keydown ctrl sleep 0.3 key a sleep 0.3 keyup ctrl").c_str());
      wait_for([&] { return seen.selected.load(); }, 5000ms);
    }
    if (!seen.selected) return finish("Ctrl+A did not select the Y");
    if (!press("Modify", [&] { return seen.item("Convert fill").has_value(); }))
      return finish("the Modify section did not open");
    if (!press("Convert fill", [&] { return seen.window_open && seen.item("Trace 1 section").has_value(); }))
      return finish("\"Convert fill to satin column\" opened no window");
    // Across the fork above the stem's top, then up between the arms.
    if (!knife({-26, 2}, {26, 2}, 2)) return finish("the first knife stroke did not cut the Y in two");
    if (!knife({0, 2}, {0, 26}, 3)) return finish("the second knife stroke did not part the arms");
    if (!seen.item("Trace 3 sections")) return finish("no \"Trace 3 sections\" after two cuts");

    // The cut sections are filled row by row in their opaque colour (the
    // thread's, or each section's own): every pixel row down the middle of
    // the stem shows one such colour itself, not a blend with the canvas.
    std::this_thread::sleep_for(1000ms);
    {
      const Shot fills = screenshot(wid);
      if (!fills.ok()) return finish("no screenshot of the sections");
      std::vector<objects::Rgb> colours;
      {
        std::lock_guard lock(seen.m);
        colours = seen.fill_colours;
      }
      const satin_modal::Vec2 top = on_canvas({0, -5}), bottom = on_canvas({0, -25});
      const int x = static_cast<int>(std::lround(top.x));
      int rows = 0, off = 0;
      std::string first_off;
      const auto is_fill = [&](const Rgb& p) {
        return std::any_of(colours.begin(), colours.end(), [&](const objects::Rgb& c) {
          return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2;
        });
      };
      for (int y = static_cast<int>(std::lround(top.y)); y <= static_cast<int>(std::lround(bottom.y)); ++y) {
        if (x < 0 || y < 0 || x >= fills.w || y >= fills.h) continue;
        ++rows;
        const Rgb p = fills.at(x, y);
        if (!is_fill(p) || p != fills.at(x, static_cast<int>(std::lround(top.y)))) {
          if (off++ == 0)
            first_off = "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
                        ") at row " + std::to_string(y);
        }
      }
      if (rows < 20) return finish("the stem's middle is not on the screen");
      if (off > 0)
        failures.push_back(std::to_string(off) + " of " + std::to_string(rows) +
                           " rows of the stem are not one opaque section colour, first " + first_off);
    }
    if (!press("Trace 3 sections", [&] { return seen.item("Convert to 3 columns").has_value(); }))
      return finish("\"Trace 3 sections\" did not give \"Convert to 3 columns\"");

    // The badges: numbered discs at the columns' starts, drawn under the
    // rungs (whose handles may hide their middles). Each shows as pixels
    // that change when "Show sewing order" is switched off.
    std::this_thread::sleep_for(1000ms);
    std::vector<satin_modal::Vec2> badges;
    {
      std::lock_guard lock(seen.m);
      badges = seen.badges;
      sewing_order = seen.first_rail_points;
    }
    if (badges.size() != 3) return finish("not three columns in sewing order");
    const Shot with_badges = screenshot(wid);
    if (!with_badges.ok()) return finish("no screenshot");
    if (!press("Show sewing order", [&] { return !seen.sewing_order_shown; }))
      return finish("\"Show sewing order\" did not switch off");
    std::this_thread::sleep_for(1000ms);
    const Shot without = screenshot(wid);
    if (!without.ok() || without.w != with_badges.w || without.h != with_badges.h)
      return finish("no second screenshot");
    for (std::size_t k = 0; k < badges.size(); ++k) {
      int changed = 0;
      for (int dy = -9; dy <= 9; ++dy)
        for (int dx = -9; dx <= 9; ++dx) {
          if (dx * dx + dy * dy > 81) continue;
          const int x = static_cast<int>(std::lround(badges[k].x)) + dx;
          const int y = static_cast<int>(std::lround(badges[k].y)) + dy;
          if (x < 0 || y < 0 || x >= without.w || y >= without.h) continue;
          const Rgb a = with_badges.at(x, y), b = without.at(x, y);
          changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60 ? 1 : 0;
        }
      if (changed < 40)
        failures.push_back("no badge at column " + std::to_string(k + 1) + "'s start (" + std::to_string(changed) +
                           " pixels change)");
    }
    if (!press("Convert to 3 columns", [&] { return seen.converted && !seen.window_open; }))
      return finish("\"Convert to 3 columns\" did not convert the Y");
    for (int attempt = 0; attempt < 5 && !fs::exists(dialogs->save); ++attempt) {
      std::system(("xdotool windowfocus " + wid + " sleep 0.5 keydown ctrl sleep 0.3 key s sleep 0.3 keyup ctrl").c_str());
      wait_for([&] { return fs::exists(dialogs->save) && fs::file_size(dialogs->save) > 0; }, 5000ms);
    }
    std::this_thread::sleep_for(500ms);
    seen.quit = true;
  });
  app.run();
  driver.join();
  for (const auto& f : failures) ADD_FAILURE() << f;
  if (!failures.empty()) return;

  ASSERT_TRUE(fs::exists(dialogs->save)) << "Ctrl+S wrote no file";
  std::ifstream in(dialogs->save);
  const nlohmann::json design = nlohmann::json::parse(in);
  ASSERT_EQ(design["objects"].size(), 3u);
  ASSERT_EQ(sewing_order.size(), 3u);
  // The list is sewn from its end: badge k's column is the k-th from the end.
  for (std::size_t k = 0; k < 3; ++k) {
    const nlohmann::json& o = design["objects"][2 - k];
    ASSERT_TRUE(o["stitch_style"].contains("SatinColumn")) << o["stitch_style"].dump();
    ASSERT_EQ(o["extra_subpaths"].size(), 1u);
    ASSERT_FALSE(o["segments"].empty());
    EXPECT_NEAR(o["segments"][0]["p0"][0].get<float>(), sewing_order[k].x, 1e-3f) << "column " << k + 1;
    EXPECT_NEAR(o["segments"][0]["p0"][1].get<float>(), sewing_order[k].y, 1e-3f) << "column " << k + 1;
  }
  fs::remove_all(dir);
}

}  // namespace
