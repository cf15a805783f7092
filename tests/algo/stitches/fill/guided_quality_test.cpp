// Guided fills under the guides users draw (smooth curves, polylines whose
// corners fall between the samples, guides that stop inside the shape or run
// out of it), and the links of every row fill on connected shapes, measured
// as an embroiderer would look at them: no stitch across stitching sewn
// before it, no needle off the shape, no bare wedge between rows, no stitch
// longer than the maximum and no jump once the fill has begun.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"
#include "support/shape_measure.h"

namespace guided_quality {

using namespace fill_test;
using objects::FillAlgorithm;
using objects::FillRule;
using Rings = std::vector<std::vector<Vec2>>;

// The S band: 90 mm along its centre line, 4 mm wide.
constexpr float kBandRadius = 90.0f / (2.0f * 4.712389f);
const Vec2 kBandCentre{12.0f, 22.0f};

// The wave of wave_guide() run on well past both ends of the shape, rising
// and falling past its top and bottom: a guide partly outside the shape.
std::vector<Vec2> wave_past(const Rings& rings) {
  const RingBox b = ring_box(rings);
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  std::vector<Vec2> g;
  for (int i = 0; i < 21; ++i) {
    const float f = static_cast<float>(i) / 20.0f;
    g.push_back({b.x0 - w + 3.0f * w * f, 0.5f * (b.y0 + b.y1) + 0.7f * h * std::sin(9.424778f * f)});
  }
  return evenly_sampled(g);
}

// The first half of the 21-node wave: the guide ends in the middle of the
// shape, its rows carried on along its last direction.
std::vector<Vec2> wave_halfway(const Rings& rings) {
  std::vector<Vec2> g = wave_guide(rings, 21);
  g.resize(11);
  return evenly_sampled(g);
}

struct GuideKind {
  const char* name;
  std::vector<Vec2> (*make)(const Rings&);
};

const GuideKind kGuides[] = {
    {"smooth wave", [](const Rings& r) { return wave_guide(r); }},
    {"21-node wave", [](const Rings& r) { return evenly_sampled(wave_guide(r, 21)); }},
    {"61-node wave", [](const Rings& r) { return evenly_sampled(wave_guide(r, 61)); }},
    {"wave stopping halfway", wave_halfway},
    {"wave running past the shape", wave_past},
};

struct Shape {
  const char* name;
  Rings rings;
  std::vector<std::vector<Vec2>> extra_guides;  // guides tried on this shape only
  // The most thread on the outline a guided fill may lay, as a multiple of
  // the parallel fill's on the same shape (0: not bounded).
  float outline_over_parallel;
};

std::vector<Shape> shapes() {
  return {
      {"letter E", {letter_e_ring()}, {}, 1.05f},
      {"letter C", {letter_c_ring()}, {}, 1.05f},
      {"star", {star_ring({15, 15}, 14, 6)}, {}, 1.15f},
      {"rectangle 100 x 60", {rect_ring(0, 0, 100, 60)}, {}, 1.0f},
      {"rectangle 300 x 200", {rect_ring(0, 0, 300, 200)}, {}, 1.0f},
      {"S band 90 x 4", {s_band(kBandCentre, kBandRadius, 4.0f)},
       {evenly_sampled(s_centre_line(kBandCentre, kBandRadius, 50))}, 1.1f},
  };
}

struct Case {
  std::string what;
  Rings rings;
  std::vector<Vec2> guide;
  std::size_t shape;  // in shapes()
};

// Every shape under every guide kind (and the S band under its centre line).
std::vector<Case> all_cases() {
  std::vector<Case> out;
  const std::vector<Shape> all = shapes();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Shape& shape = all[i];
    for (const GuideKind& g : kGuides)
      out.push_back({std::string(shape.name) + " / " + g.name, shape.rings, g.make(shape.rings), i});
    for (const auto& g : shape.extra_guides)
      out.push_back({std::string(shape.name) + " / centre line as a 101-node polyline", shape.rings, g, i});
  }
  return out;
}

std::vector<Stitch> guided(const Case& c) {
  return stitches::fill::fill_region(c.rings, fine_parallel(), std::nullopt, std::nullopt, &c.guide, 7,
                                     FillRule::EvenOdd, {});
}

// Every case of the table sewn once, for the tests that look at it.
struct Sewn {
  std::string what;
  Rings rings;
  std::vector<Stitch> stitches;
  std::size_t shape;
};
const std::vector<Sewn>& sewn_cases() {
  static const std::vector<Sewn> sewn = [] {
    std::vector<Sewn> out;
    for (const Case& c : all_cases()) out.push_back({c.what, c.rings, guided(c), c.shape});
    return out;
  }();
  return sewn;
}

// On every guide: no needle off the shape (guides that end inside it or run
// out of it included), no stitch longer than the maximum, and no jump once
// the fill has begun.
TEST(GuidedQuality, RowsUnderEveryGuideStayInTheShapeAndLinkWithoutJumps) {
  for (const Sewn& c : sewn_cases()) {
    ASSERT_FALSE(c.stitches.empty()) << c.what;
    const FillFaults f = fill_faults(c.rings, FillRule::EvenOdd, c.stitches);
    EXPECT_EQ(f.outside, 0u) << c.what;
    EXPECT_LE(f.longest, 3.0f + 1e-3f) << c.what;
    EXPECT_EQ(f.later_jumps, 0u) << c.what;
  }
}

