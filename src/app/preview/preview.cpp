/*
 * Draws the light's orbit path and position marker as line segments, keeps the list of shown guide
 * ids current, and hands the main camera's scale to the line drawing, all in the Update schedule.
 * The camera system writes the scale into Lines2d, and the marker system, ordered after it, reads
 * the scale back to size its strokes. The guide system shares no ordering with the other two.
 */
#include "app/preview/preview.h"

#include <algorithm>
#include <cmath>

#include "app/canvas/canvas.h"
#include "app/lines/lines.h"
#include "app/ui_side_panel/layer_panel_tab.h"
#include "engine/render_camera.h"
#include "model/objects/guides.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace preview {

namespace {

constexpr float kPixelsPerMm = 3.7795f;
constexpr float kTwoPi = 6.28318530718f;

}  // namespace

void add_light_marker(lines::Lines2d& lines, const objects::LightingSettings& light,
                      const objects::LightOrbitState& orbit, float pixel_size) {
  if (!light.lighting_enabled || light.lighting_env_mode) return;
  // A zero or negative pixel size falls back to 1, so the widths and radii below stay positive.
  const float px = pixel_size > 0.0f ? pixel_size : 1.0f;
  if (light.lighting_point_orbit_show_path && orbit.bounds) {
    const auto [lo, hi] = *orbit.bounds;
    const engine::Vec2 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    // Half extents grow by 15 percent and are at least 20, before conversion to pixels: a box 100
    // wide gives 57.5, while one 10 wide gives 5.75 and so gets 20.
    const engine::Vec2 r{std::max((hi.x - lo.x) / 2 * 1.15f, 20.0f), std::max((hi.y - lo.y) / 2 * 1.15f, 20.0f)};
    // With whole-number frequencies the curve closes, since s runs over exactly one turn. The
    // phase shifts x against y.
    auto at = [&](float s) {
      return engine::Vec2{(c.x + r.x * std::sin(light.lighting_point_orbit_freq_x * s + light.lighting_point_orbit_phase)) *
                              kPixelsPerMm,
                          (c.y + r.y * std::sin(light.lighting_point_orbit_freq_y * s)) * kPixelsPerMm};
    };
    const engine::Color path = engine::Color::srgba(1.0f, 0.82f, 0.25f, 0.45f);
    const float width = std::max(0.75f * px, 0.5f);
    for (int i = 1; i <= 256; ++i)
      lines.add_segment(at(kTwoPi * float(i - 1) / 256.0f), at(kTwoPi * float(i) / 256.0f), 2.4f, width, path);
  }
  if (light.lighting_light_show_marker) {
    const engine::Vec2 q{light.lighting_position_x * kPixelsPerMm, light.lighting_position_y * kPixelsPerMm};
    const engine::Color sun = engine::Color::srgba(1.0f, 0.82f, 0.25f, 1.0f);
    const float width = 1.5f * px;
    // Scaling the radius by px keeps the marker the same size on screen at any zoom: at scale 2,
    // the 4.5 circle is drawn with radius 9.
    auto on_circle = [&](float radius, float angle) {
      return engine::Vec2{q.x + radius * px * std::cos(angle), q.y + radius * px * std::sin(angle)};
    };
    for (int k = 0; k < 20; ++k)
      lines.add_segment(on_circle(4.5f, kTwoPi * float(k) / 20.0f), on_circle(4.5f, kTwoPi * float(k + 1) / 20.0f),
                        2.5f, width, sun);
    // Eight rays, 45 degrees apart, start at 6 and so leave a gap of 1.5 around the circle.
    for (int k = 0; k < 8; ++k) {
      const float b = kTwoPi * float(k) / 8.0f;
      lines.add_segment(on_circle(6.0f, b), on_circle(9.0f, b), 2.5f, width, sun);
    }
  }
}

void update_guide_visibility(engine::Ctx& ctx) {
  const auto* tab = ctx.try_res<ui_side_panel::LayerPanelTab>();
  const bool guides_tab = tab && *tab == ui_side_panel::LayerPanelTab::Guides;
  const bool show_all = ctx.res<objects::ViewSettings>().show_all_guides;
  const auto& list = ctx.res<objects::ObjectList>();
  auto shown = objects::shown_guide_ids(list, show_all, guides_tab);
  // The list is taken for writing only when the ids differ, so an unchanged frame leaves it alone.
  if (shown != list.shown_guide_ids) ctx.res_mut<objects::ObjectList>()->shown_guide_ids = std::move(shown);
}

void update_stitch_line_width(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  auto lines = ctx.res_mut<lines::Lines2d>();
  // Without a single main camera the scale falls back to 1.
  lines->camera_scale = one ? std::get<1>(*one).scale : 1.0f;
  lines->width_scale = 1.0f;
}

void draw_light_marker(engine::Ctx& ctx) {
  auto lines = ctx.res_mut<lines::Lines2d>();
  const float px = lines.get().camera_scale;
  add_light_marker(*lines, ctx.res<objects::LightingSettings>(), ctx.res<objects::LightOrbitState>(), px);
}

void PreviewPlugin::build(engine::App& app) {
  app.add_systems(engine::Schedule::Update,
                  engine::system("preview::update_guide_visibility", &update_guide_visibility))
      .add_systems(engine::Schedule::Update,
                   engine::system("preview::update_stitch_line_width", &update_stitch_line_width))
      .add_systems(engine::Schedule::Update,
                   engine::system("preview::draw_light_marker", &draw_light_marker).after(&update_stitch_line_width));
}

}  // namespace preview
