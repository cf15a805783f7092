// Fill underlay, region dispatch, cut guides, radial centre and row frame.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/fill_helpers.h"
#include "algo/stitches/fill/cut.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/underlay.h"

namespace {

using namespace fill_test;
using objects::FillAlgorithm;
using objects::FillRule;
using stitches::RunKind;
using stitches::fill::Hints;
using Rings = std::vector<std::vector<Vec2>>;

// The inset is a true offset: the 10 x 10 square shrinks to the square from
// (1, 1) to (9, 9), begun at its corner nearest the outline's first point and
// sewn the way the outline runs.
TEST(ContourUnderlay, SquareWithInsetOne) {
  const auto runs = stitches::fill::contour_underlay({rect_ring(0, 0, 10, 10)}, 1.0f, FillRule::EvenOdd);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].kind, RunKind::ContourUnderlay);
  const auto& p = runs[0].points;
  ASSERT_EQ(p.size(), 14u);  // 32 mm around: 12 stitches between the two ends
  EXPECT_NEAR(p[0].x, 1.0f, 1e-4f);
  EXPECT_NEAR(p[0].y, 1.0f, 1e-4f);
  EXPECT_NEAR(p[1].x, 3.5f, 1e-4f);
  EXPECT_NEAR(p[1].y, 1.0f, 1e-4f);
  EXPECT_EQ(p.back(), p.front());
  // Stitches stay 2.5 mm apart along the ring, across corners.
  for (std::size_t i = 1; i + 1 < p.size(); ++i) EXPECT_LE(dist(p[i - 1], p[i]), 2.5f + 1e-4f);
}

TEST(ContourUnderlay, InsetZeroRunsOnTheOutlineAndRingsSplitIntoRuns) {
  const auto runs = stitches::fill::contour_underlay(
      {rect_ring(0, 0, 10, 10), {{0, 0}, {1, 1}}, rect_ring(20, 0, 25, 5)}, 0.0f, FillRule::EvenOdd);
  ASSERT_EQ(runs.size(), 2u);  // the two-point ring is skipped
  for (const auto& r : runs) EXPECT_EQ(r.kind, RunKind::ContourUnderlay);
  EXPECT_EQ(runs[0].points.front(), (Vec2{0, 0}));
  EXPECT_NEAR(runs[0].points[1].x, 2.5f, 1e-5f);
  EXPECT_NEAR(runs[0].points[1].y, 0.0f, 1e-5f);
  EXPECT_EQ(runs[1].points.front(), (Vec2{20, 0}));
}

TEST(ContourUnderlay, DegenerateRingsAndHostileInsets) {
  // A ring without area has nothing left inside it to sew; without an inset
  // it is sewn as it is.
  EXPECT_TRUE(stitches::fill::contour_underlay({{{3, 3}, {3, 3}, {3, 3}}}, 1.0f, FillRule::EvenOdd).empty());
  const auto same = stitches::fill::contour_underlay({{{3, 3}, {3, 3}, {3, 3}}}, 0.0f, FillRule::EvenOdd);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].points, (std::vector<Vec2>{{3, 3}, {3, 3}}));
  // Insets that are not finite positive numbers sew on the outline; one
  // wider than the shape leaves no underlay.
  const float inf = std::numeric_limits<float>::infinity();
  for (float inset : {inf, std::nanf(""), -2.0f}) {
    const auto runs = stitches::fill::contour_underlay({rect_ring(0, 0, 10, 10)}, inset, FillRule::EvenOdd);
    ASSERT_EQ(runs.size(), 1u) << inset;
    EXPECT_EQ(runs[0].points.front(), (Vec2{0, 0})) << inset;
  }
  EXPECT_TRUE(stitches::fill::contour_underlay({rect_ring(0, 0, 10, 10)}, 5.5f, FillRule::EvenOdd).empty());
  (void)stitches::fill::contour_underlay({{{0, 0}, {3e38f, 0}, {-3e38f, 1}}}, 0.0f, FillRule::EvenOdd);
  (void)stitches::fill::contour_underlay({{{0, 0}, {3e38f, 0}, {-3e38f, 1}}}, 1.0f, FillRule::EvenOdd);
}

