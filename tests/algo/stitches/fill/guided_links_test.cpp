// The needle's last way to a piece that sewn rows shut in far from the
// outline: no way reaches it without crossing sewn rows, and the needle
// jumps to it rather than lay travel over them; and a piece that the block
// sewn next would shut in is sewn before it; and row ends on the outline of
// a large shape are linked along it; and travel leaving a sharp row end
// inside the shape back beside it first steps off its last stitch.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided_prepare.h"
#include "algo/stitches/fill/guided_sew.h"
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

// Rows `spacing` apart, 3 mm stitches, the non-zero fill rule.
GuidedSettings nonzero_rows(float spacing) {
  GuidedSettings s;
  s.spacing_mm = spacing;
  s.stitch_mm = 3.0f;
  s.fill_rule = objects::FillRule::NonZero;
  return s;
}

// A 20 x 20 mm square under a straight guide along y = 10, rows 0.15 mm
// apart: the needle sews `first`, then `next`, linked to it.
struct OneThenNext {
  Rings rings{rect_ring(0, 0, 20, 20)};
  GuidedSettings s = nonzero_rows(0.15f);
  std::vector<Stitch> out;
  std::size_t end = 0;  // the stitches from here on link to and sew `next`
  OneThenNext(const GuidedRow& first, const GuidedRow& next) {
    const ExtendedGuide eg = extend(rings, {{-1, 10}, {21, 10}});
    const std::vector<GuidedRow> rows{first, next};
    Work work{0, kSewingWork};
    Needle needle(rings, eg, rows, s, work);
    needle.sew_piece(rows[0], false);
    needle.sewn[0] = 1;
    end = needle.out.size();
    needle.sew_piece(rows[1], false);
    out = needle.out;
  }
  TravelMeasure travel() const { return measure_travel(rings, s.fill_rule, out, s.spacing_mm, 0.0f); }
};

// A 100 x 60 mm rectangle under a straight guide along y = 30, its rows
// 0.4 mm apart. Every row is sewn, from the top down, but for a stretch of
// the row at y = 50 from x = 45 to 55; the needle, on the outline by the
// bottom row's end, links to that stretch last. The way straight there lies
// on sewn rows for some 65 mm; the way along the outline to the top edge
// and in from there, for the 10 mm between the edge and the stretch: the
// needle jumps there instead, and no travel lies on sewn rows.
TEST(GuidedLinks, APieceShutInBySewnRowsIsReachedByAJumpNotAcrossThem) {
  const Rings rings{rect_ring(0, 0, 100, 60)};
  const GuidedSettings s = nonzero_rows(0.4f);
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
  EXPECT_EQ(t.exposed_mm, 0.0f) << "near " << t.worst.x << ", " << t.worst.y;
  EXPECT_EQ(t.later_jumps, 1u);
  // The jump lands on the stretch's start, which is then sewn.
  std::size_t jump = 0;
  for (std::size_t i = 1; i < needle.out.size(); ++i)
    if (needle.out[i].jump) jump = i;
  EXPECT_LE(dist(pos(needle.out[jump]), rows[target].points.front()), 1e-3f);
  EXPECT_LE(dist(needle.last(), rows[target].points.back()), 1e-3f);
}

