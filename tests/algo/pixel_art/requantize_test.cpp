/*
 * Checks the step that turns a drawn picture into a palette and one index per cell, with an empty
 * index for a transparent cell. Everything happens in place on one state object: requantising
 * reads the art and the colour limit, then writes the palette, the indices and the art version it
 * used. A separate check tells whether that work is due.
 */
#include "algo/pixel_art/requantize.h"

#include <gtest/gtest.h>

#include <vector>

namespace pixel_art {
namespace {

// A picture of one row; alpha 255 unless given.
struct Px {
  std::uint8_t r, g, b, a = 255;
};
PixelArtState stitch_step_with(const std::vector<Px>& cells) {
  PixelArtState s;
  s.open = true;
  s.step = PixelArtStep::Stitch;
  ArtImage a = blank_art(static_cast<std::uint32_t>(cells.size()), 1);
  // Only the pixel bytes are replaced; the width and height set by blank_art stay, so four bytes
  // per cell must go back in.
  a.rgba.clear();
  for (const Px& c : cells) a.rgba.insert(a.rgba.end(), {c.r, c.g, c.b, c.a});
  s.art = a;
  s.art_version = 1;
  return s;
}

std::vector<objects::Rgb> sources(const PixelArtState& s) {
  std::vector<objects::Rgb> out;
  for (const auto& e : s.palette) out.push_back(e.source);
  return out;
}

using Indices = std::vector<std::optional<std::uint8_t>>;

struct QuantCase {
  const char* name;
  std::vector<Px> cells;
  std::uint64_t max_colors;
  std::vector<objects::Rgb> palette;
  Indices indices;
};

// The palette order need not follow the cells: in the two-cluster case the cut yields the means 5
// and 205, and the alternating cells then map to 0, 1, 0, 1.
TEST(Requantize, PaletteAndNearestIndices) {
  const QuantCase cases[] = {
      {"few colours stay as first met", {{5, 0, 0}, {1, 1, 1}, {5, 0, 0}, {0, 9, 0}}, 8,
       {{5, 0, 0}, {1, 1, 1}, {0, 9, 0}}, {0, 1, 0, 2}},
      {"alpha below 128 is an empty cell", {{5, 0, 0, 127}, {1, 1, 1, 128}}, 8, {{1, 1, 1}}, {std::nullopt, 0}},
      {"all transparent: empty palette", {{5, 0, 0, 0}, {1, 1, 1, 10}}, 8, {}, {std::nullopt, std::nullopt}},
      {"limit 0 acts as 1: the mean of all", {{0, 0, 0}, {10, 20, 30}}, 0, {{5, 10, 15}}, {0, 0}},
      // Median cut of (0,0,0), (10,0,0), (200,0,0), (210,0,0) into two.
      {"two clusters", {{0, 0, 0}, {200, 0, 0}, {10, 0, 0}, {210, 0, 0}}, 2, {{5, 0, 0}, {205, 0, 0}}, {0, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    PixelArtState s = stitch_step_with(c.cells);
    s.max_colors = c.max_colors;
    s.requantize_requested = true;
    requantize(s);
    EXPECT_EQ(sources(s), c.palette) << c.name;
    EXPECT_EQ(s.indices, c.indices) << c.name;
    EXPECT_EQ(s.quantized_version, std::optional<std::uint64_t>(1)) << c.name;
    EXPECT_TRUE(s.result_dirty && !s.requantize_requested) << c.name;
  }
}

TEST(Requantize, HandEditsRaiseTheLimitAndChoicesSurvive) {
  std::vector<Px> many;
  // Red differs in every pixel, which gives 70 distinct colours; the largest green, 69 * 3 = 207,
  // still fits in a byte.
  for (std::uint8_t i = 0; i < 70; ++i) many.push_back({i, static_cast<std::uint8_t>(i * 3), 0});
  PixelArtState s = stitch_step_with(many);
  s.art_colors.resize(70);
  s.hand_edited = true;
  requantize(s);
  // The limit rises to 64 and no further, although there are 70 colours, and the edit flag is used
  // up by the run.
  EXPECT_EQ(s.max_colors, 64u);
  EXPECT_EQ(s.palette.size(), 64u);
  EXPECT_FALSE(s.hand_edited);

  PixelArtState imported = stitch_step_with(many);
  imported.art_colors.resize(70);
  requantize(imported);
  EXPECT_EQ(imported.max_colors, 16u) << "an import is no hand edit";
  EXPECT_EQ(imported.palette.size(), 16u);

  // A thread and skip chosen for (5,0,0) stay; (0,9,0) disappears.
  PixelArtState kept = stitch_step_with({{5, 0, 0}, {0, 9, 0}});
  requantize(kept);
  kept.palette[0].target = {1, 2, 3};
  kept.palette[0].skip = true;
  // The second pixel changes from (0,9,0) to (7,7,7) while the first keeps its colour, by which
  // the earlier choice is found again.
  kept.art->rgba = {5, 0, 0, 255, 7, 7, 7, 255};
  ++kept.art_version;
  requantize(kept);
  ASSERT_EQ(kept.palette.size(), 2u);
  EXPECT_EQ(kept.palette[0], (PixelPaletteEntry{{5, 0, 0}, {1, 2, 3}, true}));
  // A colour new to the palette starts with itself as target and is not skipped.
  EXPECT_EQ(kept.palette[1], (PixelPaletteEntry{{7, 7, 7}, {7, 7, 7}, false}));
}

TEST(Requantize, DueOnlyAtTheStitchStepWhenStale) {
  PixelArtState s = stitch_step_with({{1, 1, 1}});
  EXPECT_TRUE(requantize_due(s));
  requantize(s);
  EXPECT_FALSE(requantize_due(s));
  // A request makes the work due even though the art has not changed.
  s.requantize_requested = true;
  EXPECT_TRUE(requantize_due(s));
  // Leaving the stitch step overrides the request that is still pending.
  s.step = PixelArtStep::Draw;
  EXPECT_FALSE(requantize_due(s));
}

}  // namespace
}  // namespace pixel_art
