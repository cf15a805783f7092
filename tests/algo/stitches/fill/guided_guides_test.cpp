// Guided fills under the odd guides users draw and fuzzing finds: a fine
// zigzag, a jittery many-node wave, a spiral, a trochoid that crosses
// itself, a circle beside the shape, and plain waves over shapes full of
// holes or a narrow bent band.
// Each is measured as an embroiderer would look at it: no needle in a hole
// or off the region, no row crossing a row, the region covered, no bare
// patch, and no travel lying on sewn rows away from the outline.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"
#include "support/guided_measure.h"
#include "support/travel_measure.h"

namespace guided_guides {

using namespace fill_test;
using objects::FillAlgorithm;
using objects::FillRule;
using Rings = std::vector<std::vector<Vec2>>;

constexpr float kTurn = 6.2831853f;

// A zigzag along y = 30 from x = -5 to 105: `nodes` corners `period` apart
// in pairs, `amplitude` either side.
std::vector<Vec2> zigzag(int nodes, float period, float amplitude) {
  std::vector<Vec2> g;
  for (int i = 0; i < nodes; ++i)
    g.push_back({-5.0f + 0.5f * period * static_cast<float>(i), 30.0f + (i % 2 == 0 ? amplitude : -amplitude)});
  return g;
}

// One sine period across the 100 mm rectangle and 5 mm past each side,
// each node moved up or down by up to `jitter` (a fixed sequence).
std::vector<Vec2> wave(float amplitude, int nodes, float jitter = 0.0f) {
  std::vector<Vec2> g;
  std::uint32_t state = 12345u;
  for (int i = 0; i < nodes; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(nodes - 1);
    state = state * 1664525u + 1013904223u;
    const float r = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    g.push_back({-5.0f + 110.0f * f, 30.0f + amplitude * std::sin(kTurn * f) + jitter * r});
  }
  return g;
}

// An @: a band round a ring, joined by a bar, its rings wound so that the
// overlaps count once (non-zero).
Rings at_sign() {
  const Vec2 c{50, 30};
  Rings r{circle(c, 28, 144, false), circle(c, 22, 144, true), circle(c, 11, 96, false), circle(c, 5, 64, true)};
  r.push_back({{60, 27}, {74, 27}, {74, 31}, {60, 31}});
  return r;
}

struct Case {
  std::string what;
  Rings rings;
  std::vector<Vec2> guide;  // as the editor samples it
  FillRule rule = FillRule::EvenOdd;
  float covered = 0.97f;  // share of the region within 0.3 mm of thread
  objects::style::Parallel style = fine_parallel();
};

// The cases whose fills meet every bound below, or (`met` false) those
// that do not yet (none at present).
std::vector<Case> cases(bool met) {
  const std::vector<Vec2> rect = rect_ring(0, 0, 100, 60);
  std::vector<Vec2> spiral;
  for (int i = 0; i < 400; ++i) {
    const float t = static_cast<float>(i) / 399.0f;
    const float a = 4.0f * kTurn * t;
    spiral.push_back({50.0f + (2.0f + 26.0f * t) * std::cos(a), 30.0f + (2.0f + 26.0f * t) * std::sin(a)});
  }
  // A trochoid: a point on a wheel rolling along y = 30, looping 4 times.
  std::vector<Vec2> trochoid;
  for (int i = 0; i <= 400; ++i) {
    const float t = 4.0f * kTurn * static_cast<float>(i) / 400.0f;
    trochoid.push_back({2.0f + 3.8f * t - 9.0f * std::sin(t), 30.0f - 9.0f * std::cos(t)});
  }
  // Three round holes of radius r across the middle.
  auto three_holes = [&](float r) {
    return Rings{rect, circle({25, 30}, r, 64, true), circle({50, 30}, r, 64, true), circle({75, 30}, r, 64, true)};
  };
  Rings six_squares{rect};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      const float x = 15.0f + 30.0f * static_cast<float>(i), y = 12.0f + 26.0f * static_cast<float>(j);
      six_squares.push_back({{x, y}, {x, y + 10}, {x + 10, y + 10}, {x + 10, y}});
    }
  constexpr float kBandRadius = 90.0f / (2.0f * 4.712389f);
  const Vec2 band_centre{12.0f, 22.0f};
  // Rows 0.155 mm apart, long stitches and short links, as in a fuzzed design.
  objects::style::Parallel loops_style = fine_parallel();
  loops_style.spacing_mm = 0.155f;
  loops_style.stitch_mm = 5.3f;
  loops_style.max_stitch_mm = 9.0f;
  loops_style.max_link_mm = 0.55f;
  loops_style.stagger_fraction = 0.0f;
  loops_style.stagger_repeats = 0;
  // Two legs of a guide wound round, 1.5 mm apart, both running right:
  // the upper one's corner bulges 0.7 mm away, the lower one dips `dip`
  // at x = `at` over `half` either side.
  auto wound_guide = [](float dip, float half, float at) {
    return evenly_sampled({{-10.0f, 1.5f}, {-1.0f, 1.5f}, {0.0f, 2.2f}, {1.0f, 1.5f}, {10.0f, 1.5f}, {10.0f, -5.0f},
                           {-8.0f, -5.0f}, {-8.0f, 0.0f}, {at - half, 0.0f}, {at, -dip}, {at + half, 0.0f}, {8.0f, 0.0f}});
  };
  // A closed guide: a circle round (50, 30) from its point at angle 0,
  // drawn back to where it began.
  std::vector<Vec2> round_guide = circle({50, 30}, 10, 96, false);
  round_guide.push_back(round_guide.front());
  if (!met) return {};
  return {
      // Far from the zigzag the rows run straight across, each one piece
      // however often the nearest corner of the zigzag changes along it.
      {"zigzag, 221 nodes 1 mm apart, 1.5 mm either side", {rect}, evenly_sampled(zigzag(221, 1.0f, 1.5f))},
      {"the letter @ under that zigzag", at_sign(), evenly_sampled(zigzag(221, 1.0f, 1.5f)), FillRule::NonZero},
      // Rows beside the zigzag run out along its ridges and back: travel
      // along such a row leaves the spur out, whose tip lies on the row
      // beyond, sewn already. Holes a little smaller or larger, the zigzag
      // a little finer or deeper or shallower, sew as well.
      {"3 holes under a 2 mm zigzag", three_holes(8), evenly_sampled(zigzag(111, 2.0f, 1.5f))},
      {"3 holes of radius 7 under it", three_holes(7), evenly_sampled(zigzag(111, 2.0f, 1.5f))},
      {"3 holes of radius 9 under it", three_holes(9), evenly_sampled(zigzag(111, 2.0f, 1.5f))},
      {"3 holes under a 1.8 mm zigzag", three_holes(8), evenly_sampled(zigzag(124, 1.8f, 1.5f))},
      {"3 holes under a 2 mm zigzag 1.2 mm either side", three_holes(8), evenly_sampled(zigzag(111, 2.0f, 1.2f))},
      {"3 holes under a 2 mm zigzag 2 mm either side", three_holes(8), evenly_sampled(zigzag(111, 2.0f, 2.0f))},
      {"1,000-node wave, 0.2 mm jitter", {rect}, evenly_sampled(wave(9.0f, 1000, 0.2f))},
      // Between the turns the rows either side of the ridge break into
      // loops a spacing or two long, sewn in passing by the row beside them.
      {"4-turn spiral", {rect}, evenly_sampled(spiral)},
      // Between two legs of a guide wound round (one with a corner bulging
      // away, the other dipping a little) fine rows close into two loops
      // round the widest point, one inside the other: the inner one is
      // sewn in passing from the outer, not reached over the outer's rows
      // once all round them is sewn.
      {"loop within a loop between two legs of a wound guide", {rect_ring(-6, -2, 6, 4)}, wound_guide(0.3f, 0.8f, 0.3f),
       FillRule::EvenOdd, 0.97f, loops_style},
      // Deeper, the outer loop is 4.6 mm round, 30 spacings of its rows.
      {"a longer loop round a loop there", {rect_ring(-6, -2, 6, 4)}, wound_guide(0.5f, 1.0f, 0.5f),
       FillRule::EvenOdd, 0.97f, loops_style},
      // Slivers where a row peaks just above a hole's edge are sewn before
      // the rows round them shut them in.
      {"6 square holes under a plain wave", six_squares, evenly_sampled(wave(9.0f, 21))},
      {"S band 90 x 4 under its middle", {s_band(band_centre, kBandRadius, 4.0f)},
       evenly_sampled(s_centre_line(band_centre, kBandRadius, 50)), FillRule::EvenOdd, 0.98f},
      // Under the arch between two of the trochoid's loops the rings end in
      // tips along a ridge, and the innermost ring stops 4 mm short of the
      // tip of the ring round it: it is sewn in passing from that ring, not
      // left by travel starting on it.
      {"12 x 14 mm under the trochoid's arch between two loops", {rect_ring(32, 22, 44, 36)}, evenly_sampled(trochoid)},
      // Nests of rings inside the loops and under the arches that no row
      // end lies beside are sewn in passing by the row round them, which
      // steps onto the outermost ring and back, not left by travel
      // starting on the ring just sewn.
      {"30 x 40 mm round a loop of the trochoid and the arches beside it", {rect_ring(60, 10, 90, 50)},
       evenly_sampled(trochoid)},
      {"trochoid crossing itself 4 times", {rect}, evenly_sampled(trochoid)},
      // Beside a closed guide the rows are arcs round it, each parted where
      // its position along the guide starts again (level with the guide's
      // first point, well inside the shape): each arc is sewn whole, not
      // as two pieces whose ends inside the shape are left or reached by
      // travel beside the other's sewn end.
      {"20 x 30 mm beside a closed guide, across its seam", {rect_ring(64, 15, 84, 45)}, evenly_sampled(round_guide)},
  };
}

