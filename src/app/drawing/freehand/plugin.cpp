/*
 * Records a pointer stroke on the canvas, shows it while it grows and commits it to the object
 * list on release. handle_freehand_draw is the one that starts, extends, cancels and finishes the
 * shared FreehandStroke; a set target means that a stroke is in progress. The two preview systems
 * run after it and only read the stroke: one draws the raw line, the other builds a temporary
 * object through preview_object and shows its stitches. Points are stored in millimetres, while
 * pixel limits are converted with the camera scale, so they feel the same at each zoom. The panel
 * edits the settings that these systems read.
 */
#include "app/drawing/freehand/plugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/regen.h"
#include "app/document/canvas/canvas.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/hdri/hdri.h"
#include "app/shell/lines/lines.h"
#include "app/drawing/live_preview/live_preview.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/ui_viewport/overlay.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render_camera.h"
#include "engine/window.h"
#include "model/freehand/fit.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/preferences/editor_settings.h"

namespace freehand {

using engine::KeyCode;
using engine::MouseButton;
using objects::ObjectList;
using objects::StitchStyle;
using objects::Vec2;

namespace {

// World units per millimetre: world positions are divided by it to get millimetres and multiplied
// by it for drawing, so 10 mm spans 37.795 units.
constexpr float kPixelsPerMm = 3.7795f;

tools::ActiveTool active_tool(engine::Ctx& ctx) {
  const auto* t = ctx.try_res<tools::ActiveTool>();
  return t ? *t : tools::ActiveTool::Select;
}

// The canvas camera's view, when there is exactly one camera.
std::optional<engine::CameraView> canvas_view(engine::Ctx& ctx) {
  auto cams = ctx.query<const engine::Transform, const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = cams.single();
  if (!one) return std::nullopt;
  const auto& [e, t, proj] = *one;
  engine::Vec2 viewport{0, 0};
  auto win = ctx.query<const engine::Window>().with<engine::PrimaryWindow>();
  // Without a single primary window the viewport stays 0 by 0, and to_mm then yields no position.
  if (auto w = win.single()) viewport = std::get<1>(*w).logical();
  return engine::CameraView{{t.translation.x, t.translation.y}, proj.scale, viewport};
}

// A camera scale of 2 gives 2 / 3.7795, about 0.53 mm per pixel. When there is not exactly one
// canvas camera, a scale of 1 is used.
float mm_per_px_of(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  return (one ? std::get<1>(*one).scale : 1.0f) / kPixelsPerMm;
}

std::optional<Vec2> to_mm(const engine::CameraView& view, engine::Vec2 screen) {
  if (view.viewport.x <= 0 || view.viewport.y <= 0) return std::nullopt;
  const auto p = engine::viewport_to_world(view, screen);
  if (!p) return std::nullopt;
  return Vec2{p->x / kPixelsPerMm, p->y / kPixelsPerMm};
}

// The reach, in screen pixels, within which a new stroke may join existing work. It is widest for
// a finger and narrowest for the mouse, which is also the fallback.
float join_radius_px(pointer::PointerSource s) {
  switch (s) {
    case pointer::PointerSource::Finger: return 18;
    case pointer::PointerSource::Pen: return 9;
    case pointer::PointerSource::Mouse: break;
  }
  return 6;
}

bool gui_wants_pointer() { return gui::context_ready() && gui::wants_pointer(); }

// Styles whose stitches follow the drawn line. Fill is left out because callers treat it apart: it
// gets a sewn preview too, but also keeps the raw line and a closing line.
bool line_style(const StitchStyle& s) {
  return s.is<StitchStyle::Running>() || s.is<StitchStyle::Bean>() || s.is<StitchStyle::Zigzag>() ||
         s.is<StitchStyle::WideRun>() || s.is<StitchStyle::Applique>() || s.is<StitchStyle::Decorative>() ||
         s.is<StitchStyle::Motif>();
}

// NewObject has no object to name and gives 0, so callers rule it out before they look the id up.
std::uint32_t target_id(const StrokeTarget& t) {
  if (const auto* a = std::get_if<AddSubpath>(&t)) return a->object;
  if (const auto* a = std::get_if<NewObjectLike>(&t)) return a->object;
  if (const auto* a = std::get_if<Extend>(&t)) return a->object;
  return 0;
}

float polyline_length(const std::vector<Vec2>& pts) {
  float len = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) len += objects::distance(pts[i - 1], pts[i]);
  return len;
}

void discard(FreehandStroke& stroke) {
  if (stroke.points.empty() && !stroke.target) return;
  stroke.points.clear();
  stroke.target.reset();
}

}  // namespace

