#pragma once
// Reduces the pixel-art picture to thread colours: the palette and the cell
// indices are rebuilt from the picture, keeping the thread and skip choices
// of every colour that survives.

#include "model/pixel_art/state.h"

namespace pixel_art {

// Rebuilds `palette` and `indices` from `art` (nothing without one). The
// colour limit is `max_colors`, raised to the picture's colour count (at
// most 64) after a hand edit, and at least 1; the raised limit stays. Each
// painted cell takes the nearest palette colour (ties to the lower index).
// Marks the result texture for rebuilding.
void requantize(PixelArtState& state);

// Whether the Stitch step needs a requantisation this frame.
bool requantize_due(const PixelArtState& state);

}  // namespace pixel_art
