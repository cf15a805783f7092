/*
 * Turns middle-button and pan-tool drags, touch gestures, wheel and pinch input, and zoom requests
 * into changes of one orthographic camera's translation and scale. The arithmetic sits in plain
 * functions without engine state, and the systems below them read input, call those functions and
 * write the result to the camera. Keyboard shortcuts become ZoomRequest messages, which two
 * systems read separately: one takes the scale steps, the other takes Fit, which also needs the
 * design bounds and the gui's free area. A drag is carried between frames in PanState.
 */
#include "app/document/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/document/pointer/pointer.h"
#include "engine/components.h"
#include "engine/gui_plugin.h"
#include "engine/render_camera.h"
#include "engine/window.h"
#include "model/hoop/hoops.h"
#include "model/objects/bounds.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace canvas {

namespace {

// Zoom to fit never moves the camera further out than this (pixels): the
// camera stays finite whatever the bounds, with room for pans and zooms.
constexpr double kMaxFitTranslation = 1e12;

// Scale is world units per screen pixel, so a smaller value is closer in.
float clamp_scale(float s) { return std::clamp(s, engine::kMinCameraScale, engine::kMaxCameraScale); }

}  // namespace

// Folds the pinch first, then the wheel events in order. The clamp after each step means that
// turning past a limit stores no surplus: the first event the other way takes effect at once.
float wheel_zoom(float scale, float pinch_sum, std::span<const engine::MouseWheel> wheels) {
  if (pinch_sum != 0.0f) scale = clamp_scale(scale * std::clamp(1.0f - pinch_sum, 0.1f, 10.0f));
  for (const auto& w : wheels) {
    // Pixel units are far finer than line units. At scale 1, one line up gives 1 - 0.1 * 1 = 0.9,
    // the same as 100 pixels up at 0.001 each.
    const float k = w.unit == engine::MouseScrollUnit::Pixel ? 0.001f : 0.1f;
    scale = clamp_scale(scale * (1.0f - k * w.y));
  }
  return scale;
}

float apply_zoom_request(float scale, ZoomRequest r) {
  switch (r) {
    case ZoomRequest::In: return clamp_scale(scale * kZoomStep);
    case ZoomRequest::Out: return clamp_scale(scale / kZoomStep);
    case ZoomRequest::Reset: return 1.0f;
    // Fit can't be answered from the scale alone, so it leaves the value as it was;
    // handle_zoom_fit does the work.
    case ZoomRequest::Fit: break;
  }
  return scale;
}

// Uses just-pressed for the action keys, so holding one down doesn't repeat the request. Several
// keys going down in one frame each add a request, in the order of the tests here.
std::vector<ZoomRequest> keyboard_zoom_requests(const engine::ButtonInput<engine::KeyCode>& keys,
                                                bool text_has_focus) {
  using engine::KeyCode;
  std::vector<ZoomRequest> out;
  if (text_has_focus) return out;
  if (!keys.any_pressed({KeyCode::ControlLeft, KeyCode::ControlRight})) return out;
  const bool shift = keys.any_pressed({KeyCode::ShiftLeft, KeyCode::ShiftRight});
  if (!shift && keys.any_just_pressed({KeyCode::Equal, KeyCode::NumpadAdd})) out.push_back(ZoomRequest::In);
  if (keys.any_just_pressed({KeyCode::Minus, KeyCode::NumpadSubtract})) out.push_back(ZoomRequest::Out);
  if (keys.any_just_pressed({KeyCode::Digit0, KeyCode::Numpad0})) out.push_back(ZoomRequest::Reset);
  if (shift && keys.just_pressed(KeyCode::KeyF)) out.push_back(ZoomRequest::Fit);
  return out;
}

