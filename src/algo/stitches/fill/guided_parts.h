#pragma once
// What the guided fill's own files share: the extended guide and the
// projection onto it, small numeric helpers, and the units and blocks the
// rows are sewn in. Not for use outside the guided fill.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "algo/stitches/fill/guided.h"
#include "algo/stitches/numeric.h"

namespace stitches::edges {
class EdgeIndex;
}

namespace stitches::fill::guided::detail {

// The point of segment a-b nearest to p (a for a segment of no length).
inline Vec2 closest_on_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float w = ::geom::dot(d, d);
  return w < 1e-12f ? a : a + d * std::clamp(::geom::dot(p - a, d) / w, 0.0f, 1.0f);
}

// max(v, limit) that gives the limit for NaN.
inline float at_least(float v, float limit) { return v > limit ? v : limit; }

// The segment a-b properly crosses c-d more than `margin` from every end
// of both (where a stitch that ends at a row's end meets a link along the
// outline it touches it, which is no crossing). Where c or d is no end of
// what c-d is part of (a bend inside a row, which its stitches need not
// pass through), only a crossing at it counts.
bool crosses_away_from_ends(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float margin, bool c_ends = true, bool d_ends = true);

// The length along pts, walked only until it passes `cap`: any length over
// the cap stands for the whole line's.
inline float length_up_to(const std::vector<Vec2>& pts, float cap) {
  float len = 0.0f;
  for (std::size_t i = 1; i < pts.size() && len <= cap; ++i) len += ::geom::distance(pts[i - 1], pts[i]);
  return len;
}

