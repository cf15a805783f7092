#pragma once
// The long touch of the preview canvases: one finger held still on a canvas
// for half a second acts as that canvas's secondary click, once per press.
// The press is then taken: moving the finger afterwards starts no drag
// gesture on the canvas until it lifts.
//
// Touches are told from the mouse by the touch state that
// add_touch_gestures() keeps (the toolkit sees a finger as the primary
// button): a press counts while exactly one finger is down.

#include <optional>

#include "engine/app.h"

namespace ui_widgets {

inline constexpr double kLongTouchSeconds = 0.5;

// Which press has already acted as a long touch (its press time).
struct LongTouch {
  std::optional<double> acted_press;
};

// One frame's verdict: fire now, or the seconds left before the press may
// fire (the caller asks for a frame then), or neither.
struct LongTouchCheck {
  bool fire = false;
  std::optional<double> wait;
  friend bool operator==(const LongTouchCheck&, const LongTouchCheck&) = default;
};

// `held`: the primary button is down on the canvas; `travel_sq`: the
// squared farthest distance the press has moved; `slop`: the distance past
// which it is a drag.
LongTouchCheck check_long_touch(const LongTouch& state, bool one_finger, bool held, double press_time, double now,
                                float travel_sq, float slop);

// check_long_touch on this frame's primary press on a canvas (`active`: the
// canvas holds the press); asks for a frame while a press is pending and
// records the press that fires.
bool canvas_long_touch(engine::Ctx& ctx, LongTouch& state, bool active);

// Whether the primary press in progress has acted as a long touch.
bool press_taken(const LongTouch& state);

}  // namespace ui_widgets
