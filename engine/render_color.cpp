/*
 * Converts colors between the three kinds with gamma-encoded sRGB as the hub: HSLA and linear
 * colors reach each other through to_srgba. Alpha passes through each kind conversion unchanged.
 */
#include "engine/render_color.h"

#include <algorithm>
#include <cmath>

namespace engine {

float srgb_to_linear(float c) {
  // The straight segment also takes negative inputs, which pow would turn into NaN.
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
  if (c <= 0.0031308f) return c * 12.92f;
  return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

namespace {

Color hsla_to_srgba(const Color& h) {
  float hue = std::fmod(h.c0, 360.0f);
  // fmod keeps the sign of its input, so -120 stays -120 and becomes 240 here. With saturation 1
  // and lightness 0.5 that is sector 4 with x = 0 and m = 0: pure blue.
  if (hue < 0) hue += 360.0f;
  const float s = h.c1, l = h.c2;
  const float chroma = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
  const float hp = hue / 60.0f;
  const float x = chroma * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    // Sector 5, and also a hue that rounded up to exactly 360, where x is 0 and the result is red
    // as for hue 0.
    default: r = chroma, b = x; break;
  }
  const float m = l - chroma / 2.0f;
  return Color::srgba(r + m, g + m, b + m, h.alpha);
}

Color srgba_to_hsla(const Color& c) {
  const float r = c.c0, g = c.c1, b = c.c2;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float chroma = mx - mn;
  const float l = (mx + mn) / 2.0f;
  float hue = 0;
  if (chroma > 0) {
    if (mx == r) {
      // The quotient is negative when blue exceeds green: (1, 0, 0.5) gives -30, wrapped to 330
      // below.
      hue = 60.0f * std::fmod((g - b) / chroma, 6.0f);
    } else if (mx == g) {
      hue = 60.0f * ((b - r) / chroma + 2.0f);
    } else {
      hue = 60.0f * ((r - g) / chroma + 4.0f);
    }
    if (hue < 0) hue += 360.0f;
  }
  const float denom = 1.0f - std::fabs(2.0f * l - 1.0f);
  // Grays have no chroma, and black and white make denom 0, so saturation is 0 instead of a
  // division by zero.
  const float s = (chroma == 0 || denom <= 0) ? 0.0f : chroma / denom;
  return Color::hsla(hue, s, l, c.alpha);
}

}  // namespace

Color Color::srgb_u8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return srgba(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

Color Color::to_srgba() const {
  switch (kind) {
    case ColorKind::Srgba: return *this;
    case ColorKind::LinearRgba: return srgba(linear_to_srgb(c0), linear_to_srgb(c1), linear_to_srgb(c2), alpha);
    case ColorKind::Hsla: return hsla_to_srgba(*this);
  }
  return *this;
}

Color Color::to_linear() const {
  if (kind == ColorKind::LinearRgba) return *this;
  const Color s = to_srgba();
  return linear_rgba(srgb_to_linear(s.c0), srgb_to_linear(s.c1), srgb_to_linear(s.c2), alpha);
}

Color Color::to_hsla() const {
  if (kind == ColorKind::Hsla) return *this;
  return srgba_to_hsla(to_srgba());
}

std::array<std::uint8_t, 4> Color::to_srgba_u8() const {
  const Color s = to_srgba();
  auto q = [](float v) {
    if (!(v > 0.0f)) return std::uint8_t{0};  // also NaN
    if (v >= 1.0f) return std::uint8_t{255};
    // Rounds to nearest: 0.5 gives 127.5, stored as 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
  };
  return {q(s.c0), q(s.c1), q(s.c2), q(s.alpha)};
}

std::array<float, 4> Color::linear() const {
  const Color l = to_linear();
  return {l.c0, l.c1, l.c2, l.alpha};
}

}  // namespace engine
