// Radiance HDR decoding: flat and run-length scan lines give linear floats;
// other images, broken files and oversized headers are refused, and no run
// reaches past its scanline or the data.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform_hdr.h"

namespace {

// Only a view: the string has to outlive its use. A temporary passed inside the decode_hdr call
// lives long enough.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The empty line ends the header fields, and the size line comes after it.
std::string header(const std::string& size) { return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + size + "\n"; }

using Pixel = std::array<std::uint8_t, 4>;

// A flat row is just four bytes a pixel, three mantissas and a shared exponent, with no row
// marker.
std::string flat_rows(const std::vector<Pixel>& pixels) {
  std::string out;
  for (const Pixel& p : pixels) out.append(reinterpret_cast<const char*>(p.data()), 4);
  return out;
}

// One run-length scanline as writers make it: per channel, runs of three or
// more equal values as a repeat, the rest as literal stretches.
std::string run_length_row(const std::vector<Pixel>& row) {
  const std::size_t w = row.size();
  // The row starts with 2, 2 and the width, high byte first: 300 is written as 1, 44.
  std::string out{char(2), char(2), char(w >> 8), char(w & 0xff)};
  for (std::size_t c = 0; c < 4; ++c) {
    std::size_t x = 0;
    while (x < w) {
      // Capped at 127 so that the code 128 + run still fits in a byte. A stretch of 150 equal
      // values becomes runs of 127 and 23, with codes 255 and 151.
      std::size_t run = 1;
      while (x + run < w && run < 127 && row[x + run][c] == row[x][c]) ++run;
      if (run >= 3) {
        out += char(128 + run);
        out += char(row[x][c]);
        x += run;
        continue;
      }
      // Collects values until three equal ones start or 128 are taken. It takes at least one,
      // since a run of three at x was handled above, so no zero count is written and x moves on.
      // For 5 6 6 6 this gives 1, 5 and then 131, 6.
      std::size_t lit = 0;
      while (x + lit < w && lit < 128) {
        std::size_t ahead = 1;
        while (x + lit + ahead < w && ahead < 3 && row[x + lit + ahead][c] == row[x + lit][c]) ++ahead;
        if (ahead >= 3) break;
        ++lit;
      }
      out += char(lit);
      for (std::size_t k = 0; k < lit; ++k) out += char(row[x + k][c]);
      x += lit;
    }
  }
  return out;
}

// A w x h test picture with long even stretches and changing pixels.
std::vector<Pixel> test_pixels(std::size_t w, std::size_t h) {
  std::vector<Pixel> px;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      // The left half gives the encoder long repeats, the right half mostly literals.
      const bool even = x < w / 2;
      // The first byte is 128 or more in both halves, so a flat row can't be mistaken for a
      // run-length row, which starts with 2, 2.
      px.push_back({std::uint8_t(even ? 200 : 128 + (x * 7 + y) % 127), std::uint8_t(even ? 100 : (x * 13) % 256),
                    std::uint8_t(even ? 3 : (x + y * 5) % 256), std::uint8_t(even ? 129 : 120 + (x % 20))});
    }
  return px;
}

std::vector<float> reference_decode(const std::string& file) {
  int w = 0, h = 0, comp = 0;
  // Asks for three channels, to match the layout of the decoded rgb data. A failed load returns an
  // empty vector, and the pixels are copied before stb's buffer is freed.
  float* p = stbi_loadf_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), int(file.size()), &w, &h, &comp, 3);
  if (!p) return {};
  std::vector<float> out(p, p + std::size_t(w) * std::size_t(h) * 3);
  stbi_image_free(p);
  return out;
}

