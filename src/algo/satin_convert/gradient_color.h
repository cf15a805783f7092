#pragma once
// The color of a fill gradient at a position along it.

#include <span>

#include "model/objects/style.h"

namespace satin_convert {

// Color of the stops at x: black without stops; the first stop's color at
// or before its position (or with one stop); the last stop's color at or
// after its position (and for a NaN x); otherwise the channels are blended
// between the first stop from the second on whose position is >= x and the
// stop before it, rounded half away from zero. Stops are taken in the order
// given, not sorted.
objects::Rgb gradient_color_at(std::span<const objects::GradientStop> stops, float x);

}  // namespace satin_convert
