/*
 * Turns each frame's pointer and keyboard state into edits of the shared ObjectList, through
 * systems chained in one order. The axis lock is settled before the select tool takes it, and the
 * tools and key handlers do their edits before the sharp rule consumes the list's changed flag. A
 * tool switch is noted after that, so its mark waits for the next frame. The systems look their
 * resources up afresh and return when one they need is missing.
 */
#include "app/bezier/plugin.h"

#include "app/bezier/light_drag.h"
#include "app/canvas/canvas.h"
#include "app/gui/gui.h"
#include "app/pointer/pointer.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render_camera.h"
#include "model/bezier/delete.h"
#include "model/bezier/drag.h"
#include "model/bezier/pen.h"
#include "model/bezier/select.h"
#include "model/bezier/sharp.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/tools/active_tool.h"

namespace bezier {

using engine::KeyCode;
using engine::MouseButton;
using objects::ObjectList;
using tools::ActiveTool;

namespace {

// A query without a single match falls back to 1, so pixel tolerances still convert when the main
// camera is absent.
float zoom_scale_of(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  return one ? std::get<1>(*one).scale : 1.0f;
}

InputKind input_kind(const pointer::CanvasPointer& p) {
  switch (p.source) {
    case pointer::PointerSource::Finger: return InputKind::Touch;
    case pointer::PointerSource::Pen: return InputKind::Stylus;
    case pointer::PointerSource::Mouse: break;
  }
  return InputKind::Mouse;
}

ActiveTool active_tool(engine::Ctx& ctx) {
  const auto* t = ctx.try_res<ActiveTool>();
  return t ? *t : ActiveTool::Select;
}

// The readiness test comes first so that the short circuit keeps the gui from being asked before
// its context exists.
bool gui_wants_keyboard() { return gui::context_ready() && gui::wants_keyboard(); }
bool gui_wants_pointer() { return gui::context_ready() && gui::wants_pointer(); }

bool either(const engine::ButtonInput<KeyCode>& keys, KeyCode a, KeyCode b) {
  return keys.pressed(a) || keys.pressed(b);
}

}  // namespace

void update_axis_constraint(engine::Ctx& ctx) {
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  auto axis = ctx.try_res_mut<AxisConstraint>();
  if (!ptr || !keys || !axis) return;
  // Works on a copy of the kept value, so a key toggles it: X turns none or Y into X, and X into
  // none.
  AxisConstraint next = axis.get();
  if (ptr->buttons.pressed(MouseButton::Left)) {
    // While a text field has the keyboard, X, Y and Ctrl belong to it, so the lock stays as it was
    // instead of being cleared.
    if (gui_wants_keyboard()) return;
    if (keys->just_pressed(KeyCode::KeyX)) next.axis = next.axis == Axis::X ? std::nullopt : std::optional(Axis::X);
    if (keys->just_pressed(KeyCode::KeyY)) next.axis = next.axis == Axis::Y ? std::nullopt : std::optional(Axis::Y);
    next.step = either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight) ? std::optional(1.0f) : std::nullopt;
  } else {
    next = AxisConstraint{};
  }
  axis.set_if_neq(std::move(next));
}

void handle_select_tool(engine::Ctx& ctx) {
  // A light being dragged owns the pointer, so the select tool must not read the same drag as a
  // move or a rubber band.
  if (const auto* light = ctx.try_res<objects::LightDragState>(); light && light->active) return;
  auto& st = ctx.local<SelectToolState>();
  auto scale = ctx.try_res_mut<objects::SelectScaleState>();
  auto rotate = ctx.try_res_mut<objects::SelectRotateState>();
  auto mode = ctx.try_res_mut<objects::SelectHandleMode>();
  auto rect = ctx.try_res_mut<objects::BoxSelectRect>();
  auto axis = ctx.try_res_mut<AxisConstraint>();
  auto list = ctx.try_res_mut<ObjectList>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!scale || !rotate || !mode || !rect || !axis || !list || !ptr) return;

  if (active_tool(ctx) != ActiveTool::Select) {
    // With another tool active, the reset runs only when a drag, box, handle or rotate mode is
    // left over; idle frames just look through get() and write nothing.
    const bool idle = !st.drag_point && !st.box_start && scale.get().handle == objects::kNoHandle &&
                      rotate.get().handle == objects::kNoHandle && !mode.get().rotate && !rect.get().active;
    if (!idle) select_tool_reset(st, {*scale, *rotate, *mode, *rect, *axis});
    return;
  }
  if (list.get().text_box_pointer_claimed) return;
  SelectInput in;
  in.pressed = ptr->buttons.just_pressed(MouseButton::Left);
  in.held = ptr->buttons.pressed(MouseButton::Left);
  in.released = ptr->buttons.just_released(MouseButton::Left);
  if (!in.pressed && !in.held && !in.released) return;
  // Only the press is withheld from the canvas. A drag begun there must still get its held and
  // released frames when it passes over a panel.
  if (in.pressed && gui_wants_pointer()) return;
  if (!ptr->world) return;
  in.p = {ptr->world->x, ptr->world->y};
  if (const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>()) {
    in.shift = either(*keys, KeyCode::ShiftLeft, KeyCode::ShiftRight);
    in.ctrl = either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight);
  }
  // Tolerances are set in screen pixels but compared in millimetres, so the zoom scales them to
  // keep the same reach on screen.
  const float zoom = zoom_scale_of(ctx);
  const InputKind kind = input_kind(*ptr);
  in.pick = tolerance_mm(kSelectPickPx, kind, zoom);
  in.small = tolerance_mm(kSelectSmallPx, kind, zoom);
  // The factor is one over the square root of two, which splits a diagonal distance into equal x
  // and y parts: 20 px along the diagonal is about 14.1 px on each axis.
  in.rotate_offset = pixels_to_mm(kRotateHandleOffsetPx * 0.70710677f, zoom);
  select_tool_frame(*list, st, {*scale, *rotate, *mode, *rect, *axis}, in);
}

