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
#include "algo/stitches/fill/guided_layout.h"
#include "algo/stitches/fill/guided_stitch.h"

// Sewing a guided fill's laid-out rows in order: the block holding the
// start point first, then the nests of rings, then the blocks (toured
// through blocks beside one another, or each next one chosen by the way the
// needle reaches it), and what holds the end point last.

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
// (see shut_in_by): slivers where a row peaks just past a hole's edge.
// Larger blocks are reached as any other, by the way to them.
constexpr std::size_t kShutInUnits = 2;
// How far, in spacings, a block shut in is looked for by a hidden way
// where the block that would shut it in was taken unprobed (see
// sew_blocks).
constexpr float kShutInReach = 16.0f;
constexpr std::size_t kNoUnit = std::numeric_limits<std::size_t>::max();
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
constexpr std::size_t kMostPassingRings = 128;
// How many block ends nearest to the needle the choice of the next block
// looks at, at most.
constexpr std::size_t kNearestEnds = std::max(kOnwardTargets, kProbedEntries + kFarEntries);

// The needle and the rows laid out, and the order in which the blocks are
// sewn, each step of it a member below.
class Sewing : public Needle, public Layout {
 public:
  Sewing(const Rings& outline_rings, const ExtendedGuide& eg, const std::vector<GuidedRow>& rows,
         const GuidedSettings& s, float onward_weight, bool tour, Nests nesting, Work& work, RowGrid* grid);

  // The block holding the start point (and the end point, where it holds both).
  void sew_start();
  // The nests, in their order, each left by a sewn step where one is planned.
  void sew_nests();
  // Out of the last nest onto the row round it (see below).
  void leave_last_nest();
  // The blocks, toured or one by one.
  void sew_blocks();
  // Lets the islands no row took be sewn as blocks; true where any are left.
  bool release_islands();
  // The rings of the nests left to be sewn in passing that no row took:
  // a nest whose outermost ring none took as any nest, else each ring
  // left on its own.
  void sew_passed_nests();
  // What holds the end point: its nest, its ring or its block.
  void sew_end();

 private:
  const float onward_weight;
  const bool tour;
  std::vector<char> done;  // for each block: sewn already
  bool reserved = false;   // the end point's block waits for the end
  std::vector<GuidedRow> tail;  // the last nest's first stretch out, sewn last
  // For each row number, the range of its units.
  std::vector<std::pair<std::size_t, std::size_t>> row_units;
  struct Entry {
    float d;
    std::size_t block;
    bool at_last, reversed;
  };
  std::vector<std::size_t> beside;
  // The tours' trees (see sew_tour).
  std::vector<char> enter_high;
  std::vector<std::size_t> seen;  // the tour whose tree holds the block
  std::size_t tours = 0;
  std::vector<std::vector<std::size_t>> near_kids, far_kids;
  std::vector<std::size_t> weight, found, stack;
  enum class Step { Outward, Back, SewOutward, SewBack };
  struct Act {
    Step step;
    std::size_t block;
    std::size_t next;  // the unit sewn after this: the needle ends beside it (kNoUnit: none known)
  };
  std::vector<Act> acts, later;
  std::vector<Entry> entries;
  std::vector<Vec2> exits;
  std::vector<char> exit_known;

