/*
 * Builds and reshapes row patterns, then lays one row out along a stretch of a line. The first
 * three functions return new patterns and leave their input untouched; pattern_row_offsets turns a
 * pattern into needle positions, taking the row number modulo the row count.
 */
#include "algo/stitches/row_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "algo/stitches/numeric.h"
#include "model/tatami/pattern.h"

namespace stitches {

TatamiPattern scale_row_pattern(const TatamiPattern& pattern, float scale) {
  const float s = scale > 0.1f ? scale : 0.1f;  // NaN takes the limit
  if (std::fabs(s - 1.0f) < 0.000001f) return pattern;
  TatamiPattern out;
  out.name = pattern.name;
  out.width = s * pattern.width;
  out.rows.reserve(pattern.rows.size());
  for (const auto& row : pattern.rows) {
    std::vector<float> scaled;
    scaled.reserve(row.size());
    for (float o : row) scaled.push_back(o * s);
    out.rows.push_back(std::move(scaled));
  }
  tatami::normalize_pattern(out);
  return out;
}

TatamiPattern repeat_pattern_rows(const TatamiPattern& pattern, std::uint32_t repeat) {
  const std::uint32_t r = repeat == 0 ? 1 : std::min<std::uint32_t>(repeat, 20);
  if (r == 1) return pattern;
  TatamiPattern out;
  out.name = pattern.name;
  out.width = pattern.width;
  out.rows.reserve(pattern.rows.size() * r);
  for (const auto& row : pattern.rows) {
    for (std::uint32_t i = 0; i < r; ++i) out.rows.push_back(row);
  }
  return out;
}

TatamiPattern stagger_pattern(float stitch_mm, float fraction, std::uint32_t repeats) {
  const float len = stitch_mm > 0.2f ? stitch_mm : 0.2f;
  const std::uint32_t n = std::clamp<std::uint32_t>(repeats, 1, kMaxStaggerRows);
  TatamiPattern out;
  out.width = len;
  out.rows.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // With length 3 and fraction 0.25, row 3 lands at 2.25. A negative fraction leaves a negative
    // remainder, which the next line lifts by one length: -0.75 becomes 2.25.
    float v = std::fmod((static_cast<float>(i) * fraction) * len, len);
    if (v < 0.0f) v = len + v;
    out.rows.push_back({v});
  }
  // printf rounds the exact binary value, ties to even.
  char buf[64];
  std::snprintf(buf, sizeof buf, "Brick %.1f mm", static_cast<double>(len));
  out.name = buf;
  return out;
}

std::vector<float> pattern_row_offsets(const TatamiPattern& pattern, std::uint64_t row, float start,
                                       float end) {
  std::vector<float> out;
  // The negated comparison also rejects a NaN width, which would otherwise reach the divisions
  // below.
  if (pattern.rows.empty() || !(pattern.width > 0.000001f)) return out;
  const auto& offsets = pattern.rows[row % pattern.rows.size()];
  if (offsets.empty()) return out;
  const float w = pattern.width;
  const std::int64_t k0 = sat_i64(std::floor(start / w));
  const std::int64_t k1 = sat_i64(std::ceil(end / w));
  // Computed in wide arithmetic so that saturated ends cannot overflow.
  const __int128 span = static_cast<__int128>(k1) - k0 + 2;
  // Limits the result to 100001 periods however long the range is; a strongly reversed range still
  // gives one.
  const std::int64_t g = static_cast<std::int64_t>(std::clamp<__int128>(span, 0, 100000));
  out.reserve(static_cast<std::size_t>(g + 1) * offsets.size());
  for (std::int64_t i = 0; i <= g; ++i) {
    // Starts one period before k0. For width 4 over [5, 11], k0 is 1 and k1 is 3, so g is 4 and
    // the bases run 0, 4, 8, 12, 16.
    const __int128 k = static_cast<__int128>(k0) - 1 + i;
    const float base = static_cast<float>(k) * w;
    for (float o : offsets) out.push_back(base + o);
  }
  return out;
}

}  // namespace stitches
