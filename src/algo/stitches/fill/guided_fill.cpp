#include <optional>
#include <utility>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/guided_prepare.h"
#include "algo/stitches/fill/guided_sew.h"
#include "algo/stitches/fill/guided_stitch.h"
#include "algo/stitches/fill/rings.h"

// The guided fill's stages run in order (see guided.h), and the ways of
// sewing its rows compared.

namespace stitches::fill::guided {

using namespace detail;
using ::geom::distance;

// The most needles a fill's rows may hold for its ways of sewing to be
// compared: a 300 x 200 mm shape at 0.4 mm rows of 3 mm stitches holds
// 50,000.
constexpr double kCompareNeedles = 80'000.0;

std::vector<Stitch> guided_fill(const Rings& rings, const std::vector<Vec2>& guide, const GuidedSettings& s,
                                bool* capped) {
  std::vector<Stitch> out;
  if (capped) *capped = false;
  // The rows fill the whole region by its fill rule: every ring counts.
  const Rings region = prepare_region(rings, s.fill_rule);
  if (region.empty() || guide.size() < 2) return out;
  const ExtendedGuide eg = extend(region, guide);
  bool rows_capped = false;
  std::vector<GuidedRow> rows = level_rows(region, eg, s, &rows_capped);
  if (capped) *capped = rows_capped;
  // Under an open guide a level line cut where its position ran back is
  // one row again; round a guide that closes or crosses itself the position
  // starts again on every round, and its pieces are sewn as units.
  const float sp = at_least(s.spacing_mm, 0.1f);
  if (distance(guide.front(), guide.back()) > sp && !crosses_itself(eg.e)) join_folded_pieces(rows, eg);
  // Rows shorter than the shortest row a fill sews are left out. The pieces
  // of one row that meet at a fold are sewn as one (a unit) and count as one
  // row: a tiny piece where a row turns at a fold stays, joining the two
  // beside it, so that the row is not broken into pieces linked by travel.
  double sewn_mm = 0.0;
  {
    std::vector<char> keep(rows.size(), 1);
    for (const Unit& u : make_units(rows, sp)) {
      float len = 0.0f;
      for (std::size_t i = u.first; i <= u.last; ++i)
        for (std::size_t j = 1; j < rows[i].points.size(); ++j) len += distance(rows[i].points[j - 1], rows[i].points[j]);
      if (!(len >= kMinRowMm))
        for (std::size_t i = u.first; i <= u.last; ++i) keep[i] = 0;
      else
        sewn_mm += len;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!keep[i]) continue;
      if (kept != i) rows[kept] = std::move(rows[i]);
      ++kept;
    }
    rows.resize(kept);
  }
  if (rows.empty()) return out;
  // A fill of more needles than a hoop-sized one (or whose rows stopped at
  // their bound) sews the first way of sewing its rows without comparing
  // others: the time each further way takes grows with the rows.
  const bool compare = !rows_capped && sewn_mm / static_cast<double>(at_least(s.stitch_mm, 0.1f)) <= kCompareNeedles;
  const float join = 0.5f * sp;
  const float perimeter = rings_perimeter(region);
  // The work the searches for travel may spend, each point of a way
  // weighing more where the outline's bands hold many edges (the expected
  // band of a point looked up holds sum(n^2) / sum(n) of them).
  Work work{0, kSewingWork};
  {
    const edges::EdgeIndex bands = edges::EdgeIndex::from_rings(region, s.fill_rule, false);
    std::uint64_t n = 0, n2 = 0;
    for (const auto& b : bands.buckets) {
      n += b.size();
      n2 += std::uint64_t{b.size()} * b.size();
    }
    work.per_point = 16 + (n > 0 ? n2 / n : 0);
  }
  // The rows sewn (see below).
  auto sew_fill = [&](std::vector<GuidedRow> rows) {
    const bool hinted = s.hints.start || s.hints.end;
    // The rows sewn in the orders below, with their rings sewn in nests
    // (see ring_nests) or not.
    auto sew_all = [&](std::vector<GuidedRow> rows, Nests nested) {
      // The rows as they are, kept for the joins end to start where any
      // piece joins at all.
      const bool joins = join_at_ridges(rows, join, region, s.fill_rule, kEdgeHides, true, false);
      std::vector<GuidedRow> plain;
      if (joins) {
        plain = rows;
        join_at_ridges(rows, join, region, s.fill_rule, kEdgeHides, false, true);
      }
      // The blocks in up to three orders: a tour of the blocks planned ahead
      // (without hints), sewing next whichever block the needle reaches by
      // the shortest hidden way, and weighing as well how near the rest of
      // the fill each block would leave the needle; each on the rows as they
      // are and on the rows joined also wherever pieces of one row meet end
      // to start (taken only where their travel crosses no more sewn
      // stitches). The one with the fewest sewn stitches across sewn rows,
      // then the least travel on the outline, on sewn
      // rows away from it (measured on the stitches as they would show, and
      // counting far more) and jumps (each counting as a few millimetres on
      // sewn rows), then with no link across sewn stitches, is sewn. The tours come first: wherever the plan
      // holds it is the best. Where an order crosses nothing and its travel
      // weighs at most a little (a tour's) or nothing (another's) the search
      // ends.
      std::optional<Sewn> best;
      std::optional<std::vector<GuidedRow>> restarted;
      // The rows' segments on the grid of crossings, one for each set of
      // rows, built the first time a way of sewing asks.
      RowGrid grid(rows);
      std::optional<RowGrid> restarted_grid;
      struct Pass {
        bool restarts;
        float weight;
        bool tour;
      };
      for (const Pass& pass : {Pass{false, 0.0f, true}, Pass{true, 0.0f, true}, Pass{false, 0.0f, false},
                               Pass{false, kOnward, false}, Pass{true, 0.0f, false}, Pass{true, kOnward, false}}) {
        if (pass.tour && hinted) continue;
        if (pass.restarts && !joins) continue;
        if (pass.restarts && !restarted) {
          restarted = std::move(plain);
          join_at_ridges(*restarted, join, region, s.fill_rule, kEdgeHides, true, true);
          restarted_grid.emplace(*restarted);
        }
        if (pass.restarts && restarted->size() == rows.size()) continue;
        // Past the work a fill may spend, the best way so far is sewn.
        if (best && (work.exhausted() || !compare)) break;
        Sewn sewn = sew_rows(region, eg, pass.restarts ? *restarted : rows, s, pass.weight, pass.tour, nested, work,
                             pass.restarts ? &*restarted_grid : &grid);
        // The rows joined end to start are sewn only where their travel
        // crosses no more sewn stitches than the best order of the rows as
        // they are, or where their rows cross fewer rows.
        if (pass.restarts && best && sewn.travel_crossed > best->travel_crossed &&
            sewn.rows_crossed() >= best->rows_crossed())
          continue;
        const bool first = !best;
        if (!best || sewn.better_than(*best)) best = std::move(sewn);
        // (The first way sewn, weighing so little, is kept without its rows
        // counted: most fills end here, and counting them costs as much as
        // a good share of the sewing.)
        if (!best->crossing && !(best->cost() > (pass.tour ? kTourEnough * perimeter : 0.0f)) &&
            (first || best->rows_crossed() == 0))
          break;
      }
      return std::move(*best);
    };
    // Where the rows hold nests of rings (a closed guide, a loop), they are
    // sewn also with the rings in nests and with the pieces of a row split
    // where its position along the guide leaps made one (away from the
    // outline: pieces meeting there are sewn as the row ends along it are),
    // and the way with less travel on sewn rows, else whose travel shows
    // least and then is the shortest, is kept. Neither is always the better;
    // most guides have no nest and are sewn once.
    std::vector<GuidedRow> chained = rows;
    std::optional<edges::EdgeIndex> index;
    const bool leaps = chain_pieces(chained, join, [&](Vec2 p) {
      if (!index) index = edges::EdgeIndex::from_rings(region, s.fill_rule);
      return index->contains(p) && index->is_clear(p, kEdgeHides);
    });
    const std::vector<Nest> nests = ring_nests(chained, region, sp);
    // Round a closed guide with no nest, a row parted only because its
    // position starts again at the guide's seam is sewn whole: its two
    // pieces would each end inside the shape, beside the other's end, and
    // the needle would have to leave or reach one of them across sewn rows.
    if (nests.empty()) return sew_all(std::move(leaps && eg.closed ? chained : rows), Nests::None);
    auto shows_less = [](const Sewn& a, const Sewn& b) {
      if (a.rows_crossed() != b.rows_crossed()) return a.rows_crossed() < b.rows_crossed();
      const bool less_on_rows = a.jumps == b.jumps && a.crossing == b.crossing && a.exposed_mm < b.exposed_mm;
      return less_on_rows || a.shows_less_than(b);
    };
    // The nests first: where they cross nothing and their travel weighs as
    // little as a tour's may, they are sewn without trying the other ways.
    Sewn in_nests = sew_all(chained, Nests::Rings);
    if (in_nests.clean() && !(in_nests.cost() > kTourEnough * perimeter)) return in_nests;
    if (work.exhausted() || !compare) return in_nests;
    // A start or end point on a ring of a nest is met only with the rings
    // sewn in nests (asked before the rows move into the next way).
    bool point_on_nest = false;
    for (const std::optional<Vec2>& p : {s.hints.start, s.hints.end})
      if (const std::optional<std::size_t> r = p ? nearest_row(chained, *p) : std::nullopt; r && nest_holding(nests, *r))
        point_on_nest = true;
    // Leaving every nest onto a unit's end takes those units out of their
    // blocks, which may cost the tour more travel elsewhere: it is one more
    // way compared.
    if (Sewn onto_ends = sew_all(std::move(chained), Nests::OntoEnds); shows_less(onto_ends, in_nests))
      in_nests = std::move(onto_ends);
    if (point_on_nest || work.exhausted()) return in_nests;
    Sewn as_they_are = sew_all(std::move(rows), Nests::None);
    return std::move(shows_less(in_nests, as_they_are) ? in_nests : as_they_are);
  };
  // The start and end points are met whatever the travel (see
  // pick_point_rows): no way of sewing leaves one out.
  return sew_fill(std::move(rows)).stitches;
}

}  // namespace stitches::fill::guided
