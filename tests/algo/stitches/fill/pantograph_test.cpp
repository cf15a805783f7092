// The pantograph fill: flattening of the tile's node path, rows of tiles
// with shift and mirroring, the connections between arcs, quality on real
// shapes and hostile settings.

#include <gtest/gtest.h>

#include <cmath>

#include "algo/stitches/fill/pantograph.h"
#include "algo/stitches/fill/region.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"

namespace {

using namespace fill_test;
using objects::FillRule;
using objects::MeanderPattern;
using objects::PatternNode;
using stitches::flatten_nodes;
using stitches::fill::pantograph::pantograph_fill;
using stitches::fill::pantograph::PantographSettings;
using Rings = std::vector<std::vector<Vec2>>;

// A tile 10 mm long rising to a peak 2 mm high in its middle.
MeanderPattern peak(float pitch = 2.5f, float shift = 0.0f, bool flip = false) {
  MeanderPattern p;
  p.name = "peak";
  p.nodes = {PatternNode{{0, 0}}, PatternNode{{5, 2}}, PatternNode{{10, 0}}};
  p.row_pitch_mm = pitch;
  p.row_shift = shift;
  p.flip_alternate = flip;
  return p;
}

PantographSettings panto(float stitch = 2.0f, float max_link = 25.0f) {
  PantographSettings s;
  s.stitch_mm = stitch;
  s.max_link_mm = max_link;
  return s;
}

TEST(FlattenNodes, CubicPiecesRelativeToTheFirstNode) {
  struct Case {
    const char* what;
    std::vector<PatternNode> nodes;
    float scale, step;
    std::vector<Vec2> want;  // empty want with count: only the count is checked
    std::size_t count;
  };
  const PatternNode a{{1, 1}}, b{{4, 1}};
  PatternNode c{{0, 0}}, d{{3, 0}};
  c.h_out = Vec2{0, 3};
  d.h_in = Vec2{3, 3};
  // A loop out of one point and back: its handles make it a curve.
  PatternNode loop_in{{0, 0}};
  loop_in.h_in = Vec2{3, 3};
  // A handle left on its own node draws nothing out.
  PatternNode a_held = a;
  a_held.h_out = a.p;
  const Case cases[] = {
      {"no nodes", {}, 1, 1, {}, 0},
      {"one node", {a}, 1, 1, {{0, 0}}, 1},
      {"straight, no handles", {a, b}, 1, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 4},
      {"scaled", {a, b}, 2, 2, {{0, 0}, {2, 0}, {4, 0}, {6, 0}}, 4},
      {"step below 0.01 acts as 0.01", {a, b}, 1, 0, {}, 301},
      {"handles: the midpoint of the arch", {c, d}, 1, 2.25f, {{0, 0}, {0.46875f, 1.6875f}, {1.5f, 2.25f},
                                                              {2.53125f, 1.6875f}, {3, 0}}, 5},
      {"repeats of a node add no point", {a, a, a_held, a, b, b}, 1, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 4},
      {"a repeat before a handle keeps the curve", {PatternNode{{0, 0}}, c, d}, 1, 2.25f,
       {{0, 0}, {0.46875f, 1.6875f}, {1.5f, 2.25f}, {2.53125f, 1.6875f}, {3, 0}}, 5},
      // Control polygon 3 + 3 + 4.24 mm long: five pieces of at most 2.25.
      {"a loop drawn out of one point stays", {c, loop_in}, 1, 2.25f, {}, 6},
  };
  for (const Case& k : cases) {
    const auto got = flatten_nodes(k.nodes, k.scale, k.step);
    ASSERT_EQ(got.size(), k.count) << k.what;
    for (std::size_t i = 0; i < k.want.size(); ++i) {
      EXPECT_NEAR(got[i].x, k.want[i].x, 1e-5f) << k.what << " " << i;
      EXPECT_NEAR(got[i].y, k.want[i].y, 1e-5f) << k.what << " " << i;
    }
  }
}

TEST(PantographFill, RepeatedNodesSewTheTileWithoutThem) {
  // Thousands of copies of one node (a tile file that repeats its first
  // node) sew exactly what the tile sews without them.
  const Rings rect{rect_ring(0.3f, 0.3f, 40.3f, 30.3f)};
  struct Case {
    const char* what;
    std::size_t at;  // the node repeated
    std::size_t copies;
  };
  const Case cases[] = {{"first node", 0, 3000}, {"middle node", 1, 500}, {"last node", 2, 50}};
  const auto plain = pantograph_fill(rect, FillRule::EvenOdd, peak(), panto());
  ASSERT_FALSE(plain.empty());
  for (const Case& c : cases) {
    MeanderPattern repeated = peak();
    repeated.nodes.insert(repeated.nodes.begin() + static_cast<std::ptrdiff_t>(c.at), c.copies,
                          repeated.nodes[c.at]);
    EXPECT_EQ(pantograph_fill(rect, FillRule::EvenOdd, repeated, panto()), plain) << c.what;
  }
}

TEST(PantographFill, UnusablePatternsGiveNothing) {
  const Rings rect{rect_ring(0, 0, 40, 20)};
  MeanderPattern one = peak();
  one.nodes.resize(1);
  MeanderPattern short_span = peak();
  short_span.nodes = {PatternNode{{0, 0}}, PatternNode{{0.9f, 1}}};
  MeanderPattern just_one = peak();
  just_one.nodes = {PatternNode{{0, 0}}, PatternNode{{1, 0}}};
  EXPECT_TRUE(pantograph_fill(rect, FillRule::EvenOdd, one, panto()).empty());
  EXPECT_TRUE(pantograph_fill(rect, FillRule::EvenOdd, short_span, panto()).empty());
  EXPECT_FALSE(pantograph_fill(rect, FillRule::EvenOdd, just_one, panto()).empty());
  EXPECT_TRUE(pantograph_fill({{{0, 0}, {10, 0}, {20, 0}}}, FillRule::EvenOdd, peak(), panto()).empty());
}

// Stitch positions that are not travel, with y in [lo, hi] modulo 5.
std::size_t sewn_in_band(const std::vector<Stitch>& st, float lo, float hi) {
  std::size_t n = 0;
  for (const Stitch& s : st) {
    if (s.travel) continue;
    const float m = std::fmod(s.y + 100.0f, 5.0f);
    n += (m > lo && m < hi) ? 1 : 0;
  }
  return n;
}

TEST(PantographFill, RowsStackAtThePitchAndOddRowsMirrorWhenAsked) {
  // Rows at y = 2.5 r. Upright, a row covers [2.5 r, 2.5 r + 2], so nothing
  // is sewn at 2.0 .. 2.5 (mod 5). Mirrored, odd rows cover [2.5 r - 2, 2.5 r]:
  // nothing at 2.5 .. 5.0 (mod 5) but for the rows' crossing points.
  const Rings rect{rect_ring(0.3f, 0.3f, 40.3f, 30.3f)};
  const auto upright = pantograph_fill(rect, FillRule::EvenOdd, peak(), panto());
  const auto mirrored = pantograph_fill(rect, FillRule::EvenOdd, peak(2.5f, 0, true), panto());
  ASSERT_FALSE(upright.empty());
  ASSERT_FALSE(mirrored.empty());
  EXPECT_EQ(sewn_in_band(upright, 2.01f, 2.49f), 0u);
  EXPECT_GT(sewn_in_band(upright, 2.6f, 4.4f), 20u);
  EXPECT_EQ(sewn_in_band(mirrored, 2.6f, 4.9f), 0u);
  EXPECT_GT(sewn_in_band(mirrored, 0.6f, 2.4f), 20u);
}

TEST(PantographFill, RowShiftMovesTheTilesOfEveryOtherRow) {
  // The peaks of row r lie at y = 2.5 r + 2, x = 5 + 10 k + (r x shift mod 1) x 10.
  const Rings rect{rect_ring(0.3f, 0.3f, 40.3f, 30.3f)};
  struct Case {
    float shift;
    float row1, row2;  // peak x modulo 10 in rows 1 and 2
  };
  const Case cases[] = {{0.0f, 5.0f, 5.0f}, {0.5f, 0.0f, 5.0f}, {0.25f, 7.5f, 0.0f}};
  for (const Case& c : cases) {
    const auto st = pantograph_fill(rect, FillRule::EvenOdd, peak(2.5f, c.shift), panto());
    for (int r : {1, 2}) {
      const float y = 2.5f * static_cast<float>(r) + 2.0f;
      const float want = r == 1 ? c.row1 : c.row2;
      std::size_t peaks = 0;
      for (const Stitch& s : st) {
        if (s.travel || std::fabs(s.y - y) > 1e-4f) continue;
        float m = std::fmod(s.x - want + 100.0f, 10.0f);
        if (m > 5.0f) m -= 10.0f;
        EXPECT_NEAR(m, 0.0f, 1e-3f) << c.shift << " row " << r;
        ++peaks;
      }
      EXPECT_GE(peaks, 3u) << c.shift << " row " << r;
    }
  }
}

TEST(PantographFill, WithoutLinkBudgetEveryArcStartsWithAJump) {
  // An outline with bays: the rows break into many arcs.
  const Rings comb{{{0, 0}, {40, 0}, {40, 20}, {30, 20}, {30, 6}, {25, 6}, {25, 20}, {15, 20}, {15, 6},
                    {10, 6}, {10, 20}, {0, 20}}};
  const auto free_links = pantograph_fill(comb, FillRule::EvenOdd, peak(), panto(2, 25));
  const auto no_links = pantograph_fill(comb, FillRule::EvenOdd, peak(), panto(2, 0));
  std::size_t travel = 0;
  for (const Stitch& s : no_links) travel += s.travel ? 1 : 0;
  EXPECT_EQ(travel, 0u);
  EXPECT_GT(jump_count(no_links), 5u);
  EXPECT_FALSE(no_links.front().jump);
  EXPECT_LT(jump_count(free_links), jump_count(no_links));
  for (const auto* st : {&free_links, &no_links}) {
    EXPECT_EQ(points_outside(comb, FillRule::EvenOdd, *st, 0.06f), 0u);
    EXPECT_LE(longest_sewn(*st), 2.0f + 1e-3f);
  }
}

TEST(PantographFill, AngleTurnsTheRows) {
  // Rows at 90 degrees over a tall rectangle are the rows at 0 degrees over
  // the same rectangle turned a quarter, turned back.
  const Rings tall{rect_ring(0.3f, 0.3f, 20.3f, 40.3f)};
  const Rings turned{{{0.3f, -0.3f}, {0.3f, -20.3f}, {40.3f, -20.3f}, {40.3f, -0.3f}}};
  PantographSettings s = panto();
  s.angle_deg = 90.0f;
  const auto a = pantograph_fill(tall, FillRule::EvenOdd, peak(), s);
  const auto b = pantograph_fill(turned, FillRule::EvenOdd, peak(), panto());
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].x, -b[i].y, 2e-3f) << i;
    EXPECT_NEAR(a[i].y, b[i].x, 2e-3f) << i;
    EXPECT_EQ(a[i].jump, b[i].jump) << i;
  }
}

