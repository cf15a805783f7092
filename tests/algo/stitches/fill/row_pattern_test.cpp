// Row patterns: scaling, repeating, stagger and tiled offsets.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "algo/stitches/row_pattern.h"

namespace {

using objects::TatamiPattern;
using stitches::pattern_row_offsets;
using stitches::repeat_pattern_rows;
using stitches::scale_row_pattern;
using stitches::stagger_pattern;

// Stores rows, width and name exactly as given. Nothing is sorted, wrapped or widened here, so a
// test can hand over rows that are out of order, outside the period or empty.
TatamiPattern make(std::vector<std::vector<float>> rows, float width, std::string name = "p") {
  TatamiPattern p;
  p.name = std::move(name);
  p.rows = std::move(rows);
  p.width = width;
  return p;
}

TEST(ScaleRowPattern, ScaleOfOneKeepsTheStoredPatternEvenWhenNotNormal) {
  const TatamiPattern raw = make({{3.0f, 1.0f, 7.5f}, {}}, 4.0f);
  // Normalising would change this input: 7.5 lies outside the period of 4 and would wrap to 3.5,
  // and the first row would be sorted. Exact equality shows that step is skipped.
  EXPECT_EQ(scale_row_pattern(raw, 1.0f), raw);
  // A scale within about 5e-7 of one takes the same path, so rounding noise in a stored scale does
  // not rewrite the pattern.
  EXPECT_EQ(scale_row_pattern(raw, 1.0000005f), raw);
}

TEST(ScaleRowPattern, OtherScalesMultiplyAndNormalise) {
  const TatamiPattern p = make({{0.0f, 2.0f}, {1.0f}}, 4.0f, "brick");
  const TatamiPattern s = scale_row_pattern(p, 1.5f);
  EXPECT_EQ(s.name, "brick");
  EXPECT_FLOAT_EQ(s.width, 6.0f);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0], (std::vector<float>{0.0f, 3.0f}));
  EXPECT_EQ(s.rows[1], (std::vector<float>{1.5f}));
  // Offsets outside the period are wrapped and sorted by the normalisation.
  const TatamiPattern w = scale_row_pattern(make({{5.0f, 2.0f}}, 4.0f), 2.0f);
  // Doubling gives 10 and 4 in a period of 8; 10 wraps to 2 and then sorts ahead of 4.
  EXPECT_EQ(w.rows[0], (std::vector<float>{2.0f, 4.0f}));
  // Offsets that land on the same position keep one.
  EXPECT_EQ(scale_row_pattern(make({{5.0f, 1.0f}}, 4.0f), 2.0f).rows[0], (std::vector<float>{2.0f}));
}

TEST(ScaleRowPattern, ScalesBelowTheMinimumBehaveAsOneTenth) {
  const TatamiPattern p = make({{0.0f, 2.0f}}, 4.0f);
  // NaN compares false with every number, so it needs its own case to show that it ends at the
  // minimum too.
  for (float sc : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 0.1f}) {
    const TatamiPattern s = scale_row_pattern(p, sc);
    EXPECT_FLOAT_EQ(s.width, 0.4f) << sc;
    // At one tenth the offsets are 0 and 0.2 in a period of 0.4, still far enough apart not to
    // merge.
    EXPECT_EQ(s.rows[0].size(), 2u) << sc;
  }
  // A tiny pattern is normalised to the smallest width.
  EXPECT_FLOAT_EQ(scale_row_pattern(make({{0.0f}}, 1.0f), 0.1f).width, 0.2f);
}

TEST(RepeatPatternRows, RepeatsEachRowInPlace) {
  const TatamiPattern p = make({{0.0f}, {1.0f}}, 2.0f);
  const TatamiPattern r = repeat_pattern_rows(p, 3);
  ASSERT_EQ(r.rows.size(), 6u);
  const std::vector<float> a{0.0f}, b{1.0f};
  EXPECT_EQ(r.rows, (std::vector<std::vector<float>>{a, a, a, b, b, b}));
  EXPECT_EQ(repeat_pattern_rows(p, 0), p);
  EXPECT_EQ(repeat_pattern_rows(p, 1), p);
  // Two rows times 25 would be 50. The result stops at 40, twenty copies of each row, and the next
  // count would otherwise ask for eight billion rows.
  EXPECT_EQ(repeat_pattern_rows(p, 25).rows.size(), 40u);
  EXPECT_EQ(repeat_pattern_rows(p, 4000000000u).rows.size(), 40u);
  EXPECT_TRUE(repeat_pattern_rows(make({}, 2.0f), 5).rows.empty());
}

struct StaggerCase {
  float len, fraction;
  std::uint32_t repeats;
  std::vector<float> rows;
  float width;
  const char* name;
};

