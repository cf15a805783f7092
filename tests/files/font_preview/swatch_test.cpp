/*
 * Checks what a font swatch shows, in words and in pixels. The first group builds small fonts in
 * memory and checks the sample letters, the label, the licence details, the ground colour and the
 * fingerprints that tell one swatch from another. The second group turns stitched objects into
 * coloured polylines and paints polylines into an RGBA buffer, which it probes at single pixels.
 * Both rely on swatch_ground, which picks a light or dark background from the thread colour.
 */
#include "files/font_preview/swatch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "files/font/store.h"

namespace {

using namespace font_preview;

::font::TolvFont font_of(const std::u32string& chars, std::size_t slots = 0, bool joins = false) {
  ::font::TolvFont f;
  // The Fingerprints test hashes this same name, so the two must change together.
  f.name = "Test";
  for (char32_t c : chars) {
    ::font::Glyph g;
    g.character = c;
    f.glyphs.push_back(g);
  }
  // Only the number of slots matters to the labels, so all slots share one colour.
  for (std::size_t i = 0; i < slots; ++i) f.palette.push_back({"slot " + std::to_string(i), {1, 2, 3}, std::nullopt});
  if (joins) f.joins.push_back({});
  return f;
}

TEST(FontSwatch, SampleLetters) {
  struct Case {
    std::u32string glyphs, sample;
  };
  // The letters A, b and g are preferred, in that order, and those the font lacks are skipped.
  // With none of them, the first three glyphs are taken in font order: "aB" stays "aB", since
  // letter case counts and nothing is sorted.
  const std::vector<Case> cases = {
      {U"gxbAA", U"Abg"}, {U"xgb", U"bg"}, {U"xyzw", U"xyz"}, {U"qr", U"qr"}, {U"", U""}, {U"aB", U"aB"},
  };
  for (const auto& c : cases) EXPECT_EQ(sample_text(font_of(c.glyphs)), c.sample);
}

TEST(FontSwatch, Labels) {
  struct Case {
    std::u32string glyphs;
    std::size_t slots;
    bool joins;
    const char* label;
  };
  // Characters are counted once each: "abca" gives 3, while "abcA" gives 4 because case differs.
  // The bytes C2 B7 are the middle dot in UTF-8; the space after them also ends the hex escape,
  // which would otherwise take in a following hex digit.
  const std::vector<Case> cases = {
      {U"abcA", 0, false, "Stitch font \xC2\xB7 4 characters"},
      {U"abca", 0, true, "Joined stitch font \xC2\xB7 3 characters"},
      {U"ab", 3, true, "Colour joined stitch font \xC2\xB7 3 colours \xC2\xB7 2 characters"},
      {U"ab", 2, false, "Colour stitch font \xC2\xB7 2 colours \xC2\xB7 2 characters"},
  };
  for (const auto& c : cases) {
    const auto f = font_of(c.glyphs, c.slots, c.joins);
    const SwatchInfo info = describe_stitch_font(&f);
    EXPECT_EQ(info.label, c.label);
    EXPECT_EQ(info.joined, c.joins);
    EXPECT_EQ(info.slots.size(), c.slots);
  }
  // A null pointer stands for a font that could not be loaded, and gives a message with no slots,
  // licence or name.
  const SwatchInfo unread = describe_stitch_font(nullptr);
  EXPECT_EQ(unread.label, "Font file could not be read");
  EXPECT_TRUE(unread.slots.empty() && !unread.license && !unread.based_on);
  EXPECT_EQ(describe_outline_font(true).label, "TTF file \xC2\xB7 auto-stitched");
  EXPECT_EQ(describe_outline_font(false).label, "Outline font \xC2\xB7 auto-stitched");
}

TEST(FontSwatch, LicenceAndBasedOnName) {
  struct Case {
    std::optional<std::string> license;
    std::optional<std::string> kept, based_on;
  };
  // The name is the text between "is based on the" and "font", with outer spaces trimmed. The
  // phrase must match in letter case, and nothing but spaces between gives no name. A licence of
  // white space alone counts as no licence.
  const std::vector<Case> cases = {
      {"This font is based on the Example font family", "This font is based on the Example font family", "Example"},
      {"This font Is Based On the Example font", "This font Is Based On the Example font", std::nullopt},
      {"is based on the   Two Words   font.", "is based on the   Two Words   font.", "Two Words"},
      {"is based on the  font", "is based on the  font", std::nullopt},
      {"Free to use", "Free to use", std::nullopt},
      {"  \n\t ", std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto f = font_of(U"ab");
    f.license = c.license;
    const SwatchInfo info = describe_stitch_font(&f);
    EXPECT_EQ(info.license, c.kept);
    EXPECT_EQ(info.based_on, c.based_on);
  }
}

// Light thread gets the dark ground and dark thread the light one, so the stitches stay visible.
// Yellow's luma is 0.299 + 0.587 = 0.886, which places the limit between the two values tested
// below.
TEST(FontSwatch, GroundFollowsTheThreadLuma) {
  EXPECT_EQ(swatch_ground({255, 255, 255}), (Rgb8{32, 25, 20}));
  EXPECT_EQ(swatch_ground({0, 0, 0}), (Rgb8{245, 239, 230}));
  // Yellow (luma 0.886) is light, pure green (0.587) is not.
  EXPECT_EQ(swatch_ground({255, 255, 0}), (Rgb8{32, 25, 20}));
  EXPECT_EQ(swatch_ground({0, 255, 0}), (Rgb8{245, 239, 230}));
}

TEST(FontSwatch, Fingerprints) {
  auto f = font_of(U"ab");
  const std::uint64_t plain = stored_font_fingerprint(f);
  EXPECT_EQ(plain, ::font::font_fingerprint(f) ^ ::font::fnv1a64("Test"));
  f.glyphs.pop_back();
  EXPECT_NE(stored_font_fingerprint(f), plain);  // new content, no id: new swatch
  ::font::Uuid id;
  for (int i = 0; i < 16; ++i) id.bytes[std::size_t(i)] = std::uint8_t(i + 1);
  f.id = id;
  const std::uint64_t with_id = stored_font_fingerprint(f);
  // The id is read as two 64-bit halves, highest byte first, and the halves are XORed: bytes 1 to
  // 8 give the first number, bytes 9 to 16 the second.
  EXPECT_EQ(with_id, 0x0102030405060708ull ^ 0x090A0B0C0D0E0F10ull);
  f.glyphs.clear();
  EXPECT_EQ(stored_font_fingerprint(f), with_id);  // the id alone counts
  // The second value has its 32-bit halves swapped before the XOR, so 0x0000000100000002 becomes
  // 0x0000000200000001. That keeps small values of the two arguments from landing on the same
  // bits.
  EXPECT_EQ(file_fingerprint(1000, 0x0000000100000002ull), 1000ull ^ 0x0000000200000001ull);
  // A negative first value counts as zero, so only the swapped 7 remains.
  EXPECT_EQ(file_fingerprint(-5, 7), 7ull << 32);
  EXPECT_NE(file_fingerprint(1000, 10), file_fingerprint(1001, 10));
}

}  // namespace

namespace {

using font_preview::kSwatchHeight;
using font_preview::kSwatchWidth;

// Pixels lie row by row from the top, four bytes each; the alpha byte is left out. Nothing checks
// the range, so x and y must be inside the picture.
std::array<std::uint8_t, 3> pixel(const std::vector<std::uint8_t>& px, int x, int y) {
  const std::size_t i = (std::size_t(y) * kSwatchWidth + std::size_t(x)) * 4;
  return {px[i], px[i + 1], px[i + 2]};
}

TEST(FontSwatchPicture, StrokesFitInsideTheMarginOnTheGround) {
  const Rgb8 red{200, 0, 0};
  // An L: a long bottom stroke and a short upright, 10 x 4 mm.
  const std::vector<SwatchPolyline> lines = {{{{0, 0}, {10, 0}}, red}, {{{0, 0}, {0, 4}}, red}};
  const auto px = paint_font_swatch(lines, red);
  ASSERT_EQ(px.size(), std::size_t(kSwatchWidth) * kSwatchHeight * 4);
  const std::array<std::uint8_t, 3> ground{245, 239, 230}, ink{200, 0, 0};
  // 10 x 4 mm fits by height: 74 pixels tall, 185 wide, centred across.
  // y points up, so the bottom stroke lies on the 7-pixel bottom margin.
  EXPECT_EQ(pixel(px, 100, kSwatchHeight - 7), ink);
  // Four pixels above the stroke's centre the ground shows again, which bounds how thick the line
  // may be painted.
  EXPECT_EQ(pixel(px, 100, kSwatchHeight - 7 - 4), ground);
  EXPECT_EQ(pixel(px, 100, 3), ground);
  // The scale is 74 / 4 = 18.5 pixels per mm, so 10 mm take 185 of the 186 pixels between the
  // margins. The spare pixel halves to 0 in integer division, leaving the upright at column 7.
  const int left = 7 + (186 - 185) / 2;
  EXPECT_EQ(pixel(px, left, 40), ink);  // the upright
  EXPECT_EQ(pixel(px, 2, 40), ground);
  EXPECT_EQ(pixel(px, kSwatchWidth - 3, kSwatchHeight - 7), ground);
  // Alpha is opaque everywhere.
  for (std::size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255);
}

TEST(FontSwatchPicture, NothingToDrawLeavesTheGround) {
  for (const Rgb8 thread : {Rgb8{0, 0, 0}, Rgb8{255, 255, 255}}) {
    const auto px = paint_font_swatch({}, thread);
    const auto g = swatch_ground(thread);
    // Probes a coarse grid instead of every pixel, enough to notice a stray mark of any size worth
    // seeing.
    for (int y = 0; y < kSwatchHeight; y += 11)
      for (int x = 0; x < kSwatchWidth; x += 13)
        EXPECT_EQ(pixel(px, x, y), (std::array<std::uint8_t, 3>{g.r, g.g, g.b}));
  }
  // Points that are not numbers are left out.
  const float nan = std::nanf("");
  // Each point has one NaN coordinate, so none is left to draw and the scale must not be worked
  // out from them. The ground follows the black thread passed last, not the line's own colour.
  const auto px = paint_font_swatch({{{{nan, 0}, {1, nan}}, {1, 2, 3}}}, {0, 0, 0});
  EXPECT_EQ(pixel(px, 100, 44), (std::array<std::uint8_t, 3>{245, 239, 230}));
}

TEST(FontSwatchPicture, PolylinesBreakAtJumpsAndTakeTheObjectColours) {
  objects::DesignObject a;
  a.thread_color = {10, 20, 30};
  // The jump flag on the third stitch starts a new polyline there, giving 2 and then 3 points.
  a.stitches = {{0, 0}, {1, 0}, {5, 5, true}, {6, 5}, {7, 5}};
  objects::DesignObject b;
  b.thread_color = {0, 0, 0};
  b.stitches = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  // Each block gives a first stitch and a count: 0 and 2, then 2 and 2. The four stitches split
  // into two lines in the block colours, no line joins stitches 1 and 2, and the object's own
  // black is not used.
  b.color_blocks = {{std::nullopt, 0, 2, {255, 0, 0}}, {std::nullopt, 2, 2, {0, 255, 0}}};
  const auto lines = swatch_polylines({a, b});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].points.size(), 2u);
  EXPECT_EQ(lines[1].points.size(), 3u);
  EXPECT_EQ(lines[1].color, (Rgb8{10, 20, 30}));
  EXPECT_EQ(lines[2].color, (Rgb8{255, 0, 0}));
  EXPECT_EQ(lines[3].color, (Rgb8{0, 255, 0}));
  EXPECT_EQ(lines[3].points.size(), 2u);
}

}  // namespace
