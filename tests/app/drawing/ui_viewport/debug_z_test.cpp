#include "app/drawing/ui_viewport/debug_z.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/shell/gui/widgets.h"
#include "model/objects/resources.h"
#include "support/gui_driver.h"

namespace {

TEST(DepthWindow, RowsAndTheirOrder) {
  const auto rows = ui_viewport::depth_rows({{3, 0.000003f}, {-1, -0.000001f}, {3, 0.5f}},
                                            {{4, 0.5f}, {9, 0.25f}, {2, std::nanf("")}, {7, 0.75f}, {5, 0.5f}});
  // Keys ascend (signed), equal keys keep their order; "→" is U+2192.
  EXPECT_EQ(rows.lines, (std::vector<std::string>{"  key=-1 \xE2\x86\x92 z=-0.000001",
                                                  "  key=3 \xE2\x86\x92 z=0.000003",
                                                  "  key=3 \xE2\x86\x92 z=0.500000"}));
  // z descends, equal z keep their order, a z that is not a number goes last.
  ASSERT_EQ(rows.fills.size(), 5u);
  EXPECT_EQ(rows.fills[0], "  id=7 \xE2\x86\x92 z=0.750000");
  EXPECT_EQ(rows.fills[1], "  id=4 \xE2\x86\x92 z=0.500000");
  EXPECT_EQ(rows.fills[2], "  id=5 \xE2\x86\x92 z=0.500000");
  EXPECT_EQ(rows.fills[3], "  id=9 \xE2\x86\x92 z=0.250000");
  EXPECT_EQ(rows.fills[4].substr(0, 7), "  id=2 ");

  const auto none = ui_viewport::depth_rows({}, {});
  EXPECT_TRUE(none.lines.empty());
  EXPECT_TRUE(none.fills.empty());
}

TEST(DepthWindow, EnvironmentSwitch) {
  EXPECT_TRUE(ui_viewport::depth_debug_requested("1"));
  for (const char* v : {static_cast<const char*>(nullptr), "", "0", "yes", "11"})
    EXPECT_FALSE(ui_viewport::depth_debug_requested(v)) << (v ? v : "null");
}

// The window in the assembled editor, in a fresh run per case (a GUI scope
// keeps the places of the last frame that drew it).
TEST(DepthWindow, ShownOnlyInTechnicalViewWithTheFlag) {
  struct Case {
    const char* name;
    objects::ViewMode view;
    bool flag;
    bool shown;
  };
  const Case cases[] = {
      {"technical, flag off", objects::ViewMode::Technical, false, false},
      {"preview", objects::ViewMode::Preview, true, false},
      {"simulation", objects::ViewMode::Simulation, true, false},
      {"technical, flag on", objects::ViewMode::Technical, true, true},
  };
  for (const Case& c : cases) {
    gui_test::Driver d([&](engine::App& app) {
      auto& v = app.world().res_mut<objects::ViewSettings>().bypass_change_detection();
      v.view_mode = c.view;
      v.depth_debug = c.flag;
    });
    d.frame();
    const auto lines = gui::item_rect("ui_viewport.debug_z", "lines");
    const auto fills = gui::item_rect("ui_viewport.debug_z", "fills");
    EXPECT_EQ(lines.has_value(), c.shown) << c.name;
    // Without fill meshes the fills heading still follows the line rows.
    EXPECT_EQ(fills.has_value(), c.shown) << c.name;
    if (lines && fills) {
      EXPECT_GT(fills->min_y, lines->max_y) << c.name;
    }
  }
}

}  // namespace
