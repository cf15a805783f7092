// What the wizard's step panel works out without drawing: colour shares,
// nearly equal colours, the palette list's edits, "Use the whole image", the
// detail lines; and what "Create stitches" does with overlap removal on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/generators/convert_image/palette_list.h"
#include "app/generators/convert_image/state.h"
#include "model/objects/bounds.h"
#include "model/objects/object_list.h"

namespace convert_image {
namespace {

// A fixed "now" that differs from a default Instant, so a due time set from it can't be mistaken
// for one left at the clock's epoch.
const Instant kPaletteT0 = Instant{} + std::chrono::hours(2);

// Uses one colour as both key and thread, for cases where the difference between the two doesn't
// matter. Skipping is the lowest bit of the first field.
ColourEntry keyed(Rgb key, bool skip = false) { return {std::uint8_t(skip ? 1 : 0), key, key}; }

struct NearCase {
  const char* what;
  std::vector<ColourEntry> colours;
  std::string warning;
};

// Two keys are near up to 40 apart in RGB space, a squared distance of 1600: 1552 passes and 41² =
// 1681 does not. Pairs are taken closest first and a colour joins one pair at most. With reds 0,
// 10 and 30, colours 1 and 2 (10 apart) pair up, which leaves colour 3 alone although it is only
// 20 from colour 2.
TEST(ConvertImagePaletteList, NearlyEqualColoursArePairedClosestFirst) {
  const NearCase cases[] = {
      {"no colours", {}, ""},
      {"one colour", {keyed({10, 10, 10})}, ""},
      {"40 apart is near",
       {keyed({0, 0, 0}), keyed({40, 0, 0})},
       "Nearly the same colour: 1 and 2. One thread would do for each pair."},
      {"41 apart is not", {keyed({0, 0, 0}), keyed({41, 0, 0})}, ""},
      {"distance over all three channels",
       {keyed({100, 100, 100}), keyed({124, 124, 120})},  // 24² + 24² + 20² = 1552
       "Nearly the same colour: 1 and 2. One thread would do for each pair."},
      {"three close colours make one pair, the closest",
       {keyed({0, 0, 0}), keyed({10, 0, 0}), keyed({30, 0, 0})},  // d(1,2) < d(2,3) < d(1,3)
       "Nearly the same colour: 1 and 2. One thread would do for each pair."},
      {"the closest pair wins over the lower numbers",
       {keyed({0, 0, 0}), keyed({25, 0, 0}), keyed({30, 0, 0})},
       "Nearly the same colour: 2 and 3. One thread would do for each pair."},
      {"equal distances go by number",
       {keyed({0, 0, 0}), keyed({20, 0, 0}), keyed({40, 0, 0})},
       "Nearly the same colour: 1 and 2. One thread would do for each pair."},
      {"pairs listed closest first",
       {keyed({0, 0, 0}), keyed({200, 0, 0}), keyed({205, 0, 0}), keyed({0, 30, 0})},
       "Nearly the same colour: 2 and 3, 1 and 4. One thread would do for each pair."},
      {"skipped colours count too",
       {keyed({0, 0, 0}, true), keyed({90, 90, 90}), keyed({0, 0, 1}, true)},
       "Nearly the same colour: 1 and 3. One thread would do for each pair."},
      {"thread colours do not matter, keys do",
       {{0, {0, 0, 0}, {255, 255, 255}}, {0, {200, 0, 0}, {255, 255, 255}}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared through the warning text, which numbers colours from 1 and is empty when there is
    // no pair.
    EXPECT_EQ(near_duplicate_warning(near_duplicate_pairs(c.colours)), c.warning);
  }
}

struct ShareCase {
  const char* what;
  std::size_t colours;
  std::vector<PixelLabel> labels;
  std::vector<PixelLabel> clean_labels;
  bool clean_valid;
  // Shares are padded to five characters, hence the leading space in " 0.0%"; "100.0%" runs one
  // wider.
  std::vector<std::string> shares;
};

// A share is a colour's pixels over the pixels whose label is in the colour list. Empty labels and
// labels beyond the list stay out of the total too, so one pixel of the first colour beside three
// of label 7 gives 100.0%. Cleaned labels replace the raw ones only if they are marked valid and
// are as many as the raw ones.
TEST(ConvertImagePaletteList, SharesCountTheCleanedLabelsWhenTheyMatch) {
  const PixelLabel e = PixelLabel::empty(), a = PixelLabel::of(0), b = PixelLabel::of(1), far = PixelLabel::of(7);
  const ShareCase cases[] = {
      {"every pixel empty", 2, {e, e, e}, {}, false, {" 0.0%", " 0.0%"}},
      {"no pixels at all", 2, {}, {}, false, {" 0.0%", " 0.0%"}},
      {"empty pixels are not part of the whole", 2, {a, a, b, e, e}, {}, false, {"66.7%", "33.3%"}},
      {"one colour takes everything", 2, {b, b}, {}, false, {" 0.0%", "100.0%"}},
      {"labels beyond the list count nowhere", 2, {a, far, far, far}, {}, false, {"100.0%", " 0.0%"}},
      {"cleaned labels when valid", 2, {a, a, a, b}, {a, b, b, b}, true, {"25.0%", "75.0%"}},
      {"cleaned labels of another grid are ignored", 2, {a, a, a, b}, {b, b}, true, {"75.0%", "25.0%"}},
      {"cleaned labels not valid are ignored", 2, {a, a, a, b}, {a, b, b, b}, false, {"75.0%", "25.0%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s;
    // Only the number of colours matters here, so they can all be the same.
    s.colours.assign(c.colours, keyed({0, 0, 0}));
    s.labels = c.labels;
    s.clean_labels = c.clean_labels;
    s.clean_valid = c.clean_valid;
    std::vector<std::string> shown;
    for (double share : colour_shares(s)) shown.push_back(share_text(share));
    EXPECT_EQ(shown, c.shares);
  }
}

struct PaletteEditCase {
  const char* what;
  // First whether a thread or skip flag changed, then the index from 0 of the colour to remove, if
  // there is one.
  PaletteEdits edits;
  std::vector<Rgb> palette_after;
  bool assign, cleanup_and_trace, repaint;
};

// Removing a colour changes what pixels can be assigned to, so it arms a new assignment. A thread
// or skip change leaves the assignment alone: it arms the clean-up and the trace, and raises a new
// labels version for the repaint. Both in one frame arm everything. An index past the end removes
// nothing but still arms the assignment.
TEST(ConvertImagePaletteList, EditsOfTheListArmWhatTheyInvalidate) {
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  const PaletteEditCase cases[] = {
      {"nothing clicked", {}, {red, green, blue}, false, false, false},
      {"thread or skip changed", {true, std::nullopt}, {red, green, blue}, false, true, true},
      {"middle colour removed", {false, 1}, {red, blue}, true, false, false},
      {"last colour removed", {false, 2}, {red, green}, true, false, false},
      {"removal beyond the palette still re-reads", {false, 3}, {red, green, blue}, true, false, false},
      {"change and removal in one frame", {true, 0}, {green, blue}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s;
    s.palette = {red, green, blue};
    const std::uint64_t version = s.labels_version;
    apply_palette_edits(s, c.edits, kPaletteT0);
    EXPECT_EQ(s.palette, c.palette_after);
    // An unset due time compares unequal to an instant, so these lines also check that nothing was
    // armed when the flag is false.
    EXPECT_EQ(s.assign_due == kPaletteT0, c.assign);
    EXPECT_EQ(s.cleanup_due == kPaletteT0, c.cleanup_and_trace);
    EXPECT_EQ(s.trace_due == kPaletteT0, c.cleanup_and_trace);
    EXPECT_EQ(s.labels_version != version, c.repaint);
  }
}

TEST(ConvertImagePaletteList, APaletteTakesTwentyFourColoursAndWarnsWhenFull) {
  ConvertImageState s;
  // Colours 24 to 29 are turned away without replacing earlier ones, so the last one kept has red
  // 23.
  for (std::uint8_t i = 0; i < 30; ++i) add_palette_colour(s, {i, 0, 0}, kPaletteT0);
  ASSERT_EQ(s.palette.size(), 24u);
  EXPECT_EQ(s.palette.back(), (Rgb{23, 0, 0}));
  EXPECT_EQ(palette_full_warning(s.palette.size()),
            "That is 24 colours \u2014 as many as this will take. Remove one to pick another.");
  // Down to 23 colours the warning goes, and the next colour added is taken again.
  apply_palette_edits(s, {false, 0}, kPaletteT0);
  EXPECT_EQ(palette_full_warning(s.palette.size()), "");
  add_palette_colour(s, {40, 0, 0}, kPaletteT0);
  EXPECT_EQ(s.palette.size(), 24u);
  EXPECT_EQ(palette_full_warning(0), "");
  // The text gives the count it was passed, not the limit, and shows for counts above 24 as well.
  EXPECT_EQ(palette_full_warning(30),
            "That is 30 colours \u2014 as many as this will take. Remove one to pick another.");
}

struct WholeImageCase {
  const char* what;
  std::uint32_t picture_w, picture_h;  // 0 × 0: no picture loaded
  CropRect crop;
  float width_mm, height_mm;
  bool enabled;
  float new_width_mm, new_height_mm;
};

TEST(ConvertImagePaletteList, UsingTheWholeImageKeepsTheMillimetresPerPixel) {
  const WholeImageCase cases[] = {
      {"a quarter-wide crop", 400, 300, {50, 20, 100, 50}, 40.0f, 20.0f, true, 160.0f, 120.0f},
      {"cropped in one direction only", 400, 300, {0, 0, 400, 150}, 100.0f, 37.5f, true, 100.0f, 75.0f},
      {"the whole picture already", 400, 300, {0, 0, 400, 300}, 100.0f, 75.0f, false, 100.0f, 75.0f},
      {"within half a pixel counts as whole", 400, 300, {0, 0, 399.6f, 299.6f}, 100.0f, 75.0f, false, 100.1f,
       75.1f},
      {"more than half a pixel short", 400, 300, {0, 0, 399.4f, 300}, 100.0f, 75.0f, true, 100.15f, 75.0f},
      {"never below 1 mm", 400, 300, {0, 0, 4000, 100}, 2.0f, 1.5f, true, 1.0f, 4.5f},
      {"an empty crop takes a millimetre a pixel", 40, 30, {0, 0, 0, 0}, 100.0f, 100.0f, true, 40.0f, 30.0f},
      {"no picture counts as one pixel", 0, 0, {0, 0, 0, 0}, 100.0f, 100.0f, true, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s;
    // With a size of 0 the state keeps no source at all, which is the case of no picture loaded.
    if (c.picture_w > 0) {
      RgbaImage picture;
      picture.width = c.picture_w;
      picture.height = c.picture_h;
      picture.pixels.assign(std::size_t(c.picture_w) * c.picture_h * 4, 255);
      s.source = std::make_shared<const RgbaImage>(std::move(picture));
      s.has_source = true;
    }
    s.crop = c.crop;
    s.width_mm = c.width_mm;
    s.height_mm = c.height_mm;
    EXPECT_EQ(whole_image_enabled(s), c.enabled);
    // Called even where it is not enabled, and it still works then: a crop of 399.6 pixels snaps
    // to 400 and 100 mm becomes 100 × 400 / 399.6 = 100.1 mm.
    use_whole_image(s, kPaletteT0);
    const float w = c.picture_w > 0 ? float(c.picture_w) : 1.0f, h = c.picture_h > 0 ? float(c.picture_h) : 1.0f;
    EXPECT_EQ(s.crop, (CropRect{0, 0, w, h}));
    EXPECT_NEAR(s.width_mm, c.new_width_mm, 1e-3f);
    EXPECT_NEAR(s.height_mm, c.new_height_mm, 1e-3f);
    EXPECT_EQ(s.regrid_due, std::optional<Instant>(kPaletteT0));
    // Once the crop is the whole picture there is nothing left to use, whatever the crop was
    // before.
    EXPECT_FALSE(whole_image_enabled(s));
  }
}

TEST(ConvertImagePaletteList, DetailLinesGiveBothGridsAndTheStitchScale) {
  ConvertImageState s;
  RgbaImage picture;
  picture.width = 3000;
  picture.height = 2000;
  s.source = std::make_shared<const RgbaImage>(std::move(picture));
  s.work.width = 1000;
  s.work.height = 667;
  s.width_mm = 100.0f;
  EXPECT_EQ(detail_text(s), "Source 3000 \u00d7 2000 px\nWorking 1000 \u00d7 667 px\n0.10 mm per pixel");
  // With no working grid there is no width to divide by, and the scale reads 1.00 instead.
  s.work = {};
  EXPECT_EQ(detail_text(s), "Source 3000 \u00d7 2000 px\nWorking 0 \u00d7 0 px\n1.00 mm per pixel");
}

// Three traced squares on a 100 × 100 grid, drawn in this order: red over
// the whole grid, green in 10..30 and blue over the left half, which hides
// the green one completely.
TraceResult stacked_squares_trace() {
  TraceResult t;
  t.svg =
      "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n"
      "<path d=\"M0 0L100 0L100 100L0 100Z\" fill=\"#ff0000\"/>\n"
      "<path d=\"M10 10L30 10L30 30L10 30Z\" fill=\"#00ff00\"/>\n"
      "<path d=\"M0 0L50 0L50 100L0 100Z\" fill=\"#0000ff\"/>\n"
      "</svg>\n";
  // One entry per path, in drawing order: the square's area in pixels, as in 20 × 20 = 400 for the
  // green one, and the index of its colour.
  t.layers = {{10000, 0}, {400, 1}, {5000, 2}};
  return t;
}

struct OverlapCreateCase {
  const char* what;
  bool remove_overlaps;
  std::vector<int> colours;  // of the objects added, as 0xRRGGBB, sorted
  // The 100 pixels span 50 mm centred on 0, so pixel x lies at x / 2 - 25 mm: the red fill starts
  // at -25 when whole, and at 0 once blue has taken pixels 0 to 50.
  float red_min_x_mm;        // where the red fill starts
};

TEST(ConvertImagePaletteList, CreateClipsFillsByThoseStackedOnThemWhenAsked) {
  const OverlapCreateCase cases[] = {
      {"overlaps kept", false, {0x0000ff, 0x00ff00, 0xff0000}, -25.0f},
      // Red keeps only the right half; green lies wholly under blue: dropped.
      {"overlaps removed", true, {0x0000ff, 0xff0000}, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s;
    s.colours = {keyed({255, 0, 0}), keyed({0, 255, 0}), keyed({0, 0, 255})};
    s.colour_roles.assign(3, ConvertRole::TatamiFill);
    s.work.width = s.work.height = 100;
    s.work.pixels.assign(100 * 100 * 4, 255);
    s.width_mm = s.height_mm = 50.0f;
    s.remove_overlaps = c.remove_overlaps;
    s.trace = stacked_squares_trace();

    objects::ObjectList list;
    const std::size_t added = create_objects(s, list, {0.0f, 0.0f});
    EXPECT_EQ(added, c.colours.size());
    std::vector<int> colours;
    for (const auto& o : list.objects) {
      colours.push_back(o.thread_color.r << 16 | o.thread_color.g << 8 | o.thread_color.b);
      // Red is the only one of the three colours with a red channel of 255, so the bounds below
      // are checked for that fill alone.
      if (o.thread_color.r != 255) continue;
      const auto box = objects::design_bounds(o);
      ASSERT_TRUE(box.has_value());
      EXPECT_NEAR(box->first.x, c.red_min_x_mm, 0.1f);
      // The right edge stays at 25 mm in both cases, as nothing is stacked on that half.
      EXPECT_NEAR(box->second.x, 25.0f, 0.1f);
    }
    // Sorted so that the comparison does not depend on the order in which the objects were added.
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, c.colours);
  }
}

}  // namespace
}  // namespace convert_image
