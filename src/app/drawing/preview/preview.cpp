/*
 * Connects the engine's resources to the overlay and stitch drawing, one system per overlay. The
 * plugin chains them so that the camera scale is stored in the line buffer first and the later
 * systems read it back as the size of a screen pixel. The plain overlays are rebuilt on every run,
 * while the stitch preview remembers its inputs and replays its last segments when none of them
 * changed. Because that memory relies on change ticks, systems that may write a watched resource
 * first check through a read-only reference that there is something to write.
 */
#include "app/drawing/preview/preview.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "app/document/canvas/canvas.h"
#include "app/document/io/design_files.h"
#include "app/shell/hdri/hdri.h"
#include "app/drawing/live_preview/live_preview.h"
#include "app/shell/lines/lines.h"
#include "app/document/objects/design_memo.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/preview/fill_mesh.h"
#include "app/drawing/preview/overlays.h"
#include "app/drawing/preview/stitch_preview.h"
#include "app/document/stitches/plugin.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "engine/render_camera.h"
#include "engine/window.h"
#include "model/objects/guides.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/preferences/editor_settings.h"
#include "model/tools/active_tool.h"

namespace preview {

namespace {

// The same factor the overlays use; the two must agree for the light marker to line up with them.
constexpr float kPixelsPerMm = 3.7795f;
constexpr float kTwoPi = 6.28318530718f;

}  // namespace

void add_light_marker(lines::Lines2d& lines, const objects::LightingSettings& light,
                      const objects::LightOrbitState& orbit, float pixel_size) {
  // The marker stands for a light with a position, so it is not drawn with lighting off or in
  // environment mode.
  if (!light.lighting_enabled || light.lighting_env_mode) return;
  const float px = pixel_size > 0.0f ? pixel_size : 1.0f;
  if (light.lighting_point_orbit_show_path && orbit.bounds) {
    const auto [lo, hi] = *orbit.bounds;
    const engine::Vec2 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    // Half the bounds plus 15 percent, but at least 20 mm. A width of 100 gives a radius of 57.5;
    // a width of 10 would give 5.75 and is raised to 20.
    const engine::Vec2 r{std::max((hi.x - lo.x) / 2 * 1.15f, 20.0f), std::max((hi.y - lo.y) / 2 * 1.15f, 20.0f)};
    // A point on the orbit at parameter s: one sine per axis, each with its own frequency, and the
    // phase applied to x only. Over a full turn the curve closes when both frequencies are whole
    // numbers.
    auto at = [&](float s) {
      return engine::Vec2{(c.x + r.x * std::sin(light.lighting_point_orbit_freq_x * s + light.lighting_point_orbit_phase)) *
                              kPixelsPerMm,
                          (c.y + r.y * std::sin(light.lighting_point_orbit_freq_y * s)) * kPixelsPerMm};
    };
    const engine::Color path = engine::Color::srgba(1.0f, 0.82f, 0.25f, 0.45f);
    // Scales with the zoom, but never goes below half a canvas unit, which takes over once px
    // drops under two thirds.
    const float width = std::max(0.75f * px, 0.5f);
    for (int i = 1; i <= 256; ++i)
      lines.add_segment(at(kTwoPi * float(i - 1) / 256.0f), at(kTwoPi * float(i) / 256.0f), 2.4f, width, path);
  }
  if (light.lighting_light_show_marker) {
    // The centre is fixed in the design, while the radii below are multiplied by px, so the marker
    // keeps its size on screen at every zoom.
    const engine::Vec2 q{light.lighting_position_x * kPixelsPerMm, light.lighting_position_y * kPixelsPerMm};
    const engine::Color sun = engine::Color::srgba(1.0f, 0.82f, 0.25f, 1.0f);
    const float width = 1.5f * px;
    auto on_circle = [&](float radius, float angle) {
      return engine::Vec2{q.x + radius * px * std::cos(angle), q.y + radius * px * std::sin(angle)};
    };
    // Twenty chords make the ring at 4.5 pixels; the eight rays that follow start at 6 and end at
    // 9, leaving a gap around it.
    for (int k = 0; k < 20; ++k)
      lines.add_segment(on_circle(4.5f, kTwoPi * float(k) / 20.0f), on_circle(4.5f, kTwoPi * float(k + 1) / 20.0f),
                        2.5f, width, sun);
    for (int k = 0; k < 8; ++k) {
      const float b = kTwoPi * float(k) / 8.0f;
      lines.add_segment(on_circle(6.0f, b), on_circle(9.0f, b), 2.5f, width, sun);
    }
  }
}

void update_guide_visibility(engine::Ctx& ctx) {
  const auto* tab = ctx.try_res<ui_side_panel::LayerPanelTab>();
  // Without a tab resource the guides tab counts as closed.
  const bool guides_tab = tab && *tab == ui_side_panel::LayerPanelTab::Guides;
  const bool show_all = ctx.res<objects::ViewSettings>().show_all_guides;
  const auto& list = ctx.res<objects::ObjectList>();
  auto shown = objects::shown_guide_ids(list, show_all, guides_tab);
  // Stored only when the ids differ. The stitch preview watches the change tick of this list, so
  // needless writes could cost it its remembered frame.
  if (shown != list.shown_guide_ids) ctx.res_mut<objects::ObjectList>()->shown_guide_ids = std::move(shown);
}

void update_stitch_line_width(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  auto lines = ctx.res_mut<lines::Lines2d>();
  // With no single main camera the scale falls back to 1, which makes a canvas unit one pixel.
  lines->camera_scale = one ? std::get<1>(*one).scale : 1.0f;
  lines->width_scale = 1.0f;
}

void draw_light_marker(engine::Ctx& ctx) {
  auto lines = ctx.res_mut<lines::Lines2d>();
  // The raw scale is enough here, since add_light_marker replaces a value that is not positive
  // itself.
  const float px = lines.get().camera_scale;
  add_light_marker(*lines, ctx.res<objects::LightingSettings>(), ctx.res<objects::LightOrbitState>(), px);
}

namespace {

tools::ActiveTool active_tool(const engine::Ctx& ctx) {
  // Without the resource the tool counts as Select, so the selection box can show and the pen
  // overlays stay hidden.
  const auto* t = ctx.try_res<tools::ActiveTool>();
  return t ? *t : tools::ActiveTool::Select;
}

std::optional<objects::Vec2> pointer_mm(const engine::Ctx& ctx) {
  const auto* p = ctx.try_res<pointer::CanvasPointer>();
  // No pointer, or a pointer without a canvas position, gives none, and the placement preview then
  // draws nothing. The position is passed on unscaled, as mm.
  if (!p || !p->world) return std::nullopt;
  return objects::Vec2{p->world->x, p->world->y};
}

// Canvas units per screen pixel, stored by update_stitch_line_width.
float pixel_size(const lines::Lines2d& buf) { return buf.camera_scale > 0.0f ? buf.camera_scale : 1.0f; }

}  // namespace

void draw_bezier_curves(engine::Ctx& ctx) {
  const auto* p = ctx.try_res<pointer::CanvasPointer>();
  // Matters only in the Preview view, where add_bezier_curves shows the curves just while the
  // button is down.
  const bool held = p && p->buttons.pressed(engine::MouseButton::Left);
  auto buf = ctx.res_mut<lines::Lines2d>();
  add_bezier_curves(*buf, ctx.res<objects::ObjectList>(), ctx.res<objects::ViewSettings>(), held,
                    pixel_size(buf.get()));
}

void draw_path_outline(engine::Ctx& ctx) {
  auto buf = ctx.res_mut<lines::Lines2d>();
  add_path_outline(*buf, ctx.res<objects::ObjectList>(), ctx.res<objects::ViewSettings>(), pixel_size(buf.get()));
}

void draw_guides(engine::Ctx& ctx) {
  auto buf = ctx.res_mut<lines::Lines2d>();
  add_guides(*buf, ctx.res<objects::ObjectList>(), pixel_size(buf.get()));
}

void draw_selection_bbox(engine::Ctx& ctx) {
  SelectionBoxState state;
  state.rotate = ctx.res<objects::SelectHandleMode>().rotate;
  state.scale_handle = ctx.res<objects::SelectScaleState>().handle;
  state.rotate_corner = ctx.res<objects::SelectRotateState>().handle;
  auto buf = ctx.res_mut<lines::Lines2d>();
  const auto& list = ctx.res<objects::ObjectList>();
  const tools::ActiveTool tool = active_tool(ctx);
  // add_selection_bbox makes the same test, but it is needed before the call so that the memoised
  // bounds are not requested when there is no box to draw.
  if (tool != tools::ActiveTool::Select || list.selected.empty()) return;
  add_selection_bbox(*buf, list, objects::memo_selection_bounds(ctx.world()), tool, state, pixel_size(buf.get()));
}

void draw_node_transform_handles(engine::Ctx& ctx) {
  auto buf = ctx.res_mut<lines::Lines2d>();
  add_node_transform_box(*buf, ctx.res<objects::ObjectList>(), active_tool(ctx),
                         ctx.res<objects::NodeTransformState>(), pixel_size(buf.get()));
}

void draw_box_select(engine::Ctx& ctx) {
  auto buf = ctx.res_mut<lines::Lines2d>();
  add_box_select(*buf, ctx.res<objects::BoxSelectRect>(), pixel_size(buf.get()));
}

namespace {

// What the stitch preview drew last, with the inputs it drew it from.
struct StitchPreviewMemo {
  // Seven change ticks, two scales and two packed box corners, in the order draw_stitch_preview
  // fills them. The size must match the array built there.
  std::array<std::uint64_t, 11> key{};
  // Starts false so that the first frame draws whatever the key holds, and goes back to false
  // after a frame that must not be replayed.
  bool kept = false;
  std::vector<FlatSegment> drawn;
};

// The part of the canvas the main camera shows, in canvas units, widened
// by a quarter on each side so that a short pan finds the layers near the
// edge already drawn in full; none without a camera or a window.
std::optional<ScreenBox> on_screen_box(engine::Ctx& ctx) {
  auto cams = ctx.query<const engine::Transform, const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = cams.single();
  auto win = ctx.query<const engine::Window>().with<engine::PrimaryWindow>();
  auto w = win.single();
  if (!one || !w) return std::nullopt;
  const auto& [e, t, proj] = *one;
  const engine::Vec2 size = std::get<1>(*w).logical();
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(proj.scale > 0.0f) || !(size.x > 0.0f) || !(size.y > 0.0f)) return std::nullopt;
  // Half the view would be 0.5, and the extra 0.25 is the margin. A window 1000 wide at scale 2
  // shows 2000 units; the half width here is 1500, which leaves 500 spare on each side.
  const engine::Vec2 half = size * (0.75f * proj.scale);
  // Snapped to an eighth of the view, so that the box (and with it the
  // layers) changes only once the view has moved that far.
  const float step_x = std::max(size.x * proj.scale / 8.0f, 1e-3f), step_y = std::max(size.y * proj.scale / 8.0f, 1e-3f);
  // For that same window the step is 250, so a centre at 300 snaps to 250 and stays there until
  // 375. Snapping shifts the box by at most 125 units, well inside the margin, so the visible part
  // stays covered.
  const engine::Vec2 c{std::round(t.translation.x / step_x) * step_x, std::round(t.translation.y / step_y) * step_y};
  return ScreenBox{c - half, c + half};
}

}  // namespace

