// The object section's thread colour card in the assembled editor: a press
// anywhere on the card opens the same colour picker as its small swatch,
// and a colour picked there is the object's, set by hand.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/shell/gui/widgets.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

struct ColourCardEditor : gui_test::Driver {
  ColourCardEditor()
      : gui_test::Driver([](engine::App& app) {
          objects::ObjectList l =
              model_ops_test::list_of({model_ops_test::object(1, {model_ops_test::square(0, 0, 20)})}, {1});
          l.objects[0].thread_color = {200, 30, 30};
          app.world().insert_resource(std::move(l));
          app.world().insert_resource(tools::ActiveTool::Select);
        }) {
    for (int i = 0; i < 3; ++i) frame();
  }
  // The id of the pop-up open on top, 0 for none.
  static ImGuiID open_popup() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.OpenPopupStack.empty() ? 0 : g.OpenPopupStack.back().PopupId;
  }
};

TEST(ThreadColourCard, EveryPartOfTheCardOpensTheSwatchesPicker) {
  ImGuiID swatch_picker = 0;
  {
    ColourCardEditor e;
    const auto swatch = gui::item_rect("ui_side_panel.object", "Thread colour swatch");
    ASSERT_TRUE(swatch);
    ASSERT_EQ(ColourCardEditor::open_popup(), 0u);
    e.click(swatch->centre_x(), swatch->centre_y());
    e.frame();
    swatch_picker = ColourCardEditor::open_popup();
    ASSERT_NE(swatch_picker, 0u) << "the swatch opened no picker";
  }
  // Points of the card by their place across it (0 its left edge, 1 its
  // right edge), all right of the swatch.
  struct Case {
    const char* what;
    float across;
  };
  const Case cases[] = {{"on the label", 0.35f}, {"the empty middle", 0.6f}, {"near the right edge", 0.97f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColourCardEditor e;
    const auto card = gui::item_rect("ui_side_panel.object", "Thread colour");
    const auto swatch = gui::item_rect("ui_side_panel.object", "Thread colour swatch");
    ASSERT_TRUE(card && swatch);
    const float x = card->min_x + c.across * card->width();
    ASSERT_GT(x, swatch->max_x);
    e.click(x, card->centre_y());
    e.frame();
    EXPECT_EQ(ColourCardEditor::open_popup(), swatch_picker);
    // Nothing was changed by opening it.
    EXPECT_EQ(e.res<objects::ObjectList>().objects[0].thread_color, (objects::Rgb{200, 30, 30}));
  }
}

}  // namespace
