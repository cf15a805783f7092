/*
 * Flattens a rail into its nodes, orders floats by their bit patterns so that sorting stays well
 * defined even with NaN, and normalises vectors without letting a bad length through.
 */
#include "algo/satin_convert/records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace satin_convert {

std::vector<Vec2> rail_nodes(const objects::Subpath& rail) {
  std::vector<Vec2> out;
  if (rail.segments.empty()) return out;
  out.reserve(rail.segments.size() + 1);
  out.push_back(rail.segments.front().p0);
  for (const auto& s : rail.segments) out.push_back(s.p3);
  return out;
}

namespace {
// A key whose signed integer order is the IEEE-754 total order.
std::int32_t total_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  // Negative floats have bits that grow with magnitude, so flipping all but the sign reverses
  // them: -0 becomes -1, just below +0 at 0.
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7fffffff) : bits;
}
}  // namespace

bool total_order_less(float a, float b) { return total_key(a) < total_key(b); }

void sort_total_order(std::vector<float>& values) {
  std::stable_sort(values.begin(), values.end(), total_order_less);
}

Vec2 unit_or_zero(Vec2 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  const float inv = 1.0f / len;
  // A zero vector gives infinity and an overflowing length gives 0; both are refused, as is NaN.
  if (!(std::isfinite(inv) && inv > 0.0f)) return {0.0f, 0.0f};
  return {v.x * inv, v.y * inv};
}

}  // namespace satin_convert