void draw_stitch_preview(engine::Ctx& ctx) {
  StitchPreviewInputs in;
  // These pointers refer straight to the resources and are meant for this one call; `in` must not
  // be kept for a later frame.
  in.view = &ctx.res<objects::ViewSettings>();
  in.lighting = &ctx.res<objects::LightingSettings>();
  in.thread_thickness_mm = ctx.res<objects::DisplaySettings>().thread_thickness_mm;
  in.thread_texture = ctx.res<objects::ThreadTextureSettings>().enabled;
  if (const auto* env = ctx.try_res<hdri::EnvironmentLighting>()) {
    in.environment = env;
    // The preset and roughness are filled in only once a map is really loaded; until then they
    // keep their defaults, even though the environment itself is passed.
    if (env->map && env->loaded) {
      in.env_preset = *env->loaded;
      in.env_roughness = env->applied_roughness;
    }
  }
  if (const auto* live = ctx.try_res<live_preview::LivePreview>())
    in.live_ids = {live->freehand_object, live->ladder_object};
  in.on_screen = on_screen_box(ctx);
  auto& layers = ctx.local<LayerFingerprints>();
  auto buf = ctx.res_mut<lines::Lines2d>();
  // A frame whose inputs were all left as they were draws what the last one
  // drew: the retained layers stay, the per-frame segments are added again.
  // Needle crosses (two segments per stitch) are not kept.
  auto& memo = ctx.local<StitchPreviewMemo>();
  const engine::World& w = ctx.world();
  // Without a camera or window the key uses a default box, while `in.on_screen` stays empty for
  // the drawing itself.
  const ScreenBox box = in.on_screen.value_or(ScreenBox{});
  // Packs two floats into one key slot, the first in the upper half: (1, 2) becomes
  // 0x3F80000040000000. Comparing bits makes 0 and -0 differ, which costs at most one extra
  // redraw.
  auto pair_bits = [](float a, float b) {
    return std::uint64_t(std::bit_cast<std::uint32_t>(a)) << 32 | std::bit_cast<std::uint32_t>(b);
  };
  // Any resource the drawing depends on needs its tick here. If one is left out, changing it alone
  // would replay the old segments. A new entry also means a larger array here and in the memo.
  const std::array<std::uint64_t, 11> key{
      w.resource_changed_tick<objects::ObjectList>(),
      w.resource_changed_tick<objects::ViewSettings>(),
      w.resource_changed_tick<objects::LightingSettings>(),
      w.resource_changed_tick<objects::DisplaySettings>(),
      w.resource_changed_tick<objects::ThreadTextureSettings>(),
      w.resource_changed_tick<hdri::EnvironmentLighting>(),
      w.resource_changed_tick<live_preview::LivePreview>(),
      std::bit_cast<std::uint32_t>(buf->camera_scale),
      std::bit_cast<std::uint32_t>(buf->width_scale),
      pair_bits(box.min.x, box.min.y),
      pair_bits(box.max.x, box.max.y)};
  if (memo.kept && memo.key == key) {
    // The replay path skips draw_stitch_preview_into, so the texture flag has to be set on the
    // buffer here.
    buf->use_thread_texture = in.thread_texture;
    add_flat_segments(buf.get_mut(), memo.drawn);
    return;
  }
  const bool keep = !in.view->show_needle_crosses;
  // Emptied before drawing so that it holds one frame's segments; the storage is reused, as clear
  // keeps the capacity.
  memo.drawn.clear();
  // Limits how much repainting one frame may do; a result of true below means some was put off.
  in.repaint_budget = kRepaintStitchesPerFrame;
  const bool deferred =
      draw_stitch_preview_into(*buf, ctx.res<objects::ObjectList>(), in, layers, keep ? &memo.drawn : nullptr);
  memo.key = key;
  // Layers left by the budget are painted in the next frames.
  memo.kept = keep && !deferred;
  // A deferred frame is not kept, so the next one takes the full path again and carries on with
  // the remaining layers. The request makes sure that frame comes even when the user does nothing.
  if (deferred) ctx.write(engine::RequestRedraw{});
  // clear alone would hold on to the memory; swapping with an empty temporary releases it while
  // replay is not in use.
  if (!keep) std::vector<FlatSegment>().swap(memo.drawn);
}

