// The pattern pickers' swatches: colours by the thread's lightness, the
// pictures of real stitches drawn for satin patterns, tatami rows and
// meander fills, the satin cache key, and the grid's column count.

#include <gtest/gtest.h>

#include "algo/style_edit/style_edit.h"
#include "app/pickers/meander_preview/meander_preview.h"
#include "app/pickers/satin_preview/satin_preview.h"
#include "app/pickers/swatch_picker/picker.h"
#include "app/pickers/swatch_picker/swatch_canvas.h"
#include "app/pickers/tatami_preview/tatami_preview.h"
#include "algo/stitches/row_pattern.h"

namespace {

using objects::Rgb;
using object_preview::ColorImage;

Rgb swatch_pixel(const ColorImage& im, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) + static_cast<std::size_t>(x)) * 4u;
  return {im.rgba[i], im.rgba[i + 1], im.rgba[i + 2]};
}

// Pixels within `tol` of `c` on every channel.
int swatch_count_near(const ColorImage& im, Rgb c, int tol = 3) {
  int n = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const Rgb p = swatch_pixel(im, x, y);
      if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol) ++n;
    }
  return n;
}

TEST(SwatchColours, BackgroundAndShadesFollowTheThreadsLightness) {
  struct Case {
    Rgb thread;
    Rgb background;
  };
  const std::vector<Case> cases = {
      {{255, 255, 255}, {32, 25, 20}},    // white: dark background
      {{255, 255, 0}, {32, 25, 20}},      // yellow, L = 0.886
      {{0, 0, 0}, {245, 239, 230}},       // black
      {{200, 30, 30}, {245, 239, 230}},   // red, L = 0.3
      {{166, 166, 166}, {32, 25, 20}},    // L = 0.651, just above 0.65
      {{165, 165, 165}, {245, 239, 230}}, // L = 0.647
  };
  for (const Case& c : cases)
    EXPECT_EQ(swatch_picker::swatch_background(c.thread), c.background)
        << int(c.thread.r) << "," << int(c.thread.g) << "," << int(c.thread.b);
  // Lighter by 35 % (truncated), darker by a factor 0.55.
  EXPECT_EQ(swatch_picker::towards({0, 100, 200}, 255, 0.35), (Rgb{89, 154, 219}));
  EXPECT_EQ(swatch_picker::towards({200, 100, 11}, 0, 0.45), (Rgb{110, 55, 6}));
}

// A satin swatch of every kind and pattern: 200 x 88 pixels on the
// background, the thread colour in the column's middle, outlined.
TEST(SatinSwatch, RealStitchesInTheThreadColour) {
  const Rgb red{200, 30, 30};
  const auto builtins = style_edit::builtin_satin_patterns(1);
  struct Case {
    const char* what;
    const objects::SatinPattern* pattern;
    bool zigzag;
  };
  const objects::SatinPattern empty{"Empty", {}, 1};
  const std::vector<Case> cases = {{"plain satin", nullptr, false},
                                   {"plain zigzag", nullptr, true},
                                   {"crossover satin", &builtins[0], false},
                                   {"braid zigzag", &builtins[4], true},
                                   {"no offsets", &empty, false}};
  for (const Case& c : cases) {
    const ColorImage im = satin_preview::render_swatch(c.pattern, c.zigzag, red);
    ASSERT_EQ(im.width, 200) << c.what;
    ASSERT_EQ(im.height, 88) << c.what;
    EXPECT_EQ(swatch_pixel(im, 1, 1), (Rgb{245, 239, 230})) << c.what;
    EXPECT_EQ(swatch_pixel(im, 198, 86), (Rgb{245, 239, 230})) << c.what;
    // The 5.04 mm column spans y 8..80; its middle row is mostly thread.
    int thread = 0;
    for (int x = 0; x < 200; ++x) {
      const Rgb p = swatch_pixel(im, x, 44);
      if (std::abs(p.r - 200) < 30 && p.g < 90 && p.b < 90) ++thread;
    }
    EXPECT_GT(thread, 120) << c.what;
    // The outline (0.55 x the thread) shows where stitches cross: darker
    // than the thread, never a blend with the light background.
    int outline = 0;
    for (int y = 0; y < 88; ++y)
      for (int x = 0; x < 200; ++x) {
        const Rgb p = swatch_pixel(im, x, y);
        if (p.r >= 95 && p.r <= 160 && p.g < 30 && p.b < 30) ++outline;
      }
    EXPECT_GT(outline, 40) << c.what << ": no outline";
  }
  // A pattern changes the picture; plain zigzag and plain satin differ.
  EXPECT_NE(satin_preview::render_swatch(nullptr, false, red).rgba,
            satin_preview::render_swatch(&builtins[0], false, red).rgba);
  EXPECT_NE(satin_preview::render_swatch(nullptr, false, red).rgba,
            satin_preview::render_swatch(nullptr, true, red).rgba);
  // A light thread sits on the dark background with a darker outline.
  const ColorImage light = satin_preview::render_swatch(nullptr, false, {250, 250, 240});
  EXPECT_EQ(swatch_pixel(light, 1, 1), (Rgb{32, 25, 20}));
}

