/*
 * Checks the steps from a raster mask to centre lines: thinning a mask in place, tracing one into
 * a graph, and getting chains ordered from longest to shortest. Shapes either go through
 * rasterize_distance or are set cell by cell, with row * width + column as the index. The straight
 * axis chain and the lookup of a point by arc length are covered separately.
 */
#include "algo/satin_convert/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cmath>
#include <vector>

namespace satin_convert {
namespace {

TEST(PointAtArcLength, ClampsAndInterpolates) {
  const std::vector<Vec2> pts{{0, 0}, {1, 0}, {1, 0}, {3, 0}};
  // The lengths are written by hand so that the repeated point gets a tiny but nonzero step of
  // about 5e-7. Length 2 is halfway between the last two entries, so x is halfway from 1 to 3.
  const std::vector<float> cum{0, 1, 1.0000005f, 3};
  EXPECT_EQ(point_at_arc_length(pts, cum, -1.0f), (Vec2{0, 0}));
  EXPECT_EQ(point_at_arc_length(pts, cum, 10.0f), (Vec2{3, 0}));
  EXPECT_EQ(point_at_arc_length(pts, cum, 1.0f), (Vec2{1, 0}));
  EXPECT_NEAR(point_at_arc_length(pts, cum, 2.0f).x, 2.0f, 1e-5f);
  // Between entries 1e-6 or less apart: the earlier point.
  EXPECT_EQ(point_at_arc_length(pts, cum, 1.0000002f), (Vec2{1, 0}));
  EXPECT_EQ(point_at_arc_length(pts, cum, std::nanf("")), (Vec2{0, 0}));
}

TEST(ThinMask, KeepsBorderCellsAndLineEnds) {
  // A filled 5 x 9 block touching the grid border on its left.
  const std::uint64_t w = 12, h = 7;
  std::vector<std::uint8_t> mask(w * h, 0);
  for (std::uint64_t r = 1; r < 6; ++r)
    for (std::uint64_t c = 0; c < 9; ++c) mask[r * w + c] = 1;
  thin_mask(mask, w, h);
  for (std::uint64_t r = 1; r < 6; ++r) EXPECT_EQ(mask[r * w], 1) << r;  // border column stays
  std::size_t left = 0;
  for (auto b : mask) left += b;
  // The block starts with 45 set cells, and the border column alone must keep five of them.
  EXPECT_LT(left, 20u);
  std::vector<std::uint8_t> empty(w * h, 0);
  thin_mask(empty, w, h);
  EXPECT_EQ(empty, std::vector<std::uint8_t>(w * h, 0));
}

TEST(SkeletonChains, BarGivesOneChainAlongItsMiddle) {
  const DistanceField f = *rasterize_distance({{{0, 0}, {20, 0}, {20, 3}, {0, 3}}});
  const std::vector<Chain> chains = skeleton_chains(f.raster, f.distance);
  ASSERT_FALSE(chains.empty());
  const Chain& c = chains.front();
  EXPECT_GT(polyline_length(c), 10.0f);
  for (const Vec2 p : c) EXPECT_NEAR(p.y, 1.5f, 0.3f);
  for (std::size_t i = 1; i < chains.size(); ++i)
    EXPECT_GE(polyline_length(chains[i - 1]), polyline_length(chains[i]));
}

TEST(SkeletonChains, EmptyMaskGivesNothing) {
  Raster r;
  r.width = r.height = 6;
  r.cell = 0.1f;
  r.inside.assign(36, 0);
  const std::vector<float> d(36, 0.0f);
  EXPECT_TRUE(skeleton_chains(r, d).empty());
  EXPECT_FALSE(axis_chain(r, d));
}

TEST(AxisChain, RunsAlongTheLongSideThroughTheDeepestCell) {
  const DistanceField f = *rasterize_distance({{{0, 0}, {12, 0}, {12, 2}, {0, 2}}});
  const auto chain = axis_chain(f.raster, f.distance);
  ASSERT_TRUE(chain);
  EXPECT_GE(chain->size(), 3u);
  EXPECT_LE(chain->size(), 513u);
  EXPECT_NEAR(chain->front().y, chain->back().y, 1e-3f);
  EXPECT_GT(std::abs(chain->back().x - chain->front().x), 11.0f);
  // A single row of inside cells gives no hull.
  Raster row;
  row.width = 10;
  row.height = 5;
  row.cell = 0.5f;
  row.inside.assign(50, 0);
  for (int c = 2; c < 8; ++c) row.inside[2 * 10 + static_cast<std::size_t>(c)] = 1;
  EXPECT_FALSE(axis_chain(row, distance_transform(row)));
}

// The lengths are 1, 3 and 1: the 3 moves to the front and the two equal chains keep their order,
// told apart by their start points.
TEST(SortChainsByLength, LongestFirstStable) {
  std::vector<Chain> chains{{{0, 0}, {1, 0}}, {{0, 0}, {3, 0}}, {{5, 5}, {6, 5}}};
  sort_chains_by_length(chains);
  EXPECT_EQ(chains[0][1], (Vec2{3, 0}));
  EXPECT_EQ(chains[1][0], (Vec2{0, 0}));
  EXPECT_EQ(chains[2][0], (Vec2{5, 5}));
}

TEST(SkeletonGraph, JunctionOfThreeBranches) {
  // A "T" of one-cell lines: the junction cell has three set neighbours.
  Raster r;
  r.width = 11;
  r.height = 9;
  r.cell = 1.0f;
  r.inside.assign(99, 0);
  for (std::size_t c = 1; c < 10; ++c) r.inside[7 * 11 + c] = 1;  // top bar, row 7
  for (std::size_t row = 1; row < 7; ++row) r.inside[row * 11 + 5] = 1;  // stem, column 5
  const SkeletonGraph g = skeleton_graph(r.inside, r);
  // The mask goes in without thinning. Cells (4, 7) and (6, 7) touch the stem cell (5, 6)
  // diagonally right beside the junction (5, 7); exactly three edges means that these contacts add
  // none of their own.
  EXPECT_EQ(g.edges.size(), 3u);
  const auto adj = adjacency(g);
  std::size_t ends = 0, junctions = 0;
  for (const auto& a : adj) {
    ends += a.size() == 1;
    junctions += a.size() == 3;
  }
  EXPECT_EQ(ends, 3u);
  EXPECT_EQ(junctions, 1u);
}

}  // namespace
}  // namespace satin_convert
