#pragma once
// Stitch treatments for machine output: the tiny-stitch filter.

#include <vector>

#include "model/stitches/records.h"

namespace stitches::ties {

// Drops sewn stitches shorter than min_mm, merging each into the next one.
// The list is cut into pieces at every jump stitch after the first; pieces of
// one or two stitches, piece starts and ends, and stop-flagged stitches are
// never removed. Fewer than two stitches or min_mm <= 0 return a copy.
std::vector<Stitch> filter_short_stitches(const std::vector<Stitch>& stitches, float min_mm);

}  // namespace stitches::ties
