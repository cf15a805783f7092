// Satin needle patterns: expansion, centring, absence and drop positions.

#include <gtest/gtest.h>

#include <limits>

#include "algo/stitches/satin_pattern.h"

namespace {

using objects::SatinPattern;
using namespace stitches::satin_pattern;

SatinPattern pat(std::vector<float> offsets, std::uint32_t repeat) {
  SatinPattern p;
  p.name = std::string(1, 'x');
  p.offsets = std::move(offsets);
  p.repeat = repeat;
  return p;
}

void expect_floats(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "index " << i;
}

TEST(CentredOffsets, WorkedExamples) {
  struct Case {
    std::vector<float> offsets;
    std::uint32_t repeat;
    std::vector<float> want;
  };
  const Case cases[] = {
      {{0.5f, -0.5f}, 1, {0.5f, -0.5f}},
      {{1.0f, 0.0f, 0.0f}, 1, {0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f}},
      {{0.2f, 0.4f}, 3, {-0.3f, 0.3f, -0.3f, 0.3f, -0.3f, 0.3f}},
      {{1.0f, 3.0f}, 0, {-1.0f, 1.0f}},  // repeat 0 counts as 1
      {{2.0f, 2.0f, 2.0f, 2.0f}, 1, {0.0f, 0.0f, 0.0f, 0.0f}},
      // pairs (1,2) and (3,4), each serving two rungs, doubled: 2,4,2,4,6,8,6,8
      {{1.0f, 2.0f, 3.0f, 4.0f}, 2, {-3.0f, -1.0f, -3.0f, -1.0f, 1.0f, 3.0f, 1.0f, 3.0f}},
  };
  for (const Case& c : cases) expect_floats(centred_offsets(pat(c.offsets, c.repeat)), c.want);
}

TEST(CentredOffsets, EmptyAndNonFiniteLists) {
  EXPECT_TRUE(centred_offsets(pat({}, 1)).empty());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(centred_offsets(pat({nan, nan}, 1)).empty());
  EXPECT_TRUE(centred_offsets(pat({-inf, 1.0f}, 1)).empty());
  // NaN values are skipped when finding the range, the rest is centred.
  const auto c = centred_offsets(pat({nan, 2.0f, 4.0f, 0.0f}, 1));
  ASSERT_EQ(c.size(), 4u);
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 2.0f);
}

TEST(CentredOffsets, HugeRepeatIsBounded) {
  const auto c = centred_offsets(pat({0.1f, -0.1f}, 4000000000u));
  EXPECT_EQ(c.size(), 2u * kMaxRepeat);
}

TEST(ActiveOffsets, PatternsThatMoveNothingCountAsAbsent) {
  EXPECT_TRUE(active_offsets(nullptr).empty());
  const SatinPattern flat = pat({3.0f, 3.0f}, 1);
  const SatinPattern empty = pat({}, 1);
  const SatinPattern tiny = pat({0.00005f, -0.00005f}, 1);
  const SatinPattern real = pat({0.5f, -0.5f}, 1);
  EXPECT_TRUE(active_offsets(&flat).empty());
  EXPECT_TRUE(active_offsets(&empty).empty());
  EXPECT_TRUE(active_offsets(&tiny).empty());
  EXPECT_EQ(active_offsets(&real).size(), 2u);
}

TEST(DropPosition, FadesInAndOutAndStaysInsideTheRun) {
  // {0.5, -0.5}: e = 1; a run of 11 rungs (g = 10).
  const float e = fade_length({0.5f, -0.5f});
  EXPECT_FLOAT_EQ(e, 1.0f);
  struct Case {
    float h, o, want;
  };
  const Case cases[] = {
      {0.0f, 0.5f, 0.0f},     // the first drop stays at the start
      {0.0f, -0.5f, 0.0f},
      {0.5f, 0.5f, 0.75f},    // half-way through the fade
      {1.0f, 0.5f, 1.5f},     // full offset after one spacing
      {5.0f, -0.5f, 4.5f},
      {9.5f, 0.5f, 9.75f},    // fading out
      {10.0f, 0.5f, 10.0f},   // the last drop stays at the end
      {10.0f, -0.5f, 10.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(drop_position(c.h, 10.0f, c.o, e), c.want) << c.h;
  // Without a fade the drop keeps its nominal position, capped at the end.
  EXPECT_FLOAT_EQ(drop_position(3.0f, 10.0f, 0.7f, 0.0f), 3.0f);
  EXPECT_FLOAT_EQ(drop_position(12.0f, 10.0f, 0.7f, 0.0f), 10.0f);
  // A large offset never pushes a drop outside the run.
  EXPECT_FLOAT_EQ(drop_position(1.0f, 2.0f, -5.0f, 10.0f), 0.5f);
  EXPECT_FLOAT_EQ(drop_position(1.0f, 2.0f, -50.0f, 10.0f), 0.0f);
}

}  // namespace
