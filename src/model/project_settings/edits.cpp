/*
 * Turns tie and trim settings into what a dialog can show, using the pattern table and unit shapes
 * of the settings module. Nothing is kept between calls, and pick_pattern alone writes to its
 * argument.
 */
#include "model/project_settings/edits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace project_settings {

void pick_pattern(TieSettings& ties, TiePattern pattern) {
  if (pattern == ties.pattern) return;
  // Must run before the pattern is overwritten, as the old default is looked up through it. From
  // BackAndForth to Star, 0.4 becomes 0.3, while 0.5 stays.
  if (std::fabs(ties.scale_mm - default_size_mm(ties.pattern)) < 0.0001f) ties.scale_mm = default_size_mm(pattern);
  ties.pattern = pattern;
}

std::string trim_rule_summary(const TrimSettings& trim) {
  switch (trim.after) {
    case TrimAfter::Always: return "Every object is cut off from the next one.";
    case TrimAfter::Never: return "Never cut between objects. Gaps inside one, and colour changes, still cut.";
    case TrimAfter::Auto: break;
  }
  // The negated test also sends a NaN length here, along with zero and negative ones.
  if (!(trim.jump_mm > std::numeric_limits<float>::epsilon())) return "Every jump is cut.";
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", static_cast<double>(trim.jump_mm));
  return std::string("Jumps up to ") + number + "mm are carried, not cut.";
}

TiePreview tie_preview(TiePattern pattern, std::uint64_t repeats, float x0, float y0, float x1, float y1) {
  const auto shape = unit_shape(pattern);
  float a = 0.0f, b = 0.0f, e = 0.5f;
  for (const objects::Vec2& p : shape) {
    a = std::min(a, p.x);
    b = std::max(b, p.x);
    e = std::max(e, std::fabs(p.y));
  }
  // The tighter axis decides. BackAndForth in a 56 by 19 strip: min(48 / 2.4, 11 / 1.1) = 10.
  float k = std::min((x1 - x0 - 8.0f) / (b - a + 1.4f), (y1 - y0 - 8.0f) / (2.2f * e));
  k = std::max(k, 1.0f);
  const float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
  TiePreview out;
  out.scale = k;
  out.start = {cx - (a + b) / 2.0f * k, cy};
  // The cap of 64 bounds the allocation whatever repeat count is stored.
  const std::uint64_t times = std::clamp<std::uint64_t>(repeats, 1, 64);
  out.points.reserve(times * shape.size());
  for (std::uint64_t r = 0; r < times; ++r)
    for (const objects::Vec2& p : shape) out.points.push_back({out.start.x + p.x * k, out.start.y - p.y * k});
  return out;
}

}  // namespace project_settings
