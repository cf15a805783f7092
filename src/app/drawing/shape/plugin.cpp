/*
 * Connects the canvas pointer, the active tool and the camera zoom to the shape model. The input
 * systems gather one frame's state, convert pixel distances to millimetres at the current zoom and
 * leave the decision to placement_frame or shape_handle_drag_frame, flagging the list only when
 * these report an edit. A placement under way lives in the ShapePlacement resource, which the
 * preview system reads to draw the outline while dragging. Drawing goes into the shared line
 * buffer in canvas units, while shapes and pointer positions are in millimetres.
 */
#include "app/drawing/shape/plugin.h"

#include "algo/shape/outline.h"
#include "algo/shape/regenerate.h"
#include "app/document/canvas/canvas.h"
#include "app/shell/gui/gui.h"
#include "app/shell/lines/lines.h"
#include "app/document/pointer/pointer.h"
#include "engine/input.h"
#include "engine/render_camera.h"
#include "model/bezier/tolerance.h"
#include "model/objects/object_list.h"
#include "model/preferences/editor_settings.h"
#include "model/shape/handles.h"
#include "model/shape/placement.h"
#include "model/tools/active_tool.h"

namespace shape {

using engine::KeyCode;
using engine::MouseButton;
using objects::ObjectList;
using tools::ActiveTool;

namespace {

constexpr float kUnits = bezier::kUnitsPerMm;
constexpr float kOverlayDepth = 3.0f;
constexpr int kPiecesPerSegment = 16;
// Screen pixels, converted at the current zoom for the placement and its preview alike, so both
// use the same threshold.
constexpr float kSmallestDragPx = 4.0f;

// The projection scale serves as canvas units per screen pixel; 1 is used when the query gives no
// single main camera.
float zoom_scale_of(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  return one ? std::get<1>(*one).scale : 1.0f;
}

ActiveTool active_tool(engine::Ctx& ctx) {
  const auto* t = ctx.try_res<ActiveTool>();
  return t ? *t : ActiveTool::Select;
}

// The order matters: the GUI is asked about the pointer only once its context is ready.
bool gui_wants_pointer() { return gui::context_ready() && gui::wants_pointer(); }

// Square boxes in the touch layout, else while Shift is held.
bool ratio_lock(engine::Ctx& ctx) {
  if (const auto* s = ctx.try_res<preferences::EditorSettings>(); s && s->ui_mode == preferences::UiMode::Touch)
    return true;
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  return keys && (keys->pressed(KeyCode::ShiftLeft) || keys->pressed(KeyCode::ShiftRight));
}

engine::Vec2 canvas(objects::Vec2 p) { return {p.x * kUnits, p.y * kUnits}; }

// Cubic Bernstein form. At t = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8, which add up to 1.
objects::Vec2 bezier_at(const objects::CubicSegment& s, float t) {
  const float u = 1.0f - t;
  return s.p0 * (u * u * u) + s.p1 * (3.0f * u * u * t) + s.p2 * (3.0f * u * t * t) + s.p3 * (t * t * t);
}

// Mouse leaves the switch for the final return, so a value outside the enum would also get the
// mouse radius.
float pick_pixels(pointer::PointerSource source) {
  switch (source) {
    case pointer::PointerSource::Finger: return kHandlePickTouchPx;
    case pointer::PointerSource::Pen: return kHandlePickPenPx;
    case pointer::PointerSource::Mouse: break;
  }
  return kHandlePickMousePx;
}

}  // namespace

void add_outline_preview(lines::Lines2d& buf, const objects::Subpath& outline, float px) {
  const engine::Color colour = engine::Color::srgba(0.0f, 0.0f, 0.0f, 0.75f);
  for (const objects::CubicSegment& s : outline.segments) {
    objects::Vec2 prev = s.p0;
    for (int i = 1; i <= kPiecesPerSegment; ++i) {
      // The last piece ends on s.p3 itself instead of a computed point, so rounding leaves no gap
      // before a segment that starts there.
      const objects::Vec2 next = i == kPiecesPerSegment ? s.p3 : bezier_at(s, float(i) / kPiecesPerSegment);
      buf.add_segment(canvas(prev), canvas(next), kOverlayDepth, px, colour);
      prev = next;
    }
  }
}

void add_shape_handles(lines::Lines2d& buf, const ObjectList& list, float px) {
  const objects::DesignObject* o = list.primary();
  if (!o || !o->shape) return;
  const auto handles = shape_handles(*o->shape);
  // Half the side of a square. With px = 0.5 this is 2 canvas units, so the square is 4 units
  // wide, which is 8 screen pixels at that zoom.
  const float h = 4.0f * px;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    // shape_handle_drag is optional; when empty it equals no index, and all the handles are green.
    const engine::Color c = list.shape_handle_drag == i ? engine::Color::srgba(1, 1, 0, 1) : engine::Color::srgba(0, 1, 0, 1);
    const engine::Vec2 m = canvas(handles[i]);
    const engine::Vec2 a{m.x - h, m.y - h}, b{m.x + h, m.y - h}, cc{m.x + h, m.y + h}, d{m.x - h, m.y + h};
    buf.add_segment(a, b, kOverlayDepth, 1.5f, c);
    buf.add_segment(b, cc, kOverlayDepth, 1.5f, c);
    buf.add_segment(cc, d, kOverlayDepth, 1.5f, c);
    buf.add_segment(d, a, kOverlayDepth, 1.5f, c);
  }
}