void handle_click_place(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!list || !ptr) return;
  const ActiveTool tool = active_tool(ctx);
  const ObjectList& cur = list.get();

  // Creation flags belong to their tools.
  const bool clear_bezier = tool != ActiveTool::Pen && (cur.pending_new_bezier || cur.pending_new_manual);
  const bool clear_satin = tool != ActiveTool::SatinColumn && cur.pending_new_satin;
  if (clear_bezier) list->pending_new_bezier = list->pending_new_manual = false;
  if (clear_satin) list->pending_new_satin = false;

  // Satin columns and manual stitches are drawn by their own branches.
  const objects::DesignObject* primary = cur.primary();
  const bool manual = tool == ActiveTool::Pen &&
                      (cur.pending_new_manual || (primary && primary->stitch_style.is<objects::StitchStyle::Manual>()));
  // Leaves before the resets below, so a rung start and the pen state survive while the satin or
  // manual branch is in use.
  if (manual || tool == ActiveTool::SatinColumn) return;
  if (tool != ActiveTool::Pen) {
    if (cur.rung_start || !is_idle(cur.pen_state)) {
      list->rung_start.reset();
      list->pen_state = pen::Idle{};
    }
    return;
  }
  if (cur.rung_start) list->rung_start.reset();
  // A right click drops the running pen state and ends the frame's work, so a left click in the
  // same frame places nothing.
  if (ptr->buttons.just_pressed(MouseButton::Right)) {
    if (!is_idle(cur.pen_state)) list->pen_state = pen::Idle{};
    return;
  }
  const bool click = ptr->buttons.just_pressed(MouseButton::Left);
  const bool release = ptr->buttons.just_released(MouseButton::Left);
  if (!click && !release) return;
  if (click && gui_wants_pointer()) return;
  // The flag is spent on the first click. This comes before the test for a primary object, which
  // is asked of the list again because the style call may have altered it.
  if (click && cur.pending_new_bezier) {
    list->pending_new_bezier = false;
    objects::apply_current_style(*list);
  }
  if (!list.get().primary() || !ptr->world) return;
  const objects::Vec2 p{ptr->world->x, ptr->world->y};
  const PenTolerances tol = pen_tolerances(input_kind(*ptr), zoom_scale_of(ctx));
  // The preference to start a new object per path is not kept yet: paths
  // join the selected object.
  if (click) pen_click(*list, p, tol, false);
  // A press and release can fall in one frame; the press is handled first so that the release
  // finds the state it left.
  if (release) pen_release(*list, p, tol);
}

void handle_node_delete(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  // Backspace in a text field edits the text, so the keyboard test stands before any deletion.
  if (!keys || !keys->any_just_pressed({KeyCode::Delete, KeyCode::Backspace}) || gui_wants_keyboard()) return;
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  if (active_tool(ctx) == ActiveTool::Select)
    delete_selected_objects(*list);
  else
    delete_in_primary(*list);
}

void handle_select_connected_nodes(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  if (!keys || active_tool(ctx) != ActiveTool::Edit || !keys->just_pressed(KeyCode::KeyA)) return;
  if (either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight) || gui_wants_keyboard()) return;
  if (auto list = ctx.try_res_mut<ObjectList>()) list->select_connected_nodes();
}

void apply_sharp_rule(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  // The flag is a one-shot signal: without it the rule is skipped, and clearing it afterwards also
  // absorbs a mark made by the rule itself.
  if (!list || !list.get().changed) return;
  enforce_sharp_positions(*list);
  // Node markers are derived from the list each frame, so the edit has been
  // seen once the rule ran.
  list->changed = false;
}

void on_tool_changed(engine::Ctx& ctx) {
  if (!ctx.is_changed<ActiveTool>()) return;
  // Runs after the rule has cleared the flag, so the mark lasts until the next frame's rule takes
  // it.
  if (auto list = ctx.try_res_mut<ObjectList>(); list && !list.get().changed) list->changed = true;
}

void BezierPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(AxisConstraint{})
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("bezier::handle_light_drag", &handle_light_drag),
                                  engine::system("bezier::update_axis_constraint", &update_axis_constraint),
                                  engine::system("bezier::handle_select_tool", &handle_select_tool),
                                  engine::system("bezier::handle_click_place", &handle_click_place),
                                  engine::system("bezier::handle_node_delete", &handle_node_delete),
                                  engine::system("bezier::handle_select_connected_nodes",
                                                 &handle_select_connected_nodes),
                                  engine::system("bezier::enforce_sharp_positions", &apply_sharp_rule),
                                  engine::system("bezier::on_tool_changed", &on_tool_changed)));
}

}  // namespace bezier
