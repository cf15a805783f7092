/*
 * Builds a square of fabric, has the fill engine stitch it, cuts the stitches into polylines and
 * strokes them on a canvas. The texture lookup runs that chain only when the entry is absent or
 * its stored source differs from the one asked for.
 */
#include "app/pickers/meander_preview/meander_preview.h"

#include <span>

#include "algo/stitches/fill/region.h"
#include "app/pickers/swatch_picker/swatch_canvas.h"

namespace meander_preview {

std::vector<stitches::Stitch> swatch_stitches(const SwatchSource& source, float side_mm, float stitch_mm) {
  const float h = side_mm / 2.0f;
  const stitches::fill::Rings rings{{{-h, -h}, {h, -h}, {h, h}, {-h, h}}};
  objects::style::Meander m;
  m.spacing_mm = source.spacing_mm;
  m.stitch_mm = stitch_mm;
  m.wiggle = source.wiggle;
  m.pattern = source.pattern;
  return stitches::fill::fill_region(rings, objects::FillAlgorithm(m), std::nullopt, std::nullopt, nullptr,
                                     source.seed, objects::FillRule::EvenOdd, {});
}

std::vector<std::vector<objects::Vec2>> stitch_runs(const std::vector<stitches::Stitch>& stitches) {
  std::vector<std::vector<objects::Vec2>> runs;
  for (const stitches::Stitch& s : stitches) {
    // A jump starts a new run with its own landing point, so the travel to it is not drawn.
    if (s.jump || runs.empty()) runs.emplace_back();
    runs.back().push_back({s.x, s.y});
    if (s.stop) runs.emplace_back();
  }
  // Drops runs with no segment to draw, including the empty one left by a final stop.
  std::erase_if(runs, [](const auto& r) { return r.size() < 2; });
  return runs;
}

object_preview::ColorImage render_swatch(const SwatchSource& source) {
  swatch_picker::Canvas canvas(112, 112, swatch_picker::swatch_background(source.thread));
  constexpr double k = 112.0 / 22.0;
  for (const auto& run : stitch_runs(swatch_stitches(source, 22.0f))) {
    // Moves the centred square into the picture and turns y downwards: (-11, 11) mm lands on pixel
    // (0, 0) and (11, -11) on (112, 112).
    canvas.move_to((run[0].x + 11.0) * k, (11.0 - run[0].y) * k);
    for (std::size_t i = 1; i < run.size(); ++i) canvas.line_to((run[i].x + 11.0) * k, (11.0 - run[i].y) * k);
  }
  canvas.stroke(source.thread, 1.8, swatch_picker::Join::Round);
  return canvas.image();
}

const gui::Texture* swatch_texture(MeanderSwatchCache& cache, std::string_view key_text, const SwatchSource& source) {
  const std::string key(key_text);
  auto it = cache.swatches.find(key);
  if (it != cache.swatches.end() && it->second.source == source) return &it->second.texture;
  const object_preview::ColorImage image = render_swatch(source);
  gui::Texture t = gui::Texture::create("meander_swatch_" + key, image.width, image.height,
                                        std::span<const std::uint8_t>(image.rgba));
  // A failed upload leaves the cache untouched, so the next call tries again.
  if (!t) return nullptr;
  MeanderSwatch& slot = cache.swatches[key];
  slot = MeanderSwatch{std::move(t), source};
  return &slot.texture;
}

}  // namespace meander_preview
