/*
 * Passes one CanvasInput at a time through layout_canvas and checks both the rectangle it returns
 * and what the CanvasView keeps for the next call: the chosen cell size, unspent wheel and pinch
 * amounts, and the grid size. An empty cell_px means the automatic fit; a zoom step or a pan fills
 * it, and a new grid size empties it again. Where a case needs a fitted view to start from, it
 * lays out once before the gesture arrives.
 */
#include "app/generators/pixel_art/canvas_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pixel_art {
namespace {

// A 400 × 300 point canvas at one pixel a point over a grid of w × h.
CanvasInput view_input(std::uint64_t w, std::uint64_t h) {
  CanvasInput in;
  in.area = {0, 0, 400, 300};
  in.grid_w = w;
  in.grid_h = h;
  return in;
}

// At one pixel a point this is also the size of a cell in pixels, so it can be compared with
// cell_px.
float cell_points(const gui::Rect& r, std::uint64_t w) { return r.width() / static_cast<float>(w); }

TEST(PixelCanvasView, FitsWholePixelCellsCentred) {
  CanvasView view;
  const gui::Rect r = layout_canvas(view, view_input(1, 1));
  // 300 less 8 points on each side.
  EXPECT_EQ(r, (gui::Rect{58, 8, 342, 292}));
  EXPECT_FALSE(view.cell_px);

  // 8 × 8: min(384, 284) / 8 = 35.5, rounded down to 35 pixels a cell.
  CanvasView eight;
  EXPECT_FLOAT_EQ(cell_points(layout_canvas(eight, view_input(8, 8)), 8), 35.0f);
}

TEST(PixelCanvasView, WheelStepsOf40PointsKeepTheRest) {
  CanvasView view;
  CanvasInput in = view_input(8, 8);
  in.hovered = true;
  // 100 points pay for two steps of 40. The expected sizes are a quarter larger each time, rounded
  // to whole pixels: 35 gives 43.75, so 44, and 44 gives 55.
  in.wheel_points = 100;
  const gui::Rect r = layout_canvas(view, in);
  // 35 → 44 → 55, 20 points left over.
  EXPECT_EQ(view.cell_px, std::optional<float>(55.0f));
  EXPECT_FLOAT_EQ(view.scroll_acc, 20.0f);
  EXPECT_FLOAT_EQ(cell_points(r, 8), 55.0f);

  in.wheel_points = 0;
  in.hovered = false;
  CanvasView top;
  // The view must already carry the input's grid size, because a different one would drop cell_px
  // before the limit is reached. The step itself comes only from the 40 points kept in scroll_acc,
  // as the wheel is still and the pointer is away.
  top.grid_w = top.grid_h = 8;
  top.cell_px = 128.0f;
  top.scroll_acc = 40.0f;
  layout_canvas(top, in);
  EXPECT_EQ(top.cell_px, std::optional<float>(128.0f)) << "no step past 128 pixels a cell";
  EXPECT_FLOAT_EQ(top.scroll_acc, 0.0f) << "the step is used up";
}

TEST(PixelCanvasView, ZoomSequenceFromAFractionalFit) {
  CanvasView view;
  CanvasInput in = view_input(1000, 1000);  // fits at 0.284 pixels a cell
  layout_canvas(view, in);
  in.hovered = true;
  // The blocked step must leave no debt of -40 behind: the first +40 below has to zoom at once,
  // since cell_px is dereferenced right after it.
  in.wheel_points = -40;
  layout_canvas(view, in);
  EXPECT_FALSE(view.cell_px) << "zooming out of the fit is blocked";
  in.wheel_points = 40;
  std::vector<float> sizes;
  for (int i = 0; i < 13; ++i) {
    layout_canvas(view, in);
    sizes.push_back(*view.cell_px);
  }
  // Below one pixel a cell the steps multiply by 1.5 and stop at 1: 3.375 × 0.284 is about 0.96,
  // and the next product would pass 1. From there the sizes are whole, growing by a quarter but at
  // least by one: 1 gives 2, 6 gives 7.5 and so 8, 10 gives 12.5 and so 13.
  const float f = 0.284f;
  const std::vector<float> want{1.5f * f, 2.25f * f, 3.375f * f, 1, 2, 3, 4, 5, 6, 8, 10, 13, 16};
  ASSERT_EQ(sizes.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(sizes[i], want[i], 1e-4) << "step " << i;
}

TEST(PixelCanvasView, PinchOfAQuarterIsOneWheelStep) {
  CanvasView view;
  CanvasInput in = view_input(8, 8);
  in.pinch = ui_widgets::PinchGesture{{0, 0}, {200, 150}, 1.25f};
  layout_canvas(view, in);
  EXPECT_EQ(view.cell_px, std::optional<float>(44.0f));
  // The pinch is summed as a logarithm and a step costs 0.22. The logarithm of 1.25 is about
  // 0.223, so one step is taken and about 0.003 stays.
  EXPECT_NEAR(view.pinch_acc, std::log(1.25f) - 0.22f, 1e-5);
  // The end of the gesture clears the rest, so it cannot count towards the next pinch.
  in.pinch.reset();
  layout_canvas(view, in);
  EXPECT_FLOAT_EQ(view.pinch_acc, 0.0f);
}

TEST(PixelCanvasView, ZoomKeepsTheCellUnderThePointer) {
  CanvasView view;
  CanvasInput in = view_input(8, 8);
  const gui::Rect before = layout_canvas(view, in);
  // The pointer on cell (1, 6), a quarter into it.
  const float s0 = cell_points(before, 8);
  const engine::Vec2 at{before.min_x + 1.25f * s0, before.min_y + 6.25f * s0};
  in.hovered = true;
  in.pointer = at;
  // Two steps, from 35 to 55 points a cell. The tolerance of 0.05 cells below is then 2.75 points.
  in.wheel_points = 80;
  const gui::Rect after = layout_canvas(view, in);
  const float s1 = cell_points(after, 8);
  EXPECT_NEAR((at.x - after.min_x) / s1, 1.25f, 0.05f);
  EXPECT_NEAR((at.y - after.min_y) / s1, 6.25f, 0.05f);
}

TEST(PixelCanvasView, PanningStopsWith32PointsInside) {
  struct PanCase {
    const char* name;
    bool middle, primary, space, primary_pans;
    bool pans;
  };
  const PanCase cases[] = {
      {"middle button", true, false, false, false, true},
      {"Space and primary", false, true, true, false, true},
      {"primary at the Stitch step", false, true, false, true, true},
      {"primary alone draws", false, true, false, false, false},
  };
  for (const auto& c : cases) {
    CanvasView view;
    CanvasInput in = view_input(8, 8);
    layout_canvas(view, in);
    in.dragged = true;
    in.middle_down = c.middle;
    in.primary_down = c.primary;
    in.space = c.space;
    in.primary_pans = c.primary_pans;
    // Far more than the canvas is wide, so the limit decides where the grid stops and not the
    // distance dragged.
    in.pointer_delta = {10000, 0};
    const gui::Rect r = layout_canvas(view, in);
    if (c.pans) {
      EXPECT_FLOAT_EQ(r.min_x, 400 - 32) << c.name;
      // A pan fixes the fitted 35 pixels as the chosen size; this is also how the case that draws
      // is told apart, since its cell_px stays empty.
      EXPECT_EQ(view.cell_px, std::optional<float>(35.0f)) << c.name;
    } else {
      EXPECT_FALSE(view.cell_px) << c.name;
    }
  }
}

TEST(PixelCanvasView, NewGridSizeRefits) {
  CanvasView view;
  CanvasInput in = view_input(8, 8);
  in.hovered = true;
  in.wheel_points = 40;
  layout_canvas(view, in);
  ASSERT_TRUE(view.cell_px);
  // Without wheel movement no new zoom can fill cell_px again after the changed grid has emptied
  // it.
  in.wheel_points = 0;
  in.grid_w = 9;
  layout_canvas(view, in);
  EXPECT_FALSE(view.cell_px);
  EXPECT_EQ(view.grid_w, 9u);
}

}  // namespace
}  // namespace pixel_art
