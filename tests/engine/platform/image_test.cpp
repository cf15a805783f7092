#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform_image.h"

extern const unsigned char tolvane_icon_ico[];
extern const std::size_t tolvane_icon_ico_size;

using namespace engine;

namespace {

void put16(std::vector<std::uint8_t>& o, unsigned v) {
  o.push_back(std::uint8_t(v & 0xFF));
  o.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}

// An ICO with one 2x2 32-bit bitmap entry (bottom-up BGRA rows plus mask).
std::vector<std::uint8_t> bitmap_ico() {
  std::vector<std::uint8_t> dib;
  put32(dib, 40);
  put32(dib, 2);
  put32(dib, 4);  // color rows + mask rows
  put16(dib, 1);
  put16(dib, 32);
  put32(dib, 0);
  for (int i = 0; i < 5; ++i) put32(dib, 0);
  // Bottom row first: blue, green; then the top row: red, white half alpha.
  const std::uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  dib.insert(dib.end(), px, px + sizeof px);
  std::vector<std::uint8_t> ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, 1);
  ico.push_back(2);
  ico.push_back(2);
  ico.push_back(0);
  ico.push_back(0);
  put16(ico, 1);
  put16(ico, 32);
  put32(ico, std::uint32_t(dib.size()));
  put32(ico, 22);
  ico.insert(ico.end(), dib.begin(), dib.end());
  return ico;
}

}  // namespace

TEST(Ico, CompiledInIconHasSevenPngImages) {
  auto dir = read_ico_directory({tolvane_icon_ico, tolvane_icon_ico_size});
  ASSERT_TRUE(dir) << dir.error().message;
  const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 128, 256};
  ASSERT_EQ(dir->size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_TRUE((*dir)[i].png);
    EXPECT_EQ((*dir)[i].width, sizes[i]);
    EXPECT_EQ((*dir)[i].height, sizes[i]);
  }
  auto img = decode_ico_image((*dir)[4]);
  ASSERT_TRUE(img) << img.error().message;
  EXPECT_EQ(img->width, 64u);
  EXPECT_EQ(img->pixels.size(), 64u * 64u * 4u);
  // The corner lies outside the rounded tile: transparent.
  EXPECT_EQ(img->pixels[3], 0);
}

TEST(Ico, BitmapEntriesDecodeTopRowFirst) {
  const auto bytes = bitmap_ico();
  auto dir = read_ico_directory(bytes);
  ASSERT_TRUE(dir) << dir.error().message;
  ASSERT_EQ(dir->size(), 1u);
  EXPECT_FALSE((*dir)[0].png);
  EXPECT_EQ((*dir)[0].width, 2u);
  EXPECT_EQ((*dir)[0].height, 2u);
  auto img = decode_ico_image((*dir)[0]);
  ASSERT_TRUE(img) << img.error().message;
  const std::vector<std::uint8_t> want = {255, 0, 0, 255, 255, 255, 255, 128, 0, 0, 255, 255, 0, 255, 0, 255};
  EXPECT_EQ(img->pixels, want);
}

TEST(Ico, BrokenFilesAreRefused) {
  auto good = bitmap_ico();
  std::vector<std::vector<std::uint8_t>> bad;
  bad.push_back({});                                           // empty
  bad.push_back({0, 0, 2, 0, 1, 0});                           // a cursor file, not an icon
  bad.push_back({0, 0, 1, 0, 1, 0, 2, 2});                     // directory cut short
  auto outside = good;
  outside[18] = 0xFF;                                          // image offset past the end
  bad.push_back(outside);
  for (const auto& b : bad) EXPECT_FALSE(read_ico_directory(b)) << b.size();

  // A directory with no images reads fine and is empty.
  const std::vector<std::uint8_t> none = {0, 0, 1, 0, 0, 0};
  auto dir = read_ico_directory(none);
  ASSERT_TRUE(dir);
  EXPECT_TRUE(dir->empty());

  // A bitmap whose pixels are cut short does not decode.
  auto cut = good;
  cut.resize(cut.size() - 4);
  cut[14] = std::uint8_t(cut.size() - 22);  // the entry's byte count follows the cut
  auto cut_dir = read_ico_directory(cut);
  ASSERT_TRUE(cut_dir) << cut_dir.error().message;
  EXPECT_FALSE(decode_ico_image((*cut_dir)[0]));
}

TEST(Pictures, GarbageIsRefused) {
  const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_FALSE(decode_picture(junk));
  EXPECT_FALSE(decode_picture({}));
}
