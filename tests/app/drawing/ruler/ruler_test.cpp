// The Ruler tool's input steps, its label texts and where the label sits.

#include <gtest/gtest.h>

#include <cmath>

#include "app/drawing/ruler/ruler.h"

namespace {

using geom::Vec2;
using ruler::RulerInput;
using ruler::RulerState;

RulerInput active_at(Vec2 p) {
  RulerInput in;
  in.active = true;
  in.world = p;
  return in;
}

// A drag from a to b over two frames at the given scale.
RulerState drag(Vec2 a, Vec2 b, float scale, RulerState s = {}) {
  RulerInput press = active_at(a);
  press.pressed = true;
  press.camera_scale = scale;
  ruler::step_ruler(s, press);
  RulerInput release = active_at(b);
  release.released = true;
  release.camera_scale = scale;
  ruler::step_ruler(s, release);
  return s;
}

TEST(RulerInputSteps, ShortestMeasurementFollowsTheZoom) {
  struct Case {
    const char* what;
    float length_mm;
    float scale;
    bool kept;
  } cases[] = {
      {"a click without moving", 0.0f, 1.0f, false},
      {"4 px at scale 1 is 1.058 mm", 1.06f, 1.0f, true},
      {"just below", 1.05f, 1.0f, false},
      {"zoomed in, scale 0.5: 0.529 mm", 0.53f, 0.5f, true},
      {"zoomed in, below", 0.52f, 0.5f, false},
  };
  for (const auto& c : cases) {
    const RulerState s = drag({0, 0}, {c.length_mm, 0}, c.scale);
    EXPECT_EQ(s.measurements.size(), c.kept ? 1u : 0u) << c.what;
    EXPECT_FALSE(s.measuring) << c.what;
  }
}

TEST(RulerInputSteps, PressAndReleaseInOneFrameAddsNothing) {
  RulerState s;
  RulerInput in = active_at({0, 0});
  in.pressed = in.released = true;
  ruler::step_ruler(s, in);
  EXPECT_TRUE(s.measurements.empty());
}

TEST(RulerInputSteps, GuiEscapeAndToolChange) {
  // A press over the GUI starts nothing; a release over it still ends a drag.
  RulerState s;
  RulerInput press = active_at({0, 0});
  press.pressed = true;
  press.gui_wants_pointer = true;
  ruler::step_ruler(s, press);
  EXPECT_FALSE(s.measuring);
  press.gui_wants_pointer = false;
  ruler::step_ruler(s, press);
  RulerInput release = active_at({10, 0});
  release.released = true;
  release.gui_wants_pointer = true;
  ruler::step_ruler(s, release);
  ASSERT_EQ(s.measurements.size(), 1u);

  // A release without a design position does not end the drag.
  ruler::step_ruler(s, press);
  RulerInput away;
  away.active = true;
  away.released = true;
  ruler::step_ruler(s, away);
  EXPECT_TRUE(s.measuring);

  // Escape discards everything; the following release adds nothing.
  RulerInput esc = active_at({20, 0});
  esc.escape = true;
  EXPECT_TRUE(ruler::step_ruler(s, esc));
  EXPECT_TRUE(s.measurements.empty());
  EXPECT_FALSE(s.measuring);
  ruler::step_ruler(s, release);
  EXPECT_TRUE(s.measurements.empty());

  // Another tool empties the ruler and leaves text placement alone.
  s = drag({0, 0}, {10, 0}, 1.0f);
  RulerInput other;
  EXPECT_FALSE(ruler::step_ruler(s, other));
  EXPECT_TRUE(s.measurements.empty());
}

TEST(RulerLabel, Texts) {
  EXPECT_EQ(ruler::label_text(100.0f, objects::RulerUnit::Mm), "100.00 mm");
  EXPECT_EQ(ruler::label_text(100.0f, objects::RulerUnit::Inch), "3.937 in");
  EXPECT_EQ(ruler::label_text(1.005f, objects::RulerUnit::Mm), "1.00 mm");
}

TEST(RulerLabel, SitsAboveTheLineOnScreen) {
  // Screen y grows downwards: "above" is a smaller y.
  struct Case {
    const char* what;
    engine::Vec2 o, p;
    engine::Vec2 side;
  } cases[] = {
      {"left to right", {0, 100}, {100, 100}, {0, -1}},
      {"right to left", {100, 100}, {0, 100}, {0, -1}},
      {"vertical downward: on the left", {50, 0}, {50, 100}, {-1, 0}},
      {"vertical upward: on the right", {50, 100}, {50, 0}, {1, 0}},
      {"too short: above", {50, 50}, {50, 50}, {0, -1}},
  };
  for (const auto& c : cases) {
    const auto l = ruler::layout_measurement(c.o, c.p, 14.0f);
    EXPECT_NEAR(l.label_side.x, c.side.x, 1e-6) << c.what;
    EXPECT_NEAR(l.label_side.y, c.side.y, 1e-6) << c.what;
    const engine::Vec2 mid = (c.o + c.p) * 0.5f;
    EXPECT_NEAR(l.label_centre.x, mid.x + c.side.x * 18.0f, 1e-4) << c.what;
    EXPECT_NEAR(l.label_centre.y, mid.y + c.side.y * 18.0f, 1e-4) << c.what;
  }
}

}  // namespace