// Union of the visible objects' bounds in millimetres. Hidden objects and those without bounds
// don't count, so a design made only of these is framed by its hoops.
MmBox fit_bounds(const objects::ObjectList& list, const hoop::Hoops& hoops) {
  std::optional<MmBox> box;
  auto grow = [&](float x0, float y0, float x1, float y1) {
    if (!box) {
      box = MmBox{x0, y0, x1, y1};
      return;
    }
    box->min_x = std::min(box->min_x, x0);
    box->min_y = std::min(box->min_y, y0);
    box->max_x = std::max(box->max_x, x1);
    box->max_y = std::max(box->max_y, y1);
  };
  for (const auto& o : list.objects) {
    if (!o.visible) continue;
    if (auto b = objects::design_bounds(o)) grow(b->first.x, b->first.y, b->second.x, b->second.y);
  }
  if (!box)
    for (const auto& f : hoops.hoops) {
      const auto [lo, hi] = hoop::frame_rect(f);
      grow(lo.x, lo.y, hi.x, hi.y);
    }
  // With neither objects nor hoops, a 180 x 130 mm area around the origin is framed.
  return box.value_or(MmBox{-90.0f, -65.0f, 90.0f, 65.0f});
}

std::optional<CameraPose> fit_pose(const MmBox& b, const gui::Rect& free, const gui::Rect& screen) {
  // Written as a negated comparison so that a NaN size is refused too, as well as an area too
  // small to divide by.
  if (!(free.width() > 1.0f) || !(free.height() > 1.0f)) return std::nullopt;
  // Sizes and the centre in double: bounds near the float maximum overflow
  // in float arithmetic, and an infinite camera never comes back.
  const double w = std::max((double(b.max_x) - double(b.min_x)) * kPixelsPerMm, 1.0);
  // The floor of one pixel keeps a flat or single-point design from giving a zero extent.
  const double h = std::max((double(b.max_y) - double(b.min_y)) * kPixelsPerMm, 1.0);
  // The tighter axis decides. A design of 800 x 300 pixels in a free area of 400 x 300 gives
  // ratios 2 and 1, so 2 is taken, then divided by kFitShare.
  const float scale = static_cast<float>(std::clamp(std::max(w / free.width(), h / free.height()) / kFitShare,
                                                   double(engine::kMinCameraScale), double(engine::kMaxCameraScale)));
  const double cx = (double(b.min_x) + double(b.max_x)) * 0.5, cy = (double(b.min_y) + double(b.max_y)) * 0.5;
  auto finite = [](double v) {
    if (!std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, -kMaxFitTranslation, kMaxFitTranslation));
  };
  CameraPose pose;
  pose.scale = scale;
  // The camera looks at the screen's centre, but the design belongs in the centre of the free
  // area. If that lies 100 pixels to the right at scale 2, the camera moves 200 units left of the
  // design's centre. The sign is opposite for y, as screen y grows downwards and world y upwards.
  pose.translation.x = finite(cx * kPixelsPerMm - double(free.centre_x() - screen.centre_x()) * scale);
  pose.translation.y = finite(cy * kPixelsPerMm + double(free.centre_y() - screen.centre_y()) * scale);
  return pose;
}

// Moves the camera against the pointer's step from q to p, so the design follows the pointer. At
// scale 2, a step of 10 pixels to the right moves the camera 20 units left.
engine::Vec2 pan_translation(engine::Vec2 t, float scale, engine::Vec2 p, engine::Vec2 q) {
  return engine::Vec2{t.x - (p.x - q.x) * scale, t.y + (p.y - q.y) * scale};
}

// The pan is applied at the old scale, before the zoom changes it. `half` is half the window's
// size, the screen point the camera looks at.
CameraPose apply_gesture(CameraPose pose, engine::Vec2 pan, engine::Vec2 centre, float zoom, engine::Vec2 half) {
  const float s = pose.scale;
  pose.translation.x -= pan.x * s;
  pose.translation.y += pan.y * s;
  if (zoom != 1.0f) {
    // The lower bound on zoom also rules out a division by zero. The shift below uses the clamped
    // s2, so at a scale limit the view doesn't drift.
    const float s2 = clamp_scale(s / std::clamp(zoom, 0.1f, 10.0f));
    const float dx = centre.x - half.x, dy = half.y - centre.y;
    // Keeps the world point under the gesture's centre in place. With s = 2, s2 = 1 and a centre
    // 100 pixels right of the middle, that point is 200 units from the camera; the camera moves
    // 100, and the remaining 100 pixels at scale 1 reach it again.
    pose.translation.x += dx * (s - s2);
    pose.translation.y += dy * (s - s2);
    pose.scale = s2;
  }
  return pose;
}

