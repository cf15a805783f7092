#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/guided_layout.h"
#include "algo/stitches/fill/route.h"

// The guided fill's rows laid out for sewing: their units, blocks and nests
// of rings, the rows the start and end points pick, and how the needle
// leaves and enters the nests.

namespace stitches::fill::guided::detail {

using ::geom::distance;

namespace {

// How long, in spacings, a unit may be to count as a sliver of a spike.
constexpr float kSliverSpacings = 4.0f;
// How far apart, in spacings, the ends of slivers of neighbouring rows may
// lie for them to be sewn in one block.
constexpr float kSliverLinkSpacings = 8.0f;

}  // namespace

Layout::Layout(const Rings& outline_rings, const std::vector<GuidedRow>& rows, const ExtendedGuide& eg,
               const GuidedSettings& s, Nests nesting, const edges::EdgeIndex& shape_index) {
  const float sp = at_least(s.spacing_mm, 0.1f);
  units = make_units(rows, sp, eg.closed ? eg.total : 0.0f);
  unit_of.assign(rows.size(), 0);
  block_of.assign(units.size(), 0);
  place.assign(units.size(), 0);
  for (std::size_t u = 0; u < units.size(); ++u)
    for (std::size_t i = units[u].first; i <= units[u].last; ++i) unit_of[i] = u;
  // Nests of rings are sewn first (after the block holding the start
  // point, where that is none of theirs), and their units are left out of
  // the blocks.
  backwards.assign(rows.size(), 0);
  if (nesting != Nests::None) nests = ring_nests(rows, outline_rings, sp, &backwards);
  nested.assign(units.size(), 0);
  for (Nest& nest : nests) {
    innermost_first(rows, nest);
    // Each ring's units lie wholly in it, else the nest ends before it.
    std::vector<char> in_ring(rows.size(), 0);
    std::size_t whole = 0;
    for (; whole < nest.size(); ++whole) {
      for (std::size_t i : nest[whole]) in_ring[i] = 1;
      bool fits = true;
      for (std::size_t i : nest[whole])
        for (std::size_t j = units[unit_of[i]].first; j <= units[unit_of[i]].last; ++j) fits = fits && in_ring[j];
      if (!fits) break;
    }
    nest.resize(whole);
    for (const auto& ring : nest)
      for (std::size_t i : ring) nested[unit_of[i]] = 1;
  }
  // The nests are sewn from the one nearest the start point (without one,
  // the design's origin; see nests_in_order). How the needle leaves each,
  // the rows it leaves onto left out of the blocks: with OntoEnds by one
  // sewn step onto the nearest unit end beside its outermost ring (see
  // nest_unit_end); else the last one, where its outermost ring stays away
  // from the outline, onto a row round it that runs to the outline both
  // ways, cut there (see nest_exit).
  for (const Nest& nest : nests) centres.push_back(nest.empty() ? Vec2{} : rows[nest.front().front()].points.front());
  // The rows (or rings) the start and end points pick. A nest holding the
  // start point's ring is sewn first, that ring first, starting by the
  // point; a nest holding the end point's ring last, that ring last, so
  // that it ends by the point (see nest_ring_order). Where one nest holds
  // both, its end ring is left out of it and sewn last of all.
  picked = pick_point_rows(rows, unit_of, nests, s.hints);
  start_nest = picked.start ? picked.start->nest : std::nullopt;
  end_nest = picked.end ? picked.end->nest : std::nullopt;
  if (end_nest && end_nest == start_nest) {
    last_ring = picked.end->ring;
    end_nest.reset();
  }
  std::vector<char> not_in_order(nests.size(), 0);
  if (start_nest) not_in_order[*start_nest] = 1;
  if (end_nest) not_in_order[*end_nest] = 1;
  nest_order = nests_in_order(
      rows, nests, start_nest ? centres[*start_nest] : s.hints.start ? *s.hints.start : Vec2{0.0f, 0.0f}, not_in_order,
      sp, &backwards);
  if (start_nest) nest_order.insert(nest_order.begin(), *start_nest);

  leave_by.assign(nest_order.size(), std::nullopt);
  then.assign(nest_order.size(), std::nullopt);
  auto on_outline = [&](Vec2 p) { return !shape_index.is_clear(p, kEdgeHides); };
  // The units the points pick stay in their blocks: no nest leaves onto them.
  auto picked_unit = [&](std::size_t u) {
    return (picked.start && unit_of[picked.start->piece] == u) || (picked.end && unit_of[picked.end->piece] == u);
  };
  for (std::size_t n = 0; n < nest_order.size(); ++n) {
    const std::vector<std::size_t> order = ring_order(nest_order[n]);
    const auto& outermost = nests[nest_order[n]][order.back()];
    const bool final_nest = n + 1 == nest_order.size();
    if (final_nest) {
      toward = ring_point_nearest_outline(rows, outermost, shape_index, sp);
      if (on_outline(*toward)) break;
      toward.reset();
    }
    if (nesting == Nests::OntoEnds)
      leave_by[n] = nest_unit_end(rows, units, outermost, [&](std::size_t u) { return !nested[u] && !picked_unit(u); }, kRingStep * sp);
    if (leave_by[n]) {
      const NestEnd& by = *leave_by[n];
      nested[by.unit] = 1;
      if (final_nest) toward = by.point;
      // A unit ending inside the shape goes on by one more sewn step onto
      // the end of a unit beside its far end, one running to the outline
      // first: that unit is sewn next.
      const Unit& u = units[by.unit];
      const Vec2 far = by.from_back ? rows[u.first].points.front() : rows[u.last].points.back();
      if (!on_outline(far)) {
        float nearest = kRingStep * sp;
        bool to_outline = false;
        for (std::size_t w = 0; w < units.size(); ++w) {
          if (nested[w] || picked_unit(w)) continue;
          const Vec2 ends[2] = {rows[units[w].first].points.front(), rows[units[w].last].points.back()};
          for (int back = 0; back < 2; ++back) {
            const float d = distance(far, ends[back]);
            const bool out = on_outline(ends[1 - back]);
            if (d > kRingStep * sp || (to_outline && !out) || (to_outline == out && !(d < nearest))) continue;
            then[n] = NestEnd{w, back != 0, ends[back]};
            nearest = d;
            to_outline = out;
          }
        }
        if (then[n]) nested[then[n]->unit] = 1;
      }
      continue;
    }
    if (!final_nest) continue;
    exit = nest_exit(rows, outermost, [&](std::size_t i) {
      const Unit& u = units[unit_of[i]];
      return !nested[unit_of[i]] && !picked_unit(unit_of[i]) && on_outline(rows[u.first].points.front()) && on_outline(rows[u.last].points.back());
    }, kRingStep * sp);
    if (exit) {
      toward = exit->at.point;
      nested[unit_of[exit->piece]] = 1;
    }
  }
  // The way into the nest sewn last, where its outermost ring lies away
  // from the outline and the rows round it are sewn before it: a row
  // beside that ring running to the outline both ways, kept out of the
  // blocks. Sewn just before the nest from the point beside the ring out
  // to one end and from the other end back to that point (the needle
  // reaching each start under the row itself and along the outline), it
  // leaves the needle by the ring.
  if (end_nest) {
    const auto& outer = nests[*end_nest].back();
    if (!on_outline(ring_point_nearest_outline(rows, outer, shape_index, sp))) {
      entry = nest_exit(rows, outer, [&](std::size_t i) {
        const Unit& u = units[unit_of[i]];
        return !nested[unit_of[i]] && !picked_unit(unit_of[i]) && on_outline(rows[u.first].points.front()) &&
               on_outline(rows[u.last].points.back());
      }, kRingStep * sp);
      if (entry) nested[unit_of[entry->piece]] = 1;
    }
  }
  // The units the start and end points pick, where those are in no nest.
  if (picked.start && !nested[unit_of[picked.start->piece]]) start_unit = unit_of[picked.start->piece];
  if (picked.end && !nested[unit_of[picked.end->piece]]) end_unit = unit_of[picked.end->piece];
  // Units of neighbouring rows that do not overlap along the guide but lie
  // beside one another: short slivers (the rows crossing a spike narrower
  // than a spacing at a slant) whose nearest ends a straight link inside
  // the shape joins, no longer than a link within a block.
  auto front = [&](const Unit& u) { return rows[u.first].points.front(); };
  auto back = [&](const Unit& u) { return rows[u.last].points.back(); };
  const float sliver = kSliverSpacings * sp;
  const float reach = std::fmin(s.max_link_mm, kSliverLinkSpacings * sp);
  // The units of one piece, in no nest, no longer along their points than
  // a sliver.
  std::vector<char> slivers(units.size(), 0);
  for (std::size_t u = 0; u < units.size(); ++u)
    slivers[u] = !nested[u] && units[u].first == units[u].last &&
                 length_up_to(rows[units[u].first].points, sliver) <= sliver;
  auto beside = [&](std::size_t a, std::size_t b) {
    const Unit& x = units[a];
    const Unit& y = units[b];
    if (!slivers[a] || !slivers[b]) return false;
    Vec2 from = front(x), to = front(y);
    for (Vec2 p : {front(x), back(x)})
      for (Vec2 q : {front(y), back(y)})
        if (distance(p, q) < distance(from, to)) {
          from = p;
          to = q;
        }
    return distance(from, to) <= reach && route::link_stays_inside(shape_index, from, to);
  };
  blocks = make_blocks(units, beside);
  {
    // The unit the end point picks is sewn last: where it shares the start
    // point's block (sewn first) it is a block of its own.
    std::vector<char> alone = nested;
    if (start_unit && end_unit)
      for (const auto& blk : blocks)
        if (std::find(blk.begin(), blk.end(), *start_unit) != blk.end() &&
            std::find(blk.begin(), blk.end(), *end_unit) != blk.end())
          alone[*end_unit] = 1;
    blocks = blocks_without(blocks, alone);
  }
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (std::size_t i = 0; i < blocks[b].size(); ++i) {
      block_of[blocks[b][i]] = b;
      place[blocks[b][i]] = i;
    }
}

std::vector<std::size_t> Layout::ring_order(std::size_t k) const {
  std::vector<std::size_t> order = nest_ring_order(nests[k].size(), k == start_nest ? std::optional(picked.start->ring) : std::nullopt,
                                                   k == end_nest ? std::optional(picked.end->ring)
                                                   : k == start_nest && last_ring ? last_ring
                                                                                  : std::nullopt);
  if (k == start_nest && last_ring) order.pop_back();
  return order;
}

}  // namespace stitches::fill::guided::detail
