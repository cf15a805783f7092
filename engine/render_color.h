#pragma once
// A color tagged with its kind: sRGB (gamma-encoded), linear RGB or HSLA
// (hue in degrees over sRGB). Conversions between the kinds are exact (no
// rounding besides float arithmetic); 8-bit output is sRGB.

#include <array>
#include <cstdint>

namespace engine {

enum class ColorKind : std::uint8_t { Srgba, LinearRgba, Hsla };

struct Color {
  ColorKind kind = ColorKind::Srgba;
  // Srgba/LinearRgba: r, g, b, a. Hsla: hue (degrees), saturation,
  // lightness, alpha.
  float c0 = 0, c1 = 0, c2 = 0, alpha = 1;

  static constexpr Color srgba(float r, float g, float b, float a = 1) { return {ColorKind::Srgba, r, g, b, a}; }
  static constexpr Color linear_rgba(float r, float g, float b, float a = 1) {
    return {ColorKind::LinearRgba, r, g, b, a};
  }
  static constexpr Color hsla(float hue, float saturation, float lightness, float a = 1) {
    return {ColorKind::Hsla, hue, saturation, lightness, a};
  }
  static Color srgb_u8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);

  // The same color as another kind.
  Color to_srgba() const;
  Color to_linear() const;
  Color to_hsla() const;

  // Rounded 8-bit sRGB with alpha, clamped to 0..255.
  std::array<std::uint8_t, 4> to_srgba_u8() const;
  // Linear components r, g, b, a as floats.
  std::array<float, 4> linear() const;

  // Equal when the kind and every component are equal.
  bool operator==(const Color&) const = default;
};

// One channel between sRGB and linear (the standard piecewise curve).
float srgb_to_linear(float c);
float linear_to_srgb(float c);

// The resource holding the color the canvas is cleared with. Write it with
// set-if-different so the renderer sees a change only when the kind or a
// component differs.
struct ClearColor {
  Color color = Color::srgba(0, 0, 0, 1);
  bool operator==(const ClearColor&) const = default;
};

}  // namespace engine
