#include "algo/satin_convert/scanline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace satin_convert {
namespace {

using objects::Vec2;
using Polys = std::vector<std::vector<Vec2>>;
using Spans = std::vector<Span>;

std::vector<Vec2> reversed(std::vector<Vec2> p) {
  std::reverse(p.begin(), p.end());
  return p;
}

const std::vector<Vec2> kUnit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Vec2> kOuter = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};  // counter-clockwise
const std::vector<Vec2> kInner = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};      // counter-clockwise
// A diamond: vertices at its left and right ends lie on y = 5, its bottom
// vertex is a local minimum at y = 0 and its top a local maximum at y = 10.
const std::vector<Vec2> kDiamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
// A "W"-shaped bottom: the middle vertex (4, 2) is a local maximum that the
// line y = 2 only touches, and (2, 0) and (6, 0) are local minima.
const std::vector<Vec2> kNotch = {{0, 4}, {2, 0}, {4, 2}, {6, 0}, {8, 4}};

struct ScanlineCase {
  const char* name;
  Polys polys;
  float y;
  Spans even_odd;
  Spans non_zero;
};

const ScanlineCase kScanlineCases[] = {
    {"empty set", {}, 0.5f, {}, {}},
    {"polygons below two points", {{}, {{1, 1}}}, 1.0f, {}, {}},
    {"two-point polygon", {{{0, 0}, {4, 4}}}, 2.0f, {}, {}},
    {"unit square bottom edge", {kUnit}, 0.0f, {{0, 1}}, {{0, 1}}},
    {"unit square top edge", {kUnit}, 1.0f, {}, {}},
    {"unit square middle", {kUnit}, 0.5f, {{0, 1}}, {{0, 1}}},
    {"unit square reversed", {reversed(kUnit)}, 0.5f, {{0, 1}}, {{0, 1}}},
    {"hole, same orientation", {kOuter, kInner}, 5.0f,
     {{0, 3}, {7, 10}}, {{0, 3}, {3, 7}, {7, 10}}},
    {"hole, opposite orientation", {kOuter, reversed(kInner)}, 5.0f,
     {{0, 3}, {7, 10}}, {{0, 3}, {7, 10}}},
    {"line through side vertices", {kDiamond}, 5.0f, {{0, 10}}, {{0, 10}}},
    {"line through a local minimum", {kDiamond}, 0.0f, {}, {}},
    {"line through a local maximum", {kDiamond}, 10.0f, {}, {}},
    {"notch: touching the inner maximum", {kNotch}, 2.0f, {{1, 7}}, {{1, 7}}},
    {"notch: below the inner maximum", {kNotch}, 1.0f, {{1.5f, 3}, {5, 6.5f}}, {{1.5f, 3}, {5, 6.5f}}},
    {"notch: through both minima", {kNotch}, 0.0f, {}, {}},
    // Squares sharing a vertical side give two touching spans, also on the
    // line through their bottom edges; the shared top edge gives nothing.
    {"side-by-side squares", {kUnit, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}}, 0.5f,
     {{0, 1}, {1, 2}}, {{0, 1}, {1, 2}}},
    {"side-by-side squares, bottom edges", {kUnit, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}}, 0.0f,
     {{0, 1}, {1, 2}}, {{0, 1}, {1, 2}}},
    {"side-by-side squares, top edges", {kUnit, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}}, 1.0f, {}, {}},
    // Squares stacked on one horizontal edge: the line along it belongs to
    // the upper square only, so the span is there once.
    {"stacked squares, shared edge", {kUnit, {{0, 1}, {1, 1}, {1, 2}, {0, 2}}}, 1.0f,
     {{0, 1}}, {{0, 1}}},
    {"overlapping squares, same orientation",
     {{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {{2, 0}, {6, 0}, {6, 2}, {2, 2}}},
     1.0f,
     {{0, 2}, {4, 6}},
     {{0, 2}, {2, 4}, {4, 6}}},
};

TEST(ScanlineSpans, TableOfShapes) {
  for (const auto& c : kScanlineCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scanline_spans(c.polys, c.y, false), c.even_odd);
    EXPECT_EQ(scanline_spans(c.polys, c.y, true), c.non_zero);
  }
}

TEST(ScanlineSpans, NanLineGivesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(scanline_spans({kOuter, kInner}, nan, false).empty());
  EXPECT_TRUE(scanline_spans({kOuter, kInner}, nan, true).empty());
}

TEST(ScanlineSpans, NotANumberCrossingsSortByTheirSign) {
  // A triangle with one corner at x = NaN adds a crossing at NaN and one at
  // x = 5 to the unit square's 0 and 1. In the total order of floats a
  // negative NaN sorts before every number and a positive one after, which
  // moves the inside stretches: (0, 1) or (1, 5).
  struct Case {
    float nan;
    Spans expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{nan, {{0, 1}}}, {-nan, {{1, 5}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::signbit(c.nan) ? "negative NaN" : "positive NaN");
    const Polys p = {kUnit, {{c.nan, 0}, {5, 1}, {5, 0}}};
    EXPECT_EQ(scanline_spans(p, 0.5f, false), c.expected);
    EXPECT_EQ(scanline_spans(p, 0.5f, true), c.expected);
  }
}

TEST(ScanlineSpans, SpansSeparatedByAHairStayApart) {
  // Two squares whose facing sides are 1e-7 apart: both spans are kept.
  Polys p = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
             {{1.0000001f, 0}, {2, 0}, {2, 1}, {1.0000001f, 1}}};
  auto spans = scanline_spans(p, 0.5f, false);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0], (Span{0, 1}));
  EXPECT_EQ(spans[1].x_end, 2.0f);
}

TEST(ScanlineSpans, SlantedEdgesInterpolateFromTheirStart) {
  // A triangle whose edges cross y = 2 at x = 1 and x = 3.
  Polys tri = {{{0, 0}, {4, 0}, {2, 4}}};
  auto spans = scanline_spans(tri, 2.0f, false);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_FLOAT_EQ(spans[0].x_start, 1.0f);
  EXPECT_FLOAT_EQ(spans[0].x_end, 3.0f);
}

TEST(ScanlineSpans, SelfCrossingPolygonsFollowTheRule) {
  // A bow-tie (figure of eight) crossing itself at (2, 2): both lobes are
  // inside under both rules; at y = 1 the line crosses each lobe once.
  Polys bow = {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}};
  auto eo = scanline_spans(bow, 1.0f, false);
  auto nz = scanline_spans(bow, 1.0f, true);
  EXPECT_EQ(eo, (Spans{{0, 1}, {3, 4}}));
  EXPECT_EQ(nz, eo);
  // A pentagram's centre is inside under non-zero (winding 2) but not under
  // even-odd.
  std::vector<Vec2> star;
  for (int i = 0; i < 5; ++i) {
    const double a = M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back({static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a))});
  }
  auto star_eo = scanline_spans({star}, 0.5f, false);
  auto star_nz = scanline_spans({star}, 0.5f, true);
  EXPECT_EQ(star_eo.size(), 2u);
  ASSERT_EQ(star_nz.size(), 3u);
  EXPECT_LT(star_nz[1].x_start, 0.0f);
  EXPECT_GT(star_nz[1].x_end, 0.0f);
  EXPECT_EQ(star_nz[0].x_end, star_nz[1].x_start);  // touching, not merged
}

}  // namespace
}  // namespace satin_convert
