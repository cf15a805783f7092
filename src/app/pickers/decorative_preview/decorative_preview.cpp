/*
 * Draws a decorative pattern as a small square swatch and keeps the texture per key. The nodes are
 * chained, flattened to samples and fitted to the square as polylines, which are then stroked in
 * the thread colour. A cached texture is reused while its nodes and thread both still match.
 */
#include "app/pickers/decorative_preview/decorative_preview.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "app/pickers/swatch_picker/swatch_canvas.h"
#include "model/decorative/library.h"
#include "model/objects/pattern_path.h"

namespace decorative_preview {

namespace {
constexpr int kSwatchPixels = 112;
}

std::vector<std::vector<objects::Vec2>> swatch_lines(const std::vector<objects::PatternNode>& nodes, float side) {
  std::vector<std::vector<objects::Vec2>> lines;
  if (nodes.size() < 2) return lines;
  const auto samples = objects::flatten_pattern_nodes(decorative::chain_pattern(nodes, 3));
  objects::Vec2 lo = samples.front().position, hi = lo;
  for (const auto& s : samples) {
    lo.x = std::min(lo.x, s.position.x), lo.y = std::min(lo.y, s.position.y);
    hi.x = std::max(hi.x, s.position.x), hi.y = std::max(hi.y, s.position.y);
  }
  const float inner = side * 0.84f;
  // The larger extent sets the scale for both axes, keeping proportions. With side 112, a 10 x 5
  // pattern gets k = 94.08 / 10 = 9.408 and fills 94.08 x 47.04 pixels. The 0.001 floor avoids
  // dividing by zero when the samples coincide.
  const float k = inner / std::max({hi.x - lo.x, hi.y - lo.y, 0.001f});
  if (!std::isfinite(k)) return lines;
  const objects::Vec2 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
  const auto place = [&](objects::Vec2 p) {
    // Centres the bounds in the square and flips y, so larger pattern y lies nearer the top.
    return objects::Vec2{side / 2 + (p.x - mid.x) * k, side / 2 - (p.y - mid.y) * k};
  };
  lines.emplace_back();
  for (const auto& s : samples) {
    // The jump sample itself begins the new line, so no stroke joins it to the one before.
    if (s.jump) lines.emplace_back();
    lines.back().push_back(place(s.position));
  }
  // Removes the empty line left when the first sample is a jump, and lone points; render_swatch()
  // reads line[0] unchecked.
  std::erase_if(lines, [](const auto& l) { return l.size() < 2; });
  return lines;
}

object_preview::ColorImage render_swatch(const std::vector<objects::PatternNode>& nodes, objects::Rgb thread) {
  swatch_picker::Canvas canvas(kSwatchPixels, kSwatchPixels, swatch_picker::swatch_background(thread));
  for (const auto& line : swatch_lines(nodes, static_cast<float>(kSwatchPixels))) {
    canvas.move_to(line[0].x, line[0].y);
    for (std::size_t i = 1; i < line.size(); ++i) canvas.line_to(line[i].x, line[i].y);
  }
  canvas.stroke(thread, 1.8, swatch_picker::Join::Round);
  return canvas.image();
}

const gui::Texture* swatch_texture(DecoSwatchCache& cache, std::string_view key,
                                   const std::vector<objects::PatternNode>& nodes, objects::Rgb thread) {
  const std::string k(key);
  auto it = cache.swatches.find(k);
  if (it != cache.swatches.end() && it->second.nodes == nodes && it->second.thread == thread)
    return &it->second.texture;
  const object_preview::ColorImage image = render_swatch(nodes, thread);
  gui::Texture t = gui::Texture::create("deco_swatch_" + k, image.width, image.height,
                                        std::span<const std::uint8_t>(image.rgba));
  // Tested before the cache is touched, so a failure keeps any older entry and the next call tries
  // again.
  if (!t) return nullptr;
  DecoSwatch& slot = cache.swatches[k];
  slot = DecoSwatch{std::move(t), nodes, thread};
  // Points into the cache, which keeps ownership; a later rebuild under this key replaces the
  // texture.
  return &slot.texture;
}

}  // namespace decorative_preview
