#include "app/pickers/object_preview/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "algo/stitches/arc_table.h"
#include "app/pickers/swatch_picker/swatch_canvas.h"

namespace object_preview {

std::vector<std::vector<objects::Vec2>> object_polylines(const objects::DesignObject& object) {
  std::vector<std::vector<objects::Vec2>> out;
  if (!object.stitches.empty()) {
    std::vector<objects::Vec2> current;
    for (std::size_t k = 0; k < object.stitches.size(); ++k) {
      const auto& s = object.stitches[k];
      if (k > 0 && s.jump && !current.empty()) out.push_back(std::exchange(current, {}));
      current.push_back(objects::Vec2{s.x, s.y});
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
  }
  for (const auto& sp : object.subpaths)
    if (!sp.segments.empty()) out.push_back(stitches::flatten_segments(sp.segments));
  return out;
}

std::vector<PreviewRun> collect_preview_runs(const objects::DesignObject& object, objects::Rgb fallback) {
  std::vector<PreviewRun> out;
  const auto& blocks = object.color_blocks;
  if (blocks.empty() || object.stitches.empty()) {
    for (auto& line : object_polylines(object)) out.push_back(PreviewRun{std::move(line), fallback});
    return out;
  }
  std::size_t r = 0;
  std::vector<objects::Vec2> current;
  auto emit = [&] {
    if (!current.empty()) out.push_back(PreviewRun{std::exchange(current, {}), blocks[r].color});
  };
  for (std::size_t j = 0; j < object.stitches.size(); ++j) {
    while (r + 1 < blocks.size() && j >= blocks[r].first_stitch + blocks[r].stitch_count) {
      emit();
      ++r;
    }
    const auto& s = object.stitches[j];
    if (j > 0 && s.jump) emit();
    current.push_back(objects::Vec2{s.x, s.y});
  }
  emit();
  return out;
}

void paint_stitch_thumbnail(swatch_picker::Canvas& canvas, std::span<const PreviewRun> runs, float margin,
                            float stroke) {
  double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
  double max_x = -min_x, max_y = -min_x;
  bool any = false;
  for (const auto& run : runs)
    for (const auto& p : run.points) {
      any = true;
      min_x = std::min(min_x, double(p.x));
      max_x = std::max(max_x, double(p.x));
      min_y = std::min(min_y, double(p.y));
      max_y = std::max(max_y, double(p.y));
    }
  if (!any) return;
  const double m = margin;
  const double w = canvas.width(), h = canvas.height();
  const double ex = std::max(max_x - min_x, 0.001), ey = std::max(max_y - min_y, 0.001);
  const double sx = (w - 2 * m) / ex, sy = (h - 2 * m) / ey;
  const double s = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
  const double ox = m + ((w - 2 * m) - ex * s) / 2, oy = m + ((h - 2 * m) - ey * s) / 2;

  std::vector<objects::Rgb> colours;
  for (const auto& run : runs)
    if (std::find(colours.begin(), colours.end(), run.color) == colours.end()) colours.push_back(run.color);
  for (const objects::Rgb& c : colours) {
    bool line = false;
    for (const auto& run : runs) {
      if (!(run.color == c)) continue;
      for (std::size_t k = 0; k < run.points.size(); ++k) {
        const double px = (double(run.points[k].x) - min_x) * s + ox;
        const double py = s * (max_y - double(run.points[k].y)) + oy;
        if (k == 0) {
          canvas.move_to(px, py);
        } else {
          canvas.line_to(px, py);
          line = true;
        }
      }
    }
    // A path of lone points strokes nothing and must not join the next colour's.
    if (line) canvas.stroke(c, stroke, swatch_picker::Join::Round);
    else canvas.clear_path();
  }
}

ColorImage object_swatch_image(const objects::DesignObject& object, int width, int height, float stroke) {
  swatch_picker::Canvas canvas(width, height, swatch_picker::swatch_background(object.thread_color));
  const std::vector<PreviewRun> runs = collect_preview_runs(object, object.thread_color);
  paint_stitch_thumbnail(canvas, runs, 6.0f, stroke);
  return canvas.image();
}

}  // namespace object_preview
