/*
 * Runs the meta plugin in a small app and steers it with simulated pointer frames. Each frame
 * writes position and button changes to the pointer resource and updates the app once; the result
 * is read from the meta nodes in the object list. The frames build on one another, so their order
 * matters.
 */
#include "app/drawing/meta/plugin.h"

#include <gtest/gtest.h>

#include "app/document/pointer/pointer.h"
#include "engine/input.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"
#include "model/tools/meta_mode.h"
#include "support/model_fixtures.h"

namespace {

TEST(MetaPlugin, PressPlacesANodeAndIdleFramesChangeNothing) {
  engine::App app;
  app.insert_resource(tools::ActiveTool::Meta);
  objects::ObjectList list;
  objects::DesignObject o;
  o.id = 3;
  o.subpaths = {model_ops_test::poly({{0, 0}, {40, 0}}, false)};
  list.objects.push_back(o);
  list.selected = {3};
  app.insert_resource(std::move(list));
  app.insert_resource(pointer::CanvasPointer{});
  app.add_plugin<meta::MetaPlugin>();
  EXPECT_EQ(app.world().res<tools::MetaMode>(), tools::MetaMode::Nodes);

  // With both flags false the frame brings no new press or release, which is how a held button is
  // simulated.
  auto frame = [&](objects::Vec2 p, bool press, bool release) {
    auto ptr = app.world().res_mut<pointer::CanvasPointer>();
    ptr->world = engine::Vec2{p.x, p.y};
    ptr->buttons.clear();
    if (press) ptr->buttons.press(engine::MouseButton::Left);
    if (release) ptr->buttons.release(engine::MouseButton::Left);
    app.update();
  };
  frame({12, 0.5f}, true, false);
  const auto& l = app.world().res<objects::ObjectList>();
  ASSERT_EQ(l.objects[0].subpaths[0].meta_nodes.size(), 1u);
  // 12 mm along a 40 mm path is 0.3.
  EXPECT_NEAR(l.objects[0].subpaths[0].meta_nodes[0].seg_arc_t, 0.3f, 0.01f);
  // Held: the node follows along the path.
  frame({30, 4}, false, false);
  // 30 / 40 = 0.75, although the pointer is 4 mm off the path.
  EXPECT_NEAR(app.world().res<objects::ObjectList>().objects[0].subpaths[0].meta_nodes[0].seg_arc_t, 0.75f, 0.01f);
  frame({30, 4}, false, true);
  // Another tool: presses do nothing.
  *app.world().res_mut<tools::ActiveTool>() = tools::ActiveTool::Select;
  frame({5, 0}, true, false);
  // The press landed on the path, yet the count stays 1.
  EXPECT_EQ(app.world().res<objects::ObjectList>().objects[0].subpaths[0].meta_nodes.size(), 1u);
}

}  // namespace
