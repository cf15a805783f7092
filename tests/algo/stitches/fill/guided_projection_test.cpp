// Where a point lies beside the guided fill's extended guide (its side and
// distance, and its position along the guide): the search passes over the
// parts of the guide that lie too far and starts from the segment the last
// point lay nearest, and neither may change the answer, however the guide
// bends back on itself and whatever segment the search is told to start
// from.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"

namespace guided_projection {

using namespace fill_test;
using stitches::fill::guided::detail::ExtendedGuide;
using stitches::fill::guided::detail::extend;
using stitches::fill::guided::detail::Projection;
using stitches::fill::guided::detail::project;
using Rings = std::vector<std::vector<Vec2>>;

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Guide {
  std::string what;
  Rings region;
  std::vector<Vec2> guide;
};

std::vector<Guide> guides() {
  const Rings rect{rect_ring(0, 0, 100, 60)};
  std::vector<Vec2> wave, coil, comb;
  for (int i = 0; i < 400; ++i) {
    const float f = static_cast<float>(i) / 399.0f;
    wave.push_back({-5.0f + 110.0f * f, 30.0f + 20.0f * std::sin(12.566371f * f)});
  }
  // A spiral of three turns: every point has parts of the guide near it
  // far apart along the guide.
  for (int i = 0; i < 300; ++i) {
    const float a = 18.849556f * static_cast<float>(i) / 299.0f;
    const float r = 4.0f + 8.0f * a / 6.2831853f;
    coil.push_back({50.0f + r * std::cos(a), 30.0f + r * std::sin(a)});
  }
  // Teeth 2 mm apart: the nearest segment changes sides and teeth between
  // points a step apart.
  for (int i = 0; i < 40; ++i) {
    comb.push_back({2.5f * static_cast<float>(i), i % 2 ? 55.0f : 5.0f});
  }
  return {
      {"wave of two periods", rect, wave},
      {"three-turn spiral", rect, coil},
      {"comb of narrow teeth", rect, comb},
      {"circle closing on itself", rect, evenly_sampled([] {
         std::vector<Vec2> c = regular_ring({50, 30}, 25, 24);
         c.push_back(c.front());
         return c;
       }())},
      {"two-node line", rect, {{-5, 20}, {105, 40}}},
  };
}

// Every point of a grid over the region and well beyond it, walked row by
// row as a level line's points are, against the same search over every
// segment (the guide's boxes taken away): the same offset and position to
// the bit, whether the search starts from the last point's segment, from
// none, or from a segment at the far end of the guide.
TEST(GuidedProjection, PassingOverFarSegmentsAndStartingNearTheLastAnswerChangeNothing) {
  for (const Guide& g : guides()) {
    const ExtendedGuide eg = extend(g.region, g.guide);
    ExtendedGuide plain = eg;
    plain.boxes.clear();
    plain.segment_boxes.clear();
    ASSERT_GE(eg.e.size(), 2u) << g.what;
    std::size_t walked = 0;
    std::size_t mismatches = 0;
    for (int j = -18; j <= 45; ++j) {
      for (int i = -25; i <= 70; ++i) {
        const Vec2 p{1.7f * static_cast<float>(i) + 0.013f * static_cast<float>(j), 1.7f * static_cast<float>(j)};
        const Projection want = project(plain, p);
        std::size_t far_end = eg.e.size() - 1, none = 0, past_end = eg.e.size() + 3;
        const Projection got[] = {project(eg, p, walked), project(eg, p, none), project(eg, p, far_end),
                                  project(eg, p, past_end), project(eg, p)};
        for (const Projection& q : got) {
          const bool same = bits(q.offset) == bits(want.offset) && bits(q.position) == bits(want.position);
          if (!same && ++mismatches <= 5)
            ADD_FAILURE() << g.what << " at " << p.x << ", " << p.y << ": " << q.offset << " / " << q.position
                          << " where every segment gives " << want.offset << " / " << want.position;
        }
      }
    }
    EXPECT_EQ(mismatches, 0u) << g.what;
  }
}

}  // namespace guided_projection
