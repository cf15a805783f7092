#pragma once
// The last guard on an object's runs before they become its stitches: no
// needle position that is not a finite number, and no sewn stitch longer
// than the style's maximum.

#include <cstddef>
#include <optional>
#include <vector>

#include "model/stitches/records.h"

namespace stitches {

// Stitches of one object that splitting may bring it to (a million stitches
// take a machine many hours; no real object comes near). The driver stops
// adding running pieces past it, the satin column stops splitting its
// stitches, and the guard ends the object where a split would take it past.
// Generators that split nothing stop at their own caps.
inline constexpr std::size_t kMaxObjectStitches = 1000000;

// A stitch longer than the maximum is split into this many equal pieces at
// most; a longer one is not sewn: the needle jumps there instead.
inline constexpr std::size_t kMaxSplitPieces = 4096;

// Drops points with a coordinate that is not finite (a run left empty goes,
// handing its stop and its link state to the run before it), then splits
// every sewn stitch longer than max_mm (when given, finite and above 0.001;
// a stitch within 0.1 % of it counts as within it) into equal pieces: inside
// a run, and from a connected run into the next. A stitch that would need
// more than kMaxSplitPieces pieces, or whose pieces the floats so far from
// the origin cannot keep within the maximum, becomes a jump: the run is cut
// there. A split that would take the object past kMaxObjectStitches ends
// the object there: the rest of its points are not sewn. Returns whether
// anything was dropped, cut or left out.
bool guard_runs(std::vector<Run>& runs, std::optional<float> max_mm);

}  // namespace stitches
