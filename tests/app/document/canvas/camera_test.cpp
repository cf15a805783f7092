// The canvas camera's maths: wheel and pinch zoom, zoom requests and their
// clamps, the zoom-to-fit bounds and pose (the worked example among them),
// pan drags and two-finger gestures, and the zoom shortcuts.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/document/canvas/canvas.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

using canvas::ZoomRequest;
using engine::MouseScrollUnit;
using engine::MouseWheel;

TEST(WheelZoom, StepsPerUnitClampedAfterEach) {
  struct Case {
    const char* what;
    float scale;
    float pinch;
    std::vector<MouseWheel> wheels;
    float want;
  } cases[] = {
      {"one line up zooms in as one In request", 1.0f, 0, {{MouseScrollUnit::Line, 0, 1}}, 0.9f},
      {"one line down", 1.0f, 0, {{MouseScrollUnit::Line, 0, -1}}, 1.1f},
      {"ten pixels", 1.0f, 0, {{MouseScrollUnit::Pixel, 0, 10}}, 0.99f},
      {"two lines down", 1.0f, 0, {{MouseScrollUnit::Line, 0, -2}}, 1.2f},
      {"horizontal amount ignored", 1.0f, 0, {{MouseScrollUnit::Line, 5, 0}}, 1.0f},
      {"pinch then wheel", 1.0f, 0.5f, {{MouseScrollUnit::Line, 0, 1}}, 0.45f},
      {"pinch factor bounded by 0.1", 1.0f, 3.0f, {}, 0.1f},
      {"pinch factor bounded by 10", 1.0f, -20.0f, {}, 10.0f},
      {"clamped at the closest view", 0.0021f, 0, {{MouseScrollUnit::Line, 0, 1}}, 0.002f},
      {"clamped at the farthest view", 19.0f, 0, {{MouseScrollUnit::Line, 0, -1}}, 20.0f},
      // Each step is clamped: the out step from 20 is lost, the in step applies.
      {"each step clamped", 20.0f, 0, {{MouseScrollUnit::Line, 0, -1}, {MouseScrollUnit::Line, 0, 1}}, 18.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(canvas::wheel_zoom(c.scale, c.pinch, c.wheels), c.want) << c.what;
}

TEST(ZoomRequests, InOutResetWithinTheLimits) {
  float s = 1.0f;
  for (int i = 0; i < 200; ++i) s = canvas::apply_zoom_request(s, ZoomRequest::In);
  EXPECT_FLOAT_EQ(s, 0.002f);
  EXPECT_EQ(canvas::apply_zoom_request(s, ZoomRequest::Reset), 1.0f);
  for (int i = 0; i < 200; ++i) s = canvas::apply_zoom_request(s, ZoomRequest::Out);
  EXPECT_FLOAT_EQ(s, 20.0f);
  EXPECT_EQ(canvas::apply_zoom_request(s, ZoomRequest::Reset), 1.0f);
  EXPECT_NEAR(canvas::apply_zoom_request(canvas::apply_zoom_request(0.7f, ZoomRequest::In), ZoomRequest::Out), 0.7f, 1e-6);
  EXPECT_EQ(canvas::apply_zoom_request(0.7f, ZoomRequest::Fit), 0.7f);
}

TEST(ZoomToFit, WorkedExample) {
  // 100 x 50 mm centred at (10, 0); a 1300 x 880 window with a left panel.
  const canvas::MmBox b{-40, -25, 60, 25};
  const gui::Rect screen{0, 0, 1300, 880};
  const gui::Rect free{300, 40, 1300, 840};
  const auto pose = canvas::fit_pose(b, free, screen);
  ASSERT_TRUE(pose);
  EXPECT_NEAR(pose->scale, 0.419944f, 1e-5);
  EXPECT_NEAR(pose->translation.x, -25.1967f, 1e-3);
  EXPECT_NEAR(pose->translation.y, 0.0f, 1e-4);
}

TEST(ZoomToFit, PoseEdgeCases) {
  const gui::Rect screen{0, 0, 1000, 800};
  // A single point: 1 canvas pixel per axis, below the closest zoom.
  auto p = canvas::fit_pose({5, 5, 5, 5}, {0, 0, 1000, 800}, screen);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->scale, 0.002f);
  EXPECT_NEAR(p->translation.x, 5 * 3.7795f, 1e-3);
  // A free area of 1 pixel or less does nothing.
  EXPECT_FALSE(canvas::fit_pose({0, 0, 10, 10}, {0, 0, 1, 800}, screen));
  EXPECT_FALSE(canvas::fit_pose({0, 0, 10, 10}, {0, 0, 1000, 1}, screen));
  // The tighter axis keeps 5 % free on both sides.
  p = canvas::fit_pose({0, 0, 100, 10}, {0, 0, 1000, 800}, screen);
  const float shown = 100 * 3.7795f / p->scale;  // logical pixels
  EXPECT_NEAR(shown, 900.0f, 1e-2);
  // The y term has the opposite sign: a free area below the centre moves
  // the view down (canvas y up).
  p = canvas::fit_pose({-10, -10, 10, 10}, {0, 200, 1000, 800}, screen);
  EXPECT_NEAR(p->translation.y, 100.0f * p->scale, 1e-3);
}

// Bounds near the float maximum overflow a float sum or size; the camera
// still gets a finite pose at the farthest zoom.
TEST(ZoomToFit, HugeBoundsGiveAFiniteCamera) {
  const gui::Rect screen{0, 0, 1280, 720};
  const gui::Rect free{0, 40, 900, 720};
  const canvas::MmBox cases[] = {
      {-3e38f, -3e38f, 3e38f, 3e38f},
      {3e38f, 3e38f, 3.4e38f, 3.4e38f},
      {-3.4e38f, 0, -3e38f, 10},
      {0, -3.4e38f, 10, 3.4e38f},
  };
  for (const canvas::MmBox& b : cases) {
    const auto p = canvas::fit_pose(b, free, screen);
    ASSERT_TRUE(p);
    EXPECT_TRUE(std::isfinite(p->scale) && p->scale > 0.0f) << b.min_x << " " << b.max_x;
    EXPECT_TRUE(std::isfinite(p->translation.x)) << b.min_x << " " << b.max_x;
    EXPECT_TRUE(std::isfinite(p->translation.y)) << b.min_y << " " << b.max_y;
    // Far enough out that another zoom or pan stays finite.
    EXPECT_TRUE(std::isfinite(p->translation.x * 1000.0f + p->translation.y * 1000.0f));
  }
}

TEST(ZoomToFit, BoundsFromVisibleObjectsElseHoopsElseDefault) {
  objects::ObjectList list;
  hoop::Hoops hoops;
  auto box = canvas::fit_bounds(list, hoops);
  EXPECT_EQ(box.min_x, -90);
  EXPECT_EQ(box.max_y, 65);

  hoop::HoopFrame a;
  a.width_mm = 100;
  a.height_mm = 80;
  hoop::HoopFrame b = a;
  b.center_mm = {200, 0};
  b.visible = false;  // hidden hoops count
  hoops.hoops = {a, b};
  box = canvas::fit_bounds(list, hoops);
  EXPECT_EQ(box.min_x, -50);
  EXPECT_EQ(box.max_x, 250);
  EXPECT_EQ(box.max_y, 40);

  list.objects.push_back(model_ops_test::object(1, {model_ops_test::poly({{0, 0}, {10, 5}}, false)}));
  list.objects.push_back(model_ops_test::object(2, {model_ops_test::poly({{-100, -100}, {-90, -90}}, false)}));
  list.objects.back().visible = false;  // hidden objects do not
  box = canvas::fit_bounds(list, hoops);
  EXPECT_EQ(box.min_x, 0);
  EXPECT_EQ(box.min_y, 0);
  EXPECT_EQ(box.max_x, 10);
  EXPECT_EQ(box.max_y, 5);
}

TEST(Pan, TheCanvasFollowsThePointerAtAnyZoom) {
  // At scale 2 a 10-pixel drag to the right moves the camera 20 canvas
  // pixels to the left; a drag down moves it up.
  auto t = canvas::pan_translation({0, 0}, 2.0f, {110, 50}, {100, 50});
  EXPECT_EQ(t.x, -20.0f);
  EXPECT_EQ(t.y, 0.0f);
  t = canvas::pan_translation({0, 0}, 1.0f, {100, 60}, {100, 50});
  EXPECT_EQ(t.y, 10.0f);
}

TEST(TouchGesture, PanThenZoomAboutTheFingers) {
  const engine::Vec2 half{400, 300};
  struct Case {
    const char* what;
    float zoom;
    float want_scale;
  } cases[] = {
      {"spread twice: half the scale", 2.0f, 0.5f},
      {"factor 20 counts as 10", 20.0f, 0.1f},
      {"factor 0.05 counts as 0.1", 0.05f, 10.0f},
      {"factor 1 only pans", 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    const engine::Vec2 centre{500, 200};
    canvas::CameraPose pose{{30, -20}, 1.0f};
    // The canvas point under the centre before and after.
    auto under = [&](const canvas::CameraPose& p) {
      return engine::Vec2{p.translation.x + (centre.x - half.x) * p.scale,
                          p.translation.y + (half.y - centre.y) * p.scale};
    };
    const engine::Vec2 before = under(pose);
    const auto after = canvas::apply_gesture(pose, {0, 0}, centre, c.zoom, half);
    EXPECT_FLOAT_EQ(after.scale, c.want_scale) << c.what;
    EXPECT_NEAR(under(after).x, before.x, 1e-3) << c.what;
    EXPECT_NEAR(under(after).y, before.y, 1e-3) << c.what;
  }
  // The pan uses the scale from before the zoom.
  const auto p = canvas::apply_gesture({{0, 0}, 2.0f}, {10, 5}, half, 2.0f, half);
  EXPECT_FLOAT_EQ(p.translation.x, -20.0f);
  EXPECT_FLOAT_EQ(p.translation.y, 10.0f);
  EXPECT_FLOAT_EQ(p.scale, 1.0f);
}

TEST(KeyboardZoom, ShortcutsByKeyPosition) {
  using engine::KeyCode;
  struct Case {
    const char* what;
    std::vector<KeyCode> held;
    KeyCode pressed;
    bool text_focus;
    std::vector<ZoomRequest> want;
  } cases[] = {
      {"Ctrl+= zooms in", {KeyCode::ControlLeft}, KeyCode::Equal, false, {ZoomRequest::In}},
      {"Ctrl+keypad + zooms in", {KeyCode::ControlRight}, KeyCode::NumpadAdd, false, {ZoomRequest::In}},
      {"Ctrl+Shift+= does not", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, KeyCode::Equal, false, {}},
      {"Ctrl+Shift+- zooms out", {KeyCode::ControlLeft, KeyCode::ShiftRight}, KeyCode::Minus, false, {ZoomRequest::Out}},
      {"Ctrl+keypad - zooms out", {KeyCode::ControlLeft}, KeyCode::NumpadSubtract, false, {ZoomRequest::Out}},
      {"Ctrl+0 resets", {KeyCode::ControlLeft}, KeyCode::Digit0, false, {ZoomRequest::Reset}},
      {"Ctrl+keypad 0 resets", {KeyCode::ControlLeft}, KeyCode::Numpad0, false, {ZoomRequest::Reset}},
      {"Ctrl+F alone does nothing", {KeyCode::ControlLeft}, KeyCode::KeyF, false, {}},
      {"Ctrl+Shift+F fits", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, KeyCode::KeyF, false, {ZoomRequest::Fit}},
      {"no Ctrl, nothing", {}, KeyCode::Equal, false, {}},
      {"a text field has the keyboard", {KeyCode::ControlLeft}, KeyCode::Equal, true, {}},
  };
  for (const auto& c : cases) {
    engine::ButtonInput<KeyCode> keys;
    for (auto k : c.held) keys.press(k);
    keys.clear();
    keys.press(c.pressed);
    EXPECT_EQ(canvas::keyboard_zoom_requests(keys, c.text_focus), c.want) << c.what;
  }
  // Keys held from an earlier frame do not repeat the request.
  engine::ButtonInput<KeyCode> keys;
  keys.press(KeyCode::ControlLeft);
  keys.press(KeyCode::Equal);
  keys.clear();
  EXPECT_TRUE(canvas::keyboard_zoom_requests(keys, false).empty());
}

}  // namespace