TEST(TatamiUnderlay, SparseRowsOfKindOneAtTheGivenAngle) {
  const Rings sq{rect_ring(0, 0, 20, 20)};
  const auto runs = stitches::fill::tatami_underlay(sq, 2.0f, 90.0f, 1.0f, FillRule::EvenOdd);
  ASSERT_FALSE(runs.empty());
  std::size_t points = 0;
  for (const auto& r : runs) {
    EXPECT_EQ(r.kind, RunKind::TatamiUnderlay);
    for (Vec2 p : r.points) {
      EXPECT_GE(p.x, 1.0f - 1e-3f);  // the inset is kept from the outline
      EXPECT_LE(p.x, 19.0f + 1e-3f);
      EXPECT_GE(p.y, 1.0f - 1e-3f);
      EXPECT_LE(p.y, 19.0f + 1e-3f);
    }
    points += r.points.size();
  }
  // Rows along y (90 degrees): the first two points share x.
  EXPECT_NEAR(runs[0].points[0].x, runs[0].points[1].x, 1e-4f);
  EXPECT_GT(points, 40u);
}

FillAlgorithm parallel_algo(float spacing, float angle) {
  FillAlgorithm::Parallel p;
  p.spacing_mm = spacing;
  p.angle_deg = angle;
  p.stagger_fraction = 0.0f;
  p.stagger_repeats = 0;
  return FillAlgorithm{p};
}

TEST(FillRegion, DispatchesParallelAndChecksTheRegion) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  const FillAlgorithm algo = parallel_algo(1.0f, 0.0f);
  const auto st = stitches::fill::fill_region(sq, algo, std::nullopt, std::nullopt, nullptr, 0,
                                              FillRule::EvenOdd, {});
  EXPECT_EQ(st.size(), 50u);
  EXPECT_TRUE(stitches::fill::fill_region({}, algo, {}, {}, nullptr, 0, FillRule::EvenOdd, {}).empty());
  // A leading ring of two points is no region, and does not stop the one
  // behind it.
  EXPECT_EQ(stitches::fill::fill_region({{{0, 0}, {1, 0}}, rect_ring(0, 0, 5, 5)}, algo, {}, {}, nullptr, 0,
                                        FillRule::EvenOdd, {}),
            stitches::fill::fill_region({rect_ring(0, 0, 5, 5)}, algo, {}, {}, nullptr, 0, FillRule::EvenOdd, {}));
  EXPECT_TRUE(stitches::fill::fill_region({{{0, 0}, {1, 0}}}, algo, {}, {}, nullptr, 0, FillRule::EvenOdd, {}).empty());
  // An inset reaches the rows.
  const auto inset = stitches::fill::fill_region(sq, algo, 2.0f, {}, nullptr, 0, FillRule::EvenOdd, {});
  ASSERT_FALSE(inset.empty());
  EXPECT_NEAR(inset[0].x, 2.0f, 1e-4f);
  EXPECT_NEAR(inset[0].y, 2.5f, 1e-4f);
}

TEST(FillRegion, GuideAndOtherAlgorithmsAndHints) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  const FillAlgorithm algo = parallel_algo(1.0f, 0.0f);
  const std::vector<Vec2> one_point{{1, 1}};
  EXPECT_TRUE(stitches::fill::fill_region(sq, algo, {}, {}, &one_point, 0, FillRule::EvenOdd, {}).empty());
  // The hints change a parallel fill.
  Hints h;
  h.start = Vec2{10, 10};
  const auto plain = stitches::fill::fill_region(sq, algo, {}, {}, nullptr, 0, FillRule::EvenOdd, {});
  const auto hinted = stitches::fill::fill_region(sq, algo, {}, {}, nullptr, 0, FillRule::EvenOdd, h);
  EXPECT_FALSE(same_bits(plain, hinted));
  // Same arguments, same bits.
  EXPECT_TRUE(same_bits(hinted, stitches::fill::fill_region(sq, algo, {}, {}, nullptr, 0, FillRule::EvenOdd, h)));
}

