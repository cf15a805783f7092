// The Modify section's "Convert zigzag to satin column" in the assembled
// editor (headless): the button shows for a zigzag, and a click replaces
// the zigzag by satin columns that become the selection.

#include <gtest/gtest.h>

#include "app/shell/gui/widgets.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "app/panel/ui_side_panel/sections.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using objects::StitchStyle;

struct Panel : gui_test::Driver {
  explicit Panel(objects::DesignObject o)
      : gui_test::Driver([o](engine::App& app) { app.world().insert_resource(model_ops_test::list_of({o}, {o.id})); }) {
    for (int i = 0; i < 3; ++i) frame();
    if (const auto cell = gui::item_rect("ui_side_panel.sections", "Modify")) {
      click(cell->centre_x(), cell->centre_y());
      frame();
      frame();
    }
  }
  objects::ObjectList& list() { return res<objects::ObjectList>(); }
};

objects::DesignObject band(StitchStyle style) {
  objects::DesignObject o = model_ops_test::object(
      4, {model_ops_test::poly({{0, 0}, {30, 0}}, false), model_ops_test::poly({{0, 10}, {30, 10}}, false)}, "Band");
  o.stitch_style = std::move(style);
  return o;
}

TEST(ModifyConvert, ZigzagButtonMakesSatinColumns) {
  StitchStyle::Zigzag z;
  z.width_mm = 2.5f;
  z.spacing_mm = 0.45f;
  Panel p(band(z));
  const auto button = gui::item_rect("ui_side_panel.modify", "Convert zigzag to satin column");
  ASSERT_TRUE(button);
  p.click(button->centre_x(), button->centre_y());
  p.frame();
  auto& list = p.list();
  ASSERT_EQ(list.objects.size(), 2u);
  for (const auto& o : list.objects) {
    const auto* s = o.stitch_style.get_if<StitchStyle::SatinColumn>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->spacing_mm, 0.45f);
    EXPECT_EQ(o.subpaths.size(), 2u);
  }
  EXPECT_EQ(list.selected.size(), 2u);
}

TEST(ModifyConvert, NoZigzagButtonForOtherStyles) {
  Panel p(band(StitchStyle::Running{}));
  EXPECT_FALSE(gui::item_rect("ui_side_panel.modify", "Convert zigzag to satin column"));
}

// The fill-to-satin button takes the zigzag button's place for every other
// object; a click opens the conversion window for objects that have a path
// and are not already past that point (guides, satin columns, manual
// stitches), and does nothing for the others.
TEST(ModifyConvert, FillToSatinOpensTheConversionWindow) {
  struct Case {
    const char* what;
    StitchStyle style;
    bool opens;
  };
  const Case cases[] = {
      {"fill", StitchStyle::Fill{}, true},
      {"running", StitchStyle::Running{}, true},
      {"guide", StitchStyle::Guide{}, false},
      {"satin column", StitchStyle::SatinColumn{}, false},
      {"manual", StitchStyle::Manual{}, false},
  };
  for (const Case& c : cases) {
    Panel p(band(c.style.clone()));
    EXPECT_FALSE(gui::item_rect("ui_side_panel.modify", "Convert zigzag to satin column")) << c.what;
    const auto button = gui::item_rect("ui_side_panel.modify", "Convert fill to satin column");
    ASSERT_TRUE(button) << c.what;
    const objects::ObjectList before = p.list();
    p.click(button->centre_x(), button->centre_y());
    p.frame();
    p.frame();
    const auto& state = p.res<satin_modal::SatinConvertState>();
    EXPECT_EQ(state.open, c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(state.target, before.objects[0].id) << c.what;
      EXPECT_EQ(state.source_name, "Band") << c.what;
    }
    // Opening the window changes nothing in the design.
    EXPECT_EQ(p.list().objects, before.objects) << c.what;
  }
}

TEST(ModifyConvert, ZigzagShowsNoFillToSatinButton) {
  Panel p(band(StitchStyle::Zigzag{}));
  EXPECT_TRUE(gui::item_rect("ui_side_panel.modify", "Convert zigzag to satin column"));
  EXPECT_FALSE(gui::item_rect("ui_side_panel.modify", "Convert fill to satin column"));
}

}  // namespace
