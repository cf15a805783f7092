#pragma once
// Normal form of a tatami row pattern.

#include "model/objects/style.h"

namespace tatami {

// Brings a row pattern into normal form in place: width at least 0.2 (a NaN
// width becomes 0.2); every offset wrapped into [0, width); each row sorted
// ascending, an offset less than 0.001 above the last kept one dropped, and
// the last offset dropped when it lies within 0.001 of the first plus the
// width; offsets that are not numbers dropped; empty rows removed; a pattern
// left without rows gets the single row {0}. The name is kept.
void normalize_pattern(objects::TatamiPattern& pattern);

}  // namespace tatami
