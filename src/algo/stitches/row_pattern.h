#pragma once
// Row patterns: where the needle falls along a family of parallel rows. Each
// pattern row is a list of offsets that repeats with the pattern's width;
// consecutive rows take consecutive pattern rows, wrapping around. Used by
// the parallel fill and the wide run.

#include <cstdint>
#include <vector>

#include "model/objects/style.h"

namespace stitches {

using objects::TatamiPattern;

// Stagger patterns never get more rows than this; no caller reads further.
inline constexpr std::uint32_t kMaxStaggerRows = 64;

// The pattern at another size: scale at least 0.1 (NaN gives 0.1); a scale
// within 1e-6 of 1 returns the pattern as stored, otherwise offsets and width
// are scaled and the result is normalised.
TatamiPattern scale_row_pattern(const TatamiPattern& pattern, float scale);

// Every row repeated `repeat` times in a row (0 counts as 1, at most 20).
TatamiPattern repeat_pattern_rows(const TatamiPattern& pattern, std::uint32_t repeat);

// One single-offset row per repeat (0 counts as 1, at most kMaxStaggerRows),
// row i shifted by i * fraction stitch lengths (wrapped into the stitch
// length); width = the stitch length (at least 0.2), named "Brick <L> mm".
TatamiPattern stagger_pattern(float stitch_mm, float fraction, std::uint32_t repeats);

// The offsets of pattern row `row` (modulo the row count) tiled with the
// width over [start, end], one extra period on each side, not clipped.
std::vector<float> pattern_row_offsets(const TatamiPattern& pattern, std::uint64_t row, float start,
                                       float end);

}  // namespace stitches