// Works on a separate object, so the list is left untouched. A new object takes the current style,
// one modelled on another takes that object's colour and style, and the remaining targets take a
// clone of the whole object to which the stroke is added.
std::optional<std::pair<objects::DesignObject, float>> preview_object(const FreehandStroke& stroke,
                                                                        const FreehandSettings& settings,
                                                                        const ObjectList& list, float mm_per_px) {
  if (!stroke.target) return std::nullopt;
  const StrokeTarget& target = *stroke.target;
  const float n = float(list.objects.size());
  std::optional<std::size_t> index;
  if (!std::holds_alternative<NewObject>(target)) {
    index = list.index_of(target_id(target));
    if (!index) return std::nullopt;
    const StitchStyle& s = list.objects[*index].stitch_style;
    if (!line_style(s) && !s.is<StitchStyle::Fill>()) return std::nullopt;
  }
  // The limit is measured on screen: at 0.1 mm per pixel a stroke shorter than 0.3 mm gets no
  // preview.
  if (polyline_length(stroke.points) < 3 * mm_per_px) return std::nullopt;
  if (!has_two_distinct_points(stroke.points)) return std::nullopt;

  objects::DesignObject object = objects::new_object(0, "");
  // One step above the existing objects, plus half a step. With five objects a new one gets
  // 0.00055, while a changed one gets 0.00045 at index 0 and 0.00005 at index 4. The half step
  // keeps the preview off the whole multiples of 0.0001.
  float depth = n * 1e-4f + 5e-5f;
  if (std::holds_alternative<NewObject>(target)) {
    if (list.current_style) object.stitch_style = list.current_style->clone();
  } else if (std::holds_alternative<NewObjectLike>(target)) {
    const objects::DesignObject& model = list.objects[*index];
    object.thread_color = model.thread_color;
    object.stitch_style = model.stitch_style.clone();
  } else {
    object = list.objects[*index].clone();
    // The cloned runs, stitches and colour blocks belong to the shape before the stroke was added,
    // so they are dropped here and the caller generates new stitches.
    object.runs.clear();
    object.stitches.clear();
    object.color_blocks.clear();
    depth = std::max(n - float(*index) - 1, 0.0f) * 1e-4f + 5e-5f;
  }
  object.name.clear();
  // The tolerance and the 6 and 8 pixel distances are passed in millimetres, so the fit follows
  // finer detail when the canvas is zoomed in.
  fit_and_append(destination_subpath(object.subpaths, target), stroke.points,
                 fit_tolerance(settings.smoothing, mm_per_px), 6 * mm_per_px, 8 * mm_per_px);
  return std::pair{std::move(object), depth};
}

