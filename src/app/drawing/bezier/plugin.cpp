/*
 * Turns pointer and key state into edits of the object list, frame by frame, through the chain of
 * systems set up in BezierPlugin::build. A typical handler checks the active tool, fills a plain
 * input struct with a position and tolerances in canvas units, and hands it to a model function
 * that does the edit. Drag progress lives partly in system-local state and partly in shared
 * resources such as AxisConstraint and NodeInsetState, which later systems read to see that the
 * pointer is taken. The order therefore matters: claims come before the handlers that respect
 * them, edits before the sharp-node rule, and drawing after that.
 */
#include "app/drawing/bezier/plugin.h"

#include "algo/meta/geometry.h"
#include "model/tools/meta_mode.h"

#include <imgui.h>

#include <cstdio>

#include "app/drawing/bezier/handle_sprites.h"
#include "app/drawing/bezier/light_drag.h"
#include "app/drawing/bezier/node_markers.h"
#include "app/drawing/bezier/overlays.h"
#include "app/document/canvas/canvas.h"
#include "app/shell/lines/lines.h"
#include "app/drawing/command_bar/requests.h"
#include "app/shell/gui/gui.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/shape/plugin.h"
#include "app/shell/ui_mode/touch_layout.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render_camera.h"
#include "app/drawing/bezier/satin_pen.h"
#include "engine/time.h"
#include "model/hoop/hoops.h"
#include "model/bezier/delete.h"
#include "model/bezier/drag.h"
#include "model/bezier/edit.h"
#include "model/bezier/satin.h"
#include "model/objects/combine.h"
#include "model/objects/duplicate.h"
#include "model/objects/node_ops.h"
#include "model/preferences/editor_settings.h"
#include "model/bezier/pen.h"
#include "model/bezier/pen_style.h"
#include "model/freehand/freehand_settings.h"
#include "model/bezier/select.h"
#include "model/bezier/sharp.h"
#include "model/freehand/stroke.h"
#include "model/reference/drag.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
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

// Touch and stylus get their own tolerances further on. The mouse case leaves the switch, so it
// shares the final return with a source value outside the three names.
InputKind input_kind(const pointer::CanvasPointer& p) {
  switch (p.source) {
    case pointer::PointerSource::Finger: return InputKind::Touch;
    case pointer::PointerSource::Pen: return InputKind::Stylus;
    case pointer::PointerSource::Mouse: break;
  }
  return InputKind::Mouse;
}

// A missing resource counts as the Select tool, so the handlers can compare tools without a null
// test.
ActiveTool active_tool(engine::Ctx& ctx) {
  const auto* t = ctx.try_res<ActiveTool>();
  return t ? *t : ActiveTool::Select;
}

// Both tests ask for a ready GUI context first. Without one the GUI claims nothing and the canvas
// gets all keys and presses.
bool gui_wants_keyboard() { return gui::context_ready() && gui::wants_keyboard(); }
bool gui_wants_pointer() { return gui::context_ready() && gui::wants_pointer(); }

bool either(const engine::ButtonInput<KeyCode>& keys, KeyCode a, KeyCode b) {
  return keys.pressed(a) || keys.pressed(b);
}

// Missing settings count as the desktop layout, which leaves satin rungs on the click path of
// handle_click_place.
bool touch_layout(engine::Ctx& ctx) {
  const auto* s = ctx.try_res<preferences::EditorSettings>();
  return s && s->ui_mode == preferences::UiMode::Touch;
}

}  // namespace

// The word follows the sign of the total and the number keeps its own sign: 1.5 gives "Outset
// +1.50 mm", -0.25 gives "Inset -0.25 mm", and zero counts as an outset. The cast to double is
// what a variadic %f argument is promoted to anyway.
std::string node_inset_label(float total) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %+.2f mm", total >= 0.0f ? "Outset" : "Inset", static_cast<double>(total));
  return buf;
}

