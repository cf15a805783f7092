#pragma once
// What the guided fill's driver and its sewing stages share: how a way of
// sewing the rows is judged, the work its searches may spend, and the
// sewing itself (layout, order and stitches: guided_layout.h,
// guided_sewing.h, guided_block_ends.h, guided_stitch.h). Not for use
// outside the guided fill.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

namespace stitches::fill::guided::detail {

// The weight of the distance from a block's exit to the nearest block end
// still to be sewn in the second of the two orders chosen block by block.
constexpr float kOnward = 1.0f;
// The travel on the outline, as a share of its length, up to which a tour
// of the blocks is sewn without trying the orders chosen block by block.
constexpr float kTourEnough = 0.1f;

// How far from a ring the needle steps onto the next ring or a row beside
// it by one sewn stitch, in spacings.
inline constexpr float kRingStep = 2.5f;

// How far from the outline travel over sewn rows is hidden by the border
// and the row ends along it, mm.
constexpr float kEdgeHides = 1.0f;
// What a millimetre of travel on sewn rows, which shows on top of the
// fill, counts for against travel on the outline, which the border and the
// row ends along it hide.
constexpr float kExposedWeight = 20.0f;
// What a millimetre of any travel, hidden under rows or not, counts for
// against travel on the outline, where two ways of sewing are compared.
constexpr float kHiddenWeight = 0.02f;
// What a jump after the first stitch counts for against travel on the
// outline: a trim on the machine, more than any short way along the
// outline, less than a few millimetres of travel showing on sewn rows.
constexpr float kJumpWeight = 5.0f * kExposedWeight;

// The sewn stitches of `stitches`, rows `spacing` apart, that cross a sewn
// stitch before them away from the ends of both (travel and jumps left
// out): a row sewn across a row.
std::size_t rows_crossing(const std::vector<Stitch>& stitches, float spacing);

// A fill's stitches, how much of its travel lies on the outline and how
// much on sewn rows away from it (within half a spacing of a stitch sewn
// before it, farther than kEdgeHides from the outline), mm.
struct Sewn {
  std::vector<Stitch> stitches;
  float outline_mm = 0.0f;
  float exposed_mm = 0.0f;
  std::size_t jumps = 0;  // after the first stitch
  bool crossing = false;           // some link crosses sewn stitches
  std::size_t travel_crossed = 0;  // travel stitches crossing sewn ones
  float spacing = 0.0f;            // of the rows
  // The sewn stitches crossing sewn ones (rows_crossing), counted when
  // first asked: most fills keep their first way without comparing.
  std::size_t rows_crossed() const {
    if (!crossed_rows) crossed_rows = rows_crossing(stitches, spacing);
    return *crossed_rows;
  }
  mutable std::optional<std::size_t> crossed_rows;
  // The travel on the outline, each millimetre of travel on sewn rows
  // counting as kExposedWeight of it.
  float cost() const { return outline_mm + kExposedWeight * exposed_mm; }
  // The order of preference: the fewest sewn stitches crossing sewn ones
  // (a row sewn across a row shows whatever the travel saves), then the
  // least of that cost with each jump counted as kJumpWeight of it, then
  // no link across sewn stitches.
  float weighed() const { return cost() + kJumpWeight * static_cast<float>(jumps); }
  bool better_than(const Sewn& o) const {
    // Where o crosses no row and weighs no more, this way cannot be
    // better, and its rows are not counted.
    if (!(std::tuple{weighed(), crossing} < std::tuple{o.weighed(), o.crossing}) && o.rows_crossed() == 0) return false;
    return std::tuple{rows_crossed(), weighed(), crossing} < std::tuple{o.rows_crossed(), o.weighed(), o.crossing};
  }
  // The same order, each millimetre of all travel, hidden or not, counting
  // as kHiddenWeight of travel on the outline too.
  float travel_mm() const {
    float len = 0.0f;
    for (std::size_t i = 1; i < stitches.size(); ++i)
      if (!stitches[i].jump && (stitches[i].travel || stitches[i - 1].travel))
        len += std::hypot(stitches[i].x - stitches[i - 1].x, stitches[i].y - stitches[i - 1].y);
    return len;
  }
  bool shows_less_than(const Sewn& o) const {
    return std::tuple{rows_crossed(), weighed() + kHiddenWeight * travel_mm(), crossing} <
           std::tuple{o.rows_crossed(), o.weighed() + kHiddenWeight * o.travel_mm(), o.crossing};
  }
  // No link and no sewn stitch crosses sewn stitches.
  bool clean() const { return !crossing && rows_crossed() == 0; }
};

// How the rows' nests of rings are sewn: not apart (None); first, the last
// one left by a sewn step onto a row round it that is cut there (Rings);
// or as well each one left by a sewn step onto the nearest end of a unit
// beside it, sewn whole from there (OntoEnds).
enum class Nests { None, Rings, OntoEnds };

// The work of the travel searches made while sewing one fill, counted in
// searches (kSearchWork each) and the points of the ways they find, so that
// the work a fill may spend choosing its ways is bounded whatever its rows:
// past the limit no more ways of sewing are compared, blocks are taken
// nearest first without probing the ways to them, and the links are still
// searched as ever (a link is looked for once per block).
inline constexpr std::uint64_t kSearchWork = 32;
// The work one fill may spend on its searches: several times what the
// fills of ordinary shapes spend comparing every way of sewing them (a
// wave over a rectangle spends under 0.1 of it), so that guides folding
// the rows into thousands of pieces compare two or three ways, not all.
inline constexpr std::uint64_t kSewingWork = 1'000'000;
struct Work {
  std::uint64_t spent = 0;
  std::uint64_t limit = 0;
  // What a point costs, in sixteenths: more where a band of the outline's
  // edge index holds many edges, since every point of a way is looked up
  // in it.
  std::uint64_t per_point = 16;
  void add(std::size_t points) { spent += per_point * (kSearchWork + points) / 16; }
  bool exhausted() const { return spent >= limit; }
};

class RowGrid;

// Sews the rows, choosing each next block as described where it is chosen;
// `onward_weight` is what each millimetre from a block's exit to the
// nearest block end still to be sewn adds to that block's cost. `grid`,
// where given, holds the segments of these same rows, shared by the ways
// of sewing them compared.
Sewn sew_rows(const Rings& rings, const ExtendedGuide& eg, const std::vector<GuidedRow>& rows,
              const GuidedSettings& s, float onward_weight, bool tour, Nests nesting, Work& work,
              RowGrid* grid = nullptr);


}  // namespace stitches::fill::guided::detail
