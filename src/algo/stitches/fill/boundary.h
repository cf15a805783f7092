#pragma once
// A shape's outline as a searchable structure, and travel along it: the one
// way the fills and the driver's travel move the needle around a shape's edge
// instead of across it.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/objects/path.h"

namespace stitches::edges {
struct EdgeIndex;
}

namespace stitches::fill::boundary {

using objects::Vec2;

struct Box {
  float min_x, min_y, max_x, max_y;
};

// Distance from q to a box (0 inside it).
float box_distance(const Box& b, Vec2 q);

// The box of every point of the rings; without points an empty box (its
// minimum above its maximum: +infinity and -infinity).
Box rings_box(const std::vector<std::vector<Vec2>>& rings);

// One closed ring: edge k runs from point k to point (k + 1) mod n.
struct BoundaryRing {
  std::vector<float> arc;   // n + 1 cumulative lengths; arc[n] is the perimeter
  std::vector<Box> boxes;   // one per 32 consecutive edges
  // The boxes as the leaves of a complete binary tree, each inner node the
  // union of its two children (node 1 the root, leaves from tree.size() / 2),
  // so that a nearest-point search visits only the few boxes that can hold
  // the answer.
  std::vector<Box> tree;
  std::vector<Vec2> points; // the ring's points (a copy of the input ring)
  Box bounds;
  // The side of the ring the shape lies on, looking along the ring's point
  // order: +1 left, -1 right, 0 not known (no shape given, or both sides or
  // neither side of the ring are inside).
  int region_side = 0;

  struct Candidate {
    Vec2 point;
    float dist2;
    float arc;
  };

  // The nearest point of the outline to q and its arc position.
  std::pair<float, Vec2> nearest(Vec2 q) const;
  // The same, when some point of the outline lies within `limit` of q
  // (give or take a hair for rounding); none when none lies so near.
  std::optional<std::pair<float, Vec2>> nearest_within(Vec2 q, float limit) const;
  // The point of edge a (from point a to the next) nearest to q.
  Candidate nearest_on_edge(std::size_t a, Vec2 q) const;
  // Updates best with any point of box g's edges strictly nearer to q.
  void nearest_in_box(std::size_t g, Vec2 q, Candidate& best) const;
  // The point at arc position s.
  Vec2 point_at(float s) const;
  float perimeter() const { return arc.back(); }
};

inline constexpr float kCornerTolerance = 0.05f;

struct BoundaryRoute {
  Vec2 near_from;
  std::vector<Vec2> points;  // strictly between the two projections
  Vec2 near_to;
};

// The rings' bounds sorted into square cells, so that the rings near a
// point are found without looking at every ring (made for shapes of many
// rings, such as lettering).
struct RingCells {
  bool built = false;
  float x0 = 0.0f, y0 = 0.0f, inv_size = 1.0f;
  std::uint32_t columns = 0, rows = 0;
  std::vector<std::uint32_t> starts, ids;  // per cell, the rings whose bounds touch it
  std::vector<std::uint32_t> wide;         // rings whose bounds cover many cells
  std::vector<Box> boxes;                   // each ring's bounds
  float small_reach = 0.0f;                 // the longest diagonal of the other rings' bounds

  // Boxes whose minimum lies beyond their maximum (no ring) are left out.
  static RingCells build(const std::vector<Box>& boxes);
  // Every ring whose bounds come within r of q (and every wide ring), each
  // once, in list order.
  void near(Vec2 q, float r, std::vector<std::size_t>& out) const;
  // Every ring whose bounds lie within a summed distance `reach` of a and of
  // b (their distance to a plus their distance to b), each once, in list
  // order. The cells searched are those
  // of the ellipse about a and b that such a ring can touch, row by row, so
  // that two far points cost the band of cells between them, not the disc.
  void near_both(Vec2 a, Vec2 b, float reach, std::vector<std::size_t>& out) const;
};

struct Boundary {
  std::vector<BoundaryRing> rings;
  RingCells cells;
  // Tells one built outline from another (0: not built), so that a way
  // along it may reuse the ring chosen for the same two points just before.
  std::uint64_t serial = 0;
  // With the shape's edge index (built from the same rings), each ring
  // learns which of its sides the shape lies on.
  static Boundary build(const std::vector<std::vector<Vec2>>& rings,
                        const edges::EdgeIndex* shape = nullptr);
};

// The shorter way along the ring nearest to both points, in steps of at most
// max_step (at least 0.1). Unless `always` is set, a way that is not clearly
// the shorter one or is more than twice the straight distance is refused.
// Where the ring turns away from the shape between two steps (an inward
// corner of an outline, the bulge of a hole), the ring's own corner points
// are added, so that no stitch of the route strays more than
// kCornerTolerance outside the shape; on a ring whose shape side is not
// known, corners on either side count.
// With max_points below kMaxRoutePoints, a way that needs more steps is
// refused before any of them is computed, so that a caller with a stitch
// budget pays for no more points than it can sew; without it a route stops
// at kMaxRoutePoints points.
// With `hug` set, the ring's corners on the other side are kept as well, so
// that the route follows the ring itself and cuts no corner through the
// shape (a route meant to lie under the ends of rows already sewn).
inline constexpr std::size_t kMaxRoutePoints = std::size_t{1} << 20;
std::optional<BoundaryRoute> travel_along_boundary(const Boundary& boundary, Vec2 from, Vec2 to,
                                                   float max_step, bool always,
                                                   std::size_t max_points = kMaxRoutePoints,
                                                   bool hug = false);

}  // namespace stitches::fill::boundary