// Follows the pointer at a fixed offset of 18 pixels right and down. The no-inputs flag matters:
// the window sits beside the pointer during the drag and must not catch the mouse itself.
void show_node_inset_hud(objects::Vec2 screen, float total) {
  if (!gui::context_ready()) return;
  ImGui::SetNextWindowPos({screen.x + 18.0f, screen.y + 18.0f}, ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_Tooltip;
  if (ImGui::Begin("node_inset_hud", nullptr, flags)) {
    ImGui::TextUnformatted(node_inset_label(total).c_str());
    ImGui::TextUnformatted("Shift: precise \xc2\xb7 Esc/right-click: cancel");
  }
  // ImGui wants End for every Begin, even when Begin returned false, so this stays outside the if.
  ImGui::End();
}

// Keeps the lock only for as long as the left button is down. Once it is up the whole struct
// returns to its defaults, including the origin and snap guides that drag handlers put there, so
// nothing carries over into the next drag.
void update_axis_constraint(engine::Ctx& ctx) {
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  auto axis = ctx.try_res_mut<AxisConstraint>();
  if (!ptr || !keys || !axis) return;
  AxisConstraint next = axis.get();
  if (ptr->buttons.pressed(MouseButton::Left)) {
    // Leaves the constraint as it was while a text field has the keyboard, so typing an x or y
    // does not switch the lock.
    if (gui_wants_keyboard()) return;
    // Each key toggles its own axis and replaces the other: X then X gives no lock, X then Y gives
    // Y. If both go down in one frame with no lock set, Y wins because it is tested second.
    if (keys->just_pressed(KeyCode::KeyX)) next.axis = next.axis == Axis::X ? std::nullopt : std::optional(Axis::X);
    if (keys->just_pressed(KeyCode::KeyY)) next.axis = next.axis == Axis::Y ? std::nullopt : std::optional(Axis::Y);
    // Unlike the axis, the step is not a toggle: it is worked out again each frame and is gone as
    // soon as Ctrl is let go.
    next.step = either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight) ? std::optional(1.0f) : std::nullopt;
  } else {
    next = AxisConstraint{};
  }
  // Written back only when something differs, so a plain held button does not mark the resource as
  // changed on every frame.
  axis.set_if_neq(std::move(next));
}

// The touch layout's "Keep ratio" toggle: a Shift key held on screen for
// the scaling drags.
static bool keep_ratio_toggled(engine::Ctx& ctx) {
  const auto* layout = ctx.try_res<ui_mode::TouchLayout>();
  return layout && layout->keep_ratio;
}

// Moves reference images with the Select tool while the References tab is open. The capture flag
// it leaves behind is read later in the same chain by handle_select_tool, which then stays out of
// the way.
void handle_reference_drag(engine::Ctx& ctx) {
  auto refs = ctx.try_res_mut<reference::ReferenceImageList>();
  auto drag = ctx.try_res_mut<reference::RefDrag>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!refs || !drag || !ptr) return;
  // A claim lasts for one frame: it is cleared here before any early return and set again below if
  // the drag step still claims the pointer. Clearing it later would leave the select tool blocked
  // after a change of tool or tab.
  if (refs.get().pointer_captured) refs->pointer_captured = false;
  const auto* tab = ctx.try_res<ui_side_panel::LayerPanelTab>();
  if (active_tool(ctx) != ActiveTool::Select || !tab || *tab != ui_side_panel::LayerPanelTab::References) {
    // Drops a drag or remembered press left from before the tool or tab changed. The test avoids
    // writing the resource on every frame in which another tool is active.
    if (!std::holds_alternative<reference::DragIdle>(drag.get().state) || drag.get().press_at) *drag = reference::RefDrag{};
    return;
  }
  if (gui_wants_pointer() || !ptr->world) return;
  reference::DragInput in;
  in.pressed = ptr->buttons.just_pressed(MouseButton::Left);
  in.held = ptr->buttons.pressed(MouseButton::Left);
  in.released = ptr->buttons.just_released(MouseButton::Left);
  if (!in.pressed && !in.held && !in.released) return;
  in.p = {ptr->world->x, ptr->world->y};
  if (const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>()) {
    in.ctrl = either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight);
    in.uniform = either(*keys, KeyCode::ShiftLeft, KeyCode::ShiftRight);
  }
  // The on-screen toggle adds to the Shift key and does not replace it: either one is enough for
  // uniform scaling.
  in.uniform = in.uniform || keep_ratio_toggled(ctx);
  const float zoom = zoom_scale_of(ctx);
  const InputKind kind = input_kind(*ptr);
  // Coarser pointers get more slack: a finger may wander 6 pixels and still click, a stylus 3, a
  // mouse 2. The hit radius below is three times as large in each case. Both are converted with
  // the zoom, so they keep their size on screen.
  const float click_px = kind == InputKind::Touch ? 6.0f : kind == InputKind::Stylus ? 3.0f : 2.0f;
  const float hit_px = kind == InputKind::Touch ? 18.0f : kind == InputKind::Stylus ? 9.0f : 6.0f;
  in.click_tolerance = pixels_to_mm(click_px, zoom);
  in.hit_radius = pixels_to_mm(hit_px, zoom);
  in.rotation_offset = pixels_to_mm(10.0f, zoom);
  // The step works on copies. The list is then stored through a comparison, so a frame that alters
  // nothing in it does not mark it as changed.
  reference::ReferenceImageList next_list = refs.get();
  reference::RefDrag next_drag = drag.get();
  const reference::DragOutcome out = reference::reference_drag_step(next_list, next_drag, in);
  next_list.pointer_captured = out.claimed;
  refs.set_if_neq(std::move(next_list));
  *drag = next_drag;
  // The drag step can ask for the design objects to be deselected. Objects and nodes are cleared
  // together, since a node selection without its object would be left dangling, and `changed`
  // tells the rest of the program.
  if (out.clear_selection) {
    if (auto list = ctx.try_res_mut<ObjectList>(); list && !list.get().selected.empty()) {
      list->selected.clear();
      list->node_selection.clear();
      list->changed = true;
    }
  }
}

