#pragma once
// Satin needle patterns: offsets (in spacings) that move the needle drops of
// a zigzag or satin column along the column, repeating in pairs (one offset
// per side), centred on the middle of their range and faded in and out at
// the ends of a run.

#include <cstdint>
#include <vector>

#include "model/objects/style.h"

namespace stitches::satin_pattern {

// Pairs are never repeated more often than this: a hostile repeat count
// cannot blow up the expanded list.
inline constexpr std::uint32_t kMaxRepeat = 64;

// The expanded and centred offsets: each pair serves `repeat` rungs (0 counts
// as 1) with its offsets multiplied by the repeat; an odd list runs through
// twice to form whole pairs. Empty for an empty list or when the smallest
// value is not finite.
std::vector<float> centred_offsets(const SatinPattern& pattern);

// The centred offsets of a pattern that takes effect, or an empty list when
// it counts as absent (no offset of magnitude 0.0001 or more).
std::vector<float> active_offsets(const SatinPattern* pattern);

// Whether the pattern moves any needle drop off the column's edge line (a
// centred offset of magnitude 0.0001 or more).
bool has_offsets(const SatinPattern& pattern);

// The fade length of a centred list: twice its largest magnitude.
float fade_length(const std::vector<float>& offsets);

// Where a drop with nominal position h (in spacings, the run ending at g)
// lands with the offset o: faded in over the first e spacings and out over
// the last e, and kept inside [0, g].
float drop_position(float h, float g, float o, float e);

}  // namespace stitches::satin_pattern
