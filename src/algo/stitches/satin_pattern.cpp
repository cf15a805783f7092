/*
 * Turns a pattern's offset list into shifts for needle drops on alternating sides. The list is
 * expanded and centred, emptied if it would move nothing, and then applied one offset at a time by
 * drop_position. Expanded lists have an even length, so each side keeps its own offsets when the
 * list repeats.
 */
#include "algo/stitches/satin_pattern.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stitches::satin_pattern {

std::vector<float> centred_offsets(const SatinPattern& pattern) {
  const std::vector<float>& src = pattern.offsets;
  const std::size_t m = src.size();
  if (m == 0) return {};
  const std::uint32_t r = std::clamp<std::uint32_t>(pattern.repeat, 1, kMaxRepeat);
  std::vector<float> expanded;
  if (pattern.repeat < 2 && m % 2 == 0) {
    expanded = src;
  } else {
    const std::size_t p = m % 2 == 0 ? m / 2 : m;
    const std::size_t len = 2 * static_cast<std::size_t>(r) * p;
    expanded.reserve(len);
    for (std::size_t i = 0; i < len; ++i) {
      // Four offsets with repeat 2 are read as 0, 1, 0, 1, 2, 3, 2, 3; three with repeat 1 as 0,
      // 1, 2, 0, 1, 2.
      const std::size_t idx = (2 * ((i / 2) / r) + (i % 2)) % m;
      expanded.push_back(src[idx] * static_cast<float>(r));
    }
  }
  // NaN stands for "no value seen yet", so a list of nothing but NaN ends in the empty result
  // below.
  float lo = std::numeric_limits<float>::quiet_NaN();
  float hi = std::numeric_limits<float>::quiet_NaN();
  for (float v : expanded) {
    if (std::isnan(v)) continue;
    if (std::isnan(lo) || v < lo) lo = v;
    if (std::isnan(hi) || v > hi) hi = v;
  }
  if (!std::isfinite(lo)) return {};
  const float mid = (lo + hi) / 2.0f;
  for (float& v : expanded) v -= mid;
  return expanded;
}

std::vector<float> active_offsets(const SatinPattern* pattern) {
  if (!pattern) return {};
  std::vector<float> o = centred_offsets(*pattern);
  const bool any = std::any_of(o.begin(), o.end(), [](float v) { return std::fabs(v) >= 0.0001f; });
  if (!any) o.clear();
  return o;
}

bool has_offsets(const SatinPattern& pattern) { return !active_offsets(&pattern).empty(); }

float fade_length(const std::vector<float>& offsets) {
  float m = 0.0f;
  for (float v : offsets) m = std::fmax(m, std::fabs(v));
  return 2.0f * m;
}

float drop_position(float h, float g, float o, float e) {
  if (e > 0.0f) {
    // With h 1, g 10, e 3 and o -1.5 the ramp is 1/3, and the drop lands at 0.5.
    const float ramp = std::clamp(std::min(h, g - h) / e, 0.0f, 1.0f);
    return std::min(g, std::max(0.0f, h + ramp * o));
  }
  return std::min(g, h);
}

}  // namespace stitches::satin_pattern