// Gives way in turn to a reference drag, a light drag, a text box and a hoop drag, then passes one
// frame of input to select_tool_frame. The drag state is split between a system-local struct and
// four shared resources plus the axis lock, which have to be reset together.
void handle_select_tool(engine::Ctx& ctx) {
  if (const auto* refs = ctx.try_res<reference::ReferenceImageList>(); refs && refs->pointer_captured) return;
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
    // Checks for leftovers by reading, so the shared resources are handed out for writing only
    // when there is something to reset and not on each frame of another tool.
    const bool idle = !st.drag_point && !st.box_start && scale.get().handle == objects::kNoHandle &&
                      rotate.get().handle == objects::kNoHandle && !mode.get().rotate && !rect.get().active;
    if (!idle) select_tool_reset(st, {*scale, *rotate, *mode, *rect, *axis});
    return;
  }
  if (list.get().text_box_pointer_claimed) return;
  if (const auto* hoop_drag = ctx.try_res<hoop::HoopDrag>(); hoop_drag && hoop_drag->took_pointer) return;
  SelectInput in;
  in.pressed = ptr->buttons.just_pressed(MouseButton::Left);
  in.held = ptr->buttons.pressed(MouseButton::Left);
  in.released = ptr->buttons.just_released(MouseButton::Left);
  if (!in.pressed && !in.held && !in.released) return;
  // The GUI can refuse a press but not the frames after it, so a drag begun on the canvas goes on,
  // and gets its release, while the pointer crosses a panel.
  if (in.pressed && gui_wants_pointer()) return;
  if (!ptr->world) return;
  in.p = {ptr->world->x, ptr->world->y};
  if (const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>()) {
    in.shift = either(*keys, KeyCode::ShiftLeft, KeyCode::ShiftRight);
    in.ctrl = either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight);
  }
  in.keep_ratio = keep_ratio_toggled(ctx);
  const float zoom = zoom_scale_of(ctx);
  const InputKind kind = input_kind(*ptr);
  in.pick = tolerance_mm(kSelectPickPx, kind, zoom);
  in.small = tolerance_mm(kSelectSmallPx, kind, zoom);
  // The factor is one over the square root of two: a step of this length along both x and y covers
  // kRotateHandleOffsetPx pixels on the diagonal.
  in.rotate_offset = pixels_to_mm(kRotateHandleOffsetPx * 0.70710677f, zoom);
  select_tool_frame(*list, st, {*scale, *rotate, *mode, *rect, *axis}, in);
}