// Each call handles one frame in a fixed order: check that freehand applies, cancel, start, add
// points, finish. Losing the mode or the camera view in mid-stroke throws the stroke away without
// a commit.
void handle_freehand_draw(engine::Ctx& ctx) {
  bool& was_on = ctx.local<bool>();
  auto stroke = ctx.try_res_mut<FreehandStroke>();
  auto list = ctx.try_res_mut<ObjectList>();
  const auto* settings = ctx.try_res<FreehandSettings>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!stroke || !list || !settings || !ptr) return;
  const bool on = freehand_applies(active_tool(ctx), *settings, list.get());
  // The list is marked as changed just on the frame where freehand switches on or off, not on each
  // frame in that state.
  if (on != was_on) {
    was_on = on;
    list->changed = true;
  }
  if (!on) {
    // The test reads through get(), so mutable access to the stroke is taken only when there is
    // something to clear.
    if (stroke.get().target || !stroke.get().points.empty()) discard(*stroke);
    return;
  }
  const auto view = canvas_view(ctx);
  if (!view) {
    if (stroke.get().target || !stroke.get().points.empty()) discard(*stroke);
    return;
  }
  const float mm_per_px = view->scale / kPixelsPerMm;
  std::optional<Vec2> here;
  if (ptr->screen) here = to_mm(*view, *ptr->screen);

  // Taken before a new stroke can start. Cancelling is checked ahead of the release, so Esc in the
  // same frame as the release discards the stroke instead of committing it.
  const bool in_progress = stroke.get().target.has_value();
  if (in_progress) {
    const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
    if (ptr->buttons.just_pressed(MouseButton::Right) || (keys && keys->just_pressed(KeyCode::Escape))) {
      discard(*stroke);
      return;
    }
  }
  // A negative deadzone counts as 0, and the floor keeps the spacing above zero. With a deadzone
  // of 4 pixels at 0.1 mm per pixel, the spacing is 0.4 mm.
  const float spacing = std::max(std::max(settings->deadzone_px, 0.0f) * mm_per_px, 1e-4f);
  bool started_now = false;
  if (ptr->buttons.just_pressed(MouseButton::Left) && !in_progress) {
    // A press that belongs to the GUI or has no canvas position starts nothing. Dragging on from
    // there does nothing either, because no target is set.
    if (gui_wants_pointer() || !here) return;
    const auto* editor = ctx.try_res<preferences::EditorSettings>();
    // The radius is turned into millimetres at the current zoom: a finger's 18 pixels at 0.1 mm
    // per pixel reach 1.8 mm.
    start_stroke(*stroke, *list, *here, join_radius_px(ptr->source) * mm_per_px,
                 editor && editor->pen_new_object_per_path);
    started_now = true;
  }
  if (!stroke.get().target) return;
  const bool held = ptr->buttons.pressed(MouseButton::Left);
  const bool released = ptr->buttons.just_released(MouseButton::Left);
  if (held || released) {
    FreehandStroke& s = *stroke;
    // On the starting frame the samples are skipped, as they can date from before the press. On
    // later frames they go in ahead of the final position, so a fast movement keeps its shape
    // between frames.
    if (!started_now)
      for (const engine::Vec2& m : ptr->samples)
        if (auto p = to_mm(*view, m)) offer_point(s, *p, spacing);
    if (here) offer_point(s, *here, spacing);
  }
  // The last position has been offered by now, so it is part of the fit. The stroke is cleared
  // after the commit, which still needs its points and target. A press and release within one
  // frame pass through start and finish in the same call.
  if (released) {
    finish_stroke(stroke.get(), *settings, *list, mm_per_px);
    discard(*stroke);
  }
}

