// Travel between the pieces of circular and spiral fills, judged on the
// fill's own output: no travel over rings already sewn, none along the
// outline, no stitch across rings, no needle off the shape.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"
#include "support/radial_measure.h"
#include "support/shape_measure.h"
#include "support/travel_measure.h"

namespace circular_travel {

using namespace fill_test;
using objects::FillAlgorithm;
using objects::FillRule;
using Rings = std::vector<std::vector<Vec2>>;

constexpr float kBandRadius = 90.0f / (2.0f * 4.712389f);

struct Shape {
  const char* name;
  Rings rings;
  float raster;  // coverage raster
};

std::vector<Shape> shapes() {
  return {
      {"star", {star_ring({15, 15}, 14, 6)}, 0.1f},
      {"S band 90 x 4", {s_band({12, 22}, kBandRadius, 4.0f)}, 0.1f},
      {"comb", {comb_ring()}, 0.1f},
      {"letter E", {letter_e_ring()}, 0.1f},
      {"letter C", {letter_c_ring()}, 0.1f},
      {"5000-node blob", {blob({25, 25}, 5000)}, 0.1f},
      {"rectangle 300 x 200", {rect_ring(0, 0, 300, 200)}, 1.0f},
  };
}

// Every case sewn as the fill of an object: 0.4 mm rings, 3 mm stitches.
// `covered` is the share of the shape within half a spacing of a sewn
// stitch that the rows reached before their order was planned (the floor).
struct Case {
  std::size_t shape;
  bool spiral;
  float covered;
};

TEST(CircularTravel, RingsAreReachedUnderRingsStillToCome) {
  const std::vector<Shape> all = shapes();
  const Case cases[] = {
      {0, false, 0.90f}, {0, true, 0.91f}, {1, false, 0.95f}, {1, true, 0.94f}, {2, false, 0.94f},
      {2, true, 0.94f},  {3, false, 0.92f}, {3, true, 0.93f}, {4, false, 0.94f}, {4, true, 0.95f},
      {5, false, 0.94f}, {5, true, 0.95f}, {6, false, 0.99f}, {6, true, 0.99f},
  };
  for (const Case& c : cases) {
    const Shape& shape = all[c.shape];
    const std::string what = std::string(shape.name) + (c.spiral ? " / spiral" : " / circular");
    const FillAlgorithm algorithm = c.spiral ? FillAlgorithm(fine_spiral()) : FillAlgorithm(fine_circular());
    const auto st = stitches::fill::fill_region(shape.rings, algorithm, std::nullopt, std::nullopt, nullptr, 7,
                                                FillRule::EvenOdd, {});
    ASSERT_FALSE(st.empty()) << what;
    const auto index = stitches::edges::EdgeIndex::from_rings(shape.rings, FillRule::EvenOdd);
    // Turns between neighbouring rings (up to two stitch lengths) join rows
    // at the outline; every other link is measured.
    const RadialTravel r = radial_travel(shape.rings, FillRule::EvenOdd, st, 0.4f, 6.0f);
    EXPECT_EQ(r.on_sewn_mm, 0.0f) << what << ": near " << r.worst.x << ", " << r.worst.y;
    EXPECT_EQ(r.along_outline_mm, 0.0f) << what << ": near " << r.worst.x << ", " << r.worst.y;
    EXPECT_EQ(r.crossing, 0u) << what;
    // Travel beside sewn rings away from the outline: only where a link
    // leaves the ring just sewn, its first fraction of a millimetre.
    const TravelMeasure away = measure_travel(shape.rings, FillRule::EvenOdd, st, 0.4f, 0.0f);
    EXPECT_LE(away.exposed_mm, 1.0f) << what << ": near " << away.worst.x << ", " << away.worst.y;
    EXPECT_EQ(away.crossing, 0u) << what;
    EXPECT_EQ(stitches_outside(index, st), 0u) << what;
    EXPECT_EQ(points_outside(shape.rings, FillRule::EvenOdd, st, 0.1f), 0u) << what;
    EXPECT_GE(coverage_within_half(shape.rings, FillRule::EvenOdd, st, 0.4f, shape.raster), c.covered) << what;
  }
}

}  // namespace circular_travel
