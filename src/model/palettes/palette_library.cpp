/*
 * Reads palette colours as RGB, labels a picked colour with its source and orders palettes by
 * name.
 */
#include "model/palettes/palette_library.h"

#include <algorithm>
#include <optional>

namespace palettes {

namespace {

std::optional<std::uint8_t> digit(char c) {
  if (c >= '0' && c <= '9') return std::uint8_t(c - '0');
  if (c >= 'a' && c <= 'f') return std::uint8_t(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return std::uint8_t(c - 'A' + 10);
  return std::nullopt;
}

// Needs two characters, which the length check in parse_hex ensures. "1F" gives 1 * 16 + 15 = 31,
// while "1G" gives 0, not 16.
std::uint8_t channel(std::string_view pair) {
  const auto hi = digit(pair[0]), lo = digit(pair[1]);
  return hi && lo ? std::uint8_t(*hi * 16 + *lo) : std::uint8_t(0);
}

}  // namespace

objects::Rgb parse_hex(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return {};
  return {channel(text.substr(0, 2)), channel(text.substr(2, 2)), channel(text.substr(4, 2))};
}

objects::ColorSource source_of(const ThreadPalette& palette, const PaletteColor& color) {
  return objects::ColorSource{static_cast<std::uint32_t>(color.id), color.name, palette.name};
}

// Palettes move within the list, but an index held elsewhere, such as PaletteLibrary::selected, is
// not adjusted here.
void sort_by_name(std::vector<ThreadPalette>& palettes) {
  std::stable_sort(palettes.begin(), palettes.end(),
                   [](const ThreadPalette& a, const ThreadPalette& b) { return a.name < b.name; });
}

}  // namespace palettes