// Places points for the Pen and Satin tools. The order of the branches decides who owns a click:
// manual stitches first, then freehand, then a right-click that ends the path, then touch rungs,
// and last the ordinary satin and pen clicks.
void handle_click_place(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!list || !ptr) return;
  const ActiveTool tool = active_tool(ctx);
  const ObjectList& cur = list.get();

  // Creation flags belong to their tools.
  const bool clear_bezier = tool != ActiveTool::Pen && (cur.pending_new_bezier || cur.pending_new_manual);
  // Arming a new object and then switching tools cancels the arming; otherwise a click made much
  // later, on return to the tool, would still start a new object.
  const bool clear_satin = tool != ActiveTool::SatinColumn && cur.pending_new_satin;
  if (clear_bezier) list->pending_new_bezier = list->pending_new_manual = false;
  if (clear_satin) list->pending_new_satin = false;

  const bool click = ptr->buttons.just_pressed(MouseButton::Left);
  const bool release = ptr->buttons.just_released(MouseButton::Left);
  const bool right = ptr->buttons.just_pressed(MouseButton::Right);
  const PenTolerances tol = pen_tolerances(input_kind(*ptr), zoom_scale_of(ctx));

  // Manual stitches: one point a click.
  if (tool == ActiveTool::Pen) {
    const objects::DesignObject* primary = cur.primary();
    // Manual mode was armed, but the primary object has another stitch style, so the arming is
    // dropped and the click goes on to the pen code. With no primary object the arming stands and
    // the first click counts as manual.
    const bool dropped = cur.pending_new_manual && primary &&
                         !primary->stitch_style.is<objects::StitchStyle::Manual>();
    // Two ways in: manual is armed, or the primary object is already a manual one and is being
    // continued.
    const bool manual = !dropped && (cur.pending_new_manual ||
                                     (primary && primary->stitch_style.is<objects::StitchStyle::Manual>()));
    if (dropped) list->pending_new_manual = false;
    if (manual) {
      // Only the click needs a canvas position and a pointer free of the GUI; the right-click
      // works without a position.
      if (click && !gui_wants_pointer() && ptr->world) manual_click(*list, {ptr->world->x, ptr->world->y}, tol.pick);
      if (right) manual_right_click(*list);
      return;
    }
  }
  // Freehand strokes own the pointer while they apply.
  if (const auto* fh = ctx.try_res<freehand::FreehandSettings>();
      fh && tool == ActiveTool::Pen && freehand::freehand_applies(tool, *fh, cur))
    return;
  if (tool != ActiveTool::Pen && tool != ActiveTool::SatinColumn) {
    // Another tool is active, so a half-made rung or path is given up. The test keeps the list
    // untouched when there is nothing to drop.
    if (cur.rung_start || !is_idle(cur.pen_state)) {
      list->rung_start.reset();
      list->pen_state = pen::Idle{};
    }
    return;
  }
  // A rung start belongs to the satin tool and means nothing to the pen.
  if (tool == ActiveTool::Pen && cur.rung_start) list->rung_start.reset();
  if (right) {
    // Ending the rails of a satin column marks the object stale and the list changed; this has to
    // look at the pen state before it is set to idle just below.
    if (tool == ActiveTool::SatinColumn && std::holds_alternative<pen::SatinRails>(cur.pen_state)) {
      if (objects::DesignObject* o = list->primary()) o->stale = true;
      list->changed = true;
    }
    if (!is_idle(list.get().pen_state)) list->pen_state = pen::Idle{};
    if (list.get().rung_start) list->rung_start.reset();
    return;
  }
  if (!click && !release) return;
  // Tests the press only. A release over a panel must still get through, or the pen would stay in
  // its handle-pulling state.
  if (click && gui_wants_pointer()) return;
  // On the touch layout a rung is one stroke: the press stores its start and the release supplies
  // its end. A release without a stored start does nothing, for example when the press landed on a
  // panel.
  if (tool == ActiveTool::SatinColumn && touch_layout(ctx)) {
    if (!ptr->world) return;
    const objects::Vec2 p{ptr->world->x, ptr->world->y};
    if (click) list->rung_start = p;
    if (release && list.get().rung_start) {
      // Copied out before the reset, which destroys the stored value.
      const objects::Vec2 start = *list.get().rung_start;
      list->rung_start.reset();
      satin_touch_release(*list, start, p, tol);
    }
    return;
  }
  // The armed flag is used up by the first click. This stands before the test for a primary
  // object, since the armed object is only created here.
  if (click && tool == ActiveTool::SatinColumn && cur.pending_new_satin) {
    list->pending_new_satin = false;
    list->add_satin_column_object();
  }
  // The current style is applied once, before pen_click handles the first point of the armed path.
  if (click && tool == ActiveTool::Pen && cur.pending_new_bezier) {
    list->pending_new_bezier = false;
    objects::apply_current_style(*list);
  }
  if (!list.get().primary() || !ptr->world) return;
  const objects::Vec2 p{ptr->world->x, ptr->world->y};
  if (click) {
    // Rails in progress take the click under either tool, so this test comes before the one for
    // the tool. A satin click in a state that is neither rails nor idle is ignored.
    if (std::holds_alternative<pen::SatinRails>(list.get().pen_state)) {
      satin_extend_click(*list, p);
    } else if (tool == ActiveTool::SatinColumn) {
      if (is_idle(list.get().pen_state)) satin_start_click(*list, p, tol.pick);
    } else {
      const auto* settings = ctx.try_res<preferences::EditorSettings>();
      pen_click(*list, p, tol, settings && settings->pen_new_object_per_path);
    }
  }
  // Comes after the click branch, so a press and release reported in the same frame are handled in
  // that order.
  if (release && tool == ActiveTool::Pen) pen_release(*list, p, tol);
}

