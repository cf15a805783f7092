#pragma once
// The guided fill: parallel rows that follow a guide line instead of a fixed
// angle. Row k is made of the points k row spacings from the guide (extended
// at both ends beyond the shape; k > 0 on its left): round the outer side of
// a corner of the guide it runs as an arc about the corner, on the inner
// side it turns where the shifted segments meet, inside a closed guide it is
// a ring, and rows of different numbers never meet. Rows are clipped to the
// whole region by its fill rule: holes stay bare and every island is sewn,
// whatever order the rings come in. Rows from either side of the guide
// that meet at a ridge inside the shape are sewn through it as one. Pieces
// are linked by short stitches, by travel along the row sewn next, through
// the shape or along its outline, and jump only where no way inside the
// shape reaches them.
//
// The stages, each taking what the one before gives:
//   1. guide and outline prepared: the region's rings by the fill rule and
//      the guide extended past the shape (Rings, ExtendedGuide);
//   2. rows: the level lines clipped to the region (std::vector<GuidedRow>),
//      folded pieces joined (guided_rows.cpp, guided_folds.cpp);
//   3. pieces: rows joined through ridges and chained end to start, still
//      std::vector<GuidedRow> (guided_ridges.cpp, guided_blocks.cpp:
//      chain_pieces);
//   4. layout: units, stacks of units (blocks) and nests of closed rows,
//      the rows or rings the start and end points pick, which nest is sewn
//      first and last and the rows by which the needle leaves and enters
//      them (Layout, guided_layout.cpp, from guided_blocks.cpp,
//      guided_rings.cpp and guided_points.cpp);
//   5. sewing order: the start point's block, the nests, the blocks toured
//      or each next one chosen by the hidden way to it, what holds the end
//      point (Sewing, guided_sewing.h: the blocks in guided_sew.cpp, the
//      islands and nests in guided_nests.cpp), the searches for travel
//      bounded by a work budget (Work);
//   6. stitches: the needle lays each piece's stitch grid and the links
//      between pieces (Needle, guided_stitch.cpp; how travel leaves a row's
//      end and what of a way shows on sewn rows, guided_shown_travel.cpp),
//      giving the stitches and what of their travel shows (Sewn,
//      guided_shown.cpp); the driver
//      keeps the way of sewing that shows least, comparing ways only while
//      the work budget lasts (guided_fill.cpp).

#include <cstdint>
#include <optional>
#include <vector>

#include "algo/stitches/fill/parallel.h"
#include "model/objects/path.h"
#include "model/stitches/records.h"

namespace stitches::fill::guided {

using Rings = std::vector<std::vector<Vec2>>;

// The Parallel settings a guided fill reads.
struct GuidedSettings {
  float spacing_mm = 0.4f;
  float stitch_mm = 3.0f;
  std::optional<float> min_stitch_mm;
  std::optional<float> max_stitch_mm;
  float stagger_fraction = 0.0f;
  std::uint32_t stagger_repeats = 0;
  float max_link_mm = 2.0f;
  objects::FillRule fill_rule = objects::FillRule::EvenOdd;
  Hints hints;
};

// One clipped piece of one offset row, in guide direction.
struct GuidedRow {
  std::vector<Vec2> points;
  std::int32_t row = 0;          // spacings to the left of the guide (negative: right)
  std::vector<float> positions;  // each point's position along the extended guide, mm
  // Where a row runs on across a ridge of the distance (a fold of the guide
  // seen from the shape) as the row of the same level on the guide's other
  // side, the points before `head_from` and after `head_to` are that row's,
  // number `other_row`; the points between are this row's. Rows from
  // guided_rows() are one row each (head_to of 0 meaning the last point).
  std::size_t head_from = 0;
  std::size_t head_to = 0;
  std::int32_t other_row = 0;
};

// The stitches in sewing order; empty when the guide has fewer than 2 points,
// the region encloses nothing, or no row reaches the region. Where the rows
// would take more work or hold more needles than a fill may (a shape metres
// across at fine rows, or one far larger than a hoop), the rows nearest the
// guide are sewn whole, in the first way of sewing them tried, and `capped`
// (when given) is set.
std::vector<Stitch> guided_fill(const Rings& rings, const std::vector<Vec2>& guide,
                                const GuidedSettings& settings, bool* capped = nullptr);

// The clipped rows, sorted by row number (pieces of one row in guide order);
// `capped` as for guided_fill.
std::vector<GuidedRow> guided_rows(const Rings& rings, const std::vector<Vec2>& guide, const GuidedSettings& settings,
                                   bool* capped = nullptr);
// The same for a region of one ring.
inline std::vector<GuidedRow> guided_rows(const std::vector<Vec2>& outline, const std::vector<Vec2>& guide,
                                          const GuidedSettings& settings) {
  return guided_rows(Rings{outline}, guide, settings);
}

// The row whose polyline passes nearest to p (the first on ties); none
// without rows.
std::optional<std::size_t> nearest_row(const std::vector<GuidedRow>& rows, Vec2 p);

}  // namespace stitches::fill::guided
