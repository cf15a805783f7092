#pragma once
// The meander tile record and its normal form.

#include "model/objects/style.h"

namespace meander_pattern {

using SavedMeanderPattern = objects::MeanderPattern;
using SavedPatternNode = objects::PatternNode;

// Brings a tile into normal form in place: every node and its present
// handles move so that the first node lies on the origin, every jump flag is
// cleared, and the last node (with its handles) moves vertically onto y = 0;
// row_pitch_mm stays when finite and above 0.5, else becomes 0.5; row_shift
// is wrapped into [0, 1) (0 when not finite). The name is kept.
void normalize_pattern(SavedMeanderPattern& pattern);

}  // namespace meander_pattern
