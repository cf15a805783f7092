// The command bar in the assembled editor, frame by frame, while the layout
// it is placed against changes: it is shown only where it then stays (or
// where it stood before), never at a place worked out from a layout of the
// frame before, where a press aimed at a button would miss it.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/drawing/command_bar/command_bar.h"
#include "app/shell/gui/areas.h"
#include "engine/window.h"
#include "model/preferences/editor_settings.h"
#include "support/gui_driver.h"

namespace {

// The bar's window as one frame left it: shown or not, and its rectangle.
struct BarSighting {
  bool shown = false;
  gui::Rect rect;
};
struct BarSightings {
  std::vector<BarSighting> frames;
};

void watch_bar(engine::Ctx& ctx) {
  BarSighting s;
  if (const ImGuiWindow* w = ImGui::FindWindowByName("##command_bar"); w && w->Active && !w->Hidden) {
    s.shown = true;
    s.rect = gui::Rect{w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y};
  }
  ctx.res_mut<BarSightings>()->frames.push_back(s);
}

struct BarWatch : gui_test::Driver {
  explicit BarWatch(preferences::UiMode start)
      : gui_test::Driver([start](engine::App& app) {
          app.insert_resource(BarSightings{});
          app.add_systems(engine::Schedule::Update,
                          engine::system("test::watch_bar", &watch_bar).after("command_bar::render_command_bar"));
          app.world().res_mut<preferences::EditorSettings>()->ui_mode = start;
        }) {}
  std::vector<BarSighting>& frames() { return res<BarSightings>().frames; }
  // Where the bar stands after the frames have settled.
  gui::Rect settled() {
    for (int i = 0; i < 6; ++i) frame();
    const BarSighting last = frames().back();
    EXPECT_TRUE(last.shown);
    return last.rect;
  }
};

void to_touch(BarWatch& w) { w.res<preferences::EditorSettings>().ui_mode = preferences::UiMode::Touch; }
void narrower(BarWatch& w) {
  engine::headless::send(w.app, engine::WindowResized{w.window(), 1100.0f, 720.0f});
}

TEST(CommandBarFrames, ShownOnlyWhereItSettles) {
  struct Case {
    const char* what;
    preferences::UiMode start;
    bool settle_first;  // the bar has settled before the change
    std::function<void(BarWatch&)> change;
  };
  const Case cases[] = {
      {"the editor starts in the touch layout", preferences::UiMode::Touch, false, [](BarWatch&) {}},
      {"the desktop layout turns into the touch layout", preferences::UiMode::Desktop, false, &to_touch},
      {"the window narrows", preferences::UiMode::Touch, true, &narrower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarWatch w(c.start);
    // From the first frame on, or from the change when the bar had settled.
    std::vector<gui::Rect> allowed;
    if (c.settle_first) allowed.push_back(w.settled());
    const std::size_t from = c.settle_first ? w.frames().size() : 0;
    c.change(w);
    allowed.push_back(w.settled());
    for (std::size_t i = from; i < w.frames().size(); ++i) {
      const BarSighting& s = w.frames()[i];
      if (!s.shown) continue;
      bool known = false;
      for (const gui::Rect& r : allowed) known = known || s.rect == r;
      EXPECT_TRUE(known) << "frame " << i << ": the bar at " << s.rect.min_x << ", " << s.rect.min_y << " .. "
                         << s.rect.max_x << ", " << s.rect.max_y;
    }
  }
}

// The settling itself, worked through: a placement is taken once two frames
// running computed it; meanwhile the one taken before stays.
TEST(CommandBarFrames, SettlingTakesAPlacementSeenTwice) {
  const command_bar::BarPlacement a{66, 888, 44}, b{184, 888, 58};
  command_bar::BarSettling s;
  EXPECT_EQ(command_bar::settle_placement(s, a), std::nullopt);
  EXPECT_EQ(command_bar::settle_placement(s, b), std::nullopt);
  EXPECT_EQ(command_bar::settle_placement(s, b), b);
  EXPECT_EQ(command_bar::settle_placement(s, a), b);
  EXPECT_EQ(command_bar::settle_placement(s, b), b);
  EXPECT_EQ(command_bar::settle_placement(s, a), b);
  EXPECT_EQ(command_bar::settle_placement(s, a), a);
}

}  // namespace
