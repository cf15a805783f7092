// The meander fill: its loops over the cell grid, resampling and the point
// grid, joining the loops, quality on real shapes and hostile settings.

#include <gtest/gtest.h>

#include <cmath>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/meander.h"
#include "algo/stitches/fill/region.h"
#include "support/bare_patch.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"
#include "support/shape_measure.h"
#include "support/travel_measure.h"

namespace {

using namespace fill_test;
using objects::FillRule;
using stitches::edges::EdgeIndex;
using stitches::fill::meander::meander_fill;
using stitches::fill::meander::meander_loops;
using stitches::fill::meander::MeanderSettings;
using stitches::fill::meander::PointGrid;
using stitches::fill::meander::resample_closed;
using Rings = std::vector<std::vector<Vec2>>;

MeanderSettings meander(float spacing, float stitch, float wiggle, std::uint32_t seed = 7) {
  MeanderSettings s;
  s.spacing_mm = spacing;
  s.stitch_mm = stitch;
  s.wiggle = wiggle;
  s.seed = seed;
  return s;
}

bool segments_cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  auto orient = [](Vec2 p, Vec2 q, Vec2 r) { return (r.y - p.y) * (q.x - p.x) - (r.x - p.x) * (q.y - p.y); };
  return orient(c, d, b) * orient(c, d, a) < 0.0f && orient(a, b, d) * orient(a, b, c) < 0.0f;
}

// A closed loop that never crosses itself (brute force).
bool simple_loop(const std::vector<Vec2>& r) {
  const std::size_t n = r.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j + 1 == n) continue;
      if (segments_cross(r[i], r[(i + 1) % n], r[j], r[(j + 1) % n])) return false;
    }
  return true;
}

TEST(MeanderFill, ResampleClosedWalksThePerimeterAndDropsThePartialStep) {
  const std::vector<Vec2> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  struct Case {
    float step;
    std::vector<Vec2> want;
  };
  const Case cases[] = {
      {3.0f, {{0, 0}, {3, 0}, {4, 2}, {3, 4}, {0, 4}, {0, 1}}},
      {8.0f, {{0, 0}, {4, 4}}},
      {16.0f, {{0, 0}}},
  };
  for (const Case& c : cases) {
    const auto got = resample_closed(square, c.step);
    ASSERT_EQ(got.size(), c.want.size()) << c.step;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.want[i].x, 1e-5f) << c.step << " " << i;
      EXPECT_NEAR(got[i].y, c.want[i].y, 1e-5f) << c.step << " " << i;
    }
  }
  EXPECT_EQ(resample_closed(square, 1.0f).size(), 16u);
  EXPECT_TRUE(resample_closed({}, 1.0f).empty());
}

