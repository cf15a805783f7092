// The View menu's "Display options…" entry and the Panel button at the right
// end of the menu bar, in the assembled editor without a window: both exist
// only in the touch layout, the entry opens the display-options dialog and
// the button shows and hides the side panel.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/shell/gui/widgets.h"
#include "app/assembly/io/menu_bar.h"
#include "app/shell/ui_mode/touch_layout.h"
#include "model/preferences/editor_settings.h"
#include "support/gui_driver.h"

namespace {

using preferences::UiMode;

struct ViewMenuEditor : gui_test::Driver {
  explicit ViewMenuEditor(UiMode mode) {
    res<preferences::EditorSettings>().ui_mode = mode;
    // The touch style and the layout settle over a few frames.
    for (int i = 0; i < 4; ++i) frame();
  }
  ui_mode::TouchLayout& layout() { return res<ui_mode::TouchLayout>(); }
  std::optional<gui::Rect> item(std::string_view label) { return gui::item_rect(io::kMenuBarScope, label); }
  bool click_item(std::string_view label) {
    const auto r = item(label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
  // Whether the last frame drew the side panel's window.
  static bool side_panel_drawn() {
    const ImGuiWindow* w = ImGui::FindWindowByName("ui_side_panel.panel");
    return w && w->Active;
  }
  static float window_width() { return ImGui::GetMainViewport()->Size.x; }
};

TEST(ViewMenu, DisplayOptionsAndThePanelButtonBelongToTheTouchLayout) {
  struct Case {
    UiMode mode;
    bool touch;
  };
  const Case cases[] = {{UiMode::Auto, false}, {UiMode::Desktop, false}, {UiMode::Touch, true}};
  for (const Case& c : cases) {
    ViewMenuEditor e(c.mode);
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(e.item(io::kPanelLabel).has_value(), c.touch);
    ASSERT_TRUE(e.click_item("View"));
    EXPECT_TRUE(e.item("Zoom to Fit").has_value());
    EXPECT_EQ(e.item(io::kDisplayOptionsLabel).has_value(), c.touch);
    EXPECT_TRUE(e.side_panel_drawn());
  }
}

TEST(ViewMenu, DisplayOptionsOpensTheDialogUntilItIsClosed) {
  ViewMenuEditor e(UiMode::Touch);
  ASSERT_FALSE(e.layout().display_options_open);
  ASSERT_TRUE(e.click_item("View"));
  const auto zoom = e.item("Zoom to Fit");
  const auto entry = e.item(io::kDisplayOptionsLabel);
  ASSERT_TRUE(zoom && entry);
  EXPECT_GT(entry->min_y, zoom->max_y);  // below "Zoom to Fit", after a separator
  ASSERT_TRUE(e.click_item(io::kDisplayOptionsLabel));
  EXPECT_TRUE(e.layout().display_options_open);
  // The overlay keeps the dialog open over the next frames; Escape closes it
  // and clears the flag.
  for (int i = 0; i < 3; ++i) e.frame();
  EXPECT_TRUE(e.layout().display_options_open);
  e.key(engine::KeyCode::Escape);
  e.frame();
  EXPECT_FALSE(e.layout().display_options_open);
}

TEST(PanelButton, ShowsAndHidesTheSidePanel) {
  ViewMenuEditor e(UiMode::Touch);
  ASSERT_TRUE(e.layout().panel_visible);
  const auto button = e.item(io::kPanelLabel);
  ASSERT_TRUE(button);
  EXPECT_NEAR(button->max_x, ViewMenuEditor::window_width() - 2.0f, 1.0f);  // at the right end of the bar
  EXPECT_LE(button->max_y, 40.0f);
  ASSERT_TRUE(e.side_panel_drawn());

  ASSERT_TRUE(e.click_item(io::kPanelLabel));
  EXPECT_FALSE(e.layout().panel_visible);
  e.frame();
  EXPECT_FALSE(e.side_panel_drawn());

  ASSERT_TRUE(e.click_item(io::kPanelLabel));
  EXPECT_TRUE(e.layout().panel_visible);
  e.frame();
  EXPECT_TRUE(e.side_panel_drawn());
}

}  // namespace
