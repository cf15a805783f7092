/*
 * Checks how an RGBA picture becomes colour labels: a palette is suggested from the opaque pixels,
 * each pixel is assigned to its nearest palette colour, and regions that are too small are
 * absorbed by a neighbour. A further test covers swapping the palette without losing the settings
 * of colours that stay. Labels are either empty or an index into the palette, so palette order
 * matters throughout, and ties are settled by the lower index.
 */
#include "algo/convert_image/colours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace convert_image {
namespace {

// Writes four bytes per pixel and gives them all the same alpha. The default is opaque; some tests
// pass a lower value to get faint pixels.
std::vector<std::uint8_t> opaque_pixels(const std::vector<Rgb>& colours, std::uint8_t alpha = 255) {
  std::vector<std::uint8_t> out;
  for (const Rgb& c : colours) out.insert(out.end(), {c[0], c[1], c[2], alpha});
  return out;
}

TEST(SuggestPalette, OneColourGivesItsBinCentre) {
  const auto px = opaque_pixels(std::vector<Rgb>(6, Rgb{200, 100, 50}));
  // Each channel is reduced to bins 8 levels wide and reported as the bin's middle: 200 lies in
  // 200 to 207 and gives 204, 100 in 96 to 103 gives 100, 50 in 48 to 55 gives 52.
  EXPECT_EQ(suggest_palette(px, 3, 2, 1), (std::vector<Rgb>{{204, 100, 52}}));
  EXPECT_EQ(suggest_palette(px, 3, 2, 0), (std::vector<Rgb>{{204, 100, 52}})) << "0 counts as 1";
}

TEST(SuggestPalette, PixelsBelowHalfAlphaAreIgnored) {
  EXPECT_TRUE(suggest_palette(opaque_pixels({{1, 2, 3}, {200, 0, 0}}, 127), 2, 1, 4).empty());
  // Only the opaque half counts: a rare colour is kept once, a faint one not.
  auto px = opaque_pixels({{0, 0, 0}, {255, 255, 255}});
  const auto faint = opaque_pixels({{0, 255, 0}}, 100);
  px.insert(px.end(), faint.begin(), faint.end());
  // Had the faint pixel counted, its green would compete for one of the two places. Black and
  // white come back as 4 and 252, the middles of the lowest and highest bin.
  EXPECT_EQ(suggest_palette(px, 3, 1, 2), (std::vector<Rgb>{{4, 4, 4}, {252, 252, 252}}));
}

TEST(SuggestPalette, AtMost255Colours) {
  // 512 colours in 512 different bins.
  std::vector<Rgb> colours;
  for (int r = 0; r < 8; ++r) {
    for (int g = 0; g < 8; ++g) {
      for (int b = 0; b < 8; ++b) {
        // Steps of 32 are wider than a bin, so no two colours share one.
        colours.push_back({std::uint8_t(r * 32), std::uint8_t(g * 32), std::uint8_t(b * 32)});
      }
    }
  }
  // The 300 requested are cut to 255, although 512 candidates exist.
  EXPECT_EQ(suggest_palette(opaque_pixels(colours), 512, 1, 300).size(), 255u);
}

struct AssignCase {
  const char* name;
  std::vector<std::uint8_t> rgba;
  std::vector<Rgb> palette;
  std::vector<PixelLabel> expected;
};

TEST(AssignNearest, Table) {
  const PixelLabel e = PixelLabel::empty();
  // In the first case (240, 200, 250) is 225 + 3025 + 25 = 3275 from white and 160100 from black,
  // so it takes index 1. In the tie both distances are 100 and index 0 wins; the same rule keeps
  // the second copy of a colour from being chosen.
  const AssignCase cases[] = {
      {"nearest by squared RGB distance", opaque_pixels({{10, 10, 10}, {240, 200, 250}}),
       {{0, 0, 0}, {255, 255, 255}}, {PixelLabel::of(0), PixelLabel::of(1)}},
      {"equal distance goes to the lower index", opaque_pixels({{10, 0, 0}}), {{20, 0, 0}, {0, 0, 0}},
       {PixelLabel::of(0)}},
      {"the second copy of a colour is never used", opaque_pixels({{5, 5, 5}}), {{9, 9, 9}, {5, 5, 5}, {5, 5, 5}},
       {PixelLabel::of(1)}},
      {"alpha below 128 is empty, 128 is not",
       {1, 1, 1, 127, 1, 1, 1, 128}, {{0, 0, 0}}, {e, PixelLabel::of(0)}},
      {"an empty palette leaves every label empty", opaque_pixels({{1, 2, 3}}), {}, {e}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(assign_nearest(c.rgba, c.palette), c.expected);
  }
}

TEST(RebuildColours, KeepsSettingsOfColoursThatStay) {
  const ColourEntry kept{1, {10, 20, 30}, {1, 2, 3}};
  const ColourEntry dropped = ColourEntry::picked({99, 99, 99});
  // The old settings are found by colour, not by position: the kept entry moves from index 1 to 1
  // and 2 and takes its satin role along to both. The new colour starts with a tatami fill and
  // angle 0. The angle list has an entry for index 0 only, so the kept colour falls back to 0 as
  // well.
  const RebuiltColours out = rebuild_colours({{40, 40, 40}, {10, 20, 30}, {10, 20, 30}}, {dropped, kept},
                                             {ConvertRole::Outline, ConvertRole::SatinFill}, {15.0f});
  const std::vector<ColourEntry> colours{ColourEntry::picked({40, 40, 40}), kept, kept};
  EXPECT_EQ(out.colours, colours);
  EXPECT_EQ(out.roles, (std::vector<ConvertRole>{ConvertRole::TatamiFill, ConvertRole::SatinFill,
                                                 ConvertRole::SatinFill}));
  EXPECT_EQ(out.angles, (std::vector<float>{0.0f, 0.0f, 0.0f})) << "the angle list ended before the kept colour";
}

TEST(ColourEntry, APickedColourIsItsOwnThread) {
  const ColourEntry e = ColourEntry::picked({7, 8, 9});
  EXPECT_EQ(e.skip, 0);
  EXPECT_EQ(e.key, e.thread);
}

struct CleanCase {
  const char* name;
  std::vector<int> cells;  // -1 empty, else colour index
  std::uint32_t width, height;
  std::uint64_t area;
  std::vector<int> expected;
};

// Turns readable cell numbers into labels; a negative number means empty.
std::vector<PixelLabel> to_labels(const std::vector<int>& cells) {
  std::vector<PixelLabel> out;
  for (int c : cells) out.push_back(c < 0 ? PixelLabel::empty() : PixelLabel::of(static_cast<std::uint8_t>(c)));
  return out;
}

TEST(CleanSpeckles, Table) {
  // Regions join through edges, not corners, and only those smaller than the given area are
  // absorbed. Empty pixels form regions like any colour, so they can swallow a speck or be filled
  // themselves. Merging stops when one region is left, even if it is still below the area: in the
  // three-cell case the result has 3 pixels against an area of 10.
  const CleanCase cases[] = {
      {"an area below 2 changes nothing", {0, 1, 0}, 3, 1, 1, {0, 1, 0}},
      {"a single pixel in a 3 x 3 block is absorbed", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 3, 3, 4,
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Region 0 (size 1) joins region 1 (size 2); region 2 then joins that
      // set, by now of 3 pixels.
      {"small regions go smallest first into the grown set", {0, 1, 1, 0}, 4, 1, 3, {1, 1, 1, 1}},
      {"a checkerboard: the first of two equal neighbours wins", {0, 1, 1, 0}, 2, 2, 2, {1, 1, 1, 1}},
      {"two small regions end as one colour, the smaller absorbed", {0, 1, 1}, 3, 1, 10, {1, 1, 1}},
      {"equal small regions: the lower-numbered one goes", {0, 0, 1, 1}, 4, 1, 10, {1, 1, 1, 1}},
      {"a speck of colour among empty pixels becomes empty", {-1, -1, -1, -1, 2, -1, -1, -1, -1}, 3, 3, 2,
       {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"a small transparent hole is filled", {3, 3, 3, -1, 3, 3}, 3, 2, 2, {3, 3, 3, 3, 3, 3}},
      {"a region as large as the area stays", {0, 0, 1, 1, 1}, 5, 1, 2, {0, 0, 1, 1, 1}},
      {"one region only is left alone", {4, 4, 4, 4}, 2, 2, 100, {4, 4, 4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clean_speckles(to_labels(c.cells), c.width, c.height, c.area), to_labels(c.expected));
  }
}

TEST(CleanSpeckles, OneWindingRegionOfAMillionPixels) {
  // A serpentine one pixel wide through a 1000 x 1000 grid: half a million
  // pixels in one region, a fill that recursion could not survive. The
  // specks of colour 2 on its rungs join it, its largest neighbour.
  const std::uint32_t n = 1000;
  std::vector<PixelLabel> labels(std::size_t(n) * n, PixelLabel::of(1));
  for (std::uint32_t y = 0; y < n; y += 2) {
    for (std::uint32_t x = 0; x < n; ++x) labels[std::size_t(y) * n + x] = PixelLabel::of(0);
  }
  for (std::uint32_t y = 1; y < n; y += 2) {
    // The link between two full rows alternates between the right and the left end, which strings
    // all even rows into a single long path.
    labels[std::size_t(y) * n + ((y / 2) % 2 == 0 ? n - 1 : 0)] = PixelLabel::of(0);
    labels[std::size_t(y) * n + n / 2] = PixelLabel::of(2);
  }
  const std::vector<PixelLabel> out = clean_speckles(labels, n, n, 2);
  std::size_t zeros = 0, twos = 0;
  for (const PixelLabel& l : out) {
    zeros += l == PixelLabel::of(0);
    twos += l == PixelLabel::of(2);
  }
  // 500 full rows give 500,000 pixels, the links add 500 and the absorbed specks another 500:
  // 501,000. The stretches of colour 1 are longer than one pixel, so an area of 2 leaves them
  // alone.
  EXPECT_EQ(zeros, std::size_t(n) * n / 2 + n);
  EXPECT_EQ(twos, 0u);
}

}  // namespace
}  // namespace convert_image
