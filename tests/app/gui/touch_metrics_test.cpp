// The touch layout's larger metrics as the toolkit receives them in real
// widgets: the side panel's resize grip, a combo box's open list and a
// slider's grab, each measured in the assembled editor.

#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "app/gui/controls.h"
#include "app/gui/gui.h"
#include "app/gui/ui_set.h"
#include "app/gui/widgets.h"
#include "engine/ctx.h"
#include "model/preferences/editor_settings.h"
#include "support/gui_driver.h"

namespace {

struct ComboProbeSizes {
  gui::Rect combo;           // the closed box
  float list_height = 0.0f;  // the open list's window, 0 while closed
  float grab_min = 0.0f;
};

// A combo box of 100 entries, open or not, in a small window.
void draw_combo_probe(engine::Ctx& ctx) {
  if (!gui::context_ready()) return;
  auto m = ctx.res_mut<ComboProbeSizes>();
  ImGui::SetNextWindowPos(ImVec2(300, 120));
  ImGui::Begin("combo probe", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::SetNextItemWidth(120.0f);
  m->list_height = 0.0f;
  if (gui::begin_combo("##probe_combo", "entries")) {
    for (int i = 0; i < 100; ++i) ImGui::Selectable(("entry " + std::to_string(i)).c_str());
    m->list_height = ImGui::GetWindowHeight();
    ImGui::EndCombo();
  }
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  m->combo = gui::Rect{a.x, a.y, b.x, b.y};
  m->grab_min = ImGui::GetStyle().GrabMinSize;
  ImGui::End();
}

struct ComboProbe : gui_test::Driver {
  explicit ComboProbe(bool touch)
      : Driver([](engine::App& app) {
          app.insert_resource(ComboProbeSizes{});
          app.add_systems(engine::Schedule::Update,
                          engine::system("test::draw_combo_probe", &draw_combo_probe).in_set(UiSet::Menu));
        }) {
    if (touch) res<preferences::EditorSettings>().ui_mode = preferences::UiMode::Touch;
    for (int i = 0; i < 4; ++i) frame();
  }
  const ComboProbeSizes& m() { return res<ComboProbeSizes>(); }
};

TEST(TouchMetricsReachWidgets, GripComboListAndSliderGrab) {
  struct Case {
    const char* what;
    bool touch;
    float grip_width;
    float list_height;  // the open list of 100 entries is cut at this
    float grab_min_at_least;
  };
  const Case cases[] = {
      {"desktop", false, 5.0f, 200.0f, 0.0f},
      {"touch", true, 12.0f, 320.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComboProbe p(c.touch);
    const auto grip = gui::item_rect("ui_side_panel.panel", "resize grip");
    ASSERT_TRUE(grip);
    EXPECT_FLOAT_EQ(grip->width(), c.grip_width);
    EXPECT_GE(p.m().grab_min, c.grab_min_at_least);
    const gui::Rect box = p.m().combo;
    p.click(box.centre_x(), box.centre_y());
    p.frame();
    EXPECT_NEAR(p.m().list_height, c.list_height, 0.5f);
  }
}

}  // namespace
