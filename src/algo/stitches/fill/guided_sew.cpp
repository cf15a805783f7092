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
#include "algo/stitches/fill/guided_block_ends.h"
#include "algo/stitches/fill/guided_sewing.h"

// Sewing a guided fill's laid-out rows in order: the block holding the
// start point first, then the nests of rings (guided_nests.cpp), then the
// blocks (toured through blocks beside one another, or each next one chosen
// by the way the needle reaches it), and what holds the end point last.

namespace stitches::fill::guided::detail {
namespace {

using ::geom::distance;

// The block ends nearest to the needle among which the one the needle
// reaches by the shortest way hidden under rows still to come is sewn next
// (the nearest, whatever its link, when none is reached so).
constexpr std::size_t kProbedEntries = 16;
// How many farther block ends are looked at, nearest first, where none of
// those is reached so.
constexpr std::size_t kFarEntries = 48;
// What entering a block from the side away from its sewn neighbours counts
// for, in millimetres of travel.
constexpr float kAgainstSewn = 5.0f;
// The block ends nearest to the needle among which the one nearest to a
// candidate block's exit is looked for.
constexpr std::size_t kOnwardTargets = 64;
// What a block entered so that it leaves the needle shut in counts for, in
// millimetres of travel (see sew_blocks).
constexpr float kShutInExit = 20.0f;
// What each millimetre between where a block leaves the needle and the unit
// to be sewn after it counts for, against a travel move's 1 (see plan_block).
constexpr double kTowardWeight = 2e-3;
// How far, in link lengths, the needle may travel along the unit sewn next
// to its start for the move to count as free (see plan_block).
constexpr float kAlongFree = 4.0f;
// How near, in spacings, the ends of two units of neighbouring rows lie when
// their blocks count as beside one another.
constexpr float kBesideReach = 3.0f;
// The most units of a block sewn ahead of the block that would shut it in
// (see shut_in_by): slivers where a row peaks just past a hole's edge, and
// the few ridge pieces left between rows sewn either side of them.
// Larger blocks are reached as any other, by the way to them.
constexpr std::size_t kShutInUnits = 3;
// How near, in spacings, pieces of neighbouring rows lie when their blocks
// count as lying beside one another, whatever their ranges along the guide.
constexpr float kLyingReach = 1.5f;
// How far, in spacings, a block shut in is looked for by a hidden way
// where the block that would shut it in was taken unprobed (see
// sew_blocks).
constexpr float kShutInReach = 16.0f;
// How many block ends nearest to the needle the choice of the next block
// looks at, at most.
constexpr std::size_t kNearestEnds = std::max(kOnwardTargets, kProbedEntries + kFarEntries);

}  // namespace

Sewing::Sewing(const Rings& outline_rings_, const ExtendedGuide& eg_, const std::vector<GuidedRow>& rows_,
               const GuidedSettings& s_, float onward_weight_, bool tour_, Nests nesting, Work& work_,
               RowGrid* grid)
    : Needle(outline_rings_, eg_, rows_, s_, work_, grid),
      Layout(outline_rings_, rows_, eg_, s_, nesting, shape_index),
      onward_weight(onward_weight_),
      tour(tour_),
      done(blocks.size(), 0),
      row_units(row_pieces.size(), {0, 0}),
      enter_high(blocks.size(), 0),
      seen(blocks.size(), 0),
      near_kids(blocks.size()),
      far_kids(blocks.size()),
      weight(blocks.size(), 0),
      exits(onward_weight_ > 0.0f ? 4 * blocks.size() : 0),
      exit_known(exits.size(), 0),
      lying(blocks.size()),
      lying_known(blocks.size(), 0),
      lying_mark(blocks.size(), 0) {
  for (std::size_t i = 0; i < units.size();) {
    std::size_t e = i;
    while (e < units.size() && units[e].row == units[i].row) ++e;
    row_units[static_cast<std::size_t>(std::int64_t{units[i].row} - k_first)] = {i, e};
    i = e;
  }
  find_islands();
}

void Sewing::sew_unit(std::size_t ui, bool reversed) {
  const Unit& u = units[ui];
  for (std::size_t n = 0; n <= u.last - u.first && out.size() < parallel::kMaxStitches; ++n) {
    const std::size_t i = reversed ? u.last - n : u.first + n;
    if (rows[i].points.size() >= 2) sew_taking_islands(rows[i], reversed);
    sewn[i] = 1;
    in_block = true;  // the next piece of a unit meets this one
  }
}

// The directions in which to sew the units of a block in the order seq,
// the needle starting where it is. A move from the end of one unit to the
// start of the next is free when it is a short link, or when the needle
// ends beside the next unit's first piece and travels along it; any other
// move needs travel through the shape. The plan with the fewest such moves
// (then the least travel) is taken, so that where the rows narrow the
// needle ends on the side where they go on.
// Travel along the next unit hides under it, but a plan free of moves may
// buy that by travelling the length of every row back to its start, where
// rows sewn back and forth with a short move between their ends (rows
// meeting the outline at a slant, whose ends lie a little more than a
// link apart) travel far less. So where the plan travels more than a few
// links along a unit, it is planned again with each such stretch counted
// as a move, and the plan that travels less is kept (counting the way
// from where it leaves the needle to the unit sewn next, where known: a
// plan that saves travel here only to leave the needle across the shape
// from the next block saves none).
std::vector<char> Sewing::plan_block(const std::vector<std::size_t>& seq, std::optional<bool> first_reversed, std::optional<std::size_t> toward) {
  const std::size_t n = seq.size();
  auto entry = [&](const Unit& u, bool rev) { return rev ? unit_back(u) : unit_front(u); };
  auto exit = [&](const Unit& u, bool rev) { return rev ? unit_front(u) : unit_back(u); };
  struct Move {
    double moves = 0.0;  // moves through the shape
    float travel = 0.0f;  // mm
    bool far_along = false;  // travels more than a few links along the unit
  };
  auto move = [&](Vec2 x, const Unit& u, bool rev, bool first) -> Move {
    const Vec2 e = entry(u, rev);
    const float d = distance(x, e);
    if (d <= (first ? 2.0f * sp : s.max_link_mm)) return {0.0, d, false};
    const RowPoint near = nearest_on(rows[rev ? u.last : u.first], x);
    if (near.distance <= s.max_link_mm) {
      const float along = distance(near.point, e);
      return {0.0, near.distance + along, along > kAlongFree * s.max_link_mm};
    }
    return {1.0, d, false};
  };
  struct Planned {
    std::vector<char> plan;
    float travel = 0.0f;     // mm, to the unit sewn next included
    bool far_along = false;  // some move travels more than a few links along a unit
  };
  auto plan_with = [&](bool along_counts) {
    constexpr double kTravel = 1e-3;  // per millimetre
    auto weigh = [&](const Move& m) { return m.moves + (along_counts && m.far_along ? 1.0 : 0.0) + kTravel * m.travel; };
    std::vector<std::array<double, 2>> cost(n);
    std::vector<std::array<char, 2>> back(n);
    Planned p{std::vector<char>(n, 0)};
    for (int r = 0; r < 2; ++r) cost[0][r] = out.empty() ? 0.5e-3 * r : weigh(move(last(), units[seq[0]], r != 0, true));
    if (first_reversed) cost[0][*first_reversed ? 0 : 1] = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < n; ++i)
      for (int r = 0; r < 2; ++r) {
        cost[i][r] = std::numeric_limits<double>::infinity();
        back[i][r] = 0;
        for (int q = 0; q < 2; ++q) {
          const double c = cost[i - 1][q] + weigh(move(exit(units[seq[i - 1]], q != 0), units[seq[i]], r != 0, false));
          if (c < cost[i][r]) {
            cost[i][r] = c;
            back[i][r] = static_cast<char>(q);
          }
        }
      }
    // Where the needle should end: beside the unit sewn next.
    if (toward)
      for (int q = 0; q < 2; ++q) {
        const Vec2 x = exit(units[seq[n - 1]], q != 0);
        const Unit& t = units[*toward];
        cost[n - 1][q] += kTowardWeight * std::fmin(distance(x, unit_front(t)), distance(x, unit_back(t)));
      }
    int r = cost[n - 1][1] < cost[n - 1][0] ? 1 : 0;
    for (std::size_t i = n; i-- > 0;) {
      p.plan[i] = static_cast<char>(r);
      if (i > 0) r = back[i][r];
    }
    if (toward) {
      const Vec2 x = exit(units[seq[n - 1]], p.plan[n - 1] != 0);
      const Unit& t = units[*toward];
      p.travel += std::fmin(distance(x, unit_front(t)), distance(x, unit_back(t)));
    }
    for (std::size_t i = out.empty() ? 1 : 0; i < n; ++i) {
      const Move m = i == 0 ? move(last(), units[seq[0]], p.plan[0] != 0, true)
                            : move(exit(units[seq[i - 1]], p.plan[i - 1] != 0), units[seq[i]], p.plan[i] != 0, false);
      p.travel += m.travel;
      p.far_along = p.far_along || m.far_along;
    }
    return p;
  };
  if (n == 0) return std::vector<char>{};
  Planned p = plan_with(false);
  if (p.far_along) {
    Planned q = plan_with(true);
    if (q.travel < p.travel) p = std::move(q);
  }
  return p.plan;
}

