/*
 * Checks the steps that turn a few rungs across a shape into two rails. Rung ends are anchored to
 * outline rings, paired into two directions of travel, relaxed towards square, and written out as
 * subpaths; the column ends can also be extended. A place on a ring is given as the distance along
 * it from its first corner, so most expected numbers can be worked out from the corner lists.
 */
#include "algo/satin_convert/rails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace satin_convert::rails {
namespace {

// The perimeter is 40. The top edge is walked from right to left, so (2, 10) is at 10 + 10 + 8 =
// 28 and (8, 10) at 22.
const Polygon kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Wound the opposite way to the square.
const Polygon kHole = {{3, 3}, {3, 7}, {7, 7}, {7, 3}};

std::vector<Ring> rings_of(std::vector<Polygon> polys) { return ring::rings_of_section(polys); }

TEST(AnchorRungs, EndsWithinOneMillimetreOfARing) {
  const auto rings = rings_of({kSquare});
  const auto ok = anchor_rungs({{{5, -1.0f}, {5, 10}}}, rings);
  ASSERT_TRUE(ok);
  EXPECT_FLOAT_EQ((*ok)[0].pos_a, 5.0f);
  EXPECT_FALSE(anchor_rungs({{{5, -1.01f}, {5, 10}}}, rings));
  // A rung without a ring to hold it is refused, whereas an empty list of rungs succeeds even
  // without rings.
  EXPECT_FALSE(anchor_rungs({{{5, 0}, {5, 10}}}, {}));
  EXPECT_TRUE(anchor_rungs({}, {}));
  // Equally near two rings: the earlier ring wins.
  const auto two = rings_of({kSquare, {{0, 12}, {10, 12}, {10, 20}, {0, 20}}});
  // The point (5, 11) is 1 away from both the square's top edge and the second ring's bottom edge.
  const auto tie = anchor_rungs({{{5, 11}, {5, 0}}}, two);
  ASSERT_TRUE(tie);
  EXPECT_EQ((*tie)[0].ring_a, 0u);
}

TEST(PairRails, OneRingNestedRungsCloseIn) {
  const auto rings = rings_of({kSquare});
  // Rungs across the square from bottom to top, moving right.
  const auto anchored = anchor_rungs({{{2, 0}, {2, 10}}, {{5, 0}, {5, 10}}, {{8, 0}, {8, 10}}}, rings);
  const auto pair = pair_rails(*anchored, rings);
  ASSERT_TRUE(pair);
  // The rungs sit at 2/28, 5/25 and 8/22. Rail A moves forward along the ring while rail B moves
  // backward, so the rungs close in on each other.
  EXPECT_EQ(pair->dir_a, 1.0f);
  EXPECT_EQ(pair->dir_b, -1.0f);
  EXPECT_FLOAT_EQ(pair->positions.front().first, 2.0f);
  EXPECT_FLOAT_EQ(pair->positions.back().first, 8.0f);
  EXPECT_FLOAT_EQ(pair->positions.back().second, 22.0f);
}

TEST(PairRails, RefusesRungsThatDoNotFormOneColumn) {
  const auto rings = rings_of({kSquare, kHole});
  struct Case {
    const char* what;
    std::vector<Rung> rungs;
  };
  for (const Case& c : std::vector<Case>{
           {"one rung", {{{2, 0}, {2, 10}}}},
           {"same two places", {{{2, 0}, {2, 10}}, {{2, 0}, {2, 10}}}},
           {"one ring then the hole", {{{2, 0}, {2, 10}}, {{5, 0}, {5, 3}}}},
           {"two rings then both on the outer", {{{5, 0}, {5, 3}}, {{8, 0}, {8, 10}}}},
       }) {
    // Anchoring has to succeed first, so that the refusal below comes from the pairing.
    const auto anchored = anchor_rungs(c.rungs, rings);
    ASSERT_TRUE(anchored) << c.what;
    EXPECT_FALSE(pair_rails(*anchored, rings)) << c.what;
  }
}

TEST(PairRails, TwoRingsToleratesATinyStepBack) {
  const auto rings = rings_of({kSquare, kHole});
  // The third rung's position on the outer ring falls behind the second's by back, while the hole
  // side keeps advancing. A step of 0.0005 is tolerated and one of 0.002 is not.
  auto make = [&](float back) {
    std::vector<AnchoredRung> a{{0, 1.0f, 1, 1.0f}, {0, 2.0f, 1, 2.0f}, {0, 2.0f - back, 1, 3.0f}, {0, 4.0f, 1, 4.0f}};
    return pair_rails(a, rings);
  };
  EXPECT_TRUE(make(0.0005f));
  EXPECT_FALSE(make(0.002f));
}

TEST(Relax, KeepsEndsAndOrderAndTurnsInnerRungsSquare) {
  const auto rings = rings_of({{{0, 0}, {40, 0}, {40, 4}, {0, 4}}});
  // One ring: rail A along the bottom (forward), rail B along the top
  // (backward, positions from 84 at x = 0 down to 44 at x = 40).
  RailPair p;
  p.dir_a = 1.0f;
  p.dir_b = -1.0f;
  // A square rung at x has its B end at 84 - x. The end rungs 5/79 and 35/49 are square, while the
  // three inner ones lean by 2: 10/76 goes from x = 10 to x = 8.
  p.positions = {{5, 79}, {10, 76}, {20, 66}, {30, 56}, {35, 49}};
  const auto before = p.positions;
  p.relax(rings, {p.positions.front(), p.positions.back()}, {});
  EXPECT_EQ(p.positions.front(), before.front());
  EXPECT_EQ(p.positions.back(), before.back());
  // Rungs must not pass one another, so A positions keep rising and B positions falling.
  for (std::size_t k = 0; k + 1 < p.positions.size(); ++k) {
    EXPECT_LT(p.positions[k].first, p.positions[k + 1].first);
    EXPECT_GT(p.positions[k].second, p.positions[k + 1].second);
  }
  // The leaning inner rungs stand more upright afterwards.
  const Vec2 a = rings[0].point_at(p.positions[1].first), b = rings[0].point_at(p.positions[1].second);
  // This rung started with a lean of 2, so relaxing must at least halve it.
  EXPECT_LT(std::abs(a.x - b.x), 1.0f);
  // With two rungs there is no inner one to move, so the positions come back unchanged.
  RailPair two;
  two.positions = {{1, 2}, {3, 4}};
  two.relax(rings, {}, {});
  EXPECT_EQ(two.positions, (std::vector<PositionPair>{{1, 2}, {3, 4}}));
}

TEST(LineCrossing, UniqueCrossingsOnly) {
  // The second list gives the ring position of each point. The middle point lies exactly on the
  // line used below and must count as one crossing.
  RingPiece piece{{{0, 0}, {1, 0}, {2, 0}}, {0, 1, 2}};
  const Line vertical{1, 0, 1};  // x = 1: values -1, 0, +1
  EXPECT_FLOAT_EQ(*line_crossing(piece, vertical), 1.0f);
  // This piece passes x = 1 on its way out and again on its way back, so there is no unique
  // answer.
  RingPiece curl{{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {0, 2, 3, 5}};
  EXPECT_FALSE(line_crossing(curl, vertical));
  // A piece of almost no length gives its first position, even though the line x = 1 does not
  // touch it.
  RingPiece point{{{5, 5}, {5, 5}}, {7, 7.00001f}};
  EXPECT_FLOAT_EQ(*line_crossing(point, vertical), 7.0f);
  EXPECT_FALSE(line_crossing(piece, Line{1, 0, 5}));
}

TEST(RungIsTransverse, ShortRungsAlwaysAlongRailNever) {
  const auto rings = rings_of({{{0, 0}, {40, 0}, {40, 4}, {0, 4}}});
  EXPECT_TRUE(rung_is_transverse(rings, 0, 0, {10, 74}));  // straight across
  // A rung this short is accepted even though it lies along the edge.
  EXPECT_TRUE(rung_is_transverse(rings, 0, 0, {10, 10.1f}));  // 0.1 mm
  EXPECT_FALSE(rung_is_transverse(rings, 0, 0, {10, 13}));  // along the bottom
}

TEST(RungSkew, ZeroWhenSquareAndRightAngleAlongTheRails) {
  const auto rings = rings_of({{{0, 0}, {40, 0}, {40, 4}, {0, 4}}});
  // No positions are needed, because the rung is passed separately; the rings and directions are
  // what matter. The skew is in radians, so a rung along the bottom gives pi / 2.
  RailPair p{{}, 0, 0, 1.0f, -1.0f};
  EXPECT_NEAR(rung_skew(p, rings, {10, 74}, 0), 0.0f, 1e-4f);
  EXPECT_NEAR(rung_skew(p, rings, {10, 15}, 0), 1.5708f, 1e-3f);
}

TEST(PolylineToSubpath, SmoothAndSharpNodes) {
  const objects::Subpath straight = polyline_to_subpath({{0, 0}, {3, 0}, {6, 0}});
  ASSERT_EQ(straight.segments.size(), 2u);
  EXPECT_EQ(straight.node_modes, std::vector<objects::NodeMode>(3, objects::NodeMode::Smooth));
  // The handles lie at one third and two thirds of the chord.
  EXPECT_EQ(straight.segments[0].p1, (Vec2{1, 0}));
  EXPECT_EQ(straight.segments[0].p2, (Vec2{2, 0}));
  EXPECT_FALSE(straight.closed);
  EXPECT_EQ(straight.anchor_props.size(), 3u);
  const objects::Subpath ell = polyline_to_subpath({{0, 0}, {3, 0}, {3, 3}});
  // A right-angle turn makes the node sharp, and the handles on both sides still follow their own
  // chords.
  EXPECT_EQ(ell.node_modes[1], objects::NodeMode::Sharp);
  EXPECT_EQ(ell.segments[0].p2, (Vec2{2, 0}));
  EXPECT_EQ(ell.segments[1].p1, (Vec2{3, 1}));
  // 0.873 radians is about 50 degrees, a turn that must still count as smooth.
  const float c = std::cos(0.873f), s = std::sin(0.873f);
  const objects::Subpath gentle = polyline_to_subpath({{0, 0}, {3, 0}, {3 + 3 * c, 3 * s}});
  EXPECT_EQ(gentle.node_modes[1], objects::NodeMode::Smooth);
}

TEST(RingsAndRails, StraightStripGetsAboutARungPerMillimetre) {
  DistanceField field = *rasterize_distance({{{0, 0}, {40, 0}, {40, 4}, {0, 4}}});
  const auto col = rings_and_rails(field, {{{2, 0}, {2, 4}}, {{38, 0}, {38, 4}}});
  ASSERT_TRUE(col);
  const auto A = rail_nodes(col->rail_a), B = rail_nodes(col->rail_b);
  ASSERT_EQ(A.size(), B.size());
  // From x = 2 to x = 38 there are 36 steps of 1 mm, hence 37 rungs with both ends counted.
  EXPECT_NEAR(static_cast<float>(A.size()), 37.0f, 2.0f);
  EXPECT_NEAR(A.front().x, 2.0f, 1e-4f);
  EXPECT_NEAR(A.back().x, 38.0f, 1e-4f);
  for (std::size_t k = 0; k < A.size(); ++k) EXPECT_NEAR(A[k].x, B[k].x, 1e-3f) << k;
  EXPECT_FALSE(rings_and_rails(field, {{{2, 0}, {2, 4}}}));
  EXPECT_FALSE(rings_and_rails(field, {{{2, 0}, {2, 4}}, {{2, 0}, {2, 4}}}));
  // A rung end 5 away from the outline cannot be anchored, so the whole column is refused.
  EXPECT_FALSE(rings_and_rails(field, {{{2, -5}, {2, 4}}, {{38, 0}, {38, 4}}}));
}

TEST(ExtendColumnEnd, GrowsToASquareEndUnlessTheTipIsTooClose) {
  const std::vector<Polygon> polys{{{0, 0}, {40, 0}, {40, 4}, {0, 4}}};
  DistanceField field = *rasterize_distance(polys);
  const auto rings = ring::rings_of_section(polys);
  // The context stores pointers, so rings and field must outlive it.
  const ColumnContext ctx{&rings, &field.outline, &field.raster, &field.distance};
  // Rail A along the bottom, rail B along the top; the start rung 1.3 mm
  // from the left end.
  RailPair p{{{1.3f, 82.7f}, {10, 74}}, 0, 0, 1.0f, -1.0f};
  const PositionPair start = extend_column_end(p, ctx, 0.4f, End::Start);
  EXPECT_NEAR(rings[0].point_at(start.first).x, 0.0f, 0.01f);
  // Starting at 1.1, the end stops at 0.1, one step of 1 mm further, instead of adding a last rung
  // at the tip only 0.1 away. From 1.3 above it went all the way to x = 0. The rung is 4 long,
  // above the floor of 0.4 but below the 5 used last.
  p.positions = {{1.1f, 82.9f}, {10, 74}};
  const PositionPair kept = extend_column_end(p, ctx, 0.4f, End::Start);
  EXPECT_NEAR(rings[0].point_at(kept.first).x, 0.1f, 0.01f);
  // A rung shorter than the taper floor is not extended.
  EXPECT_EQ(extend_column_end(p, ctx, 5.0f, End::Start), p.positions.front());
}

}  // namespace
}  // namespace satin_convert::rails