TEST(MeanderFill, PointGridGroupsPointsByCellInAscendingOrder) {
  const std::vector<Vec2> pts{{0, 0}, {2.5f, 0.5f}, {0.5f, 0.2f}, {2.9f, 2.9f}, {1.2f, 0}};
  const PointGrid g = PointGrid::build(pts, 1.0f);
  EXPECT_EQ(g.columns, 3u);  // floor(2.9 / 1) + 1
  EXPECT_EQ(g.rows, 3u);
  EXPECT_EQ(g.origin, Vec2(0, 0));
  ASSERT_EQ(g.cell_starts.size(), 10u);
  const std::vector<std::uint32_t> cell0(g.index.begin() + g.cell_starts[0], g.index.begin() + g.cell_starts[1]);
  EXPECT_EQ(cell0, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(g.cell_starts[2] - g.cell_starts[1], 1u);  // (1.2, 0)
  EXPECT_EQ(g.cell_starts[3] - g.cell_starts[2], 1u);  // (2.5, 0.5)
  EXPECT_EQ(g.cell_starts[9] - g.cell_starts[8], 1u);  // (2.9, 2.9) in the last cell
  const PointGrid empty = PointGrid::build({}, 1.0f);
  EXPECT_EQ(empty.columns * empty.rows, 1u);
}

TEST(MeanderFill, SquareGivesOneLoopWithLanesASpacingApart) {
  // 10 x 10 mm with spacing 1: the lane along the outline half a spacing
  // inside it and the maze of 2 mm cells within, joined into one loop that
  // never crosses itself and leaves no point more than half a spacing from
  // the line.
  const Rings square{rect_ring(0, 0, 10, 10)};
  const auto index = EdgeIndex::from_rings(square, FillRule::EvenOdd);
  const auto loops = meander_loops(square, index, meander(1, 2, 0));
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_TRUE(simple_loop(loops[0]));
  std::vector<Stitch> line;
  for (Vec2 p : loops[0]) line.push_back({p.x, p.y, false, false, false});
  line.push_back(line.front());
  EXPECT_LE(largest_bare_patch(square, FillRule::EvenOdd, line, 0.5f, 0.1f, 0.05f), 0.6f);
  // Without wiggle the straight stretches lie on the half-cell centre lines.
  std::size_t on_lines = 0;
  for (Vec2 p : loops[0]) {
    const bool x_line = std::fabs(p.x - std::floor(p.x) - 0.5f) < 1e-4f;
    const bool y_line = std::fabs(p.y - std::floor(p.y) - 0.5f) < 1e-4f;
    on_lines += (x_line || y_line) ? 1 : 0;
  }
  EXPECT_GE(on_lines, loops[0].size() / 3);
}

TEST(MeanderFill, SeedChangesTheMazeAndTheSameSeedRepeatsIt) {
  const Rings square{rect_ring(0, 0, 30, 30)};
  const auto a = meander_fill(square, FillRule::EvenOdd, meander(1.5f, 2, 0.5f, 1));
  const auto b = meander_fill(square, FillRule::EvenOdd, meander(1.5f, 2, 0.5f, 1));
  const auto c = meander_fill(square, FillRule::EvenOdd, meander(1.5f, 2, 0.5f, 2));
  EXPECT_TRUE(same_bits(a, b));
  EXPECT_FALSE(same_bits(a, c));
}

TEST(MeanderFill, LoopsStayApartAndNeverCrossThemselves) {
  for (float wiggle : {0.0f, 0.5f, 1.0f}) {
    const Rings rings{circle({15, 15}, 12, 192, false), circle({15, 15}, 5, 96, true)};
    const auto index = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
    for (const auto& loop : meander_loops(rings, index, meander(1.5f, 2, wiggle))) {
      EXPECT_TRUE(simple_loop(loop)) << wiggle;
    }
  }
}

TEST(MeanderFill, SeparatePartsGiveALoopEachJoinedByAJump) {
  struct Case {
    const char* what;
    Rings rings;
    std::size_t loops;
  };
  const Case cases[] = {
      {"far apart", {rect_ring(0, 0, 10, 10), rect_ring(30, 0, 40, 10)}, 2},
      // Two squares joined along the bottom by a strip no cell fits in: the
      // loops of the two are joined through the strip into one line.
      {"joined by a strip", {{{0, 0}, {20, 0}, {20, 10}, {10.2f, 10}, {10.2f, 1}, {10, 1}, {10, 10}, {0, 10}}}, 1},
  };
  for (const Case& c : cases) {
    const auto index = EdgeIndex::from_rings(c.rings, FillRule::EvenOdd);
    ASSERT_EQ(meander_loops(c.rings, index, meander(1, 2, 0)).size(), c.loops) << c.what;
    const auto st = meander_fill(c.rings, FillRule::EvenOdd, meander(1, 2, 0));
    ASSERT_FALSE(st.empty());
    EXPECT_FALSE(st[0].jump) << c.what;
    EXPECT_EQ(jump_count(st), c.loops - 1) << c.what;
    std::size_t travel = 0;
    for (const Stitch& s : st) travel += s.travel ? 1 : 0;
    EXPECT_EQ(travel, 0u) << c.what;
  }
}

TEST(MeanderFill, EachLoopBeginsAtThePointNearestToWhereTheLastEnded) {
  // Thirty separate squares at uneven places: thirty loops, each entered by
  // a jump at the nearest point of the loops left.
  Rings squares;
  for (int i = 0; i < 30; ++i) {
    const float x = static_cast<float>(i % 6) * 7.0f + static_cast<float>((i * 37) % 11) * 0.13f;
    const float y = static_cast<float>(i / 6) * 7.0f + static_cast<float>((i * 53) % 7) * 0.21f;
    squares.push_back(rect_ring(x, y, x + 4.0f, y + 4.0f));
  }
  const MeanderSettings s = meander(0.5f, 1.0f, 0.0f);
  const auto index = EdgeIndex::from_rings(squares, FillRule::EvenOdd);
  auto left = meander_loops(squares, index, s);
  ASSERT_EQ(left.size(), 30u);
  const auto st = meander_fill(squares, FillRule::EvenOdd, s);
  ASSERT_EQ(jump_count(st), 29u);
  auto owner = [&](Vec2 p) {
    for (std::size_t i = 0; i < left.size(); ++i)
      for (Vec2 q : left[i])
        if (q == p) return i;
    return left.size();
  };
  left.erase(left.begin() + static_cast<std::ptrdiff_t>(owner(pos(st[0]))));
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (!st[i].jump) continue;
    const Vec2 a = pos(st[i - 1]);
    float best = INFINITY;
    for (const auto& loop : left)
      for (Vec2 q : loop) best = std::fmin(best, (q.y - a.y) * (q.y - a.y) + (q.x - a.x) * (q.x - a.x));
    const Vec2 b = pos(st[i]);
    EXPECT_EQ((b.y - a.y) * (b.y - a.y) + (b.x - a.x) * (b.x - a.x), best) << i;
    const std::size_t k = owner(b);
    ASSERT_LT(k, left.size()) << i;
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
  }
  EXPECT_TRUE(left.empty());
}