// Sews the units of a block in the given order, in the directions planned
// for it; `first_reversed` fixes the direction of the first and `end_at`
// the end of the last (each other unit from its end nearer the needle).
void Sewing::sew_block(const std::vector<std::size_t>& seq, std::optional<bool> first_reversed, std::optional<Vec2> end_at, bool planned, std::optional<std::size_t> toward) {
  std::vector<char> plan =
      (planned || !first_reversed) && !end_at ? plan_block(seq, first_reversed, toward) : std::vector<char>{};
  // The smaller blocks this one shuts in are sewn from within it, where
  // the needle passes within a short hidden way of one (but for a tour,
  // whose plan reaches such blocks as branches and whose ways along the
  // outline a block sewn out of turn would lengthen, and round nests of
  // rings, as in sew_blocks).
  std::vector<std::size_t> shut;
  if (!tour && nests.empty() && !seq.empty() && !end_at && !hanging && !work.exhausted()) shut = shut_in_by(block_of[seq.front()]);
  for (std::size_t n = 0; n < seq.size() && out.size() < parallel::kMaxStitches; ++n) {
    const Unit& u = units[seq[n]];
    bool reversed = false;
    if (!plan.empty()) {
      reversed = plan[n] != 0;
    } else if (n == 0 && first_reversed) {
      reversed = *first_reversed;
    } else if (!out.empty()) {
      reversed = distance(last(), unit_front(u)) > distance(last(), unit_back(u));
    }
    if (end_at && n + 1 == seq.size()) reversed = distance(*end_at, unit_back(u)) > distance(*end_at, unit_front(u));
    in_block = n > 0;
    if (end_at && n + 1 == seq.size() && sew_to_end(seq[n], *end_at)) continue;
    sew_unit(seq[n], reversed);
    if (shut.empty() || work.exhausted()) continue;
    const std::optional<std::size_t> then = n + 1 < seq.size() ? std::optional<std::size_t>(seq[n + 1]) : toward;
    const auto hung = nearest_hidden(shut, kAlongFree * s.max_link_mm, then);
    if (!hung) continue;
    sew_entered(*hung);
    // The rest of the block planned again from where that one left the
    // needle.
    if (!plan.empty() && n + 1 < seq.size()) {
      const std::vector<std::size_t> rest(seq.begin() + static_cast<std::ptrdiff_t>(n + 1), seq.end());
      const std::vector<char> again = plan_block(rest, std::nullopt, toward);
      std::copy(again.begin(), again.end(), plan.begin() + static_cast<std::ptrdiff_t>(n + 1));
    }
  }
}

