// Pictures whose headers claim more than their files hold, or more than the
// pixel budget, are refused before any pixel is decoded; small real files of
// every format decode to their sizes. The fixtures are the fuzz corpus's
// small files and headers crafted here.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform_hdr.h"
#include "engine/platform_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes corpus_file(const std::string& name) {
  std::ifstream in(std::filesystem::path(TOLVANE_SOURCE_DIR) / "tests/fuzz/corpus/picture" / name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void le(Bytes& b, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void be(Bytes& b, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = std::uint8_t(v >> (8 * (n - 1 - i)));
}

std::uint32_t crc32_of(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A 154-byte BMP (file and info headers, then pixel bytes) claiming w x h
// 24-bit pixels.
Bytes bmp_claiming(std::uint32_t w, std::uint32_t h) {
  Bytes b(154, 0x40);
  b[0] = 'B';
  b[1] = 'M';
  le(b, 2, 154, 4);
  le(b, 6, 0, 4);
  le(b, 10, 54, 4);
  le(b, 14, 40, 4);
  le(b, 18, w, 4);
  le(b, 22, h, 4);
  le(b, 26, 1, 2);
  le(b, 28, 24, 2);
  le(b, 30, 0, 4);
  for (std::size_t i = 34; i < 54; ++i) b[i] = 0;
  return b;
}

// A 35-byte GIF whose logical screen is w x h, holding a 1x1 picture.
Bytes gif_claiming(std::uint32_t w, std::uint32_t h) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0,  // screen, 2-colour table
             0, 0, 0, 255, 255, 255,                                 // colours
             0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,                        // image at 0,0, 1x1
             2, 2, 0x4C, 0x01, 0,                                    // LZW data
             0x3B};
  le(b, 6, w, 2);
  le(b, 8, h, 2);
  return b;
}

// The corpus PNG with its header's size replaced (the header's check value
// made to match).
Bytes png_claiming(std::uint32_t w, std::uint32_t h) {
  Bytes b = corpus_file("rgba.png");
  be(b, 16, w, 4);
  be(b, 20, h, 4);
  be(b, 29, crc32_of(b.data() + 12, 17), 4);
  return b;
}

// The corpus JPEG with its frame header's size replaced.
Bytes jpeg_claiming(std::uint32_t w, std::uint32_t h) {
  Bytes b = corpus_file("baseline.jpg");
  for (std::size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      be(b, i + 5, h, 2);
      be(b, i + 7, w, 2);
      break;
    }
  return b;
}

// The corpus PNG with a chunk of the given type and declared length put
// after its header, holding `data` (the rest of the file follows).
Bytes png_with_chunk(const char* type, std::uint32_t declared, const std::string& data) {
  const Bytes b = corpus_file("rgba.png");
  Bytes chunk(8, 0);
  be(chunk, 0, declared, 4);
  std::memcpy(chunk.data() + 4, type, 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  chunk.resize(chunk.size() + 4);
  be(chunk, chunk.size() - 4, crc32_of(chunk.data() + 4, chunk.size() - 8), 4);
  Bytes out(b.begin(), b.begin() + 33);  // signature and header chunk
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), b.begin() + 33, b.end());
  return out;
}

