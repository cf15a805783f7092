// The guided fill's guide lengthened past the shape: an end whose straight
// extension would run across the guide's own turns (the inner end of a
// spiral) is lengthened only as far as the turn it meets, so that the
// extended guide still crosses itself nowhere and the level lines along
// the extension do not cut through those round the turns; every other end
// is lengthened out of the shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"
#include "algo/stitches/fill/guided_prepare.h"
#include "support/fill_shapes.h"

namespace guided_prepare {

using namespace fill_test;
namespace d = stitches::fill::guided::detail;

constexpr float kTurn = 6.2831853f;

// `turns` turns about (50, 30) from radius 2 outward to 28, inner end first.
std::vector<Vec2> spiral(float turns) {
  std::vector<Vec2> g;
  for (int i = 0; i < 400; ++i) {
    const float t = static_cast<float>(i) / 399.0f;
    const float a = turns * kTurn * t;
    g.push_back({50.0f + (2.0f + 26.0f * t) * std::cos(a), 30.0f + (2.0f + 26.0f * t) * std::sin(a)});
  }
  return g;
}

// A trochoid along y = 30, looping `loops` times: it crosses itself.
std::vector<Vec2> trochoid(int loops) {
  std::vector<Vec2> g;
  for (int i = 0; i <= 400; ++i) {
    const float t = static_cast<float>(loops) * kTurn * static_cast<float>(i) / 400.0f;
    g.push_back({2.0f + 3.8f * t - 9.0f * std::sin(t), 30.0f - 9.0f * std::cos(t)});
  }
  return g;
}

std::vector<Vec2> reversed(std::vector<Vec2> g) {
  std::reverse(g.begin(), g.end());
  return g;
}

struct Case {
  std::string what;
  std::vector<Vec2> guide;
  bool front_out, back_out;  // each far end of the extended guide lies off the shape
  bool crosses;              // the extended guide crosses itself
};

TEST(GuidedPrepare, ExtensionsEndWhereTheyWouldCrossTheGuideAndOtherwiseLeaveTheShape) {
  const std::vector<Case> cases{
      {"4-turn spiral, inner end first", spiral(4.0f), false, true, false},
      {"the same, outer end first", reversed(spiral(4.0f)), true, false, false},
      {"2.5-turn spiral", spiral(2.5f), false, true, false},
      {"trochoid looping 4 times", trochoid(4), true, true, true},
      {"line across", {{10, 20}, {90, 40}}, true, true, false},
  };
  const std::vector<Vec2> rect = rect_ring(0, 0, 100, 60);
  auto off_shape = [](Vec2 p) { return p.x < 0.0f || p.x > 100.0f || p.y < 0.0f || p.y > 60.0f; };
  for (const Case& c : cases) {
    const auto region = d::prepare_region({rect}, objects::FillRule::EvenOdd);
    const d::ExtendedGuide eg = d::extend(region, c.guide);
    ASSERT_GE(eg.e.size(), 2u) << c.what;
    EXPECT_EQ(off_shape(eg.e.front()), c.front_out) << c.what;
    EXPECT_EQ(off_shape(eg.e.back()), c.back_out) << c.what;
    EXPECT_EQ(d::crosses_itself(eg.e), c.crosses) << c.what;
    // An end kept inside the shape still lies beyond the guide's own end,
    // on the turn it was stopped at.
    for (const bool front : {true, false}) {
      if ((front ? c.front_out : c.back_out)) continue;
      const Vec2 end = front ? eg.e.front() : eg.e.back();
      const Vec2 own = front ? c.guide.front() : c.guide.back();
      EXPECT_GT(::geom::distance(end, own), 1.0f) << c.what;
      float nearest = 1e9f;
      for (std::size_t i = 1; i < c.guide.size(); ++i)
        nearest = std::fmin(nearest, ::geom::distance(end, d::closest_on_segment(end, c.guide[i - 1], c.guide[i])));
      EXPECT_LT(nearest, 0.05f) << c.what;
    }
  }
}

}  // namespace guided_prepare