// Where a drawn guide turns, the rows on its inner side meet at the corner's
// bisector (or, where two corners lie close together, where their end
// segments meet) and those on its outer side run round it; where rows fold,
// the short pieces between a corner and the fold are kept and the point of
// a sharp fold is carried back along it: neighbouring rows neither cross nor
// leave a bare wedge between them, and no link crosses what is sewn.
TEST(GuidedQuality, RowsRoundTheCornersOfDrawnGuidesNeitherCrossNorLeaveWedges) {
  for (const Sewn& c : sewn_cases()) {
    ASSERT_FALSE(c.stitches.empty()) << c.what;
    const FillFaults f = fill_faults(c.rings, FillRule::EvenOdd, c.stitches);
    EXPECT_EQ(f.crossings, 0u) << c.what;
    EXPECT_EQ(f.bare, 0u) << c.what;
  }
}

// Where the rows break into blocks (a letter's arms, a star's points, the
// wave's crests along a rectangle's sides), the blocks are toured so that
// the needle travels to the next one under rows still to come, not along
// the outline beside rows already sewn: under every guide, no more thread
// lies on the outline than on the parallel fill's (as much on the letters,
// a little more on the star and the S band). Sewing one arm of the E outward first left the
// others to be reached along its sewn edges (half as much thread again), and
// so did a way into the rows to come that could not leave the end of the
// row just sewn because that row covers the cells beside it, and on the S
// band under the wave running past it, an arch's two legs toured as a
// branch sewn back to the cap where they meet.
TEST(GuidedQuality, TravelBetweenBlocksKeepsOffTheOutlineBesideSewnRows) {
  const std::vector<Shape> all = shapes();
  std::vector<float> parallel(all.size(), 0.0f);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!(all[i].outline_over_parallel > 0.0f)) continue;
    const auto st = stitches::fill::fill_region(all[i].rings, fine_parallel(), std::nullopt, std::nullopt, nullptr, 7,
                                                FillRule::EvenOdd, {});
    parallel[i] = shape_test::outline_thread(all[i].rings, stitches::edges::EdgeIndex::from_rings(all[i].rings, FillRule::EvenOdd), st);
  }
  for (const Sewn& c : sewn_cases()) {
    const float bound = all[c.shape].outline_over_parallel;
    if (!(bound > 0.0f)) continue;
    ASSERT_FALSE(c.stitches.empty()) << c.what;
    const float on = shape_test::outline_thread(c.rings, stitches::edges::EdgeIndex::from_rings(c.rings, FillRule::EvenOdd), c.stitches);
    EXPECT_LE(on, bound * parallel[c.shape]) << c.what << ": parallel " << parallel[c.shape];
  }
}

// A guide drawn with a sharp corner below the shape: the rows on its inner
// side fold along the corner's bisector into nested V's, whose points lie a
// spacing over the sine of half the corner's angle apart. Between the point
// of one V and the next the fabric stays bare unless the row is carried on
// along the fold.
TEST(GuidedQuality, RowsFoldedAtASharpCornerLeaveNoBareWedgeAlongTheFold) {
  for (const float half_deg : {8.0f, 12.0f, 16.0f}) {
    const float run = 30.0f * std::tan(half_deg * 3.14159265f / 180.0f);
    const Case c{"corner of half " + std::to_string(half_deg) + " degrees", {rect_ring(-5, 8, 5, 24)},
                 evenly_sampled({{-run, 30.0f}, {0.0f, 0.0f}, {run, 30.0f}}), 0};
    const auto st = guided(c);
    ASSERT_FALSE(st.empty()) << c.what;
    const FillFaults f = fill_faults(c.rings, FillRule::EvenOdd, st);
    EXPECT_EQ(f.bare, 0u) << c.what;
    EXPECT_EQ(f.crossings, 0u) << c.what;
    EXPECT_EQ(f.outside, 0u) << c.what;
    EXPECT_EQ(f.later_jumps, 0u) << c.what;
  }
}

// Rows of the parallel fill broken by the shape's notches and points are
// linked inside the shape: the fill jumps only to its first stitch. Circular
// and spiral rings travel only under rings still to come, else jump (see
// circular_travel_test.cpp); no needle of any of them leaves the shape.
TEST(GuidedQuality, RowFillsOnConnectedShapesJumpOnlyToTheirFirstStitch) {
  struct Connected {
    const char* name;
    Rings rings;
  };
  const Connected shapes[] = {
      {"star", {star_ring({15, 15}, 14, 6)}},
      {"S band", {s_band(kBandCentre, kBandRadius, 4.0f)}},
      {"comb", {comb_ring()}},
      {"letter E", {letter_e_ring()}},
  };
  const std::pair<const char*, FillAlgorithm> kinds[] = {
      {"parallel", fine_parallel()}, {"circular", fine_circular()}, {"spiral", fine_spiral()}};
  for (const Connected& shape : shapes) {
    for (const auto& [kind, algorithm] : kinds) {
      const std::string what = std::string(shape.name) + " / " + kind;
      const auto st = stitches::fill::fill_region(shape.rings, algorithm, std::nullopt, std::nullopt, nullptr, 7,
                                                  FillRule::EvenOdd, {});
      ASSERT_FALSE(st.empty()) << what;
      if (std::string(kind) == "parallel") {
        EXPECT_EQ(jump_count(st) - (st.front().jump ? 1 : 0), 0u) << what;
      }
      EXPECT_EQ(points_outside(shape.rings, FillRule::EvenOdd, st, 0.1f), 0u) << what;
    }
  }
}

}  // namespace guided_quality