// Advances a placement only on frames with a press or a release. Switching to another tool
// abandons it, whatever its state, and this is checked before the pointer so that it works without
// one.
void handle_shape_placement(engine::Ctx& ctx) {
  auto placement = ctx.try_res_mut<ShapePlacement>();
  auto list = ctx.try_res_mut<ObjectList>();
  if (!placement || !list) return;
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  PlacementInput in;
  in.shape_tool = active_tool(ctx) == ActiveTool::Shape;
  if (!in.shape_tool) {
    // The state is tested first because assigning through the mutable handle counts as a change,
    // which would otherwise happen on each frame spent in another tool.
    if (placement.get().state != ShapePlacement::State::Idle) *placement = ShapePlacement{};
    return;
  }
  if (placement.get().state == ShapePlacement::State::Idle || !ptr) return;
  in.pressed = ptr->buttons.just_pressed(MouseButton::Left);
  in.released = ptr->buttons.just_released(MouseButton::Left);
  // Movement between press and release needs no work here, since the preview reads the pointer for
  // itself.
  if (!in.pressed && !in.released) return;
  in.gui_wants_pointer = gui_wants_pointer();
  if (ptr->world) in.pointer = objects::Vec2{ptr->world->x, ptr->world->y};
  in.ratio_lock = ratio_lock(ctx);
  in.threshold = bezier::pixels_to_mm(kSmallestDragPx, zoom_scale_of(ctx));
  // placement_frame works on a copy, and set_if_neq below writes it back only if it differs. The
  // list is edited in place, so its change flag is set by hand.
  ShapePlacement next = placement.get();
  ObjectList& objects = list.bypass_change_detection();
  if (placement_frame(next, objects, in)) list.set_changed();
  placement.set_if_neq(next);
}

void draw_shape_placement_preview(engine::Ctx& ctx) {
  const auto* placement = ctx.try_res<ShapePlacement>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!placement || !ptr || placement->state != ShapePlacement::State::Dragging || !ptr->world) return;
  auto lines = ctx.try_res_mut<lines::Lines2d>();
  if (!lines) return;
  const float zoom = zoom_scale_of(ctx);
  // Built with the same ratio lock and threshold that handle_shape_placement passes on, so
  // pressing Shift during the drag reshapes the preview at once.
  const PlacedBox box = placement_box(placement->start, {ptr->world->x, ptr->world->y}, ratio_lock(ctx),
                                      bezier::pixels_to_mm(kSmallestDragPx, zoom));
  add_outline_preview(*lines, shape_outline(shape_in_box(placement->kind, box)), zoom);
}

void regenerate_shapes(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  // The check reads through get(); dereferencing the list for writing flags it as changed, so that
  // must wait until some shape is dirty.
  if (!list || !any_shape_dirty(list.get())) return;
  regenerate_dirty_shapes(*list);
}

void draw_shape_handles(engine::Ctx& ctx) {
  if (active_tool(ctx) != ActiveTool::Edit) return;
  const auto* list = ctx.try_res<ObjectList>();
  if (!list || !list->primary() || !list->primary()->shape) return;
  const float zoom = zoom_scale_of(ctx);
  if (auto lines = ctx.try_res_mut<lines::Lines2d>()) add_shape_handles(*lines, *list, zoom);
}

void handle_shape_handle_drag(engine::Ctx& ctx) {
  if (active_tool(ctx) != ActiveTool::Edit) return;
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  auto list = ctx.try_res_mut<ObjectList>();
  if (!ptr || !list || !ptr->world) return;
  const objects::DesignObject* primary = list.get().primary();
  if (!primary || !primary->shape) return;
  HandleDragInput in;
  in.p = {ptr->world->x, ptr->world->y};
  in.pressed = ptr->buttons.just_pressed(MouseButton::Left);
  in.held = ptr->buttons.pressed(MouseButton::Left);
  in.released = ptr->buttons.just_released(MouseButton::Left);
  // A pointer that merely hovers stops here, before any pick radius is worked out.
  if (!in.pressed && !in.held && !in.released) return;
  // The GUI is consulted only on the press. A drag that began on a handle therefore keeps going
  // when the pointer passes over a panel.
  in.gui_wants_pointer = in.pressed && gui_wants_pointer();
  // The radius is fixed in screen pixels per kind of pointer, so handles are equally easy to hit
  // at any zoom.
  in.pick_radius = bezier::pixels_to_mm(pick_pixels(ptr->source), zoom_scale_of(ctx));
  ObjectList& objects = list.bypass_change_detection();
  if (shape_handle_drag_frame(objects, in)) list.set_changed();
}

// Registers four systems; handle_shape_placement is not among them, as it belongs to the path
// editor's chain. Resources already present are kept. Outlines are rebuilt before stitches are
// resampled, so that stitches follow the new outline in the same frame.
void ShapePlugin::build(engine::App& app) {
  app.insert_resource_if_absent(ShapePlacement{})
      .insert_resource_if_absent(SelectedShapeKind{})
      .insert_resource_if_absent(SizeRatioLock{})
      .add_systems(engine::Schedule::Update, engine::system("shape::regenerate_shapes", &regenerate_shapes)
                                                 .before("stitches::resample_stitches"))
      .add_systems(engine::Schedule::Update, engine::system("shape::draw_shape_handles", &draw_shape_handles))
      .add_systems(engine::Schedule::Update,
                   engine::system("shape::handle_shape_handle_drag", &handle_shape_handle_drag))
      .add_systems(engine::Schedule::Update,
                   engine::system("shape::draw_shape_placement_preview", &draw_shape_placement_preview));
}

}  // namespace shape
