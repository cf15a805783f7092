#include "algo/stitches/fill/rings.h"

#include <algorithm>
#include <cmath>

namespace stitches::fill {

namespace {

using objects::Vec2;

bool has_three_distinct_points(const std::vector<Vec2>& ring) {
  if (ring.size() < 3) return false;
  const Vec2 a = ring.front();
  std::size_t i = 1;
  while (i < ring.size() && ring[i] == a) ++i;
  if (i == ring.size()) return false;
  const Vec2 b = ring[i];
  return std::any_of(ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end(),
                     [&](Vec2 p) { return !(p == a) && !(p == b); });
}

// The shoelace area, summed in double about the first point so that far
// placements keep their precision.
double ring_area(const std::vector<Vec2>& ring) {
  const double ox = ring.front().x, oy = ring.front().y;
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 p = ring[i];
    const Vec2 q = ring[(i + 1) % ring.size()];
    twice += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
  }
  return std::fabs(twice) * 0.5;
}

}  // namespace

std::vector<std::vector<Vec2>> sewable_rings(std::vector<std::vector<Vec2>> rings) {
  std::erase_if(rings, [](const std::vector<Vec2>& ring) {
    return !has_three_distinct_points(ring) || !(ring_area(ring) >= kMinRingArea);
  });
  return rings;
}

}  // namespace stitches::fill