void handle_node_inset(engine::Ctx& ctx) {
  auto inset = ctx.try_res_mut<NodeInsetState>();
  if (!inset) return;
  if (active_tool(ctx) != ActiveTool::Edit) {
    if (inset.get().active) inset->active = false;
    return;
  }
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  auto list = ctx.try_res_mut<ObjectList>();
  if (!ptr || !keys || !list || !ptr->world) return;
  const objects::Vec2 p{ptr->world->x, ptr->world->y};
  if (inset.get().active) {
    if (keys->just_pressed(KeyCode::Escape) || ptr->buttons.just_pressed(MouseButton::Right)) {
      // Cancelling moves the nodes back along the same stored normals by everything applied so
      // far: after steps of 1.0 and 0.25 the offset is -1.25.
      objects::offset_selected_nodes(*list, inset.get().normals, -inset.get().total);
      inset->active = false;
      return;
    }
    if (keys->pressed(KeyCode::KeyI)) {
      // Shift scales each step and not the whole travel, so pressing it halfway causes no jump. A
      // move of 2 units to the right adds 2.0, or 0.3 with Shift.
      const float f = either(*keys, KeyCode::ShiftLeft, KeyCode::ShiftRight) ? 0.15f : 1.0f;
      const float d = (p.x - inset.get().last_pointer.x) * f;
      // Stored even for a purely vertical move, which gives a `d` of zero and leaves the nodes
      // alone.
      if (inset.get().last_pointer != p) inset->last_pointer = p;
      if (d != 0.0f) {
        objects::offset_selected_nodes(*list, inset.get().normals, d);
        inset->total += d;
      }
      if (ptr->screen) show_node_inset_hud({ptr->screen->x, ptr->screen->y}, inset.get().total);
      return;
    }
    // The key is up: the offset is already in the nodes, so accepting it only takes ending the
    // mode.
    inset->active = false;
    return;
  }
  if (!keys->just_pressed(KeyCode::KeyI) || gui_wants_keyboard()) return;
  // The normals are taken once at the start and kept. Working them out again from moved nodes
  // could change their directions, and the cancel step would no longer lead back. No result means
  // there is nothing to inset.
  auto normals = objects::selected_node_normals(list.get());
  if (!normals) return;
  NodeInsetState next;
  next.normals = std::move(*normals);
  next.last_pointer = p;
  next.active = true;
  *inset = std::move(next);
}

// Collects one frame of input for the Edit tool's drags of nodes, handles, selection box and
// transform box, then passes it to edit_tool_frame. Its state is split between the local variant
// and the transform box resource, so both are asked whether a drag is running.
void handle_handle_drag(engine::Ctx& ctx) {
  auto& st = ctx.local<EditDragState>();
  auto rect = ctx.try_res_mut<objects::BoxSelectRect>();
  auto axis = ctx.try_res_mut<AxisConstraint>();
  auto box = ctx.try_res_mut<objects::NodeTransformState>();
  auto list = ctx.try_res_mut<ObjectList>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!rect || !axis || !box || !list || !ptr) return;
  if (active_tool(ctx) != ActiveTool::Edit) {
    const auto& b = box.get();
    const bool idle = std::holds_alternative<edit::Idle>(st) && b.scale_handle == objects::kNoHandle &&
                      b.rotate_corner == objects::kNoHandle && !b.rotate_mode && b.affected.empty();
    if (!idle) edit_tool_reset(st, {*rect, *axis, *box});
    return;
  }
  if (const auto* inset = ctx.try_res<NodeInsetState>(); inset && inset->active) {
    // Forgets a drag in progress, so that it does not resume from an old position once the inset
    // ends.
    st = edit::Idle{};
    return;
  }
  EditInput in;
  in.pressed = ptr->buttons.just_pressed(MouseButton::Left);
  in.held = ptr->buttons.pressed(MouseButton::Left);
  in.released = ptr->buttons.just_released(MouseButton::Left);
  const bool busy = !std::holds_alternative<edit::Idle>(st) || box.get().scale_handle != objects::kNoHandle ||
                    box.get().rotate_corner != objects::kNoHandle;
  // A held button counts only during a drag. A press on a panel is refused on the next line and
  // leaves the state idle, so its held frames stop here even if the pointer moves onto the canvas.
  if (!in.pressed && !in.released && !(in.held && busy)) return;
  if (in.pressed && gui_wants_pointer()) return;
  if (!ptr->world) return;
  in.p = {ptr->world->x, ptr->world->y};
  if (const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>()) {
    in.shift = either(*keys, KeyCode::ShiftLeft, KeyCode::ShiftRight);
    in.ctrl = either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight);
  }
  in.keep_ratio = keep_ratio_toggled(ctx);
  const float zoom = zoom_scale_of(ctx);
  const InputKind kind = input_kind(*ptr);
  in.threshold = tolerance_mm(kEditDragThresholdPx, kind, zoom);
  in.marker = marker_radius(kind, zoom);
  in.path = tolerance_mm(kPathProximityPx, kind, zoom);
  in.manual = tolerance_mm(kManualPointPx, kind, zoom);
  in.box_handle = tolerance_mm(kNodeBoxHandlePx, kind, zoom);
  // The box offset and the snap distance are plain screen distances and do not depend on the input
  // kind, unlike the pick tolerances above.
  in.box_offset = pixels_to_mm(kNodeBoxRotateOffsetPx, zoom);
  in.snap = pixels_to_mm(kNodeSnapPx, zoom);
  edit_tool_frame(*list, st, {*rect, *axis, *box}, in);
}

