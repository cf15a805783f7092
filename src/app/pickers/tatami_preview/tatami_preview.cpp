/*
 * Fills small shapes with real tatami stitches and paints them as two-tone swatches.
 * swatch_texture checks the cache and, when the thread or pattern differs from what was drawn,
 * goes through render_swatch and preview_object_stitches to a new texture. preview_rect_stitches
 * is a separate entry point that returns stitches only and takes no part in the swatches.
 */
#include "app/pickers/tatami_preview/tatami_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "algo/stitches/fill/region.h"
#include "app/pickers/swatch_picker/swatch_canvas.h"

namespace tatami_preview {

std::vector<stitches::Stitch> preview_object_stitches(const objects::TatamiPattern& pattern, float row_spacing_mm,
                                                      float side_mm) {
  const float h = side_mm / 2.0f;
  const stitches::fill::Rings rings{{{-h, -h}, {h, -h}, {h, h}, {-h, h}}};
  objects::style::Parallel p;
  p.spacing_mm = row_spacing_mm;
  p.angle_deg = 0.0f;
  // The pattern's width becomes the stitch length only when it is positive and finite; otherwise
  // the default of Parallel stays.
  if (pattern.width > 0.0f && std::isfinite(pattern.width)) p.stitch_mm = pattern.width;
  p.pattern = pattern;
  return stitches::fill::fill_region(rings, objects::FillAlgorithm(p), std::nullopt, std::nullopt, nullptr, 0,
                                     objects::FillRule::EvenOdd, {});
}

std::vector<stitches::Stitch> preview_rect_stitches(const objects::TatamiPattern& pattern, float row_spacing_mm,
                                                    float width_mm, float height_mm) {
  const float w = width_mm / 2.0f, h = height_mm / 2.0f;
  const stitches::fill::Rings rings{{{-w, -h}, {w, -h}, {w, h}, {-w, h}}};
  std::size_t penetrations = 0;
  for (const auto& row : pattern.rows) penetrations += row.size();
  objects::style::Parallel p;
  p.spacing_mm = row_spacing_mm;
  p.angle_deg = 0.0f;
  // The mean distance between penetrations over all rows: a width of 4 mm with 2 rows and 4
  // penetrations gives 4 * 2 / 4 = 2 mm. A pattern without penetrations uses its width, which
  // avoids dividing by zero.
  p.stitch_mm = penetrations == 0 ? pattern.width
                                  : pattern.width * static_cast<float>(pattern.rows.size()) /
                                        static_cast<float>(penetrations);
  p.stagger_fraction = 0.5f;
  p.stagger_repeats = 2;
  p.max_link_mm = 2.0f;
  p.pattern = pattern;
  return stitches::fill::fill_region(rings, objects::FillAlgorithm(p), std::nullopt, std::nullopt, nullptr,
                                     0x9E3779B9u, objects::FillRule::EvenOdd, {});
}

object_preview::ColorImage render_swatch(const objects::TatamiPattern& pattern, objects::Rgb thread) {
  // The limit matches the one in swatch_background, so the shade always moves towards the tone of
  // the background: darker for light threads, lighter for the others.
  const bool light = swatch_picker::luminance(thread) > 0.65;
  const objects::Rgb shade = swatch_picker::towards(thread, light ? 0 : 255, 0.22);
  swatch_picker::Canvas canvas(112, 112, swatch_picker::swatch_background(thread));
  const auto stitches = preview_object_stitches(pattern, 0.5f, 8.0f);
  // Segments alternate between two paths (thread, then shade), each cut
  // short at both ends so that every needle point shows as a gap.
  std::vector<std::array<double, 4>> paths[2];
  int next = 0;
  for (std::size_t i = 1; i < stitches.size(); ++i) {
    // No line is drawn into a jump stitch, and the colour alternation does not advance.
    if (stitches[i].jump) continue;
    // The 8 mm square maps to 112 pixels at 14 per millimetre: x from -4 to 4 becomes 0 to 112,
    // and y is flipped because image rows count downwards.
    const double x0 = (stitches[i - 1].x + 4.0) * 14.0, y0 = (4.0 - stitches[i - 1].y) * 14.0;
    const double x1 = (stitches[i].x + 4.0) * 14.0, y1 = (4.0 - stitches[i].y) * 14.0;
    const double len = std::hypot(x1 - x0, y1 - y0);
    // Written as a negation so that a NaN length is skipped along with tiny ones.
    if (!(len >= 0.001)) continue;
    // The share of the length removed at each end. A 28 pixel stitch loses 5.41 at both ends and
    // keeps 17.18; a 10 pixel one loses 4 and keeps 2. The limit of 0.4 leaves at least a fifth,
    // so the ends never cross. The round caps add 3.71 back, leaving about 3.4 pixels between two
    // long stitches in line.
    const double cut = std::min(0.4 * len, 5.41) / len;
    paths[next].push_back({x0 + (x1 - x0) * cut, y0 + (y1 - y0) * cut, x1 - (x1 - x0) * cut, y1 - (y1 - y0) * cut});
    next ^= 1;
  }
  // All segments of one colour are stroked together, the thread first, so the shade lies on top
  // where they touch.
  for (int k = 0; k < 2; ++k) {
    for (const auto& s : paths[k]) {
      canvas.move_to(s[0], s[1]);
      canvas.line_to(s[2], s[3]);
    }
    canvas.stroke(k == 0 ? thread : shade, 7.42);
  }
  return canvas.image();
}

const gui::Texture* swatch_texture(TatamiSwatchCache& cache, std::string_view key_text,
                                   const objects::TatamiPattern& pattern, objects::Rgb thread) {
  const std::string key(key_text);
  auto it = cache.swatches.find(key);
  if (it != cache.swatches.end() && it->second.thread == thread && it->second.pattern == pattern)
    return &it->second.texture;
  const object_preview::ColorImage image = render_swatch(pattern, thread);
  gui::Texture t = gui::Texture::create("tatami_swatch_" + key, image.width, image.height,
                                        std::span<const std::uint8_t>(image.rgba));
  // Returning before the cache is touched keeps the previous swatch in place, and the next call
  // tries again.
  if (!t) return nullptr;
  // A changed entry reuses its slot, so the cache holds one texture per key. The pointer returned
  // stays valid when other keys are added, but a redraw replaces the texture behind it.
  TatamiSwatch& slot = cache.swatches[key];
  slot = TatamiSwatch{std::move(t), thread, pattern};
  return &slot.texture;
}

}  // namespace tatami_preview
