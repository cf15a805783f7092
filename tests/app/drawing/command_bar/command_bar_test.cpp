/*
 * Checks the flags and the position the command bar is shown with, then the reset of one touch
 * setting. make() turns a named setup into an object list, and bar_conditions() judges that list
 * together with the active tool and the presence of a reference image. bar_placement() is checked
 * as arithmetic on a canvas rectangle and two optional edges. The last test assembles the editor
 * headless and runs an update after each mode change before it looks.
 */
#include "app/drawing/command_bar/command_bar.h"

#include <gtest/gtest.h>

#include "app/lib/lib.h"
#include "app/shell/ui_mode/touch_layout.h"
#include "engine/app.h"
#include "model/preferences/editor_settings.h"

namespace {

using command_bar::bar_conditions;
using command_bar::bar_placement;
using command_bar::BarConditions;
using tools::ActiveTool;

enum class ListSetup { Nothing, Drawing, ManualWithPoint, ManualNoPoint, TextBox, SelectedObject };

objects::ObjectList make(ListSetup s) {
  objects::ObjectList l;
  // Appending starts switched off, so only the manual setups have it on. Selection goes by id, so
  // the id in selected must match the object pushed.
  l.manual_appending = false;
  switch (s) {
    case ListSetup::Nothing: break;
    case ListSetup::Drawing: l.pen_state = bezier::pen::Drawing{}; break;
    case ListSetup::ManualWithPoint:
    case ListSetup::ManualNoPoint: {
      objects::DesignObject o;
      o.id = 7;
      o.stitch_style = objects::StitchStyle(objects::style::Manual{});
      // The two manual setups differ in this one point alone, so a different third flag can have
      // no other cause.
      if (s == ListSetup::ManualWithPoint) o.manual_points.resize(1);
      l.objects.push_back(o);
      l.selected = {7};
      l.manual_appending = true;
      break;
    }
    case ListSetup::TextBox: l.editing_text_box = 3; break;
    case ListSetup::SelectedObject: {
      objects::DesignObject o;
      o.id = 4;
      l.objects.push_back(o);
      l.selected = {4};
      break;
    }
  }
  return l;
}

TEST(CommandBar, Conditions) {
  struct Case {
    const char* what;
    ListSetup setup;
    ActiveTool tool;
    bool reference;
    BarConditions want;
  };
  // The third flag depends on tool and list together: a manual point gives true under Pen but
  // false under SatinColumn, while a pen that is drawing gives true under both.
  const Case cases[] = {
      {"pen, nothing drawn", ListSetup::Nothing, ActiveTool::Pen, false, {false, false, false}},
      {"pen drawing", ListSetup::Drawing, ActiveTool::Pen, false, {false, false, true}},
      {"satin drawing", ListSetup::Drawing, ActiveTool::SatinColumn, false, {false, false, true}},
      {"select tool ignores the pen state", ListSetup::Drawing, ActiveTool::Select, false, {false, false, false}},
      {"manual with a point", ListSetup::ManualWithPoint, ActiveTool::Pen, false, {true, true, true}},
      {"manual without points", ListSetup::ManualNoPoint, ActiveTool::Pen, false, {true, true, false}},
      {"manual under the satin tool", ListSetup::ManualWithPoint, ActiveTool::SatinColumn, false, {true, true, false}},
      {"only a reference image", ListSetup::Nothing, ActiveTool::Select, true, {false, true, false}},
      {"only a text box", ListSetup::TextBox, ActiveTool::Select, false, {true, true, false}},
      {"an object", ListSetup::SelectedObject, ActiveTool::Select, false, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bar_conditions(make(c.setup), c.tool, c.reference), c.want);
  }
}

TEST(CommandBar, Placement) {
  const gui::Rect canvas{60, 30, 1000, 700};
  // Rulers push the bar down by their band.
  EXPECT_EQ(bar_placement(canvas, true, std::nullopt, std::nullopt).top, 30 + 24);
  EXPECT_EQ(bar_placement(canvas, false, std::nullopt, std::nullopt).top, 30 + 8);
  // The span starts right of the readout box when it lies in the canvas.
  EXPECT_EQ(bar_placement(canvas, true, 250.0f, std::nullopt).x0, 258);
  // An edge at 1200 lies beyond the canvas, which ends at 1000, so it is ignored and the start
  // falls back to 60 + 8.
  EXPECT_EQ(bar_placement(canvas, true, 1200.0f, std::nullopt).x0, 68);
  EXPECT_EQ(bar_placement(canvas, false, 250.0f, std::nullopt).x0, 68);  // hidden rulers: no box
  // And ends left of the display options.
  EXPECT_EQ(bar_placement(canvas, true, std::nullopt, 800.0f).x1, 792);
  EXPECT_EQ(bar_placement(canvas, true, std::nullopt, std::nullopt).x1, 992);
  // A narrow canvas still gives 120 points.
  const auto narrow = bar_placement(gui::Rect{60, 30, 150, 700}, true, std::nullopt, std::nullopt);
  // Between the margins only 68 to 142 is left, 74 points. The minimum wins, so the bar ends at 68
  // + 120 = 188, past the canvas edge at 150.
  EXPECT_EQ(narrow.x0, 68);
  EXPECT_EQ(narrow.x1, 188);
  EXPECT_EQ(command_bar::kKeepRatioHover.size(), 133u);
}

TEST(CommandBar, KeepRatioIsClearedOutsideTheTouchLayout) {
  engine::App app;
  lib::assemble(app, lib::Mode::Headless);
  app.world().res_mut<ui_mode::TouchLayout>()->keep_ratio = true;
  app.world().res_mut<preferences::EditorSettings>()->ui_mode = preferences::UiMode::Touch;
  // This update in the touch layout must leave the flag alone; otherwise the clearing below could
  // come from any update and not from the mode.
  app.update();
  EXPECT_TRUE(app.world().res<ui_mode::TouchLayout>().keep_ratio);
  app.world().res_mut<preferences::EditorSettings>()->ui_mode = preferences::UiMode::Desktop;
  app.update();
  EXPECT_FALSE(app.world().res<ui_mode::TouchLayout>().keep_ratio);
}

}  // namespace