// A horizontal row 0 -> 10 sewn at 0, 3, 6, 9, 10, crossed by vertical guides.
std::vector<Stitch> row_stitches() {
  return {{0, 0, true}, {3, 0}, {6, 0}, {9, 0}, {10, 0}};
}

std::vector<float> xs(const std::vector<Stitch>& st) {
  std::vector<float> out;
  for (const Stitch& s : st) out.push_back(s.x);
  return out;
}

TEST(CutGuides, SplitOrMoveNeedlesOnTheLine) {
  struct Case {
    std::vector<std::vector<Vec2>> guides;
    std::vector<float> want;
  };
  const Case cases[] = {
      {{{{4.5f, -1}, {4.5f, 1}}}, {0, 3, 4.5f, 6, 9, 10}},               // inner cut
      {{{{3.3f, -1}, {3.3f, 1}}}, {0, 3.3f, 6, 9, 10}},                   // needle at 3 moves
      {{{{5.8f, -1}, {5.8f, 1}}}, {0, 3, 5.8f, 9, 10}},                   // needle at 6 moves
      {{{{4.5f, -1}, {4.5f, 1}}, {{4.8f, -1}, {4.8f, 1}}}, {0, 3, 4.5f, 6, 9, 10}},  // 0.3 apart: one cut
      {{{{6.0f, -1}, {6.0f, 1}}}, {0, 3, 6, 9, 10}},                      // touching an end
  };
  for (const Case& c : cases) {
    const auto idx = stitches::fill::cut::cut_line_index(c.guides);
    ASSERT_TRUE(idx.has_value());
    const auto out = stitches::fill::cut::apply_cuts(row_stitches(), *idx);
    const auto got = xs(out);
    ASSERT_EQ(got.size(), c.want.size()) << c.want[2];
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-5f) << i;
    EXPECT_TRUE(out[0].jump);
    for (std::size_t i = 1; i < out.size(); ++i) EXPECT_FALSE(out[i].jump);
  }
}

TEST(CutGuides, JumpsAreNeverCutAndShortGuidesAreIgnored) {
  const auto idx = stitches::fill::cut::cut_line_index({{{4.5f, -1}, {4.5f, 1}}});
  std::vector<Stitch> st{{0, 0}, {10, 0, true}};
  EXPECT_EQ(xs(stitches::fill::cut::apply_cuts(st, *idx)), (std::vector<float>{0, 10}));
  EXPECT_FALSE(stitches::fill::cut::cut_line_index({}).has_value());
  EXPECT_FALSE(stitches::fill::cut::cut_line_index({{{1, 1}}, {{2, 2}, {2, 2}}}).has_value());
}

TEST(CutGuides, FillWithCutsPutsNeedlesOnTheGuide) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  const FillAlgorithm algo = parallel_algo(1.0f, 0.0f);
  const auto idx = stitches::fill::cut::cut_line_index({{{4.5f, -1}, {4.5f, 11}}});
  const auto runs = stitches::fill::cut::fill_with_cuts(sq, algo, {}, {}, nullptr, 0, FillRule::EvenOdd,
                                                        idx, {});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].kind, RunKind::Fill);
  std::size_t on_line = 0;
  for (Vec2 p : runs[0].points) on_line += std::fabs(p.x - 4.5f) < 1e-4f ? 1 : 0;
  EXPECT_EQ(on_line, 10u);  // one needle on the guide per row
  const auto plain = stitches::fill::cut::fill_with_cuts(sq, algo, {}, {}, nullptr, 0, FillRule::EvenOdd,
                                                         std::nullopt, {});
  EXPECT_EQ(plain[0].points.size(), 50u);
}

