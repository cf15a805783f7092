/*
 * Finds the neighbouring gradient stops around a position and mixes their colors channel by
 * channel, with the ends handled before the search.
 */
#include "algo/satin_convert/gradient_color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace satin_convert {

namespace {

std::uint8_t blend_channel(std::uint8_t a, std::uint8_t b, float t) {
  const float fa = a;
  const float v = std::round(fa + t * (static_cast<float>(b) - fa));
  if (!(v > 0.0f)) return 0;  // also a NaN from infinite stop positions
  return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

}  // namespace

objects::Rgb gradient_color_at(std::span<const objects::GradientStop> stops, float x) {
  if (stops.empty()) return objects::Rgb{0, 0, 0};
  if (stops.size() == 1 || x <= stops.front().pos) return stops.front().color;
  if (x >= stops.back().pos) return stops.back().color;
  for (std::size_t k = 1; k < stops.size(); ++k) {
    if (stops[k].pos >= x) {
      const auto& j = stops[k - 1];
      const auto& s = stops[k];
      const float span = s.pos - j.pos;
      // Stops at 0 and 0.5 with x = 0.125 give t = 0.25, so channel values 100 and 200 blend to
      // 125. Stops that practically coincide yield the earlier color instead of a division by
      // zero.
      const float t = span > 0.000001f ? (x - j.pos) / span : 0.0f;
      return objects::Rgb{blend_channel(j.color.r, s.color.r, t),
                          blend_channel(j.color.g, s.color.g, t),
                          blend_channel(j.color.b, s.color.b, t)};
    }
  }
  // A NaN x fails every comparison above and ends here.
  return stops.back().color;
}

}  // namespace satin_convert
