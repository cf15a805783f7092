/*
 * Answers repeated nearest-point queries while pieces are being taken away. The constructor
 * arranges point indices into an implicit tree that splits by x and y in turn, and records a
 * bounding box and a live count per range. nearest walks that tree and skips ranges that are used
 * up or too far off; take_piece marks a piece's points and lowers the counts on the path to each.
 * The tree's shape and boxes stay fixed after construction, so only the marks and counts change.
 */
#include "algo/cross_stitch/nearest.h"

#include <algorithm>
#include <numeric>

namespace cross_stitch {

namespace {

using Wide = unsigned __int128;

// Squared distance from q to the nearest point of [lo, hi], along one axis.
Wide gap2(std::int64_t q, std::int64_t lo, std::int64_t hi) {
  // Zero inside the range; for q = 12 and [3, 10] the gap is 2 and the result 4.
  const std::int64_t g = q < lo ? lo - q : (q > hi ? q - hi : 0);
  const auto u = static_cast<std::uint64_t>(g);
  // Widened before multiplying, since a gap of 2^32 or more would overflow a 64-bit square.
  return static_cast<Wide>(u) * u;
}

Wide distance2(LatticePoint p, std::int64_t x, std::int64_t y) { return gap2(x, p.x, p.x) + gap2(y, p.y, p.y); }

}  // namespace

NearestStarts::NearestStarts(std::vector<StartPoint> points)
    : points_(std::move(points)),
      order_(points_.size()),
      position_(points_.size()),
      box_(points_.size()),
      left_(points_.size(), 0),
      taken_(points_.size(), 0),
      by_piece_(points_.size()) {
  std::iota(order_.begin(), order_.end(), std::uint32_t{0});
  build(0, order_.size(), true);
  // Inverts order_, so it has to wait until build has finished moving the indices.
  for (std::size_t i = 0; i < order_.size(); ++i) position_[order_[i]] = static_cast<std::uint32_t>(i);
  std::iota(by_piece_.begin(), by_piece_.end(), std::uint32_t{0});
  std::stable_sort(by_piece_.begin(), by_piece_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return points_[a].piece < points_[b].piece; });
}

// Halves are split on the other axis in turn, and search must alternate the same way. A range of 5
// has its split at 2, with halves [0, 2) and [3, 5).
void NearestStarts::build(std::size_t lo, std::size_t hi, bool by_x) {
  if (lo >= hi) return;
  const std::size_t mid = lo + (hi - lo) / 2;
  auto coord = [&](std::uint32_t i) { return by_x ? points_[i].point.x : points_[i].point.y; };
  std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(lo), order_.begin() + static_cast<std::ptrdiff_t>(mid),
                   order_.begin() + static_cast<std::ptrdiff_t>(hi), [&](std::uint32_t a, std::uint32_t b) {
                     // The index settles equal coordinates, giving a strict order; points level
                     // with the split may therefore lie on either side of it.
                     return coord(a) != coord(b) ? coord(a) < coord(b) : a < b;
                   });
  Box b{points_[order_[lo]].point.x, points_[order_[lo]].point.y, points_[order_[lo]].point.x,
        points_[order_[lo]].point.y};
  for (std::size_t k = lo; k < hi; ++k) {
    const LatticePoint p = points_[order_[k]].point;
    b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  }
  // The box also covers points taken later, so it may be larger than needed, yet its distance
  // never exceeds that of a point still left.
  box_[mid] = b;
  left_[mid] = static_cast<std::uint32_t>(hi - lo);
  build(lo, mid, !by_x);
  build(mid + 1, hi, !by_x);
}

std::optional<std::size_t> NearestStarts::nearest(std::int64_t x, std::int64_t y) const {
  std::optional<std::size_t> best;
  Wide best_d = 0;
  search(0, order_.size(), true, x, y, best, best_d);
  return best;
}

void NearestStarts::search(std::size_t lo, std::size_t hi, bool by_x, std::int64_t x, std::int64_t y,
                           std::optional<std::size_t>& best, Wide& best_d) const {
  if (lo >= hi) return;
  const std::size_t mid = lo + (hi - lo) / 2;
  if (left_[mid] == 0) return;
  const Box& b = box_[mid];
  // Points at the same distance as the best may still win on their index,
  // so only a subtree strictly farther is passed over.
  if (best && gap2(x, b.x0, b.x1) + gap2(y, b.y0, b.y1) > best_d) return;
  const std::uint32_t i = order_[mid];
  // A taken point is no candidate but still divides its range, so the descent goes on past it.
  if (!taken_[i]) {
    const Wide d = distance2(points_[i].point, x, y);
    if (!best || d < best_d || (d == best_d && i < *best)) {
      best = i;
      best_d = d;
    }
  }
  const std::int64_t split = by_x ? points_[i].point.x : points_[i].point.y;
  // The half on the query's side goes first to find a close point early and prune more; the order
  // affects the cost, not the answer.
  const bool lower_first = (by_x ? x : y) <= split;
  if (lower_first) {
    search(lo, mid, !by_x, x, y, best, best_d);
    search(mid + 1, hi, !by_x, x, y, best, best_d);
  } else {
    search(mid + 1, hi, !by_x, x, y, best, best_d);
    search(lo, mid, !by_x, x, y, best, best_d);
  }
}

// Follows the same midpoints as build down to the position, lowering each enclosing range's count.
// It must run once per point, as the counts are unsigned and would wrap.
void NearestStarts::remove(std::size_t position) {
  std::size_t lo = 0, hi = order_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    --left_[mid];
    if (position == mid) return;
    if (position < mid) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
}

// by_piece_ is sorted by piece, so a binary search finds the first of its points and the rest
// follow. An unknown piece changes nothing.
void NearestStarts::take_piece(std::uint32_t piece) {
  auto first = std::lower_bound(by_piece_.begin(), by_piece_.end(), piece,
                                [&](std::uint32_t i, std::uint32_t p) { return points_[i].piece < p; });
  for (; first != by_piece_.end() && points_[*first].piece == piece; ++first) {
    // Makes a repeated call for the same piece harmless to the counts.
    if (taken_[*first]) continue;
    taken_[*first] = 1;
    remove(position_[*first]);
  }
}

}  // namespace cross_stitch
