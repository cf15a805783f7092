#pragma once
// A pixel-art picture built into stitched design objects: one satin object
// per cell, or one cross-stitch object per thread colour, centred on the
// design origin and linked to a generator entry that keeps the picture and
// its settings, so the part can be reopened and rebuilt in place.

#include <cstdint>
#include <optional>
#include <string>

#include "model/pixel_art/generator.h"

namespace objects {
struct ObjectList;
}

namespace pixel_art {

// The window's ranges, which every generation keeps to: cell size
// 0.5–20 mm, satin spacing 0.1–2 mm, pull compensation 0–1 mm, passes 1–4.
inline constexpr float kCellMin = 0.5f, kCellMax = 20.0f;
inline constexpr float kSpacingMin = 0.1f, kSpacingMax = 2.0f;
inline constexpr float kPullCompMin = 0.0f, kPullCompMax = 1.0f;

// The settings brought into the window's ranges (a value that is not a
// number takes the start value).
PixelArtParams within_ranges(PixelArtParams p);

// "Cross stitch #1A2B3C" for the colour (26, 43, 60).
std::string cross_stitch_name(objects::Rgb colour);

// Generate (editing none) or Update (editing the entry's id). Nothing at all
// happens unless `indices` holds one entry per cell. Otherwise the generator
// is recorded with the parameters, the objects an earlier run of it made are
// removed, and the new ones go to the front of the list, sewn after
// everything else in the order they were built; nothing is selected
// afterwards. Colours are the sewn palette targets in palette order (equal
// targets sewn as one); indices past the palette count as empty cells.
void generate_pixel_art_objects(const PixelArtParams& params, std::optional<std::uint32_t> editing,
                                objects::ObjectList& design);

}  // namespace pixel_art
