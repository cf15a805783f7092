// Exact single-precision results of the arc-length table and running
// stitches. The expected bit patterns were computed outside this code base by
// evaluating the table and resampling rules in 32-bit floats step by step
// (scaled power form of the curve, lengths divided back by 3.7795, the
// xorshift draw and jitter formula; points by the Bernstein weights
// u*u*u, 3*u*u*t, 3*u*t*t, t*t*t summed in that order), so any change in the
// order of the float operations shows up here as a changed bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/stroke.h"

using namespace stitches;

namespace {

const std::vector<CubicSegment> kCurve = {{{0, 0}, {3, 8}, {7, -8}, {10, 0}},
                                          {{10, 0}, {12, 1}, {14.5f, 3.25f}, {16, 6}}};

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(FloatGolden, ArcTableLengths) {
  const ArcTable table = arc_length_table(kCurve);
  ASSERT_EQ(table.size(), 402u);
  struct Case { std::size_t sample; std::uint32_t length; };
  // Sample 201 starts the second segment at the same length as sample 200.
  for (const Case& c : {Case{57, 0x4080decbu}, Case{200, 0x4163a2b3u}, Case{201, 0x4163a2b3u},
                        Case{401, 0x41b6a063u}}) {
    EXPECT_EQ(bits(table[c.sample].length), c.length) << "sample " << c.sample;
  }
}

struct Bits { std::uint32_t x, y; };

void expect_bits(const std::vector<Stitch>& got, const std::vector<Bits>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(bits(got[i].x), want[i].x) << "stitch " << i;
    EXPECT_EQ(bits(got[i].y), want[i].y) << "stitch " << i;
  }
}

TEST(FloatGolden, RunningWithJitterFromSeedOne) {
  // Spacing 2, random fraction 0.5, seed 1.
  expect_bits(resample_running(arc_length_table(kCurve), kCurve, 2.0f, 0.5f, 1), {
      {0x00000000u, 0x00000000u},
      {0x3ecc8bdfu, 0x3f6aa374u},
      {0x3f77e06cu, 0x3fe30307u},
      {0x403debfcu, 0x3ffdf26bu},
      {0x40763538u, 0x3fa0ddacu},
      {0x40a8ac8du, 0xbe9e3531u},
      {0x40c6179cu, 0xbfa58be7u},
      {0x40e6a743u, 0xc005944au},
      {0x4105d305u, 0xc00fb60fu},
      {0x411a28cau, 0xbf593e80u},
      {0x4133b2fcu, 0x3f3b83adu},
      {0x414f860au, 0x4008bfc6u},
      {0x41625a02u, 0x4056dda6u},
      {0x41795ae8u, 0x40a94df1u},
      {0x41800000u, 0x40c00000u},
  });
}

TEST(FloatGolden, RunningWithoutJitter) {
  expect_bits(resample_running(arc_length_table(kCurve), kCurve, 1.3f, 0.0f, 7), {
      {0x00000000u, 0x00000000u},
      {0x3f0b22b0u, 0x3f96f838u},
      {0x3fb37e86u, 0x4008c5ebu},
      {0x402979c9u, 0x400a2a9au},
      {0x406ca07du, 0x3fb34b07u},
      {0x4093071fu, 0x3eebdb95u},
      {0x40ae85d1u, 0xbf03d552u},
      {0x40cb6441u, 0xbfb9a32cu},
      {0x40ed663cu, 0xc00c0526u},
      {0x410a8d34u, 0xc00651d5u},
      {0x4117e28fu, 0xbf8ee282u},
      {0x41210a06u, 0x3d067155u},
      {0x4132e4b5u, 0x3f32bbfau},
      {0x414386b8u, 0x3fbd2f2eu},
      {0x415304c9u, 0x40161293u},
      {0x41615b61u, 0x405250feu},
      {0x416e73e1u, 0x408976a6u},
      {0x417a257bu, 0x40abd9d5u},
      {0x41800000u, 0x40c00000u},
  });
}

}  // namespace
