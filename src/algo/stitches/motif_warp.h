#pragma once
// Motif warping: a motif is drawn in its own rectangle (x along, y across);
// a frame carries it into one stretch of a column between two rails, so
// that its lines bend, stretch and narrow with the column. The local
// derivative of the mapping carries directions, widths and curve handles.

#include <optional>
#include <utility>
#include <vector>

#include "model/objects/path.h"

namespace stitches::motif {

using objects::Vec2;

// The column a motif is laid along: matching points on both rails at
// ascending column coordinates (stations).
struct MotifColumn {
  std::vector<Vec2> rail_a;
  std::vector<Vec2> rail_b;
  std::vector<float> stations;
  float total = 0.0f;
};

// The placement of one copy: column coordinates start .. start + length.
// The column must have at least two stations.
struct MotifFrame {
  const MotifColumn& column;
  float start = 0.0f;
  float length = 0.0f;
  float motif_length = 0.0f;
  float motif_width = 0.0f;
  bool flip = false;

  // The design point of motif point p; points outside the motif's rectangle
  // extend the column straight on.
  Vec2 map_point(Vec2 p) const;
  // The mapping's derivative at p by central differences: the images of
  // the motif's x and y directions.
  std::pair<Vec2, Vec2> jacobian(Vec2 p) const;
  // A needle-direction angle (degrees) at p carried into design space;
  // unchanged where the mapping flattens the direction to nothing.
  std::optional<float> map_angle(Vec2 p, std::optional<float> angle_deg) const;
  // The difference step of the derivative.
  float step() const;
};

// A subpath carried into design space, segment i cut into counts[i] equal
// parameter pieces (a missing or 0 count is 1); node modes, node properties
// and meta nodes follow the pieces.
objects::Subpath warp_subpath(const objects::Subpath& path, const std::vector<std::uint32_t>& counts,
                              const MotifFrame& frame);

}  // namespace stitches::motif