TEST(PantographFill, ScaleIsClampedAndTheWorkGuardEmptiesHugeFills) {
  const Rings rect{rect_ring(0, 0, 60, 40)};
  auto scaled = [&](float k) {
    PantographSettings s = panto();
    s.pattern_scale = k;
    return pantograph_fill(rect, FillRule::EvenOdd, peak(), s);
  };
  EXPECT_TRUE(same_bits(scaled(5.0f), scaled(9.0f)));
  EXPECT_TRUE(same_bits(scaled(0.2f), scaled(0.01f)));
  EXPECT_TRUE(same_bits(scaled(0.2f), scaled(NAN)));
  EXPECT_FALSE(same_bits(scaled(1.0f), scaled(2.0f)));
  // Pitch 0.5 mm x 0.2 over 10 m: far beyond 3,000,000 row points.
  PantographSettings s = panto();
  s.pattern_scale = 0.2f;
  EXPECT_TRUE(pantograph_fill({rect_ring(0, 0, 1e4f, 1e4f)}, FillRule::EvenOdd, peak(0.5f), s).empty());
}

TEST(PantographFill, DispatchedForAMeanderWithAPattern) {
  objects::FillAlgorithm::Meander m;
  m.pattern = peak();
  m.spacing_mm = 9.0f;  // not read with a pattern
  m.wiggle = 1.0f;      // not read with a pattern
  m.stitch_mm = 2.0f;
  m.pattern_scale = 1.5f;
  m.angle_deg = 20.0f;
  m.max_link_mm = 10.0f;
  const Rings rect{rect_ring(0, 0, 40, 20)};
  const auto st = stitches::fill::fill_region(rect, objects::FillAlgorithm{m}, 0.5f, Vec2{4, 4}, nullptr, 3,
                                              FillRule::NonZero, {Vec2{1, 1}, {}});
  PantographSettings s;
  s.pattern_scale = 1.5f;
  s.angle_deg = 20.0f;
  s.inset = 0.5f;
  s.stitch_mm = 2.0f;
  s.max_link_mm = 10.0f;
  EXPECT_TRUE(same_bits(st, pantograph_fill(rect, FillRule::NonZero, peak(), s)));
  ASSERT_FALSE(st.empty());
}