// Draws the raw line for strokes tied to an existing object whose style does not follow a line.
// New objects and line styles return early, which leaves their preview to draw_sewn_preview.
void draw_stroke_preview(engine::Ctx& ctx) {
  const auto* stroke = ctx.try_res<FreehandStroke>();
  const auto* list = ctx.try_res<ObjectList>();
  if (!stroke || !list || !stroke->target || stroke->points.size() < 2) return;
  const StrokeTarget& target = *stroke->target;
  if (std::holds_alternative<NewObject>(target)) return;
  const auto index = list->index_of(target_id(target));
  bool closing = false;
  if (index) {
    const StitchStyle& s = list->objects[*index].stitch_style;
    if (line_style(s)) return;
    closing = s.is<StitchStyle::Fill>();
  }
  auto lines = ctx.try_res_mut<lines::Lines2d>();
  if (!lines) return;
  // Used when no object is primary; otherwise the line takes the primary object's thread colour.
  engine::Color color = engine::Color::srgba(0.9f, 0.85f, 0.0f, 1.0f);
  if (const auto* p = list->primary()) {
    const auto c = p->thread_color;
    color = engine::Color::srgba(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
  }
  auto px = [](Vec2 p) { return engine::Vec2{p.x * kPixelsPerMm, p.y * kPixelsPerMm}; };
  const auto& pts = stroke->points;
  for (std::size_t i = 1; i < pts.size(); ++i) lines->add_segment(px(pts[i - 1]), px(pts[i]), 2.0f, 1.0f, color);
  if (!closing) return;
  // A filled shape closes on itself, so a fainter line shows the edge still to come. It leads back
  // to the first point of the stroke, or, when a subpath is being extended, to that subpath's
  // other end: its last point if the stroke carries on from the start, else its first. The index
  // is set whenever closing is true.
  Vec2 end = pts.front();
  if (const auto* ext = std::get_if<Extend>(&target)) {
    const auto& subpaths = list->objects[*index].subpaths;
    if (ext->subpath < subpaths.size() && !subpaths[ext->subpath].segments.empty()) {
      const auto& segs = subpaths[ext->subpath].segments;
      end = ext->at_start ? segs.back().p3 : segs.front().p0;
    }
  }
  engine::Color faint = color;
  faint.alpha = 0.4f;
  lines->add_segment(px(pts.back()), px(end), 2.0f, 0.6f, faint);
}

namespace {

// Kept between frames by draw_sewn_preview: the point count of the last attempt, the layer it drew
// to, and when the last full rebuild ended with how long it took.
struct SewnState {
  std::optional<std::size_t> last_count;
  live_preview::SewnLayer layer;
  std::optional<std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::duration>> timing;
};

// Leaves last_count alone, so a stroke that gets no preview is not tried again until its point
// count changes. The active flag makes the layer get cleared once rather than on each call.
void clear_sewn(engine::Ctx& ctx, SewnState& st) {
  st.timing.reset();
  if (auto live = ctx.try_res_mut<live_preview::LivePreview>(); live && live.get().freehand_object)
    live->freehand_object.reset();
  if (st.layer.active) {
    if (auto lines = ctx.try_res_mut<lines::Lines2d>()) lines->begin_ribbon_layer(st.layer.key);
    st.layer.active = false;
  }
}

}  // namespace

// Rebuilds the whole temporary object and its stitches each time, so it runs only for new points
// and spaces the rebuilds by their own cost.
void draw_sewn_preview(engine::Ctx& ctx) {
  auto& st = ctx.local<SewnState>();
  const auto* stroke = ctx.try_res<FreehandStroke>();
  const auto* settings = ctx.try_res<FreehandSettings>();
  const auto* list = ctx.try_res<ObjectList>();
  if (!stroke || !settings || !list) return;
  if (!stroke->target) {
    // A count without a target means that the stroke has just ended, so the preview is cleared
    // once.
    if (st.last_count) {
      st.last_count.reset();
      clear_sewn(ctx, st);
    }
    return;
  }
  if (st.last_count == stroke->points.size()) return;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // Waits twice as long as the last rebuild took: after one of 15 ms the next starts no sooner
  // than 30 ms later, which holds the preview to about a third of the time. The count is stored
  // after this test, so postponed points are picked up by a later frame.
  if (st.timing && start - st.timing->first < 2 * st.timing->second) return;
  st.last_count = stroke->points.size();

  auto built = preview_object(*stroke, *settings, *list, mm_per_px_of(ctx));
  if (!built) {
    clear_sewn(ctx, st);
    return;
  }
  auto& [object, depth] = *built;
  stitches::ArcTableCache cache;
  stitches::GuidePolylines guides;
  // Guides are sampled from the whole list, so this is done just for a fill that refers to one.
  if (const auto* fill = object.stitch_style.get_if<StitchStyle::Fill>();
      fill && (fill->guide_id || !fill->cut_guide_ids.empty()))
    guides = stitches::sample_guide_polylines(*list, cache);
  stitches::generate_object_stitches(object, cache, guides);

  const auto* view = ctx.try_res<objects::ViewSettings>();
  const bool technical_fill =
      view && view->view_mode == objects::ViewMode::Technical && object.stitch_style.is<StitchStyle::Fill>();
  if (technical_fill) {
    clear_sewn(ctx, st);
    return;
  }
  live_preview::SewnContext context;
  if (const auto* d = ctx.try_res<objects::DisplaySettings>()) context.thread_thickness_mm = d->thread_thickness_mm;
  context.lighting = ctx.try_res<objects::LightingSettings>();
  context.environment = ctx.try_res<hdri::EnvironmentLighting>();
  if (auto lines = ctx.try_res_mut<lines::Lines2d>())
    live_preview::draw_sewn_stitches(st.layer, *lines, object, depth, context);
  // Set only when the stroke changes an existing object. A new object modelled on another leaves
  // the original as it is, so no id is published for it.
  std::optional<std::uint32_t> live_id;
  if (std::holds_alternative<AddSubpath>(*stroke->target) || std::holds_alternative<Extend>(*stroke->target))
    live_id = target_id(*stroke->target);
  if (auto live = ctx.try_res_mut<live_preview::LivePreview>(); live && live.get().freehand_object != live_id)
    live->freehand_object = live_id;
  const auto end = Clock::now();
  // The span covers fitting, stitch generation and drawing, and the pause is counted from the end
  // of the work.
  st.timing = std::pair{end, end - start};
}

void render_freehand_panel(engine::Ctx& ctx) {
  if (!gui::context_ready()) return;
  const auto* list = ctx.try_res<ObjectList>();
  auto settings = ctx.try_res_mut<FreehandSettings>();
  if (!list || !settings) return;
  if (!freehand_applies(active_tool(ctx), settings.get(), *list, false)) return;
  // The widgets edit a copy, which is written back at the end only if it differs, so an idle panel
  // does not touch the resource.
  FreehandSettings next = settings.get();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  float bottom = vp->WorkPos.y + vp->WorkSize.y - 8.0f;
  // Above the simulation playback bar when it holds the lower-left corner.
  if (const auto bar = ui_viewport::playback_bar_rect()) bottom = std::min(bottom, bar->min_y - 8.0f);
  // The pivot of 0, 1 pins the lower left corner, so the panel grows upwards when the sliders
  // appear. A work area from 0 to 800 puts the bottom at 792; a playback bar starting at 700 lifts
  // it to 692.
  ImGui::SetNextWindowPos({vp->WorkPos.x + 8.0f, bottom}, ImGuiCond_Always, {0.0f, 1.0f});
  ImGui::SetNextWindowSizeConstraints({120.0f, 0.0f}, {10000.0f, 10000.0f});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("freehand_panel", nullptr, flags)) {
    gui::checkbox("Freehand", &next.freehand);
    gui::record_item("freehand_panel", "Freehand");
    gui::hover_text(
        "Drag to draw a line by hand; it is fitted to Bezier curves when you let go.\n"
        "Right-click or Esc while drawing throws the stroke away.");
    if (next.freehand) {
      gui::space(2.0f);
      gui::slider_float("Smoothing##smoothing", &next.smoothing, 0.0f, 100.0f, "%.0f %%", 170.0f, 0);
      gui::hover_text(
          "How far the fitted curve may stray from the line you drew. More gives fewer, longer curves and fewer "
          "nodes.");
      gui::slider_float("Deadzone##deadzone", &next.deadzone_px, 0.0f, 20.0f, "%.1f px", 170.0f, 0);
      gui::hover_text(
          "How far the cursor must move before the next point is recorded. Raise it to shrug off a shaky hand.");
      gui::space(2.0f);
      gui::weak_text(gui::TextStyle::Small, "Start on an open end to carry it on");
    }
  }
  // ImGui needs End after each Begin, even when Begin returns false.
  ImGui::End();
  settings.set_if_neq(next);
}

// The input handler is chained ahead of both previews, so they show the points and the target of
// the same frame, and a finished stroke loses its preview at once.
void FreehandPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(FreehandSettings{})
      .insert_resource_if_absent(FreehandStroke{})
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("freehand::handle_freehand_draw", &handle_freehand_draw),
                                 engine::group(engine::system("freehand::draw_stroke_preview", &draw_stroke_preview),
                                               engine::system("freehand::draw_sewn_preview", &draw_sewn_preview))))
      .add_systems(engine::Schedule::Update,
                   engine::system("freehand::render_freehand_panel", &render_freehand_panel).after(UiSet::Bottom));
}

}  // namespace freehand
