// A guided fill over a star of spikes narrower than a row spacing: the rows
// cross most spikes at a slant, cutting a sliver from each, and the slivers
// of neighbouring rows lie one after another along a spike without
// overlapping along the guide. Sewn as blocks of their own, one sliver
// each, every link between them was refused as too long for a link
// between blocks, and the needle travelled along the outline down one
// spike to the core and up the next: several times as much travel as rows.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided.h"
#include "support/fill_helpers.h"
#include "support/guided_measure.h"
#include "support/travel_measure.h"

namespace guided_spikes {

using namespace fill_test;
using Rings = std::vector<std::vector<Vec2>>;

constexpr float kTurn = 6.2831853f;

// A core of radius `core` with `count` spikes out to radius `tip`, each
// `base` mm wide where it leaves the core, turned by `turn` radians.
std::vector<Vec2> star(int count, float core, float tip, float base, float turn) {
  std::vector<Vec2> ring;
  for (int i = 0; i < count; ++i) {
    const float a = turn + kTurn * static_cast<float>(i) / static_cast<float>(count);
    const float half = 0.5f * base / core;
    ring.push_back({core * std::cos(a - half), core * std::sin(a - half)});
    ring.push_back({tip * std::cos(a), tip * std::sin(a)});
    ring.push_back({core * std::cos(a + half), core * std::sin(a + half)});
  }
  return ring;
}

// The length of the top stitches: neither travel nor a jump, nor leading to one.
float sewn_length(const std::vector<Stitch>& st) {
  float len = 0.0f;
  for (std::size_t i = 1; i < st.size(); ++i)
    if (!st[i].jump && !st[i].travel && !st[i - 1].travel) len += dist(pos(st[i - 1]), pos(st[i]));
  return len;
}

TEST(GuidedSpikes, SliversOfOneSpikeAreSewnUpOneRowAndDownTheNext) {
  struct Case {
    std::string what;
    std::vector<Vec2> guide;
  };
  const std::vector<Case> cases = {
      {"a straight guide across the star", {{-30.0f, 0.7f}, {30.0f, -0.4f}}},
      {"a straight guide across the star at a slant", {{-30.0f, -8.0f}, {30.0f, 9.0f}}},
  };
  const Rings rings = {star(36, 6.0f, 18.0f, 0.35f, 0.1f)};
  stitches::fill::guided::GuidedSettings s;
  s.spacing_mm = 0.62f;
  s.stitch_mm = 3.0f;
  s.max_link_mm = 6.0f;
  s.fill_rule = objects::FillRule::NonZero;
  for (const Case& c : cases) {
    const std::vector<Stitch> st = stitches::fill::guided::guided_fill(rings, c.guide, s);
    ASSERT_FALSE(st.empty()) << c.what;
    const Measured m = measure_fill(rings, s.fill_rule, st);
    EXPECT_EQ(m.outside, 0u) << c.what;
    const TravelMeasure t = measure_travel(rings, s.fill_rule, st, s.spacing_mm, 0.0f);
    const float rows = sewn_length(st);
    EXPECT_LT(t.travel_mm, 2.0f * rows) << c.what << ": " << t.travel_mm << " mm of travel, " << rows << " mm of rows";
    EXPECT_LT(t.exposed_mm, 0.5f) << c.what << " near " << t.worst.x << ", " << t.worst.y;
  }
}

}  // namespace guided_spikes
