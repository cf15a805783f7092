/*
 * Checks how large the working grid for a crop may be, how pixels are resampled onto it, and how
 * far a grid must shrink to fit a texture limit. working_long_side gives the longer side, from
 * which resampled_size derives both sides of the grid. The pixel tests pass their input and their
 * expected output through picture, which flattens Px values to RGBA bytes. A crop is written as x,
 * y, width and height in source pixels.
 */
#include "algo/convert_image/working_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace convert_image {
namespace {

struct LongSideCase {
  const char* name;
  CropRect crop;
  float width_mm, height_mm;
  std::uint32_t expected;
};

TEST(WorkingLongSide, Table) {
  // The finished long side in mm times 16 is the starting value; it is raised to the crop's long
  // side, then held to four times the crop, 4096 and 8 million pixels. The caps win over the crop:
  // 400 mm asks for 6400 and the 3:2 crop is 6000 long, yet the result is sqrt(8,000,000 * 1.5) =
  // 3464.
  const LongSideCase cases[] = {
      {"16 pixels a finished millimetre", {0, 0, 600, 400}, 100, 66.7f, 1600},
      {"a square crop at 100 mm", {0, 0, 3000, 3000}, 100, 100, 1600},
      {"4096 at most even when 8 million pixels would allow more", {0, 0, 4000, 1000}, 300, 75, 4096},
      {"never below the crop's own long side", {0, 0, 200, 100}, 10, 5, 200},
      {"capped at about 8 million pixels", {0, 0, 6000, 4000}, 400, 266.7f, 3464},
      {"a tall crop takes the finished height", {0, 0, 400, 600}, 1, 100, 1600},
      {"never above four times the crop", {0, 0, 50, 50}, 100, 100, 200},
      {"a crop below one pixel and no finished size still gives a pixel", {0, 0, 0.2f, 0.1f}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(working_long_side(c.crop, c.width_mm, c.height_mm), c.expected);
  }
}

TEST(WorkingLongSide, EightMillionPixelCropGivesItsGridSize) {
  const CropRect crop{0, 0, 6000, 4000};
  const std::uint32_t n = working_long_side(crop, 400, 266.7f);
  // 3464 * 4000 / 6000 = 2309.3 gives 2309 rows, and 3464 x 2309 = 7,998,376 stays under 8
  // million.
  EXPECT_EQ(resampled_size(6000, 4000, crop, n), (GridSize{3464, 2309}));
}

struct Px {
  std::uint8_t r, g, b, a;
};

std::vector<std::uint8_t> picture(const std::vector<Px>& px) {
  std::vector<std::uint8_t> out;
  for (const Px& p : px) out.insert(out.end(), {p.r, p.g, p.b, p.a});
  return out;
}

struct ResampleCase {
  const char* name;
  std::vector<Px> source;
  std::uint32_t width, height;
  CropRect crop;
  std::uint32_t long_side;
  std::uint32_t out_width, out_height;
  std::vector<Px> expected;
};

TEST(ResampleCrop, Table) {
  // ghost has a colour but zero alpha; the cases that read it expect clear, so hidden colour must
  // not leak into the result.
  const Px red{255, 0, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0}, ghost{90, 80, 70, 0};
  // Colour is averaged with alpha as its weight, alpha by itself: red beside clear stays at 255
  // red, with alpha 255 / 2 = 127.5 rounded to 128. In the enlargement 255 * 3/4 gives 191 and 255
  // / 4 gives 64.
  const ResampleCase cases[] = {
      {"red beside transparent shrunk 2:1 keeps its colour at half alpha",
       {red, clear}, 2, 1, {0, 0, 2, 1}, 1, 1, 1, {{255, 0, 0, 128}}},
      {"one pixel enlarged to 10 is copied everywhere",
       {{10, 20, 30, 200}}, 1, 1, {0, 0, 1, 1}, 10, 10, 10,
       std::vector<Px>(100, Px{10, 20, 30, 200})},
      {"equal size copies pixel for pixel, colour of clear pixels dropped",
       {red, ghost, blue, red}, 2, 2, {0, 0, 2, 2}, 2, 2, 2, {red, clear, blue, red}},
      {"a crop past the right edge is cut there",
       {red, blue, blue, red}, 2, 2, {1, 0, 5, 2}, 2, 1, 2, {blue, red}},
      {"a negative corner starts at 0",
       {red, blue, blue, red}, 2, 2, {-3, -1, 1, 1}, 1, 1, 1, {red}},
      {"a width below one pixel is a one-pixel strip",
       {red, blue, blue, red}, 2, 2, {1, 0, 0.2f, 2}, 2, 1, 2, {blue, red}},
      {"a transparent crop shrunk stays transparent black",
       {ghost, ghost, ghost, ghost}, 4, 1, {0, 0, 4, 1}, 2, 2, 1, {clear, clear}},
      {"a transparent crop enlarged stays transparent black",
       {ghost}, 1, 1, {0, 0, 1, 1}, 2, 2, 2, {clear, clear, clear, clear}},
      // Enlarging 2 → 4: samples at u = -0.25 (clamped to 0), 0.25, 0.75,
      // 1.25 (clamped to 1); the second mixes 3/4 red with 1/4 clear.
      {"enlarging weights colour by alpha",
       {red, clear}, 2, 1, {0, 0, 2, 1}, 4, 4, 2,
       {red, {255, 0, 0, 191}, {255, 0, 0, 64}, clear, red, {255, 0, 0, 191}, {255, 0, 0, 64}, clear}},
      {"an empty source gives an empty result", {}, 0, 0, {0, 0, 4, 4}, 8, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaImage out = resample_crop(picture(c.source), c.width, c.height, c.crop, c.long_side);
    EXPECT_EQ(out.width, c.out_width);
    EXPECT_EQ(out.height, c.out_height);
    EXPECT_EQ(out.pixels, picture(c.expected));
  }
}

TEST(ResampleCrop, ShrinkingCoversEverySourcePixelOnce) {
  // 7 → 3 columns: blocks of 2, 2 and 3 pixels; alpha 255 everywhere, so
  // each result is the plain mean of its block.
  std::vector<Px> row;
  for (std::uint8_t v : {10, 20, 30, 40, 50, 60, 70}) row.push_back({v, 0, 0, 255});
  const RgbaImage out = resample_crop(picture(row), 7, 1, {0, 0, 7, 1}, 3);
  ASSERT_EQ(out.width, 3u);
  EXPECT_EQ(out.pixels, picture({{15, 0, 0, 255}, {35, 0, 0, 255}, {60, 0, 0, 255}}));
}

struct TextureCase {
  const char* name;
  std::uint32_t width, height, max_side, expected;
};

TEST(WorkTextureLongSide, Table) {
  // The long side is divided by the smallest whole number that brings it within the limit: 4097 /
  // 2 is still above 2048, so 4097 / 3 = 1365.7 gives 1366. A result of 0 means the grid fits and
  // needs no reduction.
  const TextureCase cases[] = {
      {"a 3000-pixel grid under a 2048 limit is halved", 3000, 1000, 2048, 1500},
      {"a grid that fits is used as it is", 2048, 2048, 2048, 0},
      {"a third when twice is not enough", 4097, 10, 2048, 1366},
      {"a zero limit counts as one texel", 3, 3, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(work_texture_long_side(c.width, c.height, c.max_side), c.expected);
  }
}

}  // namespace
}  // namespace convert_image