void draw_placement_preview(engine::Ctx& ctx) {
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  // Missing settings count as the layout without touch, so satin rungs get the pointer preview.
  const bool touch = settings && settings->ui_mode == preferences::UiMode::Touch;
  auto buf = ctx.res_mut<lines::Lines2d>();
  add_placement_preview(*buf, ctx.res<objects::ObjectList>(), active_tool(ctx), pointer_mm(ctx), touch,
                        pixel_size(buf.get()));
}

void draw_manual_nodes(engine::Ctx& ctx) {
  auto buf = ctx.res_mut<lines::Lines2d>();
  add_manual_nodes(*buf, ctx.res<objects::ObjectList>(), active_tool(ctx), pointer_mm(ctx), pixel_size(buf.get()));
}

void draw_satin_resume_nodes(engine::Ctx& ctx) {
  auto buf = ctx.res_mut<lines::Lines2d>();
  add_satin_resume_nodes(*buf, ctx.res<objects::ObjectList>(), active_tool(ctx), pixel_size(buf.get()));
}

void update_simulation_playback(engine::Ctx& ctx) {
  const auto& view = ctx.res<objects::ViewSettings>();
  // Checked on the read-only view first, so that the settings are opened for writing only during
  // playback. Their change tick is part of the stitch preview's key.
  if (view.view_mode != objects::ViewMode::Simulation || !view.sim_playing) return;
  // Asks for another frame only while the step returns true, so playback drives itself and stops
  // asking once it returns false.
  if (advance_simulation(*ctx.res_mut<objects::ViewSettings>(), ctx.res<objects::ObjectList>()))
    ctx.write(engine::RequestRedraw{});
}