// A 10 x 20 mm rectangle under a straight guide beside it, its rows
// upright and 0.5 mm apart, sewn from the right. A slot from y = 12 to 17
// and a small hole below it cut the row at x = 6.25 into three, and a
// small hole near the bottom cuts the row at x = 4.75, so the rows fall
// into blocks: those right of the slot, the pieces of the row through it,
// the two rows left of it, and those beyond. Sewn past the work a fill may
// spend, each next block is the nearest: from the piece above the slot the
// two rows left of it come before the piece below it, which they shut in
// between sewn rows, to be reached in the end round the outline and in
// along it. Sewn first, from where the needle is, by the way under the
// rows left of the slot, it costs no travel round the outline.
TEST(GuidedLinks, APieceShutInByTheBlockTakenNextIsSewnFirstPastTheWork) {
  const Rings rings{rect_ring(0, 0, 10, 20), rect_ring(6.0f, 12.0f, 6.5f, 17.0f), rect_ring(6.0f, 2.0f, 6.5f, 3.0f),
                    rect_ring(4.5f, 1.5f, 5.0f, 2.5f)};
  GuidedSettings s;
  s.spacing_mm = 0.5f;
  s.stitch_mm = 3.0f;
  s.fill_rule = objects::FillRule::EvenOdd;
  const Rings region = prepare_region(rings, s.fill_rule);
  const ExtendedGuide eg = extend(region, {{-1.25f, -10}, {-1.25f, 30}});
  Work work{0, 0};
  ASSERT_TRUE(work.exhausted());
  const Sewn sewn = sew_rows(region, eg, level_rows(region, eg, s), s, 0.0f, false, Nests::None, work);
  // The first needle sewn on the row below the slot and on the row left
  // of it, beside one another.
  auto first_on = [&](float x) {
    for (std::size_t i = 0; i < sewn.stitches.size(); ++i) {
      const Stitch& st = sewn.stitches[i];
      if (!st.travel && !st.jump && std::fabs(st.x - x) < 0.05f && st.y > 4.0f && st.y < 11.0f) return i;
    }
    return sewn.stitches.size();
  };
  EXPECT_LT(first_on(6.25f), first_on(5.75f));
  const TravelMeasure t = measure_travel(region, s.fill_rule, sewn.stitches, s.spacing_mm, 0.0f);
  EXPECT_EQ(t.exposed_mm, 0.0f) << "near " << t.worst.x << ", " << t.worst.y;
  EXPECT_EQ(t.later_jumps, 0u);
  // The way round the outline to the piece and in along it is some 47 mm.
  EXPECT_LE(t.travel_mm, 25.0f);
  EXPECT_EQ(sewn.outline_mm, 0.0f);
}

// A 20 x 20 mm square; one piece sewn from the left to (10.7, 10), far from
// the outline, and the next running upright from a point back along its
// last stitches (pieces of one row meeting at a sharp turn of the guide):
// on the last stitch 0.7 mm back, on the row beside it 0.4 mm back
// (farther than a step between rings), or on a stitch before it 6.2 mm
// back. The way back along the stitches just sewn doubles them, through
// their needles, or turns onto the row beside them: it is sewn, not laid
// as travel that would show on the row.
TEST(GuidedLinks, AStepBackAlongTheStitchJustSewnIsSewnNotTravel) {
  struct Case {
    const char* where;
    Vec2 next;  // the next piece's start
  };
  for (const Case& c : {Case{"on the stitch", {10.0f, 10.0f}}, Case{"on the row beside it", {10.3f, 10.15f}},
                        Case{"stitches back", {4.5f, 10.0f}}}) {
    GuidedRow along, up;
    along.points = {{2, 10}, {10.7f, 10}};
    along.positions = {3, 11.7f};
    up.points = {c.next, {c.next.x, 18}};
    up.positions = {c.next.x + 1, c.next.x + 1};
    up.row = 1;
    const OneThenNext sewn(along, up);
    for (std::size_t i = sewn.end; i < sewn.out.size(); ++i) {
      EXPECT_FALSE(sewn.out[i].travel) << c.where << ": " << i;
      EXPECT_FALSE(sewn.out[i].jump) << c.where << ": " << i;
    }
    const TravelMeasure t = sewn.travel();
    EXPECT_EQ(t.exposed_mm, 0.0f) << c.where << ": near " << t.worst.x << ", " << t.worst.y;
    EXPECT_LE(dist(pos(sewn.out.back()), up.points.back()), 1e-3f) << c.where;
  }
}