std::vector<std::size_t> Sewing::in_order(const std::vector<std::size_t>& blk, const std::vector<std::size_t>& order) const {
  std::vector<std::size_t> seq;
  for (std::size_t p : order) seq.push_back(blk[p]);
  return seq;
}

void Sewing::sew_start() {
  // The blocks holding the start and the end: the first and the last sewn.
  reserved = end_unit && !(start_unit && block_of[*start_unit] == block_of[*end_unit]);
  if (reserved) done[block_of[*end_unit]] = 1;
  if (start_unit) {
    const std::size_t b = block_of[*start_unit];
    done[b] = 1;
    std::optional<std::size_t> end_pos;
    if (end_unit && block_of[*end_unit] == b) end_pos = place[*end_unit];
    const auto seq = in_order(blocks[b], parallel::row_order(blocks[b].size(), place[*start_unit], end_pos));
    const Unit& f = units[seq.front()];
    const bool from_back = distance(*s.hints.start, unit_front(f)) > distance(*s.hints.start, unit_back(f));
    const std::optional<Vec2> end_at = end_pos ? s.hints.end : std::nullopt;
    if (!(end_at && seq.size() == 1)) start_under(seq.front(), from_back);
    sew_block(seq, from_back, end_at);
  }
  // The nests, in their order. Where each ring starts: see
  // nest_ring_start; the last nest's rings start on the way out to the
  // outline where its outermost ring passes within the band the outline
  // hides, or to where its needle leaves it by a sewn step.
  for (std::size_t b = 0; b < blocks.size(); ++b) done[b] = done[b] || nested[blocks[b].front()];
}

// Where the row the start point picks ends farther from the point than a
// link reaches and than twice the outline lies from it (the outline meets
// the rows at a slant there, and the rows beside end nearer the point than
// this one), the first stitch is laid at the row's point nearest the start
// point and the needle travels from there along the row, under it, to its
// nearer end, from which the block is sewn as it would be without the
// point. The row, sewn whole over that travel, leaves the needle at an end
// by the outline: a row sewn from the point out to both its ends would
// leave it at the point, among sewn rows.
void Sewing::start_under(std::size_t unit, bool from_back) {
  const Unit& u = units[unit];
  if (!out.empty() || u.first != u.last || rows[u.first].points.size() < 2) return;
  const GuidedRow& r = rows[u.first];
  const Vec2 near_end = from_back ? r.points.back() : r.points.front();
  const Vec2 far_end = from_back ? r.points.front() : r.points.back();
  const float to_end = distance(*s.hints.start, near_end);
  if (!(to_end > s.max_link_mm) || shape_index.is_clear(*s.hints.start, 0.5f * to_end)) return;
  const RowPoint at = nearest_on(r, *s.hints.start);
  if (!(distance(at.point, near_end) > minimum) || !(distance(at.point, far_end) > minimum)) return;
  push(at.point, true, false);
  const GuidedRow near = from_back ? part_of_row(r, at.segment, at.point, r.points.size() - 2, r.points.back())
                                   : part_of_row(r, 0, r.points.front(), at.segment, at.point);
  // Nothing is sewn yet: all of the way, from the first stitch on, is
  // travel.
  travel_under(near, from_back, 2);
}

// Travel from the needle, at one end of `part`, along it to its other end
// (its back where `to_back`), the last point the start of what is sewn
// next: the part's own stitches, still to come, lie over it. Each straight
// stretch of the way is laid in at least `least` stitches: one stitch
// between two points not marked as travel is a sewn one.
void Sewing::travel_under(const GuidedRow& part, bool to_back, std::uint64_t least) {
  std::vector<Vec2> under = part.points;
  if (!to_back) std::reverse(under.begin(), under.end());
  const std::vector<Vec2> way = ::boolean::simplify_chain(under, 0.1f * sp);
  for (std::size_t i = 1; i < way.size(); ++i) {
    const std::uint64_t n =
        std::max(least, ceil_capped(distance(way[i - 1], way[i]) / link_step, 100000));
    for (std::uint64_t k = 1; k < n && out.size() < parallel::kMaxStitches; ++k)
      push(::geom::lerp(way[i - 1], way[i], static_cast<float>(k) / static_cast<float>(n)), false, true);
    push(way[i], false, i + 1 < way.size());
  }
}