// Runs before handle_click_place, so a click in the same frame meets the updated style. The
// remembered style is local to this system and lasts between frames.
void track_pen_style(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  auto& remembered = ctx.local<std::optional<objects::StitchStyle>>();
  // Writes without marking the list, because this runs every frame; the mark is set by hand only
  // when the call reports a change.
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
    // Several requests in one frame, or a request together with the key, lead to a single
    // deletion.
    requests.clear();
  }
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  const bool key = keys && keys->any_just_pressed({KeyCode::Delete, KeyCode::Backspace}) && !gui_wants_keyboard();
  if (!requested && !key) return;
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  // Whole objects go only under the Select tool; under any other tool the deletion stays within
  // the primary object.
  if (active_tool(ctx) == ActiveTool::Select)
    delete_selected_objects(*list);
  else
    delete_in_primary(*list);
}

void handle_select_connected_nodes(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  if (!keys || active_tool(ctx) != ActiveTool::Edit || !keys->just_pressed(KeyCode::KeyA)) return;
  // A alone is the shortcut; with Ctrl held the key press is left to others.
  if (either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight) || gui_wants_keyboard()) return;
  if (auto list = ctx.try_res_mut<ObjectList>()) list->select_connected_nodes();
}

void handle_double_click_insert(engine::Ctx& ctx) {
  auto& last = ctx.local<std::optional<RememberedPress>>();
  if (active_tool(ctx) != ActiveTool::Edit) {
    // Forgetting the press on leaving Edit keeps presses from before and after a tool switch from
    // pairing up as a double click.
    last.reset();
    return;
  }
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!ptr || !ptr->buttons.just_pressed(MouseButton::Left) || gui_wants_pointer() || !ptr->world) return;
  const auto* clock = ctx.try_res<engine::RealTime>();
  const double now = clock ? clock->elapsed_secs_f64() : 0.0;
  if (!double_click_press(last, now, {ptr->world->x, ptr->world->y})) return;
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  // The path must lie within about 19 screen pixels at any zoom.
  insert_node_at(*list, {ptr->world->x, ptr->world->y}, 5.0f * zoom_scale_of(ctx));
}

// Drags points of a manual-stitch object in the Edit tool. Tests on a read-only view come first,
// and the list is fetched for writing only once the primary object is known to be manual.
void handle_manual_drag(engine::Ctx& ctx) {
  auto& st = ctx.local<ManualDragState>();
  if (active_tool(ctx) != ActiveTool::Edit) {
    st.dragging = false;
    return;
  }
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!ptr) return;
  ManualInput in;
  in.pressed = ptr->buttons.just_pressed(MouseButton::Left);
  in.held = ptr->buttons.pressed(MouseButton::Left);
  in.released = ptr->buttons.just_released(MouseButton::Left);
  if (!in.pressed && !in.released && !(in.held && st.dragging)) return;
  const ObjectList* cur = ctx.try_res<ObjectList>();
  const objects::DesignObject* o = cur ? cur->primary() : nullptr;
  if (!o || !o->stitch_style.is<objects::StitchStyle::Manual>()) {
    // The primary object may have changed during the drag, so a release still has to end it here.
    if (in.released) st.dragging = false;
    return;
  }
  if (!ptr->world) return;
  if (in.pressed && gui_wants_pointer()) return;
  auto list = ctx.try_res_mut<ObjectList>();
  auto axis = ctx.try_res_mut<AxisConstraint>();
  if (!list || !axis) return;
  in.p = {ptr->world->x, ptr->world->y};
  if (const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>())
    in.shift = either(*keys, KeyCode::ShiftLeft, KeyCode::ShiftRight);
  const float zoom = zoom_scale_of(ctx);
  in.pick = tolerance_mm(kManualPointPx, input_kind(*ptr), zoom);
  in.snap = pixels_to_mm(kNodeSnapPx, zoom);
  AxisConstraint next = axis.get();
  manual_drag_frame(*list, st, next, in);
  axis.set_if_neq(std::move(next));
}