TEST(RadialCentre, FillCentreOrMeanOfPoints) {
  EXPECT_EQ(stitches::fill::radial_centre({rect_ring(0, 0, 10, 10)}, Vec2{1, 2}), (Vec2{1, 2}));
  EXPECT_EQ(stitches::fill::radial_centre({rect_ring(0, 0, 10, 10), {{20, 20}}}, std::nullopt), (Vec2{8, 8}));
  EXPECT_EQ(stitches::fill::radial_centre({}, std::nullopt), (Vec2{0, 0}));
}

TEST(RowFrame, LinearAndRadial) {
  const Rings sq{rect_ring(0, 0, 10, 20)};
  const auto lin = stitches::fill::row_frame(0.0f, false, parallel_algo(0.4f, 90.0f), sq, {5, 10});
  EXPECT_TRUE(lin.straight_rows);
  EXPECT_NEAR(lin.row_normal.x, -1.0f, 1e-6f);
  EXPECT_NEAR(lin.row_normal.y, 0.0f, 1e-6f);
  EXPECT_NEAR(lin.direction.x, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(lin.offset, 0.0f);
  EXPECT_FLOAT_EQ(lin.extent, 10.0f);
  EXPECT_FLOAT_EQ(lin.row_spacing, 0.4f);
  const auto rad = stitches::fill::row_frame(30.0f, true, FillAlgorithm{FillAlgorithm::Circular{}}, sq, {0, 0});
  EXPECT_FALSE(rad.straight_rows);
  EXPECT_EQ(rad.row_normal, (Vec2{0, 0}));
  EXPECT_EQ(rad.direction, (Vec2{0, 0}));
  EXPECT_NEAR(rad.extent, std::sqrt(500.0f), 1e-4f);
  FillAlgorithm::Satin satin;
  satin.spacing_mm = 0.0f;
  const auto tiny = stitches::fill::row_frame(0.0f, false, FillAlgorithm{satin}, {{{1, 1}, {1, 1}, {1, 1}}}, {});
  EXPECT_FLOAT_EQ(tiny.row_spacing, 0.01f);
  EXPECT_FLOAT_EQ(tiny.extent, 0.001f);
}

}  // namespace

namespace {

// A guide made of many short pieces spreads over many bands: every stitch
// finds the pieces of the bands it spans, whatever band it lies in.
TEST(CutGuides, ManyBandsAreSearchedAcrossTheStitchesYRange) {
  std::vector<Vec2> guide;
  for (int i = 0; i <= 40; ++i) guide.push_back({4.5f, static_cast<float>(i) - 1.0f});
  const auto idx = stitches::fill::cut::cut_line_index({guide});
  ASSERT_TRUE(idx.has_value());
  EXPECT_EQ(idx->segments.size(), 40u);
  EXPECT_EQ(idx->buckets.size(), 10u);
  struct Case {
    Vec2 from, to;
    std::vector<Vec2> want;  // stitches after the jump to `from`
  };
  const Case cases[] = {
      {{3, 0.5f}, {6, 0.5f}, {{4.5f, 0.5f}, {6, 0.5f}}},        // lowest band
      {{3, 20.5f}, {6, 20.5f}, {{4.5f, 20.5f}, {6, 20.5f}}},    // a middle band
      {{6, 38.5f}, {3, 38.5f}, {{4.5f, 38.5f}, {3, 38.5f}}},    // highest band, sewn backwards
      {{3, 5}, {6, 35}, {{4.5f, 20}, {6, 35}}},                 // spans most bands: one cut
      {{3, 45}, {6, 45}, {{6, 45}}},                            // above the guide
  };
  for (const Case& c : cases) {
    const std::vector<Stitch> st{{c.from.x, c.from.y, true}, {c.to.x, c.to.y}};
    const auto out = stitches::fill::cut::apply_cuts(st, *idx);
    ASSERT_EQ(out.size(), c.want.size() + 1) << c.from.y;
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_NEAR(out[i + 1].x, c.want[i].x, 1e-4f) << c.from.y << " stitch " << i;
      EXPECT_NEAR(out[i + 1].y, c.want[i].y, 1e-4f) << c.from.y << " stitch " << i;
    }
  }
}

}  // namespace
