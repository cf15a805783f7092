/*
 * Checks the panel that picks a meta mode and clears an object's start and end points. The rule
 * for showing it and the handling of its clicks are first called directly on a list with one
 * object. A driver then puts such a list and the Meta tool into the assembled editor, clicks items
 * by label, and reads the mode and the object back. The editor steps build on each other, so their
 * order matters.
 */
#include "app/drawing/ui_viewport/meta_mode_panel.h"

#include <gtest/gtest.h>

#include "app/shell/gui/widgets.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using objects::ObjectList;
using objects::StitchStyle;
using objects::ViewMode;
using tools::ActiveTool;
using tools::MetaMode;

// The object has id 3 but sits at index 0, and it is selected by its id.
ObjectList with_style(StitchStyle style) {
  objects::DesignObject o = model_ops_test::object(3, {model_ops_test::square(0, 0, 20)});
  o.stitch_style = std::move(style);
  return model_ops_test::list_of({o}, {3});
}

StitchStyle fill_with(objects::FillAlgorithm a) {
  objects::style::Fill f;
  f.algorithm = std::move(a);
  return StitchStyle(f);
}

// The panel needs the Meta tool, a selected object, a view other than Simulation and a fitting
// style, all at once. The zigzag rows share a style and vary the rest. Redwork hides the panel for
// a running stitch, and of the fills tested only Parallel and Satin show it.
TEST(MetaModePanel, WhenItShows) {
  objects::style::Running redwork;
  redwork.redwork.enabled = true;
  struct Case {
    const char* name;
    StitchStyle style;
    ActiveTool tool;
    ViewMode view;
    bool selected;
    bool shown;
  };
  const Case cases[] = {
      {"running, meta tool", StitchStyle(objects::style::Running{}), ActiveTool::Meta, ViewMode::Technical, true,
       true},
      {"running with redwork", StitchStyle(redwork), ActiveTool::Meta, ViewMode::Technical, true, false},
      {"zigzag in preview", StitchStyle(objects::style::Zigzag{}), ActiveTool::Meta, ViewMode::Preview, true, true},
      {"simulation", StitchStyle(objects::style::Zigzag{}), ActiveTool::Meta, ViewMode::Simulation, true, false},
      {"select tool", StitchStyle(objects::style::Zigzag{}), ActiveTool::Select, ViewMode::Technical, true, false},
      {"nothing selected", StitchStyle(objects::style::Zigzag{}), ActiveTool::Meta, ViewMode::Technical, false,
       false},
      {"parallel fill", fill_with(objects::FillAlgorithm::Parallel{}), ActiveTool::Meta, ViewMode::Technical, true,
       true},
      {"satin fill", fill_with(objects::FillAlgorithm::Satin{}), ActiveTool::Meta, ViewMode::Technical, true, true},
      {"circular fill", fill_with(objects::FillAlgorithm::Circular{}), ActiveTool::Meta, ViewMode::Technical, true,
       false},
      {"spiral fill", fill_with(objects::FillAlgorithm::Spiral{}), ActiveTool::Meta, ViewMode::Technical, true,
       false},
      {"meander fill", fill_with(objects::FillAlgorithm::Meander{}), ActiveTool::Meta, ViewMode::Technical, true,
       false},
      {"guide", StitchStyle(objects::style::Guide{}), ActiveTool::Meta, ViewMode::Technical, true, false},
  };
  for (const Case& c : cases) {
    ObjectList l = with_style(c.style);
    // The object stays in the list, so a hidden panel here comes from the missing selection and
    // not from an empty list.
    if (!c.selected) l.selected.clear();
    EXPECT_EQ(ui_viewport::meta_mode_panel_shown(l, c.tool, c.view), c.shown) << c.name;
  }
}

TEST(MetaModePanel, ClearButtonsRemoveOnePoint) {
  ObjectList l = with_style(StitchStyle(objects::style::Running{}));
  l.objects[0].start_point = objects::Vec2(1, 1);
  l.objects[0].end_point = objects::Vec2(2, 2);
  // Choosing a mode is no edit of the object: the call returns false and the object does not
  // become stale.
  EXPECT_FALSE(ui_viewport::apply_meta_mode_clicks(l, {MetaMode::End, false, false}));
  EXPECT_FALSE(l.objects[0].stale);
  // The third field clears the end point. Both points were set, so the start point that remains
  // shows that only one was removed, and the edit marks the object stale and the list changed.
  ASSERT_TRUE(ui_viewport::apply_meta_mode_clicks(l, {std::nullopt, false, true}));
  EXPECT_TRUE(l.objects[0].start_point);
  EXPECT_FALSE(l.objects[0].end_point);
  EXPECT_TRUE(l.objects[0].stale);
  EXPECT_TRUE(l.changed);
}

struct Editor : gui_test::Driver {
  Editor()
      : gui_test::Driver([](engine::App& app) {
          ObjectList l = with_style(StitchStyle(objects::style::Running{}));
          l.objects[0].start_point = objects::Vec2(0, 0);
          l.objects[0].end_point = objects::Vec2(20, 0);
          app.world().insert_resource(std::move(l));
          app.world().insert_resource(ActiveTool::Meta);
        }) {
    // Items can be found only after frames have drawn them, so the editor runs a few before a test
    // looks one up.
    for (int i = 0; i < 3; ++i) frame();
  }
  std::optional<gui::Rect> item(std::string_view label) { return gui::item_rect("ui_viewport.meta_mode", label); }
  // False means that the item was not drawn. A disabled button still has a place, so clicking it
  // returns true and the caller has to check the effect itself.
  bool click_item(std::string_view label) {
    const auto r = item(label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
};

TEST(MetaModePanel, InTheEditor) {
  Editor e;
  ASSERT_TRUE(e.item("Nodes"));
  // The panel sits above the view-mode switch, 8 points clear of it.
  const auto view_switch = gui::item_rect("ui_viewport.view_mode", "Technical");
  ASSERT_TRUE(view_switch);
  const auto clear = e.item("Clear start");
  ASSERT_TRUE(clear);
  // y grows downwards. With the switch starting at y 700, the panel's lowest button must end at
  // 692 or above, but below 660, so it neither touches the switch nor drifts far from it.
  EXPECT_LE(clear->max_y, view_switch->min_y - 8.0f);
  EXPECT_GT(clear->max_y, view_switch->min_y - 40.0f);
  const auto last = gui::item_rect("ui_viewport.view_mode", "Simulation");
  ASSERT_TRUE(last);
  EXPECT_LE(e.item("End")->max_x, last->max_x + 8.0f);

  ASSERT_TRUE(e.click_item("Start"));
  EXPECT_EQ(e.res<MetaMode>(), MetaMode::Start);
  ASSERT_TRUE(e.click_item("Clear end"));
  const auto& o = e.res<ObjectList>().objects[0];
  EXPECT_TRUE(o.start_point);
  EXPECT_FALSE(o.end_point);
  EXPECT_EQ(e.res<MetaMode>(), MetaMode::Start);
  // Clear end is now disabled: another click changes nothing.
  e.res<ObjectList>().objects[0].end_point = std::nullopt;
  ASSERT_TRUE(e.click_item("Clear end"));
  EXPECT_TRUE(e.res<ObjectList>().objects[0].start_point);

  // In Simulation view the panel is gone and the mode is kept.
  e.res<objects::ViewSettings>().view_mode = ViewMode::Simulation;
  e.frame();
  e.frame();
  // The mode is a resource of its own, so Start, picked earlier, outlives the frames in which the
  // panel is hidden.
  EXPECT_EQ(e.res<MetaMode>(), MetaMode::Start);
}

}  // namespace