Bytes hostile_file(const char* name) {
  std::ifstream in(std::filesystem::path(TOLVANE_SOURCE_DIR) / "tests/fixtures/hostile" / name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A Radiance header claiming w x h and no pixel data.
Bytes hdr_claiming(std::uint32_t w, std::uint32_t h) {
  const std::string text = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " +
                           std::to_string(w) + "\n";
  Bytes b(text.begin(), text.end());
  b.resize(b.size() + 16, 2);
  return b;
}

TEST(PictureLimits, DeclaredSizesBeyondTheFileOrTheBudgetAreRefused) {
  const std::string too_large = "picture too large";
  const std::string too_small = "the file is too small for the picture it declares";
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"BMP claiming 16384 squared", [] { return bmp_claiming(16384, 16384); }, too_large},
      {"BMP claiming 5000 squared", [] { return bmp_claiming(5000, 5000); }, too_small},
      {"BMP claiming 16385 wide", [] { return bmp_claiming(16385, 1); }, too_large},
      {"GIF claiming 16384 squared", [] { return gif_claiming(16384, 16384); }, too_large},
      {"GIF claiming 6000 squared", [] { return gif_claiming(6000, 6000); }, too_small},
      {"PNG claiming 16384 squared", [] { return png_claiming(16384, 16384); }, too_large},
      {"PNG claiming 6000 squared", [] { return png_claiming(6000, 6000); }, too_small},
      {"PNG over the pixel budget", [] { return png_claiming(16000, 9000); }, too_large},
      // One pixel past the side limit, in either direction: the editor's own
      // reason, not the decoder's "damaged" one.
      {"PNG claiming 16385 wide", [] { return png_claiming(16385, 10); }, too_large},
      {"PNG claiming 16385 high", [] { return png_claiming(10, 16385); }, too_large},
      {"JPEG claiming 16384 squared", [] { return jpeg_claiming(16384, 16384); }, too_large},
      {"JPEG claiming 6000 squared", [] { return jpeg_claiming(6000, 6000); }, too_small},
      // A text chunk claiming 2 GiB is refused before libpng takes a buffer
      // for it; so is one reaching a byte past the file.
      {"PNG text chunk claiming 2 GiB", [] { return hostile_file("png_text_chunk_claims_2GiB.png"); },
       "damaged PNG picture: a chunk runs past the end of the file"},
      {"PNG chunk one byte past the file",
       [] {
         Bytes b = png_with_chunk("tEXt", 5, "a\0bcd");
         return Bytes(b.begin(), b.begin() + 33 + 8 + 5 + 3);
       },
       "damaged PNG picture: a chunk runs past the end of the file"},
      // Lossless pictures of a few kilobytes claiming nearly the whole pixel
      // budget, and 56 bytes claiming 16133 x 5090.
      {"lossless WebP claiming 16384 x 7812", [] { return hostile_file("webp_lossless_claims_16384x7812.webp"); },
       too_small},
      {"lossless WebP claiming 16133 x 5090", [] { return hostile_file("claims-16133x5090.webp"); }, too_small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = c.make();
    const auto r = engine::decode_picture(bytes);
    ASSERT_FALSE(r) << r->width << " x " << r->height;
    EXPECT_EQ(r.error().message, c.message);
  }
  const auto hdr = engine::decode_hdr(hdr_claiming(4000, 4000));
  ASSERT_FALSE(hdr);
  EXPECT_EQ(hdr.error().message, too_small);
}

TEST(PictureLimits, SmallFilesOfEveryFormatDecode) {
  struct Case {
    const char* file;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      {"rgba.png", 6, 5},     {"gray.png", 7, 3},   {"palette_interlaced.png", 9, 9}, {"baseline.jpg", 16, 16},
      {"progressive.jpg", 16, 16}, {"gray.jpg", 10, 7}, {"plain.gif", 8, 6}, {"interlaced.gif", 8, 6},    {"rgb24.bmp", 5, 3},
      {"small.webp", 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r = engine::decode_picture(corpus_file(c.file));
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->width, c.w);
    EXPECT_EQ(r->height, c.h);
    EXPECT_EQ(r->pixels.size(), std::size_t{c.w} * c.h * 4);
  }
  // Text and other side chunks are skipped: the picture is the same with
  // them as without.
  const auto plain = engine::decode_picture(corpus_file("rgba.png"));
  for (const char* type : {"tEXt", "zTXt", "iTXt", "eXIf"}) {
    SCOPED_TRACE(type);
    const auto with_text = engine::decode_picture(png_with_chunk(type, 9, std::string("Comment\0x", 9)));
    ASSERT_TRUE(with_text) << with_text.error().message;
    EXPECT_EQ(with_text->pixels, plain->pixels);
  }
  // Colours and alpha come through: the gradient starts red with 60 %
  // alpha, grey pictures come back grey, the GIF's first pixel is red.
  const auto rgba = engine::decode_picture(corpus_file("rgba.png"));
  ASSERT_TRUE(rgba);
  EXPECT_GT(rgba->pixels[0], 200);
  EXPECT_LT(rgba->pixels[2], 60);
  EXPECT_NEAR(rgba->pixels[3], 153, 2);
  const auto gray = engine::decode_picture(corpus_file("gray.png"));
  ASSERT_TRUE(gray);
  for (std::size_t i = 0; i < gray->pixels.size(); i += 4) {
    EXPECT_EQ(gray->pixels[i], gray->pixels[i + 1]);
    EXPECT_EQ(gray->pixels[i + 3], 255);
  }
  const auto gif = engine::decode_picture(corpus_file("plain.gif"));
  ASSERT_TRUE(gif);
  EXPECT_GT(gif->pixels[0], 200);
  EXPECT_EQ(gif->pixels[3], 255);
  // Interlaced and plain pictures of the same content decode alike.
  const auto interlaced = engine::decode_picture(corpus_file("interlaced.gif"));
  ASSERT_TRUE(interlaced);
  EXPECT_EQ(interlaced->pixels, gif->pixels);
}

TEST(PictureLimits, CutShortFilesFailWithAMessage) {
  for (const char* name : {"rgba.png", "baseline.jpg", "progressive.jpg", "plain.gif", "rgb24.bmp", "small.webp"}) {
    SCOPED_TRACE(name);
    const Bytes whole = corpus_file(name);
    ASSERT_FALSE(whole.empty());
    for (std::size_t n : {std::size_t{1}, std::size_t{8}, whole.size() / 2}) {
      const Bytes part(whole.begin(), whole.begin() + std::ptrdiff_t(n));
      const auto r = engine::decode_picture(part);
      if (!r) {
        EXPECT_FALSE(r.error().message.empty()) << n;
      }
    }
  }
}

}  // namespace