// ----- systems -----

namespace {

// The single canvas camera's transform and projection.
struct CameraRefs {
  engine::Transform* transform;
  engine::OrthographicProjection* projection;
};

std::optional<CameraRefs> main_camera(engine::Ctx& ctx) {
  auto q = ctx.query<engine::Transform, engine::OrthographicProjection>().with<MainCamera>();
  auto one = q.single();
  if (!one) return std::nullopt;
  auto& [e, t, p] = *one;
  return CameraRefs{&t, &p};
}

// True only with a known pointer position inside the canvas rectangle and no gui layer above the
// background there, so a dialog or popup over the canvas blocks it.
bool over_canvas(const std::optional<engine::Vec2>& screen, const pointer::CanvasRect& rect) {
  if (!gui::context_ready() || !screen || !rect.rect) return false;
  if (!rect.rect->contains(screen->x, screen->y)) return false;
  const auto layer = gui::layer_at(screen->x, screen->y);
  return !layer || *layer == gui::Layer::Background;
}

}  // namespace

void setup_camera(engine::Ctx& ctx) {
  ctx.commands().spawn(engine::Camera2d{}, engine::OrthographicProjection{1.0f, -10.0f, 10.0f}, MainCamera{},
                       engine::Transform{});
}

void handle_pan(engine::Ctx& ctx) {
  const auto& ptr = ctx.res<pointer::CanvasPointer>();
  const auto& rect = ctx.res<pointer::CanvasRect>();
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  const bool pan_tool = tool && *tool == tools::ActiveTool::Pan;
  auto state = ctx.res_mut<PanState>();
  const bool over = over_canvas(ptr.screen, rect);
  using engine::MouseButton;

  const bool start = ptr.buttons.just_pressed(MouseButton::Middle) ||
                     (pan_tool && ptr.buttons.just_pressed(MouseButton::Left));
  if (start && over) {
    state->active = true;
    // Without a previous position, the first frame of a drag only records where it began.
    state->last_screen.reset();
  }
  // Checked against the current tool: leaving the pan tool during a left-button drag ends it,
  // while a middle-button drag goes on.
  const bool keep = ptr.buttons.pressed(MouseButton::Middle) || (pan_tool && ptr.buttons.pressed(MouseButton::Left));
  if (!keep && (state.get().active || state.get().last_screen)) {
    state->active = false;
    state->last_screen.reset();
  }
  if (pan_tool && gui::context_ready()) {
    if (state.get().active)
      gui::set_cursor(gui::Cursor::Grabbing);
    else if (over)
      gui::set_cursor(gui::Cursor::Grab);
  }
  if (!state.get().active) return;
  if (!over) {
    // The drag stays active off the canvas but forgets its position, so coming back resumes from
    // the point of re-entry without a jump.
    if (state.get().last_screen) state->last_screen.reset();
    return;
  }
  // `over` implies that the position has a value.
  const engine::Vec2 p = *ptr.screen;
  if (state.get().last_screen) {
    if (auto cam = main_camera(ctx)) {
      const engine::Vec2 t{cam->transform->translation.x, cam->transform->translation.y};
      const engine::Vec2 n = pan_translation(t, cam->projection->scale, p, *state.get().last_screen);
      cam->transform->translation.x = n.x;
      cam->transform->translation.y = n.y;
    }
  }
  state->last_screen = p;
}

void handle_touch_gesture(engine::Ctx& ctx) {
  {
    auto q = ctx.query<const engine::Transform>().with<MainCamera, engine::OrthographicProjection>();
    if (!q.single_entity()) return;  // the gestures wait for a camera
  }
  engine::Vec2 half{0, 0};
  {
    auto w = ctx.query<const engine::Window>().with<engine::PrimaryWindow>();
    if (auto one = w.single()) half = std::get<1>(*one).logical() * 0.5f;
  }
  std::vector<pointer::CanvasGesture> gestures;
  for (const auto& g : ctx.read<pointer::CanvasGesture>()) gestures.push_back(g);
  if (gestures.empty()) return;
  // Not tested for null: the query at the top has already found the single entity with the same
  // components.
  auto cam = main_camera(ctx);
  CameraPose pose{{cam->transform->translation.x, cam->transform->translation.y}, cam->projection->scale};
  for (const auto& g : gestures) pose = apply_gesture(pose, g.pan, g.centre, g.zoom, half);
  cam->transform->translation.x = pose.translation.x;
  cam->transform->translation.y = pose.translation.y;
  cam->projection->scale = pose.scale;
}