// Where the row the end point picks ends farther from the point than a
// link reaches beyond the outline's distance from it (the outline meets the
// rows at a slant there), the row ends at the point: the needle sews it from
// its far end to its point nearest the end point, travels on under the rest
// of the row, still to be sewn, to the near end, and sews that rest back to
// the point over the travel. True where it was sewn so.
bool Sewing::sew_to_end(std::size_t unit, Vec2 end) {
  const Unit& u = units[unit];
  if (u.first != u.last || rows[u.first].points.size() < 2 || !shape_index.contains(end)) return false;
  const GuidedRow& r = rows[u.first];
  const bool near_back = distance(end, r.points.back()) < distance(end, r.points.front());
  const float to_end = distance(end, near_back ? r.points.back() : r.points.front());
  if (!(to_end > s.max_link_mm) || shape_index.is_clear(end, to_end - s.max_link_mm)) return false;
  const RowPoint at = nearest_on(r, end);
  if (!(distance(at.point, r.points.front()) > minimum) || !(distance(at.point, r.points.back()) > minimum)) return false;
  const GuidedRow before = part_of_row(r, 0, r.points.front(), at.segment, at.point);
  const GuidedRow after = part_of_row(r, at.segment, at.point, r.points.size() - 2, r.points.back());
  const GuidedRow& near = near_back ? after : before;
  sew_piece(near_back ? before : after, !near_back);
  // Under the rest of the row, from the point to its near end.
  travel_under(near, near_back, 1);
  in_block = true;
  sew_piece(near, near_back);
  sewn[u.first] = 1;
  return true;
}

// A sewn unit of row `row` lies beside unit u.
bool Sewing::sewn_beside(const Unit& u, std::int64_t row) const {
  const std::int64_t k = row - k_first;
  if (k < 0 || k >= static_cast<std::int64_t>(row_units.size())) return false;
  const auto [b, e] = row_units[static_cast<std::size_t>(k)];
  for (std::size_t q = b; q < e; ++q)
    if (sewn[units[q].first] && overlaps(u, units[q])) return true;
  return false;
}

// A block with sewn rows beside only one of its end units is entered from
// that side, so that it is sewn away from what is sewn and the needle ends
// beside rows still to come.
bool Sewing::enterable(const Entry& e) const {
  const Unit& f = units[blocks[e.block].front()];
  const Unit& l = units[blocks[e.block].back()];
  const bool cf = sewn_beside(f, std::int64_t{f.row} - 1);
  const bool cl = sewn_beside(l, std::int64_t{l.row} + 1);
  return cf == cl || e.at_last == cl;
}

// The blocks beside one end of block b: those with a unit in the row
// after its last unit (`high`) or before its first overlapping that unit.
void Sewing::neighbours(std::size_t b, bool high, bool ends_meeting) {
  beside.clear();
  const Unit& u = units[high ? blocks[b].back() : blocks[b].front()];
  const std::int64_t k = std::int64_t{u.row} + (high ? 1 : -1) - k_first;
  if (k < 0 || k >= static_cast<std::int64_t>(row_units.size())) return;
  const auto [rb, re] = row_units[static_cast<std::size_t>(k)];
  // Units whose ends lie within a few spacings count as well: where the
  // outline crosses the rows at a slant (a star's tip) pieces of
  // neighbouring rows lie end to end.
  const float reach = kBesideReach * sp;
  auto ends_meet = [&](const Unit& q) {
    for (Vec2 x : {unit_front(u), unit_back(u)})
      for (Vec2 y : {unit_front(q), unit_back(q)})
        if (distance(x, y) <= reach) return true;
    return false;
  };
  for (std::size_t q = rb; q < re; ++q) {
    if (!overlaps(u, units[q]) && !(ends_meeting && ends_meet(units[q]))) continue;
    const std::size_t nb = block_of[q];
    if (nb != b && std::find(beside.begin(), beside.end(), nb) == beside.end()) beside.push_back(nb);
  }
}

