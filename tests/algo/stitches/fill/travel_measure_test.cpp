// The travel measure the fill tests judge by: travel lying on sewn rows away
// from the outline counts, travel leaving the needle's point at a row's end
// into unsewn fabric does not, however close to that row it starts.

#include <gtest/gtest.h>

#include <vector>

#include "support/fill_helpers.h"
#include "support/travel_measure.h"

namespace travel_measure {

using namespace fill_test;

struct Case {
  const char* name;
  std::vector<Stitch> stitches;  // sewn unless marked
  float exposed;                 // expected exposed travel, mm
};

Stitch sewn(float x, float y) { return {x, y}; }
Stitch travel(float x, float y) { return {x, y, false, true}; }
Stitch jump(float x, float y) { return {x, y, true}; }

// One row along y = 0 from x = 0 to x = 10, 1 mm spacing.
std::vector<Stitch> row_then(std::vector<Stitch> after) {
  std::vector<Stitch> st{sewn(0, 0), sewn(5, 0), sewn(10, 0)};
  st.insert(st.end(), after.begin(), after.end());
  return st;
}

TEST(TravelMeasure, CountsTravelOnSewnRowsNotTheNeedlesOwnPoint) {
  const std::vector<Case> cases = {
      {"straight off the row's end into unsewn fabric", row_then({travel(10, 2.5f), sewn(10, 5)}), 0.0f},
      {"on along the row's line past its end", row_then({travel(12.5f, 0), sewn(15, 0)}), 0.0f},
      // Back along the row: all but the half spacing at the needle.
      {"back along the row just sewn", row_then({travel(7.5f, 0), sewn(5, 0)}), 4.5f},
      // Another row's end 0.2 mm beside the needle: the travel starting
      // there lies on that row for about 0.45 mm.
      {"off a row's end beside another row's end",
       {sewn(20, 0), sewn(15, 0), sewn(10.2f, 0), jump(0, 0), sewn(5, 0), sewn(10, 0), travel(10, 2.5f), sewn(10, 5)},
       0.45f},
      // An earlier row turned through the needle's hole: the travel leaves
      // beside it only at the hole.
      {"off a row's end through an earlier row's turn",
       {sewn(0, 0), sewn(10, 0), sewn(10, -5), jump(20, 0), sewn(15, 0), sewn(10, 0), travel(10, 2.5f), sewn(10, 5)},
       0.0f},
      // The leg arriving on a sewn row lies on it for its last half spacing.
      {"arriving on a sewn row", row_then({jump(2, 3), sewn(2, 2), travel(2, 1), sewn(2, 0)}), 0.5f},
  };
  const std::vector<std::vector<Vec2>> square{{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TravelMeasure m = measure_travel(square, objects::FillRule::EvenOdd, c.stitches, 1.0f, 0.0f);
    EXPECT_NEAR(m.exposed_mm, c.exposed, 0.06f);
  }
}

}  // namespace travel_measure
