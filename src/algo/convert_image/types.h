#pragma once
// Small values shared by the picture-to-stitches wizard, its pipeline and
// the image tracer: the colour label of one working pixel, one picked
// colour, the stitch role of a colour or traced region, and the brush mode.

#include <array>
#include <cstdint>
#include <string_view>

namespace convert_image {

using Rgb = std::array<std::uint8_t, 3>;

// The colour of one working pixel. `colour` indexes the colour list and means
// nothing while `present` is 0 (transparent in the picture, or erased).
struct PixelLabel {
  std::uint8_t present = 0;
  std::uint8_t colour = 0;

  static constexpr PixelLabel empty() { return {}; }
  static constexpr PixelLabel of(std::uint8_t index) { return {1, index}; }

  // Two empty labels are equal whatever their index byte holds.
  friend constexpr bool operator==(PixelLabel a, PixelLabel b) {
    if (a.present == 0 || b.present == 0) return a.present == b.present;
    return a.colour == b.colour;
  }
};

// One picked colour: pixels are matched against `key`; `thread` is what is
// painted and sewn. A skipped colour keeps its pixels but is neither painted
// nor traced.
struct ColourEntry {
  std::uint8_t skip = 0;
  Rgb key{};
  Rgb thread{};

  static constexpr ColourEntry picked(Rgb colour) { return {0, colour, colour}; }
  friend bool operator==(const ColourEntry&, const ColourEntry&) = default;
};

enum class ConvertRole : std::uint8_t { TatamiFill = 0, SatinFill = 1, Outline = 2, Skip = 3 };

inline constexpr std::array<ConvertRole, 4> kRoleChoices = {
    ConvertRole::TatamiFill, ConvertRole::SatinFill, ConvertRole::Outline, ConvertRole::Skip};

constexpr std::string_view role_label(ConvertRole role) {
  switch (role) {
    case ConvertRole::SatinFill: return "Satin fill";
    case ConvertRole::Outline: return "Outline";
    case ConvertRole::Skip: return "Skip";
    case ConvertRole::TatamiFill: break;
  }
  return "Tatami fill";
}

enum class BrushMode : std::uint8_t { Erase = 0, Paint = 1, Restore = 2 };

}  // namespace convert_image
