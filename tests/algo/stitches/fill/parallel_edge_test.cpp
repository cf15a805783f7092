// Parallel fill edge cases: the stitch length from its limits, the random
// state of a row, block order around a hole with and without hints.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "support/fill_helpers.h"
#include "algo/stitches/fill/parallel.h"

namespace {

using namespace fill_test;
using stitches::fill::parallel::parallel_fill;
using stitches::fill::parallel::ParallelSettings;
using Rings = std::vector<std::vector<Vec2>>;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

ParallelSettings plain(float spacing, float stitch) {
  ParallelSettings s;
  s.spacing_mm = spacing;
  s.stitch_mm = stitch;
  s.stagger_repeats = 0;
  s.max_link_mm = 2.0f;
  return s;
}

using stitches_test::all_finite;

// The first needle of the first row of a 10 x 10 square is one stitch length
// from the row start: the length comes from the stitch length, capped by the
// maximum and at least 0.1; a length that is not a number takes the limit.
TEST(ParallelFillLength, StitchLengthFromItsLimits) {
  struct Case {
    float stitch;
    std::optional<float> max;
    float first_needle;
  };
  const Case cases[] = {
      {3.0f, std::nullopt, 3.0f},
      {3.0f, 2.0f, 2.0f},
      {2.0f, 3.0f, 2.0f},
      {kNan, 2.5f, 2.5f},  // not a number: the maximum
      {kNan, std::nullopt, 0.1f},
      {0.05f, std::nullopt, 0.1f},
      {-4.0f, 2.5f, 0.1f},
      {kInf, 4.0f, 4.0f},
      {3.0f, kNan, 3.0f},  // a maximum that is not a number caps nothing
  };
  const Rings sq{rect_ring(0, 0, 10, 10)};
  for (const Case& c : cases) {
    ParallelSettings s = plain(1.0f, c.stitch);
    s.max_stitch_mm = c.max;
    const auto st = parallel_fill(sq, s);
    ASSERT_GE(st.size(), 2u) << c.stitch;
    EXPECT_NEAR(st[1].x, c.first_needle, 1e-5f) << c.stitch << " max " << c.max.value_or(-1);
    EXPECT_NEAR(st[1].y, 0.5f, 1e-6f);
  }
}

// A row at v = 0 with seed 0 starts its random state at 0, which xorshift
// would never leave; it is replaced by 1, so the steps vary.
TEST(ParallelFillRandom, ZeroStateIsReplacedByOne) {
  const Rings strip{rect_ring(0, -0.5f, 20, 1.5f)};
  ParallelSettings s = plain(1.0f, 3.0f);
  s.random_fraction = 0.2f;
  s.seed = 0;
  const auto st = parallel_fill(strip, s);
  ASSERT_GE(st.size(), 6u);
  EXPECT_EQ(st[0].y, 0.0f);
  // Steps after the first needle from the draws of state 1:
  // 2.40008, 2.41890, 3.13968.
  const float want[] = {0.0f, 3.0f, 5.40008f, 7.81897f, 10.95866f};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(st[i].x, want[i], 2e-4f) << i;
}

// Inverse of one xorshift32 step.
std::uint32_t unshift(std::uint32_t y) {
  auto undo_left = [](std::uint32_t v, int k) {
    std::uint32_t x = v;
    for (int i = 0; i < 32 / k + 1; ++i) x = v ^ (x << k);
    return x;
  };
  auto undo_right = [](std::uint32_t v, int k) {
    std::uint32_t x = v;
    for (int i = 0; i < 32 / k + 1; ++i) x = v ^ (x >> k);
    return x;
  };
  return undo_left(undo_right(undo_left(y, 5), 17), 13);
}

// An unbounded variation whose draw lands exactly on the middle gives
// infinity times zero: the step takes the smallest length instead of
// sending the needle to a position that is not a number.
TEST(ParallelFillRandom, InfiniteVariationKeepsNeedlesFinite) {
  const Rings strip{rect_ring(0, -0.5f, 20, 1.5f)};
  ParallelSettings s = plain(1.0f, 3.0f);
  s.random_fraction = kInf;
  // Row 0 lies at v = 0: its state is the seed, whose first draw is 2^31.
  s.seed = unshift(0x80000000u);
  const auto st = parallel_fill(strip, s);
  ASSERT_GE(st.size(), 3u);
  EXPECT_TRUE(all_finite(st));
  EXPECT_NEAR(st[1].x, 3.0f, 1e-6f);
  EXPECT_NEAR(st[2].x, 3.1f, 1e-5f);
}

// Row entries in sewing order: the first stitch of each new row.
std::vector<Vec2> row_entries(const std::vector<Stitch>& st) {
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < st.size(); ++i) {
    if (st[i].travel) continue;
    if (out.empty() || std::fabs(st[i].y - out.back().y) > 1e-4f) out.push_back(pos(st[i]));
  }
  return out;
}

