#include <cstdint>
#include <utility>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

// The units and blocks the rows of a guided fill are sewn in.

namespace stitches::fill::guided::detail {

using ::geom::distance;

std::vector<Unit> make_units(const std::vector<GuidedRow>& rows, float join) {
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
  return units;
}

// Stacks of units in consecutive rows, each overlapping exactly one unit of
// the row before and after it: sewn back and forth without leaving the
// stack. Rows keep their offset order within each stack, not across the
// whole shape: where a row breaks into pieces (a fold, a notch of the
// outline) the pieces on either side are sewn as separate stacks, nearest
// first, as the parallel fill sews its blocks. Offset order across the
// whole shape would cross from one side of every break to the other and
// back, row after row, each time with a link over rows already sewn or a
// jump.
std::vector<std::vector<std::size_t>> make_blocks(const std::vector<Unit>& units) {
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
      if (overlapping != 1 || taken[j]) break;
      // j must overlap nothing else in cur's row either.
      const auto [pb, pe] = row_range(blk.size() > 1 ? blk[blk.size() - 2] : 0, units[cur].row);
      std::size_t back = 0;
      for (std::size_t q = pb; q < pe; ++q) back += overlaps(units[q], units[j]) ? 1 : 0;
      if (back != 1) break;
      taken[j] = 1;
      blk.push_back(j);
    }
    blocks.push_back(std::move(blk));
  }
  return blocks;
}

}  // namespace stitches::fill::guided::detail