// Sews the blocks reached from block `root` through blocks beside one
// another, entered at its last unit when `at_last`, so that travel
// between them runs under rows still to come: where the blocks beyond
// one end branch, every branch but the largest is sewn from its far end
// back to the branching, the needle travelling out to that end under the
// branch's own rows, and the largest is sewn last, outward. Sewing one
// branch outward first would leave the others behind rows already sewn,
// to be reached by travel along the outline beside them.
void Sewing::sew_tour(std::size_t root, bool at_last) {
  // A tree of the blocks still to be sewn, from the root.
  found.clear();
  stack.assign(1, root);
  seen[root] = ++tours;
  enter_high[root] = at_last ? 1 : 0;
  while (!stack.empty()) {
    const std::size_t b = stack.back();
    stack.pop_back();
    found.push_back(b);
    near_kids[b].clear();
    far_kids[b].clear();
    for (bool high : {false, true}) {
      neighbours(b, high);
      for (std::size_t c : beside) {
        if (done[c] || seen[c] == tours) continue;
        seen[c] = tours;
        enter_high[c] = high ? 0 : 1;
        (high != (enter_high[b] != 0) ? far_kids : near_kids)[b].push_back(c);
        stack.push_back(c);
      }
    }
  }
  for (std::size_t i = found.size(); i-- > 0;) {
    const std::size_t b = found[i];
    weight[b] = blocks[b].size();
    for (std::size_t c : near_kids[b]) weight[b] += weight[c];
    for (std::size_t c : far_kids[b]) weight[b] += weight[c];
    std::stable_sort(far_kids[b].begin(), far_kids[b].end(),
                     [&](std::size_t x, std::size_t y) { return weight[x] < weight[y]; });
  }
  // Each act is replaced by the acts it stands for, in sewing order; each
  // one knows the unit sewn after it.
  acts.assign(1, {Step::Outward, root, kNoUnit});
  while (!acts.empty() && out.size() < parallel::kMaxStitches) {
    const Act a = acts.back();
    acts.pop_back();
    const std::size_t b = a.block;
    const auto& fk = far_kids[b];
    const auto& nk = near_kids[b];
    later.clear();
    // Branches sewn back to where they meet, one after another, and then
    // the act `then` (whose first unit is `then_unit`).
    auto branches = [&](const std::vector<std::size_t>& kids, std::size_t count, std::size_t then_unit) {
      for (std::size_t i = 0; i < count; ++i)
        later.push_back({Step::Back, kids[i], i + 1 < count ? facing(kids[i + 1]) : then_unit});
    };
    // Outward: the largest branch at the end entered, when it outweighs
    // every branch beyond the block.
    std::optional<std::size_t> big_near;
    for (std::size_t i = 0; i < nk.size() && a.step == Step::Outward; ++i)
      if ((fk.empty() || weight[nk[i]] > weight[fk.back()]) && (!big_near || weight[nk[i]] > weight[nk[*big_near]]))
        big_near = i;
    if (big_near) {
      // Where the rows go on from the end entered (the block is a cap
      // where two stacks of rows meet): the branches beyond the block and
      // the block sewn back to that end, the other branches there, and
      // the largest outward.
      branches(fk, fk.size(), block_end(b, enter_high[b] == 0));
      std::vector<std::size_t> rest;
      for (std::size_t i = 0; i < nk.size(); ++i)
        if (i != *big_near) rest.push_back(nk[i]);
      const std::size_t onward = nk[*big_near];
      later.push_back({Step::SewBack, b, rest.empty() ? facing(onward) : facing(rest.front())});
      branches(rest, rest.size(), facing(onward));
      later.push_back({Step::Outward, onward, a.next});
    } else if (a.step == Step::Outward) {
      // Branches at the end entered, the block, every branch beyond it
      // but the largest, and that one outward.
      const std::size_t own = block_end(b, enter_high[b] != 0);
      branches(nk, nk.size(), own);
      const std::size_t after = fk.empty() ? a.next : facing(fk.front());
      later.push_back({Step::SewOutward, b, after});
      if (!fk.empty()) {
        branches(fk, fk.size() - 1, facing(fk.back()));
        later.push_back({Step::Outward, fk.back(), a.next});
      }
    } else if (a.step == Step::Back) {
      // The branches beyond the block, the block towards where it was
      // entered, and the branches there.
      branches(fk, fk.size(), block_end(b, enter_high[b] == 0));
      later.push_back({Step::SewBack, b, nk.empty() ? a.next : facing(nk.front())});
      branches(nk, nk.size(), a.next);
    } else {
      std::vector<std::size_t> seq = blocks[b];
      if ((enter_high[b] != 0) == (a.step == Step::SewOutward)) std::reverse(seq.begin(), seq.end());
      // A block that no way crossing nothing sewn reaches is left for
      // the blocks sewn one by one after the tour (but for the root,
      // which those chose: each tour sews at least it).
      if (!out.empty() && b != root && !work.exhausted()) {
        const Unit& u = units[seq.front()];
        if (!std::isfinite(reached_hidden(unit_front(u), rows[u.first])) &&
            !std::isfinite(reached_hidden(unit_back(u), rows[u.last]))) {
          continue;
        }
      }
      done[b] = 1;
      sew_block(seq, std::nullopt, std::nullopt, true, a.next == kNoUnit ? std::nullopt : std::optional<std::size_t>(a.next));
      continue;
    }
    for (std::size_t i = later.size(); i-- > 0;) acts.push_back(later[i]);
  }
}

// The unsewn blocks beside block b, smaller than it and of at most
// kShutInUnits units, whose other neighbours (those whose rows run beside
// theirs) are all sewn: once b is sewn, sewn rows shut them in (a sliver
// where a row dips past a hole's edge, the few rows between a hole and
// rows sewn already), and the needle would travel over those rows to reach
// them after. Blocks count as beside b where their ranges along the guide
// meet at b's ends, or where their pieces lie near b's (see lying_beside).
std::vector<std::size_t> Sewing::shut_in_by(std::size_t b) {
  std::vector<std::size_t> found_beside, shut;
  auto consider = [&](std::size_t c) {
    if (!done[c] && blocks[c].size() < blocks[b].size() && blocks[c].size() <= kShutInUnits &&
        std::find(found_beside.begin(), found_beside.end(), c) == found_beside.end())
      found_beside.push_back(c);
  };
  for (bool high : {false, true}) {
    neighbours(b, high);
    for (std::size_t c : beside) consider(c);
  }
  if (!small_known) {
    // Which small blocks lie beside each block, found from the small
    // blocks' own pieces (lying beside is symmetric), so that a large
    // block's pieces are never looked up.
    small_known = true;
    small_beside.resize(blocks.size());
    for (std::size_t c = 0; c < blocks.size(); ++c)
      if (blocks[c].size() <= kShutInUnits)
        for (std::size_t o : lying_beside(c)) small_beside[o].push_back(c);
  }
  for (std::size_t c : small_beside[b]) consider(c);
  for (std::size_t c : found_beside) {
    bool alone = true;
    for (bool high : {false, true}) {
      neighbours(c, high, false);
      for (std::size_t o : beside) alone = alone && (o == b || done[o]);
    }
    for (std::size_t o : lying_beside(c)) alone = alone && (o == b || done[o]);
    if (alone) shut.push_back(c);
  }
  return shut;
}