TEST(MeanderFill, LoopsAreSewnEvenlyAndClosed) {
  struct Case {
    float stitch;
    float want;  // longest stitch at most
  };
  const Case cases[] = {{2.0f, 2.0f}, {0.0f, 0.1f}, {NAN, 0.1f}};
  for (const Case& c : cases) {
    const Rings square{rect_ring(0, 0, 10, 10)};
    const auto st = meander_fill(square, FillRule::EvenOdd, meander(1, c.stitch, 0));
    ASSERT_GT(st.size(), 2u);
    EXPECT_EQ(pos(st.front()), pos(st.back()));  // the loop's closing stitch is its first
    EXPECT_LE(longest_sewn(st), c.want + 1e-3f);
  }
}

TEST(MeanderFill, InsetLargerThanTheShapeGivesNothing) {
  MeanderSettings s = meander(1, 2, 0.5f);
  s.inset = 6.0f;
  EXPECT_TRUE(meander_fill({rect_ring(0, 0, 10, 10)}, FillRule::EvenOdd, s).empty());
  s.inset = 1.0f;
  const Rings square{rect_ring(0, 0, 10, 10)};
  const auto st = meander_fill(square, FillRule::EvenOdd, s);
  ASSERT_FALSE(st.empty());
  for (const Stitch& p : st) {
    EXPECT_GE(std::fmin(std::fmin(p.x, 10 - p.x), std::fmin(p.y, 10 - p.y)), 0.5f) << p.x << ", " << p.y;
  }
}

TEST(MeanderFill, DispatchedWithoutAPattern) {
  objects::FillAlgorithm::Meander m;
  m.spacing_mm = 1.0f;
  m.stitch_mm = 2.0f;
  m.wiggle = 0.3f;
  m.angle_deg = 40.0f;  // not read without a pattern
  const Rings square{rect_ring(0, 0, 10, 10)};
  const auto st = stitches::fill::fill_region(square, objects::FillAlgorithm{m}, std::nullopt, Vec2{3, 3}, nullptr,
                                              9, FillRule::EvenOdd, {Vec2{1, 1}, Vec2{2, 2}});
  EXPECT_TRUE(same_bits(st, meander_fill(square, FillRule::EvenOdd, meander(1, 2, 0.3f, 9))));
}

