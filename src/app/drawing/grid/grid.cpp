/*
 * Turns the view settings into line segments in the shared Lines2d buffer. Each update, draw_grid
 * reads the main camera's scale as the size of a screen pixel and hands it to add_grid, which
 * settles stroke widths first and then emits lines outwards from the origin on both sides.
 */
#include "app/drawing/grid/grid.h"

#include <algorithm>
#include <cmath>

#include "app/document/canvas/canvas.h"
#include "app/shell/lines/lines.h"
#include "engine/render_camera.h"
#include "model/objects/resources.h"

namespace grid {

namespace {

// A line `width` canvas units wide, `pixel` units to a screen pixel: never
// thinner than one pixel (a thinner quad misses pixel centres and whole
// runs of lines vanish), faded instead so that it covers as much as before.
struct Stroke {
  float width;
  engine::Color color;
};
Stroke at_least_a_pixel(float width, engine::Color color, float pixel) {
  // The negated test also sends a NaN pixel down the unchanged path. With width 0.35 and pixel 0.7
  // the stroke becomes 0.7 wide and alpha 0.45 drops to 0.225.
  if (!(pixel > width) || !std::isfinite(pixel)) return {width, color};
  color.alpha *= width / pixel;
  return {pixel, color};
}

}  // namespace

void add_grid(lines::Lines2d& lines, const objects::ViewSettings& view, float pixel) {
  if (!view.show_grid && !view.show_axes) return;
  float spacing = view.grid_spacing_mm;
  if (!std::isnan(spacing)) spacing = std::clamp(spacing, 0.5f, 100.0f);
  const float ratio = 500.0f / spacing;
  // The clamp keeps the ratio within 5 to 1000, so the cast fits an int. A NaN spacing gives n =
  // 0, which leaves just the axes. Spacing 10 gives n = 50, or 100 lines each way.
  const int n = std::isnan(ratio) ? 0 : static_cast<int>(ratio);
  const float step = spacing * 3.7795f;
  const engine::Color grid_color = engine::Color::srgba(0.55f, 0.55f, 0.55f, 0.45f);
  const engine::Color vertical_axis = engine::Color::srgba(0.1f, 0.65f, 0.1f, 1.0f);
  const engine::Color horizontal_axis = engine::Color::srgba(0.85f, 0.15f, 0.15f, 1.0f);
  const float e = kHalfExtent;
  const Stroke grid = at_least_a_pixel(0.35f, grid_color, pixel);
  const Stroke vertical = at_least_a_pixel(1.5f, vertical_axis, pixel);
  const Stroke horizontal = at_least_a_pixel(1.5f, horizontal_axis, pixel);
  for (int i = -n; i <= n; ++i) {
    if (i != 0 && view.show_grid) {
      const float at = float(i) * step;
      lines.add_segment({at, -e}, {at, e}, kGridDepth, grid.width, grid.color);
      lines.add_segment({-e, at}, {e, at}, kGridDepth, grid.width, grid.color);
    } else if (i == 0 && view.show_axes) {
      lines.add_segment({0, -e}, {0, e}, kAxisDepth, vertical.width, vertical.color);
      lines.add_segment({-e, 0}, {e, 0}, kAxisDepth, horizontal.width, horizontal.color);
    }
  }
}

void draw_grid(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  // Without a single main camera, 0 makes add_grid keep its nominal widths.
  const float pixel = one ? std::get<1>(*one).scale : 0.0f;
  auto lines = ctx.res_mut<lines::Lines2d>();
  add_grid(*lines, ctx.res<objects::ViewSettings>(), pixel);
}

void GridPlugin::build(engine::App& app) {
  app.add_systems(engine::Schedule::Update, engine::system("grid::draw_grid", &draw_grid));
}

}  // namespace grid
