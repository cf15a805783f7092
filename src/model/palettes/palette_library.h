#pragma once
// The thread palettes read at start-up, in list order, and the selected one.
// Only the parts the preferences use so far: each palette's name.

#include <cstddef>
#include <string>
#include <vector>

namespace palettes {

struct ThreadPalette {
  std::string name;
  bool operator==(const ThreadPalette&) const = default;
};

struct PaletteLibrary {
  std::vector<ThreadPalette> palettes;
  std::size_t selected = 0;  // at or past the end: none
  bool operator==(const PaletteLibrary&) const = default;
};

}  // namespace palettes
