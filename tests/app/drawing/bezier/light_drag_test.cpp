/*
 * Checks dragging the light on the canvas, first through step_light_drag alone and then through
 * the whole plugin. step_light_drag takes the settings, a dragging flag that the caller keeps
 * between frames, and the input of one frame; a press inside the grab radius sets the flag and
 * moves the light, and a release clears it. The plugin test feeds real pointer frames and checks
 * that the select tool leaves alone a press that belongs to the light.
 */
#include "app/drawing/bezier/light_drag.h"

#include <gtest/gtest.h>

#include "app/drawing/bezier/plugin.h"
#include "engine/input.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace bezier {
namespace {

using pointer::PointerSource;

// Screen points per millimetre at camera scale 1. It turns a distance in the table into the canvas
// position of the pointer.
constexpr float kPx = 3.7795f;

objects::LightingSettings light_at_origin(bool orbit) {
  // The other fields keep their defaults, and those must allow a grab: the second and third tests
  // use these settings as they are.
  objects::LightingSettings l;
  l.lighting_position_x = 0;
  l.lighting_position_y = 0;
  l.lighting_point_orbit = orbit;
  return l;
}

TEST(LightDrag, PressGrabsWithinTheRadius) {
  struct Case {
    const char* what;
    PointerSource source;
    float camera_scale;
    float distance_px;  // from the light, in screen points
    bool env_mode;
    bool lighting_on;
    bool select_tool;
    bool over_gui;
    bool grabs;
  };
  // The pairs of distances close in on the radius: between 8 and 10 for the mouse, between 13 and
  // 14 for the pen, and at least 26 for a finger. The last four rows press only 2 points away, so
  // what stops the grab there is the mode, the switch, the tool or the panel.
  const Case cases[] = {
      {"mouse 8 px", PointerSource::Mouse, 1, 8, false, true, true, false, true},
      {"mouse 10 px", PointerSource::Mouse, 1, 10, false, true, true, false, false},
      {"zoomed out, 8 px", PointerSource::Mouse, 4, 8, false, true, true, false, true},
      {"finger 26 px", PointerSource::Finger, 1, 26, false, true, true, false, true},
      {"pen 13 px", PointerSource::Pen, 1, 13, false, true, true, false, true},
      {"pen 14 px", PointerSource::Pen, 1, 14, false, true, true, false, false},
      {"environment mode", PointerSource::Mouse, 1, 2, true, true, true, false, false},
      {"lighting off", PointerSource::Mouse, 1, 2, false, false, true, false, false},
      {"other tool", PointerSource::Mouse, 1, 2, false, true, false, false, false},
      {"over a panel", PointerSource::Mouse, 1, 2, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects::LightingSettings l = light_at_origin(true);
    l.lighting_env_mode = c.env_mode;
    l.lighting_enabled = c.lighting_on;
    bool dragging = false;
    LightDragInput in;
    in.select_tool = c.select_tool;
    // Held together with just_pressed describes the frame of the press, the one in which a grab
    // can start.
    in.held = in.just_pressed = true;
    in.gui_wants_pointer = c.over_gui;
    // At camera scale 1, 8 points are about 2.1 mm; at scale 4 they are about 8.5 mm. The radius
    // gets the same scale, so the light is equally easy to hit on screen at any zoom.
    const float d_mm = c.distance_px * c.camera_scale / kPx;
    in.pointer_mm = objects::Vec2(d_mm, 0);
    in.grab_radius_mm = light_grab_radius_mm(c.source, c.camera_scale);
    EXPECT_EQ(step_light_drag(l, dragging, in), c.grabs);
    EXPECT_EQ(dragging, c.grabs);
    // Grabbing jumps the light to the pointer and stops the orbit.
    EXPECT_EQ(l.lighting_point_orbit, !c.grabs);
    EXPECT_FLOAT_EQ(l.lighting_position_x, c.grabs ? d_mm : 0.0f);
  }
}

TEST(LightDrag, FollowsUntilReleaseAndOrbitStaysOff) {
  objects::LightingSettings l = light_at_origin(true);
  bool dragging = false;
  LightDragInput in;
  in.select_tool = true;
  in.held = in.just_pressed = true;
  in.pointer_mm = objects::Vec2(1, 0);
  in.grab_radius_mm = light_grab_radius_mm(PointerSource::Mouse, 1);
  ASSERT_TRUE(step_light_drag(l, dragging, in));
  in.just_pressed = false;
  // Far outside the grab radius: the radius counts only for the press, and after that the light
  // follows the pointer anywhere.
  in.pointer_mm = objects::Vec2(30, -12);
  EXPECT_TRUE(step_light_drag(l, dragging, in));
  EXPECT_FLOAT_EQ(l.lighting_position_x, 30);
  EXPECT_FLOAT_EQ(l.lighting_position_y, -12);
  // A frame without a pointer position keeps the drag.
  in.pointer_mm.reset();
  // The return value tells whether the light was moved in this frame, the flag whether the drag
  // goes on. Here they differ: there is no position to move to, but the button is still held.
  EXPECT_FALSE(step_light_drag(l, dragging, in));
  EXPECT_TRUE(dragging);
  // The position is still empty, so the release has to end the drag without one.
  in.held = false;
  EXPECT_FALSE(step_light_drag(l, dragging, in));
  EXPECT_FALSE(dragging);
  EXPECT_FALSE(l.lighting_point_orbit);
}

// Through the plugin: while the light is dragged, the select tool neither
// picks nor box-selects, and the state is false the frame after release.
TEST(LightDrag, PluginSetsTheDragStateAndKeepsTheSelectToolOut) {
  engine::App app;
  app.insert_resource(tools::ActiveTool::Select);
  objects::ObjectList list;
  list.pending_new_bezier = false;
  list.add_new_object();
  // One straight, open segment through the light's position. A press near the light is therefore
  // also a press on this path, and picking it would show up in the selection, which is cleared
  // below.
  list.objects[0].subpaths = {objects::Subpath{{{{-5, 0}, {-2, 0}, {2, 0}, {5, 0}}}, {}, {}, {}, false}};
  list.selected.clear();
  app.insert_resource(std::move(list));
  app.insert_resource(pointer::CanvasPointer{});
  app.insert_resource(engine::ButtonInput<engine::KeyCode>{});
  app.insert_resource(objects::SelectScaleState{});
  app.insert_resource(objects::SelectRotateState{});
  app.insert_resource(objects::SelectHandleMode{});
  app.insert_resource(objects::BoxSelectRect{});
  app.insert_resource(objects::LightDragState{});
  app.insert_resource(light_at_origin(false));
  app.add_plugin<BezierPlugin>();

  // Plays one frame. With press and release both false the button keeps its state, so the second
  // call is a move with the button held.
  auto set_pointer = [&](objects::Vec2 p, bool press, bool release) {
    auto ptr = app.world().res_mut<pointer::CanvasPointer>();
    ptr->world = engine::Vec2{p.x, p.y};
    ptr->buttons.clear();
    if (press) ptr->buttons.press(engine::MouseButton::Left);
    if (release) ptr->buttons.release(engine::MouseButton::Left);
    app.update();
  };
  // About 0.54 mm from the light, well inside the mouse's radius, and only 0.2 mm from the path.
  set_pointer({0.5f, 0.2f}, true, false);
  EXPECT_TRUE(app.world().res<objects::LightDragState>().active);
  // A move of 20 mm with the button held, the gesture that would otherwise pull up a selection
  // box.
  set_pointer({3, 20}, false, false);
  EXPECT_TRUE(app.world().res<objects::LightDragState>().active);
  EXPECT_FLOAT_EQ(app.world().res<objects::LightingSettings>().lighting_position_y, 20);
  set_pointer({3, 20}, false, true);
  EXPECT_FALSE(app.world().res<objects::LightDragState>().active);
  EXPECT_TRUE(app.world().res<objects::ObjectList>().selected.empty());
  EXPECT_FALSE(app.world().res<objects::BoxSelectRect>().active);
}

}  // namespace
}  // namespace bezier
