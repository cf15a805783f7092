#pragma once
// How the tatami pattern picker lists its patterns.

namespace swatch_picker {

struct PatternView {
  bool grid = false;  // a grid of swatches rather than a list
  bool operator==(const PatternView&) const = default;
};

}  // namespace swatch_picker