TEST(PantographFill, QualityOnShapes) {
  for (const TestShape& shape : test_shapes()) {
    const auto st = pantograph_fill(shape.rings, FillRule::EvenOdd, peak(), panto());
    // Rows 2.5 mm apart with a 2 mm peak: every point lies within a pitch
    // of a row.
    const auto q = measure(shape.rings, FillRule::EvenOdd, st, 2.5f, shape.width, shape.height, shape.raster);
    EXPECT_GE(q.covered, 0.97f) << shape.name;
    EXPECT_LE(q.longest, 2.0f + 1e-3f) << shape.name;
    EXPECT_EQ(points_outside(shape.rings, FillRule::EvenOdd, st, 0.06f), 0u) << shape.name;
  }
}

TEST(PantographFill, HostileValuesEndQuicklyWithFiniteStitches) {
  const Rings rect{rect_ring(0, 0, 40, 20)};
  struct Case {
    const char* what;
    Rings rings;
    MeanderPattern pattern;
    PantographSettings s;
  };
  auto with = [](auto f) {
    PantographSettings s = panto();
    f(s);
    return s;
  };
  MeanderPattern nan_node = peak();
  nan_node.nodes[1].p = Vec2{NAN, NAN};
  MeanderPattern nan_pitch = peak(NAN, NAN);
  MeanderPattern inf_shift = peak(2.5f, INFINITY, true);
  MeanderPattern huge_handles = peak();
  huge_handles.nodes[0].h_out = Vec2{1e30f, 1e30f};
  const Case cases[] = {
      {"NaN stitch", rect, peak(), with([](PantographSettings& s) { s.stitch_mm = NAN; })},
      {"huge stitch", rect, peak(), with([](PantographSettings& s) { s.stitch_mm = 1e30f; })},
      {"NaN angle", rect, peak(), with([](PantographSettings& s) { s.angle_deg = NAN; })},
      {"NaN link", rect, peak(), with([](PantographSettings& s) { s.max_link_mm = NAN; })},
      {"infinite link", rect, peak(), with([](PantographSettings& s) { s.max_link_mm = INFINITY; })},
      {"huge inset", rect, peak(), with([](PantographSettings& s) { s.inset = 1e30f; })},
      {"NaN node", rect, nan_node, panto()},
      {"NaN pitch and shift", rect, nan_pitch, panto()},
      {"infinite shift", rect, inf_shift, panto()},
      {"huge handles", rect, huge_handles, panto()},
      {"huge shape", {rect_ring(-1e30f, -1e30f, 1e30f, 1e30f)}, peak(), panto()},
      {"NaN point", {{{0, 0}, {NAN, 0}, {10, 10}, {0, 10}}}, peak(), panto()},
  };
  for (const Case& c : cases) {
    const auto st = pantograph_fill(c.rings, FillRule::EvenOdd, c.pattern, c.s);
    EXPECT_TRUE(all_finite(st)) << c.what;
    EXPECT_LE(st.size(), stitches::fill::parallel::kMaxStitches + 20000) << c.what;
  }
}

}  // namespace
