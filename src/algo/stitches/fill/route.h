#pragma once
// Row routing: a bag of separate rows (polylines of needle positions) made
// into one sewing path. Rows are grouped by the connected part of the region
// they lie in, chained where a straight link stays inside and crosses nothing
// already in the chain, and the chains are sewn nearest first, joined by
// running stitches inside the region or by a jump.

#include <vector>

#include "algo/stitches/edge_index.h"
#include "model/stitches/records.h"

namespace stitches::fill {

// The point where the region test changes between a (passing) and b
// (failing), found by 16 halvings of the segment: inside by the index's fill
// rule and, when margin > 0, clear of every edge by margin.
Vec2 find_boundary_crossing(const edges::EdgeIndex& index, Vec2 a, Vec2 b, float margin);

namespace route {

using Polyline = std::vector<Vec2>;

// Row points come out unflagged; link stitches are marked travel, the first
// point of a chain reached by a jump is marked jump. Rows are chained nearest
// end first; a link is sewn only when it stays inside, crosses nothing sewn
// and is short: a turn between neighbouring rows when it runs along the
// outline, a few stitches when clear of it. Longer links are jumps, so no
// thread piles up along the outline. step (the link stitch
// length) is at least 0.1 mm.
std::vector<Stitch> route_rows(const edges::EdgeIndex& index, const std::vector<Polyline>& rings,
                               std::vector<Polyline> rows, float step);

// A straight link from e to n stays in the region: its inner samples (about
// two per millimetre) are inside or within 0.3 mm of an edge.
bool link_stays_inside(const edges::EdgeIndex& index, Vec2 e, Vec2 n);

// The inner samples of the link from e to n are inside and farther than
// 0.3 mm from every edge: the link does not run along the outline.
bool link_clear_of_outline(const edges::EdgeIndex& index, Vec2 e, Vec2 n);

// Segments e-n and a-b cross properly (touching or collinear ones do not).
bool segments_cross(Vec2 e, Vec2 n, Vec2 a, Vec2 b);

}  // namespace route
}  // namespace stitches::fill
