#pragma once
// Float-to-integer conversions with the engine's rules: a float converted to
// an integer saturates at the type's range and becomes 0 when it is not a
// number.

#include <cmath>
#include <cstdint>
#include <limits>

namespace stitches {

// Truncates toward zero, saturating; NaN gives 0.
inline std::int64_t sat_i64(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720e18f) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2233720e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Truncates toward zero, saturating at 0 and 2^32 - 1; NaN gives 0.
inline std::uint32_t sat_u32(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace stitches
