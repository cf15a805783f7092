#pragma once
// The two-finger gesture that every preview canvas shares: the touches of
// the frame are followed here (centre, spread, where the gesture began), and
// a canvas asks whether a gesture that began inside it is in progress, with
// this frame's pan, zoom factor and centre.
//
// A window that wants it calls add_touch_gestures() from its plugin's build
// (once is enough; later calls add nothing) and, in its canvas, calls
// canvas_pinch_gesture(ctx, area) once a frame.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/shell/gui/areas.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/math.h"

namespace ui_widgets {

// One frame of a two-finger gesture, in GUI points.
struct PinchGesture {
  engine::Vec2 pan_delta;  // movement of the touches' centre since the last frame
  engine::Vec2 centre;     // current centre of the touches
  float zoom = 1.0f;       // average distance from the centre over last frame's
  friend bool operator==(const PinchGesture&, const PinchGesture&) = default;
};

// The touches of the primary window and the gesture they make.
struct TouchGestures {
  struct Frame {
    engine::Vec2 centre;
    float spread = 0.0f;
    std::size_t fingers = 0;
  };
  std::vector<std::pair<std::uint64_t, engine::Vec2>> touches;  // id, position
  std::optional<Frame> current;   // two or more touches down
  std::optional<Frame> previous;  // last frame's, when the finger count is the same
  std::optional<engine::Vec2> started_at;  // centre when the gesture began
};

// Applies one frame's touch messages.
void step_touch_gestures(TouchGestures& state, std::span<const engine::TouchInput> touches);

// The gesture in progress when it began inside `area` (borders included);
// zoom 1 and no pan in the frame where the number of touches changed.
std::optional<PinchGesture> pinch_in(const TouchGestures& state, const gui::Rect& area);

// pinch_in on the frame's touch state; a gesture that is returned ends any
// pointer drag the GUI has in progress.
std::optional<PinchGesture> canvas_pinch_gesture(engine::Ctx& ctx, const gui::Rect& area);

// Adds the touch state and the system that follows it (once).
void add_touch_gestures(engine::App& app);

}  // namespace ui_widgets
