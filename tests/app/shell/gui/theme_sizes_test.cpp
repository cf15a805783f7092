/*
 * Checks that the theme's sizes reach the widgets the toolkit draws, in desktop and touch mode. A
 * probe system draws a small window on update and writes what it measures to a resource. The tests
 * run frames, switch the mode in the settings and read that resource, so they see the last frame
 * drawn.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "engine/ctx.h"
#include "model/preferences/editor_settings.h"
#include "support/gui_driver.h"

namespace {

// What the toolkit drew in the last frame.
struct Measured {
  ImVec2 button;
  ImVec2 frame;      // a plain framed field
  ImVec2 checkbox;   // the box and its label
  float font_size = 0;
  ImVec2 item_spacing;
};

void draw_probe(engine::Ctx& ctx) {
  // Without a ready context the toolkit calls are skipped and the earlier measurements stay.
  if (!gui::context_ready()) return;
  auto m = ctx.res_mut<Measured>();
  ImGui::SetNextWindowPos(ImVec2(300, 300));
  ImGui::Begin("probe", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
  gui::button("Ab");
  // GetItemRectSize speaks of the last item submitted, so each size is read before the next
  // widget.
  m->button = ImGui::GetItemRectSize();
  float v = 1.0f;
  ImGui::DragFloat("##f", &v);
  m->frame = ImGui::GetItemRectSize();
  bool b = false;
  gui::checkbox("##c", &b);
  m->checkbox = ImGui::GetItemRectSize();
  m->font_size = ImGui::GetFontSize();
  m->item_spacing = ImGui::GetStyle().ItemSpacing;
  ImGui::End();
}

struct Probe : gui_test::Driver {
  Probe()
      : Driver([](engine::App& app) {
          // Goes in before any frame runs, since draw_probe writes to it.
          app.insert_resource(Measured{});
          app.add_systems(engine::Schedule::Update, engine::system("test::draw_probe", &draw_probe).in_set(UiSet::Menu));
        }) {
    for (int i = 0; i < 3; ++i) frame();  // fonts live, theme complete
  }
  const Measured& m() { return res<Measured>(); }
};

TEST(ThemeReachesTheToolkit, DesktopSizes) {
  Probe p;
  EXPECT_FLOAT_EQ(p.m().font_size, 13.5f);
  // At least 40 x 18, with the 10 x 5 margin around "Ab".
  EXPECT_FLOAT_EQ(p.m().button.x, 40.0f);
  // Text plus 5 above and below gives 23.5, over the minimum of 18, so the text decides the
  // height.
  EXPECT_FLOAT_EQ(p.m().button.y, 13.5f + 10.0f);
  EXPECT_FLOAT_EQ(p.m().frame.y, 18.0f);
  EXPECT_FLOAT_EQ(p.m().checkbox.y, 14.0f);
  EXPECT_FLOAT_EQ(p.m().item_spacing.x, 8.0f);
  EXPECT_FLOAT_EQ(p.m().item_spacing.y, 3.0f);
}

TEST(ThemeReachesTheToolkit, TouchSizesAndBack) {
  Probe p;
  p.res<preferences::EditorSettings>().ui_mode = preferences::UiMode::Touch;
  // Changing the setting alone measures nothing new; frames must run first.
  p.frame();
  p.frame();
  EXPECT_NEAR(p.m().font_size, 15.93f, 1e-3f);
  EXPECT_FLOAT_EQ(p.m().button.x, 56.0f);
  EXPECT_FLOAT_EQ(p.m().button.y, 34.0f);
  EXPECT_NEAR(p.m().frame.y, 34.0f, 1e-3f);
  EXPECT_NEAR(p.m().checkbox.y, 22.0f, 1e-3f);
  EXPECT_FLOAT_EQ(p.m().item_spacing.y, 8.0f);
  // Going back must bring the desktop figures again, with no touch size left over.
  p.res<preferences::EditorSettings>().ui_mode = preferences::UiMode::Desktop;
  p.frame();
  p.frame();
  EXPECT_FLOAT_EQ(p.m().font_size, 13.5f);
  EXPECT_FLOAT_EQ(p.m().button.y, 23.5f);
}

}  // namespace
