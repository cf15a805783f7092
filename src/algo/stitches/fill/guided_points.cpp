#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

// Where a guided fill starts and ends: the rows or rings the start and end
// points pick, and the order a nest's rings are sewn in so that the ring
// picked by a point is the first or the last sewn.

namespace stitches::fill::guided::detail {

namespace {

// The nest and ring holding `piece`.
void place_in_nests(const std::vector<Nest>& nests, PointRow& pick) {
  for (std::size_t k = 0; k < nests.size(); ++k)
    for (std::size_t r = 0; r < nests[k].size(); ++r)
      if (std::find(nests[k][r].begin(), nests[k][r].end(), pick.piece) != nests[k][r].end()) {
        pick.nest = k;
        pick.ring = r;
        return;
      }
}

}  // namespace

PointRows pick_point_rows(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& unit_of,
                          const std::vector<Nest>& nests, const Hints& hints) {
  PointRows picked;
  if (rows.empty()) return picked;
  // The piece nearest to p among those `allowed` (the first on ties).
  auto nearest = [&](Vec2 p, auto&& allowed) -> std::optional<std::size_t> {
    std::optional<std::size_t> best;
    float d = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].points.empty() || !allowed(i)) continue;
      const float q = nearest_on(rows[i], p).distance;
      if (!best || q < d) {
        best = i;
        d = q;
      }
    }
    return best;
  };
  if (hints.start)
    if (const auto i = nearest(*hints.start, [](std::size_t) { return true; })) {
      picked.start = PointRow{*i, std::nullopt, 0};
      place_in_nests(nests, *picked.start);
    }
  if (hints.end) {
    // Where the start point picked the row (or ring) first, the end point
    // takes the nearest other one: both cannot be sewn first and last.
    auto other = [&](std::size_t i) {
      if (!picked.start) return true;
      const PointRow& s = *picked.start;
      if (unit_of[i] == unit_of[s.piece]) return false;
      if (!s.nest) return true;
      const auto& ring = nests[*s.nest][s.ring];
      return std::find(ring.begin(), ring.end(), i) == ring.end();
    };
    std::optional<std::size_t> i = nearest(*hints.end, other);
    if (!i) i = nearest(*hints.end, [](std::size_t) { return true; });
    if (i) {
      picked.end = PointRow{*i, std::nullopt, 0};
      place_in_nests(nests, *picked.end);
    }
  }
  return picked;
}

std::vector<std::size_t> nest_ring_order(std::size_t count, std::optional<std::size_t> first,
                                         std::optional<std::size_t> last) {
  std::vector<std::size_t> order;
  if (count == 0) return order;
  if (first) first = std::min(*first, count - 1);
  if (last) last = std::min(*last, count - 1);
  if (first && last && *first == *last) last.reset();
  auto add = [&](std::size_t r) {
    if (r != last) order.push_back(r);
  };
  if (first) {
    // The ring picked first; then, reached under the rings inside it still
    // to come, those from the innermost out to it; then across it the rings
    // outside it, outward.
    add(*first);
    for (std::size_t r = 0; r < *first; ++r) add(r);
    for (std::size_t r = *first + 1; r < count; ++r) add(r);
  } else if (last) {
    // The rings inside the one picked last from the innermost out; then,
    // reached under the rings still to come, those outside it from the
    // outermost in; the ring picked last.
    for (std::size_t r = 0; r < *last; ++r) add(r);
    for (std::size_t r = count; r-- > *last + 1;) add(r);
  } else {
    for (std::size_t r = 0; r < count; ++r) add(r);
  }
  if (last) order.push_back(*last);
  return order;
}

}  // namespace stitches::fill::guided::detail
