/*
 * Measures a loop once into running edge lengths, then works in arc positions along it. segment_of
 * wraps a position and finds its edge, point_at interpolates there, and piece_points walks the
 * corners between two positions; piece and piece_deviation build on that polyline. The queries
 * need a ring made by from_polygon, because they rely on its positive perimeter and its extra
 * closing entry in cumulative.
 */
#include "algo/satin_convert/ring.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace satin_convert::ring {

std::optional<Ring> Ring::from_polygon(const Polygon& polygon) {
  if (polygon.size() < 3) return std::nullopt;
  Ring r;
  r.points = polygon;
  const std::size_t n = polygon.size();
  r.cumulative.assign(n + 1, 0.0f);
  for (std::size_t i = 0; i < n; ++i)
    r.cumulative[i + 1] = r.cumulative[i] + geom::distance(polygon[(i + 1) % n], polygon[i]);
  r.perimeter = r.cumulative[n];
  if (!(r.perimeter > 1e-4f) || !std::isfinite(r.perimeter)) return std::nullopt;
  return r;
}

std::pair<std::size_t, float> Ring::segment_of(float s) const {
  float w = std::fmod(s, perimeter);
  // fmod keeps the sign of s: with a perimeter of 10, s = -3 gives -3 and becomes 7.
  if (w < 0.0f) w += std::abs(perimeter);
  if (!std::isfinite(w)) w = 0.0f;
  // Largest k with c[k] <= w in the total order: the last of equal entries.
  const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), w, total_order_less);
  std::size_t k = it == cumulative.begin() ? 0 : static_cast<std::size_t>(it - cumulative.begin()) - 1;
  // A tiny negative s can round up to the full perimeter and select the closing entry; the limit
  // keeps k + 1 inside cumulative.
  k = std::min(k, points.size() - 1);
  return {k, w};
}

Vec2 Ring::point_at(float s) const {
  const auto [k, w] = segment_of(s);
  const float len = cumulative[k + 1] - cumulative[k];
  const float t = len > 1e-9f ? (w - cumulative[k]) / len : 0.0f;
  return points[k] * (1.0f - t) + points[(k + 1) % points.size()] * t;
}

std::pair<float, float> Ring::closest_position(Vec2 p) const {
  float best = std::numeric_limits<float>::infinity();
  float pos = 0.0f;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = points[i], d = points[(i + 1) % n] - a;
    const float l2 = geom::dot(d, d);
    const float t = l2 <= 1e-12f ? 0.0f : std::clamp(geom::dot(p - a, d) / l2, 0.0f, 1.0f);
    const float dist = geom::distance(p, a + d * t);
    if (dist < best) {
      best = dist;
      pos = cumulative[i] + t * (cumulative[i + 1] - cumulative[i]);
    }
  }
  return {pos, best};
}

std::vector<Vec2> Ring::piece_points(float a, float b) const {
  std::vector<Vec2> out{point_at(a)};
  if (!(std::abs(b - a) >= 1e-6f)) {
    out.push_back(point_at(b));
    return out;
  }
  const float f = std::abs(b - a);
  const bool forward = a < b;
  const std::size_t n = points.size();
  auto [k, w] = segment_of(a);
  // o is the distance from a to the next corner in walking direction, u that of the last corner
  // added. On a 10 by 10 square, a = 35 and b = 45 give o = 5, so the corner at 40 is added; then
  // o = 15 passes f = 10 and the walk ends.
  float o = forward ? cumulative[k + 1] - w : w - cumulative[k];
  float u = 0.0f;
  for (std::size_t visited = 0; visited < n && o < f - 1e-6f; ++visited) {
    // Skips a corner that coincides with a or with the previous corner, so zero-length edges add
    // no duplicates.
    if (o > u + 1e-6f) {
      out.push_back(point_at(forward ? a + o : a - o));
      u = o;
    }
    k = forward ? (k + 1) % n : (k + n - 1) % n;
    o += cumulative[k + 1] - cumulative[k];
  }
  out.push_back(point_at(b));
  return out;
}

RingPiece Ring::piece(float a, float b) const {
  RingPiece piece;
  piece.points = piece_points(a, b);
  float run = 0.0f;
  for (std::size_t i = 0; i < piece.points.size(); ++i) {
    if (i > 0) run += geom::distance(piece.points[i], piece.points[i - 1]);
    piece.positions.push_back(b >= a ? a + run : a - run);
  }
  // The summed lengths drift by rounding, so both ends are set to the exact, unwrapped arguments.
  piece.positions.front() = a;
  piece.positions.back() = b;
  return piece;
}

float Ring::piece_deviation(float a, float b) const {
  const std::vector<Vec2> pts = piece_points(a, b);
  if (pts.size() <= 2) return 0.0f;
  const Vec2 f = pts.front(), h = pts.back() - f;
  const float hl = std::sqrt(geom::dot(h, h));
  float dev = 0.0f;
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    // When the ends coincide, as after a full lap, the chord has no direction to divide by, so the
    // distance from the start is used.
    const float d = hl < 1e-6f ? geom::distance(pts[i], f) : std::abs(geom::cross(pts[i] - f, h)) / hl;
    dev = std::max(dev, d);
  }
  return dev;
}

std::vector<Ring> rings_of_section(const std::vector<Polygon>& polygons) {
  std::vector<Ring> rings;
  for (const Polygon& p : polygons)
    if (auto r = Ring::from_polygon(p)) rings.push_back(std::move(*r));
  return rings;
}

}  // namespace satin_convert::ring
