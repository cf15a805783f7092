/*
 * Checks the two edge curves that zigzag_along_path lays on either side of a path, and the joining
 * step smooth_edge_joins. Most tests wrap a path in a Piece, ask for its edges and sample the
 * returned cubics, comparing the points with offsets worked out by hand or with their distance to
 * the path. In the result, first is the edge on the positive side and second the one on the
 * negative side. The optional must be tested before use, because a path with no usable length
 * yields no edges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "line_helpers.h"
#include "algo/stitches/zigzag.h"

using namespace stitches;
using namespace lines_test;

namespace {

// Takes nine points per cubic, both ends included, so a joint between two curves appears twice and
// a corner point that ends a curve is hit exactly.
std::vector<Vec2> sampled(const std::vector<CubicSegment>& edge) {
  std::vector<Vec2> out;
  for (const CubicSegment& c : edge) {
    for (int i = 0; i <= 8; ++i) out.push_back(cubic_point(c, static_cast<float>(i) / 8.0f));
  }
  return out;
}

TEST(BandOutline, StraightPathGivesOneOffsetLinePerSide) {
  const Piece piece(polyline({{0, 0}, {10, 0}}));
  const auto edges = zigzag::zigzag_along_path(piece.view(), 0.4f, 2.0f, 0.0f);
  ASSERT_TRUE(edges);
  ASSERT_EQ(edges->first.size(), 1u);
  ASSERT_EQ(edges->second.size(), 1u);
  for (const Vec2 p : sampled(edges->first)) EXPECT_NEAR(p.y, 1.0f, 1e-4f);  // positive side
  for (const Vec2 p : sampled(edges->second)) EXPECT_NEAR(p.y, -1.0f, 1e-4f);
  EXPECT_NEAR(edges->first[0].p0.x, 0.0f, 1e-3f);
  EXPECT_NEAR(edges->first[0].p3.x, 10.0f, 1e-3f);
}

TEST(BandOutline, AlignMovesBothEdges) {
  struct Case {
    float align, left_y, right_y;
  };
  // With width 2 the half width is 1, so the edges lie at align + 1 and align - 1: an align of 0.5
  // gives 1.5 and -0.5.
  for (const Case c : {Case{1.0f, 2.0f, 0.0f}, Case{-1.0f, 0.0f, -2.0f}, Case{0.5f, 1.5f, -0.5f}}) {
    const Piece piece(polyline({{0, 0}, {10, 0}}));
    const auto edges = zigzag::zigzag_along_path(piece.view(), 0.4f, 2.0f, c.align);
    ASSERT_TRUE(edges);
    for (const Vec2 p : sampled(edges->first)) EXPECT_NEAR(p.y, c.left_y, 1e-4f) << c.align;
    for (const Vec2 p : sampled(edges->second)) EXPECT_NEAR(p.y, c.right_y, 1e-4f) << c.align;
  }
}

TEST(BandOutline, NothingForAPathTooShort) {
  const Piece tiny(polyline({{0, 0}, {0.0000005f, 0}}));
  EXPECT_FALSE(zigzag::zigzag_along_path(tiny.view(), 0.4f, 2.0f, 0.0f));
  const Piece none{Subpath{}};
  EXPECT_FALSE(zigzag::zigzag_along_path(none.view(), 0.4f, 2.0f, 0.0f));
}

TEST(BandOutline, CurvesFollowTheEdgeWithinTolerance) {
  // A long curve: pieces are cut at nodes and halved until each lies
  // within 0.03 mm of the true edge at its quarter points.
  for (const Subpath& sp : {s_curve(), ring()}) {
    const Piece piece(sp);
    const auto edges = zigzag::zigzag_along_path(piece.view(), 0.4f, 3.0f, 0.0f);
    ASSERT_TRUE(edges);
    EXPECT_EQ(edges->first.size(), edges->second.size());
    // More curves than path segments proves that some segment was halved; one offset curve per
    // segment would fail here.
    EXPECT_GT(edges->first.size(), sp.segments.size());
    for (const auto* edge : {&edges->first, &edges->second}) {
      // Half the width is 1.5. The samples at eighths also fall between the quarter points, so the
      // limit is a little looser than 0.03.
      for (const Vec2 p : sampled(*edge)) EXPECT_NEAR(distance_to_path(sp, p), 1.5f, 0.04f);
      // Consecutive curves meet.
      for (std::size_t i = 0; i + 1 < edge->size(); ++i) {
        // Compared exactly, not within a tolerance, so even a rounding difference between
        // neighbours fails.
        EXPECT_EQ((*edge)[i].p3, (*edge)[i + 1].p0) << i;
      }
    }
  }
}

TEST(BandOutline, CornerGetsOuterArcAndInnerPivot) {
  // Left turn at (10, 0): the outer (right, negative) edge rounds the
  // corner at radius 1, the inner edge runs into the pivot (9, 1).
  const Piece piece(polyline({{0, 0}, {10, 0}, {10, 10}}));
  const auto edges = zigzag::zigzag_along_path(piece.view(), 0.4f, 2.0f, 0.0f);
  ASSERT_TRUE(edges);
  ASSERT_EQ(edges->first.size(), edges->second.size());
  bool pivot = false;
  for (const Vec2 p : sampled(edges->first)) {
    if (objects::distance(p, {9, 1}) < 1e-3f) pivot = true;
    // Just an upper limit, since the inner edge may come closer to the path than 1 mm around the
    // turn.
    EXPECT_LE(distance_to_path(piece.path, p), 1.0f + 1e-3f);
  }
  EXPECT_TRUE(pivot);
  for (const Vec2 p : sampled(edges->second)) {
    EXPECT_NEAR(distance_to_path(piece.path, p), 1.0f, 0.01f) << p.x << "," << p.y;
  }
}

TEST(BandOutline, ClosedSquareIsClosedByTheSeamCorner) {
  const Piece piece(polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true));
  const auto edges = zigzag::zigzag_along_path(piece.view(), 0.4f, 2.0f, 0.0f);
  ASSERT_TRUE(edges);
  for (const auto* edge : {&edges->first, &edges->second}) {
    // The closing joint is allowed a small gap, unlike the exact joints inside a curved edge.
    EXPECT_LT(objects::distance(edge->back().p3, edge->front().p0), 1e-4f);
    // The outline starts after the seam's zone, not at the seam node.
    EXPECT_GT(objects::distance(edge->front().p0, {0, 0}), 0.9f);
  }
}

TEST(BandOutline, SmoothJoinsMeetAtTheMidpoint) {
  // The ends lie 0.2 apart, so each moves 0.1 to meet at 10.1.
  std::vector<CubicSegment> edge = {line({0, 0}, {10, 0}), line({10.2f, 0}, {20, 0})};
  zigzag::smooth_edge_joins(edge, false);
  EXPECT_EQ(edge[0].p3, (Vec2{10.1f, 0}));
  EXPECT_EQ(edge[1].p0, (Vec2{10.1f, 0}));
  // The control point next to a moved end shifts by the same 0.1, which keeps the curve's
  // direction there.
  EXPECT_NEAR(edge[0].p2.x, 20.0f / 3.0f + 0.1f, 1e-5f);
  EXPECT_NEAR(edge[1].p1.x, 10.2f + 9.8f / 3.0f - 0.1f, 1e-5f);
  // A closed edge whose ends lie 0.4 mm apart is joined; 0.6 mm is not.
  for (const float gap : {0.4f, 0.6f}) {
    // The inner joint at (10, 0) already meets, so the outcome depends on the closing gap alone.
    std::vector<CubicSegment> ring_edge = {line({0, 0}, {10, 0}), line({10, 0}, {gap, 0})};
    zigzag::smooth_edge_joins(ring_edge, true);
    EXPECT_EQ(ring_edge.back().p3 == ring_edge.front().p0, gap < 0.5f) << gap;
  }
}

}  // namespace