TEST(SatinSwatch, KeysTellApartWhatTheSwatchShows) {
  const Rgb red{200, 30, 30};
  const std::vector<float> a{0, 2, 2, 0}, b{0, 2, 2, 0.5f};
  const std::string base = satin_preview::swatch_key(false, "Crossover", &a, 1, red);
  EXPECT_EQ(base, satin_preview::swatch_key(false, "Crossover", &a, 1, red));
  EXPECT_NE(base, satin_preview::swatch_key(true, "Crossover", &a, 1, red));
  EXPECT_NE(base, satin_preview::swatch_key(false, "(custom)", &a, 1, red));
  EXPECT_NE(base, satin_preview::swatch_key(false, "Crossover", &b, 1, red));
  EXPECT_NE(base, satin_preview::swatch_key(false, "Crossover", &a, 3, red));
  EXPECT_NE(base, satin_preview::swatch_key(false, "Crossover", &a, 1, {200, 30, 31}));
  EXPECT_NE(base, satin_preview::swatch_key(false, "Crossover", nullptr, 1, red));
  // Key texts cannot run into the fields after them.
  const std::vector<float> none;
  EXPECT_NE(satin_preview::swatch_key(false, "a", &none, 1, red),
            satin_preview::swatch_key(false, std::string_view("a\0o0:", 5), nullptr, 1, red));
}

TEST(TatamiSwatch, RowsInThreadAndShadeWithGapsAtTheNeedlePoints) {
  const Rgb blue{40, 60, 220};
  const objects::TatamiPattern plain = stitches::stagger_pattern(3.0f, 0.5f, 2);
  const ColorImage im = tatami_preview::render_swatch(plain, blue);
  ASSERT_EQ(im.width, 112);
  ASSERT_EQ(im.height, 112);
  const Rgb shade = swatch_picker::towards(blue, 255, 0.22);
  EXPECT_GT(swatch_count_near(im, blue), 500);
  EXPECT_GT(swatch_count_near(im, shade), 500);
  EXPECT_GT(swatch_count_near(im, {245, 239, 230}), 200) << "no gaps between the stitches";
  // Another stitch length is another picture.
  EXPECT_NE(im.rgba, tatami_preview::render_swatch(stitches::stagger_pattern(2.0f, 0.5f, 2), blue).rgba);
  // A light thread: dark background, shade towards black.
  const ColorImage light = tatami_preview::render_swatch(plain, {250, 240, 200});
  EXPECT_GT(swatch_count_near(light, {32, 25, 20}), 200);
  EXPECT_GT(swatch_count_near(light, swatch_picker::towards({250, 240, 200}, 0, 0.22)), 300);
}

TEST(MeanderSwatch, TheStippleFollowsSpacingWiggleAndSeed) {
  const Rgb green{30, 160, 40};
  const meander_preview::SwatchSource base{green, 2.5f, 0.5f, 7, std::nullopt};
  const auto stitches = meander_preview::swatch_stitches(base, 22.0f);
  ASSERT_FALSE(stitches.empty());
  for (const auto& s : stitches) {
    EXPECT_LE(std::abs(s.x), 11.01f);
    EXPECT_LE(std::abs(s.y), 11.01f);
  }
  const ColorImage im = meander_preview::render_swatch(base);
  ASSERT_EQ(im.width, 112);
  EXPECT_GT(swatch_count_near(im, green, 10), 400);
  EXPECT_EQ(swatch_pixel(im, 0, 0), (Rgb{245, 239, 230}));
  auto with = [&](auto change) {
    meander_preview::SwatchSource s = base;
    change(s);
    return meander_preview::render_swatch(s).rgba;
  };
  EXPECT_EQ(im.rgba, with([](auto&) {})) << "the same source draws the same picture";
  EXPECT_NE(im.rgba, with([](auto& s) { s.seed = 8; }));
  EXPECT_NE(im.rgba, with([](auto& s) { s.spacing_mm = 1.5f; }));

  // Runs are cut at jumps.
  const std::vector<stitches::Stitch> cut{{0, 0}, {1, 0}, {5, 5, true}, {6, 5}, {7, 5}};
  const auto runs = meander_preview::stitch_runs(cut);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size(), 2u);
  EXPECT_EQ(runs[1].size(), 3u);
}

TEST(SwatchPicker, GridColumns) {
  struct Case {
    float available, swatch;
    int want;
  };
  const std::vector<Case> cases = {{300, 56, 4}, {64, 56, 1}, {10, 56, 1}, {340, 100, 3}, {333, 100, 2}};
  for (const Case& c : cases) EXPECT_EQ(swatch_picker::grid_columns(c.available, c.swatch), c.want) << c.available;
}

}  // namespace
