// The grid and axes added to the line buffer for each setting.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/drawing/grid/grid.h"
#include "app/shell/lines/lines.h"
#include "model/objects/resources.h"

namespace {

struct Counts {
  std::size_t grid = 0, axes = 0;
};

Counts count(const lines::Lines2d& l) {
  Counts c;
  if (auto it = l.segments.find(-2000000); it != l.segments.end()) c.grid = it->second.size();
  if (auto it = l.segments.find(-1900000); it != l.segments.end()) c.axes = it->second.size();
  return c;
}

TEST(Grid, LinesAndAxesPerSetting) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    bool grid, axes;
    float spacing;
    std::size_t want_grid, want_axes;
  } cases[] = {
      {"both off", false, false, 10, 0, 0},
      {"10 mm grid without axes: 50 a side", true, false, 10, 200, 0},
      {"10 mm grid with axes", true, true, 10, 200, 2},
      {"axes alone", false, true, 10, 0, 2},
      {"0.1 mm counts as 0.5 mm", true, false, 0.1f, 4000, 0},
      {"250 mm counts as 100 mm", true, false, 250, 20, 0},
      {"3 mm: 166 a side", true, false, 3, 664, 0},
      {"NaN spacing with axes: only the axes", true, true, nan, 0, 2},
      {"NaN spacing, grid only: nothing", true, false, nan, 0, 0},
  };
  for (const auto& c : cases) {
    lines::Lines2d l;
    objects::ViewSettings v;
    v.show_grid = c.grid;
    v.show_axes = c.axes;
    v.grid_spacing_mm = c.spacing;
    grid::add_grid(l, v);
    const Counts got = count(l);
    EXPECT_EQ(got.grid, c.want_grid) << c.what;
    EXPECT_EQ(got.axes, c.want_axes) << c.what;
  }
}

TEST(Grid, GeometryOfLinesAndAxes) {
  lines::Lines2d l;
  objects::ViewSettings v;
  v.show_grid = true;
  v.show_axes = true;
  v.grid_spacing_mm = 3;
  grid::add_grid(l, v);
  const auto& g = l.segments[-2000000];
  // The first pair is i = -166: 498 mm left of the origin and below it,
  // each spanning the whole 1000 mm.
  EXPECT_NEAR(g[0].start.x, -166 * 3 * 3.7795f, 1e-2);
  EXPECT_EQ(g[0].start.y, -1889.75f);
  EXPECT_EQ(g[0].end.y, 1889.75f);
  EXPECT_EQ(g[1].start.x, -1889.75f);
  EXPECT_EQ(g[0].width, 0.35f);
  EXPECT_EQ(g[0].start_color, engine::Color::srgba(0.55f, 0.55f, 0.55f, 0.45f));
  for (const auto& s : g) EXPECT_FALSE(s.start.x == 0 && s.end.x == 0) << "no grid line through the origin";
  const auto& a = l.segments[-1900000];
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].start, (engine::Vec2{0, -1889.75f}));
  EXPECT_EQ(a[0].start_color, engine::Color::srgba(0.1f, 0.65f, 0.1f, 1.0f));
  EXPECT_EQ(a[1].start, (engine::Vec2{-1889.75f, 0}));
  EXPECT_EQ(a[1].start_color, engine::Color::srgba(0.85f, 0.15f, 0.15f, 1.0f));
  EXPECT_EQ(a[1].width, 1.5f);
}

// Lines thinner than a screen pixel miss pixel centres and vanish in runs;
// they are drawn one pixel wide, faded so that they cover as much as their
// true width would.
TEST(Grid, LinesThinnerThanAPixelAreWidenedAndFaded) {
  struct Case {
    float pixel;  // canvas units per screen pixel
    float grid_width, grid_alpha, axis_width;
  } cases[] = {
      {0.0f, 0.35f, 0.45f, 1.5f},         // unknown: as designed
      {0.2f, 0.35f, 0.45f, 1.5f},         // zoomed in: already wider than a pixel
      {1.0f, 1.0f, 0.45f * 0.35f, 1.5f},  // grid below a pixel, axes above
      {3.0f, 3.0f, 0.45f * 0.35f / 3.0f, 3.0f},
  };
  for (const auto& c : cases) {
    lines::Lines2d l;
    objects::ViewSettings v;
    v.show_grid = true;
    v.show_axes = true;
    v.grid_spacing_mm = 5;
    grid::add_grid(l, v, c.pixel);
    const auto& g = l.segments[-2000000];
    ASSERT_EQ(g.size(), 400u) << c.pixel;  // every line is still there
    EXPECT_NEAR(g[0].width, c.grid_width, 1e-6) << c.pixel;
    EXPECT_NEAR(g[0].start_color.alpha, c.grid_alpha, 1e-6) << c.pixel;
    const auto& a = l.segments[-1900000];
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NEAR(a[0].width, c.axis_width, 1e-6) << c.pixel;
    EXPECT_NEAR(a[0].width * a[0].start_color.alpha, 1.5f, 1e-5) << c.pixel;
  }
}

}  // namespace
