// Row routing, the boundary crossing search, and the circular and spiral
// fills: worked cases, fill quality on real shapes, hostile settings.

#include <gtest/gtest.h>

#include <cmath>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/circular.h"
#include "algo/stitches/fill/route.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"

namespace {

using namespace fill_test;
using stitches::edges::EdgeIndex;
using stitches::fill::find_boundary_crossing;
using stitches::fill::circular::RadialSettings;
using stitches::fill::route::Polyline;
using stitches::fill::route::route_rows;
using Rings = std::vector<std::vector<Vec2>>;
using objects::FillRule;

// Returns n + 1 points, because both end angles are included: arc({0, 0}, 7, 0, 170, 20) gives 21
// points, 8.5 degrees apart. The points run from a0_deg towards a1_deg, so the order of the two
// angles sets the direction of the row.
std::vector<Vec2> arc(Vec2 c, float r, float a0_deg, float a1_deg, int n) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= n; ++i) {
    const float a = (a0_deg + (a1_deg - a0_deg) * static_cast<float>(i) / static_cast<float>(n)) * 0.017453292f;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

// A flag on a single stitch is enough, so a false result means that the whole path is plain
// sewing, with no jump, travel or stop in it.
bool any_flag(const std::vector<Stitch>& st) {
  for (const auto& s : st)
    if (s.jump || s.travel || s.stop) return true;
  return false;
}

// ------------------------------------------------------------ row routing

TEST(RowRouting, SingleRowComesOutUnchanged) {
  const Rings rings{rect_ring(0, 0, 10, 10)};
  // The second gap is 4 mm, longer than the 3 mm step, yet the test wants exactly these three
  // points back. The step divides the links between rows and must not resample a row itself.
  const Polyline row{{1, 1}, {4, 1}, {8, 1}};
  const auto st = route_rows(EdgeIndex::from_rings(rings, FillRule::EvenOdd), rings, {row}, 3.0f);
  ASSERT_EQ(st.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pos(st[i]), row[i]);
  EXPECT_FALSE(any_flag(st));
}

TEST(RowRouting, CloseArcsInAnAnnulusChainWithTheSecondReversed) {
  const Rings rings{circle({0, 0}, 10, 128, false), circle({0, 0}, 5, 128, true)};
  // Row a ends at 170 degrees on radius 7. The end of b at 170 degrees is 1 mm away, while its
  // start at 0 degrees is about 14.9 mm away, so b is entered at its last point and sewn
  // backwards. The 1 mm link is shorter than the step and adds no stitch, which is why the total
  // is exactly 21 + 21.
  const Polyline a = arc({0, 0}, 7, 0, 170, 20), b = arc({0, 0}, 8, 0, 170, 20);
  const auto st = route_rows(EdgeIndex::from_rings(rings, FillRule::EvenOdd), rings, {a, b}, 3.0f);
  ASSERT_EQ(st.size(), a.size() + b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(pos(st[i]), a[i]);
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(pos(st[a.size() + i]), b[b.size() - 1 - i]);
  EXPECT_FALSE(any_flag(st));
}

TEST(RowRouting, RowsInSeparatePartsAreJoinedByAJump) {
  // The straight link from (9, 5) to (21, 5) would run over the empty strip between x = 10 and x =
  // 20, so it can't be sewn or travelled.
  const Rings rings{rect_ring(0, 0, 10, 10), rect_ring(20, 0, 30, 10)};
  const auto st = route_rows(EdgeIndex::from_rings(rings, FillRule::EvenOdd), rings,
                             {{{1, 5}, {9, 5}}, {{21, 5}, {29, 5}}}, 3.0f);
  ASSERT_EQ(st.size(), 4u);
  EXPECT_FALSE(st[0].jump || st[1].jump);
  // The jump flag belongs on the stitch the needle arrives at, the first of the second row, and
  // not on the last stitch before the gap.
  EXPECT_TRUE(st[2].jump);
  EXPECT_EQ(pos(st[2]), Vec2(21, 5));
}

TEST(RowRouting, LinksInsideTravelAtTheStepAndShortOnesAddNothing) {
  const Rings rings{rect_ring(0, 0, 10, 10)};
  const auto index = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  // Along the outline itself a link passes (samples within 0.3 mm of an edge).
  EXPECT_TRUE(stitches::fill::route::link_stays_inside(index, {0, 0}, {10, 0}));
  // The whole line lies 0.5 mm below the bottom edge, beyond the 0.3 mm allowance, so it fails
  // although it is parallel to the line that passes.
  EXPECT_FALSE(stitches::fill::route::link_stays_inside(index, {0, -0.5f}, {10, -0.5f}));
  struct Case {
    float gap;
    std::size_t travel;
  };
  // A gap equal to the step needs no point between the rows. A gap of 7 mm needs at least three
  // pieces of no more than 3 mm, and so two travel stitches.
  for (const Case c : {Case{3.0f, 0}, Case{2.0f, 0}, Case{7.0f, 2}}) {
    // The second row starts gap mm above the first row's end: its far end is
    // farther away, so it is entered at its start.
    const auto st = route_rows(index, rings, {{{1, 1}, {5, 1}}, {{5, 1 + c.gap}, {1, 1 + c.gap}}, {}}, 3.0f);
    std::size_t travel = 0;
    for (const auto& s : st) travel += s.travel ? 1 : 0;
    EXPECT_EQ(travel, c.travel) << c.gap;
    EXPECT_EQ(st.size(), 4u + c.travel) << c.gap;  // the empty row adds nothing
  }
}

TEST(RowRouting, LinksAlongTheOutlineAreShortTurnsOrTravelInside) {
  // Two rows ending on the top edge of a rectangle, `gap` mm apart along it:
  // a turn between neighbouring rows is sewn, a longer way along the edge
  // would lay thread on the outline and travels through the shape instead,
  // clear of the edge; nothing jumps.
  const Rings rings{rect_ring(0, 0, 20, 10)};
  const auto index = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  struct Case {
    float gap;
    bool inside;  // the link travels through the shape
  };
  // The first row ends at (1, 10) and the second starts at (1 + gap, 10), so the straight link
  // always lies exactly on the top edge. Being within the outline tolerance is therefore not
  // enough to accept it: the length decides, with 5.5 mm still allowed and 11 mm sent through the
  // shape.
  for (const Case c : {Case{3.0f, false}, Case{5.5f, false}, Case{11.0f, true}}) {
    const float x = 1.0f + c.gap;
    const auto st = route_rows(index, rings, {{{1, 1}, {1, 10}}, {{x, 10}, {x, 1}}}, 3.0f);
    ASSERT_GE(st.size(), 4u) << c.gap;
    std::size_t jumps = 0, off_edge = 0;
    for (const auto& p : st) {
      jumps += p.jump ? 1 : 0;
      // The conditional applies to the whole && expression. Travel stitches lying on the edge are
      // not counted, so a link along the outline may contain some and still give zero here.
      off_edge += p.travel && index.is_clear(pos(p), 0.3f) ? 1 : 0;
    }
    EXPECT_EQ(jumps, 0u) << c.gap;
    EXPECT_EQ(off_edge > 0, c.inside) << c.gap;
    // Ending at (x, 1) shows that the second row was entered at its top end and sewn down in full,
    // whichever way the link took.
    EXPECT_EQ(pos(st.back()), Vec2(x, 1)) << c.gap;
  }
}

TEST(RowRouting, HostileStepIsRaisedAndEmptyInputGivesNothing) {
  const Rings rings{rect_ring(0, 0, 10, 10)};
  const auto index = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  EXPECT_TRUE(route_rows(index, rings, {}, 3.0f).empty());
  // NAN needs its own case because every ordered comparison with it is false, so a plain "step <
  // limit" test would let it through.
  for (float step : {0.0f, -1.0f, NAN}) {
    const auto st = route_rows(index, rings, {{{1, 1}}, {{9, 9}}}, step);
    // The distance from (1, 1) to (9, 9) is 8 times the square root of 2, or 11.31 mm. At 0.1 mm
    // that is about 113 points between the two rows, so the bound of 120 leaves a little slack for
    // rounding.
    EXPECT_LE(st.size(), 2u + 120u);  // 11.3 mm of travel at 0.1 mm
  }
}

// ------------------------------------------------------------ crossing search

TEST(BoundaryCrossing, LandsOnTheEdgeOrTheMargin) {
  const Rings rings{rect_ring(0, 0, 10, 10)};
  const auto index = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  // The tolerance is the 10 mm length of the segment divided by 2 to the power 16, about 0.00015
  // mm. It scales with the segment, so a test on a longer one needs a wider tolerance.
  EXPECT_NEAR(find_boundary_crossing(index, {5, 5}, {15, 5}, 0.0f).x, 10.0f, 10.0f / 65536);
  // With a margin the search stops where the clearance falls to that margin, here 1 mm before the
  // edge at x = 10.
  EXPECT_NEAR(find_boundary_crossing(index, {5, 5}, {15, 5}, 1.0f).x, 9.0f, 10.0f / 65536);
  // A segment of no length has nothing to search and must return its own point exactly, without
  // dividing by the length.
  EXPECT_EQ(find_boundary_crossing(index, {3, 4}, {3, 4}, 0.0f), Vec2(3, 4));
}

// ------------------------------------------------------------ circular fill

TEST(CircularFill, CirclePointCounts) {
  struct Case {
    float r;
    std::uint32_t n;
  };
  // The counts fit one point per 0.3 mm of circumference, rounded up and held between 32 and 4000.
  // Radius 1.6 gives 10.05 / 0.3 = 33.5, so 34; radius 5 gives 104.7, so 105; radius 191 gives
  // just over 4000 and meets the upper limit. A negative radius falls to the lower limit.
  for (const Case c : {Case{0.5f, 32}, Case{1.0f, 32}, Case{1.5f, 32}, Case{1.6f, 34}, Case{5.0f, 105},
                       Case{100.0f, 2095}, Case{191.0f, 4000}, Case{1000.0f, 4000}, Case{-1.0f, 32}})
    EXPECT_EQ(stitches::fill::circular::circle_point_count(c.r), c.n) << c.r;
}

TEST(CircularFill, DiscGivesFullCirclesWithTurningSeams) {
  const Vec2 o{20, 20};
  const Rings rings{circle(o, 10, 256, false)};
  RadialSettings s;
  s.spacing_mm = 2.0f;
  // The closest circle points here are about 0.196 mm apart, on radius 1 with its 32 points. A
  // stitch length below that keeps every point, so the row sizes can be compared with
  // circle_point_count.
  s.stitch_mm = 0.1f;
  s.seam_offset_deg = 10.0f;
  s.centre = o;
  const auto rows = stitches::fill::circular::circular_rows(rings, s);
  // The first circle lies half a spacing from the centre, giving radii 1, 3, 5, 7 and 9; the next,
  // 11, is outside the disc of radius 10.
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const float r = 1.0f + 2.0f * static_cast<float>(k);
    EXPECT_EQ(rows[k].size(), stitches::fill::circular::circle_point_count(r)) << r;
    for (Vec2 p : rows[k]) EXPECT_NEAR(dist(p, o), r, 1e-3f);
    // Each circle starts 10 degrees further round than the one before it, so that the seams don't
    // line up. Circle 2, of radius 5, starts at 20 degrees, near (24.70, 21.71).
    const float a = static_cast<float>(k) * 10.0f * 0.017453292f;
    EXPECT_NEAR(rows[k][0].x, o.x + r * std::cos(a), 1e-4f);
    EXPECT_NEAR(rows[k][0].y, o.y + r * std::sin(a), 1e-4f);
  }
  // The first radius is now 12.5, already outside the disc, so there is no row to sew.
  s.spacing_mm = 25.0f;
  EXPECT_TRUE(stitches::fill::circular::circular_fill(rings, s).empty());
}

TEST(CircularFill, AnnulusCutsArcsAtTheHolesEdge) {
  const Vec2 c{20, 20};
  const Rings rings{circle(c, 10, 512, false), circle(c, 4, 512, true)};
  RadialSettings s;
  s.spacing_mm = 1.0f;
  s.stitch_mm = 2.0f;
  s.centre = c;
  const auto centred = stitches::fill::circular::circular_rows(rings, s);
  ASSERT_EQ(centred.size(), 6u);  // radii 4.5 .. 9.5; 0.5 .. 3.5 fall in the hole
  for (const auto& row : centred) EXPECT_GT(dist(row[0], c), 4.0f);

  // Seen from the moved centre, the edge of the hole lies between 2 and 6 mm away, so circles such
  // as those of radius 2.5 to 5.5 cross it and must be cut into arcs.
  s.centre = Vec2{22, 20};
  const auto index = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  std::size_t cut = 0;
  for (const auto& row : stitches::fill::circular::circular_rows(rings, s)) {
    if (std::fabs(dist(row.front(), c) - 4.0f) < 0.02f) ++cut;
    // Points at a cut lie on the outline, where contains may answer either way. Being within 0.01
    // mm of an edge is therefore accepted too.
    for (Vec2 p : row) EXPECT_TRUE(index.contains(p) || !index.is_clear(p, 0.01f));
  }
  EXPECT_GT(cut, 0u);
}

TEST(CircularFill, InsetKeepsCrossingsAwayFromTheEdge) {
  const Rings rings{rect_ring(0, 0, 20, 20)};
  RadialSettings s;
  s.spacing_mm = 1.0f;
  s.inset = 1.0f;
  const auto index = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  for (const auto& row : stitches::fill::circular::circular_rows(rings, s)) {
    // Circles up to radius 8.5 stay whole, while from 9.5 on they come closer than 1 mm to the
    // sides and are cut. The test radius of 0.99 leaves 0.01 mm for the error of the crossing
    // search.
    for (Vec2 p : row) EXPECT_TRUE(index.is_clear(p, 0.99f)) << p.x << "," << p.y;
  }
}

TEST(CircularFill, MinimumStitchDropsAShortLastPoint) {
  const Rings rings{rect_ring(0, 0, 20, 20)};
  RadialSettings s;
  s.spacing_mm = 40.0f;  // one circle of radius 20 round (10, 10): corner arcs only
  s.stitch_mm = 3.0f;
  auto count = [&](std::optional<float> min) {
    s.min_stitch_mm = min;
    std::size_t n = 0;
    for (const auto& row : stitches::fill::circular::circular_rows(rings, s)) n += row.size();
    return n;
  };
  EXPECT_GE(count(std::nullopt), count(2.9f));
}

// ------------------------------------------------------------ spiral fill

TEST(SpiralFill, CentreOutsideStartsAtACrossingAndPointShapesGiveNothing) {
  // A crescent: a disc with a bite taken out where its centre is.
  const Rings crescent{circle({20, 20}, 10, 256, false), circle({17, 20}, 8, 256, true)};
  RadialSettings s;
  s.spacing_mm = 0.5f;
  // This point is 1 mm from the middle of the hole of radius 8, so the spiral begins outside the
  // filled area and its first sewn point must be where it first meets an edge.
  s.centre = Vec2{18, 20};
  const auto index = EdgeIndex::from_rings(crescent, FillRule::EvenOdd);
  const auto rows = stitches::fill::circular::spiral_rows(crescent, s);
  ASSERT_FALSE(rows.empty());
  EXPECT_FALSE(index.is_clear(rows.front().front(), 0.01f));
  // The three edges have no length and enclose no area, so no point is ever inside.
  const Rings dot{{{5, 5}, {5, 5}, {5, 5}}};
  EXPECT_TRUE(stitches::fill::circular::spiral_fill(dot, s).empty());
}

TEST(SpiralFill, TurnsAreEvenlySpacedAndNeverCross) {
  const Vec2 c{20, 20};
  const Rings disc{circle(c, 15, 256, false)};
  RadialSettings s;
  s.spacing_mm = 0.5f;
  s.stitch_mm = 2.0f;
  s.centre = c;
  const auto st = stitches::fill::circular::spiral_fill(disc, s);
  ASSERT_GT(st.size(), 100u);
  // The radius grows by one spacing per turn: r = b θ with b = spacing / 2π,
  // θ counted from the first sewn point on.
  const float b = 0.5f / 6.2831853f;
  // The total angle is recovered from the radius, since atan2 gives it only within one turn. A
  // radius of 2 mm gives 2 / 0.0796, about 25.1 radians or four turns. Counting from st[1] avoids
  // taking an angle from a first stitch that may lie at the centre.
  float theta = dist(pos(st[1]), c) / b;
  float last_angle = std::atan2(st[1].y - c.y, st[1].x - c.x);
  for (std::size_t i = 2; i < st.size(); ++i) {
    const float a = std::atan2(st[i].y - c.y, st[i].x - c.x);
    float d = a - last_angle;
    // The angle from atan2 drops from pi to -pi once per turn. Going from 3.1 to -3.0 gives -6.1,
    // which becomes about 0.18 after the correction. This holds for steps of less than half a
    // turn.
    if (d < -3.14159265f) d += 6.2831853f;
    EXPECT_GT(d, 0.0f) << i;  // always turning the same way: no crossing
    theta += d;
    last_angle = a;
    EXPECT_NEAR(dist(pos(st[i]), c), b * theta, 0.05f * 0.5f) << i;
  }
}

TEST(CircularFill, RingsEvenlySpacedOnASquare) {
  const Rings square{rect_ring(0, 0, 20, 20)};
  RadialSettings s;
  s.spacing_mm = 0.5f;
  s.stitch_mm = 1.0f;
  const auto rows = stitches::fill::circular::circular_rows(square, s);
  for (const auto& row : rows) {
    const float r = dist(row[0], {10, 10});
    for (Vec2 p : row) EXPECT_NEAR(dist(p, {10, 10}), r, 0.05f * s.spacing_mm);
    // Solves r = 0.25 + 0.5 k for the number of the circle: a radius of 9.75 gives k = 19. A k
    // that is not close to a whole number means a circle off the even spacing.
    const float k = (r - 0.25f) / 0.5f;
    EXPECT_NEAR(k, std::round(k), 0.05f);
  }
}

// ------------------------------------------------------------ quality and hostile values

struct Shape {
  const char* name;
  Rings rings;
};

std::vector<Shape> quality_shapes() {
  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float a = 0.62831853f * static_cast<float>(i) + 1.5707963f;
    const float r = i % 2 == 0 ? 14.0f : 6.0f;
    star.push_back({15 + r * std::cos(a), 15 + r * std::sin(a)});
  }
  const std::vector<Vec2> letter_e{{2, 2},  {20, 2},  {20, 6},  {7, 6},   {7, 13}, {17, 13},
                                   {17, 17}, {7, 17}, {7, 24}, {20, 24}, {20, 28}, {2, 28}};
  // Two 10 mm squares are joined by a neck 6 mm long and only 1 mm high, so just a few rows 0.4 mm
  // apart can pass through it.
  const std::vector<Vec2> islands{{2, 5}, {12, 5}, {12, 9.5f}, {18, 9.5f}, {18, 5}, {28, 5},
                                  {28, 15}, {18, 15}, {18, 10.5f}, {12, 10.5f}, {12, 15}, {2, 15}};
  return {{"donut", {circle({15, 15}, 12, 192, false), circle({15, 15}, 5, 96, true)}},
          {"star", {star}},
          {"letter E", {letter_e}},
          {"islands on a neck", {islands}}};
}

