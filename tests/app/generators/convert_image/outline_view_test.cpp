// The Stitching step's outline overlay as the pane shows it: outlines out
// of the pane left out, those under a screen point marked as pixels, the
// rest thinned to points a screen point apart; built a share at a time with
// the same result as at once, and started afresh for a new view.
#include <gtest/gtest.h>

#include <cmath>

#include "app/generators/convert_image/outline_view.h"

namespace {

using convert_image::OutlinePoint;
using convert_image::OutlineView;
using convert_image::OutlineViewKey;
using convert_image::TraceResult;

// A square outline of side `side` from (x, y), `per_side` points a side.
std::vector<OutlinePoint> square(float x, float y, float side, int per_side) {
  std::vector<OutlinePoint> out;
  const float step = side / float(per_side);
  for (int k = 0; k < per_side; ++k) out.push_back({x + step * float(k), y});
  for (int k = 0; k < per_side; ++k) out.push_back({x + side, y + step * float(k)});
  for (int k = 0; k < per_side; ++k) out.push_back({x + side - step * float(k), y + side});
  for (int k = 0; k < per_side; ++k) out.push_back({x, y + side - step * float(k)});
  return out;
}

TraceResult trace_of(std::vector<std::vector<OutlinePoint>> outlines) {
  TraceResult t;
  t.outlines = std::move(outlines);
  for (const auto& o : t.outlines) t.outline_boxes.push_back(convert_image::outline_box(o));
  return t;
}

// Working pixels at `scale` screen points each, into a 200 x 200 pane at
// (10, 20).
OutlineViewKey view_at(float scale, float origin = 10.0f) {
  return {1, origin, origin + 10.0f, scale, scale, 10.0f, 20.0f, 210.0f, 220.0f};
}

std::size_t dot_count(const OutlineView& v) {
  std::size_t n = 0;
  for (auto d : v.dots) n += d;
  return n;
}

TEST(OutlineView, WhatThePaneShowsAtItsZoom) {
  const TraceResult trace = trace_of({square(10, 10, 100, 200), square(50, 50, 0.4f, 2), square(900, 900, 20, 40)});
  struct Case {
    const char* what;
    float scale;
    std::size_t lines, dots;
  };
  const Case cases[] = {
      {"one to one: the large square drawn, the small one a pixel, the far one left out", 1.0f, 1, 1},
      {"zoomed in: the small square is drawn too", 4.0f, 2, 0},
      {"zoomed far out: every square under a point, the far one now in the pane", 0.005f, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutlineView v;
    EXPECT_TRUE(convert_image::build_outline_view(v, trace, view_at(c.scale), 1u << 30));
    EXPECT_EQ(v.lines(), c.lines);
    EXPECT_EQ(dot_count(v), c.dots);
    // Every point of a drawn outline lies within a screen point of a kept
    // one, and kept points follow each other a screen point apart or more.
    for (std::size_t i = 0; i < v.lines(); ++i)
      for (std::size_t k = v.starts[i] + 1; k + 1 < v.starts[i + 1]; ++k) {
        const auto a = v.points[k - 1], b = v.points[k];
        EXPECT_GE(std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)), 1.0f);
      }
  }
  // One to one: the 800 points of the large square thinned to its corners'
  // spacing (0.5 px apart: every other one kept), none further than a point
  // from a kept one.
  OutlineView v;
  convert_image::build_outline_view(v, trace, view_at(1.0f), 1u << 30);
  ASSERT_EQ(v.lines(), 1u);
  EXPECT_LE(v.starts[1], 401u);
  for (const OutlinePoint& p : trace.outlines[0]) {
    const float x = 10.0f + p.x, y = 20.0f + p.y;
    float nearest = 1e9f;
    for (std::size_t k = 0; k < v.starts[1]; ++k)
      nearest = std::min(nearest, std::max(std::fabs(v.points[k].x - x), std::fabs(v.points[k].y - y)));
    EXPECT_LT(nearest, 1.0f);
  }
}

TEST(OutlineView, BuiltAShareAtATimeAsAtOnceAndAfreshForANewView) {
  std::vector<std::vector<OutlinePoint>> outlines;
  for (int k = 0; k < 3000; ++k) {
    const float x = float(k % 60) * 3.0f, y = float(k / 60) * 3.0f;
    outlines.push_back(k % 3 == 0 ? square(x, y, 2.5f, 6) : square(x, y, 0.3f, 2));
  }
  const TraceResult trace = trace_of(std::move(outlines));
  for (const float scale : {1.0f, 0.2f, 3.0f}) {
    SCOPED_TRACE(scale);
    OutlineView whole;
    ASSERT_TRUE(convert_image::build_outline_view(whole, trace, view_at(scale), 1u << 30));
    OutlineView shares;
    int calls = 0;
    while (!convert_image::build_outline_view(shares, trace, view_at(scale), 500) && calls < 10000) ++calls;
    EXPECT_GE(calls, 5) << "a small budget takes many frames";
    EXPECT_EQ(shares.starts, whole.starts);
    ASSERT_EQ(shares.points.size(), whole.points.size());
    for (std::size_t k = 0; k < whole.points.size(); ++k) {
      EXPECT_EQ(shares.points[k].x, whole.points[k].x);
      EXPECT_EQ(shares.points[k].y, whole.points[k].y);
    }
    EXPECT_EQ(shares.dots, whole.dots);
  }
  // A pan starts the view afresh: the kept one is not taken for it.
  OutlineView v;
  ASSERT_TRUE(convert_image::build_outline_view(v, trace, view_at(1.0f), 1u << 30));
  EXPECT_FALSE(convert_image::build_outline_view(v, trace, view_at(1.0f, 30.0f), 10));
  EXPECT_EQ(v.key, view_at(1.0f, 30.0f));
}

TEST(OutlineView, DotRunsJoinNeighbouringPixels) {
  OutlineView v;
  v.width = 8;
  v.height = 2;
  v.dots = {0, 1, 1, 0, 1, 0, 0, 1, /**/ 1, 1, 1, 1, 1, 1, 1, 1};
  using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(convert_image::dot_runs(v, 0), (Runs{{1, 2}, {4, 4}, {7, 7}}));
  EXPECT_EQ(convert_image::dot_runs(v, 1), (Runs{{0, 7}}));
  EXPECT_TRUE(convert_image::dot_runs(v, 2).empty());
}

}  // namespace
