#pragma once
// Thread colours for the working grid: a suggested palette, the nearest
// palette colour for every pixel, the colour list kept across palette
// changes, and the clean-up that absorbs specks too small to sew.

#include <cstdint>
#include <vector>

#include "algo/convert_image/types.h"

namespace convert_image {

// At most 255 colours (count 0 counts as 1) standing for the pixels of alpha
// 128 or more: a 32-level histogram per channel turned into about 32,768
// samples of bin centres in the picture's proportions, reduced by median
// cut. Empty when no pixel is opaque enough.
std::vector<Rgb> suggest_palette(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t count);

// One label per pixel: empty below alpha 128, else the palette colour at the
// smallest squared RGB distance (the lowest index on ties).
std::vector<PixelLabel> assign_nearest(const std::vector<std::uint8_t>& rgba, const std::vector<Rgb>& palette);

struct RebuiltColours {
  std::vector<ColourEntry> colours;
  std::vector<ConvertRole> roles;
  std::vector<float> angles;
};

// One entry per palette colour: the first old entry with the same key colour
// is carried over with its skip flag, thread colour, role and angle; a new
// colour starts plain.
RebuiltColours rebuild_colours(const std::vector<Rgb>& palette, const std::vector<ColourEntry>& old_colours,
                               const std::vector<ConvertRole>& old_roles, const std::vector<float>& old_angles);

// Every 4-connected region of equal labels smaller than `area` pixels takes
// the label of its largest neighbour at its turn, smallest regions first.
// Empty areas count as regions too.
std::vector<PixelLabel> clean_speckles(const std::vector<PixelLabel>& labels, std::uint32_t width,
                                       std::uint32_t height, std::uint64_t area);

}  // namespace convert_image
