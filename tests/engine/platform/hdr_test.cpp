// Radiance HDR decoding: flat and run-length scan lines give linear floats;
// other images, broken files and oversized headers are refused.

#include <gtest/gtest.h>

#include <string>

#include "engine/platform_hdr.h"

namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string header(const std::string& size) { return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + size + "\n"; }

TEST(DecodeHdr, FlatPixelsAreLinearRadiance) {
  // Mantissa x 2^(exponent - 136): (128,128,128,129) is 1.0, (128,64,0,131) is (4, 2, 0).
  std::string f = header("-Y 1 +X 2");
  f += std::string("\x80\x80\x80\x81", 4);
  f += std::string("\x80\x40\x00\x83", 4);
  const auto img = engine::decode_hdr(bytes(f));
  ASSERT_TRUE(img) << img.error().message;
  EXPECT_EQ(img->width, 2u);
  EXPECT_EQ(img->height, 1u);
  const std::vector<float> want{1, 1, 1, 4, 2, 0};
  EXPECT_EQ(img->rgb, want);
}

TEST(DecodeHdr, RefusesOtherAndBrokenInput) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8), "not a Radiance HDR image"},
      {"", "not a Radiance HDR image"},
      {"#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 4 +X 4\n", "HDR"},
      {header("-Y 20000 +X 4"), "16384"},
      {header("-Y 16000 +X 16000"), "512 MiB"},
  };
  for (const auto& [data, message] : cases) {
    const auto img = engine::decode_hdr(bytes(data));
    ASSERT_FALSE(img) << message;
    EXPECT_NE(img.error().message.find(message), std::string::npos) << img.error().message;
  }
}

}  // namespace