void expect_sewn_well(const std::vector<Case>& all) {
  for (const Case& c : all) {
    const auto st = stitches::fill::fill_region(c.rings, FillAlgorithm{c.style}, std::nullopt, std::nullopt,
                                                &c.guide, 7, c.rule, {});
    ASSERT_FALSE(st.empty()) << c.what;
    const Measured m = measure_fill(c.rings, c.rule, st);
    EXPECT_EQ(m.outside, 0u) << c.what;
    EXPECT_EQ(m.crossings, 0u) << c.what;
    EXPECT_GE(m.covered, c.covered) << c.what;
    EXPECT_LE(m.largest_bare, 1.0f) << c.what;
    const TravelMeasure t = measure_travel(c.rings, c.rule, st, c.style.spacing_mm, 0.0f);
    EXPECT_EQ(t.exposed_mm, 0.0f) << c.what << ": near " << t.worst.x << ", " << t.worst.y << " of " << t.travel_mm
                                  << " mm of travel";
  }
}

TEST(GuidedGuides, OddGuidesSewTheRegionWithoutCrossingsOrShowingTravel) { expect_sewn_well(cases(true)); }

// Run with --gtest_also_run_disabled_tests to see how far the others are.
TEST(GuidedGuides, DISABLED_OddGuidesNotYetSewnWithinTheBounds) { expect_sewn_well(cases(false)); }

}  // namespace guided_guides