// The blocks with a piece of a row next to one of block b's (the rows of
// the segments compared: a piece through a ridge belongs to the row on the
// guide's other side there) lying within kLyingReach spacings of one of
// b's pieces, looked up on the rows' grid. Where the guide turns sharply
// the pieces through a ridge lie beside rows whose range along the guide
// they do not share, and pieces may lie beside a block's middle units,
// which neighbours() does not look beside. Found once for each block.
const std::vector<std::size_t>& Sewing::lying_beside(std::size_t b) {
  std::vector<std::size_t>& found = lying[b];
  if (lying_known[b]) return found;
  lying_known[b] = 1;
  const float reach = kLyingReach * sp;
  auto to_segment = [](Vec2 p, Vec2 a, Vec2 c) {
    const Vec2 d = c - a;
    const float dd = ::geom::dot(d, d);
    const float t = dd > 0.0f ? std::clamp(::geom::dot(p - a, d) / dd, 0.0f, 1.0f) : 0.0f;
    return distance(p, a + d * t);
  };
  const float cell = row_grid->frame().cell;
  for (std::size_t ui : blocks[b])
    for (std::size_t i = units[ui].first; i <= units[ui].last; ++i) {
      const std::vector<Vec2>& pts = rows[i].points;
      for (std::size_t j = 0; j + 1 < pts.size(); ++j) {
        const std::int64_t row = row_of_segment(rows[i], j);
        // In steps of at most a cell, so that a long slanting segment asks
        // for the cells along it only.
        const std::uint64_t n = std::max<std::uint64_t>(ceil_capped(distance(pts[j], pts[j + 1]) / cell, 4096), 1);
        Vec2 q = pts[j];
        for (std::uint64_t k = 1; k <= n; ++k) {
          const Vec2 p = k == n ? pts[j + 1] : ::geom::lerp(pts[j], pts[j + 1], static_cast<float>(k) / static_cast<float>(n));
          row_grid->near(q, p, reach, [&](std::size_t piece, std::size_t seg) {
            if (std::abs(std::int64_t{row_of_segment(rows[piece], seg)} - row) != 1) return;
            const std::size_t c = block_of[unit_of[piece]];
            if (c == b || lying_mark[c] == b + 1) return;
            const Vec2 x = rows[piece].points[seg], y = rows[piece].points[seg + 1];
            const float gap = std::fmin(std::fmin(to_segment(x, q, p), to_segment(y, q, p)),
                                        std::fmin(to_segment(q, x, y), to_segment(p, x, y)));
            if (!(gap <= reach)) return;
            lying_mark[c] = b + 1;
            found.push_back(c);
          });
          q = p;
        }
      }
    }
  std::sort(found.begin(), found.end());
  return found;
}

// Of the blocks not yet sewn among `among`, the one the needle reaches by
// the shortest hidden way no longer than `reach`, entered by the end that
// way reaches, counting as well the distance from where the block leaves
// the needle to the nearer end of `then` (the unit sewn after it), where
// one is given.
std::optional<Sewing::Entry> Sewing::nearest_hidden(const std::vector<std::size_t>& among, float reach,
                                                     std::optional<std::size_t> then) {
  std::optional<Entry> best;
  for (std::size_t c : among) {
    if (done[c]) continue;
    for (bool at_last : {false, true})
      for (bool reversed : {false, true}) {
        const Unit& u = units[at_last ? blocks[c].back() : blocks[c].front()];
        const Vec2 a = reversed ? unit_back(u) : unit_front(u);
        // No way is shorter than the straight distance: an end farther
        // than the reach is not searched for.
        if (!(distance(last(), a) <= reach)) continue;
        float cost = reached_hidden(a, rows[reversed ? u.last : u.first]);
        if (!(cost <= reach)) continue;
        if (then) {
          std::vector<std::size_t> seq = blocks[c];
          if (at_last) std::reverse(seq.begin(), seq.end());
          const std::vector<char> plan = plan_block(seq, reversed);
          const Vec2 x = plan.back() ? unit_front(units[seq.back()]) : unit_back(units[seq.back()]);
          cost += std::fmin(distance(x, unit_front(units[*then])), distance(x, unit_back(units[*then])));
        }
        if (!best || cost < best->d) best = Entry{cost, c, at_last, reversed};
      }
  }
  return best;
}

// Sews the block entered by e (on its own: no block is sewn from within it).
void Sewing::sew_entered(const Entry& e) {
  done[e.block] = 1;
  std::vector<std::size_t> seq = blocks[e.block];
  if (e.at_last) std::reverse(seq.begin(), seq.end());
  const bool was = hanging;
  hanging = true;
  sew_block(seq, e.reversed, std::nullopt, true);
  hanging = was;
}

