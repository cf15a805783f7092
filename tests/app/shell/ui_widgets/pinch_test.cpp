// The shared two-finger gesture: followed from the frame's touches, given to
// a canvas only when it began inside it, and with no jump in the frame where
// a finger comes or goes.
#include "app/shell/ui_widgets/pinch.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ui_widgets {
namespace {

using engine::TouchInput;
using engine::TouchPhase;
using engine::Vec2;

TouchInput finger(std::uint64_t id, TouchPhase phase, Vec2 at) {
  TouchInput t;
  t.id = id;
  t.phase = phase;
  t.position = at;
  return t;
}

TEST(PinchGesture, FramesOfATwoFingerGesture) {
  struct Step {
    const char* what;
    // Only the touches that changed in this frame; fingers left out keep their last position in
    // the state.
    std::vector<TouchInput> touches;
    std::optional<PinchGesture> in_canvas;
  };
  const gui::Rect canvas{0, 0, 200, 200};
  // The centre is the mean of all fingers and the zoom is the ratio of their spread to that of the
  // frame before. Fingers at x 90 and 110 have centre 100 and distance 20; moved to 85 and 125
  // they have centre 105 and distance 40, so pan 5 and zoom 2. A third finger at y 160 shifts the
  // centre from 100 to 120, as (100 + 100 + 160) / 3, yet pan stays 0 because the set of fingers
  // changed.
  const std::vector<Step> steps = {
      {"one finger is no gesture", {finger(1, TouchPhase::Started, {90, 100})}, std::nullopt},
      {"a second finger starts it: no movement yet",
       {finger(2, TouchPhase::Started, {110, 100})},
       PinchGesture{{0, 0}, {100, 100}, 1.0f}},
      {"fingers spread to twice the distance and move right",
       {finger(1, TouchPhase::Moved, {85, 100}), finger(2, TouchPhase::Moved, {125, 100})},
       PinchGesture{{5, 0}, {105, 100}, 2.0f}},
      {"still: zoom 1, no pan", {}, PinchGesture{{0, 0}, {105, 100}, 1.0f}},
      {"a third finger: no jump in its first frame",
       {finger(3, TouchPhase::Started, {105, 160})},
       PinchGesture{{0, 0}, {105, 120}, 1.0f}},
      {"the gesture keeps going outside the canvas it began in",
       {finger(1, TouchPhase::Moved, {285, 100}), finger(2, TouchPhase::Moved, {325, 100}),
        finger(3, TouchPhase::Moved, {305, 160})},
       PinchGesture{{200, 0}, {305, 120}, 1.0f}},
      {"down to one finger ends it",
       {finger(2, TouchPhase::Ended, {325, 100}), finger(3, TouchPhase::Canceled, {305, 160})},
       std::nullopt},
  };
  // One state runs through all the steps, so their order matters: each step continues from the
  // fingers the previous one left down.
  TouchGestures state;
  for (const Step& s : steps) {
    step_touch_gestures(state, s.touches);
    const auto got = pinch_in(state, canvas);
    // Stops the test on a mismatch, since the lines below read both optionals.
    ASSERT_EQ(got.has_value(), s.in_canvas.has_value()) << s.what;
    if (!got) continue;
    EXPECT_NEAR(got->pan_delta.x, s.in_canvas->pan_delta.x, 1e-4f) << s.what;
    EXPECT_NEAR(got->pan_delta.y, s.in_canvas->pan_delta.y, 1e-4f) << s.what;
    EXPECT_NEAR(got->centre.x, s.in_canvas->centre.x, 1e-4f) << s.what;
    EXPECT_NEAR(got->centre.y, s.in_canvas->centre.y, 1e-4f) << s.what;
    EXPECT_NEAR(got->zoom, s.in_canvas->zoom, 1e-4f) << s.what;
  }
}

// What counts is where the gesture began, not where it is now. It begins with its centre at x 300,
// outside the canvas that ends at 200, and stays foreign to it even when the centre moves to 100.
// The last check passes for a canvas starting at exactly 300.
TEST(PinchGesture, AGestureThatBeganElsewhereIsNotTheCanvasOwn) {
  TouchGestures state;
  const std::vector<TouchInput> down = {finger(1, TouchPhase::Started, {290, 100}),
                                        finger(2, TouchPhase::Started, {310, 100})};
  step_touch_gestures(state, down);
  EXPECT_FALSE(pinch_in(state, gui::Rect{0, 0, 200, 200}));
  // Moving into the canvas does not make it the canvas's.
  const std::vector<TouchInput> moved = {finger(1, TouchPhase::Moved, {90, 100}),
                                         finger(2, TouchPhase::Moved, {110, 100})};
  step_touch_gestures(state, moved);
  EXPECT_FALSE(pinch_in(state, gui::Rect{0, 0, 200, 200}));
  // Its own canvas's border counts as inside.
  EXPECT_TRUE(pinch_in(state, gui::Rect{300, 0, 400, 200}));
}

}  // namespace
}  // namespace ui_widgets
