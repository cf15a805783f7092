#pragma once
// Guards every line generator applies to its output: no stitch longer than
// the style's maximum, no stitch with a coordinate that is not a number.

#include <cstddef>
#include <vector>

#include "model/stitches/records.h"

namespace stitches {

// Splits every sewn stitch longer than max_mm into equal pieces; with
// `staggered`, the stitch that ends at an odd entry is split at half-piece
// offsets so that the splits of neighbouring stitches do not line up. A
// jump stitch is never split. Inserted points take the travel flag of the
// stitch they split. The output never grows past `budget` stitches by
// splitting.
std::vector<Stitch> split_long_stitches(const std::vector<Stitch>& stitches, float max_mm,
                                        bool staggered, std::size_t budget);

// Removes stitches whose coordinates are not finite.
void drop_non_finite(std::vector<Stitch>& stitches);

}  // namespace stitches