void Sewing::sew_blocks() {
  std::vector<Vec2> ends;
  for (const auto& blk : blocks)
    for (std::size_t u : {blk.front(), blk.back()})
      for (bool back : {false, true}) ends.push_back(back ? unit_back(units[u]) : unit_front(units[u]));
  BlockEnds block_ends(std::move(ends));
  std::vector<BlockEnds::Near> nearest_ends;
  for (std::size_t it = 0; it < blocks.size() && out.size() < parallel::kMaxStitches; ++it) {
    // Of the few block ends nearest to the needle, the one reached by the
    // shortest way that crosses nothing sewn (a block entered from the side
    // away from its sewn neighbours counting a little more); the first
    // block without a start: the lowest rows, from their start. A block
    // passed over is sewn later, when the travel to it has rows of its own
    // round it. Comparing the ways, not taking the nearest end reached,
    // keeps the needle from going round the whole outline to a block across
    // a narrow band when another lies beside it.
    entries.clear();
    if (out.empty()) {
      for (std::size_t b = 0; b < blocks.size() && entries.empty(); ++b)
        if (!done[b]) entries.push_back({0.0f, b, false, false});
    } else {
      block_ends.nearest(last(), kNearestEnds, done, nearest_ends);
      for (const BlockEnds::Near& n : nearest_ends) entries.push_back({n.d, n.end / 4, (n.end & 2) != 0, (n.end & 1) != 0});
    }
    if (entries.empty()) break;
    const std::size_t targets = std::min<std::size_t>(entries.size(), onward_weight > 0.0f ? kOnwardTargets : 0);
    const std::size_t tried = std::min<std::size_t>(entries.size(), kProbedEntries);
    const std::size_t sorted = std::max(targets, tried);
    auto by_distance = [](const Entry& x, const Entry& y) {
      return std::tuple{x.d, x.block, x.at_last, x.reversed} < std::tuple{y.d, y.block, y.at_last, y.reversed};
    };
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(sorted), entries.end(), by_distance);
    auto entry_point = [&](const Entry& e) {
      const Unit& u = units[e.at_last ? blocks[e.block].back() : blocks[e.block].front()];
      return e.reversed ? unit_back(u) : unit_front(u);
    };
    auto block_seq = [&](const Entry& e) {
      std::vector<std::size_t> seq = blocks[e.block];
      if (e.at_last) std::reverse(seq.begin(), seq.end());
      return seq;
    };
    // Where a block entered by e leaves the needle, its units sewn in the
    // directions planned for them (worked out once for each block end: the
    // plan hardly depends on where the needle comes from).
    auto block_exit = [&](const Entry& e) {
      const std::size_t slot = e.block * 4 + (e.at_last ? 2 : 0) + (e.reversed ? 1 : 0);
      if (!exit_known[slot]) {
        const std::vector<std::size_t> seq = block_seq(e);
        const std::vector<char> plan = plan_block(seq, e.reversed);
        exits[slot] = plan.back() ? unit_front(units[seq.back()]) : unit_back(units[seq.back()]);
        exit_known[slot] = 1;
      }
      return exits[slot];
    };
    std::optional<std::size_t> pick;
    float best = std::numeric_limits<float>::infinity();
    const bool probe = !work.exhausted();
    for (std::size_t k = 0; k < tried && probe && !out.empty() && entries.size() > 1; ++k) {
      const Entry& e = entries[k];
      // No way is shorter than the straight distance, and the ends are in
      // order of it: none further on can cost less than the best.
      if (!(e.d < best)) break;
      const Unit& u = units[e.at_last ? blocks[e.block].back() : blocks[e.block].front()];
      float cost = reached_hidden(entry_point(e), rows[e.reversed ? u.last : u.first]) + (enterable(e) ? 0.0f : kAgainstSewn);
      if (!(cost < best)) continue;
      if (targets > 0) {
        // Where the block would leave the needle: the farther from the rest
        // of the fill, the more travel over what it has just sewn.
        const Vec2 exit = block_exit(e);
        float onward = std::numeric_limits<float>::infinity();
        std::optional<Vec2> onward_end;
        for (std::size_t j = 0; j < targets; ++j) {
          if (entries[j].block == e.block) continue;
          const Vec2 t = entry_point(entries[j]);
          if (const float d = distance(exit, t); d < onward) {
            onward = d;
            onward_end = t;
          }
        }
        if (std::isfinite(onward)) cost += onward_weight * onward;
        // A block that would leave the needle inside the shape, away from
        // the outline, where sewn rows lie across the straight way on to the
        // nearest block end (a row running into a tip where the rows round
        // it are sewn), may leave it shut in: every way on crosses them.
        // Where the block entered another way leaves the needle by the
        // outline, that way counts for less: the needle reaches the tip
        // under the block's own rows and sews them out of it.
        if (onward_end && shape_index.is_clear(exit, kEdgeHides) && !straight_ok(exit, *onward_end)) {
          bool by_outline = false;
          for (int w = 0; w < 4 && !by_outline; ++w)
            by_outline = !shape_index.is_clear(block_exit(Entry{0.0f, e.block, (w & 2) != 0, (w & 1) != 0}), kEdgeHides);
          if (by_outline) cost += kShutInExit;
        }
      }
      if (cost < best) {
        best = cost;
        pick = k;
      }
    }
    // Where none of the nearest ends is reached without crossing sewn
    // rows, the nearest of the farther ones that is, before a way across.
    if (!pick && probe && !out.empty() && entries.size() > tried) {
      const std::size_t far = std::min(entries.size(), tried + kFarEntries);
      std::partial_sort(entries.begin() + static_cast<std::ptrdiff_t>(tried),
                        entries.begin() + static_cast<std::ptrdiff_t>(far), entries.end(), by_distance);
      for (std::size_t k = tried; k < far && !pick; ++k) {
        const Entry& e = entries[k];
        const Unit& u = units[e.at_last ? blocks[e.block].back() : blocks[e.block].front()];
        if (std::isfinite(reached_hidden(entry_point(e), rows[e.reversed ? u.last : u.first]))) pick = k;
      }
    }
    const Entry& e = entries[pick ? *pick : 0];
    if (tour) {
      sew_tour(e.block, e.at_last);
      continue;
    }
    // A block that sewing this one would shut in is sewn first where the
    // needle reaches it now by a hidden way. Round nests of rings the
    // rows beside a sliver are the rings' own, and the way back from it
    // would lie on them: there the order is left as chosen. Where the
    // block was taken as the nearest, unprobed (past the work a fill may
    // spend, or with no end reached by a hidden way), only a block within
    // a short hidden way is sewn first: the ways to the few ends that near
    // are looked for as links are, and a row between two sewn ones, where
    // a hole's edge parts the rows into blocks a row or two wide, is not
    // left to be reached across them.
    if (nests.empty() && !out.empty()) {
      const std::vector<std::size_t> shut = shut_in_by(e.block);
      if (!shut.empty()) {
        const Unit& f = units[blocks[e.block].front()];
        const Unit& l = units[blocks[e.block].back()];
        const bool low = std::fmin(distance(last(), unit_front(f)), distance(last(), unit_back(f))) <=
                         std::fmin(distance(last(), unit_front(l)), distance(last(), unit_back(l)));
        const float reach =
            pick && !work.exhausted() ? std::numeric_limits<float>::infinity() : kShutInReach * sp;
        if (const auto first = nearest_hidden(shut, reach, low ? blocks[e.block].front() : blocks[e.block].back())) {
          sew_entered(*first);
          continue;
        }
      }
    }
    done[e.block] = 1;
    const std::vector<std::size_t> seq = block_seq(e);
    if (tail_before(seq.front(), e.reversed))
      sew_block(seq, std::nullopt, std::nullopt);
    else if (pick)
      sew_block(seq, e.reversed, std::nullopt, true);
    else
      sew_block(seq, std::nullopt, std::nullopt);
  }
}

