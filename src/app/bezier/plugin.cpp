#include "app/bezier/plugin.h"

#include "app/bezier/handle_sprites.h"
#include "app/bezier/overlays.h"
#include "app/canvas/canvas.h"
#include "app/lines/lines.h"
#include "app/command_bar/requests.h"
#include "app/gui/gui.h"
#include "app/pointer/pointer.h"
#include "app/shape/plugin.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render_camera.h"
#include "model/bezier/delete.h"
#include "model/bezier/drag.h"
#include "model/bezier/pen.h"
#include "model/bezier/pen_style.h"
#include "model/freehand/freehand_settings.h"
#include "model/preferences/editor_settings.h"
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
  AxisConstraint next = axis.get();
  if (ptr->buttons.pressed(MouseButton::Left)) {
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
  if (in.pressed && gui_wants_pointer()) return;
  if (!ptr->world) return;
  in.p = {ptr->world->x, ptr->world->y};
  if (const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>()) {
    in.shift = either(*keys, KeyCode::ShiftLeft, KeyCode::ShiftRight);
    in.ctrl = either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight);
  }
  const float zoom = zoom_scale_of(ctx);
  const InputKind kind = input_kind(*ptr);
  in.pick = tolerance_mm(kSelectPickPx, kind, zoom);
  in.small = tolerance_mm(kSelectSmallPx, kind, zoom);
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

  // With the freehand switch on, the freehand tool draws plain paths and the
  // pen steps back; shapes, satin columns and manual objects stay with it.
  const objects::DesignObject* primary = cur.primary();
  const auto* freehand = ctx.try_res<freehand::FreehandSettings>();
  if (tool == ActiveTool::Pen && freehand && freehand->freehand && !cur.pending_new_manual &&
      !cur.pending_new_satin && !cur.editing_text_box) {
    const bool drawable = primary && !primary->shape &&
                          !primary->stitch_style.is<objects::StitchStyle::SatinColumn>() &&
                          !primary->stitch_style.is<objects::StitchStyle::Manual>();
    if (drawable || (!primary && cur.pending_new_bezier)) {
      if (!is_idle(cur.pen_state)) list->pen_state = pen::Idle{};
      return;
    }
  }
  // Satin columns and manual stitches are drawn by their own branches.
  const bool manual = tool == ActiveTool::Pen &&
                      (cur.pending_new_manual || (primary && primary->stitch_style.is<objects::StitchStyle::Manual>()));
  if (manual || tool == ActiveTool::SatinColumn) return;
  if (tool != ActiveTool::Pen) {
    if (cur.rung_start || !is_idle(cur.pen_state)) {
      list->rung_start.reset();
      list->pen_state = pen::Idle{};
    }
    return;
  }
  if (cur.rung_start) list->rung_start.reset();
  if (ptr->buttons.just_pressed(MouseButton::Right)) {
    if (!is_idle(cur.pen_state)) list->pen_state = pen::Idle{};
    return;
  }
  const bool click = ptr->buttons.just_pressed(MouseButton::Left);
  const bool release = ptr->buttons.just_released(MouseButton::Left);
  if (!click && !release) return;
  if (click && gui_wants_pointer()) return;
  if (click && cur.pending_new_bezier) {
    list->pending_new_bezier = false;
    objects::apply_current_style(*list);
  }
  if (!list.get().primary() || !ptr->world) return;
  const objects::Vec2 p{ptr->world->x, ptr->world->y};
  const PenTolerances tol = pen_tolerances(input_kind(*ptr), zoom_scale_of(ctx));
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  if (click) pen_click(*list, p, tol, settings && settings->pen_new_object_per_path);
  if (release) pen_release(*list, p, tol);
}

void track_pen_style(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  auto& remembered = ctx.local<std::optional<objects::StitchStyle>>();
  ObjectList& l = list.bypass_change_detection();
  if (remember_pen_style(l, remembered, settings && settings->pen_match_last_style)) list.set_changed();
}

void handle_node_delete(engine::Ctx& ctx) {
  // A request from the command bar acts like the key, even while a text
  // field has the keyboard.
  bool requested = false;
  if (ctx.world().has_message_type<command_bar::DeleteRequest>()) {
    auto requests = ctx.read<command_bar::DeleteRequest>();
    requested = !requests.empty();
    requests.clear();
  }
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  const bool key = keys && keys->any_just_pressed({KeyCode::Delete, KeyCode::Backspace}) && !gui_wants_keyboard();
  if (!requested && !key) return;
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
  if (!list || !list.get().changed) return;
  // The flag stays set: the handle sprites are rebuilt next in the chain.
  enforce_sharp_positions(*list);
}

void draw_node_handles(engine::Ctx& ctx) {
  const ActiveTool tool = active_tool(ctx);
  if (tool != ActiveTool::Pen && tool != ActiveTool::Edit) return;
  const auto* list = ctx.try_res<ObjectList>();
  auto lines = ctx.try_res_mut<lines::Lines2d>();
  if (!list || !lines || !list->primary()) return;
  const auto* freehand = ctx.try_res<freehand::FreehandSettings>();
  // No freehand stroke is recorded until the freehand tool exists.
  add_node_handles(*lines, *list, tool, freehand && freehand->freehand, false, zoom_scale_of(ctx));
}

void draw_drag_guides(engine::Ctx& ctx) {
  const auto* axis = ctx.try_res<AxisConstraint>();
  if (!axis || (!(axis->origin && axis->axis) && !axis->snap_x && !axis->snap_y)) return;
  if (auto lines = ctx.try_res_mut<lines::Lines2d>()) add_drag_guides(*lines, *axis, zoom_scale_of(ctx));
}

void on_tool_changed(engine::Ctx& ctx) {
  if (!ctx.is_changed<ActiveTool>()) return;
  if (auto list = ctx.try_res_mut<ObjectList>(); list && !list.get().changed) list->changed = true;
}

void BezierPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(AxisConstraint{})
      .add_message<command_bar::DeleteRequest>()
      .add_message<command_bar::DuplicateRequest>()
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("bezier::update_axis_constraint", &update_axis_constraint),
                                  engine::system("shape::handle_shape_placement", &shape::handle_shape_placement),
                                  engine::system("bezier::handle_select_tool", &handle_select_tool),
                                  engine::system("bezier::track_pen_style", &track_pen_style),
                                  engine::system("bezier::handle_click_place", &handle_click_place),
                                  engine::system("bezier::handle_node_delete", &handle_node_delete),
                                  engine::system("bezier::handle_select_connected_nodes",
                                                 &handle_select_connected_nodes),
                                  engine::system("bezier::enforce_sharp_positions", &apply_sharp_rule),
                                  engine::system("bezier::sync_handle_visuals", &sync_handle_visuals),
                                  engine::system("bezier::update_handle_sprite_sizes", &update_handle_sprite_sizes),
                                  engine::system("bezier::draw_node_handles", &draw_node_handles),
                                  engine::system("bezier::draw_drag_guides", &draw_drag_guides),
                                  engine::system("bezier::on_tool_changed", &on_tool_changed)));
}

}  // namespace bezier