TEST(StaggerPattern, RowsWidthAndName) {
  // Row i is shifted by i * len * fraction, wrapped into one period. With 4 and 0.5 the third row
  // reaches 4 and wraps to 0; with -0.25 the second row is at -1 and wraps to 3. A repeat count of
  // 0 still gives one row, and lengths under 0.2 or NaN become 0.2.
  const StaggerCase cases[] = {
      {4.0f, 0.5f, 3, {0.0f, 2.0f, 0.0f}, 4.0f, "Brick 4.0 mm"},
      {4.0f, 0.25f, 4, {0.0f, 1.0f, 2.0f, 3.0f}, 4.0f, "Brick 4.0 mm"},
      {4.0f, -0.25f, 2, {0.0f, 3.0f}, 4.0f, "Brick 4.0 mm"},
      {3.0f, 0.5f, 0, {0.0f}, 3.0f, "Brick 3.0 mm"},
      {0.1f, 0.5f, 1, {0.0f}, 0.2f, "Brick 0.2 mm"},
      {std::numeric_limits<float>::quiet_NaN(), 0.5f, 1, {0.0f}, 0.2f, "Brick 0.2 mm"},
      {0.25f, 0.0f, 1, {0.0f}, 0.25f, "Brick 0.2 mm"},  // one decimal, ties to even
      {0.35f, 0.0f, 1, {0.0f}, 0.35f, "Brick 0.3 mm"},  // 0.35f lies below 0.35
  };
  for (const StaggerCase& c : cases) {
    const TatamiPattern p = stagger_pattern(c.len, c.fraction, c.repeats);
    ASSERT_EQ(p.rows.size(), c.rows.size()) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      ASSERT_EQ(p.rows[i].size(), 1u);
      EXPECT_FLOAT_EQ(p.rows[i][0], c.rows[i]) << c.name << " row " << i;
    }
    EXPECT_FLOAT_EQ(p.width, c.width) << c.name;
    EXPECT_EQ(p.name, c.name);
  }
}

TEST(StaggerPattern, HugeRepeatCountsAreCappedWithoutChangingTheRowsRead) {
  const TatamiPattern big = stagger_pattern(4.0f, 0.25f, 4000000000u);
  EXPECT_EQ(big.rows.size(), stitches::kMaxStaggerRows);
  const TatamiPattern small = stagger_pattern(4.0f, 0.25f, 7);
  // Seven rows cover more than one cycle of the quarter shift, which returns to 0 every four rows.
  for (std::size_t i = 0; i < small.rows.size(); ++i) EXPECT_EQ(big.rows[i], small.rows[i]);
}

TEST(PatternRowOffsets, TilesOnePeriodBeyondEachEnd) {
  const TatamiPattern p = make({{1.0f}}, 4.0f);
  // Copies run from period -1 to period 4: 1 - 4 = -3 up to 1 + 16 = 17.
  EXPECT_EQ(pattern_row_offsets(p, 0, 0.0f, 10.0f),
            (std::vector<float>{-3.0f, 1.0f, 5.0f, 9.0f, 13.0f, 17.0f}));
}

TEST(PatternRowOffsets, RowIndexWrapsAndEmptyCasesGiveNothing) {
  const TatamiPattern p = make({{0.0f}, {1.0f}, {2.0f, 3.0f}}, 4.0f);
  EXPECT_EQ(pattern_row_offsets(p, 5, 0.0f, 4.0f), pattern_row_offsets(p, 2, 0.0f, 4.0f));
  // Row 5 of three is row 2, {2, 3}; its first copy is one period early, 2 - 4 = -2.
  EXPECT_EQ(pattern_row_offsets(p, 5, 0.0f, 4.0f).front(), -2.0f);
  EXPECT_TRUE(pattern_row_offsets(make({}, 4.0f), 0, 0.0f, 4.0f).empty());
  EXPECT_TRUE(pattern_row_offsets(make({{}}, 4.0f), 0, 0.0f, 4.0f).empty());
  EXPECT_TRUE(pattern_row_offsets(make({{0.0f}}, 0.000001f), 0, 0.0f, 4.0f).empty());
}

TEST(PatternRowOffsets, ReversedIntervalStillGivesOnePeriodAndHugeOnesAreBounded) {
  const TatamiPattern p = make({{1.0f}}, 4.0f);
  // End far before start: g clamps to 0, so only period k0 - 1.
  EXPECT_EQ(pattern_row_offsets(p, 0, 100.0f, -100.0f), (std::vector<float>{97.0f}));
  const auto huge = pattern_row_offsets(p, 0, -1e30f, 1e30f);
  // With one offset in the row, the size equals the number of periods tiled, so this pins the cap.
  EXPECT_EQ(huge.size(), 100001u);
}

}  // namespace