// Bends a curve by dragging the line itself. The grab is kept from press to release and is dropped
// on a tool change, when the transform box is in use, or when the primary object has a `shape`.
void handle_segment_drag(engine::Ctx& ctx) {
  auto& grab = ctx.local<std::optional<SegmentGrab>>();
  const ObjectList* cur = ctx.try_res<ObjectList>();
  const auto* box = ctx.try_res<objects::NodeTransformState>();
  const objects::DesignObject* primary = cur ? cur->primary() : nullptr;
  // The transform box is handled earlier in the chain, so a press that it took in this very frame
  // already shows here and does not grab the curve as well.
  const bool box_busy = box && (box->scale_handle != objects::kNoHandle || box->rotate_corner != objects::kNoHandle);
  if (active_tool(ctx) != ActiveTool::Edit || box_busy || (primary && primary->shape)) {
    grab.reset();
    return;
  }
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!ptr || !cur) return;
  const bool pressed = ptr->buttons.just_pressed(MouseButton::Left);
  if (pressed && gui_wants_pointer()) return;
  if (ptr->buttons.just_released(MouseButton::Left)) {
    grab.reset();
    return;
  }
  if (!pressed && !grab) return;
  if (!ptr->world) return;
  const objects::Vec2 p{ptr->world->x, ptr->world->y};
  const float zoom = zoom_scale_of(ctx);
  const InputKind kind = input_kind(*ptr);
  if (pressed) {
    const auto markers = handle_markers(*cur);
    // Markers win over the curve: nodes lie on the path, so without this test a press on a node
    // would also grab the segment beneath it.
    if (pick_handle_marker(markers, p, marker_radius(kind, zoom))) return;
    // Looks for a hit on the read-only view first, so a press away from the path does not touch
    // the list for writing.
    if (!primary || !nearest_point_on_path(primary->subpaths, p, tolerance_mm(kCurvePickPx, kind, zoom))) return;
    auto list = ctx.try_res_mut<ObjectList>();
    if (list) grab = segment_drag_press(*list, p, tolerance_mm(kCurvePickPx, kind, zoom));
    return;
  }
  const objects::Vec2 delta = p - grab->last;
  // Compares squared lengths, so the limit is a move of 0.0001 units. `last` stays put on a
  // skipped frame, so slow movement adds up until it passes the limit.
  if (delta.x * delta.x + delta.y * delta.y < 1e-8f) return;
  if (auto list = ctx.try_res_mut<ObjectList>()) segment_drag_step(*list, *grab, p);
}

void handle_duplicate(engine::Ctx& ctx) {
  // The command bar's Duplicate acts like Ctrl+D, even while a text field
  // has the keyboard.
  bool requested = false;
  if (ctx.world().has_message_type<command_bar::DuplicateRequest>()) {
    auto requests = ctx.read<command_bar::DuplicateRequest>();
    requested = !requests.empty();
    // Requests are used up before the tool is tested, so one sent under another tool is dropped
    // and does not fire after a later switch.
    requests.clear();
  }
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  const bool key = keys && keys->just_pressed(KeyCode::KeyD) &&
                   either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight) && !gui_wants_keyboard();
  if (!requested && !key) return;
  const ActiveTool tool = active_tool(ctx);
  if (tool != ActiveTool::Select && tool != ActiveTool::Edit) return;
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  if (tool == ActiveTool::Select)
    objects::duplicate_selected_objects(*list);
  else
    objects::duplicate_selected_nodes(*list);
}

// Ctrl+K combines the selected objects and Ctrl+Shift+K breaks them apart, with the Select tool
// only.
void handle_combine_shortcut(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  if (!keys || !keys->just_pressed(KeyCode::KeyK) || !either(*keys, KeyCode::ControlLeft, KeyCode::ControlRight))
    return;
  if (gui_wants_keyboard() || active_tool(ctx) != ActiveTool::Select) return;
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  if (either(*keys, KeyCode::ShiftLeft, KeyCode::ShiftRight))
    objects::break_apart_selected(*list);
  else
    objects::combine_selected(*list);
}

// Placed after the editing systems so that it sees their combined result. It acts on `changed`
// alone, so an edit that does not set that flag gets no correction here.
void apply_sharp_rule(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list || !list.get().changed) return;
  // The flag stays set: the handle sprites are rebuilt next in the chain.
  enforce_sharp_positions(*list);
}

void draw_node_handles(engine::Ctx& ctx) {
  NodeMarkerMesh& kept = ctx.local<NodeMarkerMesh>();
  std::vector<NodeMarker>& markers = ctx.local<std::vector<NodeMarker>>();
  // The vector lives between frames and is emptied, which normally lets it reuse its storage.
  markers.clear();
  const ActiveTool tool = active_tool(ctx);
  const auto* list = ctx.try_res<ObjectList>();
  auto lines = ctx.try_res_mut<lines::Lines2d>();
  const float px = zoom_scale_of(ctx);
  float s = 1.0f;
  if ((tool == ActiveTool::Pen || tool == ActiveTool::Edit) && list && lines && list->primary()) {
    const auto* freehand = ctx.try_res<freehand::FreehandSettings>();
    // While a freehand stroke is being drawn the markers stay hidden.
    const auto* stroke = ctx.try_res<freehand::FreehandStroke>();
    const bool freehand_on = freehand && freehand->freehand, recording = stroke && stroke->target.has_value();
    // Control lines go into the line buffer, which is filled anew every frame, while the markers
    // are only collected here for the kept mesh.
    add_handle_lines(*lines, *list, tool, freehand_on, recording, px);
    node_markers(markers, *list, tool, freehand_on, recording);
    s = lines::effective_width_scale(lines.get().width_scale);
  }
  // Called for every tool, also with an empty marker list: that is how markers from the last frame
  // get cleared when the tool changes or the primary object goes away.
  show_node_markers(ctx, kept, markers, px, s);
}

