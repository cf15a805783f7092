// A guided fill whose rows leave a pocket: under a three-turn spiral guide
// that starts inside the shape, the rows round the guide's inner end meet
// at a tip beside its first turn, and the last row into that tip, sewn
// towards it, left the needle there with every row round it sewn and the
// rows by the guide's end still to come: it crossed 4 mm of sewn rows to
// reach them.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/guided_measure.h"
#include "support/travel_measure.h"

namespace guided_pocket {

using namespace fill_test;
using Rings = std::vector<std::vector<Vec2>>;

// Rings ("ring n" and n points) and a guide ("guide n" and n points).
void read_outline_and_guide(const std::string& name, Rings& rings, std::vector<Vec2>& guide) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/fills/" + name);
  ASSERT_TRUE(in) << name;
  std::string word;
  std::size_t n = 0;
  while (in >> word >> n) {
    std::vector<Vec2> pts(n);
    for (Vec2& p : pts) in >> p.x >> p.y;
    if (word == "ring")
      rings.push_back(std::move(pts));
    else
      guide = std::move(pts);
  }
  ASSERT_FALSE(rings.empty() || guide.empty()) << name;
}

TEST(GuidedPocket, RowIntoATipIsSewnOutOfItSoTheNeedleIsNotShutIn) {
  Rings rings;
  std::vector<Vec2> guide;
  ASSERT_NO_FATAL_FAILURE(read_outline_and_guide("guided_spiral_pocket.txt", rings, guide));
  objects::style::Parallel p;
  p.spacing_mm = 0.140747f;
  p.stitch_mm = 1.55825f;
  p.min_stitch_mm = 1.33804f;
  p.max_stitch_mm = 8.92191f;
  p.stagger_fraction = 0.684275f;
  p.stagger_repeats = 5;
  p.max_link_mm = 12.0f;
  const auto rule = objects::FillRule::NonZero;
  const auto st = stitches::fill::fill_region(rings, objects::FillAlgorithm{p}, std::nullopt, std::nullopt, &guide,
                                              2654435769u, rule, {});
  ASSERT_FALSE(st.empty());
  const Measured m = measure_fill(rings, rule, st);
  EXPECT_EQ(m.crossings, 0u);
  const TravelMeasure t = measure_travel(rings, rule, st, p.spacing_mm, 0.0f);
  EXPECT_EQ(t.crossing, 0u) << "near " << t.worst.x << ", " << t.worst.y;
  // The level line through the tip (row 24, a stub of row -24 and the rest
  // of row -24 beyond it) is sewn as one: no travel leaves the tip.
  EXPECT_EQ(t.exposed_mm, 0.0f) << "near " << t.worst.x << ", " << t.worst.y;
}

}  // namespace guided_pocket
