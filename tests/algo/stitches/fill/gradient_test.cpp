// Gradient fills: stop choice with the row dither, fragments folded into
// their neighbours, bands in stop order, and the piece orientation.

#include <gtest/gtest.h>

#include <cmath>

#include "algo/stitches/fill/gradient.h"
#include "support/fill_helpers.h"

namespace {

using namespace fill_test;
using StitchRun = stitches::Run;
using stitches::RunKind;
using stitches::fill::RowFrame;
namespace gradient = stitches::fill::gradient;

// Linear along x over [0, 10], rows horizontal (normal along y, 1 mm apart).
RowFrame linear_frame() {
  RowFrame f;
  f.straight_rows = true;
  f.row_normal = {0, 1};
  f.direction = {1, 0};
  f.offset = 0.0f;
  f.extent = 10.0f;
  f.row_spacing = 1.0f;
  return f;
}

objects::FillGradient two_stops(float blend, float a = 0.0f, float b = 1.0f) {
  objects::FillGradient g;
  g.stops = {{a, {255, 0, 0}, std::nullopt}, {b, {0, 0, 255}, std::nullopt}};
  g.blend = blend;
  return g;
}

TEST(GradientFill, RowThresholds) {
  struct Case {
    std::int32_t row;
    float s;
  };
  for (const Case c : {Case{0, 0.309017f}, Case{1, 0.927051f}, Case{2, 0.545085f}, Case{-1, 0.690983f}})
    EXPECT_NEAR(gradient::row_threshold(c.row), c.s, 1e-5f) << c.row;
}

TEST(GradientFill, StopChoice) {
  const RowFrame f = linear_frame();
  struct Case {
    const char* what;
    std::vector<float> pos;
    float blend;
    Vec2 p;
    std::size_t stop;
  };
  // Row 0 has threshold 0.309, row 1 0.927.
  const Case cases[] = {
      {"at the middle, row 0 (s < 0.5) takes the later stop", {0, 1}, 1.0f, {5, 0}, 1},
      {"at the middle, row 1 (s > 0.5) keeps the earlier stop", {0, 1}, 1.0f, {5, 1}, 0},
      {"blend 0 below the middle", {0, 1}, 0.0f, {4.9f, 1}, 0},
      {"blend 0 above the middle", {0, 1}, 0.0f, {5.1f, 1}, 1},
      {"blend 0 exactly at the middle, row 0", {0, 1}, 0.0f, {5, 0}, 1},
      {"blend 0 exactly at the middle, row 1", {0, 1}, 0.0f, {5, 1}, 0},
      {"before the first stop", {0.2f, 1}, 1.0f, {1, 0}, 0},
      {"after the last stop", {0, 0.8f}, 1.0f, {9, 0}, 1},
      {"equal stops: at the edge the earlier of the two", {0, 0.5f, 0.5f, 1}, 1.0f, {5, 0}, 1},
      {"equal stops: above it the later", {0, 0.5f, 0.5f, 1}, 0.0f, {5.2f, 1}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(gradient::stop_of(c.p, c.pos, c.blend, f), c.stop) << c.what;
}

TEST(GradientFill, ShareOfTheSecondColourRisesAlongTheDirection) {
  const RowFrame f = linear_frame();
  const std::vector<float> pos{0, 1};
  float previous = -1.0f;
  for (int band = 0; band < 5; ++band) {
    int second = 0, total = 0;
    for (int row = -50; row < 50; ++row)
      for (int i = 0; i < 20; ++i) {
        const Vec2 p{2.0f * static_cast<float>(band) + 0.1f * static_cast<float>(i), static_cast<float>(row)};
        second += gradient::stop_of(p, pos, 1.0f, f) == 1 ? 1 : 0;
        ++total;
      }
    const float share = static_cast<float>(second) / static_cast<float>(total);
    EXPECT_GT(share, previous) << band;
    previous = share;
  }
}

TEST(GradientFill, OneStopLeavesRunsAlone) {
  std::vector<StitchRun> runs(1);
  runs[0].points = {{0, 0}, {5, 0}};
  runs[0].kind = RunKind::Running;
  objects::FillGradient g = two_stops(1.0f);
  g.stops.resize(1);
  EXPECT_EQ(gradient::gradient_fill(runs, g, linear_frame()), runs);
}

TEST(GradientFill, FragmentsFoldIntoNeighboursAndBandsComeInStopOrder) {
  // One row at y = 0 from x 0 to 10 in 0.1 mm steps, blend 0: red below 5,
  // blue above. A second run holds a single blue needle (x 6) between two
  // red stretches.
  StitchRun row;
  row.kind = RunKind::Fill;
  for (int i = 0; i <= 100; ++i) row.points.push_back({0.1f * static_cast<float>(i), 0});
  StitchRun lone;
  lone.kind = RunKind::Fill;
  lone.points = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 3}, {3, 3.2f}, {2, 3.2f}, {1, 3.2f}, {0, 3.2f}};
  const auto out = gradient::gradient_fill({row, lone}, two_stops(0.0f), linear_frame());
  ASSERT_FALSE(out.empty());
  std::uint64_t last = 0;
  for (const StitchRun& r : out) {
    ASSERT_TRUE(r.color_slot);
    EXPECT_GE(*r.color_slot, last);  // stop order
    last = *r.color_slot;
    EXPECT_EQ(r.kind, RunKind::Fill);
    EXPECT_FALSE(r.connected || r.stop_after);
    for (Vec2 p : r.points) {
      if (p.y > 2.0f) {
        EXPECT_EQ(*r.color_slot, 0u);  // the lone blue needle stayed red
      }
    }
  }
  // The two bands of the long row meet at a shared point.
  bool shared = false;
  for (const StitchRun& red : out)
    for (const StitchRun& blue : out)
      if (red.color_slot == 0u && blue.color_slot == 1u)
        for (Vec2 a : {red.points.front(), red.points.back()})
          for (Vec2 b : {blue.points.front(), blue.points.back()}) shared = shared || a == b;
  EXPECT_TRUE(shared);
}

TEST(GradientFill, UnusedStopKeepsLaterIndices) {
  // Needles only where u >= 0.6: the first stop is never chosen.
  StitchRun row;
  row.kind = RunKind::Fill;
  for (int i = 60; i <= 100; ++i) row.points.push_back({0.1f * static_cast<float>(i), 0});
  objects::FillGradient g;
  g.stops = {{0, {1, 1, 1}, std::nullopt}, {0.2f, {2, 2, 2}, std::nullopt}, {1, {3, 3, 3}, std::nullopt}};
  g.blend = 1.0f;
  const auto out = gradient::gradient_fill({row}, g, linear_frame());
  std::vector<std::uint64_t> slots;
  for (const StitchRun& r : out) slots.push_back(*r.color_slot);
  EXPECT_TRUE(std::find(slots.begin(), slots.end(), 0u) == slots.end());
  EXPECT_TRUE(std::find(slots.begin(), slots.end(), 2u) != slots.end());
}

TEST(GradientFill, OrientationPrefersFewLongLinks) {
  // Rows handed over all in one direction: reversing every second one turns
  // three long links into short ones. Of the two equal ways the one that
  // ends with the last row forward wins.
  std::vector<gradient::Piece> pieces;
  for (int i = 0; i < 4; ++i) pieces.push_back({{{0, static_cast<float>(i) * 0.4f}, {10, static_cast<float>(i) * 0.4f}}, false});
  EXPECT_EQ(gradient::orient_pieces(pieces), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(gradient::chain_pieces(pieces).size(), 1u);
  EXPECT_TRUE(gradient::orient_pieces({pieces[0]}) == std::vector<bool>{false});
}

TEST(GradientFill, RadialUsesRingsAsRows) {
  RowFrame f;
  f.straight_rows = false;
  f.direction = {0, 0};
  f.centre = {0, 0};
  f.offset = 0.0f;
  f.extent = 10.0f;
  f.row_spacing = 1.0f;
  // Points at the same distance share the row and so the same stop.
  const std::vector<float> pos{0, 1};
  for (float r : {2.5f, 5.0f, 7.5f}) {
    const auto a = gradient::stop_of({r, 0}, pos, 1.0f, f);
    EXPECT_EQ(gradient::stop_of({0, r}, pos, 1.0f, f), a);
    EXPECT_EQ(gradient::stop_of({-r * 0.6f, -r * 0.8f}, pos, 1.0f, f), a);
  }
}

}  // namespace
