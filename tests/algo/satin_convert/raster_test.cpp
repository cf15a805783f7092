#include "algo/satin_convert/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace satin_convert {
namespace {

Polygon rect_polygon(float w, float h) { return {{0, 0}, {w, 0}, {w, h}, {0, h}}; }

TEST(RasterizeDistance, CellSizeFollowsTheShapeAndRefinesNarrowOnes) {
  struct Case {
    float w, h, cell;
  };
  // 512 cells along the longer side, kept within 0.02..0.5 mm, halved while
  // the shape is under twelve cells wide; a refinement past the cell cap is
  // refused and the coarser field kept.
  for (const Case& c : std::vector<Case>{{100, 100, 100.0f / 512.0f},
                                         {4, 4, 0.02f},
                                         {300, 1, 0.0625f},
                                         {3000, 0.5f, 0.125f}}) {
    const auto f = rasterize_distance({rect_polygon(c.w, c.h)});
    ASSERT_TRUE(f) << c.w;
    EXPECT_FLOAT_EQ(f->raster.cell, c.cell) << c.w;
    EXPECT_LE(f->raster.width * f->raster.height, kMaxRasterCells);
    EXPECT_EQ(f->outline.size(), 1u);
  }
}

TEST(RasterizeDistance, DistancesAreHalfTheWidthInsideAndZeroOutside) {
  const auto f = rasterize_distance({rect_polygon(40, 4)});
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->largest(), 2.0f, f->raster.cell);
  EXPECT_EQ(f->at({-1, -1}), 0.0f);
  EXPECT_NEAR(f->at({20, 1}), 1.0f, 2.0f * f->raster.cell);
  // The outer two rings of cells are outside.
  for (std::uint64_t c = 0; c < f->raster.width; ++c) EXPECT_EQ(f->raster.inside[c], 0);
}

TEST(Rasterize, RefusesUnusableInput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(rasterize({}, 0.1f));
  EXPECT_FALSE(rasterize({rect_polygon(10, 10)}, 0.0f));
  EXPECT_FALSE(rasterize({rect_polygon(10, 10)}, -1.0f));
  EXPECT_FALSE(rasterize({rect_polygon(10, 10)}, nan));
  EXPECT_FALSE(rasterize({rect_polygon(10, 10)}, inf));
  EXPECT_FALSE(rasterize({{{nan, nan}, {nan, 1}, {1, nan}}}, 0.1f));
  EXPECT_FALSE(rasterize({rect_polygon(1e6f, 1e6f)}, 0.1f));  // far over the cell cap
  EXPECT_FALSE(rasterize({{{0, 0.05f}, {0.05f, 0}, {0.06f, 0.06f}}}, 0.1f));  // no sample inside
  EXPECT_FALSE(rasterize_distance({{{nan, nan}, {nan, nan}, {nan, nan}}}));
  // Points with a non-finite coordinate are skipped for the grid's extent.
  Polygon mixed = rect_polygon(5, 5);
  mixed.push_back({inf, 2});
  const auto r = rasterize({mixed}, 0.25f);
  ASSERT_TRUE(r);
  EXPECT_LT(r->width, 40u);
}

TEST(DistanceTransform, IsExactEuclidean) {
  Raster r;
  r.width = 7;
  r.height = 7;
  r.cell = 0.5f;
  r.inside.assign(49, 1);
  r.inside[0] = 0;  // the only outside cell, at (0, 0)
  const std::vector<float> d = distance_transform(r);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_FLOAT_EQ(d[1], 0.5f);
  EXPECT_FLOAT_EQ(d[7 * 3 + 4], 0.5f * 5.0f);  // (4, 3): 3-4-5
  EXPECT_FLOAT_EQ(d[48], 0.5f * std::sqrt(72.0f));
}

}  // namespace
}  // namespace satin_convert
