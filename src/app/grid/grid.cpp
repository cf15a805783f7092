/*
 * Adds the background grid and the two axes to the shared line list, anew each frame from the view
 * settings. Grid lines reach up to 500 mm either side of the origin.
 */
#include "app/grid/grid.h"

#include <algorithm>
#include <cmath>

#include "app/lines/lines.h"
#include "model/objects/resources.h"

namespace grid {

void add_grid(lines::Lines2d& lines, const objects::ViewSettings& view) {
  if (!view.show_grid && !view.show_axes) return;
  float spacing = view.grid_spacing_mm;
  // The limits bound the line count: 0.5 mm gives 1000 steps each way, 100 mm gives 5.
  if (!std::isnan(spacing)) spacing = std::clamp(spacing, 0.5f, 100.0f);
  const float ratio = 500.0f / spacing;
  // Converting NaN to int is undefined, so it becomes 0 and only the axes can be drawn. A spacing
  // of 10 gives n = 50 and a step of 37.795.
  const int n = std::isnan(ratio) ? 0 : static_cast<int>(ratio);
  const float step = spacing * 3.7795f;
  const engine::Color grid_color = engine::Color::srgba(0.55f, 0.55f, 0.55f, 0.45f);
  const engine::Color vertical_axis = engine::Color::srgba(0.1f, 0.65f, 0.1f, 1.0f);
  const engine::Color horizontal_axis = engine::Color::srgba(0.85f, 0.15f, 0.15f, 1.0f);
  const float e = kHalfExtent;
  for (int i = -n; i <= n; ++i) {
    // Index 0 is reserved for the axes, so no grid line is laid under them.
    if (i != 0 && view.show_grid) {
      const float at = float(i) * step;
      lines.add_segment({at, -e}, {at, e}, kGridDepth, 0.35f, grid_color);
      lines.add_segment({-e, at}, {e, at}, kGridDepth, 0.35f, grid_color);
    } else if (i == 0 && view.show_axes) {
      lines.add_segment({0, -e}, {0, e}, kAxisDepth, 1.5f, vertical_axis);
      lines.add_segment({-e, 0}, {e, 0}, kAxisDepth, 1.5f, horizontal_axis);
    }
  }
}

void draw_grid(engine::Ctx& ctx) {
  auto lines = ctx.res_mut<lines::Lines2d>();
  add_grid(*lines, ctx.res<objects::ViewSettings>());
}

void GridPlugin::build(engine::App& app) {
  app.add_systems(engine::Schedule::Update, engine::system("grid::draw_grid", &draw_grid));
}

}  // namespace grid