TEST(CircularFill, QualityOnRealShapes) {
  for (const Shape& shape : quality_shapes()) {
    for (bool spiral : {false, true}) {
      RadialSettings s;
      s.spacing_mm = 0.4f;
      s.stitch_mm = 3.0f;
      s.max_stitch_mm = 3.0f;
      const auto st = spiral ? stitches::fill::circular::spiral_fill(shape.rings, s)
                             : stitches::fill::circular::circular_fill(shape.rings, s);
      const auto q = measure(shape.rings, FillRule::EvenOdd, st, s.spacing_mm, 32, 32);
      const char* kind = spiral ? "spiral" : "circular";
      EXPECT_GE(q.covered, 0.95f) << shape.name << " " << kind;
      EXPECT_LE(q.longest, 3.0f + 1e-4f) << shape.name << " " << kind;
      const auto index = EdgeIndex::from_rings(shape.rings, FillRule::EvenOdd);
      std::size_t deep = 0;
      // A stitch counts as deep only if it is outside the shape and also at least 0.3 mm from
      // every edge. Stitches on the outline can test as outside, and contains alone would count
      // them as errors.
      for (const auto& p : st) deep += (!index.contains(pos(p)) && index.is_clear(pos(p), 0.3f)) ? 1 : 0;
      EXPECT_EQ(deep, 0u) << shape.name << " " << kind;
    }
  }
}

