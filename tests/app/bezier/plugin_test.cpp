/*
 * Drives the bezier plugin without a window: the harness supplies the resources, then plays mouse
 * and keyboard input as a series of frames. Each click or key writes the input resource and calls
 * update(), and the tests then read the resulting object list. The armed flag in that list,
 * pending_new_bezier, decides whether pen clicks may start a new object.
 */
#include "app/bezier/plugin.h"

#include <gtest/gtest.h>

#include "app/pointer/pointer.h"
#include "app/tools/toolbar.h"
#include "engine/input.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/tools/active_tool.h"

namespace bezier {
namespace {

using objects::ObjectList;
using tools::ActiveTool;

// The plugin on its own, with a pointer record the test writes.
struct Harness {
  engine::App app;

  // The resources go in before the plugin, so its systems find the tool and list chosen by the
  // test from the first frame on.
  Harness(ActiveTool tool, ObjectList list) {
    app.insert_resource(tool);
    app.insert_resource(std::move(list));
    app.insert_resource(pointer::CanvasPointer{});
    app.insert_resource(engine::ButtonInput<engine::KeyCode>{});
    app.insert_resource(objects::SelectScaleState{});
    app.insert_resource(objects::SelectRotateState{});
    app.insert_resource(objects::SelectHandleMode{});
    app.insert_resource(objects::BoxSelectRect{});
    app.add_plugin<BezierPlugin>();
  }
  const ObjectList& list() { return app.world().res<ObjectList>(); }

  // A press at p in one frame and the release in the next.
  void click(objects::Vec2 p) {
    auto ptr = app.world().res_mut<pointer::CanvasPointer>();
    ptr->world = engine::Vec2{p.x, p.y};
    ptr->buttons.clear();
    ptr->buttons.press(engine::MouseButton::Left);
    app.update();
    // The pointer is fetched again after the update, and clear() comes before the release, so the
    // press of the last frame is not carried into this one.
    auto again = app.world().res_mut<pointer::CanvasPointer>();
    again->buttons.clear();
    again->buttons.release(engine::MouseButton::Left);
    app.update();
  }
  void key(engine::KeyCode k) {
    auto keys = app.world().res_mut<engine::ButtonInput<engine::KeyCode>>();
    keys->clear();
    keys->press(k);
    app.update();
    // Released after the frame, so the key is not still held when the test goes on.
    app.world().res_mut<engine::ButtonInput<engine::KeyCode>>()->release(k);
  }
};

// A new list comes with the pen armed, so tests that need it idle start from this one.
ObjectList unarmed() {
  ObjectList l;
  l.pending_new_bezier = false;
  return l;
}

TEST(BezierPlugin, PenClicksCreateNothingUntilCreateBezierIsArmed) {
  Harness h(ActiveTool::Pen, unarmed());
  h.click({1, 1});
  h.click({20, 1});
  EXPECT_TRUE(h.list().objects.empty());

  h.app.world().res_mut<ObjectList>()->pending_new_bezier = true;
  h.click({1, 1});
  h.click({20, 1});
  ASSERT_EQ(h.list().objects.size(), 1u);
  EXPECT_EQ(h.list().objects[0].name, "Object 1");
  // Two clicks place two nodes, which make one segment.
  EXPECT_EQ(h.list().objects[0].subpaths.at(0).segments.size(), 1u);
  EXPECT_FALSE(h.list().pending_new_bezier);
}

TEST(BezierPlugin, WithNothingSelectedTheSelectToolOffersPointerAndRuler) {
  Harness h(ActiveTool::Select, ObjectList{});  // a new list arms the pen
  h.app.update();
  EXPECT_FALSE(h.list().pending_new_bezier);
  EXPECT_EQ(tools::offered_tools(h.list()), (std::vector<ActiveTool>{ActiveTool::Select, ActiveTool::Ruler}));
}

TEST(BezierPlugin, SelectToolPicksAndDeleteRemoves) {
  ObjectList l = unarmed();
  l.add_new_object();
  l.objects[0].subpaths = {objects::Subpath{{{{0, 0}, {3, 0}, {7, 0}, {10, 0}}}, {}, {}, {}, false}};
  // The new object starts out selected. Clearing that makes the click below do the selecting.
  l.selected.clear();
  Harness h(ActiveTool::Select, std::move(l));
  // The path runs straight along y = 0 from x = 0 to 10, so this click is 0.2 beside its middle
  // and relies on the pick tolerance.
  h.click({5, 0.2f});
  ASSERT_EQ(h.list().selected.size(), 1u);
  h.key(engine::KeyCode::Delete);
  EXPECT_TRUE(h.list().objects.empty());
}

}  // namespace
}  // namespace bezier