void draw_drag_guides(engine::Ctx& ctx) {
  const auto* axis = ctx.try_res<AxisConstraint>();
  // The lock line needs both an origin and an axis, while either snap guide is enough by itself.
  // An axis chosen before a drag has set its origin draws nothing.
  if (!axis || (!(axis->origin && axis->axis) && !axis->snap_x && !axis->snap_y)) return;
  if (auto lines = ctx.try_res_mut<lines::Lines2d>()) add_drag_guides(*lines, *axis, zoom_scale_of(ctx));
}

void on_tool_changed(engine::Ctx& ctx) {
  // The Meta tool's placing mode falls back to meta nodes whenever the tool
  // is another one or the primary object takes no start and end points.
  if (const auto* mode = ctx.try_res<tools::MetaMode>(); mode && *mode != tools::MetaMode::Nodes) {
    const auto* list = ctx.try_res<ObjectList>();
    const objects::DesignObject* o = list ? list->primary() : nullptr;
    // Checked on every frame and not just on a tool change, since the primary object or its stitch
    // style can change while the Meta tool stays active.
    if (active_tool(ctx) != ActiveTool::Meta || !o || !meta::supports_start_end(o->stitch_style))
      ctx.set_if_neq(tools::MetaMode::Nodes);
  }
  if (!ctx.is_changed<ActiveTool>()) return;
  // Flags the list so that marks which depend on the tool are rebuilt. This system is last in the
  // chain, so the systems before it can see the flag on the next pass at the earliest.
  if (auto list = ctx.try_res_mut<ObjectList>(); list && !list.get().changed) list->changed = true;
}

// The chain fixes the order within a frame. Reference drags must precede the select tool, the
// inset must precede handle drags, and handle drags must precede segment drags, because each later
// one reads what the earlier one claimed. The sharp rule follows the edits and precedes the sprite
// sync, so that corrected positions are shown.
void BezierPlugin::build(engine::App& app) {
  // Resources that are already present are kept, so a state set up before this plugin is built is
  // not overwritten.
  app.insert_resource_if_absent(AxisConstraint{})
      .insert_resource_if_absent(NodeInsetState{})
      .insert_resource_if_absent(reference::RefDrag{})
      .add_message<command_bar::DeleteRequest>()
      .add_message<command_bar::DuplicateRequest>()
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("bezier::handle_light_drag", &handle_light_drag),
                                  engine::system("bezier::update_axis_constraint", &update_axis_constraint),
                                  engine::system("bezier::handle_reference_drag", &handle_reference_drag),
                                  engine::system("shape::handle_shape_placement", &shape::handle_shape_placement),
                                  engine::system("bezier::handle_select_tool", &handle_select_tool),
                                  engine::system("bezier::track_pen_style", &track_pen_style),
                                  engine::system("bezier::handle_click_place", &handle_click_place),
                                  engine::system("bezier::handle_node_inset", &handle_node_inset),
                                  engine::system("bezier::handle_handle_drag", &handle_handle_drag),
                                  engine::system("bezier::handle_node_delete", &handle_node_delete),
                                  engine::system("bezier::handle_select_connected_nodes",
                                                 &handle_select_connected_nodes),
                                  engine::system("bezier::handle_double_click_insert", &handle_double_click_insert),
                                  engine::system("bezier::handle_manual_drag", &handle_manual_drag),
                                  engine::system("bezier::handle_segment_drag", &handle_segment_drag),
                                  engine::system("bezier::handle_duplicate", &handle_duplicate),
                                  engine::system("bezier::handle_combine_shortcut", &handle_combine_shortcut),
                                  engine::system("bezier::enforce_sharp_positions", &apply_sharp_rule),
                                  engine::system("bezier::sync_handle_visuals", &sync_handle_visuals),
                                  engine::system("bezier::update_handle_sprite_sizes", &update_handle_sprite_sizes),
                                  engine::system("bezier::draw_node_handles", &draw_node_handles),
                                  engine::system("bezier::draw_drag_guides", &draw_drag_guides),
                                  engine::system("bezier::on_tool_changed", &on_tool_changed)));
}

}  // namespace bezier
