// The thread texture against the facts its definition fixes: sizes, the
// grey range, the bright middle of the first row, a seamless wrap along v,
// opaque mips, the odd-height average and the brightness gain.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/shell/thread_texture/thread_texture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& base() {
  static const Bytes b = thread_texture::generate_thread_texture();
  return b;
}

int grey(const Bytes& level, int width, int row, int col) { return level[(std::size_t(row) * width + col) * 4]; }

TEST(ThreadTexture, SizesOfTheBaseLevelAndTheWholeChain) {
  EXPECT_EQ(base().size(), 49152u);  // 64 x 192 x 4
  const Bytes chain = thread_texture::build_mip_chain(base());
  EXPECT_EQ(chain.size(), 65536u);
  // Levels 64x192, 32x96, 16x48, 8x24, 4x12, 2x6, 1x3, 1x1.
  const auto levels = thread_texture::split_levels(chain);
  const std::size_t want[] = {64 * 192, 32 * 96, 16 * 48, 8 * 24, 4 * 12, 2 * 6, 1 * 3, 1};
  ASSERT_EQ(levels.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(levels[i].size(), want[i] * 4) << "level " << i;
}

TEST(ThreadTexture, GreyPixelsBetween176And255) {
  const Bytes& b = base();
  int lo = 255, hi = 0;
  double sum = 0;
  for (std::size_t i = 0; i < b.size(); i += 4) {
    EXPECT_EQ(b[i], b[i + 1]);
    EXPECT_EQ(b[i], b[i + 2]);
    EXPECT_EQ(b[i + 3], 255);
    lo = std::min<int>(lo, b[i]);
    hi = std::max<int>(hi, b[i]);
    sum += b[i];
  }
  EXPECT_GE(lo, 176);
  EXPECT_LE(lo, 185);  // the ridges do darken the thread
  EXPECT_EQ(hi, 255);
  EXPECT_NEAR(sum / (b.size() / 4), 220.0, 4.0);
}

TEST(ThreadTexture, MiddleOfTheFirstRowIsWhite) {
  EXPECT_EQ(grey(base(), 64, 0, 31), 255);
  EXPECT_EQ(grey(base(), 64, 0, 32), 255);
}

TEST(ThreadTexture, NoSeamWhereVWraps) {
  // Row 191 to row 0 differs no more than the largest step between two
  // neighbouring rows inside the image.
  int inner = 0;
  for (int r = 0; r + 1 < 192; ++r)
    for (int c = 0; c < 64; ++c) inner = std::max(inner, std::abs(grey(base(), 64, r, c) - grey(base(), 64, r + 1, c)));
  int wrap = 0;
  for (int c = 0; c < 64; ++c) wrap = std::max(wrap, std::abs(grey(base(), 64, 191, c) - grey(base(), 64, 0, c)));
  EXPECT_LE(wrap, inner);
}

TEST(ThreadTexture, EveryMipLevelOpaqueAndTheLastAveragesTwoRows) {
  const auto levels = thread_texture::split_levels(thread_texture::build_mip_chain(base()));
  for (const auto& l : levels)
    for (std::size_t i = 3; i < l.size(); i += 4) ASSERT_EQ(l[i], 255);
  const Bytes& three = levels[6];  // 1 x 3
  const Bytes& one = levels[7];    // 1 x 1: rows 0 and 1 twice each, row 2 not at all
  for (int c = 0; c < 3; ++c) EXPECT_EQ(one[std::size_t(c)], (2 * three[std::size_t(c)] + 2 * three[std::size_t(4 + c)]) >> 2);
}

TEST(ThreadTexture, MipPixelIsTheFloorAverageOfItsBlock) {
  // A hand-made base: level 1 pixel (0, 0) averages rows 0-1, columns 0-1.
  Bytes b(64 * 192 * 4, 0);
  auto set = [&](int r, int c, std::uint8_t v) { b[(std::size_t(r) * 64 + c) * 4] = v; };
  set(0, 0, 10);
  set(0, 1, 11);
  set(1, 0, 12);
  set(1, 1, 14);  // sum 47, floor 47 / 4 = 11
  const Bytes chain = thread_texture::build_mip_chain(b);
  EXPECT_EQ(chain[64 * 192 * 4], 11);
}

TEST(ThreadTexture, BrightnessGainEvensOutTheMean) {
  const Bytes& b = base();
  double sum = 0;
  for (std::size_t i = 0; i < b.size(); i += 4) sum += b[i];
  const double mean = sum / 12288.0 / 255.0;
  const float gain = thread_texture::brightness_gain(b);
  EXPECT_NEAR(gain * mean, 1.0, 1e-6);
  EXPECT_NEAR(gain, 1.16, 0.02);
}

}  // namespace
