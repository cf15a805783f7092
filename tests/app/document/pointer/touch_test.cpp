// The touch state machine of the canvas pointer: finger press and tap,
// multi-finger taps within their limits, gestures, pens, touches that
// begin on the GUI, pressure readings and when the mouse is read again.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/document/pointer/pointer.h"

namespace {

using engine::TouchInput;
using engine::TouchPhase;
using engine::Vec2;
using pointer::PointerSource;
using pointer::TouchTracker;

// Leaving out the force makes the message a finger's, since the tracker tells pens from fingers by
// the force reading.
TouchInput touch(TouchPhase phase, std::uint64_t id, Vec2 p, std::optional<engine::ForceTouch> force = {}) {
  TouchInput t;
  t.phase = phase;
  t.id = id;
  t.position = p;
  t.force = force;
  return t;
}
// A normalized reading marks a pen even without an altitude. The value is passed on unclamped, so
// a test can send one above 1.
engine::ForceTouch pen_force(double v = 0.5) { return {engine::ForceTouch::Kind::Normalized, v, 1, {}}; }

// The predicate answers true for positions the canvas must ignore, so a constant false leaves the
// whole canvas open to touches.
const std::function<bool(Vec2)> kCanvasEverywhere = [](Vec2) { return false; };

// One call stands for one frame at time `now`. An empty message list still matters, because holds
// and delayed releases advance with the clock and the frame count.
pointer::TouchOutput step(TouchTracker& t, std::vector<TouchInput> msgs, double now, bool pan_with_pencil = true,
                          const std::function<bool(Vec2)>& ignore = kCanvasEverywhere) {
  return pointer::step_touches(t, msgs, now, pan_with_pencil, ignore);
}

TEST(TouchTaps, MultiFingerTapLimits) {
  // Fingers land at t = 0 and lift at `lift`, having moved `move` pixels
  // each in the same direction (the centroid travels as far).
  struct Case {
    const char* what;
    int fingers;
    double lift;
    float move;
    // The expected finger count of the tap, where 0 means that no tap is reported.
    std::uint64_t tap;
  } cases[] = {
      {"two fingers, quick and still: undo", 2, 0.1, 0, 2},
      {"three fingers: redo", 3, 0.1, 0, 3},
      {"four fingers: a tap of four, which asks for nothing", 4, 0.1, 0, 4},
      {"0.3 s still counts", 2, 0.3, 0, 2},
      {"0.31 s does not", 2, 0.31, 0, 0},
      {"20 px of travel still counts", 2, 0.1, 20, 2},
      {"21 px does not", 2, 0.1, 21, 0},
  };
  for (const auto& c : cases) {
    // The tracker carries state from frame to frame, so each case needs a new one.
    TouchTracker t;
    std::vector<TouchInput> down, moved, up;
    for (int i = 0; i < c.fingers; ++i) {
      // The fingers land 40 px apart, at x = 100, 140, 180 and so on. Moving them all by the same
      // amount keeps the spread constant, so travel is the one thing that varies.
      const Vec2 p{100.0f + 40.0f * float(i), 100.0f};
      down.push_back(touch(TouchPhase::Started, std::uint64_t(i), p));
      moved.push_back(touch(TouchPhase::Moved, std::uint64_t(i), p + Vec2{c.move, 0}));
      up.push_back(touch(TouchPhase::Ended, std::uint64_t(i), p + Vec2{c.move, 0}));
    }
    auto o = step(t, down, 0.0);
    EXPECT_FALSE(o.press) << c.what;
    step(t, {}, 0.02);  // the gesture's first baseline
    step(t, moved, 0.05);
    o = step(t, up, c.lift);
    EXPECT_EQ(o.tap_fingers, c.tap) << c.what;
    // A tap of several fingers must not touch the left button, or undo would also draw or select
    // something.
    EXPECT_FALSE(o.press || o.release) << c.what;
    EXPECT_TRUE(std::holds_alternative<pointer::StateIdle>(t.state)) << c.what;
  }
}

// The finger lifts after 0.05 s and 2 px, before either limit has made it a press. The press is
// therefore sent on the lift, at the lift position, and the release waits one frame so that the
// button is seen held in between.
TEST(TouchFinger, QuickLiftIsATapThenAReleaseNextFrame) {
  TouchTracker t;
  step(t, {touch(TouchPhase::Started, 1, {50, 50})}, 0.0);
  auto o = step(t, {touch(TouchPhase::Ended, 1, {52, 50})}, 0.05);
  EXPECT_TRUE(o.press);
  EXPECT_FALSE(o.release);
  EXPECT_EQ(*o.position, (Vec2{52, 50}));
  EXPECT_EQ(o.source, PointerSource::Finger);
  EXPECT_FALSE(o.pressure);
  // No message arrives here. The pending release comes from the tracker's own state and repeats
  // the last position.
  o = step(t, {}, 0.07);
  EXPECT_TRUE(o.release);
  EXPECT_EQ(*o.position, (Vec2{52, 50}));
}

// The two limits differ at their edges: a hold of exactly 0.12 s already presses, while a travel
// of exactly 12 px does not yet.
TEST(TouchFinger, BecomesAPressByTimeOrTravel) {
  struct Case {
    const char* what;
    double at;
    Vec2 to;
    bool press;
  } cases[] = {
      {"held still 0.12 s", 0.12, {50, 50}, true},
      {"held still 0.11 s hovers", 0.11, {50, 50}, false},
      {"moved 13 px", 0.05, {63, 50}, true},
      {"moved exactly 12 px hovers", 0.05, {62, 50}, false},
  };
  for (const auto& c : cases) {
    TouchTracker t;
    // The landing alone decides nothing. The finger stays pending until time, travel, a lift or a
    // second finger settles what it is.
    step(t, {touch(TouchPhase::Started, 1, {50, 50})}, 0.0);
    const auto o = step(t, {touch(TouchPhase::Moved, 1, c.to)}, c.at);
    EXPECT_EQ(o.press, c.press) << c.what;
    // A press starts where the finger landed; a hover follows the finger.
    EXPECT_EQ(*o.position, (c.press ? Vec2{50, 50} : c.to)) << c.what;
  }
}

TEST(TouchFinger, ASecondFingerWhilePendingMakesAGestureWithoutButtons) {
  TouchTracker t;
  step(t, {touch(TouchPhase::Started, 1, {100, 100})}, 0.0);
  auto o = step(t, {touch(TouchPhase::Started, 2, {200, 100})}, 0.05);
  EXPECT_FALSE(o.press);
  // This frame without movement gives the gesture its baseline: centroid (150, 100), each finger
  // 50 px away from it. Later pan and zoom are measured against it.
  step(t, {}, 0.06);
  o = step(t, {touch(TouchPhase::Moved, 1, {90, 110}), touch(TouchPhase::Moved, 2, {210, 110})}, 0.2);
  EXPECT_FALSE(o.press || o.release);
  ASSERT_TRUE(o.gesture);
  // The fingers now stand at (90, 110) and (210, 110). The centroid moved from (150, 100) to (150,
  // 110), which is the pan of (0, 10), and the distance to it grew from 50 to 60, which is the
  // zoom of 1.2.
  EXPECT_EQ(o.gesture->pan, (Vec2{0, 10}));
  EXPECT_EQ(o.gesture->centre, (Vec2{150, 110}));
  EXPECT_FLOAT_EQ(o.gesture->zoom, 60.0f / 50.0f);
}

TEST(TouchPen, PenDrawsAndAfterItOneFingerPans) {
  TouchTracker t;
  auto o = step(t, {touch(TouchPhase::Started, 7, {10, 10}, pen_force(1.4))}, 0.0);
  // A pen presses in the frame it lands, without the waiting time a finger has, because it need
  // not be told apart from the start of a gesture.
  EXPECT_TRUE(o.press);
  EXPECT_EQ(o.source, PointerSource::Pen);
  o = step(t, {touch(TouchPhase::Moved, 7, {20, 10}, pen_force(0.3))}, 0.1);
  EXPECT_EQ(o.moved, (std::vector<Vec2>{{20, 10}}));
  EXPECT_FLOAT_EQ(*o.pressure, 0.3f);
  o = step(t, {touch(TouchPhase::Ended, 7, {20, 10}, pen_force(0.3))}, 0.2);
  EXPECT_TRUE(o.release);
  EXPECT_EQ(o.source, PointerSource::Pen);
  // This flag outlives the pen's lift and changes what a single finger does from here on, as long
  // as the setting is on.
  EXPECT_TRUE(t.pen_seen);

  // One finger now pans (zoom 1) and never taps for undo.
  o = step(t, {touch(TouchPhase::Started, 8, {100, 100})}, 1.0);
  EXPECT_FALSE(o.press);
  step(t, {}, 1.01);
  o = step(t, {touch(TouchPhase::Moved, 8, {105, 100})}, 1.02);
  ASSERT_TRUE(o.gesture);
  // A single finger has no spread to compare, so the zoom must be exactly 1 and the view must not
  // scale while panning.
  EXPECT_EQ(o.gesture->zoom, 1.0f);
  o = step(t, {touch(TouchPhase::Ended, 8, {105, 100})}, 1.05);
  EXPECT_EQ(o.tap_fingers, 0u);

  // With the setting off the finger draws again.
  o = step(t, {touch(TouchPhase::Started, 9, {100, 100})}, 2.0, false);
  // The finger has been down for 0.2 s, past the 0.12 s hold, so the press comes from the clock
  // without any new message.
  o = step(t, {}, 2.2, false);
  EXPECT_TRUE(o.press);
}

TEST(TouchGui, ATouchBeginningOnTheGuiStaysIgnoredUntilItLifts) {
  TouchTracker t;
  // Positions left of x = 100 count as the GUI. The touch starts at 50 and slides to 300, which
  // shows that the place where it began decides and not where it is now.
  auto on_gui = [](Vec2 p) { return p.x < 100; };
  auto o = step(t, {touch(TouchPhase::Started, 1, {50, 50})}, 0.0, true, on_gui);
  step(t, {touch(TouchPhase::Moved, 1, {300, 50})}, 0.2, true, on_gui);  // slides onto the canvas
  o = step(t, {}, 0.4, true, on_gui);
  EXPECT_FALSE(o.press);
  EXPECT_TRUE(std::holds_alternative<pointer::StateIdle>(t.state));
  // The state is idle although a finger is down, so touch_mode has to take account of ignored
  // touches as well.
  EXPECT_TRUE(pointer::touch_mode(t, 0.4)) << "the mouse is not read while it is down";
  step(t, {touch(TouchPhase::Ended, 1, {300, 50})}, 0.5, true, on_gui);
  EXPECT_TRUE(t.ignored.empty());
  // The last touch ended at 0.5: at 0.99 only 0.49 s have passed, at 1.0 the full 0.5 s, and the
  // limit itself already gives the mouse back.
  EXPECT_TRUE(pointer::touch_mode(t, 0.99));
  EXPECT_FALSE(pointer::touch_mode(t, 1.0)) << "0.5 s after the last touch the mouse counts again";
}

// Pressure and pen detection are separate answers. Calibrated force is divided by its maximum, so
// 2 of 8 gives 0.25. A maximum of 0 gives no reading rather than a division by zero, yet the
// altitude still makes it a pen.
TEST(TouchPressure, Readings) {
  using K = engine::ForceTouch::Kind;
  struct Case {
    const char* what;
    std::optional<engine::ForceTouch> force;
    std::optional<float> want;
    bool pen;
  } cases[] = {
      {"no reading: finger", std::nullopt, std::nullopt, false},
      {"normalised 1.4 clamps to 1", engine::ForceTouch{K::Normalized, 1.4, 1, {}}, 1.0f, true},
      {"normalised -0.2 clamps to 0", engine::ForceTouch{K::Normalized, -0.2, 1, {}}, 0.0f, true},
      {"calibrated over its maximum", engine::ForceTouch{K::Calibrated, 2, 8, 0.5}, 0.25f, true},
      {"calibrated with maximum 0", engine::ForceTouch{K::Calibrated, 2, 0, 0.5}, std::nullopt, true},
      {"calibrated without altitude is a finger", engine::ForceTouch{K::Calibrated, 2, 4, {}}, 0.5f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pointer::touch_pressure(c.force), c.want) << c.what;
    EXPECT_EQ(pointer::is_pen_force(c.force), c.pen) << c.what;
  }
}

TEST(PointerButtons, TouchPressReleaseAndSecondaryClick) {
  engine::ButtonInput<engine::MouseButton> b;
  pointer::TouchOutput o;
  o.press = true;
  pointer::apply_touch_buttons(b, o);
  EXPECT_TRUE(b.just_pressed(engine::MouseButton::Left));
  // A frame without touch events ends the just-pressed mark but keeps the button down, which is
  // what a drag relies on.
  o = {};
  pointer::apply_touch_buttons(b, o);
  EXPECT_TRUE(b.pressed(engine::MouseButton::Left));
  EXPECT_FALSE(b.just_pressed(engine::MouseButton::Left));
  o.release = true;
  pointer::apply_touch_buttons(b, o);
  EXPECT_TRUE(b.just_released(engine::MouseButton::Left));
  EXPECT_FALSE(b.pressed(engine::MouseButton::Left));
  // A press and a release in one frame, in that order.
  o.press = true;
  // The release flag is still set from the step above, so this output carries both. Applying the
  // release first would leave the button stuck down.
  pointer::apply_touch_buttons(b, o);
  EXPECT_TRUE(b.just_pressed(engine::MouseButton::Left));
  EXPECT_TRUE(b.just_released(engine::MouseButton::Left));
  EXPECT_FALSE(b.pressed(engine::MouseButton::Left));

  engine::ButtonInput<engine::MouseButton> r;
  // Press and release both fall into this one call, so the right button reads as clicked but not
  // as held.
  pointer::apply_secondary_click(r);
  EXPECT_TRUE(r.just_pressed(engine::MouseButton::Right));
  EXPECT_TRUE(r.just_released(engine::MouseButton::Right));
  EXPECT_FALSE(r.pressed(engine::MouseButton::Right));
}

}  // namespace
