#pragma once
// The thread palettes read at start-up, in list order, and the selected one;
// the colour picked from a palette, and the rule that turns a palette
// colour's hexadecimal text into RGB.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects/path.h"

namespace palettes {

struct PaletteColor {
  std::int32_t id = 0;
  std::string name;
  std::string hex;  // as read; parse_hex gives the colour
  bool operator==(const PaletteColor&) const = default;
};

struct ThreadPalette {
  std::string name;
  std::vector<PaletteColor> colors;
  bool operator==(const ThreadPalette&) const = default;
};
using Palette = ThreadPalette;

struct PaletteLibrary {
  std::vector<ThreadPalette> palettes;
  std::size_t selected = 0;  // at or past the end: none
  bool operator==(const PaletteLibrary&) const = default;
};

// "#12345Z" -> (18, 52, 0): leading '#' characters dropped; anything but six
// bytes gives black; a pair that is not two hexadecimal digits gives 0 for
// its channel alone.
objects::Rgb parse_hex(std::string_view text);

// The source a pick from this palette colour carries.
objects::ColorSource source_of(const ThreadPalette& palette, const PaletteColor& color);

// Sorts by name, byte order, stable (equal names keep their order).
void sort_by_name(std::vector<ThreadPalette>& palettes);

}  // namespace palettes
