/*
 * Turns touch messages into pointer output and merges it with the mouse into CanvasPointer. A
 * first finger waits as Pending until it proves to be a press, a tap or part of a gesture, while a
 * pen presses at once unless a gesture is under way. TouchTracker carries this state between
 * frames and TouchOutput holds one frame's result. update_canvas_pointer steps the touches first,
 * then lets touch_mode choose between mouse and touch, and derives the design position last.
 * record_canvas_rect runs later in the frame and stores the rectangle that the next frame's
 * touches are tested against.
 */
#include "app/document/pointer/pointer.h"

#include <algorithm>
#include <cmath>

#include "app/document/canvas/canvas.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/document/history/requests.h"
#include "engine/components.h"
#include "engine/render_camera.h"
#include "engine/time.h"
#include "engine/window.h"
#include "model/preferences/editor_settings.h"

namespace pointer {

std::optional<float> touch_pressure(const std::optional<engine::ForceTouch>& force) {
  if (!force) return std::nullopt;
  if (force->kind == engine::ForceTouch::Kind::Normalized) return float(std::clamp(force->force, 0.0, 1.0));
  // A calibrated force has its own scale, so 3 of a possible 4 gives 0.75. A maximum of zero is
  // passed over here, as it would divide by zero.
  if (force->max_possible_force > 0.0) return float(std::clamp(force->force / force->max_possible_force, 0.0, 1.0));
  return std::nullopt;
}

bool is_pen_force(const std::optional<engine::ForceTouch>& force) {
  if (!force) return false;
  // A calibrated force without an altitude angle counts as a finger, since a pressure-sensitive
  // screen can report force for fingers too.
  return force->kind == engine::ForceTouch::Kind::Normalized || force->altitude_angle.has_value();
}

namespace {

PointerSource source_of(const std::optional<engine::ForceTouch>& force) {
  return is_pen_force(force) ? PointerSource::Pen : PointerSource::Finger;
}

// The pointer leads into `touches`, so it is invalid once a touch is added or erased.
TrackedTouch* find_touch(TouchTracker& t, std::uint64_t id) {
  for (auto& x : t.touches)
    if (x.id == id) return &x;
  return nullptr;
}

void erase_touch(TouchTracker& t, std::uint64_t id) {
  t.touches.erase(std::remove_if(t.touches.begin(), t.touches.end(), [&](auto& x) { return x.id == id; }),
                  t.touches.end());
}

void started(TouchTracker& t, TouchOutput& out, const engine::TouchInput& m, double now, bool pan_with_pencil,
             const std::function<bool(engine::Vec2)>& ignore_start) {
  if (ignore_start && ignore_start(m.position)) {
    // The id is remembered so that `ended` can drop it; the touch never enters `touches`, so its
    // moves find nothing.
    t.ignored.push_back(m.id);
    return;
  }
  const bool pen = is_pen_force(m.force);
  // Stays set for the tracker's life: from the first pen on, a lone finger pans if the setting
  // allows it.
  if (pen) t.pen_seen = true;
  t.touches.push_back(TrackedTouch{m.force, m.id, m.position});
  const std::uint64_t n = t.touches.size();
  auto begin_press = [&] {
    t.state = StatePressed{m.id};
    out.position = m.position;
    out.press = true;
  };
  auto begin_gesture = [&] {
    t.state = StateGesture{0.0f, now, n};
    // Without a previous frame, the first gesture frame only sets a baseline and reports no
    // motion.
    t.previous.reset();
  };
  if (std::holds_alternative<StateIdle>(t.state)) {
    if (pen)
      begin_press();
    else if (pan_with_pencil && t.pen_seen)
      begin_gesture();
    else
      t.state = StatePending{m.id, now, m.position};
  } else if (auto* p = std::get_if<StatePending>(&t.state)) {
    if (pen) {
      // The resting finger gives way to the pen. It is erased first because `p` points into the
      // state that begin_press replaces.
      erase_touch(t, p->id);
      begin_press();
    } else {
      begin_gesture();
    }
  } else if (std::holds_alternative<StateGesture>(t.state)) {
    // A pen landing in a gesture is no longer tracked, so its later moves and its lift have no
    // effect.
    if (pen)
      erase_touch(t, m.id);
    else
      t.previous.reset();
  } else {  // Pressed: no other touch is tracked meanwhile
    erase_touch(t, m.id);
  }
}

void ended(TouchTracker& t, TouchOutput& out, const engine::TouchInput& m, double now) {
  if (auto it = std::find(t.ignored.begin(), t.ignored.end(), m.id); it != t.ignored.end()) {
    *it = t.ignored.back();
    t.ignored.pop_back();
    return;
  }
  TrackedTouch* tr = find_touch(t, m.id);
  if (!tr) return;
  // Copied before the erase, which leaves `tr` dangling; the release still needs it to tell pen
  // from finger.
  const auto force = tr->force;
  erase_touch(t, m.id);
  const std::size_t left = t.touches.size();
  // A finger lifted while still Pending is a tap. Its press goes out now and its release is kept
  // for the next frame, so tools see the button held for one frame.
  if (auto* p = std::get_if<StatePending>(&t.state); p && p->id == m.id) {
    out.position = m.position;
    out.press = true;
    out.source = PointerSource::Finger;
    t.pending_release = std::make_pair(m.position, PointerSource::Finger);
    t.state = StateIdle{};
  } else if (auto* pr = std::get_if<StatePressed>(&t.state); pr && pr->id == m.id) {
    out.position = m.position;
    out.release = true;
    out.source = source_of(force);
    t.state = StateIdle{};
  } else if (auto* g = std::get_if<StateGesture>(&t.state)) {
    // The centroid jumps when a finger leaves, so the old baseline must not be compared with the
    // remaining fingers.
    t.previous.reset();
    if (left == 0) {
      // The time runs from the start of the gesture, not from the first finger's landing. The peak
      // finger count decides, so fingers may lift one by one: three fingers lifted within 0.3 s
      // and 20 units of travel report 3.
      if (g->most_fingers >= 2 && now - g->start_time <= kTapTime && g->travel <= kTapTravel)
        out.tap_fingers = g->most_fingers;
      t.state = StateIdle{};
    }
  }
}

}  // namespace

TouchOutput step_touches(TouchTracker& t, const std::vector<engine::TouchInput>& touches, double now,
                         bool pan_with_pencil, const std::function<bool(engine::Vec2)>& ignore_start) {
  TouchOutput out;
  // Completes the tap whose press went out in the last frame, before new messages are looked at.
  if (t.pending_release) {
    out.position = t.pending_release->first;
    out.release = true;
    out.source = t.pending_release->second;
    t.pending_release.reset();
  }
  for (const auto& m : touches) {
    switch (m.phase) {
      case engine::TouchPhase::Started: started(t, out, m, now, pan_with_pencil, ignore_start); break;
      case engine::TouchPhase::Moved:
        if (TrackedTouch* tr = find_touch(t, m.id)) {
          tr->position = m.position;
          tr->force = m.force;
        }
        // Motion is sampled only while pressed; moves made while Pending are not added to the
        // samples.
        if (auto* p = std::get_if<StatePressed>(&t.state); p && p->id == m.id) out.moved.push_back(m.position);
        break;
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Canceled: ended(t, out, m, now); break;
    }
  }
  // Touches ignored over the GUI count as well, so they keep the mouse quiet too.
  if (!touches.empty() || !t.touches.empty() || !t.ignored.empty()) t.last_touch_time = now;

  if (auto* p = std::get_if<StatePending>(&t.state)) {
    if (const TrackedTouch* tr = find_touch(t, p->id)) {
      // The press is placed where the finger landed, not where it is now, so a stroke keeps its
      // beginning. A finger gone from (100, 100) to (115, 100) has moved 15, more than 12, and
      // presses at (100, 100).
      if (now - p->start_time >= kHoldTime || geom::distance(tr->position, p->start) > kPressTravel) {
        out.press = true;
        out.position = p->start;
        out.source = PointerSource::Finger;
        out.pressure = touch_pressure(tr->force);
        t.state = StatePressed{p->id};
      } else {
        // Still undecided: the position is reported without a press.
        out.position = tr->position;
        out.source = PointerSource::Finger;
      }
    }
  } else if (auto* pr = std::get_if<StatePressed>(&t.state)) {
    if (const TrackedTouch* tr = find_touch(t, pr->id)) {
      out.position = tr->position;
      out.source = source_of(tr->force);
      out.pressure = touch_pressure(tr->force);
    }
  } else if (auto* g = std::get_if<StateGesture>(&t.state); g && !t.touches.empty()) {
    const std::uint64_t n = t.touches.size();
    engine::Vec2 c{0, 0};
    for (const auto& tr : t.touches) c = c + tr.position;
    c = c * (1.0f / float(n));
    // The spread is the mean distance from the centroid. Two fingers 100 apart have a spread of
    // 50, and at 120 apart 60, which gives a zoom of 1.2.
    float s = 0.0f;
    for (const auto& tr : t.touches) s += geom::distance(tr.position, c);
    s /= float(n);
    // Frames are compared only at an equal finger count; otherwise the shift of the centroid would
    // look like a pan.
    if (t.previous && t.previous->fingers == n) {
      const float s0 = t.previous->spread;
      // One finger has no spread, and a spread of 1 or less would make the ratio jump or divide by
      // zero, so the zoom stays 1.
      const float z = n == 1 ? 1.0f : (s0 > 1.0f && s > 1.0f ? s / s0 : 1.0f);
      const engine::Vec2 d = c - t.previous->centroid;
      // Pan and pinch both count as travel, so a pinch about a fixed centre also stops being a
      // tap.
      g->travel += geom::length(d) + std::abs(s - s0);
      if (d.x != 0.0f || d.y != 0.0f || z != 1.0f) out.gesture = CanvasGesture{d, c, z};
    }
    t.previous = GestureFrame{c, s, n};
    g->most_fingers = std::max(g->most_fingers, n);
  }
  return out;
}

bool touch_mode(const TouchTracker& t, double now) {
  // A waiting release keeps touch mode on even if a slow frame outlasts the quiet time; otherwise
  // the release would not be applied.
  return !t.touches.empty() || t.pending_release.has_value() ||
         (t.last_touch_time && now - *t.last_touch_time < kMouseQuiet);
}

void apply_touch_buttons(engine::ButtonInput<engine::MouseButton>& buttons, const TouchOutput& out) {
  using engine::MouseButton;
  // Drops the last frame's just-pressed and just-released marks; a button that is held stays held.
  buttons.clear();
  if (out.press) buttons.press(MouseButton::Left);
  if (out.release && buttons.pressed(MouseButton::Left)) buttons.release(MouseButton::Left);
}

void apply_secondary_click(engine::ButtonInput<engine::MouseButton>& buttons) {
  buttons.press(engine::MouseButton::Right);
  buttons.release(engine::MouseButton::Right);
}

void update_canvas_pointer(engine::Ctx& ctx) {
  std::vector<engine::TouchInput> touches;
  for (const auto& m : ctx.read<engine::TouchInput>()) touches.push_back(m);
  const double now = ctx.res<engine::RealTime>().elapsed_secs_f64();
  const bool have_gui = gui::context_ready();
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  const bool pan_with_pencil = settings ? settings->fingers_pan_with_pencil : true;
  const std::optional<gui::Rect> canvas_rect = ctx.res<CanvasRect>().rect;

  // Touches beginning on a floating GUI layer, or on the panels outside the
  // canvas rectangle, are ignored for their whole life.
  auto ignore_start = [&](engine::Vec2 p) {
    // Without a GUI context no touch is ignored.
    if (!have_gui) return false;
    const auto layer = gui::layer_at(p.x, p.y);
    if (!layer) return false;
    if (*layer == gui::Layer::Floating) return true;
    // On a lower layer only points outside the canvas rectangle are ignored; until a rectangle has
    // been recorded, such touches are accepted.
    return canvas_rect && !canvas_rect->contains(p.x, p.y);
  };

  auto& tracker = ctx.local<TouchTracker>();
  // Runs before touch_mode is asked, so a first touch takes over from the mouse in the frame it
  // arrives.
  const TouchOutput out = step_touches(tracker, touches, now, pan_with_pencil, ignore_start);

  if (out.gesture) ctx.write(*out.gesture);
  if (out.tap_fingers == 2) ctx.write(history::UndoRequest{});
  if (out.tap_fingers == 3) ctx.write(history::RedoRequest{});

  std::vector<engine::Vec2> cursor_moves;
  for (const auto& m : ctx.read<engine::CursorMoved>()) cursor_moves.push_back(m.position);
  bool secondary = false;
  for (auto r = ctx.read<SecondaryClick>(); r.next();) secondary = true;

  auto ptr = ctx.res_mut<CanvasPointer>();
  if (!touch_mode(tracker, now)) {
    if (const auto* mouse = ctx.try_res<engine::ButtonInput<engine::MouseButton>>())
      ptr->buttons = *mouse;
    else
      ptr->buttons.clear();
    ptr->screen.reset();
    if (engine::primary_window(ctx.world()))
      if (const auto* cursor = ctx.try_res<engine::CursorPosition>()) ptr->screen = cursor->position;
    ptr->source = PointerSource::Mouse;
    ptr->pressure.reset();
    ptr->samples = std::move(cursor_moves);
  } else {
    apply_touch_buttons(ptr->buttons, out);
    ptr->screen = out.position;
    ptr->source = out.source;
    ptr->pressure = out.pressure;
    ptr->samples = out.moved;
  }
  // Comes after both branches, since each of them replaces or clears the buttons and would wipe
  // the click.
  if (secondary) apply_secondary_click(ptr->buttons);

  // Cleared first, so that without a screen position, a single main camera or a primary window
  // there is no design position rather than a stale one.
  ptr->world.reset();
  if (ptr->screen) {
    auto cams = ctx.query<const engine::Transform, const engine::OrthographicProjection>().with<canvas::MainCamera>();
    auto one = cams.single();
    auto win = ctx.query<const engine::Window>().with<engine::PrimaryWindow>();
    auto w = win.single();
    if (one && w) {
      const auto& [e, t, proj] = *one;
      engine::CameraView view{{t.translation.x, t.translation.y}, proj.scale, std::get<1>(*w).logical()};
      // World units are scaled to millimetres: 37.795 units become 10 mm.
      if (auto p = engine::viewport_to_world(view, *ptr->screen))
        ptr->world = engine::Vec2{p->x / kPixelsPerMm, p->y / kPixelsPerMm};
    }
  }
}

void record_canvas_rect(engine::Ctx& ctx) {
  const auto r = gui::free_rect();
  // With no free rectangle this frame, the last recorded one stays.
  if (!r) return;
  // Rounds to 1/32 of a unit, so 100.02 becomes 100.03125. Differences too small to change the
  // rounded value cause no write.
  auto round32 = [](float v) { return std::round(v * 32.0f) / 32.0f; };
  gui::Rect rounded{round32(r->min_x), round32(r->min_y), round32(r->max_x), round32(r->max_y)};
  auto rect = ctx.res_mut<CanvasRect>();
  if (rect.get().rect != rounded) rect->rect = rounded;
}

// The pointer is built after the input update and before the Update schedule, so tools there read
// this frame's record. The rectangle is recorded after the bottom UI set.
void PointerPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(CanvasPointer{})
      .insert_resource_if_absent(CanvasRect{})
      .add_message<CanvasGesture>()
      .add_message<SecondaryClick>()
      .add_message<history::UndoRequest>()
      .add_message<history::RedoRequest>()
      .add_systems(engine::Schedule::PreUpdate, engine::system("pointer::update_canvas_pointer", &update_canvas_pointer)
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::system("pointer::record_canvas_rect", &record_canvas_rect).after(UiSet::Bottom));
}

}  // namespace pointer