// A rectangle 1.2 m wide under a straight guide through its middle at an
// angle, its rows 2.4 mm apart, sewn back and forth: each row ends on an
// edge of the rectangle and the next starts 2.4 mm / sin(angle) along it.
// The travel grid over a shape this large is coarser than the rows' half
// spacing, and the hidden way it finds round a row end grazes the row
// just sewn a millimetre and more inside the outline; the needle travels
// along the edge between the row ends instead. (At 45 degrees one link
// leaves an interior row end, which the measure counts about half a
// spacing of.)
TEST(GuidedLinks, RowEndsOnTheOutlineOfALargeShapeAreLinkedAlongItNotOverTheRowJustSewn) {
  struct Case {
    float angle_deg;
    float most_exposed_mm;
  };
  for (const Case& c : {Case{30.0f, 0.0f}, Case{45.0f, 1.2f}}) {
    SCOPED_TRACE(c.angle_deg);
    const float w = 1200.0f, h = 720.0f;
    GuidedSettings s;
    s.spacing_mm = 2.4f;
    s.stitch_mm = 6.7f;
    s.fill_rule = objects::FillRule::NonZero;
    const Rings region = prepare_region({rect_ring(0, 0, w, h)}, s.fill_rule);
    const float r = c.angle_deg * 3.14159265f / 180.0f;
    const Vec2 mid{0.5f * w, 0.5f * h}, along{w * std::cos(r), w * std::sin(r)};
    const ExtendedGuide eg = extend(region, {mid - along, mid + along});
    Work work{0, kSewingWork};
    const Sewn sewn = sew_rows(region, eg, level_rows(region, eg, s), s, 0.0f, false, Nests::None, work);
    const TravelMeasure t = measure_travel(region, s.fill_rule, sewn.stitches, s.spacing_mm, 0.0f);
    EXPECT_LE(t.exposed_mm, c.most_exposed_mm) << "near " << t.worst.x << ", " << t.worst.y;
    EXPECT_EQ(t.later_jumps, 0u);
  }
}

// A 20 x 20 mm square, rows 0.15 mm apart. A row sewn along y = 10 turns
// sharply at (10, 10) up to (10.3, 10.35) and on upright; the row sewn
// after it ends at (10.43, 10.44), just beyond that corner stitch. A
// hidden way from there to (9, 9.6), under the row, bends at (9.94, 9.85):
// its first leg runs along the corner stitch, some 0.05 mm beside it, and
// would show on it. Its bend is eased aside, round the corner, until the
// way lies on no sewn stitch, still in the shape and across none. The
// middle of a straight way is no bend and stays, for the link to sew as a
// step.
TEST(GuidedLinks, AHiddenWayBendingRoundASewnCornerIsEasedOffItsLastStitch) {
  struct Case {
    const char* what;
    std::vector<Vec2> way;  // ending at a
    bool eased;
  };
  const Vec2 a{9.0f, 9.6f};
  for (const Case& c : {Case{"bend round the corner", {{9.94f, 9.853f}, a}, true},
                        Case{"middle of a straight way", {{9.714f, 10.019f}, a}, false}}) {
    const Rings rings{rect_ring(0, 0, 20, 20)};
    const GuidedSettings s = nonzero_rows(0.15f);
    const ExtendedGuide eg = extend(rings, {{-1, 10}, {21, 10}});
    GuidedRow row;
    row.points = {{2, 10}, {10, 10}};
    row.positions = {3, 11};
    const std::vector<GuidedRow> rows{row};
    Work work{0, kSewingWork};
    Needle needle(rings, eg, rows, s, work);
    needle.push({2, 10}, true, false);
    for (Vec2 p : {Vec2{10, 10}, Vec2{10.3f, 10.35f}, Vec2{10.3f, 16}}) needle.push(p, false, false);
    needle.push({16, 10.438f}, true, false);
    needle.push({10.428f, 10.438f}, false, false);
    const Vec2 from = needle.last();
    const float on = needle.on_sewn_length(from, c.way, a);
    std::vector<Vec2> way = c.way;
    needle.ease_off_sewn(way, a, on);
    ASSERT_EQ(way.size(), c.way.size()) << c.what;
    EXPECT_EQ(way.back(), a) << c.what;
    if (!c.eased) {
      EXPECT_EQ(way, c.way) << c.what;
      continue;
    }
    EXPECT_GT(on, 0.0f) << c.what;
    EXPECT_EQ(needle.on_sewn_length(from, way, a), 0.0f) << c.what;
    Vec2 q = from;
    for (Vec2 p : way) {
      EXPECT_FALSE(needle.crosses_sewn(q, p)) << c.what;
      q = p;
    }
  }
}

