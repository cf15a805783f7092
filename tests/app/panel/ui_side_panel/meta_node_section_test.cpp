// The side panel's "Meta node" section in the assembled editor: the panel
// turns to it when the Meta tool selects an item, and its controls write
// the selected item's properties.
#include <gtest/gtest.h>

#include "app/shell/gui/widgets.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using objects::NodeInterp;
using objects::ObjectList;

struct Editor : gui_test::Driver {
  explicit Editor(meta::MetaSelection sel)
      : gui_test::Driver([sel](engine::App& app) {
          objects::Subpath sp = model_ops_test::poly({{0, 0}, {20, 0}, {40, 0}}, false);
          sp.anchor_props.resize(3);
          sp.meta_nodes.push_back({1, 0.5f, {}});
          ObjectList l = model_ops_test::list_of({model_ops_test::object(1, {sp})}, {1});
          l.meta_selection = sel;
          app.world().insert_resource(std::move(l));
          app.world().insert_resource(tools::ActiveTool::Meta);
        }) {
    for (int i = 0; i < 3; ++i) frame();
  }
  ObjectList& list() { return res<ObjectList>(); }
  const objects::Subpath& path() { return list().objects[0].subpaths[0]; }
  std::optional<gui::Rect> item(std::string_view label) { return gui::item_rect("ui_side_panel.meta_node", label); }
  bool click_item(std::string_view label) {
    const auto r = item(label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
};

TEST(MetaNodeSectionPanel, OverrideAngleAndBlendOnAPathNode) {
  Editor e(meta::Anchor{0, 1});
  ASSERT_TRUE(e.item("header")) << "the panel did not turn to the Meta node section";
  EXPECT_FALSE(e.item("x")) << "a node without its own width has no reset button";
  EXPECT_FALSE(e.item("Angle"));
  // The path runs left to right: the angle across it is 90 degrees.
  ASSERT_TRUE(e.click_item("Override angle"));
  ASSERT_TRUE(e.path().anchor_props[1].angle_deg);
  EXPECT_NEAR(*e.path().anchor_props[1].angle_deg, 90.0f, 1e-3);
  EXPECT_TRUE(e.item("Angle"));
  // The current blend changes nothing; another one is written.
  ASSERT_TRUE(e.click_item("Linear"));
  EXPECT_EQ(e.path().anchor_props[1].interp, NodeInterp::Linear);
  ASSERT_TRUE(e.click_item("Hold"));
  EXPECT_EQ(e.path().anchor_props[1].interp, NodeInterp::Hold);
  // Clearing the override returns to the path normal.
  ASSERT_TRUE(e.click_item("Override angle"));
  EXPECT_FALSE(e.path().anchor_props[1].angle_deg);
  // Other nodes and the meta node are untouched.
  EXPECT_EQ(e.path().anchor_props[0], objects::NodeProps{});
  EXPECT_EQ(e.path().meta_nodes[0].props, objects::NodeProps{});
}

TEST(MetaNodeSectionPanel, MetaNodeWidthButton) {
  Editor e(meta::MetaNode{0, 0});
  e.list().objects[0].subpaths[0].meta_nodes[0].props.width_mm = 6.0f;
  e.frame();
  // A meta node always has its "x"; it clears the width.
  ASSERT_TRUE(e.click_item("x"));
  EXPECT_FALSE(e.path().meta_nodes[0].props.width_mm);
  EXPECT_TRUE(e.item("x"));
}

TEST(MetaNodeSectionPanel, RemovedItemShowsNothing) {
  Editor e(meta::MetaNode{0, 3});
  EXPECT_FALSE(e.item("header"));
  EXPECT_FALSE(e.item("Width"));
  EXPECT_EQ(e.path().meta_nodes[0].props, objects::NodeProps{});
}

}  // namespace
