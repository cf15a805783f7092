#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algo/boolean/polygon.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/guided_sew.h"
#include "algo/stitches/fill/rings.h"
#include "algo/stitches/fill/route.h"

// Sewing a guided fill's rows: blocks toured and sewn in offset order, the
// stitch grid along each row, and the links between rows and blocks.

namespace stitches::fill::guided::detail {
namespace {

using ::geom::cross;
using ::geom::distance;
using ::geom::dot;

// How far a stitch may stray from the bent row it sews, in spacings.
constexpr float kBendTolerance = 0.1f;

// The block ends nearest to the needle among which the one the needle
// reaches by the shortest way hidden under rows still to come is sewn next
// (the nearest, whatever its link, when none is reached so).
constexpr std::size_t kProbedEntries = 16;
// How many farther block ends are looked at, nearest first, where none of
// those is reached so.
constexpr std::size_t kFarEntries = 48;
// The cell of the grid on which sewn stitches are looked up, and the
// distance from every stitch end within which two stitches only touch.
constexpr float kCrossCell = 2.0f;
constexpr float kCrossMargin = 0.2f;
// The step of a way along the outline laid close to it, where the ordinary
// way's chords would cut across row ends lying along the outline.
constexpr float kFineWay = 0.5f;
// How far into the shape travel along the outline moves where it passes
// rows still to be sewn, in spacings.
constexpr float kHiddenInset = 1.5f;
// What entering a block from the side away from its sewn neighbours counts
// for, in millimetres of travel.
constexpr float kAgainstSewn = 5.0f;
// The block ends nearest to the needle among which the one nearest to a
// candidate block's exit is looked for.
constexpr std::size_t kOnwardTargets = 64;
// What each millimetre between where a block leaves the needle and the unit
// to be sewn after it counts for, against a travel move's 1 (see plan_block).
constexpr double kTowardWeight = 2e-3;
// How far, in link lengths, the needle may travel along the unit sewn next
// to its start for the move to count as free (see plan_block).
constexpr float kAlongFree = 4.0f;
// How near the outline travel lies on it.
constexpr float kOnOutline = 0.05f;
// How near, in spacings, the ends of two units of neighbouring rows lie when
// their blocks count as beside one another.
constexpr float kBesideReach = 3.0f;

// The longest step from one ring of a nest to the next, in spacings.
constexpr float kRingStep = 2.5f;
// How far short of a piece's sharp tip travel along it turns, in spacings.
constexpr float kTipCut = 2.0f;
// How far travel setting off back along the row just sewn is moved off it, in spacings.
constexpr float kOffTheRow = 1.0f;

}  // namespace


Sewn sew_rows(const Rings& outline_rings, const ExtendedGuide& eg, const std::vector<GuidedRow>& rows,
              const GuidedSettings& s, float onward_weight, bool tour, Nests nesting, Work& work) {
  std::vector<Stitch> out;
  const float sp = at_least(s.spacing_mm, 0.1f);

  const float step = at_least(s.stitch_mm, 0.1f);
  const float minimum = s.min_stitch_mm ? *s.min_stitch_mm : 0.25f * step;
  const float maximum = at_least(s.max_stitch_mm ? *s.max_stitch_mm : 1.5f * step, 0.1f);
  const float link_step = at_least(s.stitch_mm, 2.0f);
  const bool stagger = s.stagger_fraction > 0.000001f && s.stagger_repeats != 0;
  const std::int64_t repeats = std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(s.stagger_repeats)));

  const std::vector<Unit> units = make_units(rows, sp, eg.closed ? eg.total : 0.0f);
  std::vector<std::size_t> unit_of(rows.size()), block_of(units.size()), place(units.size());
  for (std::size_t u = 0; u < units.size(); ++u)
    for (std::size_t i = units[u].first; i <= units[u].last; ++i) unit_of[i] = u;
  // Nests of rings are sewn first (after the block holding the start
  // point, where that is none of theirs), and their units are left out of
  // the blocks.
  std::vector<Nest> nests;
  if (nesting != Nests::None) nests = ring_nests(rows, outline_rings, sp);
  std::vector<char> nested(units.size(), 0);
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
  const edges::EdgeIndex shape_index = edges::EdgeIndex::from_rings(outline_rings, s.fill_rule);
  auto centre_of = [&](std::size_t k) { return rows[nests[k].front().front()].points.front(); };
  // The rows (or rings) the start and end points pick. A nest holding the
  // start point's ring is sewn first, that ring first, starting by the
  // point; a nest holding the end point's ring last, that ring last, so
  // that it ends by the point (see nest_ring_order). Where one nest holds
  // both, its end ring is left out of it and sewn last of all.
  const PointRows picked = pick_point_rows(rows, unit_of, nests, s.hints);
  const std::optional<std::size_t> start_nest = picked.start ? picked.start->nest : std::nullopt;
  std::optional<std::size_t> end_nest = picked.end ? picked.end->nest : std::nullopt;
  std::optional<std::size_t> last_ring;  // of the start nest, sewn last of all
  if (end_nest && end_nest == start_nest) {
    last_ring = picked.end->ring;
    end_nest.reset();
  }
  std::vector<char> not_in_order(nests.size(), 0);
  if (start_nest) not_in_order[*start_nest] = 1;
  if (end_nest) not_in_order[*end_nest] = 1;
  std::vector<std::size_t> nest_order = nests_in_order(
      rows, nests, start_nest ? centre_of(*start_nest) : s.hints.start ? *s.hints.start : Vec2{0.0f, 0.0f}, not_in_order);
  if (start_nest) nest_order.insert(nest_order.begin(), *start_nest);
  // The order of each nest's rings.
  auto ring_order = [&](std::size_t k) {
    std::vector<std::size_t> order = nest_ring_order(nests[k].size(), k == start_nest ? std::optional(picked.start->ring) : std::nullopt,
                                                     k == end_nest ? std::optional(picked.end->ring)
                                                     : k == start_nest && last_ring ? last_ring
                                                                                    : std::nullopt);
    if (k == start_nest && last_ring) order.pop_back();
    return order;
  };
  std::vector<std::optional<NestEnd>> leave_by(nest_order.size()), then(nest_order.size());
  std::optional<Vec2> toward;
  std::optional<NestExit> exit;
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
  std::optional<NestExit> entry;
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
  std::optional<std::size_t> start_unit, end_unit;
  if (picked.start && !nested[unit_of[picked.start->piece]]) start_unit = unit_of[picked.start->piece];
  if (picked.end && !nested[unit_of[picked.end->piece]]) end_unit = unit_of[picked.end->piece];
  std::vector<std::vector<std::size_t>> blocks = make_blocks(units);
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
  // For each row number, the range of its pieces in `rows`.
  const std::int32_t k_first = rows.front().row;
  std::vector<std::pair<std::size_t, std::size_t>> row_pieces(
      static_cast<std::size_t>(std::int64_t{rows.back().row} - k_first + 1), {0, 0});
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t e = i;
    while (e < rows.size() && rows[e].row == rows[i].row) ++e;
    row_pieces[static_cast<std::size_t>(std::int64_t{rows[i].row} - k_first)] = {i, e};
    i = e;
  }
  std::vector<char> sewn(rows.size(), 0);
  // The stretches of pieces that belong to the row on the guide's other
  // side (sewn through a ridge), by that row's number, with their range
  // along the guide.
  struct OtherPart {
    std::size_t piece;
    float lo, hi;
  };
  std::unordered_map<std::int32_t, std::vector<OtherPart>> other_parts;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const GuidedRow& r = rows[i];
    auto add = [&](std::size_t from, std::size_t to) {
      if (to <= from) return;
      const auto [lo, hi] = std::minmax_element(r.positions.begin() + static_cast<std::ptrdiff_t>(from),
                                                r.positions.begin() + static_cast<std::ptrdiff_t>(to) + 1);
      other_parts[r.other_row].push_back({i, *lo, *hi});
    };
    add(0, r.head_from == 0 ? 0 : r.head_from - 1);
    if (r.head_to != 0) add(r.head_to + 1, r.points.size() - 1);
  }

  // The outline, for links along it, built when a link first needs it.
  std::optional<edges::EdgeIndex> index;
  std::optional<boundary::Boundary> edge;
  auto outline_index = [&]() -> const edges::EdgeIndex& {
    if (!index) index = edges::EdgeIndex::from_rings(outline_rings, s.fill_rule);
    return *index;
  };
  // p lies on rows already sewn: within half a spacing of a sewn piece, away
  // from its ends.
  auto over_sewn = [&](Vec2 p) {
    const Projection pr = project(eg, p);
    const float k = std::round(pr.offset / sp) - static_cast<float>(k_first);
    if (!(k >= 0.0f && k < static_cast<float>(row_pieces.size()))) return false;
    const auto [b, e] = row_pieces[static_cast<std::size_t>(k)];
    for (std::size_t i = b; i < e; ++i) {
      if (!sewn[i]) continue;
      const GuidedRow& r = rows[i];
      if (r.positions[r.head_from] + 0.5f * sp < pr.position && pr.position < r.positions[head_end(r)] - 0.5f * sp)
        return true;
    }
    if (const auto it = other_parts.find(static_cast<std::int32_t>(k) + k_first); it != other_parts.end())
      for (const OtherPart& o : it->second)
        if (sewn[o.piece] && o.lo + 0.5f * sp < pr.position && pr.position < o.hi - 0.5f * sp) return true;
    return false;
  };
  auto last = [&]() { return Vec2{out.back().x, out.back().y}; };
  auto push = [&](Vec2 p, bool jump, bool travel) { out.push_back({p.x, p.y, jump, travel, false}); };
  // The straight way from a to b stays in the shape and off sewn rows.
  // Within three quarters of a spacing of either end a point lies between
  // the end's own row and its neighbour, where a fold ridge makes the row a
  // point belongs to ambiguous; a row crossed on the way lies farther out.
  auto straight_ok = [&](Vec2 a, Vec2 b) {
    if (!route::link_stays_inside(outline_index(), a, b)) return false;
    const std::uint64_t n = ceil_capped(distance(a, b) / (0.5f * sp), 4096);
    const float clear = 0.75f * sp;
    // A link too short for the samples above is tested at its middle: one
    // across a notch between two row ends leaves the shape there.
    if (distance(a, b) < 1.0f) {
      const edges::EdgeIndex& shape = outline_index();
      const Vec2 mid = ::geom::lerp(a, b, 0.5f);
      if (!shape.contains(mid) && shape.is_clear(mid, 0.05f)) return false;
    }
    for (std::uint64_t i = 1; i < n; ++i) {
      const Vec2 p = ::geom::lerp(a, b, static_cast<float>(i) / static_cast<float>(n));
      if (distance(p, a) > clear && distance(p, b) > clear && over_sewn(p)) return false;
    }
    return true;
  };
  // The sewn stitches of the output (travel and jumps left out) bucketed on
  // a coarse grid, brought up to date when asked.
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> sewn_cells;
  std::size_t bucketed = 1;
  auto bucket_of = [](float x, float y) {
    const auto cx = static_cast<std::int64_t>(std::floor(std::clamp(x, -1e6f, 1e6f) / kCrossCell));
    const auto cy = static_cast<std::int64_t>(std::floor(std::clamp(y, -1e6f, 1e6f) / kCrossCell));
    return std::pair<std::int64_t, std::int64_t>{cx, cy};
  };
  auto cells_of = [&](Vec2 a, Vec2 b, auto&& f) {
    const auto [x0, y0] = bucket_of(std::fmin(a.x, b.x), std::fmin(a.y, b.y));
    const auto [x1, y1] = bucket_of(std::fmax(a.x, b.x), std::fmax(a.y, b.y));
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t x = x0; x <= x1; ++x) f(x * 4000003 + y);
  };
  // The segment a-b properly crosses a sewn stitch of the output more than
  // 0.2 mm from every end of both (where a stitch that ends at a row's end
  // meets a link along the outline it touches it, which is no crossing).
  auto crosses_sewn = [&](Vec2 a, Vec2 b) {
    for (; bucketed < out.size(); ++bucketed) {
      const Stitch& q = out[bucketed];
      const Stitch& p = out[bucketed - 1];
      if (q.jump || q.travel || p.travel) continue;
      cells_of(Vec2{p.x, p.y}, Vec2{q.x, q.y},
               [&](std::int64_t k) { sewn_cells[k].push_back(static_cast<std::uint32_t>(bucketed)); });
    }
    if (distance(a, b) > 64.0f * kCrossCell) return false;  // long legs are checked by the caller's own tests
    bool hit = false;
    cells_of(a, b, [&](std::int64_t k) {
      if (hit) return;
      const auto it = sewn_cells.find(k);
      if (it == sewn_cells.end()) return;
      for (std::uint32_t i : it->second) {
        const Vec2 c{out[i - 1].x, out[i - 1].y}, d{out[i].x, out[i].y};
        if (!route::segments_cross(a, b, c, d)) continue;
        const Vec2 u = b - a, w = d - c;
        const float den = u.x * w.y - u.y * w.x;
        if (std::fabs(den) < 1e-12f) continue;
        const Vec2 ca = c - a;
        const float t = (ca.x * w.y - ca.y * w.x) / den;
        const Vec2 x = a + u * t;
        if (distance(x, a) > kCrossMargin && distance(x, b) > kCrossMargin && distance(x, c) > kCrossMargin &&
            distance(x, d) > kCrossMargin) {
          hit = true;
          return;
        }
      }
    });
    return hit;
  };
  // The points of a way along the outline from the needle to a moved a
  // little into the shape wherever the rows beside them are still to be
  // sewn: there the travel lies under those rows instead of on the edge,
  // where it would thicken the outline. Beside sewn rows the way keeps to
  // the outline, along their ends. Empty when no point moves or when a
  // stitch of the moved way would leave the shape or cross a sewn stitch.
  auto hidden_way = [&](Vec2 a, const std::vector<Vec2>& pts) {
    std::vector<Vec2> moved = pts;
    const float inset = kHiddenInset * sp;
    const edges::EdgeIndex& shape = outline_index();
    bool any = false;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Vec2 prev = i > 0 ? pts[i - 1] : last();
      const Vec2 next = i + 1 < pts.size() ? pts[i + 1] : a;
      const Vec2 t = next - prev;
      const float len = std::hypot(t.x, t.y);
      if (!(len > 1e-6f)) continue;
      const Vec2 n{-t.y / len, t.x / len};
      for (float side : {1.0f, -1.0f}) {
        const Vec2 q = pts[i] + n * (side * inset);
        if (!shape.contains(q) || !shape.is_clear(q, 0.5f * inset) || over_sewn(q)) continue;
        moved[i] = q;
        any = true;
        break;
      }
    }
    if (!any) return std::vector<Vec2>{};
    Vec2 q = last();
    moved.push_back(a);
    for (Vec2 p : moved) {
      if (!route::link_stays_inside(shape, q, p) || crosses_sewn(q, p)) return std::vector<Vec2>{};
      q = p;
    }
    moved.pop_back();
    return moved;
  };
  // The way along the outline from the needle to a, laid where rows are
  // still to be sewn so that they cover it (and, when `clear`, crossing no
  // stitch sewn already where it passes row ends); none when no such way
  // exists.
  auto outline_way = [&](Vec2 a, bool clear, float way_step) -> std::optional<std::vector<Vec2>> {
    if (!edge) edge = boundary::Boundary::build(outline_rings, &outline_index());
    const Vec2 from = last();
    const std::size_t room = parallel::kMaxStitches - std::min(out.size(), parallel::kMaxStitches);
    const auto way = boundary::travel_along_boundary(*edge, from, a, way_step, true, room, true);
    work.add(way ? way->points.size() : 0);
    if (!way) return std::nullopt;
    std::vector<Vec2> pts{way->near_from};
    pts.insert(pts.end(), way->points.begin(), way->points.end());
    pts.push_back(way->near_to);
    if (!straight_ok(from, way->near_from) || !straight_ok(way->near_to, a)) return std::nullopt;
    if (std::vector<Vec2> moved = hidden_way(a, pts); !moved.empty()) return moved;
    if (!clear) return pts;
    Vec2 q = from;
    for (Vec2 p : pts) {
      if (crosses_sewn(q, p)) return std::nullopt;
      q = p;
    }
    if (crosses_sewn(q, a)) return std::nullopt;
    return pts;
  };
  // The length of a way from `from` through pts to `to`.
  auto way_length = [](Vec2 from, const std::vector<Vec2>& pts, Vec2 to) {
    float len = 0.0f;
    for (Vec2 p : pts) {
      len += distance(from, p);
      from = p;
    }
    return len + distance(from, to);
  };
  // Travel along the outline from the needle to a (see outline_way); false
  // when no such way exists.
  auto travel_to = [&](Vec2 a, bool clear, float way_step) {
    const auto found = outline_way(a, clear, way_step);
    if (!found) return false;
    std::vector<Vec2> pts = *found;
    const Vec2 from = last();
    // The legs to and from the outline are laid in steps too; a way that
    // leaves no point between the needle and a is still travel (its middle).
    const std::size_t before = out.size();
    pts.push_back(a);
    const float most = std::fmin(way_step, maximum);
    for (Vec2 p : pts) {
      const Vec2 q = last();
      const std::uint64_t n = ceil_capped(distance(p, q) / most, 100000);
      for (std::uint64_t i = 1; i < n && out.size() < parallel::kMaxStitches; ++i)
        push(::geom::lerp(q, p, static_cast<float>(i) / static_cast<float>(n)), false, true);
      if (out.size() >= parallel::kMaxStitches) break;
      if (distance(p, last()) > 0.001f && distance(p, a) > 0.001f) push(p, false, true);
    }
    if (out.size() == before && out.size() < parallel::kMaxStitches) push(::geom::lerp(from, a, 0.5f), false, true);
    return true;
  };
  // Straight stitches from the last stitch to w, none longer than the maximum.
  auto split_to = [&](Vec2 w) {
    const Vec2 from = last();
    std::uint64_t n = ceil_capped(distance(w, from) / maximum, 1000);
    n = std::max<std::uint64_t>(n, 1);
    for (std::uint64_t i = 1; i < n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      push(from + (w - from) * f, false, false);
    }
    push(w, false, false);
  };
  // Travel through the shape from the needle to a: under rows still to be
  // sewn (Hidden), else also through the cells along the outline, where the
  // row ends hide it (Outline), or over as few sewn rows as it can
  // (Anywhere); false when no way inside the shape reaches a.
  route::InsideTravel inside(outline_rings, s.fill_rule, &shape_index);
  auto travel_inside = [&](Vec2 a, route::InsideTravel::Over over) {
    const auto way = inside.find(out, last(), a, link_step, over);
    work.add(way ? way->points.size() : 0);
    if (!way || out.size() + way->points.size() > parallel::kMaxStitches) return false;
    // A needle of the way off the shape (a short way straight across a
    // notch between two row ends) is no way inside it.
    for (Vec2 p : way->points)
      if (!shape_index.contains(p) && shape_index.is_clear(p, 0.05f)) return false;
    // A way that sets off from the outline back along the row just sewn is
    // moved off the row onto the one beside it not yet sewn, where that
    // keeps it inside and across no sewn stitch.
    const Vec2 from = last();
    std::vector<Vec2> pts = way->points;
    if (out.size() >= 2 && !out.back().travel && !out.back().jump && !shape_index.is_clear(from, 0.05f)) {
      const Vec2 r = from - Vec2{out[out.size() - 2].x, out[out.size() - 2].y};
      const float rl = ::geom::length(r);
      std::vector<Vec2> moved = pts;
      std::size_t n = 0;
      for (; rl > 1e-6f && n + 1 < pts.size() && over_sewn(pts[n]); ++n) {
        const Vec2 side = Vec2{-r.y, r.x} * (kOffTheRow * sp / rl);
        moved[n] = over_sewn(pts[n] + side) || !shape_index.contains(pts[n] + side) ? pts[n] - side : pts[n] + side;
        if (over_sewn(moved[n]) || !shape_index.contains(moved[n])) n = pts.size();
      }
      bool clear = n > 0 && n < pts.size();
      for (std::size_t i = 0; i <= n && clear; ++i) {
        const Vec2 q = i == 0 ? from : moved[i - 1];
        clear = route::link_stays_inside(shape_index, q, moved[i]) && !crosses_sewn(q, moved[i]);
      }
      if (clear) pts = std::move(moved);
    }
    // Leaving a row's end on the outline along the row just sewn, the way
    // first steps off the row within the band the outline hides.
    if (out.size() >= 2 && !out.back().travel && !out.back().jump && pts.size() >= 2 &&
        !shape_index.is_clear(from, 0.05f)) {
      const Vec2 first = pts.front();
      for (Vec2 off : steeper_leave(Vec2{out[out.size() - 2].x, out[out.size() - 2].y}, from, first, sp, kEdgeHides))
        if (shape_index.contains(off) && !shape_index.is_clear(off, kEdgeHides) &&
            route::link_stays_inside(shape_index, from, off) && route::link_stays_inside(shape_index, off, first) &&
            !over_sewn(off) && !crosses_sewn(from, off) && !crosses_sewn(off, first)) {
          push(off, false, true);
          break;
        }
    }
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) push(pts[i], false, true);
    return true;
  };
  // Travel from the needle along `piece` to a, its start (a its front, or
  // its back when reversed), where the needle lies beside the piece: the
  // stitches that sew the piece next lie over it. False where the needle is
  // not beside the piece or the way would be only a straight stitch.
  auto travel_along = [&](Vec2 a, const GuidedRow& piece, bool reversed) {
    if (piece.points.size() < 2) return false;
    const Vec2 from = last();
    const RowPoint near = nearest_on(piece, from);
    if (!(near.distance <= s.max_link_mm) || !straight_ok(from, near.point)) return false;
    std::vector<Vec2> pts{near.point};
    if (reversed) {
      for (std::size_t j = near.segment + 1; j < piece.points.size(); ++j) pts.push_back(piece.points[j]);
    } else {
      for (std::size_t j = near.segment + 1; j-- > 0;) pts.push_back(piece.points[j]);
    }
    // The piece's points that the way would stray from by more than a
    // fraction of a spacing are kept (a corner cut short could leave the
    // shape or cross the row beside it); the others are passed over.
    std::vector<Vec2> chain{from};
    chain.insert(chain.end(), pts.begin(), pts.end() - 1);
    chain.push_back(a);
    // Past the sharp tips of the piece (where it meets its neighbours at a
    // ridge) the way cuts across inside them, where that stays in the shape
    // and off sewn rows.
    if (std::vector<Vec2> cut = cut_tips(chain, kTipCut * sp); cut != chain) {
      const edges::EdgeIndex& shape = outline_index();
      bool clear = true;
      for (std::size_t i = 1; i < cut.size() && clear; ++i)
        clear = route::link_stays_inside(shape, cut[i - 1], cut[i]) &&
                (i + 1 == cut.size() || ((shape.contains(cut[i]) || !shape.is_clear(cut[i], 0.05f)) && !over_sewn(cut[i])));
      if (clear) chain = std::move(cut);
    }
    const std::vector<Vec2> kept = ::boolean::simplify_chain(chain, kBendTolerance * sp);
    std::vector<Vec2> way(kept.begin() + 1, kept.end());
    if (way.size() < 2 || out.size() + way.size() >= parallel::kMaxStitches) return false;
    const edges::EdgeIndex& shape = outline_index();
    Vec2 q = from;
    for (Vec2 p : way) {
      if (!route::link_stays_inside(shape, q, p) || (!shape.contains(p) && shape.is_clear(p, 0.05f))) return false;
      q = p;
    }
    // One step onto the piece and back along it: one straight stitch instead.
    if (way.size() == 2 && distance(from, way.front()) <= kRingStep * sp && straight_ok(from, a)) {
      split_to(a);
      return true;
    }
    q = from;
    for (Vec2 p : way) {
      const std::uint64_t n = ceil_capped(distance(p, q) / link_step, 100000);
      for (std::uint64_t i = 1; i < n && out.size() < parallel::kMaxStitches; ++i)
        push(::geom::lerp(q, p, static_cast<float>(i) / static_cast<float>(n)), false, true);
      push(p, false, p != a);
      q = p;
    }
    return true;
  };
  // From the needle to a, the start of the next piece: a short straight link
  // sewn in steps, else travel along the piece itself where the needle lies
  // beside it, along the outline or through the shape, and only where no way
  // inside the shape reaches the piece, a jump.
  bool in_block = false;  // the next piece lies beside the one just sewn
  bool crossing = false;  // a link was laid that crosses sewn stitches
  auto link_to = [&](Vec2 a, const GuidedRow& piece, bool reversed) {
    if (out.empty()) {
      push(a, true, false);
      return;
    }
    const Vec2 from = last();
    const float d = distance(a, from);
    if (d <= 0.0001f) return;
    if ((in_block || d <= 2.0f * sp) && d <= s.max_link_mm && straight_ok(from, a)) {
      const std::uint64_t n = ceil_capped(d / link_step, parallel::kMaxStitches);
      for (std::uint64_t i = 1; n >= 2 && i < n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        push(a * f + from * (1.0f - f), false, false);
      }
      push(a, false, false);
      return;
    }
    if (travel_along(a, piece, reversed)) return;
    using Over = route::InsideTravel::Over;
    const std::size_t at = out.size();
    if (travel_inside(a, Over::Hidden) || travel_to(a, true, link_step) ||
        (!work.exhausted() && travel_to(a, true, kFineWay)) ||
        travel_inside(a, Over::Outline)) {
      // A step between row ends no longer than one between rings, laid
      // straight through its middle, is sewn as that step is.
      if (out.size() == at + 1 && d <= kRingStep * sp && distance(last(), ::geom::lerp(from, a, 0.5f)) < 1e-3f)
        out.back().travel = false;
      push(a, false, false);
      return;
    }
    // Past here the way may cross stitches sewn already, or jump.
    const std::size_t before = out.size();
    if (travel_to(a, false, link_step) || travel_inside(a, Over::Anywhere)) {
      push(a, false, false);
      for (std::size_t i = before; i < out.size() && !crossing; ++i)
        crossing = crosses_sewn(Vec2{out[i - 1].x, out[i - 1].y}, Vec2{out[i].x, out[i].y});
      return;
    }
    push(a, true, false);
  };

  std::vector<Vec2> collected, chain, part;
  std::vector<char> bend;  // for each collected needle: the row turns there
  // Sews one piece from a to z (its end points, swapped when reversed).
  auto sew_piece = [&](const GuidedRow& row, bool reversed) {
    const Vec2 a = reversed ? row.points.back() : row.points.front();
    const Vec2 z = reversed ? row.points.front() : row.points.back();
    link_to(a, row, reversed);
    // Needle points on the row's grid: multiples of the stitch length along
    // the extended guide, shifted by the row's stagger.
    auto offset_of = [&](std::int32_t k) {
      if (!stagger) return 0.0f;
      std::int64_t q = static_cast<std::int64_t>(k) % repeats;
      if (q < 0) q += repeats;
      float o = std::fmod(static_cast<float>(q) * s.stagger_fraction * step, step);
      if (o < 0.0f) o += step;
      return o;
    };
    const float own_offset = offset_of(row.row), other_offset = offset_of(row.other_row);
    collected.clear();
    bend.clear();
    // Between two needles the row may bend. Where the row between them is
    // longer than the maximum stitch (a row stretched round the outside of a
    // bend or a corner) it is parted into equal lengths no longer than a
    // stitch, each end a needle; and in each part the row's own points that
    // a straight stitch would stray from by more than a fraction of the
    // spacing are needles too, so that the stitches follow the row and leave
    // no bare stripe between it and its neighbours.
    Vec2 prev = row.points.front();
    std::size_t prev_j = 0;
    auto flush = [&]() {
      const std::vector<Vec2> kept = ::boolean::simplify_chain(part, kBendTolerance * sp);
      collected.insert(collected.end(), kept.begin() + 1, kept.end() - 1);
      bend.resize(collected.size(), 1);
    };
    auto follow = [&](Vec2 w, std::size_t j) {
      if (j <= prev_j) return;
      const std::size_t end = std::min(j, row.points.size() - 1);
      chain.assign(1, prev);
      chain.insert(chain.end(), row.points.begin() + static_cast<std::ptrdiff_t>(prev_j + 1),
                   row.points.begin() + static_cast<std::ptrdiff_t>(end + 1));
      chain.push_back(w);
      float len = 0.0f;
      for (std::size_t i = 1; i < chain.size(); ++i) len += distance(chain[i - 1], chain[i]);
      const std::uint64_t n = len > maximum ? std::clamp<std::uint64_t>(ceil_capped(len / step, 4096), 1, 4096) : 1;
      part.assign(1, chain.front());
      float walked = 0.0f;
      std::uint64_t next = 1;
      for (std::size_t i = 1; i < chain.size(); ++i) {
        const Vec2 a = chain[i - 1], b = chain[i];
        const float d = distance(a, b);
        for (; next < n; ++next) {
          const float target = len * static_cast<float>(next) / static_cast<float>(n);
          if (walked + d < target) break;
          const Vec2 q = ::geom::lerp(a, b, d > 0.0f ? std::clamp((target - walked) / d, 0.0f, 1.0f) : 0.0f);
          part.push_back(q);
          flush();
          collected.push_back(q);
          bend.push_back(0);
          part.assign(1, q);
        }
        walked += d;
        part.push_back(b);
        // Where the row turns back on itself (a spur at a sharp fold) the
        // turn is a needle: the simplification measures how far points lie
        // from the line through a part's ends, and a point beyond an end
        // lies on it. (Steps shorter than a quarter of a spacing are
        // rounding, not turns.)
        if (i + 1 < chain.size() && d >= 0.25f * sp && distance(chain[i + 1], b) >= 0.25f * sp &&
            dot(b - a, chain[i + 1] - b) < -0.5f * d * distance(chain[i + 1], b)) {
          flush();
          collected.push_back(b);
          bend.push_back(1);
          part.assign(1, b);
        }
      }
      flush();
    };
    // Grid needles nearer than the shortest stitch to a row end or to the
    // needle before are left out before the row's turns between the needles
    // kept are found, so that no turn is lost with a needle left out: a
    // stitch cutting across a turn would cross the neighbouring row, which
    // turns beside it (where two parts of the guide lie equally near).
    Vec2 last_grid = row.points.front();
    auto take = [&](Vec2 w, std::size_t j) {
      if (distance(w, last_grid) < minimum || distance(w, row.points.front()) < minimum ||
          distance(w, row.points.back()) < minimum)
        return;
      last_grid = w;
      follow(w, j);
      collected.push_back(w);
      bend.push_back(0);
      prev = w;
      prev_j = j;
    };
    for (std::size_t j = 0; j + 1 < row.positions.size(); ++j) {
      const float p0 = row.positions[j], p1 = row.positions[j + 1];
      // The stretch of a piece sewn through a ridge that belongs to the
      // other row may run against the guide: its grid is walked backwards.
      const float lo = std::fmin(p0, p1), hi = std::fmax(p0, p1);
      if (!(hi - lo >= 0.000001f)) continue;
      // Where the row passes a ridge (two parts of the guide equally near)
      // its position leaps ahead over a short stretch: the grid would crowd
      // needles there, and the row's own points are its needles instead.
      if (hi - lo > 2.0f * distance(row.points[j], row.points[j + 1]) + sp) continue;
      const float o = row_of_segment(row, j) == row.row ? own_offset : other_offset;
      const std::int64_t t0 = sat_i64(std::ceil((lo - o) / step));
      const std::uint64_t budget = ceil_capped((hi - lo) / step, parallel::kMaxStitches) + 2;
      const bool backwards = p1 < p0;
      std::int64_t count = 0;
      for (std::uint64_t it = 0; it < budget; ++it, ++count)
        if (step * static_cast<float>(t0 + static_cast<std::int64_t>(it)) + o >= hi) break;
      for (std::int64_t it = 0; it < count; ++it) {
        const std::int64_t t = backwards ? t0 + count - 1 - it : t0 + it;
        const float at = step * static_cast<float>(t) + o;
        if (at >= lo && at < hi) {
          const float f = (at - p0) / (p1 - p0);
          take(row.points[j + 1] * f + row.points[j] * (1.0f - f), j);
        }
      }
      if (collected.size() > parallel::kMaxStitches) break;
    }
    follow(row.points.back(), row.points.size() - 2);
    if (reversed) {
      std::reverse(collected.begin(), collected.end());
      std::reverse(bend.begin(), bend.end());
    }
    for (std::size_t i = 0; i < collected.size(); ++i) {
      const Vec2 w = collected[i];
      if (distance(w, last()) < 0.05f * sp) continue;
      split_to(w);
    }
    if (distance(z, last()) > 0.0001f) split_to(z);
  };
  auto unit_front = [&](const Unit& u) { return rows[u.first].points.front(); };
  auto unit_back = [&](const Unit& u) { return rows[u.last].points.back(); };
  auto sew_unit = [&](std::size_t ui, bool reversed) {
    const Unit& u = units[ui];
    for (std::size_t n = 0; n <= u.last - u.first && out.size() < parallel::kMaxStitches; ++n) {
      const std::size_t i = reversed ? u.last - n : u.first + n;
      if (rows[i].points.size() >= 2) sew_piece(rows[i], reversed);
      sewn[i] = 1;
      in_block = true;  // the next piece of a unit meets this one
    }
  };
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
  auto plan_block = [&](const std::vector<std::size_t>& seq, std::optional<bool> first_reversed,
                        std::optional<std::size_t> toward = std::nullopt) {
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
  };
  // Sews the units of a block in the given order, in the directions planned
  // for it; `first_reversed` fixes the direction of the first and `end_at`
  // the end of the last (each other unit from its end nearer the needle).
  auto sew_block = [&](const std::vector<std::size_t>& seq, std::optional<bool> first_reversed,
                       std::optional<Vec2> end_at, bool planned = false, std::optional<std::size_t> toward = std::nullopt) {
    const std::vector<char> plan =
        (planned || !first_reversed) && !end_at ? plan_block(seq, first_reversed, toward) : std::vector<char>{};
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
      sew_unit(seq[n], reversed);
    }
  };
  auto in_order = [&](const std::vector<std::size_t>& blk, const std::vector<std::size_t>& order) {
    std::vector<std::size_t> seq;
    for (std::size_t p : order) seq.push_back(blk[p]);
    return seq;
  };

  // The blocks holding the start and the end: the first and the last sewn.
  std::vector<char> done(blocks.size(), 0);
  const bool reserved = end_unit && !(start_unit && block_of[*start_unit] == block_of[*end_unit]);
  if (reserved) done[block_of[*end_unit]] = 1;
  if (start_unit) {
    const std::size_t b = block_of[*start_unit];
    done[b] = 1;
    std::optional<std::size_t> end_pos;
    if (end_unit && block_of[*end_unit] == b) end_pos = place[*end_unit];
    const auto seq = in_order(blocks[b], parallel::row_order(blocks[b].size(), place[*start_unit], end_pos));
    const Unit& f = units[seq.front()];
    sew_block(seq, distance(*s.hints.start, unit_front(f)) > distance(*s.hints.start, unit_back(f)),
              end_pos ? s.hints.end : std::nullopt);
  }
  // The nests, in their order. Where each ring starts: see
  // nest_ring_start; the last nest's rings start on the way out to the
  // outline where its outermost ring passes within the band the outline
  // hides, or to where its needle leaves it by a sewn step.
  for (std::size_t b = 0; b < blocks.size(); ++b) done[b] = done[b] || nested[blocks[b].front()];
  // Sews a nest's rings, innermost first, each starting towards `aim` or
  // the next nest's centre (see nest_ring_start).
  // The rings are sewn in `order`, the first starting by `first_aim` where
  // one is given.
  auto sew_nest = [&](std::size_t pick, const std::vector<std::size_t>& order, const Vec2* aim, const Vec2* next_centre,
                      const Vec2* first_aim) {
    for (std::size_t r = 0; r < order.size(); ++r) {
      const auto& ring = nests[pick][order[r]];
      const std::optional<Vec2> needle = out.empty() ? std::nullopt : std::optional<Vec2>(last());
      const RingPoint start = nest_ring_start(rows, ring, r, needle ? &*needle : nullptr, r == 0 && first_aim ? first_aim : aim,
                                              next_centre ? &*next_centre : nullptr, kRingStep * sp);
      const std::size_t at = start.piece;
      const GuidedRow& cut = rows[ring[at]];
      const std::size_t last_segment = cut.points.size() - 2;
      // The step from the ring inside, across the ridge where the rings
      // turn a corner, is one short stitch (but for a step across a ring
      // sewn already, which is linked as any other).
      if (r > 0 && distance(start.at.point, last()) <= kRingStep * sp && !crosses_sewn(last(), start.at.point))
        push(start.at.point, false, false);
      in_block = !out.empty();
      sew_piece(part_of_row(cut, start.at.segment, start.at.point, last_segment, cut.points.back()), false);
      in_block = true;
      for (std::size_t c = 1; c < ring.size(); ++c) sew_piece(rows[ring[(at + c) % ring.size()]], false);
      if (distance(cut.points.front(), start.at.point) > 0.01f * sp)
        sew_piece(part_of_row(cut, 0, cut.points.front(), start.at.segment, start.at.point), false);
      for (std::size_t i : ring) sewn[i] = 1;
    }
  };
  for (std::size_t n = 0; n < nest_order.size() && out.size() < parallel::kMaxStitches; ++n) {
    const std::size_t pick = nest_order[n];
    const std::optional<Vec2> next_centre =
        n + 1 < nest_order.size() ? std::optional<Vec2>(centre_of(nest_order[n + 1])) : std::nullopt;
    const Vec2* aim = leave_by[n] ? &leave_by[n]->point : n + 1 == nest_order.size() && toward ? &*toward : nullptr;
    const Vec2* first_aim = pick == start_nest ? &*s.hints.start : nullptr;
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
  // the shape or cross a stitch, the row is sewn whole from its nearer end.
  std::vector<GuidedRow> tail;
  if (exit && !out.empty()) {
    const Unit& u = units[unit_of[exit->piece]];
    const GuidedRow& r = rows[exit->piece];
    const Vec2 q = exit->at.point;
    const std::size_t seg = exit->at.segment;
    in_block = true;
    if (distance(last(), q) <= kRingStep * sp && straight_ok(last(), q) && !crosses_sewn(last(), q)) {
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
  // none.
  auto reached_hidden = [&](Vec2 a, const GuidedRow& piece) -> float {
    const Vec2 from = last();
    const float d = distance(a, from);
    if (d <= 2.0f * sp && d <= s.max_link_mm && straight_ok(from, a)) return d;
    const RowPoint near = nearest_on(piece, from);
    if (piece.points.size() >= 2 && near.distance <= s.max_link_mm && straight_ok(from, near.point))
      return near.distance + distance(near.point, a);
    const auto way = inside.find(out, from, a, link_step, false);
    work.add(way ? way->points.size() : 0);
    if (way) return way_length(from, way->points, a);
    for (float step : {link_step, kFineWay})
      if (const auto way = outline_way(a, true, step)) return way_length(from, *way, a);
    return std::numeric_limits<float>::infinity();
  };
  // For each row number, the range of its units.
  std::vector<std::pair<std::size_t, std::size_t>> row_units(row_pieces.size(), {0, 0});
  for (std::size_t i = 0; i < units.size();) {
    std::size_t e = i;
    while (e < units.size() && units[e].row == units[i].row) ++e;
    row_units[static_cast<std::size_t>(std::int64_t{units[i].row} - k_first)] = {i, e};
    i = e;
  }
  // A sewn unit of row `row` lies beside unit u.
  auto sewn_beside = [&](const Unit& u, std::int64_t row) {
    const std::int64_t k = row - k_first;
    if (k < 0 || k >= static_cast<std::int64_t>(row_units.size())) return false;
    const auto [b, e] = row_units[static_cast<std::size_t>(k)];
    for (std::size_t q = b; q < e; ++q)
      if (sewn[units[q].first] && overlaps(u, units[q])) return true;
    return false;
  };
  struct Entry {
    float d;
    std::size_t block;
    bool at_last, reversed;
  };
  // A block with sewn rows beside only one of its end units is entered from
  // that side, so that it is sewn away from what is sewn and the needle ends
  // beside rows still to come.
  auto enterable = [&](const Entry& e) {
    const Unit& f = units[blocks[e.block].front()];
    const Unit& l = units[blocks[e.block].back()];
    const bool cf = sewn_beside(f, std::int64_t{f.row} - 1);
    const bool cl = sewn_beside(l, std::int64_t{l.row} + 1);
    return cf == cl || e.at_last == cl;
  };
  // The blocks beside one end of block b: those with a unit in the row
  // after its last unit (`high`) or before its first overlapping that unit.
  std::vector<std::size_t> beside;
  auto neighbours = [&](std::size_t b, bool high) {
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
      if (!overlaps(u, units[q]) && !ends_meet(units[q])) continue;
      const std::size_t nb = block_of[q];
      if (nb != b && std::find(beside.begin(), beside.end(), nb) == beside.end()) beside.push_back(nb);
    }
  };
  // Sews the blocks reached from block `root` through blocks beside one
  // another, entered at its last unit when `at_last`, so that travel
  // between them runs under rows still to come: where the blocks beyond
  // one end branch, every branch but the largest is sewn from its far end
  // back to the branching, the needle travelling out to that end under the
  // branch's own rows, and the largest is sewn last, outward. Sewing one
  // branch outward first would leave the others behind rows already sewn,
  // to be reached by travel along the outline beside them.
  std::vector<char> enter_high(blocks.size(), 0);
  std::vector<std::size_t> seen(blocks.size(), 0);  // the tour whose tree holds the block
  std::size_t tours = 0;
  std::vector<std::vector<std::size_t>> near_kids(blocks.size()), far_kids(blocks.size());
  std::vector<std::size_t> weight(blocks.size(), 0), found, stack;
  constexpr std::size_t kNoUnit = std::numeric_limits<std::size_t>::max();
  enum class Step { Outward, Back, SewOutward, SewBack };
  struct Act {
    Step step;
    std::size_t block;
    std::size_t next;  // the unit sewn after this: the needle ends beside it (kNoUnit: none known)
  };
  std::vector<Act> acts, later;
  // The unit of block b on its high end or its low end.
  auto block_end = [&](std::size_t b, bool high) { return high ? blocks[b].back() : blocks[b].front(); };
  // The unit by which block b is entered from the block it was reached from.
  auto facing = [&](std::size_t b) { return block_end(b, enter_high[b] != 0); };
  auto sew_tour = [&](std::size_t root, bool at_last) {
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
  };
  std::vector<Entry> entries;
  std::vector<Vec2> exits(onward_weight > 0.0f ? 4 * blocks.size() : 0);
  std::vector<char> exit_known(exits.size(), 0);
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
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (done[b]) continue;
      if (out.empty()) {
        entries.push_back({0.0f, b, false, false});
        break;
      }
      for (bool at_last : {false, true}) {
        const Unit& u = units[at_last ? blocks[b].back() : blocks[b].front()];
        for (bool rev : {false, true}) entries.push_back({distance(last(), rev ? unit_back(u) : unit_front(u)), b, at_last, rev});
      }
    }
    if (entries.empty()) break;
    const std::size_t targets = std::min<std::size_t>(entries.size(), onward_weight > 0.0f ? kOnwardTargets : 0);
    const std::size_t tried = std::min<std::size_t>(entries.size(), kProbedEntries);
    const std::size_t sorted = std::max(targets, tried);
    auto by_distance = [](const Entry& x, const Entry& y) { return x.d < y.d || (x.d == y.d && x.block < y.block); };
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
        for (std::size_t j = 0; j < targets; ++j)
          if (entries[j].block != e.block) onward = std::fmin(onward, distance(exit, entry_point(entries[j])));
        if (std::isfinite(onward)) cost += onward_weight * onward;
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
    done[e.block] = 1;
    const std::vector<std::size_t> seq = block_seq(e);
    if (pick)
      sew_block(seq, e.reversed, std::nullopt, true);
    else
      sew_block(seq, std::nullopt, std::nullopt);
  }
  // The last nest's first stretch out, then what holds the end point: its
  // nest or its block.
  auto sew_tail = [&]() {
    in_block = false;
    for (const GuidedRow& piece : tail) {
      sew_piece(piece, false);
      in_block = true;
    }
    tail.clear();
  };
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
  // Travel on the outline (within 0.05 mm of it, sampled along each
  // travel stitch): what thickens the outline.
  const edges::EdgeIndex& shape_edges = outline_index();
  float outline_mm = 0.0f;
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i].jump || !(out[i].travel || out[i - 1].travel)) continue;
    const Vec2 a{out[i - 1].x, out[i - 1].y}, b{out[i].x, out[i].y};
    int near = 0;
    for (float t : {0.25f, 0.5f, 0.75f}) near += shape_edges.is_clear(::geom::lerp(a, b, t), kOnOutline) ? 0 : 1;
    outline_mm += distance(a, b) * static_cast<float>(near) / 3.0f;
  }
  const Shown shown = shown_faults(out, shape_edges, sp, kEdgeHides, kCrossMargin);
  std::size_t jumps = 0;
  for (std::size_t i = 1; i < out.size(); ++i) jumps += out[i].jump ? 1 : 0;
  return {std::move(out), outline_mm, shown.exposed_mm, jumps, crossing, shown.crossings};
}

}  // namespace stitches::fill::guided::detail
