/*
 * Checks the geometry chain behind boolean shape operations: cubics are flattened into point
 * rings, an overlay combines rings into shapes, and rings are thinned and turned back into closed
 * subpaths of straight cubics. Small builders supply the input, and the overlay tests compare
 * counts and areas, which do not depend on the point a ring starts from. Contours leave their
 * closing edge implicit, so the first point is not repeated at the end. Unusable rings must vanish
 * without disturbing the order of the others, and broken coordinates must not keep the recursion
 * going.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "algo/boolean/overlay.h"
#include "algo/boolean/polygon.h"
#include "support/model_fixtures.h"

namespace {

using boolean::Contour;
using boolean::Point;
using boolean::ShapeList;
using model_ops_test::line;
using model_ops_test::poly;
using model_ops_test::square;
using objects::CubicSegment;
using objects::FillRule;
using objects::NodeMode;
using objects::Vec2;

// Starts the recursion at depth 0 with an empty list. The curve's own start point is not in the
// result, so a curve that needs no halving gives exactly one point, its end.
std::vector<Point> flatten(const CubicSegment& s, double tol) {
  std::vector<Point> out;
  boolean::flatten_cubic(s, tol, 0, out);
  return out;
}

// Adds signed areas, so a hole, which runs against its outer ring, subtracts itself: 100 and -9
// give 91. The absolute value is taken only of the final sum; taken per ring it would add the
// holes and give 109.
double total_area(const ShapeList& shapes) {
  double a = 0;
  for (const auto& s : shapes)
    for (const auto& c : s) a += boolean::signed_area(c);
  return std::abs(a);
}

Contour ring(std::initializer_list<Point> pts) { return Contour(pts); }

TEST(FlattenCubic, StraightCubicAddsOnlyItsEndAtAnyTolerance) {
  for (double tol : {1e-6, 0.01, 0.1, 5.0}) {
    auto pts = flatten(line({0, 0}, {10, 3}), tol);
    ASSERT_EQ(pts.size(), 1u) << tol;
    EXPECT_NEAR(pts[0].x, 10.0, 1e-6);
    EXPECT_NEAR(pts[0].y, 3.0, 1e-6);
  }
}

TEST(FlattenCubic, HandlesOffTheChordDecideTheHalving) {
  // Both handles 0.06 mm off the chord on the same side: 0.12 in total.
  const CubicSegment s{{0, 0}, {3, 0.06f}, {7, 0.06f}, {10, 0}};
  // The sum of both distances is what counts: 0.12 exceeds 0.1 and forces a halving, though each
  // handle alone, at 0.06, would pass. Against 0.2 the same sum is flat enough and only the end
  // point comes out.
  EXPECT_GT(flatten(s, 0.1).size(), 1u);
  EXPECT_EQ(flatten(s, 0.2).size(), 1u);
  // Every point of the pieces lies on the curve's side and ends at p3.
  auto pts = flatten(s, 0.1);
  EXPECT_NEAR(pts.back().x, 10.0, 1e-6);
  for (const auto& p : pts) EXPECT_GE(p.y, -1e-9);
}

TEST(FlattenCubic, DegenerateChordMeasuresHandlesFromTheStart) {
  // A loop that starts and ends at the same point is still flattened.
  const CubicSegment s{{0, 0}, {5, 5}, {-5, 5}, {0, 0}};
  // The chord has no length and therefore no direction to measure a perpendicular from. Measured
  // from the start point, both handles are about 7.07 away, far over 0.1, so the loop is split
  // instead of collapsing to its end point.
  EXPECT_GT(flatten(s, 0.1).size(), 4u);
}

TEST(FlattenCubic, BrokenPointsDoNotRunAway) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A NaN distance compares false with every tolerance, so the curve has to end at once with its
  // end point alone.
  EXPECT_EQ(flatten({{0, 0}, {nan, 1}, {2, 2}, {3, 0}}, 0.1).size(), 1u);
  // An infinite handle may trigger some halving before the values turn into NaN. The exact count
  // is left open; the bound only demands that the recursion stops early.
  EXPECT_LT(flatten({{0, 0}, {inf, 1}, {2, 2}, {3, 0}}, 0.1).size(), 100u);
}

TEST(FlattenToContours, Cases) {
  struct Case {
    const char* name;
    objects::Subpath path;
    std::size_t contours;
    std::size_t points;
  };
  objects::Subpath empty;
  // Expected points are counted after cleaning: the unclosed three-point path gives 3 because its
  // closing edge is implied, and the path that returns to its start lists four points but also
  // gives 3. A ring with fewer than three distinct points yields no contour at all, not an empty
  // one.
  const Case cases[] = {
      {"one straight segment has two points only", poly({{0, 0}, {10, 0}}, false), 0, 0},
      {"open two segments close into a triangle", poly({{0, 0}, {10, 0}, {10, 10}}, false), 1, 3},
      {"closed square", square(0, 0, 10), 1, 4},
      {"no segments", empty, 0, 0},
      {"points 1e-7 apart merge", poly({{0, 0}, {10, 0}, {10, 1e-7f}, {10, 10}}, true), 1, 3},
      {"closing point equal to the first is dropped", poly({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false), 1, 3},
  };
  for (const Case& c : cases) {
    auto set = boolean::flatten_to_contours({c.path}, 0.1);
    ASSERT_EQ(set.size(), c.contours) << c.name;
    // With no contours expected there is no first element to read.
    if (c.contours) {
      EXPECT_EQ(set[0].size(), c.points) << c.name;
    }
  }
}

TEST(FlattenToContours, KeepsSubpathOrderAndSkipsUnusable) {
  auto set = boolean::flatten_to_contours(
      {square(0, 0, 1), poly({{0, 0}, {5, 0}}, false), square(10, 10, 2)}, 0.1);
  // The two-point path in the middle leaves no gap: the third input becomes the second contour,
  // recognised by its x of 10.
  ASSERT_EQ(set.size(), 2u);
  EXPECT_DOUBLE_EQ(set[0][0].x, 0.0);
  EXPECT_DOUBLE_EQ(set[1][0].x, 10.0);
}

TEST(SimplifyChain, Cases) {
  struct Case {
    const char* name;
    std::vector<Point> in;
    std::vector<Point> out;
  };
  // A point goes when it lies at most 0.05 from the line between the ends of its stretch;
  // otherwise the farthest point splits the stretch and both halves are tried again. In the last
  // closed chain the distances are measured from (0, 0), so (1, 1) splits first; (0.01, 0.01) then
  // lies on the line to it and goes.
  const Case cases[] = {
      {"empty", {}, {}},
      {"two points", {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
      {"collinear inner points go", {{0, 0}, {1, 0}, {2, 0.04}, {3, 0}}, {{0, 0}, {3, 0}}},
      {"a corner stays", {{0, 0}, {5, 0}, {5, 5}}, {{0, 0}, {5, 0}, {5, 5}}},
      {"exactly 0.05 off the line goes", {{0, 0}, {1, 0.05}, {2, 0}}, {{0, 0}, {2, 0}}},
      {"first of equal distances splits", {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}},
      {"closed chain measures from the start", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
      {"closed chain drops points near the start", {{0, 0}, {0.01, 0.01}, {1, 1}, {0, 0}}, {{0, 0}, {1, 1}, {0, 0}}},
  };
  // Exact comparison works because the result is a selection of the input points; no coordinate is
  // recomputed.
  for (const Case& c : cases) EXPECT_EQ(boolean::simplify_chain(c.in), c.out) << c.name;
}

// Shared check for a subpath built from a ring. An ASSERT in here leaves only this helper, so the
// calling test carries on after a failure.
void expect_straight_free_closed(const objects::Subpath& s) {
  EXPECT_TRUE(s.closed);
  EXPECT_TRUE(s.meta_nodes.empty());
  // Both lists are indexed by segment number below, so their lengths must be settled first.
  ASSERT_EQ(s.node_modes.size(), s.segments.size());
  ASSERT_EQ(s.anchor_props.size(), s.segments.size());
  for (std::size_t i = 0; i < s.segments.size(); ++i) {
    const auto& g = s.segments[i];
    EXPECT_EQ(s.node_modes[i], NodeMode::Free);
    EXPECT_EQ(s.anchor_props[i], objects::NodeProps{});
    EXPECT_EQ(g.p0, s.segments[(i + 1 + s.segments.size() - 1) % s.segments.size()].p0);
    // Each segment ends exactly where the next begins; the modulo takes the last one back to the
    // first, which proves the path closes without a gap.
    EXPECT_EQ(g.p3, s.segments[(i + 1) % s.segments.size()].p0);
    const Vec2 d = g.p3 - g.p0;
    // The handles sit at one and two thirds of the chord, which makes the cubic straight and
    // evenly paced: from (0, 0) to (10, 0) they are near 3.333 and 6.667. The tolerance absorbs
    // the rounding of the thirds.
    EXPECT_NEAR(g.p1.x, g.p0.x + d.x / 3, 1e-5);
    EXPECT_NEAR(g.p1.y, g.p0.y + d.y / 3, 1e-5);
    EXPECT_NEAR(g.p2.x, g.p0.x + d.x * 2 / 3, 1e-5);
    EXPECT_NEAR(g.p2.y, g.p0.y + d.y * 2 / 3, 1e-5);
  }
}

TEST(ContoursToSubpaths, SquareWithMidpointsBecomesFourSegments) {
  // Eight points, four of them edge midpoints at distance 0 from their edges, so only the corners
  // are left.
  ShapeList shapes{{ring({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}})}};
  auto subs = boolean::contours_to_subpaths(shapes);
  ASSERT_EQ(subs.size(), 1u);
  ASSERT_EQ(subs[0].segments.size(), 4u);
  expect_straight_free_closed(subs[0]);
}

TEST(ContoursToSubpaths, TriangleIsKeptAsIs) {
  ShapeList shapes{{ring({{0, 0}, {10, 0}, {5, 8}})}};
  auto subs = boolean::contours_to_subpaths(shapes);
  ASSERT_EQ(subs.size(), 1u);
  // Three points need three segments, because the last one runs from (5, 8) back to (0, 0).
  ASSERT_EQ(subs[0].segments.size(), 3u);
  EXPECT_EQ(subs[0].segments[0].p0, (Vec2{0, 0}));
  EXPECT_EQ(subs[0].segments[1].p0, (Vec2{10, 0}));
  EXPECT_EQ(subs[0].segments[2].p0, (Vec2{5, 8}));
  expect_straight_free_closed(subs[0]);
}

TEST(ContoursToSubpaths, SimplifiedRingDoesNotDependOnTheStartPoint) {
  // A hexagon-like ring with extra points on two edges; one leftmost and one
  // rightmost point.
  const std::vector<Point> base{{0, 5}, {3, 0}, {6, 0.01}, {9, 0}, {12, 5}, {9, 10}, {6, 9.98}, {3, 10}};
  std::vector<std::vector<Vec2>> results;
  for (std::size_t start = 0; start < base.size(); ++start) {
    Contour c;
    // Rotates the ring by the start index, so the same shape is fed in once from each of its eight
    // points.
    for (std::size_t i = 0; i < base.size(); ++i) c.push_back(base[(start + i) % base.size()]);
    auto subs = boolean::contours_to_subpaths({{c}});
    ASSERT_EQ(subs.size(), 1u);
    std::vector<Vec2> nodes;
    for (const auto& s : subs[0].segments) nodes.push_back(s.p0);
    results.push_back(nodes);
  }
  // The points at (6, 0.01) and (6, 9.98) are only 0.01 and 0.02 off their edges and go, leaving 6
  // of 8. The check also guards the access to the first node below.
  ASSERT_EQ(results[0].size(), 6u);
  EXPECT_EQ(results[0].front(), (Vec2{0, 5}));  // starts at the leftmost point
  // Compares order and starting node too, not just the set of points.
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

TEST(ContoursToSubpaths, SkipsUnusableContoursAndKeepsOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ShapeList shapes{
      {ring({{0, 0}, {1, 0}}), ring({{0, 0}, {4, 0}, {4, 4}})},
      {},
      {Contour{}, ring({{0, 0}, {nan, 0}, {4, 4}}), ring({{10, 0}, {14, 0}, {14, 4}, {10, 4}})},
      // Collinear ring: simplification would leave two points, so it is
      // kept whole.
      {ring({{0, 0}, {1, 0}, {2, 0}, {3, 0}})},
  };
  auto subs = boolean::contours_to_subpaths(shapes);
  // The survivors are the triangle, the four-point ring and the collinear ring. The two-point
  // ring, the empty shape, the empty contour and the ring with a NaN leave nothing behind, not
  // even an empty subpath.
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[0].segments.size(), 3u);
  EXPECT_EQ(subs[1].segments[0].p0, (Vec2{10, 0}));
  EXPECT_EQ(subs[2].segments.size(), 4u);
}

TEST(ContoursToSubpaths, TinySliverIsKept) {
  // The area is only 0.0000005 and the legs are far shorter than the 0.05 used for thinning, yet
  // the ring must survive: this conversion has no minimum size.
  auto subs = boolean::contours_to_subpaths({{ring({{0, 0}, {0.001, 0}, {0, 0.001}})}});
  EXPECT_EQ(subs.size(), 1u);
}

TEST(SignificantContours, AreaThresholdAndPointCount) {
  auto tri = [](float area) { return ring({{0, 0}, {2 * area, 0}, {0, 1}}); };  // area = area
  ShapeList shapes{
      {tri(0.04), tri(0.06)},
      {ring({{0, 0}, {10, 0}})},
      {},
      {ring({{0, 0}, {0, 1}, {-0.2, 0}})},  // clockwise, area 0.1
  };
  // The cursor carries the position between calls, so one cursor must be passed on through the
  // whole walk.
  boolean::ContourCursor cur;
  const Contour* a = boolean::next_significant_contour(shapes, cur);
  ASSERT_NE(a, nullptr);
  // Compares addresses: the result points into the caller's list, which must therefore outlive it.
  // The first triangle, with area 0.04, was passed over.
  EXPECT_EQ(a, &shapes[0][1]);
  const Contour* b = boolean::next_significant_contour(shapes, cur);
  EXPECT_EQ(b, &shapes[3][0]);
  EXPECT_EQ(boolean::next_significant_contour(shapes, cur), nullptr);
  // Asking again after the end must keep giving null instead of starting over.
  EXPECT_EQ(boolean::next_significant_contour(shapes, cur), nullptr);
}

// ----- overlay -----

Contour rect(float x0, float y0, float x1, float y1) { return ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }
// Takes its argument by value, so the caller's ring keeps its direction.
Contour reversed_contour(Contour c) {
  std::reverse(c.begin(), c.end());
  return c;
}

TEST(Overlay, RulesGiveTheExpectedAreas) {
  using R = boolean::OverlayRule;
  // The first two squares share a 5 x 5 corner. That gives the areas below: union 100 + 100 - 25 =
  // 175, intersection 25, difference 100 - 25 = 75.
  const boolean::ContourSet a{rect(0, 0, 10, 10)}, b{rect(5, 5, 15, 15)}, far{rect(50, 50, 60, 60)};
  struct Case {
    const char* name;
    boolean::ContourSet subject, clip;
    R rule;
    std::size_t shapes;
    double area;
  };
  const Case cases[] = {
      {"union of overlapping", a, b, R::Union, 1, 175},
      {"union of apart", a, far, R::Union, 2, 200},
      {"intersection", a, b, R::Intersect, 1, 25},
      {"intersection of apart", a, far, R::Intersect, 0, 0},
      {"difference", a, b, R::Difference, 1, 75},
      {"subject ignores the clip", a, b, R::Subject, 1, 100},
      {"difference by nothing", a, {}, R::Difference, 1, 100},
  };
  for (const Case& c : cases) {
    auto r = boolean::overlay(c.subject, c.clip, c.rule, FillRule::NonZero);
    EXPECT_EQ(r.size(), c.shapes) << c.name;
    EXPECT_NEAR(total_area(r), c.area, 1e-6) << c.name;
  }
}

TEST(Overlay, FillRulesDecideNestedRings) {
  using R = boolean::OverlayRule;
  const Contour outer = rect(0, 0, 10, 10), inner = rect(3, 3, 6, 6);
  struct Case {
    const char* name;
    boolean::ContourSet rings;
    FillRule rule;
    std::size_t contours;  // of the single shape
    double area;
  };
  // Inside the inner square the winding is 2 when both rings run the same way: non-zero fills it
  // and the inner boundary disappears, while even-odd leaves it open. With one ring reversed the
  // winding is 1 - 1 = 0, a hole under non-zero too.
  const Case cases[] = {
      {"even-odd makes a hole", {outer, inner}, FillRule::EvenOdd, 2, 91},
      {"non-zero same direction fills", {outer, inner}, FillRule::NonZero, 1, 100},
      {"non-zero opposite direction makes a hole", {outer, reversed_contour(inner)}, FillRule::NonZero, 2, 91},
  };
  for (const Case& c : cases) {
    auto r = boolean::overlay(c.rings, {}, R::Subject, c.rule);
    ASSERT_EQ(r.size(), 1u) << c.name;
    EXPECT_EQ(r[0].size(), c.contours) << c.name;
    EXPECT_NEAR(total_area(r), c.area, 1e-6) << c.name;
    if (r[0].size() == 2) {
      // Outer first, the hole runs the other way.
      EXPECT_GT(boolean::signed_area(r[0][0]) * boolean::signed_area(r[0][1]), -1e300);
      // A negative product means the two rings run in opposite directions, whichever way the outer
      // one runs.
      EXPECT_LT(boolean::signed_area(r[0][0]) * boolean::signed_area(r[0][1]), 0) << c.name;
      EXPECT_GT(std::abs(boolean::signed_area(r[0][0])), std::abs(boolean::signed_area(r[0][1])));
    }
  }
}

TEST(Overlay, IslandInsideAHoleIsAShapeOfItsOwn) {
  auto r = boolean::overlay({rect(0, 0, 10, 10), rect(2, 2, 8, 8), rect(4, 4, 6, 6)}, {},
                            boolean::OverlayRule::Subject, FillRule::EvenOdd);
  // Going inwards the rings are crossed 1, 2 and 3 times, so even-odd gives filled, open, filled.
  // The first shape holds the outer ring with its hole; the 2 x 2 island becomes a second shape of
  // area 4.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].size(), 2u);
  EXPECT_EQ(r[1].size(), 1u);
  EXPECT_NEAR(std::abs(boolean::signed_area(r[1][0])), 4, 1e-9);
}

TEST(Overlay, RingsAreNotClosedWithARepeatedPoint) {
  auto r = boolean::overlay({rect(0, 0, 10, 10)}, {}, boolean::OverlayRule::Subject, FillRule::NonZero);
  ASSERT_EQ(r.size(), 1u);
  // Four points, not five: code that walks a result ring has to supply the edge from last to first
  // itself.
  ASSERT_EQ(r[0][0].size(), 4u);
  EXPECT_NE(r[0][0].front(), r[0][0].back());
}

TEST(Overlay, BrokenAndHugeInputDoesNotFail) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float big = std::numeric_limits<float>::max();
  auto r = boolean::overlay({ring({{0, 0}, {nan, 0}, {10, 10}, {0, 10}}), ring({{0, 0}, {big, 0}, {0, big}})},
                            {}, boolean::OverlayRule::Subject, FillRule::NonZero);
  EXPECT_FALSE(r.empty());
}

TEST(PathsToPolygons, UsesTheFillStyleRuleOrNonZero) {
  auto o = model_ops_test::object(1, {square(0, 0, 10), square(3, 3, 3)});
  // Running style: non-zero, the inner square (same direction) is covered.
  auto nonzero = boolean::paths_to_polygons(o, 0.1);
  // The result is a flat list of rings, not of shapes: under even-odd the outer ring and its hole
  // count as 2.
  EXPECT_EQ(nonzero.size(), 1u);
  objects::style::Fill fill;
  fill.fill_rule = FillRule::EvenOdd;
  o.stitch_style = fill;
  auto evenodd = boolean::paths_to_polygons(o, 0.1);
  EXPECT_EQ(evenodd.size(), 2u);
  EXPECT_TRUE(boolean::paths_to_polygons(model_ops_test::object(2, {}), 0.1).empty());
}

}  // namespace
