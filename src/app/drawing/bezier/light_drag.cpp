/*
 * Moves the point light with the pointer, in two layers. The system gathers the tool, button,
 * pointer and zoom into a LightDragInput, and step_light_drag decides from that alone whether the
 * light is grabbed, followed or let go. The drag flag lives in the system's local state between
 * frames, while the settings and the active state are published through set_if_neq.
 */
#include "app/drawing/bezier/light_drag.h"

#include <cmath>

#include "app/document/canvas/canvas.h"
#include "app/shell/gui/gui.h"
#include "engine/components.h"
#include "engine/ctx.h"
#include "engine/render_camera.h"
#include "model/tools/active_tool.h"

namespace bezier {

float light_grab_radius_mm(pointer::PointerSource source, float camera_scale) {
  float px = 9.0f;
  if (source == pointer::PointerSource::Finger) px = 27.0f;
  else if (source == pointer::PointerSource::Pen) px = 13.5f;
  // Multiplying by the camera scale keeps the reach constant on screen: a finger at scale 2
  // reaches 54 canvas pixels, divided here into mm.
  return px * camera_scale / canvas::kPixelsPerMm;
}

bool step_light_drag(objects::LightingSettings& lighting, bool& dragging, const LightDragInput& in) {
  if (!in.select_tool || !lighting.lighting_enabled || lighting.lighting_env_mode || !in.held) {
    dragging = false;
    return false;
  }
  // Without a position the drag is paused, not ended: the flag stays, and the light follows again
  // if the pointer returns with the button still down.
  if (!in.pointer_mm) return false;
  const objects::Vec2 p = *in.pointer_mm;
  if (in.just_pressed) {
    if (in.gui_wants_pointer) return false;
    const float dx = p.x - lighting.lighting_position_x, dy = p.y - lighting.lighting_position_y;
    if (std::sqrt(dx * dx + dy * dy) <= in.grab_radius_mm) {
      dragging = true;
      lighting.lighting_point_orbit = false;
    }
  }
  if (!dragging) return false;
  // No grab offset is kept, so a press 3 mm off centre moves the light those 3 mm at once.
  lighting.lighting_position_x = p.x;
  lighting.lighting_position_y = p.y;
  return true;
}

void handle_light_drag(engine::Ctx& ctx) {
  const auto* lighting = ctx.try_res<objects::LightingSettings>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  if (!lighting || !ptr) {
    ctx.set_if_neq(objects::LightDragState{});
    return;
  }
  bool& dragging = ctx.local<bool>();
  LightDragInput in;
  in.select_tool = tool && *tool == tools::ActiveTool::Select;
  in.held = ptr->buttons.pressed(engine::MouseButton::Left);
  in.just_pressed = ptr->buttons.just_pressed(engine::MouseButton::Left);
  float scale = 1.0f;
  {
    auto cams = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
    if (auto cam = cams.single()) scale = std::get<1>(*cam).scale;
  }
  // The pointer record holds the canvas camera's mapping of the pointer, in mm.
  if (ptr->world) in.pointer_mm = objects::Vec2(ptr->world->x, ptr->world->y);
  // Asked only on the press, so a drag begun on the canvas goes on over a panel.
  if (in.just_pressed && in.held) in.gui_wants_pointer = gui::context_ready() && gui::wants_pointer();
  in.grab_radius_mm = light_grab_radius_mm(ptr->source, scale);
  objects::LightingSettings next = *lighting;
  const bool active = step_light_drag(next, dragging, in);
  ctx.set_if_neq(std::move(next));
  ctx.set_if_neq(objects::LightDragState{active});
}

}  // namespace bezier