void handle_keyboard_zoom(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  if (!keys) return;
  const bool focus = gui::context_ready() && gui::wants_keyboard();
  for (ZoomRequest r : keyboard_zoom_requests(*keys, focus)) ctx.write(r);
}

void handle_zoom_request(engine::Ctx& ctx) {
  std::vector<ZoomRequest> requests;
  for (ZoomRequest r : ctx.read<ZoomRequest>()) requests.push_back(r);
  bool acts = false;
  // A Fit on its own ends here; mixed with other requests it passes through apply_zoom_request
  // unchanged.
  for (ZoomRequest r : requests) acts |= r != ZoomRequest::Fit;
  if (!acts) return;
  auto cam = main_camera(ctx);
  if (!cam) return;
  for (ZoomRequest r : requests) cam->projection->scale = apply_zoom_request(cam->projection->scale, r);
}

void handle_zoom_fit(engine::Ctx& ctx) {
  bool fit = false;
  auto reader = ctx.read<ZoomRequest>();
  // Requests after the first Fit stay for the next frame.
  while (const ZoomRequest* r = reader.next()) {
    if (*r == ZoomRequest::Fit) {
      fit = true;
      break;
    }
  }
  if (!fit) return;
  const MmBox b = fit_bounds(ctx.res<objects::ObjectList>(), ctx.res<hoop::Hoops>());
  const auto free = gui::free_rect();
  const auto screen = gui::screen_rect();
  // The request has been read by now, so a Fit that meets a missing rectangle is dropped, not
  // retried.
  if (!free || !screen) return;
  const auto pose = fit_pose(b, *free, *screen);
  if (!pose) return;
  auto cam = main_camera(ctx);
  if (!cam) return;
  cam->projection->scale = pose->scale;
  cam->transform->translation.x = pose->translation.x;
  cam->transform->translation.y = pose->translation.y;
}

void handle_zoom(engine::Ctx& ctx) {
  float pinch = 0.0f;
  for (const auto& p : ctx.read<engine::PinchGesture>()) pinch += p.delta;
  std::vector<engine::MouseWheel> wheels;
  for (const auto& w : ctx.read<engine::MouseWheel>()) wheels.push_back(w);
  if (pinch == 0.0f && wheels.empty()) return;
  if (gui::pointer_over_gui()) return;  // used up, never applied later
  auto cam = main_camera(ctx);
  if (!cam) return;
  // Only the scale changes, so wheel and pinch zoom about the camera's position, not the pointer.
  cam->projection->scale = wheel_zoom(cam->projection->scale, pinch, wheels);
}

// The chain lets a shortcut act in the frame of its key press, since its message is written before
// handle_zoom_request reads it. Fit runs after UiSet::Bottom because it asks the gui for the free
// area, and handle_zoom precedes end_gui_pass because it asks whether the pointer is over the gui.
void CanvasPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(PanState{})
      .add_message<ZoomRequest>()
      .add_systems(engine::Schedule::Startup, engine::system("canvas::setup_camera", &setup_camera))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("canvas::handle_pan", &handle_pan),
                                 engine::system("canvas::handle_touch_gesture", &handle_touch_gesture),
                                 engine::system("canvas::handle_keyboard_zoom", &handle_keyboard_zoom),
                                 engine::system("canvas::handle_zoom_request", &handle_zoom_request)))
      .add_systems(engine::Schedule::Update, engine::system("canvas::handle_zoom_fit", &handle_zoom_fit)
                                                 .after(&handle_keyboard_zoom)
                                                 .after(UiSet::Bottom))
      .add_systems(engine::Schedule::PostUpdate,
                   engine::system("canvas::handle_zoom", &handle_zoom).before(&engine::end_gui_pass));
}

}  // namespace canvas
