/*
 * Runs the pixel-art window's logic on plain state, without drawing the window. apply_import puts
 * a picture into PixelArtState, requantize derives the palette and the cell indices from it, and
 * apply_answer turns those into design objects with one generator entry and clears the state. The
 * tests set the step by hand and call requantize themselves. open_for_edit goes the other way and
 * fills the state from a saved entry. The info line and the preview texels are checked as
 * functions of the state or the art.
 */
#include "app/generators/pixel_art/pixel_art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algo/pixel_art/requantize.h"
#include "model/objects/object_list.h"

namespace pixel_art {
namespace {

constexpr objects::Rgb kPaperWhite{255, 255, 255}, kInkBlack{0, 0, 0};

// The bytes are RGBA, four a pixel and row by row. The caller must pass w × h × 4 of them, as
// nothing here checks the length.
engine::RgbaImage picture_of(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> pixels) {
  engine::RgbaImage p;
  p.width = w;
  p.height = h;
  p.pixels = std::move(pixels);
  return p;
}

// A window at the Stitch step over a quantised picture of one ink cell and
// one paper cell.
PixelArtState quantised_window() {
  PixelArtState s;
  s.open = true;
  // Black becomes palette entry 0 and white entry 1. Tests below rely on this order when they skip
  // entry 1.
  apply_import(s, picture_of(2, 1, {0, 0, 0, 255, 255, 255, 255, 255}));
  s.step = PixelArtStep::Stitch;
  requantize(s);
  return s;
}

TEST(PixelArtImport, KeepsThePictureAsDecoded) {
  PixelArtState s;
  s.open = true;
  s.step = PixelArtStep::Stitch;
  // A zoom left over from an earlier picture, so that the import has something to clear.
  s.view.cell_px = 5.0f;
  // Alpha 127 and 0 are empty cells; 128 is painted.
  apply_import(s, picture_of(3, 1, {9, 9, 9, 127, 1, 2, 3, 128, 7, 7, 7, 0}));
  ASSERT_TRUE(s.art);
  EXPECT_EQ(s.art->rgba[0], 9) << "bytes are kept as decoded";
  EXPECT_FALSE(s.view.cell_px);
  requantize(s);
  // The one painted cell uses entry 0 of the palette; empty cells carry no index at all.
  EXPECT_EQ(s.indices, (std::vector<std::optional<std::uint8_t>>{std::nullopt, 0, std::nullopt}));

  apply_import(s, base::error("not a picture"));
  EXPECT_EQ(s.import_error, std::optional<std::string>("Failed to load image: not a picture"));
  EXPECT_EQ(s.art->w, 3u) << "a failed import keeps the art";
  apply_import(s, picture_of(1, 1, {0, 0, 0, 255}));
  EXPECT_FALSE(s.import_error);
  // Three imports leave one undo entry: the first had no art to keep, and the failed one replaced
  // nothing.
  EXPECT_EQ(s.history.undo.size(), 1u);
}

TEST(PixelArtImport, WideArtMustBeCroppedBeforeGenerating) {
  PixelArtState s;
  s.open = true;
  apply_import(s, picture_of(300, 1, std::vector<std::uint8_t>(300 * 4, 255)));
  EXPECT_TRUE(s.too_large());
  EXPECT_EQ(s.new_w, 300u);
  {
    // Saving would cut the part, so nothing is generated from it.
    PixelArtState wide = s;
    wide.step = PixelArtStep::Stitch;
    requantize(wide);
    // Without this check the empty design could be due to a missing quantisation instead of the
    // width.
    ASSERT_TRUE(wide.quantised());
    objects::ObjectList design;
    PixelArtTextures t;
    apply_answer(wide, t, {.step = std::nullopt, .cancel = false, .generate = true}, design);
    EXPECT_TRUE(design.objects.empty() && design.generators.empty());
  }
  // The size fields clamp to 256 when drawn; Resize then crops.
  s.new_w = std::min(s.new_w, kMaxSavedSide);
  s.replace_art(resized(*s.art, s.new_w, s.new_h), true);
  EXPECT_EQ(s.art->w, 256u);
  EXPECT_FALSE(s.too_large());
}

struct InfoCase {
  const char* name;
  bool art;
  PixelArtStep step;
  CellStitch stitch;
  std::uint64_t stitched;
  std::string line;
};

TEST(PixelArtInfoLine, WorkedExamples) {
  const InfoCase cases[] = {
      {"no art", false, PixelArtStep::Draw, CellStitch::Satin, 0, "Make a new canvas or import an image to begin."},
      {"drawing", true, PixelArtStep::Draw, CellStitch::Satin, 0,
       "40\u00D730 px \u00B7 12 stitched pixels \u00B7 2 colours \u00B7 80\u00D760 mm at 2.0 mm a pixel"},
      {"stitching crosses", true, PixelArtStep::Stitch, CellStitch::Cross, 11,
       "40\u00D730 px \u00B7 80\u00D760 mm \u00B7 11 crosses"},
      {"stitching stars", true, PixelArtStep::Stitch, CellStitch::CrossPlus, 1,
       "40\u00D730 px \u00B7 80\u00D760 mm \u00B7 1 stars"},
  };
  for (const auto& c : cases) {
    PixelArtState s;
    if (c.art) s.art = blank_art(40, 30);
    s.step = c.step;
    s.stitch = c.stitch;
    // The counts are set by hand and do not come from the blank art, so only the wording is
    // tested. 40 × 30 cells at the starting 2 mm give 80 × 60 mm. At the Stitch step the line
    // shows the number passed in and leaves out these 12 cells.
    s.painted_cells = 12;
    s.art_colors = {kInkBlack, kPaperWhite};
    EXPECT_EQ(info_line_text(s, c.stitched), c.line) << c.name;
  }
}

TEST(PixelArtMirrorOffset, ShownWithSignInShownPixels) {
  // The first number is divided by the second, so 3 over 2 shows 1.5 and 6 over 2 shows 3 without
  // a decimal. Zero takes the plus sign.
  EXPECT_EQ(offset_text(0, 2), "+0 px");
  EXPECT_EQ(offset_text(3, 2), "+1.5 px");
  EXPECT_EQ(offset_text(-2, 1), "-2 px");
  EXPECT_EQ(offset_text(6, 2), "+3 px");
}

TEST(PixelArtTextures, CheckerboardForEmptyAndUnsewnCells) {
  // 2 x 2 with only the top-left cell painted red, light theme.
  ArtImage a = blank_art(2, 2);
  // Bytes 0 and 3 are the red and the alpha of the first pixel; the other three pixels stay
  // transparent.
  a.rgba[0] = 255, a.rgba[3] = 255;
  const Texels t = source_texels(a, false, 4096);
  ASSERT_EQ(t.rgba.size(), 16u);
  EXPECT_EQ(t.rgba[0], 255);
  EXPECT_EQ(t.rgba[1], 0);
  // Offsets 4, 8 and 12 are the red bytes of the top-right, bottom-left and bottom-right pixels.
  // The first two share one shade and the last has the other, as the squares of a checkerboard do.
  EXPECT_EQ(t.rgba[4], 204);
  EXPECT_EQ(t.rgba[8], 204);
  EXPECT_EQ(t.rgba[12], 226);
  EXPECT_EQ(source_texels(a, true, 4096).rgba[12], 72);

  // A skipped entry shows the checkerboard in the result.
  PixelArtState s = quantised_window();
  s.palette[1].skip = true;
  // A target unlike the black source shows which of the two colours the result is painted with.
  s.palette[0].target = {1, 2, 3};
  const Texels r = result_texels(s, false, 4096);
  EXPECT_EQ(r.rgba[0], 1);
  EXPECT_EQ(r.rgba[4], 204);
}

TEST(PixelArtTextures, LargeArtIsSampledWithinTheTextureLimit) {
  ArtImage a = blank_art(300, 5);
  // Each side is limited by itself: 300 comes down to 128, while 5 is within the limit and stays.
  const Texels t = source_texels(a, false, 128);
  EXPECT_EQ(t.width, 128);
  EXPECT_EQ(t.height, 5);
  EXPECT_EQ(t.rgba.size(), 128u * 5 * 4);
}

TEST(PixelArtWindow, EditOpensOnlyPixelArtEntries) {
  objects::ObjectList design;
  PixelArtParams saved;
  saved.w = 1;
  saved.h = 1;
  saved.rgba = {5, 5, 5, 255};
  // The two colours differ and the flag is set. Requantising the picture would lose such choices,
  // so finding them again shows that the saved mapping was used.
  saved.palette = {{{5, 5, 5}, {9, 9, 9}, true}};
  saved.indices = {0};
  design.set_generator(3, saved);
  design.set_generator(4, qr::QrParams{});

  PixelArtState s;
  PixelArtTextures t;
  // Differs from the saved stitch, so opening the entry has to overwrite it.
  s.stitch = CellStitch::Plus;
  EXPECT_FALSE(open_for_edit(s, t, design, 4)) << "a QR entry";
  EXPECT_FALSE(open_for_edit(s, t, design, 8)) << "no such entry";
  EXPECT_FALSE(s.open);
  ASSERT_TRUE(open_for_edit(s, t, design, 3));
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.step, PixelArtStep::Stitch);
  EXPECT_EQ(s.editing, std::optional<std::uint32_t>(3));
  EXPECT_EQ(s.palette, saved.palette) << "the saved mapping, not requantised";
  EXPECT_FALSE(requantize_due(s));
  EXPECT_EQ(s.stitch, CellStitch::Satin);
}

struct DamagedCase {
  const char* name;
  std::size_t rgba_bytes;
  std::vector<std::optional<std::uint8_t>> indices;
  std::size_t objects;
};

TEST(PixelArtWindow, DamagedSavedPartsOpenAndUpdate) {
  // The indices decide what is sewn. Short picture bytes still give all 4 cells, an index past the
  // palette loses only its own cell and leaves 3, and missing indices give none.
  const DamagedCase cases[] = {
      {"short rgba", 3, {0, 1, 2, 0}, 4},
      {"index 200 on a 3-entry palette", 16, {200, 1, 2, 0}, 3},
      {"indices missing", 16, {}, 0},
  };
  for (const auto& c : cases) {
    PixelArtParams saved;
    saved.w = 2;
    saved.h = 2;
    saved.rgba.assign(c.rgba_bytes, 255);
    saved.palette = {{{1, 1, 1}, {1, 1, 1}, false}, {{2, 2, 2}, {2, 2, 2}, false}, {{3, 3, 3}, {3, 3, 3}, false}};
    saved.indices = c.indices;
    objects::ObjectList design;
    // The first id taken from a new list is 0, the id opened and compared below.
    design.set_generator(design.take_id(), saved);
    PixelArtState s;
    PixelArtTextures t;
    ASSERT_TRUE(open_for_edit(s, t, design, 0)) << c.name;
    apply_answer(s, t, {.step = std::nullopt, .cancel = false, .generate = true}, design);
    EXPECT_EQ(design.objects.size(), c.objects) << c.name;
    // The update keeps to the entry being edited: there is still one afterwards, even where no
    // object came out of it.
    EXPECT_EQ(design.generators.size(), 1u) << c.name;
    for (const auto& o : design.objects) EXPECT_EQ(o.generator_id, std::optional<std::uint32_t>(0)) << c.name;
  }
}

TEST(PixelArtWindow, CancelLeavesTheDesignAndGenerateResets) {
  PixelArtState s = quantised_window();
  PixelArtTextures t;
  objects::ObjectList design;
  design.objects.push_back(objects::new_object(design.take_id(), "kept"));
  const objects::ObjectList before = design;
  apply_answer(s, t, {.step = std::nullopt, .cancel = true, .generate = false}, design);
  EXPECT_EQ(design.objects, before.objects);
  EXPECT_TRUE(design.generators.empty());
  EXPECT_FALSE(s.open || s.art);

  // The cancel emptied the state, so the second half needs a new one.
  s = quantised_window();
  s.palette[1].skip = true;  // the white cell
  apply_answer(s, t, {.step = std::nullopt, .cancel = false, .generate = true}, design);
  // The object that was there before and the ink cell; the generated one goes in front.
  ASSERT_EQ(design.objects.size(), 2u);
  EXPECT_EQ(design.objects[0].name, "PX r0 c0");
  EXPECT_EQ(design.generators.size(), 1u);
  EXPECT_FALSE(s.open || s.art);
}

TEST(PixelArtWindow, DesignColoursSkipGuidesAndListGradientStops) {
  objects::ObjectList design;
  // The returned reference points into the vector and ends with the next push_back, so each use
  // below sets the style in the same statement.
  auto add = [&](objects::Rgb c) -> objects::DesignObject& {
    design.objects.push_back(objects::new_object(design.take_id(), "o"));
    design.objects.back().thread_color = c;
    return design.objects.back();
  };
  add({1, 1, 1});
  add({2, 2, 2}).stitch_style = objects::StitchStyle::Guide{};
  add({1, 1, 1});
  objects::StitchStyle::Fill fill;
  fill.gradient = objects::FillGradient{};
  fill.gradient->stops = {{0.0f, {3, 3, 3}, {}}, {1.0f, {1, 1, 1}, {}}};
  // With a gradient the stops count and the thread colour does not: {4, 4, 4} is missing from the
  // list, {3, 3, 3} is added, and {1, 1, 1} is already there.
  add({4, 4, 4}).stitch_style = fill;
  EXPECT_EQ(design_colors(design), (std::vector<objects::Rgb>{{1, 1, 1}, {3, 3, 3}}));
}

}  // namespace
}  // namespace pixel_art
