/*
 * Checks the two normalize_pattern functions, which bring a tatami or meander pattern into a
 * standard form in place. The tatami one repairs the repeat width and then wraps, sorts and thins
 * the offsets of each row against it. The meander one moves the nodes to a common origin and
 * baseline and limits the row pitch and shift.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/meander_pattern/pattern.h"
#include "model/tatami/pattern.h"

namespace {

using Rows = std::vector<std::vector<float>>;
using objects::Vec2;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct TatamiCase {
  const char* name;
  float width;
  Rows rows;
  float expected_width;
  Rows expected_rows;
};

// In a repeat of 4, the offset 5 wraps to 1 and -1 to 3, while 1.0005 lies within 0.001 of 1 and
// is dropped. Rows are cyclic, so 3.9995 is also too close to the 0 of the next repeat, unless it
// is the row's only offset. The width is repaired before the wrapping: with -3 raised to 0.2, the
// offset 0.3 becomes 0.1.
const TatamiCase kTatami[] = {
    {"normal pattern unchanged", 4.0f, {{0.0f}, {2.0f}}, 4.0f, {{0.0f}, {2.0f}}},
    {"offsets wrapped, sorted, de-duplicated", 4.0f, {{5.0f, -1.0f, 1.0f, 1.0005f}}, 4.0f,
     {{1.0f, 3.0f}}},
    {"offset equal to the width wraps to 0", 3.0f, {{3.0f, 1.5f}}, 3.0f, {{0.0f, 1.5f}}},
    {"last within 0.001 of first plus width", 4.0f, {{0.0f, 2.0f, 3.9995f}}, 4.0f,
     {{0.0f, 2.0f}}},
    {"single offset near the width stays", 4.0f, {{3.9995f}}, 4.0f, {{3.9995f}}},
    {"empty rows removed", 4.0f, {{}, {1.0f}, {}}, 4.0f, {{1.0f}}},
    {"no rows gives one row {0}", 4.0f, {}, 4.0f, {{0.0f}}},
    {"only empty rows gives one row {0}", 4.0f, {{}, {}}, 4.0f, {{0.0f}}},
    {"width raised to 0.2", 0.05f, {{0.1f}}, 0.2f, {{0.1f}}},
    {"negative width raised to 0.2", -3.0f, {{0.3f}}, 0.2f, {{0.1f}}},
    {"not-a-number width becomes 0.2", kNan, {{0.1f}}, 0.2f, {{0.1f}}},
    {"offsets that are not numbers are dropped", 4.0f, {{kNan, 1.0f, kInf}}, 4.0f, {{1.0f}}},
};

TEST(TatamiNormalizePattern, Cases) {
  for (const auto& c : kTatami) {
    SCOPED_TRACE(c.name);
    objects::TatamiPattern p{"Name", c.rows, c.width};
    tatami::normalize_pattern(p);
    EXPECT_EQ(p.name, "Name");
    EXPECT_FLOAT_EQ(p.width, c.expected_width);
    // The sizes are asserted first because the loops below index both tables.
    ASSERT_EQ(p.rows.size(), c.expected_rows.size());
    for (std::size_t i = 0; i < p.rows.size(); ++i) {
      ASSERT_EQ(p.rows[i].size(), c.expected_rows[i].size()) << "row " << i;
      for (std::size_t j = 0; j < p.rows[i].size(); ++j) {
        EXPECT_NEAR(p.rows[i][j], c.expected_rows[i][j], 1e-5f) << "row " << i << " offset " << j;
      }
    }
  }
}

TEST(TatamiNormalizePattern, IsIdempotentAndLeavesOffsetsInRange) {
  // Adding 2.5 to -0.0000001 rounds to exactly 2.5 in float. That value has to end up as 0, or the
  // strict upper bound below would fail.
  objects::TatamiPattern p{"x", {{-0.0000001f, 7.3f, -2.2f, 2.2f}, {12.0f}, {-4.0f}}, 2.5f};
  tatami::normalize_pattern(p);
  for (const auto& row : p.rows) {
    for (std::size_t j = 0; j < row.size(); ++j) {
      EXPECT_GE(row[j], 0.0f);
      EXPECT_LT(row[j], p.width);
      if (j > 0) {
        EXPECT_GE(row[j] - row[j - 1], 0.001f);
      }
    }
  }
  auto again = p;
  tatami::normalize_pattern(again);
  // The comparison has no tolerance: a second pass must not change even the last bit of an offset.
  EXPECT_EQ(again, p);
}

meander_pattern::SavedPatternNode node(Vec2 p, std::optional<Vec2> in = std::nullopt,
                                       std::optional<Vec2> out = std::nullopt, bool jump = false) {
  return {p, in, out, jump};
}

TEST(MeanderNormalizePattern, MovesFirstNodeToOriginAndLastOntoBaseline) {
  meander_pattern::SavedMeanderPattern p;
  p.name = "Tile";
  p.nodes = {node({2, 1}, std::nullopt, Vec2{3, 2}), node({6, 4}, Vec2{5, 4}, Vec2{7, 4}, true),
             node({12, 3}, Vec2{11, 5}, Vec2{13, 1}, true)};
  p.row_pitch_mm = 3.0f;
  p.row_shift = 0.25f;
  meander_pattern::normalize_pattern(p);
  EXPECT_EQ(p.name, "Tile");
  ASSERT_EQ(p.nodes.size(), 3u);
  // Subtracting the first node (2, 1) moves the last one to (10, 2). It then drops by 2 to (10,
  // 0), and its handles go from (9, 4) and (11, 0) to (9, 2) and (11, -2). The middle node gets
  // only the first move. The expected nodes also have their jump flags cleared.
  EXPECT_EQ(p.nodes[0], node({0, 0}, std::nullopt, Vec2{1, 1}));
  EXPECT_EQ(p.nodes[1], node({4, 3}, Vec2{3, 3}, Vec2{5, 3}));
  // The last node moves down by its own height, handles with it.
  EXPECT_EQ(p.nodes[2], node({10, 0}, Vec2{9, 2}, Vec2{11, -2}));
  EXPECT_FLOAT_EQ(p.row_pitch_mm, 3.0f);
  EXPECT_FLOAT_EQ(p.row_shift, 0.25f);
}

struct RowCase {
  const char* name;
  float pitch, shift;
  float expected_pitch, expected_shift;
};

// A pitch that is below 0.5 or not finite becomes 0.5. The shift wraps into [0, 1), so 1.25 gives
// 0.25 and -0.25 gives 0.75. For -1e-9, adding 1 rounds to 1.0 in float, which has to count as 0.
const RowCase kRows[] = {
    {"kept", 2.5f, 0.5f, 2.5f, 0.5f},
    {"pitch 0.2 raised", 0.2f, 0.0f, 0.5f, 0.0f},
    {"pitch exactly 0.5", 0.5f, 0.0f, 0.5f, 0.0f},
    {"pitch not a number", kNan, 0.0f, 0.5f, 0.0f},
    {"pitch infinite", kInf, 0.0f, 0.5f, 0.0f},
    {"shift 1.25", 1.0f, 1.25f, 1.0f, 0.25f},
    {"shift -0.25", 1.0f, -0.25f, 1.0f, 0.75f},
    {"shift 1", 1.0f, 1.0f, 1.0f, 0.0f},
    {"shift just below 0", 1.0f, -1e-9f, 1.0f, 0.0f},
    {"shift not a number", 1.0f, kNan, 1.0f, 0.0f},
    {"shift infinite", 1.0f, -kInf, 1.0f, 0.0f},
};

TEST(MeanderNormalizePattern, RowPitchAndShift) {
  for (const auto& c : kRows) {
    SCOPED_TRACE(c.name);
    meander_pattern::SavedMeanderPattern p;
    p.row_pitch_mm = c.pitch;
    p.row_shift = c.shift;
    meander_pattern::normalize_pattern(p);
    EXPECT_FLOAT_EQ(p.row_pitch_mm, c.expected_pitch);
    EXPECT_FLOAT_EQ(p.row_shift, c.expected_shift);
    EXPECT_GE(p.row_shift, 0.0f);
    EXPECT_LT(p.row_shift, 1.0f);
    EXPECT_TRUE(p.nodes.empty());
  }
}

TEST(MeanderNormalizePattern, SingleNodeLandsOnOrigin) {
  meander_pattern::SavedMeanderPattern p;
  p.nodes = {node({3, 4}, Vec2{2, 4}, std::nullopt, true)};
  p.row_pitch_mm = 1.0f;
  meander_pattern::normalize_pattern(p);
  // A lone node is first and last at once. Moving it by (-3, -4) already puts it on the baseline,
  // and its handle follows from (2, 4) to (-1, 0).
  EXPECT_EQ(p.nodes[0], node({0, 0}, Vec2{-1, 0}));
}

}  // namespace
