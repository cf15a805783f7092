/*
 * Turns the touch messages of a frame into a centre and a spread, and compares them with the frame
 * before to get pan and zoom. A system steps the shared TouchGestures once in PreUpdate, and
 * canvases read it afterwards, so several canvases can ask in the same frame. The place where the
 * gesture began decides which canvas owns it.
 */
#include "app/shell/ui_widgets/pinch.h"

#include <algorithm>
#include <cmath>

#include "app/shell/gui/gui.h"

namespace ui_widgets {

namespace {

std::optional<TouchGestures::Frame> frame_of(const TouchGestures& s) {
  if (s.touches.size() < 2) return std::nullopt;
  TouchGestures::Frame f;
  f.fingers = s.touches.size();
  for (const auto& [id, p] : s.touches) f.centre = f.centre + p;
  f.centre = f.centre / static_cast<float>(f.fingers);
  for (const auto& [id, p] : s.touches) {
    const engine::Vec2 d = p - f.centre;
    f.spread += std::sqrt(d.x * d.x + d.y * d.y);
  }
  f.spread /= static_cast<float>(f.fingers);
  return f;
}

void follow_touches(engine::Ctx& ctx) {
  std::vector<engine::TouchInput> touches;
  for (const auto& m : ctx.read<engine::TouchInput>()) touches.push_back(m);
  auto state = ctx.res_mut<TouchGestures>();
  // Fingers at rest may send no messages, so a gesture still held in `current` or `previous` must
  // be stepped: `previous` then catches up with `current`, and the last pan is not applied again.
  if (touches.empty() && !state.get().current && !state.get().previous) return;
  step_touch_gestures(state.get_mut(), touches);
}

}  // namespace

void step_touch_gestures(TouchGestures& s, std::span<const engine::TouchInput> touches) {
  const std::optional<TouchGestures::Frame> before = s.current;
  for (const engine::TouchInput& t : touches) {
    auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](const auto& e) { return e.first == t.id; });
    switch (t.phase) {
      case engine::TouchPhase::Started:
      case engine::TouchPhase::Moved:
        if (it == s.touches.end())
          s.touches.emplace_back(t.id, t.position);
        else
          it->second = t.position;
        break;
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Canceled:
        if (it != s.touches.end()) s.touches.erase(it);
        break;
    }
  }
  s.current = frame_of(s);
  // A finger landing or lifting makes the centre and spread jump without any movement, so frames
  // with different finger counts are not compared.
  s.previous = before && s.current && before->fingers == s.current->fingers ? before : std::nullopt;
  // The start survives a change from three fingers to two and is cleared only below two, so a
  // gesture stays with its canvas when it moves outside.
  if (!s.current)
    s.started_at.reset();
  else if (!s.started_at)
    s.started_at = s.current->centre;
}

std::optional<PinchGesture> pinch_in(const TouchGestures& s, const gui::Rect& area) {
  if (!s.current || !s.started_at || !area.contains(s.started_at->x, s.started_at->y)) return std::nullopt;
  PinchGesture g;
  g.centre = s.current->centre;
  if (s.previous) {
    g.pan_delta = s.current->centre - s.previous->centre;
    // A spread growing from 40 to 50 gives zoom 1.25; touches that all lay on one point give 1
    // instead of a division by zero.
    g.zoom = s.previous->spread > 0.0f ? s.current->spread / s.previous->spread : 1.0f;
  }
  return g;
}

std::optional<PinchGesture> canvas_pinch_gesture(engine::Ctx& ctx, const gui::Rect& area) {
  const auto* state = ctx.try_res<TouchGestures>();
  if (!state) return std::nullopt;
  auto g = pinch_in(*state, area);
  if (g) gui::end_pointer_drag();
  return g;
}

void add_touch_gestures(engine::App& app) {
  // Several windows may call this; without the check the system would be added again and step the
  // touches twice a frame.
  if (app.world().contains_resource<TouchGestures>()) return;
  app.insert_resource_if_absent(TouchGestures{})
      .add_message<engine::TouchInput>()
      .add_systems(engine::Schedule::PreUpdate, engine::system("ui_widgets::follow_touches", &follow_touches)
                                                    .after(engine::InputSystems::Update));
}

}  // namespace ui_widgets