// A 20 x 20 mm square, rows 0.15 mm apart. A row sewn along y = 10 ends
// inside the shape at a sharp tip, turning at (10, 10) up to (10.35, 10.4);
// the next piece runs straight from (9.7, 4.44) back to beside that tip,
// and the needle travels under it to its far end, leaving the tip some 35
// degrees off the way back along the tip's stitch. Laid straight from the
// needle hole the travel would lie within half a spacing of that stitch
// for a little way past the hole's own half spacing; it first steps off
// the stitch instead, and no travel lies on the sewn row.
TEST(GuidedLinks, TravelLeavingASharpRowEndBackBesideItStepsOffItsLastStitch) {
  GuidedRow tip, beside;
  tip.points = {{4, 10}, {10, 10}, {10.35f, 10.4f}};
  tip.positions = {5, 11, 11.35f};
  const Vec2 far{9.7f, 4.44f}, near{10.33f, 10.2f};
  beside.points = {far, near};
  beside.positions = {far.x + 1, near.x + 1};
  beside.row = 1;
  const OneThenNext sewn(tip, beside);
  bool travel = false;
  for (std::size_t i = sewn.end; i < sewn.out.size(); ++i) travel = travel || sewn.out[i].travel;
  EXPECT_TRUE(travel);
  const TravelMeasure t = sewn.travel();
  EXPECT_EQ(t.exposed_mm, 0.0f) << "near " << t.worst.x << ", " << t.worst.y;
  EXPECT_EQ(t.crossing, 0u);
  EXPECT_LE(dist(pos(sewn.out.back()), near), 1e-3f);
}

// A 20 x 20 mm square, rows 2.4 mm apart: one sewn along y = 10, the next
// sewn from x = 18 back to an end inside the shape at (10, 12.4), where
// the needle stands.
struct AtSecondRowsEnd {
  static std::vector<GuidedRow> two_rows() {
    GuidedRow first, second;
    first.points = {{2, 10}, {18, 10}};
    first.positions = {3, 19};
    second.points = {{2, 12.4f}, {18, 12.4f}};
    second.positions = {3, 19};
    second.row = 1;
    return {first, second};
  }
  AtSecondRowsEnd() {
    needle.push({2, 10}, true, false);
    for (Vec2 p : {Vec2{6, 10}, Vec2{10, 10}, Vec2{14, 10}, Vec2{18, 10}}) needle.push(p, false, false);
    needle.push({18, 12.4f}, true, false);
    for (Vec2 p : {Vec2{14, 12.4f}, Vec2{10, 12.4f}}) needle.push(p, false, false);
  }
  const Rings rings{rect_ring(0, 0, 20, 20)};
  const GuidedSettings s = nonzero_rows(2.4f);
  const ExtendedGuide eg = extend(rings, {{-1, 10}, {21, 10}});
  const std::vector<GuidedRow> rows = two_rows();
  Work work{0, kSewingWork};
  Needle needle{rings, eg, rows, s, work};
};

// The needle there: a way that leaves the needle's hole square off the
// row just sewn, or back past the row's end, and goes on under rows still
// to come is hidden; one that leaves the hole at a slant over the row's
// last stitch lies within half a spacing of it for a few hundredths of a
// millimetre just past the hole's own half spacing; one that runs on
// along the row just sewn past half a spacing of the hole, or comes down
// onto the earlier row even for a fraction of a millimetre mid-way (less
// than the coarse on-sewn length lets pass, which measures its samples a
// half spacing apart and not by its ends): these show on sewn rows and are
// no hidden way.
TEST(GuidedLinks, AWayShowsOnSewnRowsAnywherePastTheNeedlesHoleHoweverLittle) {
  struct Case {
    const char* what;
    std::vector<Vec2> way;  // ending at the next piece's start
    bool shows;
  };
  for (const Case& c : {Case{"straight up under rows to come", {{10, 16}}, false},
                        Case{"off the hole back past the row's end, then up", {{9.6f, 13}, {9.5f, 16}}, false},
                        Case{"off the hole at a slant over the row's last stitch, then up", {{10.5f, 13}, {9.5f, 16}},
                             true},
                        Case{"on along the row just sewn past half a spacing", {{12, 12.5f}, {12, 16}}, true},
                        Case{"down onto the earlier row for a moment", {{6, 11.1f}, {2.5f, 16}}, true}}) {
    AtSecondRowsEnd at;
    Needle& needle = at.needle;
    EXPECT_EQ(needle.shows_on_sewn(c.way), c.shows) << c.what;
  }
}

