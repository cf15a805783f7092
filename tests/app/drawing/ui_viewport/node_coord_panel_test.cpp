/*
 * Checks which selected point the coordinate panel edits, what a typed coordinate does to the
 * model and where the panel is anchored, all without running a GUI. node_coord_target turns the
 * selection, tool and view into an optional CoordTarget, and apply_node_coord_edit takes that
 * target back to change the same list. A target holds indices into the list, so each edit here
 * follows directly on the lookup that produced its target.
 */
#include <gtest/gtest.h>

#include "app/drawing/ui_viewport/node_coord_panel.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::ObjectList;
using objects::Vec2;
using objects::ViewMode;
using tools::ActiveTool;
using ui_viewport::CoordTarget;

// Subpath 0 is an open path of three points and subpath 1 a closed square, so a case picks the
// kind of path with its first index.
ObjectList paths() {
  return list_of({object(1, {poly({{0, 0}, {10, 0}, {10, 10}}, false), square(20, 0, 5)})}, {1});
}

TEST(NodeCoordTarget, WhichPointThePanelEdits) {
  struct Case {
    const char* what;
    ActiveTool tool;
    ViewMode view;
    std::vector<objects::NodeRef> nodes;
    std::vector<std::uint64_t> manual;
    std::optional<CoordTarget> want;
  };
  // The square's corners run (20, 0), (25, 0), (25, 5), (20, 5), so node 2 of subpath 1 is
  // expected at (25, 5). The last field of a target is true when more than one point is selected.
  const Case cases[] = {
      {"interior node", ActiveTool::Edit, ViewMode::Technical, {{0, 1}}, {}, CoordTarget{true, 0, 1, {10, 0}, false}},
      {"end node of an open path", ActiveTool::Pen, ViewMode::Preview, {{0, 2}}, {},
       CoordTarget{true, 0, 2, {10, 10}, false}},
      {"index n of a closed path shows nothing", ActiveTool::Edit, ViewMode::Technical, {{1, 4}}, {}, std::nullopt},
      {"three nodes: the first, with the note", ActiveTool::Edit, ViewMode::Technical, {{1, 2}, {0, 0}, {0, 1}}, {},
       CoordTarget{true, 1, 2, {25, 5}, true}},
      {"an invalid first pair does not fall back", ActiveTool::Edit, ViewMode::Technical, {{5, 0}}, {0},
       std::nullopt},
      {"Simulation view", ActiveTool::Edit, ViewMode::Simulation, {{0, 1}}, {}, std::nullopt},
      {"Select tool", ActiveTool::Select, ViewMode::Technical, {{0, 1}}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = paths();
    l.node_selection = c.nodes;
    l.selected_manual_points = c.manual;
    EXPECT_EQ(ui_viewport::node_coord_target(l, c.tool, c.view), c.want);
  }
  objects::DesignObject m = object(2, {});
  m.manual_points = {{1, 2, false}, {3, 4, false}};
  ObjectList ml = list_of({m}, {2});
  // The first entry wins, not the lowest index: point 1 at (3, 4) is the target although point 0
  // is selected too.
  ml.selected_manual_points = {1, 0};
  EXPECT_EQ(ui_viewport::node_coord_target(ml, ActiveTool::Edit, ViewMode::Technical),
            (CoordTarget{false, 0, 1, {3, 4}, true}));
  // Two points have the indices 0 and 1, so 2 is one past the end and must give no target.
  ml.selected_manual_points = {2};
  EXPECT_EQ(ui_viewport::node_coord_target(ml, ActiveTool::Edit, ViewMode::Technical), std::nullopt);
}

TEST(NodeCoordEdit, MovesTheNodeWithItsHandlesAboveTheThreshold) {
  ObjectList l = list_of({object(1, {square(0, 0, 10)})}, {1});
  l.node_selection = {{0, 0}};
  const auto t = ui_viewport::node_coord_target(l, ActiveTool::Edit, ViewMode::Technical);
  ASSERT_TRUE(t);
  // A retyped identical value, or a move of at most 0.00001 mm, changes nothing.
  EXPECT_FALSE(ui_viewport::apply_node_coord_edit(l, *t, {0.00001f, 0}));
  EXPECT_FALSE(l.changed);
  EXPECT_FALSE(l.objects[0].stale);
  ASSERT_TRUE(ui_viewport::apply_node_coord_edit(l, *t, {12.5f, 0}));
  const auto& s = l.objects[0].subpaths[0].segments;
  // Node 0 of a closed path: the closing end moves too, so it stays closed.
  EXPECT_EQ(s[0].p0, (Vec2{12.5f, 0}));
  EXPECT_EQ(s[3].p3, (Vec2{12.5f, 0}));
  // The neighbouring corner stays where it was; only the edited node moves.
  EXPECT_EQ(s[1].p0, (Vec2{10, 0}));
  EXPECT_TRUE(l.changed);
  EXPECT_TRUE(l.objects[0].stale);

  objects::DesignObject m = object(2, {});
  m.manual_points = {{1, 2, false}};
  ObjectList ml = list_of({m}, {2});
  ml.selected_manual_points = {0};
  const auto mt = ui_viewport::node_coord_target(ml, ActiveTool::Pen, ViewMode::Technical);
  ASSERT_TRUE(mt);
  ASSERT_TRUE(ui_viewport::apply_node_coord_edit(ml, *mt, {7, 8}));
  EXPECT_EQ(ml.objects[0].manual_points[0], (objects::ManualPoint{7, 8, false}));
  EXPECT_TRUE(ml.objects[0].stale);
  // Unlike the node edit above, moving a manual point marks the object stale but does not raise
  // the list's changed flag.
  EXPECT_FALSE(ml.changed);
}

TEST(NodeCoordPanel, CornerAnchorAgainstTheViewModeSwitch) {
  const gui::Rect free{60, 0, 1280, 720};
  // No switch, or one outside the free area: 50 above the bottom.
  EXPECT_EQ(ui_viewport::corner_anchor(free, std::nullopt), (std::pair{1272.0f, 670.0f}));
  EXPECT_EQ(ui_viewport::corner_anchor(free, gui::Rect{1000, 800, 1270, 830}), (std::pair{1272.0f, 670.0f}));
  // The switch's top edge 680 less 8 gives 672. The x value comes from the free area, 1280 less 8,
  // and not from the switch's right edge at 1270.
  EXPECT_EQ(ui_viewport::corner_anchor(free, gui::Rect{1000, 680, 1270, 710}), (std::pair{1272.0f, 672.0f}));
}

}  // namespace