TEST(CircularFill, HostileSettingsEndQuickly) {
  const Rings square{rect_ring(0, 0, 20, 20)};
  struct Case {
    const char* what;
    float spacing;
    std::optional<Vec2> centre;
  };
  // Without a lower limit, a spacing of zero would never bring the radius to the outer edge. The
  // far centre is about 1.41 million mm from the square, or some 3.5 million spacings of 0.4 mm,
  // so stepping out from radius zero would be slow; floats of that size are also 0.125 mm apart.
  const Case cases[] = {{"zero spacing", 0.0f, std::nullopt},
                        {"negative spacing", -1.0f, std::nullopt},
                        {"NaN spacing", NAN, std::nullopt},
                        {"NaN centre", 0.4f, Vec2{NAN, NAN}},
                        {"centre far away", 0.4f, Vec2{1e6f, 1e6f}},
                        {"infinite centre", 0.4f, Vec2{INFINITY, 0}}};
  for (const Case& c : cases) {
    RadialSettings s;
    s.spacing_mm = c.spacing;
    s.centre = c.centre;
    const auto a = stitches::fill::circular::circular_fill(square, s);
    const auto b = stitches::fill::circular::spiral_fill(square, s);
    // An empty result passes for both fills; what must not happen is a NaN or infinite coordinate
    // among the stitches.
    for (const auto* st : {&a, &b})
      for (const auto& p : *st) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.what;
  }
}

}  // namespace