inline std::int32_t sat_i32(float v) {
  const std::int64_t w = sat_i64(v);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(w, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Unsigned ceiling, saturating at a cap (NaN and negatives give 0).
inline std::uint64_t ceil_capped(float v, std::uint64_t cap) {
  const float c = std::ceil(v);
  if (!(c > 0.0f)) return 0;
  if (c >= static_cast<float>(cap)) return cap;
  return static_cast<std::uint64_t>(c);
}

// The guide (simplified within kGuideTolerance, see guided_prepare.h)
// lengthened at both ends along its end directions, far
// enough to reach past the region from anywhere on the guide (an extension
// that would come back into the shape turns outside it to leave the
// shape's box instead; a guide that closes on itself is not lengthened).
struct ExtendedGuide {
  std::vector<Vec2> e;
  std::vector<float> a;  // cumulative length, a[0] = 0
  float total = 0.0f;
  bool closed = false;  // the guide closes on itself and is not lengthened
  // The boxes (x0, y0, x1, y1) of the segments taken kBoxSegments at a time
  // in order, so that a nearest point is looked for only where it can lie.
  static constexpr std::size_t kBoxSegments = 16;
  std::vector<float> boxes;
  std::vector<float> segment_boxes;  // the same for each segment on its own
  // Where the guide crosses itself (row 0 crosses itself there): each
  // crossing twice, at its position along either strand, by position.
  struct Crossing {
    float position;
    Vec2 at;
  };
  std::vector<Crossing> crossings;

  Vec2 unit_or_x(Vec2 d) const {
    const float len = ::geom::length(d);
    const float inv = 1.0f / len;
    if (!(std::isfinite(inv) && inv > 0.0f)) return {1.0f, 0.0f};
    return d / len;
  }
};

ExtendedGuide extend(const Rings& rings, const std::vector<Vec2>& guide);

// The nearest point of the extended guide to p: p's signed distance from
// the guide (+ on its left) and that point's arc length along the guide.
struct Projection {
  float offset;
  float position;
};
Projection project(const ExtendedGuide& eg, Vec2 p);
// The same, for a point near the last one projected: `near` names the
// segment the last answer lay on (0 for none) and is set to this one's.
// The answer is the same; the search starts round the segment named.
Projection project(const ExtendedGuide& eg, Vec2 p, std::size_t& near);
// The point of the extended guide at a position along it.
Vec2 point_at(const ExtendedGuide& eg, float position);

float rings_perimeter(const Rings& rings);

// The rows of the region (prepared, see guided_prepare.h) under the
// extended guide, sorted by row number, pieces of one row in guide order.
// Rows are made level by level outward from the guide; where the work
// they take would grow past a bound (a shape metres across at fine rows)
// the levels made by then are kept and `capped` (when given) is set.
std::vector<GuidedRow> level_rows(const Rings& rings, const ExtendedGuide& eg, const GuidedSettings& s,
                                  bool* capped = nullptr);

// Pieces of one row that continue one another (a piece's first point is
// exactly another's last: one level line cut where its position along the
// guide ran back, as it does past the centre of a bend's curvature, where
// the line folds into short stretches between a ridge and the outline)
// joined into one piece each, the rows kept sorted. Where the position
// starts again because the guide closes on itself (its points at the two
// positions lie together, far apart along it) the pieces stay apart;
// where the line runs on through the cut with hardly a turn (far from a
// guide that zigzags finely) they are one piece whatever the guide does.
void join_folded_pieces(std::vector<GuidedRow>& rows, const ExtendedGuide& eg);
// Some two segments of the line, not neighbours, cross (a line of more than
// a thousand points counts as crossing itself: the test compares every
// segment with every other).
bool crosses_itself(const std::vector<Vec2>& line);

// Travel from a row's end (the needle, the row sewn to it from row_from)
// to `first` that leaves at so narrow an angle that it runs along the row
// beyond `hides` of the needle (the band at the outline that hides it)
// would show on the row: points 1.5 spacings off the row, on the travel's
// side, to step to first from, the best first (farther back along the row
// each, for where the outline meets the row at a slant). None where the
// leg leaves steeply enough or goes on past the row's end.
std::vector<Vec2> steeper_leave(Vec2 row_from, Vec2 needle, Vec2 first, float sp, float hides);

// A way along a row with its spurs (out to a point and back) left out and
// its sharp tips (turns of more than 120 degrees) cut by a chord across
// the V up to `cut` from the tip: where rows meet at a ridge the row sewn
// before lies nearer than a spacing to the tip, and travel along the tip
// would lie on it.
std::vector<Vec2> cut_tips(const std::vector<Vec2>& way, float cut);

// The last point of a row's own stretch (see GuidedRow::head_to).
inline std::size_t head_end(const GuidedRow& r) { return r.head_to == 0 ? r.points.size() - 1 : r.head_to; }
// The row number of the segment from point j to j + 1.
inline std::int32_t row_of_segment(const GuidedRow& r, std::size_t j) {
  return j < r.head_from || j >= head_end(r) ? r.other_row : r.row;
}

// The point of a row's polyline nearest to p, its segment and distance.
struct RowPoint {
  Vec2 point;
  std::size_t segment = 0;
  float distance = std::numeric_limits<float>::infinity();
};
RowPoint nearest_on(const GuidedRow& row, Vec2 p);

// Consecutive pieces of one row that meet end to start (a row split where
// its position along the guide starts again, round a closed guide) are sewn
// as one: a unit.
struct Unit {
  std::int32_t row;
  std::size_t first, last;  // piece indices, inclusive
  float p0, p1;             // the position range along the guide
  // The length of a closed guide, 0 for an open one. Along a closed guide
  // the range is an arc of a circle of that length: p0 in [0, period),
  // p1 - p0 the arc's length, which may pass the seam (p1 beyond period);
  // a unit that goes all the way round (a ring) has the range [0, period].
  float period = 0.0f;
};
// Units whose ranges along the guide overlap, compared as arcs along a
// closed guide (see guided_blocks.cpp).
bool arcs_overlap(const Unit& a, const Unit& b);
inline bool overlaps(const Unit& a, const Unit& b) {
  return a.period > 0.0f ? arcs_overlap(a, b) : b.p1 > a.p0 && a.p1 > b.p0;
}

// The units of the rows; `period` the length of a closed guide (0 for an
// open guide, whose ranges run from a unit's first position to its
// farthest end).
std::vector<Unit> make_units(const std::vector<GuidedRow>& rows, float join, float period = 0.0f);

// Stacks of units in consecutive rows (see guided_blocks.cpp); `beside`
// (when given) tells whether a unit of the next row that the one before
// does not overlap lies beside it, close enough to be linked within a block.
std::vector<std::vector<std::size_t>> make_blocks(const std::vector<Unit>& units,
                                                  const std::function<bool(std::size_t, std::size_t)>& beside = {});

// Closed rows: the pieces of one row that chain end to start back to the
// first (each sewn in guide direction, in that order) make a ring; rings of
// consecutive rows a spacing apart, from one that closes round nothing but
// its own rows (the centre of a closed guide or a loop) outward, make a
// nest. A nest is sewn from its innermost ring out: each ring ends where
// it starts, one step from the next, and the last ends beside the rows
// round the nest, still to be sewn. Rings round a hole or the outline make
// none.
// Where the guide runs back (round the bottom of a loop) a ring's pieces
// may meet end to end: `backwards` (when given) is set, for each piece of a
// nest's ring, where the ring runs through it from its end to its start.
using Nest = std::vector<std::vector<std::size_t>>;  // rings, innermost first
std::vector<Nest> ring_nests(const std::vector<GuidedRow>& rows, const Rings& region, float spacing,
                             std::vector<char>* backwards = nullptr);

// A nest's rings turned innermost first where they were found from the
// outside in (a nest of rings round a small closed guide, more of them
// outside it than inside, found from its outermost ring): rings grow
// outward, so a nest whose first ring is longer than its last is turned.
void innermost_first(const std::vector<GuidedRow>& rows, Nest& nest);

// The nest one of whose rings holds `piece`, if any.
std::optional<std::size_t> nest_holding(const std::vector<Nest>& nests, std::size_t piece);

// The order the nests are sewn in: from the one whose centre lies nearest
// `from`, each next the one nearest the last, but for a nest whose centre
// the outermost ring of one before it goes round, moved to just before
// that one (so that ring does not shut it in); those `left_out` are not
// in it. A ring shuts in as well what it goes round where it pinches,
// passing within a few `spacing`s of itself (see guided_rings.cpp);
// `backwards` as ring_nests sets it.
std::vector<std::size_t> nests_in_order(const std::vector<GuidedRow>& rows, const std::vector<Nest>& nests, Vec2 from,
                                        const std::vector<char>& left_out, float spacing,
                                        const std::vector<char>* backwards = nullptr);

// The point of a ring (its pieces in `ring`) nearest to p: its piece's
// place in the ring and the point on that piece.
struct RingPoint {
  std::size_t piece = 0;
  RowPoint at;
};
RingPoint nearest_on_ring(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring, Vec2 p);

// The point of a ring within `reach` of `from` nearest to `target`; none
// where no point of the ring lies within reach.
std::optional<RingPoint> ring_point_within(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring,
                                           Vec2 from, float reach, Vec2 target);

// The point of a ring nearest the region's outline (`shape` its index),
// found to a hundredth of `spacing`.
Vec2 ring_point_nearest_outline(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring,
                                const edges::EdgeIndex& shape, float spacing);

// Where ring r of a nest starts (and ends). With `toward` (the last nest
// sewn: the point of its outermost ring nearest the outline) every ring
// starts at its point nearest that point, so that each step from ring to
// ring lies on one line out to the outline and the last ring ends beside
// it, where the needle goes on hidden by the row ends. Else towards
// `next_centre` (the nest sewn next) while the step from the ring inside
// stays within `reach`, and at the point nearest the needle otherwise.
RingPoint nest_ring_start(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring, std::size_t r,
                          const Vec2* needle, const Vec2* toward, const Vec2* next_centre, float reach);

// Where the rings of a nest (sewn in `order`) start, planned from the
// outermost in, where the needle goes on to the nest whose centre is
// `next_centre`: the last ring at its point nearest that centre, each ring
// before it at its point nearest where the ring round it starts. Started
// ring by ring (nest_ring_start), a nest whose rings turn sharp corners
// drifts round them, each start a step from the last, and may end on the
// side away from the next nest: the way on then crosses its own rings.
// Empty where the rings started ring by ring end within `reach` of as
// near the next centre.
std::vector<RingPoint> nest_starts_facing(const std::vector<GuidedRow>& rows, const Nest& nest,
                                          const std::vector<std::size_t>& order, Vec2 next_centre, float reach);

// Where the planned starts of a nest's rings (`plan`, one for each ring
// of `order`, the sewing order) lie farther apart than a sewn step between
// rings reaches (`step`, or up to the longest link, `link`: the rings'
// tips along a ridge spread wider than that), each such link would be
// travel, leaving the tip of a ring on top of the fill. Instead the rings
// may start one step out from the ring inside: each at its point within
// `step` of the start before nearest its own planned start, where that
// step stays inside (`stays_inside`), crosses neither ring and lies on
// neither but at its ends (`spacing` the rows'), and on the plan again
// wherever that comes within `step`. The outermost ring, by whose start
// the needle leaves the nest, starts off its plan only within `step` of
// it. The rings started so, or none where that would not link fewer rings
// by travel than the plan does (a ring's planned start far from all the
// rest) or where a ring started off the plan is left by travel to any
// ring but the outermost.
std::vector<std::optional<RingPoint>> steps_across_rings(const std::vector<GuidedRow>& rows, const Nest& nest,
                                                         const std::vector<std::size_t>& order,
                                                         const std::vector<RingPoint>& plan, float spacing, float step,
                                                         float link, const std::function<bool(Vec2, Vec2)>& stays_inside);

// Where the needle may leave a nest's outermost ring (its pieces in `ring`)
// by one short sewn step onto a row round it, within `reach` of the ring.
// First choice: the nearest end of a unit that `may_take` allows (not in a
// nest), sewn whole from there.
struct NestEnd {
  std::size_t unit = 0;
  bool from_back = false;
  Vec2 point;
};
std::optional<NestEnd> nest_unit_end(const std::vector<GuidedRow>& rows, const std::vector<Unit>& units,
                                     const std::vector<std::size_t>& ring, const std::function<bool(std::size_t)>& may_take,
                                     float reach);
// Else, for the last nest: the point of a piece that `may_leave` allows
// (its unit running on to the outline both ways) nearest to the ring. The
// ring then ends beside that point; the row is sewn on from there to one
// end, and the rest of it, from its other end back to the point, is the
// fill's last.
struct NestExit {
  std::size_t piece = 0;
  RowPoint at;
};
std::optional<NestExit> nest_exit(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring,
                                  const std::function<bool(std::size_t)>& may_leave, float reach);

// The stretch of row r from from_point (on its segment `from`) to to_point
// (on its segment `to`), with positions and its own and other row's
// stretches as in r.
GuidedRow part_of_row(const GuidedRow& r, std::size_t from, Vec2 from_point, std::size_t to, Vec2 to_point);

// The blocks with the units left out cut from them (a block cut in the
// middle goes on as two), each unit left out a block of its own, after
// all the others.
std::vector<std::vector<std::size_t>> blocks_without(const std::vector<std::vector<std::size_t>>& blocks,
                                                     const std::vector<char>& left_out);

// Pieces of one row that meet end to start (a row split where its
// position along the guide leaps, past a ridge or round a closed guide)
// made one piece where `joins_at` the meeting point, each row's pieces in
// guide order of their starts, so that rows meeting at a ridge are joined
// whole. True where any pieces were joined.
bool chain_pieces(std::vector<GuidedRow>& rows, float join, const std::function<bool(Vec2)>& joins_at);

// Pieces of rows k and -k (one level line, either side of the guide) that
// meet end to end at a ridge of the distance inside the shape, away from
// its outline, are made one piece sewn through the ridge: the needle comes
// to the ridge on one row and goes on along the other instead of stopping
// inside the shape, where any travel onward would start on the rows just
// sewn. The piece keeps the number, place and guide direction of the row
// on the guide's left (k > 0), or of the right's where that meets the
// left's row at both ends; the other row's points, in the order sewn,
// come before or after it (see GuidedRow::head_from). Pieces of one row
// that fold back on themselves there join too, and with `restarts` also
// pieces of one row meeting end to start (the row's position along the
// guide going on past a ridge) that do not lie next to one another.
// Where the piece met is a stub shorter than a row spacing, the piece of
// its row going on from it end to start comes too, when that and this
// piece's other end both lie at the outline.
// The region's index is built when a meeting point is first looked at;
// a meeting point within `hides` of the outline joins nothing.
// With `apply` false nothing changes: the answer is whether any piece
// would join.
bool join_at_ridges(std::vector<GuidedRow>& rows, float join, const Rings& region, objects::FillRule rule, float hides,
                    bool restarts, bool apply);

// What of `st` shows on the finished fill: the travel (with the legs it
// leaves and arrives by) lying on rows sewn before it away from the
// outline, mm, and the travel stitches that properly cross a top stitch
// (neither travel nor its legs) sewn before them more than `cross_margin`
// from every end. Only the top stitches near travel are looked at: they
// are bucketed on a grid of cells of a millimetre, the cells the travel
// passes marked first.
struct Shown {
  float exposed_mm = 0.0f;
  std::size_t crossings = 0;
};
Shown shown_faults(const std::vector<Stitch>& st, const edges::EdgeIndex& shape, float spacing, float hides,
                   float cross_margin);

// The row a start or end point picks: the piece of a row nearest to it and,
// where that piece is part of a nest's ring, the nest and the ring.
struct PointRow {
  std::size_t piece = 0;
  std::optional<std::size_t> nest;
  std::size_t ring = 0;
};
struct PointRows {
  std::optional<PointRow> start, end;
};
// The rows the hints pick (`unit_of` gives each piece's unit). Where both
// points pick one unit (or one ring), the start keeps it and the end takes
// the nearest other row.
PointRows pick_point_rows(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& unit_of,
                          const std::vector<Nest>& nests, const Hints& hints);

// The order a nest's `count` rings (innermost 0) are sewn in, so that the
// ring `first` is sewn first and the ring `last` last: with neither, from
// the innermost out; with `first`, it, then the rings inside it from the
// innermost out (the needle reaching them under rings still to come), then
// the rings outside it outward; with `last`, the rings inside it outward,
// then those outside it from the outermost in, then it.
std::vector<std::size_t> nest_ring_order(std::size_t count, std::optional<std::size_t> first,
                                         std::optional<std::size_t> last);

}  // namespace stitches::fill::guided::detail