// Compares exact bits with no tolerance. The size test comes first, so memcmp stays inside both
// vectors.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(DecodeHdr, FlatPixelsAreLinearRadiance) {
  // Mantissa x 2^(exponent - 136): (128,128,128,129) is 1.0, (128,64,0,131)
  // is (4, 2, 0), and an exponent of 0 is black whatever the mantissas.
  std::string f = header("-Y 1 +X 3");
  f += flat_rows({{128, 128, 128, 129}, {128, 64, 0, 131}, {255, 255, 255, 0}});
  const auto img = engine::decode_hdr(bytes(f));
  ASSERT_TRUE(img) << img.error().message;
  EXPECT_EQ(img->width, 3u);
  EXPECT_EQ(img->height, 1u);
  const std::vector<float> want{1, 1, 1, 4, 2, 0, 0, 0, 0};
  EXPECT_EQ(img->rgb, want);
}

TEST(DecodeHdr, RunLengthAndFlatRowsGiveTheSamePixelsAsTheReferenceDecoder) {
  struct Case {
    const char* what;
    std::size_t w, h;
    bool runs;
  };
  // Run-length rows need at least 8 pixels, hence the cases at 8 and 7. A width of 300 uses both
  // width bytes.
  const Case cases[] = {
      {"run-length rows", 300, 5, true},
      {"flat rows", 300, 5, false},
      {"narrowest run-length width", 8, 3, true},
      {"too narrow for runs", 7, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Pixel> px = test_pixels(c.w, c.h);
    std::string file = header("-Y " + std::to_string(c.h) + " +X " + std::to_string(c.w));
    for (std::size_t y = 0; y < c.h; ++y) {
      const std::vector<Pixel> row(px.begin() + std::ptrdiff_t(y * c.w), px.begin() + std::ptrdiff_t((y + 1) * c.w));
      file += c.runs ? run_length_row(row) : flat_rows(row);
    }
    const auto img = engine::decode_hdr(bytes(file));
    ASSERT_TRUE(img) << img.error().message;
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
    EXPECT_TRUE(same_bits(img->rgb, reference_decode(file)));
  }
}

TEST(DecodeHdr, RowsMayMixRunLengthAndFlatForms) {
  const std::vector<Pixel> px = test_pixels(16, 2);
  const std::vector<Pixel> top(px.begin(), px.begin() + 16), bottom(px.begin() + 16, px.end());
  // The form has to be recognised for each row by its first bytes, not once for the whole file.
  const auto mixed = engine::decode_hdr(bytes(header("-Y 2 +X 16") + run_length_row(top) + flat_rows(bottom)));
  const auto flat = engine::decode_hdr(bytes(header("-Y 2 +X 16") + flat_rows(px)));
  ASSERT_TRUE(mixed) << mixed.error().message;
  ASSERT_TRUE(flat) << flat.error().message;
  EXPECT_EQ(mixed->rgb, flat->rgb);
}

TEST(DecodeHdr, ShippedPresetsDecodeAsTheReferenceDecoderReadsThem) {
  const auto dir = std::filesystem::path(TOLVANE_SOURCE_DIR) / "resources/assets/hdri";
  // Counted so that a folder without any .hdr files fails the test instead of passing with nothing
  // checked.
  int presets = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".hdr") continue;
    SCOPED_TRACE(e.path().string());
    std::ifstream in(e.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto img = engine::decode_hdr(bytes(file));
    ASSERT_TRUE(img) << img.error().message;
    const std::vector<float> want = reference_decode(file);
    // Tells a failure of the reference decoder apart from a difference in pixels.
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(same_bits(img->rgb, want));
    ++presets;
  }
  EXPECT_GT(presets, 0);
}

