// Every fill kind over a table of shapes, measured as an embroiderer would
// look at the result: no sewn link lying over rows already sewn, no thread
// piled along the outline by circular and spiral fills, guided rows that
// cover letters and bent shapes without crossing, meanders that reach into
// narrow parts.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"
#include "support/shape_measure.h"

namespace {

using namespace fill_test;
using objects::FillAlgorithm;
using objects::FillRule;
using TableRings = std::vector<std::vector<Vec2>>;

enum TableTag : unsigned { kLetter = 1, kBand = 2, kConvex = 4 };

struct TableShape {
  const char* name;
  TableRings rings;
  unsigned tags;
};

std::vector<TableShape> table_shapes() {
  const std::vector<Vec2> letter_l{{2, 2}, {18, 2}, {18, 7}, {8, 7}, {8, 30}, {2, 30}};
  return {
      {"ring", {circle({32, 32}, 30, 240, false), circle({32, 32}, 12, 120, true)}, 0},
      {"rectangle with two holes", {rect_ring(0, 0, 60, 40), circle({15, 20}, 7, 96, true), circle({45, 20}, 7, 96, true)}, 0},
      {"letter E", {letter_e_ring()}, kLetter},
      {"letter L", {letter_l}, kLetter},
      {"comb", {comb_ring()}, 0},
      {"thin S band", {s_band({12, 20}, 8, 4)}, kBand},
      {"star", {star_ring({15, 15}, 14, 6)}, 0},
      {"5000-node blob", {blob({25, 25}, 5000)}, 0},
      {"rectangle", {rect_ring(0, 0, 50, 30)}, kConvex},
  };
}

// A guide bent as a third of a circle over the shape's box, its radius
// twice the box's size.
std::vector<Vec2> bent_guide(const TableRings& rings) {
  const RingBox b = ring_box(rings);
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  const float r = std::fmax(w, h) * 2.0f;
  const Vec2 c{0.5f * (b.x0 + b.x1), 0.5f * (b.y0 + b.y1) - r + 0.5f * h};
  std::vector<Vec2> g;
  for (int i = 0; i < 400; ++i) {
    const float a = 1.5707963f + (static_cast<float>(i) / 399.0f - 0.5f) * 2.0943951f;
    g.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return g;
}

struct TableKind {
  const char* name;
  FillAlgorithm algorithm;
  bool guided;
  float spacing;                      // the spacing the coverage is measured with
  std::optional<float> outline_at_most;  // thread on the outline, multiples of its length
  float letters_covered;              // least coverage on letters (0: not checked)
  float band_covered;                 // least coverage on the narrow band
  float convex_covered;               // least coverage on convex shapes
};

std::vector<TableKind> table_kinds() {
  const objects::style::Parallel parallel = fine_parallel();
  const objects::style::Circular circular = fine_circular();
  const objects::style::Spiral spiral = fine_spiral();
  objects::style::Meander meander;
  meander.spacing_mm = 1.0f;
  meander.stitch_mm = 0.5f;
  meander.wiggle = 0.0f;  // the plain maze: lanes exactly a spacing apart
  objects::style::Meander pantograph;  // a tile 10 mm long rising 2 mm in its middle
  pantograph.stitch_mm = 2.0f;
  pantograph.pattern = objects::MeanderPattern{
      "peak", {objects::PatternNode{{0, 0}}, objects::PatternNode{{5, 2}}, objects::PatternNode{{10, 0}}}, 2.5f, 0.0f,
      false};
  objects::style::Satin satin;
  satin.spacing_mm = 0.4f;
  satin.max_stitch_mm = 7.0f;
  return {
      {"parallel", parallel, false, 0.4f, std::nullopt, 0.0f, 0.0f, 0.0f},
      {"guided", parallel, true, 0.4f, std::nullopt, 0.97f, 0.0f, 0.97f},
      {"circular", circular, false, 0.4f, 1.0f, 0.0f, 0.0f, 0.0f},
      {"spiral", spiral, false, 0.4f, 1.0f, 0.0f, 0.0f, 0.0f},
      {"satin", satin, false, 0.4f, std::nullopt, 0.0f, 0.0f, 0.0f},
      {"meander", meander, false, 1.0f, std::nullopt, 0.0f, 0.75f, 0.85f},
      {"pantograph", pantograph, false, 2.5f, std::nullopt, 0.0f, 0.0f, 0.0f},
  };
}

TEST(FillTable, EveryKindOnEveryShape) {
  for (const TableShape& shape : table_shapes()) {
    const auto index = stitches::edges::EdgeIndex::from_rings(shape.rings, FillRule::EvenOdd);
    const std::vector<Vec2> guide = bent_guide(shape.rings);
    for (const TableKind& kind : table_kinds()) {
      const std::string what = std::string(shape.name) + " / " + kind.name;
      const auto st = stitches::fill::fill_region(shape.rings, kind.algorithm, std::nullopt, std::nullopt,
                                                  kind.guided ? &guide : nullptr, 7, FillRule::EvenOdd, {});
      ASSERT_FALSE(st.empty()) << what;
      // Sewn stitches only: where no way under rows still to come exists, a
      // link travels over sewn rows rather than jumping.
      const OverSewn over = sewn_over_sewn(st, 3, 0.2f, false);
      EXPECT_EQ(over.count, 0u) << what << ": longest " << over.longest << " mm";
      EXPECT_EQ(longer_than(st, 12.1f).sewn, 0u) << what;
      if (kind.outline_at_most) {
        EXPECT_LE(shape_test::outline_thread(shape.rings, index, st), *kind.outline_at_most) << what;
      }
      float least = 0.0f;
      if (shape.tags & kLetter) least = std::fmax(least, kind.letters_covered);
      if (shape.tags & kBand) least = std::fmax(least, kind.band_covered);
      if (shape.tags & kConvex) least = std::fmax(least, kind.convex_covered);
      if (kind.guided) least = std::fmax(least, kind.letters_covered);  // every guide here is bent
      if (least > 0.0f) {
        EXPECT_GE(coverage_within_half(shape.rings, FillRule::EvenOdd, st, kind.spacing), least) << what;
      }
    }
  }
}

}  // namespace

namespace {

// A guide that turns back on itself (a half circle of radius 8 mm, its ends
// running on as straight legs): rows farther inside the turn than its radius
// would fold over each other and cross the rows of the other leg. They are
// cut there, so no stitch lies across other rows, and the shape stays
// covered (less densely than under a gentle bend: round the outside of the
// turn the rows are longer than the guide, and their stitches with them).
TEST(FillTable, GuidedRowsNeverCrossRoundATightTurn) {
  const TableRings rect{rect_ring(0, 0, 50, 40)};
  std::vector<Vec2> turn;
  for (int i = 0; i < 400; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / 399.0f;
    turn.push_back({25.0f + 8.0f * std::cos(a), 14.0f + 8.0f * std::sin(a)});
  }
  objects::style::Parallel p;
  p.spacing_mm = 0.4f;
  p.stitch_mm = 3.0f;
  p.max_stitch_mm = 3.0f;
  const auto st = stitches::fill::fill_region(rect, p, std::nullopt, std::nullopt, &turn, 7, FillRule::EvenOdd, {});
  ASSERT_FALSE(st.empty());
  const OverSewn over = sewn_over_sewn(st, 3);
  EXPECT_EQ(over.count, 0u) << "longest " << over.longest << ", most crossings " << over.most_crossings;
  EXPECT_GE(coverage_within_half(rect, FillRule::EvenOdd, st, 0.4f), 0.85f);
}

// The large rectangle of a real design: circular and spiral rows clipped by
// its straight edges are joined by short turns or jumps, never by links
// running along the edge pass after pass.
TEST(FillTable, RadialFillsLeaveTheOutlineOfALargeRectangleBare) {
  const TableRings rect{rect_ring(0, 0, 300, 200)};
  const auto index = stitches::edges::EdgeIndex::from_rings(rect, FillRule::EvenOdd);
  objects::style::Circular circular;
  circular.spacing_mm = 0.4f;
  circular.stitch_mm = 3.0f;
  objects::style::Spiral spiral;
  spiral.spacing_mm = 0.4f;
  spiral.stitch_mm = 3.0f;
  for (const FillAlgorithm& algorithm : {FillAlgorithm(circular), FillAlgorithm(spiral)}) {
    const auto st = stitches::fill::fill_region(rect, algorithm, std::nullopt, std::nullopt, nullptr, 7,
                                                FillRule::EvenOdd, {});
    ASSERT_FALSE(st.empty());
    EXPECT_LE(shape_test::outline_thread(rect, index, st), 1.0f) << algorithm.index();
    EXPECT_EQ(longer_than(st, 12.1f).sewn, 0u) << algorithm.index();
  }
}

}  // namespace

namespace {

// Under a guide that bends one way and then the other, rows far from the
// guide would fold over each other inside every bend. They are cut where
// they meet, so no sewn stitch crosses another; the pieces a row breaks
// into are joined along the outline where rows are still to come, so the
// guided fill jumps no more often than straight rows do on the same shape.
TEST(FillTable, GuidedRowsUnderAWaveNeitherCrossNorJumpMoreThanStraightRows) {
  const std::vector<std::pair<const char*, TableRings>> shapes{
      {"letter E", {letter_e_ring()}},
      {"letter C", {letter_c_ring()}},
      {"star", {star_ring({15, 15}, 14, 6)}},
      {"rectangle 100 x 60", {rect_ring(0, 0, 100, 60)}},
  };
  for (const auto& [name, rings] : shapes) {
    const std::vector<Vec2> guide = wave_guide(rings);
    const auto guided =
        stitches::fill::fill_region(rings, fine_parallel(), std::nullopt, std::nullopt, &guide, 7, FillRule::EvenOdd, {});
    const auto straight =
        stitches::fill::fill_region(rings, fine_parallel(), std::nullopt, std::nullopt, nullptr, 7, FillRule::EvenOdd, {});
    ASSERT_FALSE(guided.empty()) << name;
    const OverSewn over = sewn_over_sewn(guided, 1);
    EXPECT_EQ(over.count, 0u) << name << ": longest " << over.longest << " mm, most crossings " << over.most_crossings;
    EXPECT_GE(coverage_within_half(rings, FillRule::EvenOdd, guided, 0.4f), 0.97f) << name;
    const JumpMeasure j = jumps(guided);
    EXPECT_LE(j.count, jumps(straight).count) << name << ": " << j.total_mm << " mm of jumps";
    EXPECT_EQ(longer_than(guided, 12.1f).sewn, 0u) << name;
  }
}

// The default meander (2.5 mm lanes, wiggle 0.5) reaches the edge of convex
// shapes as the plain maze does, and leaves no hole in the body of any
// shape: every point more than a lane's width inside lies within a lane's
// width of the line.
TEST(FillTable, DefaultMeanderReachesEdgesAndLeavesNoHoles) {
  struct Case {
    const char* name;
    TableRings rings;
    bool convex;
  };
  const Case cases[] = {
      {"disc r 30", {circle({30, 30}, 30, 240, false)}, true},
      {"hexagon r 40", {regular_ring({40, 40}, 40, 6)}, true},
      {"rectangle 50 x 30", {rect_ring(0, 0, 50, 30)}, true},
      {"star", {star_ring({15, 15}, 14, 6)}, false},
  };
  const objects::style::Meander defaults;
  for (const Case& c : cases) {
    const auto st =
        stitches::fill::fill_region(c.rings, defaults, std::nullopt, std::nullopt, nullptr, 7, FillRule::EvenOdd, {});
    ASSERT_FALSE(st.empty()) << c.name;
    if (c.convex) {
      EXPECT_GE(coverage_within_half(c.rings, FillRule::EvenOdd, st, 2.5f), 0.85f) << c.name;
    }
    EXPECT_EQ(bare_inside(c.rings, FillRule::EvenOdd, st, 2.5f, 2.5f), 0u) << c.name;
  }
}

}  // namespace
