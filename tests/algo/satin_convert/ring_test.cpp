/*
 * Checks a closed outline whose points are addressed by distance along the perimeter. Most tests
 * share a 10 by 10 square with corners at positions 0, 10, 20 and 30 and its seam at 40, so
 * expected values can be worked out by hand. Positions beyond the seam or below zero wrap, and a
 * piece runs in the direction its two positions are given.
 */
#include "algo/satin_convert/ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace satin_convert::ring {
namespace {

const Polygon kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

Ring square() { return *Ring::from_polygon(kSquare); }

void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
  // A failed ASSERT leaves only this helper, but it does so before want could be indexed past its
  // end.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << i;
  }
}

TEST(Ring, DegeneratePolygonsGiveNoRingAndLaterRingsMoveDown) {
  EXPECT_FALSE(Ring::from_polygon({{0, 0}, {1, 1}}));
  EXPECT_FALSE(Ring::from_polygon({{2, 2}, {2, 2}, {2, 2}}));
  const auto rings = rings_of_section({{{0, 0}, {1, 1}}, kSquare});
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_FLOAT_EQ(rings[0].perimeter, 40.0f);
}

TEST(Ring, PointAtWrapsPositions) {
  const Ring r = square();
  struct Case {
    float s;
    Vec2 want;
  };
  // 45 is 5 past the seam; -5 wraps to 35, halfway down the left edge.
  for (const Case& c : std::vector<Case>{{5, {5, 0}}, {10, {10, 0}}, {45, {5, 0}}, {-5, {0, 5}}, {40, {0, 0}}}) {
    const Vec2 p = r.point_at(c.s);
    EXPECT_NEAR(p.x, c.want.x, 1e-5f) << c.s;
    EXPECT_NEAR(p.y, c.want.y, 1e-5f) << c.s;
  }
}

TEST(Ring, ClosestPositionPrefersTheLowerEdgeOnTies) {
  const Ring r = square();
  const auto [pos, d] = r.closest_position({5, -3});
  EXPECT_FLOAT_EQ(pos, 5.0f);
  EXPECT_FLOAT_EQ(d, 3.0f);
  const auto [pos2, d2] = r.closest_position({12, 12});
  EXPECT_FLOAT_EQ(pos2, 20.0f);
  EXPECT_NEAR(d2, std::sqrt(8.0f), 1e-5f);
}

TEST(Ring, PiecesWalkForwardBackwardAndAcrossTheSeam) {
  const Ring r = square();
  expect_points(r.piece_points(5, 25), {{5, 0}, {10, 0}, {10, 10}, {5, 10}});
  expect_points(r.piece_points(25, 5), {{5, 10}, {10, 10}, {10, 0}, {5, 0}});
  expect_points(r.piece_points(35, 45), {{0, 5}, {0, 0}, {5, 0}});
  EXPECT_EQ(r.piece(5, 25).positions, (std::vector<float>{5, 10, 20, 25}));
  EXPECT_EQ(r.piece(25, 5).positions, (std::vector<float>{25, 20, 10, 5}));
  // The chord from (5, 0) to (5, 10) leaves both corners at x = 10 five away; from 1 to 4 the
  // piece stays on one edge.
  EXPECT_FLOAT_EQ(r.piece_deviation(5, 25), 5.0f);
  EXPECT_FLOAT_EQ(r.piece_deviation(1, 4), 0.0f);
  EXPECT_EQ(r.piece_points(7, 7).size(), 2u);
  EXPECT_FLOAT_EQ(r.piece_deviation(7, 7), 0.0f);
}

TEST(Ring, ZeroLengthEdgeNeverDividesByZero) {
  // The repeated point gives an edge of length zero at position 10, which the three positions
  // straddle.
  const Ring r = *Ring::from_polygon({{0, 0}, {10, 0}, {10, 0}, {10, 10}});
  for (float s : {9.999f, 10.0f, 10.001f}) {
    const Vec2 p = r.point_at(s);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << s;
  }
  const Vec2 nan_pos = r.point_at(std::nanf(""));
  EXPECT_TRUE(std::isfinite(nan_pos.x));
}

}  // namespace
}  // namespace satin_convert::ring
