/*
 * Checks resample_running, which places stitches along a path by arc length, and bean_repeat,
 * which sews the steps of a finished run several times. Many cases go through run_line on a
 * straight horizontal path, so a stitch's x is also its distance along the path and the spacing
 * can be read off directly. The remaining cases use curves, empty input and extreme or NaN
 * lengths, where repeatable output and termination matter more than exact positions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/stitch_helpers.h"
#include "algo/stitches/stroke.h"

using namespace stitches;
using stitches_test::line;

namespace {

std::vector<Stitch> run_line(float length, float spacing, float fraction = 0.0f,
                             std::uint32_t seed = 0x9E3779B9u) {
  const std::vector<CubicSegment> segs = {line({0, 0}, {length, 0})};
  return resample_running(arc_length_table(segs), segs, spacing, fraction, seed);
}

std::vector<float> running_xs(const std::vector<Stitch>& st) {
  std::vector<float> out;
  for (const Stitch& s : st) out.push_back(s.x);
  return out;
}

TEST(ResampleRunning, FixedSpacing) {
  struct Case { float length, spacing; std::vector<float> xs; };
  const std::vector<Case> cases = {
      {10, 3, {0, 3, 6, 9, 10}},
      {10, 2.5f, {0, 2.5f, 5, 7.5f, 10}},
      {9.03f, 3, {0, 3, 6, 9}},   // the end lies within 0.05 mm of the last stitch
      {9.06f, 3, {0, 3, 6, 9, 9.06f}},
      {0.04f, 3, {0}},            // a path shorter than 0.05 mm gives one stitch
      {1, 100, {0, 1}},
  };
  for (const Case& c : cases) {
    const auto xs = running_xs(run_line(c.length, c.spacing));
    ASSERT_EQ(xs.size(), c.xs.size()) << c.length << " at " << c.spacing;
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 2e-4f);
  }
}

TEST(ResampleRunning, SpacingClampsToATenth) {
  for (float spacing : {0.0f, -2.0f, 0.05f, NAN}) {
    const auto st = run_line(2, spacing);
    // 2 mm at the 0.1 mm floor is 20 steps, hence 21 stitches; one fewer is accepted to allow for
    // rounding in the summed steps.
    ASSERT_GE(st.size(), 20u) << spacing;
    ASSERT_LE(st.size(), 21u) << spacing;
    for (std::size_t i = 1; i < st.size(); ++i) {
      EXPECT_NEAR(st[i].x - st[i - 1].x, 0.1f, 0.051f);
    }
    EXPECT_NEAR(st.back().x, 2.0f, 1e-4f);
  }
}

TEST(ResampleRunning, JitterFromSeedOne) {
  EXPECT_EQ(xorshift32(1), 270369u);
  // The expected gap follows from the first draw: u = 270369 / 2^32 = 0.000063, and 2 * (1 + 0.5 *
  // (2u - 1)) = 1.0001259.
  const auto st = run_line(20, 2, 0.5f, 1);
  ASSERT_GE(st.size(), 2u);
  EXPECT_NEAR(st[1].x - st[0].x, 1.0001259f, 2e-5f);
}

TEST(ResampleRunning, JitterRules) {
  // Tiny fractions draw nothing.
  EXPECT_EQ(run_line(30, 2, 0.000001f, 5), run_line(30, 2, 0.0f, 5));
  EXPECT_EQ(run_line(30, 2, NAN, 5), run_line(30, 2, 0.0f, 5));
  // Seed 0 behaves as seed 1.
  EXPECT_EQ(run_line(30, 2, 0.4f, 0), run_line(30, 2, 0.4f, 1));
  EXPECT_NE(run_line(30, 2, 0.4f, 2), run_line(30, 2, 0.4f, 1));
  // Every advance is at least 0.1 mm, however wild the fraction.
  for (float fraction : {0.9f, 5.0f, 1e6f}) {
    const auto st = run_line(30, 2, fraction, 77);
    // The last gap is left out: the final stitch sits on the path's end, which may be less than
    // 0.1 mm from the stitch before it.
    for (std::size_t i = 1; i + 1 < st.size(); ++i) {
      EXPECT_GE(st[i].x - st[i - 1].x, 0.1f - 1e-4f) << fraction;
    }
    EXPECT_NEAR(st.back().x, 30.0f, 1e-3f);
  }
}

TEST(ResampleRunning, SameInputSameBytes) {
  const std::vector<CubicSegment> segs = {{{0, 0}, {10, 20}, {30, -20}, {40, 5}},
                                          {{40, 5}, {45, 10}, {50, 0}, {60, 3}}};
  const ArcTable table = arc_length_table(segs);
  const auto a = resample_running(table, segs, 1.7f, 0.3f, 12345);
  // A freshly built table must give the same result as the reused one, so building the table has
  // to be repeatable too.
  const auto b = resample_running(arc_length_table(segs), segs, 1.7f, 0.3f, 12345);
  EXPECT_TRUE(stitches_test::same_bits(a, b));
  for (const Stitch& s : a) {
    EXPECT_FALSE(s.jump || s.travel || s.stop);
  }
}

TEST(ResampleRunning, HostileInputFinishes) {
  EXPECT_TRUE(resample_running({}, {}, 1, 0, 1).empty());
  // A path so long that 0.1 mm steps vanish in single precision.
  const auto huge = run_line(3e38f, 0.1f);
  EXPECT_LE(huge.size(), 1000001u);
  // The result is not inspected, since a NaN length has no meaningful stitches; the call only has
  // to return.
  const std::vector<CubicSegment> nan_seg = {line({0, 0}, {NAN, 0})};
  (void)resample_running(arc_length_table(nan_seg), nan_seg, 1, 0.5f, 1);
}

TEST(BeanRepeat, Sequences) {
  const std::vector<Stitch> three = {{0, 0, true}, {1, 0, false, true}, {2, 0, false, false, true}};
  struct Case { std::uint8_t n; std::vector<float> xs; };
  // Each step p to q is written as the pair p, q, n times over, and the last point closes the
  // list; 0 is a plain copy.
  const std::vector<Case> cases = {
      {0, {0, 1, 2}},
      {1, {0, 1, 1, 2, 2}},
      {2, {0, 1, 0, 1, 1, 2, 1, 2, 2}},
      {3, {0, 1, 0, 1, 0, 1, 1, 2, 1, 2, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    const auto out = bean_repeat(three, c.n);
    EXPECT_EQ(running_xs(out), c.xs) << int(c.n);
    // Each input stitch carries a different flag, so this shows that all three are cleared, even
    // for n = 0.
    for (const Stitch& s : out) EXPECT_FALSE(s.jump || s.travel || s.stop);
  }
  EXPECT_TRUE(bean_repeat({}, 3).empty());
  EXPECT_EQ(bean_repeat({{4, 4}}, 3).size(), 1u);
  // Repeat counts above 64 sew as 64.
  EXPECT_EQ(bean_repeat(three, 255).size(), bean_repeat(three, 64).size());
  // Two steps of 64 pairs plus the closing point: 2 * 128 + 1 = 257.
  EXPECT_EQ(bean_repeat(three, 64).size(), 2u * (2u * 64u) + 1u);
}

}  // namespace