TEST(MeanderFill, QualityOnShapes) {
  for (const TestShape& shape : test_shapes()) {
    const auto st = meander_fill(shape.rings, FillRule::EvenOdd, meander(1.0f, 2, 0.5f));
    // Lanes lie a spacing apart; within a spacing of the line means covered.
    // Cells that do not fit whole leave a margin along the outline.
    // Lanes lie a spacing apart, and cells that do not fit whole leave a
    // margin of up to a cell along the outline: within two spacings of the
    // line counts as covered.
    const auto q = measure(shape.rings, FillRule::EvenOdd, st, 2.0f, shape.width, shape.height, shape.raster);
    EXPECT_GE(q.covered, 0.95f) << shape.name;
    // Positions along a loop of tens of metres carry single-precision error.
    EXPECT_LE(q.longest, 2.0f + 0.01f) << shape.name;
    EXPECT_EQ(points_outside(shape.rings, FillRule::EvenOdd, st, 0.3f), 0u) << shape.name;
  }
}

TEST(MeanderFill, HostileValuesEndQuicklyWithFiniteStitches) {
  const Rings square{rect_ring(0, 0, 20, 20)};
  struct Case {
    const char* what;
    Rings rings;
    MeanderSettings s;
  };
  const Case cases[] = {
      {"zero spacing", square, meander(0, 2, 0.5f)},
      {"negative spacing", square, meander(-4, 2, 0.5f)},
      {"NaN spacing", square, meander(NAN, 2, 0.5f)},
      {"NaN wiggle", square, meander(1, 2, NAN)},
      {"wiggle past one", square, meander(1, 2, 50.0f)},
      {"huge stitch", square, meander(1, 1e30f, 0.5f)},
      {"huge shape", {rect_ring(-1e30f, -1e30f, 1e30f, 1e30f)}, meander(1, 2, 0.5f)},
      {"very large shape", {rect_ring(0, 0, 1e6f, 1e6f)}, meander(1, 2, 1)},
      {"sliver", {rect_ring(0, 0, 1e9f, 1e-3f)}, meander(1, 2, 1)},
      {"NaN point", {{{0, 0}, {NAN, 0}, {10, 10}, {0, 10}}}, meander(1, 2, 0.5f)},
      {"no area", {{{0, 0}, {10, 0}, {20, 0}}}, meander(1, 2, 0.5f)},
  };
  for (const Case& c : cases) {
    const auto st = meander_fill(c.rings, FillRule::EvenOdd, c.s);
    EXPECT_TRUE(all_finite(st)) << c.what;
    EXPECT_LE(st.size(), stitches::fill::parallel::kMaxStitches + 20000) << c.what;
  }
}

TEST(MeanderFill, LinksBetweenLoopsTravelInsideOneConnectedPart) {
  // Shapes narrower than a cell in places, where the maze parts into many
  // loops: they are joined into one line without a jump, and no needle goes
  // down in a comb's slots or outside the band's bends.
  struct Case {
    const char* what;
    Rings rings;
    MeanderSettings s;
  };
  const Case cases[] = {
      {"S band 90 x 4 mm", {s_band({15, 25}, 9.55f, 4)}, meander(2.5f, 1.5f, 0.5f)},
      {"S band 90 x 4 mm, fine maze", {s_band({15, 25}, 9.55f, 4)}, meander(1.0f, 0.5f, 0.0f)},
      {"comb", {comb_ring()}, meander(2.5f, 1.5f, 0.5f)},
      {"comb, fine maze", {comb_ring()}, meander(1.0f, 0.5f, 0.0f)},
  };
  for (const Case& c : cases) {
    const auto st = meander_fill(c.rings, FillRule::EvenOdd, c.s);
    ASSERT_FALSE(st.empty()) << c.what;
    const JumpMeasure j = jumps(st);
    EXPECT_EQ(j.count, 0u) << c.what << ": " << j.total_mm << " mm";
    EXPECT_EQ(points_outside(c.rings, FillRule::EvenOdd, st, 0.01f), 0u) << c.what;
  }
}

