#pragma once
// Whether segments meet: one sweep of a vertical line across the plane that
// keeps the segments it cuts in their order from bottom to top and tests
// only segments that become neighbours in that order. It stops at the first
// meeting it finds, so a set of n segments costs O(n log n) whether it has
// no crossing or millions of them.
//
// Points are first put on an integer grid of 2^29 steps across the larger
// side of their box (a hundred-millionth of a 50 mm shape), on which every
// test is exact: no two tests can disagree about which side of a segment a
// point lies, whatever the input.

#include <span>
#include <vector>

#include "geom/vec2.h"

namespace geom {

struct Segment {
  Vec2 a;
  Vec2 b;
};

// Whether two of the closed segments share a point: a crossing, an end on
// another segment, an end shared, or a stretch of one line run twice. A
// segment whose ends are equal is a point on whatever passes through it.
// A set with a coordinate that is not finite counts as meeting (nothing
// about it can be told).
bool segments_meet(std::span<const Segment> segments);

// Whether the closed ring (edge k from point k to point k + 1, the last
// point back to the first) meets itself: two edges that are not neighbours
// share a point, two neighbours share more than the corner between them,
// or the ring passes through one point twice. Repeated points in a row are
// one corner. A ring with fewer than three distinct corners, or with a
// coordinate that is not finite, meets itself. A convex ring that goes
// round once is told in one pass, without the sweep.
bool ring_meets_itself(std::span<const Vec2> ring);

// Whether any of the closed rings meets itself (as ring_meets_itself has
// it) or another ring: an edge of one shares a point with an edge of
// another, or a point lies on two rings.
bool rings_meet(std::span<const std::vector<Vec2>> rings);

}  // namespace geom