TEST(DecodeHdr, RefusesOtherAndBrokenInput) {
  // A run-length row of 8 pixels: its start, then the given channel codes;
  // padding keeps the data above the least a row can take, so the runs
  // themselves are judged.
  const auto rle8 = [](const std::string& runs) {
    // The explicit length keeps the zero byte inside the literal; without it the string would end
    // there.
    return header("-Y 1 +X 8") + std::string("\x02\x02\x00\x08", 4) + runs + std::string(16, '\x01');
  };
  // 0x88 is 128 + 8, a repeat that fills one channel of an 8-pixel row, so four of these make a
  // whole row.
  const std::string solid = std::string("\x88\x80", 2);  // eight values of 0x80
  // Each message is a fragment to be found in the error text. 16000 x 16000 keeps both sides under
  // 16384 but needs about 2930 MiB at three floats a pixel, while 4000 x 4000 needs about 183 MiB
  // and so gets as far as the file size check. In the last case row 0 is complete and row 1 has 20
  // of the 32 bytes a flat row takes.
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8), "not a Radiance HDR image"},
      {"", "not a Radiance HDR image"},
      {"#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 4 +X 4\n", "HDR header: unsupported pixel format"},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", "HDR header: ends before the picture size"},
      {"#?RADIANCE\n" + std::string(70000, 'x') + "\n\n-Y 1 +X 1\nAAAA", "HDR header: longer than 64 KiB"},
      {header("-Y 4 X 4"), "HDR header: unreadable size line"},
      {header("-Y -4 +X 4"), "HDR header: unreadable size line"},
      {header("-Y 4 +X 99999999999"), "HDR header: unreadable size line"},
      {header("+Y 4 +X 4") + std::string(64, '\x80'), "HDR image orientation not supported (+Y 4 +X 4)"},
      {header("-Y 0 +X 4"), "empty HDR image"},
      {header("-Y 20000 +X 4"), "16384"},
      {header("-Y 16000 +X 16000"), "512 MiB"},
      {header("-Y 4000 +X 4000") + std::string(16, '\x02'), "the file is too small for the picture it declares"},
      // Broken run-length rows.
      {rle8(std::string(1, '\0')), "HDR data: a run of no values in scanline 0"},
      {rle8(std::string("\x89\x80", 2)), "HDR data: a run past the end in scanline 0"},
      {rle8(solid + std::string("\x09", 1) + std::string(9, '\x80')), "HDR data: a run past the end in scanline 0"},
      {header("-Y 1 +X 8") + std::string("\x02\x02\x00\x09", 4) + std::string(16, '\x01'),
       "HDR data: scanline 0 is 9 pixels wide, not 8"},
      // Cut short inside a row: in a repeat, in a literal stretch, in a
      // flat row.
      {header("-Y 1 +X 8") + std::string("\x02\x02\x00\x08", 4) + solid + solid + solid + std::string("\x84\x01\x84", 3),
       "HDR data: the data ends in scanline 0"},
      {header("-Y 1 +X 8") + std::string("\x02\x02\x00\x08", 4) + solid + solid + solid + std::string("\x08\x01", 2) +
           std::string(2, '\x01'),
       "HDR data: the data ends in scanline 0"},
      {header("-Y 2 +X 8") + std::string("\x02\x02\x00\x08", 4) + solid + solid + solid + solid +
           std::string(20, '\x80'),
       "HDR data: the data ends in scanline 1"},
  };
  for (const auto& [data, message] : cases) {
    SCOPED_TRACE(message);
    const auto img = engine::decode_hdr(bytes(data));
    ASSERT_FALSE(img);
    EXPECT_NE(img.error().message.find(message), std::string::npos) << img.error().message;
  }
}

TEST(DecodeHdr, HostileMapsAreRefusedWithTheirReason) {
  const auto dir = std::filesystem::path(TOLVANE_SOURCE_DIR) / "tests/fixtures/hostile";
  for (const char* name : {"hdr_rle_zero_count_hang.hdr", "hdr_truncated_rle64.hdr", "hdr_fuzz_case153_hang.hdr"}) {
    SCOPED_TRACE(name);
    std::ifstream in(dir / name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing fixture would read as empty and be refused too, so this makes sure there was
    // something to decode.
    ASSERT_FALSE(file.empty());
    const auto img = engine::decode_hdr(bytes(file));
    ASSERT_FALSE(img);
    // The whole message is compared: these files have to be turned down for their size, not by an
    // error inside a scanline.
    EXPECT_EQ(img.error().message, "the file is too small for the picture it declares");
  }
}

}  // namespace