// A 10 x 10 square with a 2 x 2 hole in the middle, its blocks toured: the
// lower part, the right side upwards, then the upper part from its top row
// down (the needle travels up under its rows still to come), so that it
// ends beside the left side, sewn last downwards. Sewing the upper part
// upwards would leave the left side behind sewn rows. The lower part's
// first row is entered at its right end, so that its last row ends beside
// the right side: entered at the left, it ended 6 mm away, a link to travel.
TEST(ParallelFillBlocks, SquareWithHoleSewsBlocksInAPlannedTour) {
  const Rings shape{rect_ring(0, 0, 10, 10), rect_ring(4, 4, 6, 6)};
  const auto st = parallel_fill(shape, plain(1.0f, 3.0f));
  const std::vector<Vec2> want{{10, 0.5f}, {0, 1.5f}, {10, 2.5f}, {0, 3.5f}, {10, 4.5f}, {6, 5.5f},
                               {0, 9.5f}, {10, 8.5f}, {0, 7.5f}, {10, 6.5f}, {0, 5.5f}, {4, 4.5f}};
  const auto got = row_entries(st);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << "row " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << "row " << i;
  }
  // The top row lies 7 mm away along no short way: it is reached by travel
  // through the shape, not by a jump; only the first stitch jumps.
  EXPECT_EQ(jump_count(st), 1u);
  EXPECT_TRUE(std::any_of(st.begin(), st.end(), [](const Stitch& p) { return p.travel; }));
}

// Hints on the same shape decide the first block, the last block and the
// side from which the last block is entered.
TEST(ParallelFillBlocks, HintsChooseTheFirstAndLastRows) {
  const Rings shape{rect_ring(0, 0, 10, 10), rect_ring(4, 4, 6, 6)};
  struct Case {
    const char* what;
    std::optional<Vec2> start, end;
    Vec2 first, last;
  };
  const Case cases[] = {
      {"no hints", std::nullopt, std::nullopt, {10, 0.5f}, {0, 4.5f}},
      // The end lies in the left side block: that block is kept for last and
      // sewn downwards so that it finishes at (0, 4.5), nearest the end.
      {"end in another block", std::nullopt, Vec2{1, 5}, {0, 0.5f}, {0, 4.5f}},
      // Start and end both in the lower part: the last block chosen is the
      // right side, entered so that its final exit is nearest the end.
      {"end in the start block", Vec2{0.2f, 0.4f}, Vec2{9.8f, 0.6f}, {0, 0.5f}, {10, 4.5f}},
      // The start in the upper part, entered at the end nearer the start;
      // the lower part is reached under its own rows, not along the bottom
      // edge under rows already sewn, and the fill ends beside the hole.
      {"start above", Vec2{9.5f, 9.6f}, std::nullopt, {10, 9.5f}, {0, 5.5f}},
  };
  for (const Case& c : cases) {
    ParallelSettings s = plain(1.0f, 3.0f);
    s.hints.start = c.start;
    s.hints.end = c.end;
    const auto st = parallel_fill(shape, s);
    ASSERT_FALSE(st.empty()) << c.what;
    EXPECT_TRUE(st.front().jump) << c.what;
    EXPECT_NEAR(st.front().x, c.first.x, 1e-4f) << c.what;
    EXPECT_NEAR(st.front().y, c.first.y, 1e-4f) << c.what;
    EXPECT_NEAR(st.back().x, c.last.x, 1e-4f) << c.what;
    EXPECT_NEAR(st.back().y, c.last.y, 1e-4f) << c.what;
    // Every row of every block is sewn once.
    EXPECT_EQ(row_entries(st).size(), 12u) << c.what;
  }
}


// Needles from a pattern along one row (a strip one row high, entered at
// u = 0): positions closer than the minimum to the last kept one are
// dropped, a short last stitch is merged into the row end, and pattern gaps
// longer than the maximum are split evenly.
TEST(ParallelFillPattern, MinimumAndMaximumStitchWithAPattern) {
  struct Case {
    const char* what;
    float length;
    std::vector<float> row;
    float width;
    std::optional<float> min, max;
    std::vector<float> want;  // u of every stitch, the entry jump first
  };
  const Case cases[] = {
      {"no limits", 10.0f, {0.5f, 1.4f, 3.0f}, 4.0f, std::nullopt, std::nullopt,
       {0, 0.5f, 1.4f, 3, 4.5f, 5.4f, 7, 8.5f, 9.4f, 10}},
      {"minimum drops close needles", 10.0f, {0.5f, 1.4f, 3.0f}, 4.0f, 1.0f, std::nullopt,
       {0, 1.4f, 3, 4.5f, 7, 8.5f, 10}},
      {"short end merged", 9.0f, {0.5f, 1.4f, 3.0f}, 4.0f, 1.0f, std::nullopt, {0, 1.4f, 3, 4.5f, 7, 9}},
      {"long gaps split", 10.0f, {0.0f}, 4.0f, std::nullopt, 1.5f,
       {0, 4.0f / 3, 8.0f / 3, 4, 16.0f / 3, 20.0f / 3, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    ParallelSettings s = plain(1.0f, 3.0f);
    objects::TatamiPattern p;
    p.width = c.width;
    p.rows = {c.row};
    s.pattern = p;
    s.min_stitch_mm = c.min;
    s.max_stitch_mm = c.max;
    const auto st = parallel_fill({rect_ring(0, 0, c.length, 1)}, s);
    ASSERT_EQ(st.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < st.size(); ++i) {
      EXPECT_NEAR(st[i].x, c.want[i], 1e-5f) << c.what << " stitch " << i;
      EXPECT_EQ(st[i].jump, i == 0) << c.what << " stitch " << i;
    }
  }
}

}  // namespace