// Where the fill ends by the end point, the last nest's first stretch out
// (from the outline to the step off the nest) cannot wait for the end: its
// far end lies by the nest, and once the rows beside it are sewn the needle
// would cross them to reach what holds the end point. So where the block
// sewn next is entered by a unit that passes beside that far end, the
// needle goes first under that unit from where it enters it to the point
// beside the far end, steps onto it, and sews the stretch out to the
// outline; the block is then sewn from there. Where the end point's ring
// is one of the last nest's own, the stretch still waits: sewn last, it
// leaves the needle beside that nest. True where it was sewn.
bool Sewing::tail_before(std::size_t unit, bool reversed) {
  if (tail.empty() || !s.hints.end || out.empty()) return false;
  if (last_ring && !nest_order.empty() && nest_order.back() == *start_nest) return false;
  const Unit& u = units[unit];
  if (u.first != u.last || rows[u.first].points.size() < 2) return false;
  const GuidedRow& r = rows[u.first];
  const Vec2 inner = tail.back().points.back();
  const RowPoint near = nearest_on(r, inner);
  if (!(near.distance <= kRingStep * sp) || !straight_ok(near.point, inner) || crosses_sewn(near.point, inner))
    return false;
  // Into the unit where the block enters it, and under it to the point
  // beside the stretch's far end.
  const Vec2 a = reversed ? r.points.back() : r.points.front();
  in_block = false;
  link_to(a, r, reversed);
  const GuidedRow under = reversed ? part_of_row(r, near.segment, near.point, r.points.size() - 2, r.points.back())
                                   : part_of_row(r, 0, r.points.front(), near.segment, near.point);
  if (distance(last(), near.point) > 0.01f * sp && !travel_along(near.point, under, !reversed))
    link_to(near.point, under, !reversed);
  in_block = true;
  for (std::size_t n = tail.size(); n-- > 0;) sew_piece(tail[n], true);
  tail.clear();
  return true;
}

// The last nest's first stretch out, then what holds the end point: its
// nest or its block.
void Sewing::sew_tail() {
  in_block = false;
  for (const GuidedRow& piece : tail) {
    sew_piece(piece, false);
    in_block = true;
  }
  tail.clear();
}

void Sewing::sew_end() {
  if (s.hints.end) sew_tail();
  if (entry && !out.empty()) {
    const std::size_t i = entry->piece;
    const Unit& u = units[unit_of[i]];
    const GuidedRow& r = rows[i];
    const Vec2 q = entry->at.point;
    const std::size_t seg = entry->at.segment;
    in_block = false;
    // To the unit's front on the outline first: from there the needle
    // travels under the row to the point beside the ring.
    if (i > u.first || distance(q, r.points.front()) > 0.01f * sp) link_to(rows[u.first].points.front(), rows[u.first], false);
    for (std::size_t j = u.first; j < i; ++j) travel_along(rows[j].points.back(), rows[j], true);
    if (distance(q, r.points.front()) > 0.01f * sp) sew_piece(part_of_row(r, 0, r.points.front(), seg, q), true);
    for (std::size_t j = i; j-- > u.first;) sew_piece(rows[j], true);
    in_block = false;
    for (std::size_t j = u.last; j > i; --j) sew_piece(rows[j], true);
    if (distance(q, r.points.back()) > 0.01f * sp) sew_piece(part_of_row(r, seg, q, r.points.size() - 2, r.points.back()), true);
    for (std::size_t j = u.first; j <= u.last; ++j) sewn[j] = 1;
  }
  if (end_nest) sew_nest(*end_nest, ring_order(*end_nest), &*s.hints.end, nullptr, nullptr);
  if (last_ring) sew_nest(*start_nest, {*last_ring}, &*s.hints.end, nullptr, nullptr);
  if (reserved) {
    const std::size_t b = block_of[*end_unit];
    const auto seq = in_order(blocks[b], parallel::row_order(blocks[b].size(), std::nullopt, place[*end_unit]));
    sew_block(seq, std::nullopt, s.hints.end);
  }
  sew_tail();
}

Sewn sew_rows(const Rings& outline_rings, const ExtendedGuide& eg, const std::vector<GuidedRow>& rows,
              const GuidedSettings& s, float onward_weight, bool tour, Nests nesting, Work& work, RowGrid* grid) {
  Sewing sewing(outline_rings, eg, rows, s, onward_weight, tour, nesting, work, grid);
  sewing.sew_start();
  sewing.sew_nests();
  sewing.leave_last_nest();
  sewing.sew_blocks();
  if (sewing.release_islands()) sewing.sew_blocks();
  sewing.sew_passed_nests();
  sewing.sew_end();
  return sewing.finish();
}

}  // namespace stitches::fill::guided::detail
