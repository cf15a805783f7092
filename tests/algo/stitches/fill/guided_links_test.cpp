// The needle's last way to a piece that sewn rows shut in far from the
// outline: no way reaches it without crossing sewn rows, and the way taken
// crosses as few of them as it can.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided_stitch.h"
#include "support/fill_helpers.h"
#include "support/fill_shapes.h"
#include "support/stitch_helpers.h"
#include "support/travel_measure.h"

namespace guided_links {

using namespace fill_test;
using stitches::fill::guided::GuidedRow;
using stitches::fill::guided::Rings;
using stitches::fill::guided::GuidedSettings;
using namespace stitches::fill::guided::detail;

// A 100 x 60 mm rectangle under a straight guide along y = 30, its rows
// 0.4 mm apart. Every row is sewn, from the top down, but for a stretch of
// the row at y = 50 from x = 45 to 55; the needle, on the outline by the
// bottom row's end, links to that stretch last. The way straight there lies
// on sewn rows for some 65 mm; the way along the outline to the top edge
// and in from there, for the 10 mm between the edge and the stretch.
TEST(GuidedLinks, APieceShutInBySewnRowsIsReachedAcrossTheFewestRows) {
  const Rings rings{rect_ring(0, 0, 100, 60)};
  GuidedSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  s.fill_rule = objects::FillRule::NonZero;
  const ExtendedGuide eg = extend(rings, {{-10, 30}, {110, 30}});
  std::vector<GuidedRow> rows;
  std::size_t target = 0;
  for (const GuidedRow& r : level_rows(rings, eg, s)) {
    if (r.row != 50) {
      rows.push_back(r);
      continue;
    }
    const RowPoint a = nearest_on(r, Vec2{45, 50});
    const RowPoint b = nearest_on(r, Vec2{55, 50});
    rows.push_back(part_of_row(r, 0, r.points.front(), a.segment, a.point));
    target = rows.size();
    rows.push_back(part_of_row(r, a.segment, a.point, b.segment, b.point));
    rows.push_back(part_of_row(r, b.segment, b.point, r.points.size() - 2, r.points.back()));
  }
  ASSERT_GT(target, 0u);
  ASSERT_NEAR(rows[target].points.front().y, 50.0f, 0.1f);
  Work work{0, kSewingWork};
  Needle needle(rings, eg, rows, s, work);
  bool reversed = false;
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (i == target) continue;
    needle.sew_piece(rows[i], reversed);
    needle.sewn[i] = 1;
    reversed = !reversed;
  }
  ASSERT_LT(needle.last().y, 1.0f);
  needle.sew_piece(rows[target], false);
  const TravelMeasure t = measure_travel(rings, s.fill_rule, needle.out, s.spacing_mm, 0.0f);
  EXPECT_LE(t.exposed_mm, 12.0f) << "near " << t.worst.x << ", " << t.worst.y;
  EXPECT_EQ(t.later_jumps, 0u);
}

}  // namespace guided_links
