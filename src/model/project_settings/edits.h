#pragma once
// What the project settings dialog computes: the pattern switch that
// carries a default tie size along, the one-line description of the trim
// rule, and the tie preview's polyline.

#include <string>
#include <vector>

#include "model/project_settings/settings.h"

namespace project_settings {

// Switches to `pattern`: when the size is still the current pattern's
// default (within 0.0001 mm), it becomes the new pattern's default; a size
// the user changed is kept. Picking the current pattern changes nothing.
void pick_pattern(TieSettings& ties, TiePattern pattern);

// "Every jump is cut.", "Jumps up to 3.0mm are carried, not cut." and the
// fixed sentences of Always and Never.
std::string trim_rule_summary(const TrimSettings& trim);

// The preview of a tie in a strip from (x0, y0) to (x1, y1): the start point
// and the points the pattern line runs through, the shape drawn
// max(repeats, 1) times, centred horizontally, y up, at least 1 point per
// unit.
struct TiePreview {
  objects::Vec2 start;
  std::vector<objects::Vec2> points;
  float scale = 1.0f;
};
TiePreview tie_preview(TiePattern pattern, std::uint64_t repeats, float x0, float y0, float x1, float y1);

}  // namespace project_settings
