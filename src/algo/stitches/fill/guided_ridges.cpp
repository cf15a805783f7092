#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/guided_parts.h"

// Rows of a guided fill that meet end to end at a ridge of the distance to
// the guide, made one piece sewn through the ridge.

namespace stitches::fill::guided::detail {

using ::geom::distance;

// Piece ends this near are one point of a level line, mm.
constexpr float kSameEnd = 1e-4f;

bool join_at_ridges(std::vector<GuidedRow>& rows, float join, const Rings& region, objects::FillRule rule, float hides,
                    bool restarts, bool apply) {
  std::optional<edges::EdgeIndex> index;
  auto inside = [&](Vec2 p) {
    if (!index) index = edges::EdgeIndex::from_rings(region, rule);
    return index->contains(p) && index->is_clear(p, hides);
  };
  // The pieces of each row number lie together, rows ascending.
  auto range_of = [&](std::int32_t row) {
    const auto lo = std::lower_bound(rows.begin(), rows.end(), row,
                                     [](const GuidedRow& r, std::int32_t k) { return r.row < k; });
    auto hi = lo;
    while (hi != rows.end() && hi->row == row) ++hi;
    return std::pair<std::size_t, std::size_t>{static_cast<std::size_t>(lo - rows.begin()),
                                               static_cast<std::size_t>(hi - rows.begin())};
  };
  std::vector<char> taken(rows.size(), 0);
  std::vector<GuidedRow> merged(rows.size());
  std::vector<char> changed(rows.size(), 0);
  // A free piece of row `row` (not `not_this`) running from p to q: where
  // the level line parts at both ends of a short piece (its side of the
  // guide changes at one, its position along the guide starts again at the
  // other), a join from p to q across the gap passes the piece by. It is
  // sewn in the join, not left to be sewn apart, linked out and back over
  // the joined row. Whether it runs from q to p is `reversed`.
  // No piece bridges the gap where `piece` is kNoBridge (a plain value
  // rather than an optional, which GCC's flow analysis misreads here).
  constexpr std::size_t kNoBridge = static_cast<std::size_t>(-1);
  struct Bridge {
    std::size_t piece = kNoBridge;
    bool reversed = false;
    explicit operator bool() const { return piece != kNoBridge; }
  };
  auto bridge = [&](std::int32_t row, std::size_t not_this, Vec2 p, Vec2 q) -> Bridge {
    if (!(distance(p, q) > kSameEnd)) return {};
    const auto [lo, hi] = range_of(row);
    for (std::size_t k = lo; k < hi; ++k) {
      if (k == not_this || taken[k] || changed[k] || rows[k].points.size() < 2) continue;
      const Vec2 a = rows[k].points.front(), b = rows[k].points.back();
      if (distance(a, p) <= kSameEnd && distance(b, q) <= kSameEnd) return Bridge{k, false};
      if (distance(a, q) <= kSameEnd && distance(b, p) <= kSameEnd) return Bridge{k, true};
    }
    return {};
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const GuidedRow& head = rows[i];
    if (head.row == 0 || taken[i] || head.points.size() < 2) continue;
    // Rows on the guide's left meet the other side's row or their own (a
    // ridge on one side, where the row folds back on itself); those on its
    // right meet their own here, the left's from the left.
    const std::pair<std::size_t, std::size_t> ranges[2] = {range_of(head.row), range_of(-head.row)};
    std::size_t first_kind = 0, kinds = head.row > 0 ? 2 : 1;
    // The nearest free end of a piece of those rows to p, this piece's back
    // when `at_back`: its piece and whether that is its back.
    auto partner = [&](Vec2 p, bool at_back) -> std::optional<std::pair<std::size_t, bool>> {
      std::optional<std::pair<std::size_t, bool>> best;
      float nearest = join;
      for (std::size_t r = first_kind; r < kinds; ++r)
        for (std::size_t j = ranges[r].first; j < ranges[r].second; ++j) {
          if (j == i || taken[j] || changed[j] || rows[j].points.size() < 2) continue;
          for (bool back : {false, true}) {
            // Pieces of one row meeting end to start where they lie next to
            // one another are one unit already (see make_units); others
            // join only with `restarts`.
            if (r == 0 && back != at_back && !restarts) continue;
            const float d = distance(p, back ? rows[j].points.back() : rows[j].points.front());
            if (d <= nearest) {
              nearest = d;
              best = std::pair{j, back};
            }
          }
        }
      if (best && !inside(p)) best.reset();
      return best;
    };
    // A piece on the guide's right that meets pieces of the left's row at
    // both ends (a row round the outside of a loop, between the straight
    // rows on either side of it) is sewn through both ridges, with them
    // before and after it.
    std::optional<std::pair<std::size_t, bool>> before, after;
    if (head.row < 0) {
      first_kind = 1;
      kinds = 2;
      before = partner(head.points.front(), false);
      after = partner(head.points.back(), true);
      if (!before || !after || before->first == after->first) before.reset(), after.reset();
      first_kind = 0;
      kinds = 1;
    }
    if (!before) before = partner(head.points.front(), false);
    if (before) taken[before->first] = 1;
    if (!after) after = partner(head.points.back(), true);
    // One other row number a piece: a second partner of another row stays.
    if (after && before && rows[after->first].row != rows[before->first].row) after.reset();
    if (after) taken[after->first] = 1;
    if (!before && !after) continue;
    // A partner shorter than a row spacing (a stub where its level line
    // turns) ends beside the ridge. Where the piece of its row going on from
    // its far end, end to start, runs to the outline, and this piece's other
    // end lies there too, that piece is sewn into the ridge with the stub:
    // the level line is sewn whole from the outline to the outline instead
    // of leaving a piece that ends at the ridge, among rows sewn round it.
    auto beyond = [&](const std::optional<std::pair<std::size_t, bool>>& p,
                      Vec2 own_end) -> std::optional<std::pair<std::size_t, bool>> {
      if (!p) return std::nullopt;
      const GuidedRow& o = rows[p->first];
      if (!(length_up_to(o.points, 2.0f * join) < 2.0f * join)) return std::nullopt;
      const Vec2 far = p->second ? o.points.front() : o.points.back();
      const auto [lo, hi] = range_of(o.row);
      std::optional<std::size_t> best;
      float nearest = join;
      for (std::size_t j = lo; j < hi; ++j) {
        if (j == i || taken[j] || changed[j] || rows[j].points.size() < 2) continue;
        const float d = distance(far, p->second ? rows[j].points.back() : rows[j].points.front());
        if (d <= nearest) {
          nearest = d;
          best = j;
        }
      }
      if (!best) return std::nullopt;
      const GuidedRow& on = rows[*best];
      if (!inside(far) || inside(p->second ? on.points.front() : on.points.back()) || inside(own_end))
        return std::nullopt;
      taken[*best] = 1;
      return std::pair{*best, p->second};
    };
    const std::optional<std::pair<std::size_t, bool>> before_on = beyond(before, head.points.back()),
                                                      after_on = beyond(after, head.points.front());
    // The pieces bridging the gaps to the partners, from the partner's end
    // to the head's and from the head's to the partner's.
    auto end_of = [&](const std::optional<std::pair<std::size_t, bool>>& e) {
      return e->second ? rows[e->first].points.back() : rows[e->first].points.front();
    };
    const Bridge into = before ? bridge(head.row, i, end_of(before), head.points.front()) : Bridge{};
    if (into) taken[into.piece] = 1;
    const Bridge out_of = after ? bridge(head.row, i, head.points.back(), end_of(after)) : Bridge{};
    if (out_of) taken[out_of.piece] = 1;
    if (!apply) return true;
    GuidedRow m;
    m.row = head.row;
    m.other_row = rows[before ? before->first : after->first].row;
    // The other row's piece sewn into the ridge: ending there when it comes
    // before this one, starting there when after.
    auto add_other = [&](std::size_t j, bool reverse) {
      const GuidedRow& o = rows[j];
      for (std::size_t q = 0; q < o.points.size(); ++q) {
        const std::size_t at = reverse ? o.points.size() - 1 - q : q;
        m.points.push_back(o.points[at]);
        m.positions.push_back(o.positions[at]);
      }
    };
    if (before_on) add_other(before_on->first, !before_on->second);
    if (before) add_other(before->first, !before->second);
    m.head_from = m.points.size();
    if (into) add_other(into.piece, into.reversed);
    m.points.insert(m.points.end(), head.points.begin(), head.points.end());
    m.positions.insert(m.positions.end(), head.positions.begin(), head.positions.end());
    if (out_of) add_other(out_of.piece, out_of.reversed);
    m.head_to = m.points.size() - 1;
    if (after) add_other(after->first, after->second);
    if (after_on) add_other(after_on->first, after_on->second);
    merged[i] = std::move(m);
    changed[i] = 1;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (taken[i]) continue;
    if (changed[i])
      rows[kept] = std::move(merged[i]);
    else if (kept != i)
      rows[kept] = std::move(rows[i]);
    ++kept;
  }
  rows.resize(kept);
  return kept != taken.size();
}


}  // namespace stitches::fill::guided::detail
