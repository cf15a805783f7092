#include <gtest/gtest.h>

#include <cstring>

#include <webp/decode.h>
#include <webp/encode.h>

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
  cut.erase(cut.end() - 4, cut.end());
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

namespace {

// A w x h picture whose pixel (x, y) is (x * 40, y * 60, 200, 255 - x).
std::vector<std::uint8_t> gradient_rgba(int w, int h) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (const std::uint8_t v : {std::uint8_t(x * 40), std::uint8_t(y * 60), std::uint8_t(200), std::uint8_t(255 - x)})
        px.push_back(v);
  return px;
}

std::vector<std::uint8_t> encode_webp(int w, int h, bool lossless) {
  const auto px = gradient_rgba(w, h);
  std::uint8_t* out = nullptr;
  const std::size_t n = lossless ? WebPEncodeLosslessRGBA(px.data(), w, h, w * 4, &out)
                                 : WebPEncodeRGBA(px.data(), w, h, w * 4, 90.0f, &out);
  std::vector<std::uint8_t> bytes(out, out + n);
  WebPFree(out);
  return bytes;
}

void le32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) o.push_back(std::uint8_t(v >> s));
}
void le24(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int s = 0; s < 24; s += 8) o.push_back(std::uint8_t(v >> s));
}

// An extended WebP header whose canvas is w x h, followed by the image
// chunks of a small real picture; `animated` sets the animation flag.
std::vector<std::uint8_t> webp_with_canvas(std::uint32_t w, std::uint32_t h, bool animated = false) {
  const auto small = encode_webp(2, 2, true);
  std::vector<std::uint8_t> body{'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
  le32(body, 10);
  body.insert(body.end(), {std::uint8_t(animated ? 0x02 : 0), 0, 0, 0});
  le24(body, w - 1);
  le24(body, h - 1);
  body.insert(body.end(), small.begin() + 12, small.end());
  std::vector<std::uint8_t> file{'R', 'I', 'F', 'F'};
  le32(file, std::uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

TEST(Pictures, WebPDecodesToStraightRgba) {
  struct Case {
    const char* name;
    int w, h;
    bool lossless;
  };
  for (const Case& c : {Case{"lossless", 5, 3, true}, Case{"lossy", 16, 9, false}}) {
    SCOPED_TRACE(c.name);
    const auto bytes = encode_webp(c.w, c.h, c.lossless);
    auto img = decode_picture(bytes);
    ASSERT_TRUE(img) << img.error().message;
    EXPECT_EQ(img->width, std::uint32_t(c.w));
    EXPECT_EQ(img->height, std::uint32_t(c.h));
    ASSERT_EQ(img->pixels.size(), std::size_t(c.w * c.h * 4));
    // Lossless pictures come back bit for bit, alpha included.
    if (c.lossless) {
      EXPECT_EQ(img->pixels, gradient_rgba(c.w, c.h));
    }
  }
}

// A real WebP with the size in its bitstream header replaced by w x h:
// lossless headers hold 14-bit sizes less one after their signature byte,
// lossy ones 14-bit sizes after the frame tag and start code.
std::vector<std::uint8_t> webp_claiming(bool lossless, std::uint32_t w, std::uint32_t h) {
  // An opaque picture, so that both encoders write the simple layout.
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 16 * 9; ++i)
    for (const int v : {i * 7, i * 3, 255 - i}) rgb.push_back(std::uint8_t(v));
  std::uint8_t* out = nullptr;
  const std::size_t n = lossless ? WebPEncodeLosslessRGB(rgb.data(), 16, 9, 16 * 3, &out)
                                 : WebPEncodeRGB(rgb.data(), 16, 9, 16 * 3, 90.0f, &out);
  std::vector<std::uint8_t> b(out, out + n);
  WebPFree(out);
  EXPECT_EQ(std::memcmp(b.data() + 12, lossless ? "VP8L" : "VP8 ", 4), 0);
  if (lossless) {
    const std::uint32_t bits = (w - 1) | ((h - 1) << 14) | (std::uint32_t{b[24]} & 0xF0u) << 24;
    for (int i = 0; i < 4; ++i) b[21 + i] = std::uint8_t(bits >> (8 * i));
  } else {
    b[26] = std::uint8_t(w);
    b[27] = std::uint8_t(w >> 8);
    b[28] = std::uint8_t(h);
    b[29] = std::uint8_t(h >> 8);
  }
  return b;
}

// Pixels are only decoded once the file is large enough to hold them: a
// lossy picture codes every 16 x 16 block in at least one bit, a lossless
// one is allowed 65536 pixels a byte.
TEST(Pictures, WebPClaimingMoreThanItsFileHoldsIsRefusedBeforeDecoding) {
  const std::string too_small = "the file is too small for the picture it declares";
  struct Case {
    const char* what;
    bool lossless;
    std::uint32_t w, h;
    bool refused_for_size;
  };
  const Case cases[] = {
      {"lossless claiming 8000 x 8000", true, 8000, 8000, true},
      {"lossless claiming 16133 x 5090", true, 16133, 5090, true},
      {"lossless claiming 300 x 300", true, 300, 300, false},
      {"lossy claiming 8000 x 8000", false, 8000, 8000, true},
      {"lossy claiming 200 x 200", false, 200, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = webp_claiming(c.lossless, c.w, c.h);
    WebPBitstreamFeatures f;
    ASSERT_EQ(WebPGetFeatures(bytes.data(), bytes.size(), &f), VP8_STATUS_OK);
    ASSERT_EQ(f.width, int(c.w));  // the header says what the case claims
    ASSERT_EQ(f.height, int(c.h));
    const auto r = decode_picture(bytes);
    if (c.refused_for_size) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, too_small);
    } else if (!r) {
      EXPECT_NE(r.error().message, too_small);
    }
  }
}

TEST(Pictures, BrokenOrOversizedWebPIsRefused) {
  const auto good = encode_webp(4, 4, true);
  std::vector<std::vector<std::uint8_t>> bad;
  bad.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));  // cut short
  auto scrambled = good;
  for (std::size_t i = 20; i < scrambled.size(); ++i) scrambled[i] = 0xFF;
  bad.push_back(scrambled);
  bad.push_back({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'});  // no image chunk
  bad.push_back(webp_with_canvas(20000, 8));  // canvas and picture disagree
  bad.push_back(webp_with_canvas(2, 2, true));  // animation
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(decode_picture(bad[i])) << "case " << i;
  // Canvases beyond 16384 pixels a side are refused for their size, read
  // from the header alone.
  for (const auto& big : {webp_with_canvas(20000, 8, true), webp_with_canvas(8, 16385, true)}) {
    auto r = decode_picture(big);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "picture too large");
  }
  // The same extended header with the picture's own size reads: the refusals
  // above come from the canvas size alone.
  auto fits = decode_picture(webp_with_canvas(2, 2));
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_EQ(fits->width, 2u);
}
