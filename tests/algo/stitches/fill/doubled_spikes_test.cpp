// Spikes that run out and straight back over themselves, as an open outline
// whose point was moved far away gives when it is closed: taken off the
// rings before a fill scans them, so that the satin and circular fills sew
// the shape without the spike, whatever its length.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "algo/stitches/fill/circular.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/satin.h"

namespace {

using objects::Vec2;
using Rings = std::vector<std::vector<Vec2>>;
using stitches::fill::without_doubled_spikes;

// Results are compared by exact equality, so beyond losing the spike the ring must keep its other
// points unchanged, in order, and begin at the expected point. A foot sewn through in a straight
// line, such as (5,0) between (0,0) and (10,0), is no spike and stays.
TEST(DoubledSpikes, TipsThatRunBackOverThemselvesAreTakenOff) {
  // The 10 mm square (0,0) (10,0) (10,10) (0,10), with a spike at (5,0).
  const std::vector<Vec2> top{{10, 0}, {10, 10}, {0, 10}};
  // Puts the spike points between (0,0) and (10,0), that is, into the edge along y = 0. With only
  // {5, 0} it gives the square with one extra point on that edge, which is what most cases expect
  // back.
  const auto square_with = [&](std::vector<Vec2> spike) {
    std::vector<Vec2> ring{{0, 0}};
    ring.insert(ring.end(), spike.begin(), spike.end());
    ring.insert(ring.end(), top.begin(), top.end());
    return ring;
  };
  struct Case {
    const char* what;
    Rings rings;
    Rings expect;
  };
  // The two narrow cases bracket the tolerance: sides 0.0005 mm apart at the foot count as doubled
  // even 10 m out, while 0.01 mm apart at 100 mm is a real wedge and is kept.
  const Case cases[] = {
      {"out 100 mm and back to its foot", {square_with({{5, 0}, {5, -100}, {5, 0}})},
       {square_with({{5, 0}})}},
      {"back short of its foot: the notch left stays",
       {square_with({{5, 0}, {5, -100}, {5, -0.5f}})}, {square_with({{5, 0}, {5, -0.5f}})}},
      {"folded out and back twice", {square_with({{5, 0}, {5, -100}, {5, -20}, {5, -60}, {5, 0}})},
       {square_with({{5, 0}})}},
      {"10 m out, back 0.0005 mm aside", {square_with({{5, 0}, {5, -10000}, {5.0005f, 0}})},
       {square_with({{5, 0}, {5.0005f, 0}})}},
      {"a wedge 0.01 mm wide at its foot stays", {square_with({{5, 0}, {5, -100}, {5.01f, 0}})},
       {square_with({{5, 0}, {5, -100}, {5.01f, 0}})}},
      {"the tip first in the ring, its foot last",
       {{{5, -100}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}}},
       {{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
      {"repeated points go", {square_with({{5, 0}, {5, 0}, {5, 0}})}, {square_with({{5, 0}})}},
      {"a line there and back encloses nothing: the ring goes",
       {{{0, 0}, {10, 0}, {4, 0}}, {{0, 0}, {1, 0}, {0, 1}}}, {{{0, 0}, {1, 0}, {0, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(without_doubled_spikes(c.rings), c.expect);
  }
}

TEST(DoubledSpikes, FillsSewTheShapeAsWithoutTheSpike) {
  // The point (5,0) is in the plain square too, so once the spike is off both rings hold the same
  // points and the fills can be compared stitch by stitch.
  const Rings square{{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}};
  struct Case {
    const char* what;
    std::function<std::vector<stitches::Stitch>(const Rings&)> fill;
  };
  // Both radial fills get a fixed centre, so its position cannot differ between the two rings.
  const Case cases[] = {
      {"satin at 45 degrees",
       [](const Rings& r) {
         stitches::fill::satin::SatinSettings s;
         s.spacing_mm = 0.4f;
         s.angle_deg = 45.0f;
         return stitches::fill::satin::satin_fill(r, s);
       }},
      {"circular about a set centre",
       [](const Rings& r) {
         stitches::fill::circular::RadialSettings s;
         s.centre = Vec2{4, 6};
         return stitches::fill::circular::circular_fill(r, s);
       }},
      {"spiral about a set centre",
       [](const Rings& r) {
         stitches::fill::circular::RadialSettings s;
         s.centre = Vec2{4, 6};
         return stitches::fill::circular::spiral_fill(r, s);
       }},
  };
  for (const float far : {1000.0f, 10000.0f}) {
    const Rings spiked{{{0, 0}, {5, 0}, {5, -far}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(far);
      const auto plain = c.fill(square);
      const auto with_spike = c.fill(spiked);
      // Without a minimum count, two empty fills would pass as equal. The size check after it must
      // stop the test, since the loop indexes both lists by the same i.
      ASSERT_GT(plain.size(), 30u);
      ASSERT_EQ(with_spike.size(), plain.size());
      for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_TRUE(with_spike[i].x == plain[i].x && with_spike[i].y == plain[i].y) << i;
    }
  }
}

}  // namespace
