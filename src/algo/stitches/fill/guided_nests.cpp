#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "algo/boolean/polygon.h"
#include "algo/stitches/fill/guided_sewing.h"

// The islands beside a guided fill's rows and its nests of rings: which
// are sewn in passing by the rows and rings round them, and how a nest is
// sewn ring by ring and left.

namespace stitches::fill::guided::detail {
namespace {

using ::geom::distance;

// Islands: closed units no longer than this (mm) round, each a block of its
// own, away from the outline and the start and end points (or two such
// units, each ending where the other begins, that close a loop together:
// a row's spur at the ridge and the row of the other side round it). Where
// the rows either side of a ridge between two turns of the guide all but meet, their
// level lines break into such loops along it, a few spacings long; rows
// round them shut them in at once, and the needle would travel over those
// rows to reach them later. (Larger loops taken so in designs of scribbled
// rings left more travel showing elsewhere than they saved.)
constexpr float kIslandMm = 4.0f;
// Under fine rows the loops along a ridge run longer for the few rows
// inside them (4.5 to 5.5 mm round at 0.155 mm rows): loops up to
// kFineIslandMm round are islands as well where that is at least
// kIslandSpacings spacings. At coarse rows a loop so long is under two
// spacings across, a blob among rows 2.4 mm apart that is sewn better as
// any other block.
constexpr float kFineIslandMm = 6.0f;
constexpr float kIslandSpacings = 8.0f;
// The most islands looked for beside the rows sewn; any others are sewn as
// any other block.
constexpr std::size_t kMostIslands = 64;
// The most points the rings of a nest sewn in passing from a ring round
// them may hold (see sew_nest).
constexpr std::size_t kMostInnerPoints = 1024;
// How far, in spacings, a ring's start may lie from where the ring inside
// it ends for that ring to be taken in passing from it: a tip along a
// ridge reaches a few rows past the tip inside it; a ring starting farther
// off is reached by a way of its own.
constexpr float kTipReach = 16.0f;
// The most points the rings of a nest left to be sewn in passing by the
// rows round it may hold, and the most rings so left in all (see
// sew_nests).
constexpr std::size_t kMostPassingPoints = 2048;
constexpr std::size_t kMostPassingRings = 192;

}  // namespace

void Sewing::find_islands() {
  // A unit that may make an island, alone or with a partner: the only one
  // of its block, in no nest, holding neither the start nor the end point,
  // beginning away from the outline.
  auto candidate = [&](std::size_t b) {
    if (blocks[b].size() != 1) return false;
    const std::size_t ui = blocks[b].front();
    return !nested[ui] && ui != start_unit && ui != end_unit && shape_index.is_clear(unit_front(units[ui]), kEdgeHides);
  };
  // The open candidates by the x of their fronts, for the partners.
  std::vector<std::pair<float, std::size_t>> fronts;
  for (std::size_t b = 0; b < blocks.size(); ++b)
    if (candidate(b) && distance(unit_front(units[blocks[b].front()]), unit_back(units[blocks[b].front()])) > 0.5f * sp)
      fronts.push_back({unit_front(units[blocks[b].front()]).x, b});
  std::sort(fronts.begin(), fronts.end());
  std::vector<char> paired(blocks.size(), 0);
  for (std::size_t b = 0; b < blocks.size() && islands.size() < kMostIslands; ++b) {
    if (!candidate(b) || paired[b]) continue;
    const std::size_t ui = blocks[b].front();
    const Unit& u = units[ui];
    Island is{ui, unit_front(u).x, unit_front(u).y, unit_front(u).x, unit_front(u).y};
    std::optional<std::size_t> with;
    if (distance(unit_front(u), unit_back(u)) > 0.5f * sp) {
      // The first block after b whose unit begins where u ends and ends
      // where u begins.
      const Vec2 back = unit_back(u);
      auto it = std::lower_bound(fronts.begin(), fronts.end(), std::pair<float, std::size_t>{back.x - 0.5f * sp, 0});
      for (; it != fronts.end() && it->first <= back.x + 0.5f * sp; ++it) {
        const Unit& v = units[blocks[it->second].front()];
        if (it->second > b && !paired[it->second] && (!with || it->second < *with) &&
            distance(unit_front(v), back) <= 0.5f * sp && distance(unit_back(v), unit_front(u)) <= 0.5f * sp)
          with = it->second;
      }
      if (!with) continue;
      is.partner = blocks[*with].front();
    }
    std::vector<std::size_t> ring;
    island_pieces(is, ring);
    float len = 0.0f;
    for (std::size_t i : ring)
      for (std::size_t j = 0; j < rows[i].points.size(); ++j) {
        const Vec2 p = rows[i].points[j];
        if (j > 0) len += distance(rows[i].points[j - 1], p);
        is.x0 = std::fmin(is.x0, p.x);
        is.y0 = std::fmin(is.y0, p.y);
        is.x1 = std::fmax(is.x1, p.x);
        is.y1 = std::fmax(is.y1, p.y);
      }
    // (A loop of two units only where it is fine: two pieces closing a
    // loop a couple of spacings round are a kink of the rows, taken out of
    // turn to no gain.)
    const bool fine = len >= kIslandSpacings * sp;
    const bool small = (len <= kIslandMm && (fine || !with)) || (len <= kFineIslandMm && fine);
    if (!small) continue;
    islands.push_back(is);
    done[b] = 1;
    if (with) done[*with] = paired[*with] = 1;
  }
  islands_left = islands.size();
}

bool Sewing::release_islands() {
  // (Rings of a nest left to be sewn in passing stay islands.)
  bool any = false;
  islands_left = 0;
  for (Island& is : islands) {
    if (is.taken) continue;
    if (is.ring) {
      ++islands_left;
      continue;
    }
    for (std::size_t ui : {is.unit, is.partner})
      if (ui != kNoUnit) done[block_of[ui]] = 0;
    is.taken = true;
    any = true;
  }
  return any;
}

// Sews a piece, taking in passing each island beside it (within a ring
// step of it, of a row next to its own there, reached by a straight stitch
// that crosses nothing): at the piece's point nearest the island the
// needle steps onto the island, sews it round, and steps back along the
// same line, so that no travel reaches it.
void Sewing::sew_taking_islands(const GuidedRow& r, bool reversed) {
  struct Hit {
    std::size_t segment;
    float along;  // from the segment's start
    Vec2 at;      // on the piece
    std::size_t island;
  };
  std::vector<Hit> hits;
  std::vector<std::size_t> ring;
  if (islands_left > 0) {
    const float reach = kRingStep * sp;
    float x0 = r.points.front().x, y0 = r.points.front().y, x1 = x0, y1 = y0;
    for (Vec2 p : r.points) {
      x0 = std::fmin(x0, p.x);
      y0 = std::fmin(y0, p.y);
      x1 = std::fmax(x1, p.x);
      y1 = std::fmax(y1, p.y);
    }
    for (std::size_t k = 0; k < islands.size(); ++k) {
      const Island& is = islands[k];
      if ((rings_only && !is.ring) || (is.within != kNoUnit && !islands[is.within].taken)) continue;
      if (is.taken || is.x0 - reach > x1 || is.x1 + reach < x0 || is.y0 - reach > y1 || is.y1 + reach < y0) continue;
      island_pieces(is, ring);
      std::optional<Hit> best;
      float nearest = reach;
      for (std::size_t j = 0; j + 1 < r.points.size(); ++j) {
        const Vec2 a = r.points[j], b = r.points[j + 1];
        if (std::fmin(a.x, b.x) > is.x1 + reach || std::fmax(a.x, b.x) < is.x0 - reach ||
            std::fmin(a.y, b.y) > is.y1 + reach || std::fmax(a.y, b.y) < is.y0 - reach)
          continue;
        const std::int64_t own = row_of_segment(r, j);
        for (std::size_t i : ring) {
          const GuidedRow& g = rows[i];
          const bool joined = g.head_from != 0 || g.head_to != 0;
          // (A nest's ring is the next level line in from the ring sewn,
          // of either sign.)
          if (!is.ring && std::llabs(std::int64_t{g.row} - own) > 1 &&
              !(joined && std::llabs(std::int64_t{g.other_row} - own) <= 1))
            continue;
          for (Vec2 p : g.points) {
            const Vec2 q = closest_on_segment(p, a, b);
            if (const float d = distance(p, q); d < nearest) {
              nearest = d;
              best = Hit{j, distance(a, q), q, k};
            }
          }
        }
      }
      if (best) hits.push_back(*best);
    }
  }
  if (hits.empty()) {
    sew_piece(r, reversed);
    return;
  }
  std::sort(hits.begin(), hits.end(), [&](const Hit& x, const Hit& y) {
    const auto kx = std::tuple{x.segment, x.along, x.island}, ky = std::tuple{y.segment, y.along, y.island};
    return reversed ? ky < kx : kx < ky;
  });
  const std::size_t last_segment = r.points.size() - 2;
  std::size_t from_segment = reversed ? last_segment : 0;
  Vec2 from = reversed ? r.points.back() : r.points.front();
  // The piece from `from` to the point q on segment `seg`, in sewing order.
  auto sew_to = [&](std::size_t seg, Vec2 q) {
    if (seg == from_segment && distance(from, q) <= 0.01f * sp) return;
    sew_piece(reversed ? part_of_row(r, seg, q, from_segment, from) : part_of_row(r, from_segment, from, seg, q), reversed);
    in_block = true;
    from_segment = seg;
    from = q;
  };
  for (const Hit& h : hits) {
    sew_to(h.segment, h.at);
    // (An island beside the piece's very start waits for another row: the
    // needle is not on the piece yet.)
    if (out.empty() || distance(last(), h.at) > 0.01f * sp || islands[h.island].taken) continue;
    Island& is = islands[h.island];
    island_pieces(is, ring);
    const RingPoint start = nearest_on_ring(rows, ring, h.at);
    const Vec2 q = last();
    // Out to the island and back by a sewn step, or by travel under the
    // rows to come where a sewn step would lie under one of them (and the
    // travel would show on no sewn row).
    if (!straight_ok(q, start.at.point) || crosses_sewn(q, start.at.point) || !step_or_travel(start.at.point)) continue;
    in_block = true;
    is.taken = true;
    --islands_left;
    sew_round(ring, start, true);
    // Back onto the row the same way, where that crosses no sewn stitch
    // and shows on no sewn row; else the next stretch of the row is linked
    // as any piece.
    if (!crosses_sewn(last(), q)) step_or_travel(q);
  }
  sew_to(reversed ? 0 : last_segment, reversed ? r.points.front() : r.points.back());
}

// Sews a ring (its pieces in `ring`, chained end to start) from `start`
// round to it again. The piece the ring starts on is sewn from the start
// onward and, last, from where it begins up to the start; a piece the ring
// runs through backwards, from the start back to its first point and,
// last, from its end back to the start. With `take_islands` (an island
// sewn in passing) each piece takes the islands beside it as a row does:
// where the loops along a ridge lie one inside another, the inner one is
// shut in by the outer once that is sewn, and is taken from it.
void Sewing::sew_round(const std::vector<std::size_t>& ring, const RingPoint& start, bool take_islands) {
  const std::size_t at = start.piece;
  const GuidedRow& cut = rows[ring[at]];
  const std::size_t last_segment = cut.points.size() - 2;
  const bool back = backwards[ring[at]] != 0;
  const GuidedRow before = part_of_row(cut, 0, cut.points.front(), start.at.segment, start.at.point);
  const GuidedRow after = part_of_row(cut, start.at.segment, start.at.point, last_segment, cut.points.back());
  auto sew = [&](const GuidedRow& r, bool reversed) {
    if (take_islands)
      sew_taking_islands(r, reversed);
    else
      sew_piece(r, reversed);
  };
  sew(back ? before : after, back);
  in_block = true;
  for (std::size_t c = 1; c < ring.size(); ++c) {
    const std::size_t piece = ring[(at + c) % ring.size()];
    sew(rows[piece], backwards[piece] != 0);
  }
  // (A ring of one piece started at its last point is all in that rest.)
  const GuidedRow& rest = back ? after : before;
  if (rest.points.size() > 2 || (rest.points.size() == 2 && distance(rest.points[0], rest.points[1]) > 0.01f * sp))
    sew(rest, back);
  for (std::size_t i : ring) sewn[i] = 1;
}

// Sews a nest's rings, innermost first, each starting towards `aim` or
// the next nest's centre (see nest_ring_start).
// The rings are sewn in `order`, the first starting by `first_aim` where
// one is given.
void Sewing::sew_nest(std::size_t pick, const std::vector<std::size_t>& order, const Vec2* aim, const Vec2* next_centre, const Vec2* first_aim) {
  // Where ring by ring the rings would leave the needle away from the next
  // nest, they start on the line in from its side (see nest_starts_facing).
  const std::vector<RingPoint> from_out = next_centre && !aim && !first_aim
                                              ? nest_starts_facing(rows, nests[pick], order, *next_centre, kRingStep * sp)
                                              : std::vector<RingPoint>{};
  // Where each ring starts, when that does not hang on where the needle
  // is: on the line in from the next nest's side, or by the point aimed at.
  std::vector<RingPoint> plan = from_out;
  if (plan.empty() && aim)
    for (std::size_t r = 0; r < order.size(); ++r)
      plan.push_back(nearest_on_ring(rows, nests[pick][order[r]], r == 0 && first_aim ? *first_aim : *aim));
  // Where the planned starts lie farther apart than a sewn step reaches,
  // the rings may start one step out from the ring inside instead (see
  // steps_across_rings).
  const std::vector<std::optional<RingPoint>> stairs = steps_across_rings(
      rows, nests[pick], order, plan, sp, kRingStep * sp, s.max_link_mm,
      [&](Vec2 a, Vec2 b) { return route::link_stays_inside(outline_index(), a, b); });
  auto start_of = [&](std::size_t r, const std::optional<Vec2>& needle) -> RingPoint {
    if (stairs[r]) return *stairs[r];
    if (!plan.empty()) return plan[r];
    return nest_ring_start(rows, nests[pick][order[r]], r, needle ? &*needle : nullptr, r == 0 && first_aim ? first_aim : aim,
                           next_centre ? &*next_centre : nullptr, kRingStep * sp);
  };
  // Where the rings end in tips along a ridge, the innermost may stop short
  // of the tip round them: the way from such a ring's end to where the next
  // starts is no sewn step, and travel leaving a ring sewn inside the shape
  // lies on it. So the rings inside the last ring so reached (`from`) are
  // sewn in passing from it, as islands are, the needle coming to the nest
  // where that ring starts. (Only where the rings go from the innermost
  // out, and only short inner rings: they are sought along the ring round
  // them point by point.)
  std::size_t from = 0;
  std::vector<Vec2> planned;  // where each ring so starts
  if (!first_aim) {
    std::optional<Vec2> at = out.empty() ? std::nullopt : std::optional<Vec2>(last());
    std::size_t points = 0;
    for (std::size_t r = 0; r < order.size() && order[r] == r; ++r) {
      const RingPoint st = start_of(r, at);
      if (r > 0 && points <= kMostInnerPoints) {
        const float d = distance(*at, st.at.point);
        if (d > kRingStep * sp && d <= kTipReach * sp &&
            (d > s.max_link_mm || !route::link_stays_inside(outline_index(), *at, st.at.point)))
          from = r;
      }
      for (std::size_t i : nests[pick][order[r]]) points += rows[i].points.size();
      at = st.at.point;
      planned.push_back(st.at.point);
    }
  }
  for (std::size_t r = from; r < order.size(); ++r) {
    const auto& ring = nests[pick][order[r]];
    const std::optional<Vec2> needle =
        r == from && from > 0 ? std::optional<Vec2>(planned[from - 1])
        : out.empty()         ? std::nullopt
                              : std::optional<Vec2>(last());
    const RingPoint start = start_of(r, needle);
    // The step from the ring inside, across the ridge where the rings
    // turn a corner, is one short stitch (but for a step across a ring
    // sewn already, which is linked as any other). Where the rings end in
    // tips along a ridge (round the point farthest from a guide that
    // closes round it), a ring's tip reaches past the tip inside it by
    // more than that: the step along the ridge is one stitch as well, up
    // to the longest link, where it stays in the shape and off the
    // stitches sewn (a row's place along the guide is no measure there).
    // Neither step may cross the rings of a nest left to be sewn in
    // passing: they are sewn later, across it.
    const bool clear = out.empty() || !crosses_waiting(last(), start.at.point);
    if (r > from && clear && !step_crosses(last(), start.at.point, 1)) {
      const float d = distance(start.at.point, last());
      if (d <= kRingStep * sp || (d <= s.max_link_mm && step_clear(last(), start.at.point)))
        push(start.at.point, false, false);
    }
    // Into the nest's first ring by a sewn step only from beside it: from
    // farther the way in may cross rows not sewn yet, and is linked as any
    // other way between rows.
    in_block = !out.empty() && clear &&
               (r > from || (distance(last(), start.at.point) <= kRingStep * sp && straight_ok(last(), start.at.point) &&
                             !crosses_sewn(last(), start.at.point)));
    if (r > from || from == 0) {
      // Rings of a nest left to be sewn in passing may lie beside this one.
      rings_only = !passing.empty();
      sew_round(ring, start, rings_only);
      rings_only = false;
      continue;
    }
    std::vector<Island> inner;
    for (std::size_t k = 0; k < from; ++k) inner.push_back(ring_island(nests[pick][order[k]]));
    std::swap(islands, inner);
    const std::size_t left = std::exchange(islands_left, islands.size());
    sew_round(ring, start, true);
    std::swap(islands, inner);
    islands_left = left;
    // A ring that no step reached is sewn as any other, the rings round it
    // having been sewn at once.
    for (const Island& is : inner)
      if (!is.taken) {
        in_block = false;
        sew_round(*is.ring, nearest_on_ring(rows, *is.ring, last()));
      }
  }
}

Sewing::Island Sewing::ring_island(const std::vector<std::size_t>& ring) const {
  const Vec2 p0 = rows[ring.front()].points.front();
  Island is{kNoUnit, p0.x, p0.y, p0.x, p0.y};
  is.ring = &ring;
  for (std::size_t i : ring)
    for (Vec2 p : rows[i].points) {
      is.x0 = std::fmin(is.x0, p.x);
      is.y0 = std::fmin(is.y0, p.y);
      is.x1 = std::fmax(is.x1, p.x);
      is.y1 = std::fmax(is.y1, p.y);
    }
  return is;
}

bool Sewing::crosses_waiting(Vec2 a, Vec2 b) const {
  if (islands_left == 0) return false;
  const float x0 = std::fmin(a.x, b.x), x1 = std::fmax(a.x, b.x), y0 = std::fmin(a.y, b.y), y1 = std::fmax(a.y, b.y);
  for (const Island& is : islands) {
    if (!is.ring || is.taken || is.x0 > x1 || is.x1 < x0 || is.y0 > y1 || is.y1 < y0) continue;
    for (std::size_t i : *is.ring) {
      const std::vector<Vec2>& pts = rows[i].points;
      for (std::size_t j = 1; j < pts.size(); ++j)
        if (route::segments_cross(a, b, pts[j - 1], pts[j])) return true;
    }
  }
  return false;
}

// The straight step from a to b stays in the shape and, away from its ends,
// farther than half a spacing from every sewn stitch.
bool Sewing::step_clear(Vec2 a, Vec2 b) {
  return route::link_stays_inside(outline_index(), a, b) && !(on_sewn_length(a, {b}, b) > 0.0f);
}

void Sewing::sew_nests() {
  for (std::size_t n = 0; n < nest_order.size() && out.size() < parallel::kMaxStitches; ++n) {
    const std::size_t pick = nest_order[n];
    const std::optional<Vec2> next_centre =
        n + 1 < nest_order.size() ? std::optional<Vec2>(centres[nest_order[n + 1]]) : std::nullopt;
    const Vec2* aim = leave_by[n] ? &leave_by[n]->point : n + 1 == nest_order.size() && toward ? &*toward : nullptr;
    const Vec2* first_aim = pick == start_nest ? &*s.hints.start : nullptr;
    // A nest that no sewn step leaves (no row end lies beside its
    // outermost ring) would leave the needle inside the shape on the ring
    // just sewn, and the travel on would lie on it. Unless it holds the
    // start point or is sewn last (whose ways out are planned), its rings
    // are sewn in passing instead, as islands: the row sewn first beside
    // its outermost ring steps onto that ring, sews it round, taking the
    // ring inside it likewise, and steps back. (Only nests whose rings go
    // from the innermost out, of few points: each ring is sought along
    // the rows beside it point by point.)
    if (!leave_by[n] && !first_aim && n + 1 < nest_order.size()) {
      const std::vector<std::size_t> order = ring_order(pick);
      const std::size_t count = nests[pick].size();
      std::size_t points = 0, rings_in_passing = 0;
      for (const auto& pr : passing) rings_in_passing += nests[pr.first].size();
      for (const auto& ring : nests[pick])
        for (std::size_t i : ring) points += rows[i].points.size();
      bool outward = order.size() == count;
      for (std::size_t r = 0; r < order.size(); ++r) outward = outward && order[r] == r;
      if (outward && points <= kMostPassingPoints && rings_in_passing + count <= kMostPassingRings) {
        passing.push_back({pick, islands.size()});
        for (std::size_t r = 0; r < count; ++r) {
          islands.push_back(ring_island(nests[pick][r]));
          if (r + 1 < count) islands.back().within = islands.size();
        }
        islands_left += count;
        continue;
      }
    }
    sew_nest(pick, ring_order(pick), aim, next_centre ? &*next_centre : nullptr, first_aim);
    // Out of the nest by one sewn step onto the end of a unit beside it,
    // sewn whole from there.
    if (const auto& by = leave_by[n]; by && !out.empty()) {
      in_block = distance(last(), by->point) <= kRingStep * sp && straight_ok(last(), by->point) &&
                 !crosses_sewn(last(), by->point);
      sew_unit(by->unit, by->from_back);
      if (const auto& next = then[n]) {
        in_block = distance(last(), next->point) <= kRingStep * sp && straight_ok(last(), next->point) &&
                   !crosses_sewn(last(), next->point);
        sew_unit(next->unit, next->from_back);
      }
    }
  }
}

// Out of the last nest: one sewn step onto the row round it, that row
// sewn on to its end on the outline; its first stretch, from its start
// to the step, is sewn last of all (`tail`). Where the step would leave
// the shape or cross a stitch, the row is sewn whole from its nearer end.
void Sewing::leave_last_nest() {
  if (exit && !out.empty()) {
    const Unit& u = units[unit_of[exit->piece]];
    const GuidedRow& r = rows[exit->piece];
    const Vec2 q = exit->at.point;
    const std::size_t seg = exit->at.segment;
    in_block = true;
    if (distance(last(), q) <= kRingStep * sp && straight_ok(last(), q) &&
        !step_crosses(last(), q, parts_of(last(), q, maximum))) {
      split_to(q);
      for (std::size_t i = u.first; i < exit->piece; ++i) tail.push_back(rows[i]);
      if (distance(q, r.points.front()) > 0.01f * sp) tail.push_back(part_of_row(r, 0, r.points.front(), seg, q));
      if (distance(q, r.points.back()) > 0.01f * sp) sew_piece(part_of_row(r, seg, q, r.points.size() - 2, r.points.back()), false);
      for (std::size_t i = exit->piece + 1; i <= u.last; ++i) sew_piece(rows[i], false);
      for (std::size_t i = u.first; i <= u.last; ++i) sewn[i] = 1;
    } else {
      in_block = false;
      sew_unit(unit_of[exit->piece], distance(last(), unit_front(u)) > distance(last(), unit_back(u)));
    }
  }
}

void Sewing::sew_passed_nests() {
  for (const auto& [pick, first] : passing) {
    const std::size_t count = nests[pick].size();
    if (!islands[first + count - 1].taken) {
      for (std::size_t r = 0; r < count; ++r) islands[first + r].taken = true;
      in_block = false;
      sew_nest(pick, ring_order(pick), nullptr, nullptr, nullptr);
      continue;
    }
    // A ring that no step reached, the rings round it sewn already.
    for (std::size_t r = count; r-- > 0;)
      if (Island& is = islands[first + r]; !is.taken) {
        is.taken = true;
        in_block = false;
        sew_round(*is.ring, nearest_on_ring(rows, *is.ring, last()));
      }
  }
  passing.clear();
  islands_left = 0;
}

}  // namespace stitches::fill::guided::detail