  Vec2 unit_front(const Unit& u) const { return rows[u.first].points.front(); }
  Vec2 unit_back(const Unit& u) const { return rows[u.last].points.back(); }
  void sew_unit(std::size_t ui, bool reversed);
  // The islands beside the rows, sewn in passing by the row sewn first
  // beside each (see sew_taking_islands).
  // An island is one closed unit, or two units that close a loop
  // together, each ending where the other begins (`partner`), or a ring of
  // a nest (its pieces in `ring`) sewn in passing from the ring round it
  // (the island `within`, where that is one: taken only from it).
  struct Island {
    std::size_t unit;
    float x0, y0, x1, y1;  // its box
    bool taken = false;
    std::size_t partner = kNoUnit;
    const std::vector<std::size_t>* ring = nullptr;
    std::size_t within = kNoUnit;
  };
  Island ring_island(const std::vector<std::size_t>& ring) const;
  // The island's pieces in the order its ring runs.
  void island_pieces(const Island& is, std::vector<std::size_t>& ring) const {
    if (is.ring) {
      ring = *is.ring;
      return;
    }
    ring.clear();
    for (std::size_t ui : {is.unit, is.partner})
      if (ui != kNoUnit)
        for (std::size_t i = units[ui].first; i <= units[ui].last; ++i) ring.push_back(i);
  }
  std::vector<Island> islands;
  std::size_t islands_left = 0;
  // The nests left to be sewn in passing by the rows round them: each
  // nest and the island of its innermost ring (its others following it).
  std::vector<std::pair<std::size_t, std::size_t>> passing;
  bool rings_only = false;  // only islands that are rings of a nest are taken
  void find_islands();
  void sew_taking_islands(const GuidedRow& r, bool reversed);
  void sew_round(const std::vector<std::size_t>& ring, const RingPoint& start, bool take_islands = false);
  std::vector<char> plan_block(const std::vector<std::size_t>& seq, std::optional<bool> first_reversed,
                               std::optional<std::size_t> toward = std::nullopt);
  void sew_block(const std::vector<std::size_t>& seq, std::optional<bool> first_reversed, std::optional<Vec2> end_at,
                 bool planned = false, std::optional<std::size_t> toward = std::nullopt);
  std::vector<std::size_t> in_order(const std::vector<std::size_t>& blk, const std::vector<std::size_t>& order) const;
  void sew_nest(std::size_t pick, const std::vector<std::size_t>& order, const Vec2* aim, const Vec2* next_centre,
                const Vec2* first_aim);
  bool sew_from_start(std::size_t unit, bool from_back, std::optional<std::size_t> next);
  bool sew_to_end(std::size_t unit, Vec2 end);
  bool sewn_beside(const Unit& u, std::int64_t row) const;
  bool step_clear(Vec2 a, Vec2 b);
  // The segment a-b crosses a ring of a nest waiting to be sewn in passing
  // (an island not taken yet).
  bool crosses_waiting(Vec2 a, Vec2 b) const;
  bool enterable(const Entry& e) const;
  void neighbours(std::size_t b, bool high, bool ends_meeting = true);
  // The unit of block b on its high end or its low end.
  std::size_t block_end(std::size_t b, bool high) const { return high ? blocks[b].back() : blocks[b].front(); }
  // The unit by which block b is entered from the block it was reached from.
  std::size_t facing(std::size_t b) const { return block_end(b, enter_high[b] != 0); }
  void sew_tour(std::size_t root, bool at_last);
  std::vector<std::size_t> shut_in_by(std::size_t b);
  std::optional<Entry> nearest_hidden(const std::vector<std::size_t>& among, float reach,
                                      std::optional<std::size_t> then);
  void sew_entered(const Entry& e);
  bool hanging = false;  // a block shut in by another is being sewn from within it
  bool tail_before(std::size_t unit, bool reversed);
  void sew_tail();
};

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
      exit_known(exits.size(), 0) {
  for (std::size_t i = 0; i < units.size();) {
    std::size_t e = i;
    while (e < units.size() && units[e].row == units[i].row) ++e;
    row_units[static_cast<std::size_t>(std::int64_t{units[i].row} - k_first)] = {i, e};
    i = e;
  }
  find_islands();
}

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
    // rows to come where a sewn step would lie under one of them.
    if (!straight_ok(q, start.at.point) || crosses_sewn(q, start.at.point)) continue;
    step_or_travel(start.at.point);
    in_block = true;
    is.taken = true;
    --islands_left;
    sew_round(ring, start, true);
    // Back onto the row the same way, where that crosses no sewn stitch;
    // else the next stretch of the row is linked as any piece.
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
    if (sew_from_start(seq.front(), from_back, seq.size() > 1 ? std::optional(seq[1]) : std::nullopt))
      sew_block(std::vector<std::size_t>(seq.begin() + 1, seq.end()), std::nullopt, end_at);
    else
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
// this one), the row is sewn from the point: from its point nearest the
// start point out to the nearer end, then from its far end back to that
// point, which leaves the needle beside the unsewn rows on either side. The
// needle reaches the far end under the unit sewn next (`next`), where that
// is one piece of a row beside it, so that the way runs under rows still to
// come, not back along the stretch just sewn. True where it was sewn so.
bool Sewing::sew_from_start(std::size_t unit, bool from_back, std::optional<std::size_t> next) {
  const Unit& u = units[unit];
  if (!out.empty() || u.first != u.last || rows[u.first].points.size() < 2) return false;
  const GuidedRow& r = rows[u.first];
  const Vec2 near_end = from_back ? r.points.back() : r.points.front();
  const Vec2 far_end = from_back ? r.points.front() : r.points.back();
  const float to_end = distance(*s.hints.start, near_end);
  if (!(to_end > s.max_link_mm) || shape_index.is_clear(*s.hints.start, 0.5f * to_end)) return false;
  const RowPoint at = nearest_on(r, *s.hints.start);
  if (!(distance(at.point, near_end) > minimum) || !(distance(at.point, far_end) > minimum)) return false;
  const GuidedRow before = part_of_row(r, 0, r.points.front(), at.segment, at.point);
  const GuidedRow after = part_of_row(r, at.segment, at.point, r.points.size() - 2, r.points.back());
  in_block = false;
  sew_piece(from_back ? after : before, !from_back);
  sewn[u.first] = 1;
  if (next && units[*next].first == units[*next].last && std::abs(units[*next].row - u.row) == 1) {
    const GuidedRow& beside = rows[units[*next].first];
    in_block = travel_along(far_end, beside, !from_back);
  }
  sew_piece(from_back ? before : after, !from_back);
  in_block = true;
  return true;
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
  std::vector<Vec2> under = near.points;
  if (!near_back) std::reverse(under.begin(), under.end());
  const std::vector<Vec2> way = ::boolean::simplify_chain(under, 0.1f * sp);
  for (std::size_t i = 1; i < way.size(); ++i) {
    const std::uint64_t n = ceil_capped(distance(way[i - 1], way[i]) / link_step, 100000);
    for (std::uint64_t k = 1; k < n && out.size() < parallel::kMaxStitches; ++k)
      push(::geom::lerp(way[i - 1], way[i], static_cast<float>(k) / static_cast<float>(n)), false, true);
    push(way[i], false, i + 1 < way.size());
  }
  in_block = true;
  sew_piece(near, near_back);
  sewn[u.first] = 1;
  return true;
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
  // Out of the last nest: one sewn step onto the row round it, that row
  // sewn on to its end on the outline; its first stretch, from its start
  // to the step, is sewn last of all (`tail`). Where the step would leave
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
  // The length of the way from the needle to a, the start of `piece`, that
  // crosses nothing sewn: a short straight link, travel along the piece,
  // travel through the shape under rows still to come or along the outline,
  // tried in the order the link itself tries them; infinite when there is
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
// them after.
std::vector<std::size_t> Sewing::shut_in_by(std::size_t b) {
  std::vector<std::size_t> found_beside, shut;
  for (bool high : {false, true}) {
    neighbours(b, high);
    for (std::size_t c : beside)
      if (!done[c] && blocks[c].size() < blocks[b].size() && blocks[c].size() <= kShutInUnits &&
          std::find(found_beside.begin(), found_beside.end(), c) == found_beside.end())
        found_beside.push_back(c);
  }
  for (std::size_t c : found_beside) {
    bool alone = true;
    for (bool high : {false, true}) {
      neighbours(c, high, false);
      for (std::size_t o : beside) alone = alone && (o == b || done[o]);
    }
    if (alone) shut.push_back(c);
  }
  return shut;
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
        for (std::size_t j = 0; j < targets; ++j)
          if (entries[j].block != e.block && distance(exit, entry_point(entries[j])) < onward) {
            onward = distance(exit, entry_point(entries[j]));
            onward_end = entry_point(entries[j]);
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