// The line covers the region up to its tips, narrow parts and curved
// edges: the largest patch that no lane comes within half a spacing of, at
// the usual 2.5 mm lanes. Where the line used to leave more (star, donut,
// blob, bowed ring, large rectangle) the patch stays under 25 mm²; on the
// comb, E and S band it stays under what it was (32.0, 20.2 and 5.5 mm²
// then); parts narrower than a spacing are sewn too. The raster is fine
// enough to see a stripe a tenth of a millimetre wide where two lanes drift
// apart (a coarser one breaks such a stripe into pieces and misses it).
TEST(MeanderFill, LanesReachTipsNarrowPartsAndEdges) {
  struct Case {
    const char* what;
    Rings rings;
    float raster;
    float most;  // mm²
  };
  const Case cases[] = {
      {"star", {star_ring({15, 15}, 14, 6)}, 0.1f, 25.0f},
      {"donut", {circle({15, 15}, 12, 192, false), circle({15, 15}, 5, 96, true)}, 0.1f, 25.0f},
      {"5000-node blob", {blob({25, 25}, 5000)}, 0.1f, 25.0f},
      {"bowed ring with a hole", {bowed_ring({40, 40}, 35, 2000, 0.3f, 6), circle({40, 40}, 12, 96, true)}, 0.1f,
       25.0f},
      {"rectangle 300 x 200", {rect_ring(0, 0, 300, 200)}, 0.1f, 25.0f},
      {"comb", {comb_ring()}, 0.1f, 32.0f},
      {"letter E", {letter_e_ring()}, 0.1f, 20.2f},
      {"S band 90 x 4 mm", {s_band({15, 25}, 9.55f, 4)}, 0.1f, 5.5f},
      // Parts narrower than a spacing: one loop round their middle.
      {"bar 20 x 2 mm", {rect_ring(0, 0, 20, 2)}, 0.1f, 1.0f},
      {"ring 1.8 mm wide", {circle({10, 10}, 8, 96, false), circle({10, 10}, 6.2f, 96, true)}, 0.1f, 1.0f},
  };
  for (const Case& c : cases) {
    const auto st = meander_fill(c.rings, FillRule::EvenOdd, meander(2.5f, 1.5f, 0.5f));
    ASSERT_FALSE(st.empty()) << c.what;
    EXPECT_LE(largest_bare_patch(c.rings, FillRule::EvenOdd, st, 1.25f, 0.4f, c.raster), c.most) << c.what;
  }
}

// One line per connected part: the loops of a part are joined, and a link
// between loops runs only where no loop is sewn yet, else the next loop
// starts with a jump. No travel lies on sewn loops or crosses them.
TEST(MeanderFill, LinksNeverLieOnSewnLoops) {
  struct Case {
    const char* what;
    Rings rings;
    MeanderSettings s;
    std::size_t jumps;
  };
  const Case cases[] = {
      {"S band 90 x 4 mm", {s_band({15, 25}, 9.55f, 4)}, meander(2.5f, 1.5f, 0.5f), 0},
      {"S band, fine maze", {s_band({15, 25}, 9.55f, 4)}, meander(1.0f, 0.5f, 0.0f), 0},
      {"comb", {comb_ring()}, meander(2.5f, 1.5f, 0.5f), 0},
      {"letter E", {letter_e_ring()}, meander(2.5f, 1.5f, 1.0f), 0},
      {"three squares", {rect_ring(0, 0, 10, 10), rect_ring(12, 0, 22, 10), rect_ring(0, 12, 10, 22)},
       meander(2.5f, 1.5f, 0.5f), 2},
  };
  for (const Case& c : cases) {
    const auto st = meander_fill(c.rings, FillRule::EvenOdd, c.s);
    ASSERT_FALSE(st.empty()) << c.what;
    const TravelMeasure t = measure_travel(c.rings, FillRule::EvenOdd, st, c.s.spacing_mm, 0.0f);
    EXPECT_EQ(t.exposed_mm, 0.0f) << c.what << " near " << t.worst.x << ", " << t.worst.y;
    EXPECT_EQ(t.crossing, 0u) << c.what;
    EXPECT_EQ(t.later_jumps, c.jumps) << c.what;
  }
}

