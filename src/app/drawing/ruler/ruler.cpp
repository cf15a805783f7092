/*
 * Turns drags of the left button into measurements and draws them on the canvas.
 * handle_ruler_input gathers the frame's input and passes a copy of RulerState through step_ruler,
 * which holds the rules and touches no engine state; draw_rulers reads the stored result. Points
 * are kept in millimetres and become screen pixels only for drawing, where layout_measurement
 * places the end ticks and the label.
 */
#include "app/drawing/ruler/ruler.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "app/document/canvas/canvas.h"
#include "app/shell/gui/areas.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/document/pointer/pointer.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render_camera.h"
#include "engine/window.h"
#include "model/text_box/placement.h"
#include "model/tools/active_tool.h"

namespace ruler {

namespace {

constexpr float kPixelsPerMm = 3.7795f;
constexpr float kMinDragPixels = 4.0f;

}  // namespace

// Returns true whenever the tool is active, whether or not the state changed; the caller takes
// this as the order to cancel a text box placement. Escape is handled before the buttons, so a
// press in the same frame starts nothing.
bool step_ruler(RulerState& s, const RulerInput& in) {
  if (!in.active) {
    if (!s.measurements.empty() || s.measuring) {
      s.measurements.clear();
      s.measuring = false;
    }
    return false;
  }
  if (in.escape) {
    s.measurements.clear();
    s.measuring = false;
    return true;
  }
  if (!in.world) return true;
  // Only the press is tested against the GUI, so a drag begun on the canvas can still end over a
  // panel.
  if (in.pressed && !in.gui_wants_pointer) {
    s.measuring = true;
    s.drag_start = *in.world;
  }
  if (in.released) {
    const bool was = s.measuring;
    s.measuring = false;
    if (was) {
      const float d = geom::distance(s.drag_start, *in.world);
      // The threshold is in screen pixels, so it shrinks in millimetres as the view zooms in: 4 x
      // 1 / 3.7795 = 1.06 mm at scale 1, and 0.53 mm at scale 0.5. Shorter drags, such as a plain
      // click, are dropped.
      const float min_mm = kMinDragPixels * in.camera_scale / kPixelsPerMm;
      if (d >= min_mm) s.measurements.emplace_back(s.drag_start, *in.world);
    }
  }
  return true;
}

std::string label_text(float distance_mm, objects::RulerUnit unit) {
  char buf[64];
  if (unit == objects::RulerUnit::Inch)
    std::snprintf(buf, sizeof buf, "%.3f in", double(distance_mm) / 25.4);
  else
    std::snprintf(buf, sizeof buf, "%.2f mm", double(distance_mm));
  return buf;
}

// Works in screen pixels with y pointing down. From (0, 0) to (100, 0) the normal is (0, 1), so
// label_side flips to (0, -1) and the label sits above the line. Ends closer than 0.001 use a
// fixed normal, which avoids dividing by zero.
MeasurementLayout layout_measurement(engine::Vec2 o, engine::Vec2 p, float label_height) {
  const engine::Vec2 q = p - o;
  const float len = geom::length(q);
  MeasurementLayout l;
  l.normal = len > 0.001f ? engine::Vec2{-q.y / len, q.x / len} : engine::Vec2{0, -1};
  l.label_side = l.normal.y > 0 ? l.normal * -1.0f : l.normal;
  const engine::Vec2 mid = (o + p) * 0.5f;
  // draw_rulers makes the box 3 pixels taller than the text on each side, so 11 leaves 8 pixels
  // between a level line and its box.
  l.label_centre = mid + l.label_side * (label_height / 2 + 11.0f);
  return l;
}

namespace {

float camera_scale_of(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  return one ? std::get<1>(*one).scale : 1.0f;
}

}  // namespace

void handle_ruler_input(engine::Ctx& ctx) {
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  const auto& ptr = ctx.res<pointer::CanvasPointer>();
  RulerInput in;
  in.active = tool && *tool == tools::ActiveTool::Ruler;
  if (in.active) {
    const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
    in.escape = keys && keys->just_pressed(engine::KeyCode::Escape);
    in.gui_wants_pointer = gui::context_ready() && gui::wants_pointer();
    if (ptr.world) in.world = geom::Vec2(ptr.world->x, ptr.world->y);
    in.pressed = ptr.buttons.just_pressed(engine::MouseButton::Left);
    in.released = ptr.buttons.just_released(engine::MouseButton::Left);
    in.camera_scale = camera_scale_of(ctx);
  }
  // Only write the state when the step changes it, so readers see real changes.
  RulerState next = ctx.res<RulerState>();
  const bool cancel = step_ruler(next, in);
  ctx.set_if_neq(std::move(next));
  // The placement is read first and borrowed for writing only when there is something to reset, so
  // an idle frame does not touch it.
  if (cancel)
    if (const auto* p = ctx.try_res<text_box::TextBoxPlacement>(); p && p->state != 0)
      ctx.res_mut<text_box::TextBoxPlacement>()->state = 0;
}

void draw_rulers(engine::Ctx& ctx) {
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  if (!tool || *tool != tools::ActiveTool::Ruler) return;
  const RulerState& state = ctx.res<RulerState>();
  if (state.measurements.empty() && !state.measuring) return;
  if (!gui::context_ready()) return;
  auto cams = ctx.query<const engine::Transform, const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto cam = cams.single();
  if (!cam) return;
  auto wins = ctx.query<const engine::Window>().with<engine::PrimaryWindow>();
  auto win = wins.single();
  if (!win) return;
  const auto& [ce, t, proj] = *cam;
  const engine::CameraView view{{t.translation.x, t.translation.y}, proj.scale, std::get<1>(*win).logical()};

  // A copy, so the drag in progress can be drawn like a finished measurement without entering the
  // stored state.
  auto items = state.measurements;
  const auto& ptr = ctx.res<pointer::CanvasPointer>();
  if (state.measuring && ptr.world) items.emplace_back(state.drag_start, geom::Vec2(ptr.world->x, ptr.world->y));

  auto area = gui::free_rect();
  if (!area) return;
  if (ctx.res<objects::ViewSettings>().show_rulers) {
    area->min_x += 16;
    area->min_y += 16;
  }
  // Written as negated comparisons so that a NaN size is rejected too.
  if (!(area->width() > 0) || !(area->height() > 0)) return;
  const auto unit = ctx.res<objects::ViewSettings>().ruler_unit;

  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  dl->PushClipRect(ImVec2(area->min_x, area->min_y), ImVec2(area->max_x, area->max_y), true);
  const ImU32 halo = IM_COL32(255, 255, 255, 200), ink = IM_COL32(42, 107, 181, 255);
  // The wide halo goes down first; the thin ink line on top stays readable over dark and light
  // stitches.
  auto stroke = [&](engine::Vec2 a, engine::Vec2 b) {
    dl->AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), halo, 4.0f);
    dl->AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), ink, 1.5f);
  };
  ImFont* font = ImGui::GetFont();
  for (const auto& [a, b] : items) {
    const auto o = engine::world_to_viewport(view, {a.x * kPixelsPerMm, a.y * kPixelsPerMm});
    const auto p = engine::world_to_viewport(view, {b.x * kPixelsPerMm, b.y * kPixelsPerMm});
    if (!o || !p) continue;
    // The length comes from the millimetre points, not the projected ones, so zooming leaves the
    // label's number unchanged.
    const std::string text = label_text(geom::distance(a, b), unit);
    const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, text.c_str());
    const MeasurementLayout l = layout_measurement(*o, *p, size.y);
    stroke(*o, *p);
    stroke(*o - l.normal * 6.0f, *o + l.normal * 6.0f);
    stroke(*p - l.normal * 6.0f, *p + l.normal * 6.0f);
    // The padding of 6 and 3 must match the text offset in AddText below, or the text sits off
    // centre.
    const ImVec2 half(size.x / 2 + 6, size.y / 2 + 3);
    const ImVec2 lo(l.label_centre.x - half.x, l.label_centre.y - half.y);
    const ImVec2 hi(l.label_centre.x + half.x, l.label_centre.y + half.y);
    dl->AddRectFilled(lo, hi, IM_COL32(251, 246, 238, 255), 4.0f);
    // A 1-pixel border inside the box: ImGui strokes are centred.
    dl->AddRect(ImVec2(lo.x + 0.5f, lo.y + 0.5f), ImVec2(hi.x - 0.5f, hi.y - 0.5f), IM_COL32(220, 215, 207, 255), 4.0f,
                0, 1.0f);
    dl->AddText(font, 11.0f, ImVec2(lo.x + 6, lo.y + 3), IM_COL32(32, 25, 20, 255), text.c_str());
  }
  dl->PopClipRect();
}

// The input system runs with other tools active as well, because that is how step_ruler gets to
// clear the measurements once the ruler is left.
void RulerPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(RulerState{})
      .add_systems(engine::Schedule::Update, engine::system("ruler::draw_rulers", &draw_rulers).after(UiSet::Bottom))
      .add_systems(engine::Schedule::Update, engine::system("ruler::handle_ruler_input", &handle_ruler_input));
}

}  // namespace ruler