void tell_environment_refusal(engine::Ctx& ctx) {
  const auto* env = ctx.try_res<hdri::EnvironmentLighting>();
  // Runs on every update but touches the resource for writing only when there is a message
  // waiting.
  if (!env || !env->refusal) return;
  auto writable = ctx.res_mut<hdri::EnvironmentLighting>();
  // The text is taken out and the optional cleared before the box opens, so each refusal is told
  // once. Moving the string out leaves the optional engaged, which is why the reset is needed.
  const std::string text = std::move(*writable->refusal);
  writable->refusal.reset();
  io::show_message_box("Lighting map not used", text);
}

// Systems outside the chain carry their own order: guide visibility is settled before draw_guides
// reads it, and object meshes are synced before the stitches are resampled.
void PreviewPlugin::build(engine::App& app) {
  // The order in the chain matters. The line width system comes first because the others take
  // their pixel size from the scale it stores. Playback comes last, so a frame draws the current
  // simulation position before it is advanced.
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("preview::update_stitch_line_width", &update_stitch_line_width),
                                engine::system("preview::draw_bezier_curves", &draw_bezier_curves),
                                engine::system("preview::draw_path_outline", &draw_path_outline),
                                engine::system("preview::draw_guides", &draw_guides),
                                engine::system("preview::draw_selection_bbox", &draw_selection_bbox),
                                engine::system("preview::draw_node_transform_handles", &draw_node_transform_handles),
                                engine::system("preview::draw_box_select", &draw_box_select),
                                engine::system("preview::draw_stitch_preview", &draw_stitch_preview),
                                engine::system("preview::draw_placement_preview", &draw_placement_preview),
                                engine::system("preview::draw_manual_nodes", &draw_manual_nodes),
                                engine::system("preview::draw_satin_resume_nodes", &draw_satin_resume_nodes),
                                engine::system("preview::draw_light_marker", &draw_light_marker),
                                engine::system("preview::update_simulation_playback", &update_simulation_playback)))
      .add_systems(engine::Schedule::Update,
                   engine::system("preview::tell_environment_refusal", &tell_environment_refusal)
                       .after("hdri::load_requested_environment"))
      .add_systems(engine::Schedule::Update,
                   engine::system("preview::update_guide_visibility", &update_guide_visibility)
                       .before(&draw_guides)
                       .before("bezier::handle_select_tool"))
      .add_systems(engine::Schedule::Update,
                   engine::system("preview::sync_object_meshes", &sync_object_meshes)
                       .after("bezier::sync_handle_visuals"))
      .add_systems(engine::Schedule::Update,
                   engine::system("stitches::resample_stitches", &stitches::resample_stitches)
                       .after(&sync_object_meshes));
}

}  // namespace preview
