// The SVG rasteriser shared by the toolbar and the side panel, and the text
// replacement their icon rewrites are made of.

#include "app/pickers/icons/svg_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using icons::RgbaImage;

struct Pixel {
  int r, g, b, a;
};
Pixel at(const RgbaImage& im, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) + static_cast<std::size_t>(x)) * 4u;
  return {im.rgba[i], im.rgba[i + 1], im.rgba[i + 2], im.rgba[i + 3]};
}

TEST(ReplaceAll, EveryOccurrenceScanningOnAfterEach) {
  struct Case {
    const char* what;
    std::string text, from, to, out;
  };
  const std::vector<Case> cases = {
      {"every occurrence", "a-b-c", "-", "+", "a+b+c"},
      {"a replacement containing the pattern is not rescanned", "aa", "a", "aa", "aaaa"},
      {"overlapping matches count from the left", "aaa", "aa", "b", "ba"},
      {"nothing found", "abc", "x", "y", "abc"},
      {"an empty pattern changes nothing", "abc", "", "y", "abc"},
      {"to nothing", "x1x2x", "x", "", "12"},
  };
  for (const Case& c : cases) EXPECT_EQ(icons::replace_all(c.text, c.from, c.to), c.out) << c.what;
}

TEST(SvgRaster, DrawsAtTheDocumentSizeInItsOwnColours) {
  // A red left half, a blue stroke along the bottom, and an even-odd ring
  // whose hole stays empty.
  const auto image = icons::rasterise_svg(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 20 10">)"
      R"(<rect x="0" y="0" width="5" height="10" fill="#ff0000"/>)"
      R"(<path d="M0 9.5H20" stroke="#0000ff" stroke-width="1" fill="none"/>)"
      R"(<path fill-rule="evenodd" fill="lime" d="M10 1h8v7h-8zM12 3h4v3h-4z"/></svg>)");
  ASSERT_TRUE(image) << image.error().message;
  const RgbaImage& im = image.value();
  ASSERT_EQ(im.width, 40);
  ASSERT_EQ(im.height, 20);
  ASSERT_EQ(im.rgba.size(), 40u * 20u * 4u);
  const Pixel red = at(im, 4, 5), blue = at(im, 30, 19), ring = at(im, 21, 4), hole = at(im, 28, 9),
              empty = at(im, 15, 5);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.b, 0);
  EXPECT_EQ(red.a, 255);
  EXPECT_EQ(blue.b, 255);
  EXPECT_EQ(blue.r, 0);
  EXPECT_EQ(ring.g, 255);
  EXPECT_EQ(ring.a, 255);
  EXPECT_EQ(hole.a, 0);
  EXPECT_EQ(empty.a, 0);
}

TEST(SvgRaster, RefusesWhatItCannotDraw) {
  EXPECT_FALSE(icons::rasterise_svg("<html/>"));
  EXPECT_FALSE(icons::rasterise_svg("not xml at all <"));
  EXPECT_FALSE(icons::rasterise_svg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="5000" height="10"/>)"));
  // An empty drawing is a transparent picture of its size.
  const auto empty = icons::rasterise_svg(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 3 2"/>)");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value().width, 3);
  EXPECT_EQ(empty.value().height, 2);
}

}  // namespace
