#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

// The units and blocks the rows of a guided fill are sewn in.

namespace stitches::fill::guided::detail {

using ::geom::distance;

namespace {

// Arcs along a closed guide shorter than this (mm) are taken as a point.
constexpr float kPointArc = 1e-3f;

// The arc a unit covers along a closed guide of length `period`: its own
// stretches' positions followed in order, each step taken the short way
// round (a step of more than half the guide's length passes the seam). A
// unit that comes back to its start after more than half a round, or goes
// a whole round, is a ring.
void to_arc(Unit& u, const std::vector<GuidedRow>& rows, float join, float period) {
  const GuidedRow& head = rows[u.first];
  const float start = std::clamp(head.positions[head.head_from], 0.0f, period);
  // The rounds passed so far: each position is taken that many rounds on,
  // so that no rounding adds up along the unit.
  float rounds = 0.0f, lo = start, hi = start, prev = start;
  for (std::size_t i = u.first; i <= u.last; ++i) {
    const GuidedRow& r = rows[i];
    for (std::size_t j = r.head_from; j <= head_end(r); ++j) {
      const float q = std::clamp(r.positions[j], 0.0f, period);
      if (q - prev < -0.5f * period) rounds += period;
      if (q - prev > 0.5f * period) rounds -= period;
      lo = std::fmin(lo, q + rounds);
      hi = std::fmax(hi, q + rounds);
      prev = q;
    }
  }
  const GuidedRow& tail = rows[u.last];
  const bool comes_back = distance(head.points[head.head_from], tail.points[head_end(tail)]) <= join;
  if (!(hi - lo < period) || (comes_back && hi - lo > 0.5f * period)) {
    u.p0 = 0.0f;
    u.p1 = period;
    return;
  }
  float p0 = std::fmod(lo, period);
  if (p0 < 0.0f) p0 += period;
  if (!(p0 < period)) p0 = 0.0f;
  u.p0 = p0;
  u.p1 = p0 + (hi - lo);
}

}  // namespace

std::vector<Unit> make_units(const std::vector<GuidedRow>& rows, float join, float period) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const GuidedRow& r = rows[i];
    if (!units.empty() && units.back().row == r.row &&
        distance(rows[units.back().last].points.back(), r.points.front()) <= join) {
      units.back().last = i;
      units.back().p1 = std::fmax(units.back().p1, r.positions[head_end(r)]);
      continue;
    }
    units.push_back({r.row, i, i, r.positions[r.head_from], r.positions[head_end(r)]});
  }
  if (period > 0.0f && std::isfinite(period))
    for (Unit& u : units) {
      u.period = period;
      to_arc(u, rows, join, period);
    }
  return units;
}

// Along a closed guide the arcs are compared round the circle: shifted by
// a whole round either way, one of the three compares them where they lie.
// Arcs that only touch (rows that end where the guide's seam is and rows
// that start there) do not overlap, whatever the rounding of their ends.
// An arc of no length (a piece whose points all lie nearest one corner of
// the guide, round its outer side far from it) overlaps what covers its
// point, the ends of an arc included: pieces of neighbouring rows round
// one corner lie side by side.
bool arcs_overlap(const Unit& a, const Unit& b) {
  const float period = a.period;
  if (!(a.p1 - a.p0 < period) || !(b.p1 - b.p0 < period)) return true;
  const bool point = a.p1 - a.p0 <= kPointArc || b.p1 - b.p0 <= kPointArc;
  for (float shift : {-period, 0.0f, period}) {
    const float b0 = b.p0 + shift, b1 = b.p1 + shift;
    const float reach = point ? kPointArc : -kPointArc;
    if (b1 + reach >= a.p0 && a.p1 + reach >= b0) return true;
  }
  return false;
}

// Stacks of units in consecutive rows, each overlapping exactly one unit of
// the row before and after it: sewn back and forth without leaving the
// stack. Rows keep their offset order within each stack, not across the
// whole shape: where a row breaks into pieces (a fold, a notch of the
// outline) the pieces on either side are sewn as separate stacks, nearest
// first, as the parallel fill sews its blocks. Offset order across the
// whole shape would cross from one side of every break to the other and
// back, row after row, each time with a link over rows already sewn or a
// jump. Where a unit overlaps nothing of the next row, one unit of that row
// that `beside` pairs with it (and nothing else of its own row) goes on
// the stack: the slivers the rows cut from a spike narrower than a spacing,
// crossed at a slant, lie one after another along it without overlapping
// along the guide, and are sewn up one and down the next.
std::vector<std::vector<std::size_t>> make_blocks(const std::vector<Unit>& units,
                                                  const std::function<bool(std::size_t, std::size_t)>& beside) {
  // The units of each row number lie together, rows ascending.
  auto row_range = [&](std::size_t from, std::int64_t row) {
    std::size_t b = from;
    while (b < units.size() && units[b].row < row) ++b;
    std::size_t e = b;
    while (e < units.size() && units[e].row == row) ++e;
    return std::pair<std::size_t, std::size_t>{b, e};
  };
  std::vector<char> taken(units.size(), 0);
  std::vector<std::vector<std::size_t>> blocks;
  for (std::size_t ui = 0; ui < units.size(); ++ui) {
    if (taken[ui]) continue;
    std::vector<std::size_t> blk{ui};
    taken[ui] = 1;
    for (;;) {
      const std::size_t cur = blk.back();
      const auto [b, e] = row_range(cur + 1, std::int64_t{units[cur].row} + 1);
      std::size_t j = e;
      std::size_t overlapping = 0;
      for (std::size_t q = b; q < e; ++q) {
        if (overlaps(units[cur], units[q])) {
          if (j == e) j = q;
          ++overlapping;
        }
      }
      // A unit overlapping nothing of the next row may still go on into
      // one of it that lies beside it (see `beside`).
      const bool by_side = overlapping == 0 && beside;
      if (by_side)
        for (std::size_t q = b; q < e; ++q)
          if (beside(cur, q)) {
            if (j == e) j = q;
            ++overlapping;
          }
      if (overlapping != 1 || taken[j]) break;
      // j must overlap nothing else in cur's row either (nor, joined by
      // its side, lie beside anything else there).
      const auto [pb, pe] = row_range(blk.size() > 1 ? blk[blk.size() - 2] : 0, units[cur].row);
      std::size_t back = 0, side = 0;
      for (std::size_t q = pb; q < pe; ++q) {
        back += overlaps(units[q], units[j]) ? 1 : 0;
        side += by_side && beside(q, j) ? 1 : 0;
      }
      if (by_side ? back != 0 || side != 1 : back != 1) break;
      taken[j] = 1;
      blk.push_back(j);
    }
    blocks.push_back(std::move(blk));
  }
  return blocks;
}

void innermost_first(const std::vector<GuidedRow>& rows, Nest& nest) {
  if (nest.size() < 2) return;
  auto length = [&](const std::vector<std::size_t>& ring) {
    float len = 0.0f;
    for (std::size_t i : ring)
      for (std::size_t j = 1; j < rows[i].points.size(); ++j) len += distance(rows[i].points[j - 1], rows[i].points[j]);
    return len;
  };
  if (length(nest.front()) > length(nest.back())) std::reverse(nest.begin(), nest.end());
}

}  // namespace stitches::fill::guided::detail