// Small irregular shapes, some with holes or a second island, filled at 6
// to 7 mm lanes: no stitch of the fill (loops, joints, links) strays more
// than 0.3 mm outside the region, sampled along each stitch; an island is
// reached by a jump.
TEST(MeanderFill, WideLanesStayInsideSmallIrregularShapes) {
  std::uint32_t state = 12345;
  auto rnd = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  auto blotch = [&](Vec2 c, float r, int n, bool clockwise) {
    std::vector<Vec2> ring;
    for (int i = 0; i < n; ++i) {
      const float a = 6.2831853f * (static_cast<float>(i) + 0.6f * rnd()) / static_cast<float>(n);
      const float rr = r * (0.45f + 0.55f * rnd());
      ring.push_back({c.x + rr * std::cos(clockwise ? -a : a), c.y + rr * std::sin(clockwise ? -a : a)});
    }
    return ring;
  };
  for (int k = 0; k < 24; ++k) {
    Rings rings{blotch({15, 15}, 8.0f + 6.0f * rnd(), 6 + k % 9, false)};
    if (k % 3 == 0) rings.push_back(blotch({15, 15}, 3.0f, 5 + k % 4, true));
    if (k % 4 == 1) rings.push_back(blotch({42, 15}, 9.0f, 7 + k % 5, false));
    const FillRule rule = k % 2 == 0 ? FillRule::EvenOdd : FillRule::NonZero;
    const MeanderSettings s = meander(6.0f + 0.5f * static_cast<float>(k % 3), 1.5f + static_cast<float>(k % 4), 0.5f,
                                      static_cast<std::uint32_t>(k));
    const auto st = meander_fill(rings, rule, s);
    const auto index = EdgeIndex::from_rings(rings, rule);
    float worst = 0.0f;
    for (std::size_t i = 1; i < st.size(); ++i) {
      if (!st[i].jump) worst = std::fmax(worst, shape_test::outside_by(index, pos(st[i - 1]), pos(st[i])));
    }
    EXPECT_LE(worst, 0.3f) << "shape " << k;
  }
}

// Irregular connected shapes, some with a hole, at 1.5 to 3 mm lanes and
// every wiggle: each is sewn as one line, with no jump after the first
// stitch and no travel on the loops sewn.
TEST(MeanderFill, ConnectedIrregularShapesAreSewnAsOneLine) {
  std::uint32_t state = 999;
  auto rnd = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  auto blotch = [&](Vec2 c, float r, int n, bool clockwise) {
    std::vector<Vec2> ring;
    for (int i = 0; i < n; ++i) {
      const float a = 6.2831853f * (static_cast<float>(i) + 0.6f * rnd()) / static_cast<float>(n);
      const float rr = r * (0.45f + 0.55f * rnd());
      ring.push_back({c.x + rr * std::cos(clockwise ? -a : a), c.y + rr * std::sin(clockwise ? -a : a)});
    }
    return ring;
  };
  for (int k = 0; k < 30; ++k) {
    Rings rings{blotch({30, 30}, 15.0f + 15.0f * rnd(), 8 + k % 30, false)};
    if (k % 3 == 0) rings.push_back(blotch({30, 30}, 5.0f, 6 + k % 7, true));
    const FillRule rule = k % 2 == 0 ? FillRule::EvenOdd : FillRule::NonZero;
    const MeanderSettings s = meander(1.5f + 0.5f * static_cast<float>(k % 4), 1.5f, 0.5f * static_cast<float>(k % 3),
                                      static_cast<std::uint32_t>(k));
    const auto st = meander_fill(rings, rule, s);
    ASSERT_FALSE(st.empty()) << "shape " << k;
    const TravelMeasure t = measure_travel(rings, rule, st, s.spacing_mm, 0.0f);
    EXPECT_EQ(t.later_jumps, 0u) << "shape " << k;
    EXPECT_EQ(t.exposed_mm, 0.0f) << "shape " << k;
  }
}

}  // namespace