// The needle there again: a way kept to the outline gives way to a jump only where it shows on sewn
// rows for longer than a jump is weighed as: a short hop grazing the
// earlier row or running on along the row just sewn, or a long way up
// under rows to come, is kept; one running back along the earlier row for
// some 6 mm is not.
TEST(GuidedLinks, AWayKeptToTheOutlineGivesWayToAJumpOnlyWhereItShowsForLongerThanAJumpIsWeighed) {
  struct Case {
    const char* what;
    std::vector<Vec2> way;  // ending at the next piece's start
    bool worse_than_a_jump;
  };
  for (const Case& c : {Case{"a short hop grazing the earlier row", {{8, 11}, {7, 12.4f}}, false},
                        Case{"on along the row just sewn for a little", {{13, 12.6f}, {13, 16}}, false},
                        Case{"long, straight up under rows to come", {{10, 18.5f}}, false},
                        Case{"back along the earlier row for some 6 mm", {{9.5f, 10.5f}, {3, 10.5f}, {3, 16}}, true}}) {
    AtSecondRowsEnd at;
    Needle& needle = at.needle;
    EXPECT_EQ(needle.shows_as_much_as_a_jump(c.way.back(), c.way), c.worse_than_a_jump) << c.what;
    // Each shows on sewn rows past the hole, but the way straight up.
    EXPECT_EQ(needle.shows_on_sewn(c.way), c.way.size() > 1) << c.what;
  }
}

// A 40 x 40 mm square, rows 2.4 mm apart. An earlier row ends at a tip at
// (20, 20) coming from the north-west; the row just sewn ends at the same
// needle hole coming from the east-south-east, through a needle at
// (26, 18.2): the two rows' stitches through the hole leave 155 degrees
// between them on the north side. However travel leaves the hole into
// that wedge, it lies within half a spacing of one of the two stitches
// for a little way past the hole's own half spacing. The way kept to the
// outline laid from the tip to the next row's start, beside the row just
// sewn, gives way to the row's last stitch sewn again back to the needle
// before the tip, and a way from there that lies on no sewn row.
TEST(GuidedLinks, TravelFromATipWedgedBetweenRowsSewsTheRowsEndAgainAndLeavesFromTheNeedleBefore) {
  const Rings rings{rect_ring(0, 0, 40, 40)};
  const GuidedSettings s = nonzero_rows(2.4f);
  const ExtendedGuide eg = extend(rings, {{-1, 20}, {41, 20}});
  const Vec2 tip{20, 20}, before{26, 18.2f}, a{32.7f, 18.7f};
  GuidedRow earlier, just_sewn, next;
  earlier.points = {{15, 24.4f}, tip};
  earlier.positions = {1, 7.66f};
  just_sewn.points = {{32, 16.4f}, before, tip};
  just_sewn.positions = {1, 7.26f, 13.52f};
  just_sewn.row = 1;
  next.points = {a, {26.7f, 20.5f}, {20.7f, 22.3f}};
  next.positions = {1, 7.26f, 13.52f};
  next.row = 2;
  const std::vector<GuidedRow> rows{earlier, just_sewn, next};
  Work work{0, kSewingWork};
  Needle needle(rings, eg, rows, s, work);
  needle.push(earlier.points.front(), true, false);
  needle.push(tip, false, false);
  needle.push(just_sewn.points.front(), true, false);
  needle.push(before, false, false);
  needle.push(tip, false, false);
  needle.sewn[0] = 1;
  needle.sewn[1] = 1;
  const std::size_t at = needle.out.size();
  // Leaving the hole 38 degrees off the stitch just sewn, into the wedge.
  needle.push({22.5f, 21.0f}, false, true);
  ASSERT_GT(measure_travel(rings, s.fill_rule, [&] {
              std::vector<Stitch> laid = needle.out;
              laid.push_back(Stitch{a.x, a.y, false, false});
              return laid;
            }(), s.spacing_mm, 0.0f).exposed_mm, 0.0f);
  ASSERT_TRUE(needle.doubled_back_instead(at, a));
  needle.push(a, false, false);
  ASSERT_GT(needle.out.size(), at);
  EXPECT_EQ(pos(needle.out[at]), before);
  EXPECT_FALSE(needle.out[at].travel);
  const TravelMeasure t = measure_travel(rings, s.fill_rule, needle.out, s.spacing_mm, 0.0f);
  EXPECT_EQ(t.exposed_mm, 0.0f) << "near " << t.worst.x << ", " << t.worst.y;
  EXPECT_EQ(t.crossing, 0u);
}

}  // namespace guided_links
