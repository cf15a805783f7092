// The touch layout's larger metrics as the toolkit receives them in real
// widgets: the side panel's resize grip, a combo box's open list, a
// slider's grab, the reach of a resizable window's corner and edge grips
// and the meta-node width slider, each measured in the assembled editor.

#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/panel/ui_side_panel/side_panel.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"
#include "engine/ctx.h"
#include "model/preferences/editor_settings.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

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

// A resizable window of 240 x 160 points at (300, 120); its size as the
// toolkit holds it after each pass.
struct ResizeProbeSize {
  ImVec2 size{0, 0};
};

void draw_resize_probe(engine::Ctx& ctx) {
  if (!gui::context_ready()) return;
  // Placed once, so that a drag of the left or top edge moves it as it
  // resizes it.
  ImGui::SetNextWindowPos(ImVec2(300, 120), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(ImVec2(240, 160), ImGuiCond_Appearing);
  ImGui::Begin("resize probe", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
  ImGui::TextUnformatted("probe");
  ctx.res_mut<ResizeProbeSize>()->size = ImGui::GetWindowSize();
  ImGui::End();
}

struct ResizeProbe : gui_test::Driver {
  explicit ResizeProbe(bool touch)
      : Driver([](engine::App& app) {
          app.insert_resource(ResizeProbeSize{});
          app.add_systems(engine::Schedule::Update,
                          engine::system("test::draw_resize_probe", &draw_resize_probe).in_set(UiSet::Menu));
        }) {
    // Both ways: the settings may come from an earlier run's saved ones.
    res<preferences::EditorSettings>().ui_mode = touch ? preferences::UiMode::Touch : preferences::UiMode::Desktop;
    for (int i = 0; i < 4; ++i) frame();
  }
  ImVec2 size() { return res<ResizeProbeSize>().size; }
  // Presses at (x, y), drags by (dx, dy) in four steps and releases.
  void drag(float x, float y, float dx, float dy) {
    move(x, y);
    button(engine::ButtonState::Pressed);
    for (int k = 1; k <= 4; ++k) move(x + dx * k / 4, y + dy * k / 4);
    button(engine::ButtonState::Released);
    frame();
  }
  // Presses `inset` points in from the lower-right corner along both axes.
  void drag_corner(float inset, float dx, float dy) { drag(300 + 240 - inset, 120 + 160 - inset, dx, dy); }
};

TEST(TouchMetricsReachWidgets, WindowCornerGripReachesTheStylesCornerGrab) {
  // The toolkit's own grip reaches 12 points in at desktop text sizes and 20
  // at touch sizes (its touch margin included); the style's corner grab is
  // 10 (desktop) and 18 (touch). A press within either takes the corner.
  struct Case {
    const char* what;
    bool touch;
    float corner_grab;  // 0: the layout's own
    float inset;
    bool resized;
  };
  const Case cases[] = {
      {"desktop, on the toolkit's grip", false, 0.0f, 4.0f, true},
      {"desktop, beyond both grips", false, 0.0f, 16.0f, false},
      {"touch, within the corner grab", true, 0.0f, 16.0f, true},
      {"touch, beyond both grips", true, 0.0f, 24.0f, false},
      {"touch, a corner grab of 30", true, 30.0f, 24.0f, true},
      {"desktop, a corner grab of 30", false, 30.0f, 24.0f, true},
      {"desktop, beyond a corner grab of 30", false, 30.0f, 34.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResizeProbe p(c.touch);
    if (c.corner_grab > 0.0f) {
      gui::Style st = gui::style();
      st.resize_grab_corner = c.corner_grab;
      gui::set_style(st);
    }
    ASSERT_FLOAT_EQ(p.size().x, 240.0f);
    ASSERT_FLOAT_EQ(p.size().y, 160.0f);
    p.drag_corner(c.inset, 40.0f, 24.0f);
    // The corner follows the pointer by the drag, wherever in the reach
    // it was taken.
    EXPECT_NEAR(p.size().x, c.resized ? 280.0f : 240.0f, 1.0f);
    EXPECT_NEAR(p.size().y, c.resized ? 184.0f : 160.0f, 1.0f);
  }
}

TEST(TouchMetricsReachWidgets, WindowEdgeGripReachesTheStylesSideGrab) {
  // The toolkit's own edges reach 4 points in; the style's side grab is 5
  // (desktop) and 12 (touch). Each press is at the middle of an edge,
  // `inset` points inside, and drags 40 points outwards: a taken edge grows
  // the window by the drag, an edge not taken leaves its size (the press
  // moves the window instead).
  enum Edge { kLeft, kRight, kTop, kBottom };
  struct Case {
    const char* what;
    bool touch;
    Edge edge;
    float inset;
    bool resized;
  };
  const Case cases[] = {
      {"desktop, right, on the toolkit's edge", false, kRight, 2.0f, true},
      {"desktop, right, within the side grab", false, kRight, 4.5f, true},
      {"desktop, right, beyond the side grab", false, kRight, 8.0f, false},
      {"touch, right", true, kRight, 10.0f, true},
      {"touch, left", true, kLeft, 10.0f, true},
      {"touch, top", true, kTop, 10.0f, true},
      {"touch, bottom", true, kBottom, 10.0f, true},
      {"touch, left, beyond the side grab", true, kLeft, 16.0f, false},
      {"touch, bottom, beyond the side grab", true, kBottom, 16.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResizeProbe p(c.touch);
    // The editor's window backend shows the toolkit's cursors, which is
    // what turns its edge resizing on; the headless one declares the same.
    ImGuiIO& io = ImGui::GetIO();
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.ConfigWindowsResizeFromEdges = true;
    p.frame();
    ASSERT_FLOAT_EQ(p.size().x, 240.0f);
    ASSERT_FLOAT_EQ(p.size().y, 160.0f);
    const float mid_x = 300 + 120, mid_y = 120 + 80, d = 40.0f;
    switch (c.edge) {
      case kLeft: p.drag(300 + c.inset, mid_y, -d, 0); break;
      case kRight: p.drag(540 - c.inset, mid_y, d, 0); break;
      case kTop: p.drag(mid_x, 120 + c.inset, 0, -d); break;
      case kBottom: p.drag(mid_x, 280 - c.inset, 0, d); break;
    }
    const bool across = c.edge == kLeft || c.edge == kRight;
    const float grown = c.resized ? d : 0.0f;
    EXPECT_NEAR(p.size().x, 240.0f + (across ? grown : 0.0f), 1.0f);
    EXPECT_NEAR(p.size().y, 160.0f + (across ? 0.0f : grown), 1.0f);
  }
}

// The meta-node section's width slider: at least as tall as the style's
// interactive height, and its value written beside it (the gap to the
// reset button right of it holds the value text), in both layouts.
TEST(TouchMetricsReachWidgets, MetaNodeWidthSliderAtTheStylesSize) {
  for (const bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    gui_test::Driver d([](engine::App& app) {
      objects::Subpath sp = model_ops_test::poly({{0, 0}, {20, 0}, {40, 0}}, false);
      sp.anchor_props.resize(3);
      sp.meta_nodes.push_back({1, 0.5f, {}});
      sp.meta_nodes[0].props.width_mm = 6.0f;
      objects::ObjectList l = model_ops_test::list_of({model_ops_test::object(1, {sp})}, {1});
      l.meta_selection = meta::MetaNode{0, 0};
      app.world().insert_resource(std::move(l));
      app.world().insert_resource(tools::ActiveTool::Meta);
    });
    d.res<preferences::EditorSettings>().ui_mode = touch ? preferences::UiMode::Touch : preferences::UiMode::Desktop;
    for (int i = 0; i < 4; ++i) d.frame();
    const auto slider = gui::item_rect("ui_side_panel.meta_node", "Width");
    const auto reset = gui::item_rect("ui_side_panel.meta_node", "x");
    ASSERT_TRUE(slider && reset);
    EXPECT_GE(slider->height(), gui::metrics().min_interactive.y - 0.5f);
    EXPECT_GE(slider->width(), 2.0f * gui::metrics().min_interactive.y - 0.5f);
    const float value_w = ImGui::CalcTextSize("6.0 mm").x;
    EXPECT_GE(reset->min_x - slider->max_x, value_w) << "no room for the value beside the slider";
  }
}

}  // namespace
