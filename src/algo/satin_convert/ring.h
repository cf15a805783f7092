#pragma once
// Boundary loops of a section walked by arc length: the point at a position
// (positions wrap around the perimeter), the nearest position to a point,
// the polyline between two positions and how far it bulges from its chord.

#include <optional>
#include <utility>
#include <vector>

#include "algo/satin_convert/records.h"

namespace satin_convert::ring {

// The points of a ring between two arc positions with the position of each.
struct RingPiece {
  std::vector<Vec2> points;
  std::vector<float> positions;
};

struct Ring {
  std::vector<Vec2> points;       // n >= 3
  std::vector<float> cumulative;  // n + 1 entries, the closing edge included
  float perimeter = 0.0f;         // > 1e-4

  // None for fewer than 3 points or a perimeter of 1e-4 mm or less.
  static std::optional<Ring> from_polygon(const Polygon& polygon);

  Vec2 point_at(float s) const;
  // (position, distance) of the ring point nearest to p; lower edge wins ties.
  std::pair<float, float> closest_position(Vec2 p) const;
  std::vector<Vec2> piece_points(float a, float b) const;
  RingPiece piece(float a, float b) const;
  float piece_deviation(float a, float b) const;

 private:
  // (segment index, position wrapped into [0, perimeter)).
  std::pair<std::size_t, float> segment_of(float s) const;
};

// The rings of a section's polygons, in order (polygons giving none skipped).
std::vector<Ring> rings_of_section(const std::vector<Polygon>& polygons);

}  // namespace satin_convert::ring
