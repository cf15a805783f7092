// The preview's zoom, pan and crop drag.
#include <gtest/gtest.h>

#include "app/generators/convert_image/view.h"
#include "algo/convert_image/working_grid.h"

namespace convert_image {
namespace {

// A source point's offset from the pane's centre on screen.
std::pair<float, float> on_screen(const ConvertImageState& s, std::pair<float, float> p) {
  // view_pan is the source point at the pane's centre and view_zoom the screen size of a source
  // pixel. With pan (200, 100) and zoom 2, source (250, 75) appears at (100, -50).
  return {(p.first - s.view_pan.first) * s.view_zoom, (p.second - s.view_pan.second) * s.view_zoom};
}

// An opaque white picture set only as the source. No working grid or crop is set, so tests that
// need them must fill in work, crop and grid_crop themselves.
ConvertImageState picture_in_view(std::uint32_t w, std::uint32_t h) {
  ConvertImageState s;
  RgbaImage img;
  img.width = w;
  img.height = h;
  img.pixels.assign(std::size_t(w) * h * 4, 255);
  s.source = std::make_shared<const RgbaImage>(std::move(img));
  s.has_source = true;
  return s;
}

TEST(ConvertImageView, FitsThePictureOnceWithAMargin) {
  ConvertImageState s = picture_in_view(400, 200);
  // The margins take 24 off each side of the pane: 400 / 400 gives zoom 1 across and 400 / 200
  // gives 2 down, and the smaller one wins.
  fit_view(s, 424.0f, 424.0f);
  EXPECT_FLOAT_EQ(s.view_zoom, 1.0f);
  EXPECT_EQ(s.view_pan, (std::pair{200.0f, 100.0f}));
  // A fitted view stays as the user left it.
  s.view_zoom = 3.0f;
  // A fresh fit to this pane would give (100 - 24) / 400 = 0.19, so an unchanged 3 shows that the
  // second call did nothing.
  fit_view(s, 100.0f, 100.0f);
  EXPECT_FLOAT_EQ(s.view_zoom, 3.0f);
}

struct ZoomCase {
  const char* what;
  void (*zoom)(ConvertImageState&);
  float expected_zoom;
  std::pair<float, float> fixed_source;  // stays where it was on screen (after the pinch's move)
  std::pair<float, float> moved;         // the pinch's move of its centre
};

TEST(ConvertImageView, ZoomKeepsThePointUnderThePointer) {
  // All cases start at zoom 2 with pan (200, 100), so a pointer at (100, -50) is over source (250,
  // 75). In the last case the centre (-40, 20) is where the fingers end; before their move of (10,
  // 6) they were at (-50, 14), over source (175, 107), and that point must follow them.
  const ZoomCase cases[] = {
      {"wheel up at the pane's centre", [](ConvertImageState& s) { wheel_zoom(s, {0, 0}, 462.098f); }, 4.0f,
       {200, 100}, {0, 0}},
      {"wheel up off centre", [](ConvertImageState& s) { wheel_zoom(s, {100, -50}, 462.098f); }, 4.0f, {250, 75},
       {0, 0}},
      {"wheel down stops at the smallest zoom", [](ConvertImageState& s) { wheel_zoom(s, {100, -50}, -1e5f); },
       kMinViewZoom, {250, 75}, {0, 0}},
      {"wheel up stops at the largest zoom", [](ConvertImageState& s) { wheel_zoom(s, {100, -50}, 1e5f); },
       kMaxViewZoom, {250, 75}, {0, 0}},
      {"pinch apart between the fingers", [](ConvertImageState& s) { pinch_zoom(s, 2.0f, {0, 0}, {-40, 20}); }, 4.0f,
       {180, 110}, {0, 0}},
      {"pinch that also moves", [](ConvertImageState& s) { pinch_zoom(s, 2.0f, {10, 6}, {-40, 20}); }, 4.0f,
       {175, 107}, {10, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s = picture_in_view(400, 200);
    s.view_zoom = 2.0f;
    s.view_pan = {200.0f, 100.0f};
    // Taken before the zoom, since c.zoom changes both the pan and the zoom that on_screen reads.
    const auto before = on_screen(s, c.fixed_source);
    c.zoom(s);
    // The tolerance is relative because the expected values run from the smallest to the largest
    // zoom.
    EXPECT_NEAR(s.view_zoom, c.expected_zoom, c.expected_zoom * 1e-4f);
    const auto after = on_screen(s, c.fixed_source);
    EXPECT_NEAR(after.first, before.first + c.moved.first, 0.01f);
    EXPECT_NEAR(after.second, before.second + c.moved.second, 0.01f);
  }
}

TEST(ConvertImageView, DragPanMovesThePictureWithThePointer) {
  ConvertImageState s = picture_in_view(400, 200);
  s.view_zoom = 2.0f;
  s.view_pan = {200.0f, 100.0f};
  const auto before = on_screen(s, {50, 50});
  // The pan moves against the pointer and by source pixels: 30 / 2 = 15 to the left and 8 / 2 = 4
  // down, to (185, 104). Source (50, 50) then goes from (-300, -100) to (-270, -108).
  drag_pan(s, {30.0f, -8.0f});
  const auto after = on_screen(s, {50, 50});
  EXPECT_FLOAT_EQ(after.first - before.first, 30.0f);
  EXPECT_FLOAT_EQ(after.second - before.second, -8.0f);
}

// Start and end are in source pixels and may come in either order or lie outside the picture. When
// `taken` is false, the crop and both sizes must be the ones set before the drag.
struct CropDragCase {
  const char* what;
  std::pair<float, float> start, end;
  bool taken;
  CropRect crop;
  float width_mm, height_mm;
};

TEST(ConvertImageView, ACropDragKeepsTheMillimetresPerPixel) {
  // 400 × 200 source pixels sewn 100 × 50 mm: a quarter millimetre a pixel.
  const CropDragCase cases[] = {
      {"down and right", {100, 50}, {300, 150}, true, {100, 50, 200, 100}, 50.0f, 25.0f},
      {"up and left gives the same rectangle", {300, 150}, {100, 50}, true, {100, 50, 200, 100}, 50.0f, 25.0f},
      {"beyond the picture is cut at its edges", {-20, -10}, {420, 30}, true, {0, 0, 400, 30}, 100.0f, 7.5f},
      {"past the right edge", {300, 0}, {500, 200}, true, {300, 0, 100, 200}, 25.0f, 50.0f},
      {"what is left inside is too narrow", {398, 10}, {500, 90}, false, {0, 0, 400, 200}, 100.0f, 50.0f},
      {"just over 4 pixels each way", {10, 10}, {15, 16}, true, {10, 10, 5, 6}, 1.25f, 1.5f},
      {"4 pixels wide is too narrow", {10, 10}, {14, 90}, false, {0, 0, 400, 200}, 100.0f, 50.0f},
      {"a click", {10, 10}, {10, 10}, false, {0, 0, 400, 200}, 100.0f, 50.0f},
  };
  // The drag is cut to the picture before its size is judged: 398 to 500 leaves 2 px and is
  // refused. Each side must be more than 4 px, so exactly 4 is refused and 5 accepted. The size
  // follows at 0.25 mm a pixel, so 30 px become 7.5 mm.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s = picture_in_view(400, 200);
    s.crop = {0, 0, 400, 200};
    s.width_mm = 100.0f;
    s.height_mm = 50.0f;
    const Instant now = Instant{} + std::chrono::hours(4);
    EXPECT_EQ(finish_crop_drag(s, c.start, c.end, now), c.taken);
    EXPECT_EQ(s.crop, c.crop);
    EXPECT_FLOAT_EQ(s.width_mm, c.width_mm);
    EXPECT_FLOAT_EQ(s.height_mm, c.height_mm);
    // Only an accepted drag may ask for a new grid; a refused one must leave nothing scheduled.
    EXPECT_EQ(s.regrid_due.has_value(), c.taken);
  }
}

struct FitCase {
  std::uint32_t w, h;
  float pane_w, pane_h;
  float zoom;
  std::pair<float, float> pan;
};

TEST(ConvertImageView, FitsTheLimitingSideAndCentres) {
  // The first picture could fill the height at 456 / 1000 but the width only at 616 / 4000, so the
  // width decides. In the 10 × 10 pane the margins leave a negative size, which must end at the
  // smallest zoom. The 2 × 1 picture would need 988 and stops at the largest.
  const FitCase cases[] = {
      {4000, 1000, 640, 480, (640.0f - 24.0f) / 4000.0f, {2000, 500}},
      {1000, 4000, 640, 480, (480.0f - 24.0f) / 4000.0f, {500, 2000}},
      // A pane narrower than its margins still shows the picture, tiny.
      {400, 200, 10, 10, kMinViewZoom, {200, 100}},
      {2, 1, 2000, 2000, kMaxViewZoom, {1, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " in " << c.pane_w << " x " << c.pane_h);
    ConvertImageState s = picture_in_view(c.w, c.h);
    fit_view(s, c.pane_w, c.pane_h);
    EXPECT_NEAR(s.view_zoom, c.zoom, 1e-6f);
    EXPECT_EQ(s.view_pan, c.pan);
  }
}

// An 8 × 6 picture whose pixel (x, y) reads (10x, 10y, 77).
RgbaImage numbered_picture() {
  // The colour of a pixel tells its position, so a copied corner can be traced back to its source.
  // The largest values, 70 and 50, fit in a byte.
  RgbaImage img;
  img.width = 8;
  img.height = 6;
  for (std::uint32_t y = 0; y < 6; ++y)
    for (std::uint32_t x = 0; x < 8; ++x)
      img.pixels.insert(img.pixels.end(), {std::uint8_t(10 * x), std::uint8_t(10 * y), 77, 255});
  return img;
}

struct CoveredCase {
  const char* what;
  CropRect crop;
  CropRect covered;
};

// The rectangle the overlays map through is the one the resampling copies:
// resampled at its own size the grid is exactly those pixels.
TEST(ConvertImageView, CoveredCropIsWhatTheGridHolds) {
  // A corner left of or above the picture moves to 0 and the size stays, so -3 with width 4 covers
  // columns 0 to 3. This differs from finish_crop_drag, which cuts off the part outside.
  const CoveredCase cases[] = {
      {"inside", {2, 1, 3, 4}, {2, 1, 3, 4}},
      {"beyond the right and bottom edges", {5, 3, 10, 10}, {5, 3, 3, 3}},
      {"left of and above the picture starts at 0 with its size", {-3, -2, 4, 3}, {0, 0, 4, 3}},
      {"fractions truncate the corner and round the size", {1.7f, 0.2f, 2.5f, 1.4f}, {1, 0, 3, 1}},
      {"below a pixel counts as one", {3, 3, 0.2f, 0.0f}, {3, 3, 1, 1}},
      {"wholly beyond keeps the last pixel", {20, 20, 5, 5}, {7, 5, 1, 1}},
  };
  const RgbaImage pic = numbered_picture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CropRect r = covered_crop(8, 6, c.crop);
    EXPECT_EQ(r, c.covered);
    // Asking for the longer side at its own length makes the scale 1, so pixels are copied and not
    // blended and can be compared exactly.
    const auto side = std::uint32_t(std::max(r.width, r.height));
    const RgbaImage grid = resample_crop(pic.pixels, 8, 6, c.crop, side);
    // The sizes are asserted first because the offsets below are only valid for a grid of this
    // size.
    ASSERT_EQ(grid.width, std::uint32_t(r.width));
    ASSERT_EQ(grid.height, std::uint32_t(r.height));
    // Byte offset of the bottom right pixel. Together with the first pixel it fixes both position
    // and extent: {5, 3, 3, 3} must begin with (50, 30) and end with (70, 50).
    const std::size_t last = (std::size_t(grid.width) * grid.height - 1) * 4;
    EXPECT_EQ(grid.pixels[0], std::uint8_t(10 * r.x));
    EXPECT_EQ(grid.pixels[1], std::uint8_t(10 * r.y));
    EXPECT_EQ(grid.pixels[last], std::uint8_t(10 * (r.x + r.width - 1)));
    EXPECT_EQ(grid.pixels[last + 1], std::uint8_t(10 * (r.y + r.height - 1)));
  }
}

struct MappingCase {
  const char* what;
  CropRect grid_crop;
  std::uint32_t work_w, work_h;
  std::pair<float, float> working, source;
};

// Working pixels and source pixels map through the part of the picture the
// grid covers, also when the crop was dragged beyond the 400 × 200 picture.
TEST(ConvertImageView, WorkingAndSourcePixelsMapThroughTheCoveredPart) {
  // In every case with a grid a working pixel is half a source pixel. For the second, the covered
  // part is x 300 to 400 over 200 columns, so column 100 is 300 + 50 = 350; using the dragged
  // width of 200 would give 400.
  const MappingCase cases[] = {
      {"inside, twice the resolution", {100, 50, 200, 100}, 400, 200, {40, 20}, {120, 60}},
      {"dragged past the right edge: the grid holds x 300 to 400", {300, 0, 200, 200}, 200, 400, {100, 200},
       {350, 100}},
      {"dragged left of the picture: the grid starts at 0 with the dragged size", {-50, 100, 200, 200}, 400, 200,
       {400, 200}, {200, 200}},
      {"no grid yet: the crop's corner", {-50, 100, 200, 200}, 0, 0, {7, 9}, {-50, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s = picture_in_view(400, 200);
    s.crop = c.grid_crop;
    s.grid_crop = c.grid_crop;
    s.work.width = c.work_w;
    s.work.height = c.work_h;
    const auto src = working_to_source(s, c.working);
    EXPECT_FLOAT_EQ(src.first, c.source.first);
    EXPECT_FLOAT_EQ(src.second, c.source.second);
    // Without a grid there is no scale to divide by, so only the forward direction has a defined
    // answer.
    if (c.work_w == 0) continue;
    const auto back = source_to_working(s, c.source);
    EXPECT_FLOAT_EQ(back.first, c.working.first);
    EXPECT_FLOAT_EQ(back.second, c.working.second);
  }
}

TEST(ConvertImageView, TheShownGridStaysWhereItWasUntilTheNewOneLands) {
  // A new crop was dragged but its grid is not built yet: the old grid, and
  // everything drawn over it, keeps its place.
  ConvertImageState s = picture_in_view(400, 200);
  s.grid_crop = {0, 0, 400, 200};
  s.work.width = 400;
  s.work.height = 200;
  // Only the crop changes; grid_crop still describes the grid on show. If the mapping used the
  // crop, working (10, 10) would land at (100.5, 51) instead of (10, 10).
  s.crop = {100, 50, 20, 20};
  EXPECT_EQ(grid_source_rect(s), (CropRect{0, 0, 400, 200}));
  EXPECT_EQ(working_to_source(s, {10, 10}), (std::pair{10.0f, 10.0f}));
}

struct RadiusCase {
  float zoom, pixels_per_point;
  int radius;
};

TEST(ConvertImageView, PickWindowGrowsAsWorkingPixelsShrinkOnScreen) {
  // Two working pixels a source pixel: a working pixel is zoom × ppp × 2
  // physical pixels wide.
  const RadiusCase cases[] = {
      {1.0f, 1.0f, 0},     {0.26f, 1.0f, 0},   {0.25f, 1.0f, 1},  {0.2f, 1.0f, 1}, {0.125f, 1.0f, 2},
      {0.02f, 1.0f, 2},    {0.25f, 2.0f, 0},   {0.125f, 2.0f, 1}, {0.0f, 1.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", " << c.pixels_per_point << " px/pt");
    ConvertImageState s = picture_in_view(400, 200);
    s.grid_crop = s.crop = {0, 0, 400, 200};
    s.work.width = 800;
    s.work.height = 400;
    s.view_zoom = c.zoom;
    EXPECT_EQ(pick_radius(s, c.pixels_per_point), c.radius);
  }
}

// A 5 × 5 working picture of near-white ground, near-black and red, with
// one half-transparent pixel (h, alpha 127) and one transparent one (t).
RgbaImage pick_fixture() {
  constexpr std::uint8_t W[4] = {250, 250, 250, 255}, K[4] = {10, 10, 10, 255}, R[4] = {200, 30, 30, 255},
                         H[4] = {90, 90, 90, 127}, T[4] = {0, 0, 0, 0};
  // The table holds pointers to the local colours above. They are copied into the image before the
  // function returns, so nothing refers to them afterwards.
  const std::uint8_t* rows[5][5] = {
      {W, W, W, W, W},
      {W, K, K, R, W},
      {W, K, R, R, W},
      {W, H, T, R, W},
      {W, W, W, W, K},
  };
  RgbaImage img;
  img.width = img.height = 5;
  for (const auto& row : rows)
    for (const std::uint8_t* p : row) img.pixels.insert(img.pixels.end(), p, p + 4);
  return img;
}

// The window reaches `radius` pixels each way, 2 × radius + 1 across. The position is signed so
// that a click left of or above the grid can be expressed.
struct PickCase {
  const char* what;
  std::int64_t x, y;
  int radius;
  std::optional<Rgb> colour;
};

TEST(ConvertImageView, ColourPickTakesAnOccurringColourNearTheMedian) {
  // In the first 3 x 3 the sorted reds are 10, 10, 10, 200, 250, 250, 250 with 200 in the middle.
  // At the corner four pixels give 10, 200, 250, 250, and ground is expected, so the upper of the
  // two middle values counts. The last two clicks lie outside the grid and give nothing, although
  // their windows would reach into it.
  const PickCase cases[] = {
      {"single pixel", 1, 2, 0, Rgb{10, 10, 10}},
      {"3 x 3: three ground, three dark, one red (h and t not counted) meet in red", 1, 2, 1, Rgb{200, 30, 30}},
      {"5 x 5 cut at the left edge: the ground outnumbers", 1, 2, 2, Rgb{250, 250, 250}},
      {"3 x 3 cut at the corner", 4, 4, 1, Rgb{250, 250, 250}},
      {"half transparent alone is no colour", 1, 3, 0, std::nullopt},
      {"transparent alone is no colour", 2, 3, 0, std::nullopt},
      {"left of the grid", -1, 0, 2, std::nullopt},
      {"below the grid", 0, 5, 2, std::nullopt},
  };
  const RgbaImage img = pick_fixture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pick_colour_at(img, c.x, c.y, c.radius), c.colour);
  }
}

TEST(ConvertImageView, ColourPickNeverMixesAColour) {
  // Red, green, blue: the channel medians make black, which the picture does
  // not hold; all three are equally near, so the first collected wins.
  RgbaImage img;
  img.width = 3;
  img.height = 1;
  // Each channel holds 200 once and 0 twice, so every median is 0, and each pixel is 200 away from
  // that black.
  img.pixels = {200, 0, 0, 255, 0, 200, 0, 255, 0, 0, 200, 255};
  // The click is on the green pixel and red is expected: the window is collected from the left,
  // and the clicked pixel gets no preference.
  EXPECT_EQ(pick_colour_at(img, 1, 0, 1), (Rgb{200, 0, 0}));
}

TEST(ConvertImageView, ClickedColoursJoinOnceAndStopAtTwentyFour) {
  ConvertImageState s;
  const Instant now = Instant{} + std::chrono::hours(4);
  EXPECT_TRUE(add_picked_colour(s, {1, 2, 3}, now));
  // Due at once, with no debounce added to `now`.
  EXPECT_EQ(s.assign_due, now);
  // Cleared so that the next check can tell whether the refused duplicate scheduled anything.
  s.assign_due.reset();
  EXPECT_FALSE(add_picked_colour(s, {1, 2, 3}, now));
  EXPECT_FALSE(s.assign_due.has_value());
  // These colours differ from {1, 2, 3} and from each other, so each one must be accepted until
  // the palette is full.
  for (std::uint8_t i = 1; s.palette.size() < kMaxPickedColours; ++i) EXPECT_TRUE(add_picked_colour(s, {i, 0, 0}, now));
  s.assign_due.reset();
  // A colour not yet in the palette, so it is the limit that refuses it and not the test for
  // duplicates.
  EXPECT_FALSE(add_picked_colour(s, {0, 0, 200}, now));
  EXPECT_EQ(s.palette.size(), kMaxPickedColours);
  EXPECT_FALSE(s.assign_due.has_value());
}

struct SourceClickCase {
  const char* what;
  std::pair<float, float> source;
  std::optional<std::uint32_t> selected;
};

TEST(ConvertImageView, ARegionClickLandsOnTheCellShownUnderIt) {
  // A crop dragged 50 pixels left of a 400 × 100 picture: the grid covers
  // x 0 to 200, so its 4 × 2 cells are 50 source pixels square, and the
  // regions drawn over it sit on those cells.
  const SourceClickCase cases[] = {
      {"first cell", {25, 25}, 0u},
      {"second cell", {75, 25}, 1u},
      {"last cell of the second row", {199, 99}, 2u},
      {"right of the grid changes nothing", {210, 25}, 7u},
      {"left of the picture changes nothing", {-25, 25}, 7u},
  };
  // Source (75, 25) is 1.5 cells across and hits cell 1; measured from the dragged corner at -50
  // it would be 2.5. Source (-25, 25) gives -0.5, which must count as outside and not be truncated
  // to cell 0. Source (210, 25) gives 4.2, past the last of the 4 columns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s = picture_in_view(400, 100);
    s.crop = s.grid_crop = {-50, 0, 200, 100};
    s.work.width = 4;
    s.work.height = 2;
    s.trace = TraceResult{};
    // Two rows of four cells, the upper one first: 0, 1, 1, 1 and then 2 in the whole lower row.
    s.trace->layer_map = {0, 1, 1, 1, 2, 2, 2, 2};
    // No cell holds 7, so finding it afterwards proves that the click left the selection alone.
    s.selected_layer = 7u;
    const auto w = source_to_working(s, c.source);
    pick_region(s, w.first, w.second);
    EXPECT_EQ(s.selected_layer, c.selected);
  }
}

}  // namespace
}  // namespace convert_image
