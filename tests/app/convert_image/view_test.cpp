// The preview's zoom, pan and crop drag.
#include <gtest/gtest.h>

#include "app/convert_image/view.h"

namespace convert_image {
namespace {

// A source point's offset from the pane's centre on screen.
std::pair<float, float> on_screen(const ConvertImageState& s, std::pair<float, float> p) {
  // view_pan is the source point shown at the pane's centre, and view_zoom is screen units per
  // source pixel. With pan (200, 100) and zoom 2, source point (250, 75) appears at (100, -50).
  return {(p.first - s.view_pan.first) * s.view_zoom, (p.second - s.view_pan.second) * s.view_zoom};
}

ConvertImageState picture_in_view(std::uint32_t w, std::uint32_t h) {
  ConvertImageState s;
  RgbaImage img;
  img.width = w;
  img.height = h;
  // Four bytes a pixel, all 255. The cast comes first so that the product is computed in size_t
  // and not in 32 bits.
  img.pixels.assign(std::size_t(w) * h * 4, 255);
  s.source = std::make_shared<const RgbaImage>(std::move(img));
  s.has_source = true;
  return s;
}

TEST(ConvertImageView, FitsThePictureOnceWithAMargin) {
  ConvertImageState s = picture_in_view(400, 200);
  // At zoom 1 the 400 pixel width leaves 24 of the 424 free as margin. The 200 pixel height would
  // allow a larger zoom, so the width decides.
  fit_view(s, 424.0f, 424.0f);
  EXPECT_FLOAT_EQ(s.view_zoom, 1.0f);
  EXPECT_EQ(s.view_pan, (std::pair{200.0f, 100.0f}));
  // A fitted view stays as the user left it.
  s.view_zoom = 3.0f;
  fit_view(s, 100.0f, 100.0f);
  EXPECT_FLOAT_EQ(s.view_zoom, 3.0f);
}

// The zoom is a captureless lambda held as a plain function pointer, so wheel and pinch share one
// table.
struct ZoomCase {
  const char* what;
  void (*zoom)(ConvertImageState&);
  float expected_zoom;
  std::pair<float, float> fixed_source;  // stays where it was on screen (after the pinch's move)
  std::pair<float, float> moved;         // the pinch's move of its centre
};

TEST(ConvertImageView, ZoomKeepsThePointUnderThePointer) {
  // Each case starts at zoom 2 with pan (200, 100), and a wheel amount of 462.098 doubles the
  // zoom. A pointer at (100, -50) is over source point 200 + 100/2 = 250, 100 - 50/2 = 75. For the
  // moving pinch the fingers' centre was at (-50, 14) before it came to (-40, 20), hence source
  // point (175, 107).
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
    const auto before = on_screen(s, c.fixed_source);
    c.zoom(s);
    // The tolerance is relative, because the expected zooms reach from the smallest limit to the
    // largest.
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
  // Moving 30 to the right at zoom 2 lowers pan.x by 15, from 200 to 185, so the point goes from
  // -300 to -270 on screen.
  drag_pan(s, {30.0f, -8.0f});
  const auto after = on_screen(s, {50, 50});
  EXPECT_FLOAT_EQ(after.first - before.first, 30.0f);
  EXPECT_FLOAT_EQ(after.second - before.second, -8.0f);
}

// For a drag that is not taken, the crop and both sizes must be the values set before it.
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
      {"beyond the picture is kept as dragged", {-20, -10}, {420, 30}, true, {-20, -10, 440, 40}, 110.0f, 10.0f},
      {"just over 4 pixels each way", {10, 10}, {15, 16}, true, {10, 10, 5, 6}, 1.25f, 1.5f},
      {"4 pixels wide is too narrow", {10, 10}, {14, 90}, false, {0, 0, 400, 200}, 100.0f, 50.0f},
      {"a click", {10, 10}, {10, 10}, false, {0, 0, 400, 200}, 100.0f, 50.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s = picture_in_view(400, 200);
    // The crop covers the whole picture at first, which gives 100 / 400 = 0.25 mm a pixel. The 440
    // by 40 drag then comes to 110 by 10 mm.
    s.crop = {0, 0, 400, 200};
    s.width_mm = 100.0f;
    s.height_mm = 50.0f;
    const Instant now = Instant{} + std::chrono::hours(4);
    EXPECT_EQ(finish_crop_drag(s, c.start, c.end, now), c.taken);
    EXPECT_EQ(s.crop, c.crop);
    EXPECT_FLOAT_EQ(s.width_mm, c.width_mm);
    EXPECT_FLOAT_EQ(s.height_mm, c.height_mm);
    // A new grid is scheduled just for a drag that was taken, so a stray click starts no work.
    EXPECT_EQ(s.regrid_due.has_value(), c.taken);
  }
}

}  // namespace
}  // namespace convert_image
