// Travel between the pieces of a parallel fill, judged on the fill's own
// output (travel marks kept): within one connected shape no jump after the
// first stitch, and no travel lying on rows already sewn or crossing them
// away from the outline, where it would show on top of the finished fill.
// Travel may run over sewn row ends along the outline, where the border or
// the row ends hide it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"
#include "support/travel_measure.h"

namespace parallel_travel {

using namespace fill_test;
using objects::FillRule;
using Rings = std::vector<std::vector<Vec2>>;

struct Shape {
  const char* name;
  Rings rings;
};

std::vector<Shape> connected_shapes() {
  return {
      {"star 60 mm", {star_ring({30, 30}, 30, 13)}},
      {"letter E", {letter_e_ring()}},
      {"letter C", {letter_c_ring()}},
      {"5000-node blob", {blob({25, 25}, 5000)}},
      {"donut 30/12 mm", {circle({15, 15}, 15, 192, false), circle({15, 15}, 6, 96, true)}},
      {"comb", {comb_ring()}},
      {"bowed ring with a hole", {bowed_ring({40, 40}, 35, 2000, 0.3f, 6), circle({40, 40}, 12, 96, true)}},
  };
}

// The fills a parallel object sews: its top rows (0.4 mm, 45 degrees) and
// the tatami underlay's rows under them (1.5 mm, across the top's, inset).
struct Pass {
  const char* name;
  float spacing;
  float inset;
  std::vector<Stitch> (*sew)(const Rings&);
};

std::vector<Pass> passes() {
  return {
      {"top",
       0.4f,
       0.0f,
       [](const Rings& rings) {
         return stitches::fill::fill_region(rings, fine_parallel(), std::nullopt, std::nullopt, nullptr, 7,
                                            FillRule::EvenOdd, {});
       }},
      {"tatami underlay",
       1.5f,
       1.5f,
       [](const Rings& rings) {
         stitches::fill::parallel::ParallelSettings s;
         s.spacing_mm = 1.5f;
         s.angle_deg = 135.0f;
         s.inset = 1.5f;
         s.min_stitch_mm = 0.5f;
         s.max_stitch_mm = 12.0f;
         s.stagger_fraction = 0.5f;
         s.stagger_repeats = 2;
         return stitches::fill::parallel::parallel_fill(rings, s);
       }},
  };
}

TEST(ParallelTravel, ConnectedShapesTravelOutOfSight) {
  for (const Shape& shape : connected_shapes()) {
    for (const Pass& pass : passes()) {
      const std::string what = std::string(shape.name) + " / " + pass.name;
      const auto st = pass.sew(shape.rings);
      ASSERT_FALSE(st.empty()) << what;
      EXPECT_TRUE(st.front().jump) << what;
      const TravelMeasure m = measure_travel(shape.rings, FillRule::EvenOdd, st, pass.spacing, pass.inset);
      EXPECT_EQ(m.later_jumps, 0u) << what;
      EXPECT_EQ(m.exposed_mm, 0.0f) << what << ": near " << m.worst.x << ", " << m.worst.y << " of "
                                    << m.travel_mm << " mm of travel";
      EXPECT_EQ(m.crossing, 0u) << what;
      EXPECT_EQ(points_outside(shape.rings, FillRule::EvenOdd, st, 0.1f), 0u) << what;
    }
  }
}

// A round hole whose edge meets a disc's rim at a point, where the rows
// either side of the meeting point are split apart: sewn without a jump
// after the first stitch. Where the row planned next could no longer be
// reached at the end the plan chose (the rows round it already sewn), the
// link jumped 2 to 30 mm; the needle now reaches the row's other end along
// the outline and travels along the row itself, under the stitches about to
// cover it.
TEST(ParallelTravel, HoleMeetingTheOutlineIsSewnWithoutAJump) {
  auto disc = [](float at) {
    const Vec2 c{15, 15};
    return Rings{circle(c, 15, 192, false), circle({c.x + 10.0f * std::cos(at), c.y + 10.0f * std::sin(at)}, 5, 64, true)};
  };
  const Rings bowed{bowed_ring({40, 40}, 35, 4000, 0.3f, 6), circle({40, 40}, 12, 96, true)};
  struct Case {
    const char* name;
    Rings rings;
    float angle;
  };
  const std::vector<Case> cases = {
      {"hole meeting the rim at 0 rad", disc(0.0f), 60.0f},   {"hole meeting the rim at 0 rad", disc(0.0f), 140.0f},
      {"hole meeting the rim at 1 rad", disc(1.0f), 0.0f},    {"hole meeting the rim at 1 rad", disc(1.0f), 60.0f},
      {"hole meeting the rim at 2.5 rad", disc(2.5f), 20.0f},
      // The sharp nodes between bowed segments graze the rows, splitting
      // them by gaps of a tenth of a millimetre: the blocks cut off there
      // jumped 5 to 23 mm. Crumbs of rows among the bowed segments are
      // sewn nearest first as the needle passes; one beside the first row
      // of the block just sewn, above the others, was left behind, closed
      // in, and reached by a jump of 5 mm (rows at 0, 45, 90, 135 degrees):
      // it is now sewn once that row is.
      {"ring of 4,000 bowed segments round a hole", bowed, 30.0f},
      {"ring of 4,000 bowed segments round a hole", bowed, 0.0f},
      {"ring of 4,000 bowed segments round a hole", bowed, 45.0f},
      {"ring of 4,000 bowed segments round a hole", bowed, 90.0f},
      {"ring of 4,000 bowed segments round a hole", bowed, 135.0f},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + ", rows at " + std::to_string(c.angle);
    stitches::fill::parallel::ParallelSettings s;
    s.spacing_mm = 0.4f;
    s.angle_deg = c.angle;
    s.stagger_fraction = 0.5f;
    s.stagger_repeats = 2;
    const auto st = stitches::fill::parallel::parallel_fill(c.rings, s);
    ASSERT_FALSE(st.empty()) << what;
    EXPECT_TRUE(st.front().jump) << what;
    const TravelMeasure m = measure_travel(c.rings, FillRule::EvenOdd, st, s.spacing_mm, 0.0f);
    EXPECT_EQ(m.later_jumps, 0u) << what;
    EXPECT_EQ(m.exposed_mm, 0.0f) << what << ": near " << m.worst.x << ", " << m.worst.y;
    EXPECT_EQ(m.crossing, 0u) << what;
    EXPECT_EQ(points_outside(c.rings, FillRule::EvenOdd, st, 0.1f), 0u) << what;
  }
}

// The pieces' order is planned ahead: branches of a shape are sewn from
// their far end back to where they meet the rest, the needle travelling out
// under their own rows, so that little travel is left to lie over rows
// already sewn even along the outline. Sewing the nearest piece next
// instead leaves the needle at the tip of each finished branch, to travel
// back beside its rows (star 30 mm, E 33 mm, C 9 mm, comb 107 mm).
TEST(ParallelTravel, PlannedOrderKeepsTravelOffSewnRows) {
  // A negative band makes measure_travel count travel over sewn rows
  // wherever it lies, along the outline too.
  constexpr float kAnywhere = -kEdgeBand;
  struct Case {
    const char* name;
    Rings rings;
    float max_on_sewn_mm;
  };
  const std::vector<Case> cases = {
      {"star 60 mm", {star_ring({30, 30}, 30, 13)}, 5.0f},
      {"letter E", {letter_e_ring()}, 3.0f},
      {"letter C", {letter_c_ring()}, 2.0f},
      {"comb", {comb_ring()}, 6.0f},
  };
  for (const Case& c : cases) {
    const auto st = passes().front().sew(c.rings);
    const TravelMeasure m = measure_travel(c.rings, FillRule::EvenOdd, st, 0.4f, kAnywhere);
    EXPECT_EQ(m.later_jumps, 0u) << c.name;
    EXPECT_LE(m.exposed_mm, c.max_on_sewn_mm) << c.name << ": near " << m.worst.x << ", " << m.worst.y << " of "
                                              << m.travel_mm << " mm of travel";
  }
}

}  // namespace parallel_travel
