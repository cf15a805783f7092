/*
 * Tests figures repeated along a path, together with the helpers that mirror, flatten and
 * subdivide them. The sew helper prepares one path and its nodes and calls the generator directly;
 * the tests on run splitting and short stitches build an object and go through the driver instead.
 * The hand-worked cases use the tent figure, whose chord is 2 units long and whose tip is 1 unit
 * high, so a size of 4 mm scales it by 2.
 */
#include "algo/stitches/decorative.h"

#include <gtest/gtest.h>

#include <cmath>

#include "line_helpers.h"
#include "algo/stitches/driver.h"

using namespace stitches;
using namespace lines_test;
using Decorative = objects::StitchStyle::Decorative;
using objects::PatternNode;

namespace {

// Leaves both handles unset, the incoming one first, so two such nodes in a row are joined by a
// straight piece.
PatternNode node(float x, float y, bool jump = false) { return {{x, y}, std::nullopt, std::nullopt, jump}; }

// The tent figure of the worked example: (0,0), (1,1), (2,0).
Decorative tent(float size, float gap = 0.0f) {
  Decorative d;
  d.pattern = {node(0, 0), node(1, 1), node(2, 0)};
  d.size_mm = size;
  d.width_mult = 1.0f;
  d.gap_mm = gap;
  d.interpolate = false;
  return d;
}

// The nodes are mirrored before the call. The flip case expects the figure on the other side, so a
// second mirroring inside the generator would bring it back and fail. The piece owns the arc table
// and must live until the call returns.
std::vector<Stitch> sew(const Subpath& sp, const Decorative& d) {
  const Piece piece(sp);
  const auto nodes = d.flip ? mirror_pattern_nodes(d.pattern) : d.pattern;
  return decorative_path_stitches(*piece.arc.table, piece.path.segments, nodes, d);
}

void expect_points(const std::vector<Stitch>& st, const std::vector<Vec2>& pts, const char* name) {
  // The loop below indexes st by the expected count, so a wrong size has to end the helper here.
  // It ends only the helper: the caller goes on with its next case.
  ASSERT_EQ(st.size(), pts.size()) << name;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_NEAR(st[i].x, pts[i].x, 1e-3f) << name << " " << i;
    EXPECT_NEAR(st[i].y, pts[i].y, 1e-3f) << name << " " << i;
  }
}

TEST(Decorative, WorkedExamples) {
  struct Case {
    const char* name;
    Subpath path;
    Decorative style;
    std::vector<Vec2> expected;
  };
  Decorative flipped = tent(4);
  flipped.flip = true;
  Decorative flat = tent(4);
  flat.width_mult = 0.0f;
  Decorative wide = tent(4);
  wide.width_mult = 2.0f;
  // At scale 2 the tip (1,1) lands on (2,2). Where two copies touch, the shared point is sewn
  // once, so two copies of three nodes give five stitches. With a gap of 1 the second copy runs
  // from 5 to 9 and a last gap stitch reaches 10. On a 3 mm path the scale drops to 1.5, sideways
  // as well.
  const std::vector<Case> cases = {
      {"two copies on 8 mm", polyline({{0, 0}, {8, 0}}), tent(4), {{0, 0}, {2, 2}, {4, 0}, {6, 2}, {8, 0}}},
      {"gap 1 on 10 mm", polyline({{0, 0}, {10, 0}}), tent(4, 1),
       {{0, 0}, {2, 2}, {4, 0}, {5, 0}, {7, 2}, {9, 0}, {10, 0}}},
      {"negative gap as none", polyline({{0, 0}, {8, 0}}), tent(4, -3), {{0, 0}, {2, 2}, {4, 0}, {6, 2}, {8, 0}}},
      {"shorter path: one copy compressed", polyline({{0, 0}, {3, 0}}), tent(4), {{0, 0}, {1.5f, 1.5f}, {3, 0}}},
      {"flip mirrors to the other side", polyline({{0, 0}, {4, 0}}), flipped, {{0, 0}, {2, -2}, {4, 0}}},
      {"width 0 collapses onto the path", polyline({{0, 0}, {4, 0}}), flat, {{0, 0}, {2, 0}, {4, 0}}},
      {"width 2 doubles the sideways extent", polyline({{0, 0}, {4, 0}}), wide, {{0, 0}, {2, 4}, {4, 0}}},
  };
  for (const Case& c : cases) expect_points(sew(c.path, c.style), c.expected, c.name);
}

TEST(Decorative, NoStitchesForDegenerateInput) {
  struct Case {
    const char* name;
    Subpath path;
    Decorative style;
  };
  Decorative one = tent(4);
  one.pattern = {node(0, 0)};
  Decorative closed_chord = tent(4);
  // First and last node are 0.0005 apart, so size over chord would be a scale of 8000. The figure
  // is refused instead.
  closed_chord.pattern = {node(0, 0), node(1, 1), node(0.0005f, 0)};
  const std::vector<Case> cases = {
      {"one node", polyline({{0, 0}, {8, 0}}), one},
      {"chord below 0.001", polyline({{0, 0}, {8, 0}}), closed_chord},
      {"size 0.001", polyline({{0, 0}, {8, 0}}), tent(0.001f)},
      {"path of 0.001 mm", polyline({{0, 0}, {0.001f, 0}}), tent(4)},
  };
  for (const Case& c : cases) EXPECT_TRUE(sew(c.path, c.style).empty()) << c.name;
}

TEST(Decorative, InterpolateBendsTheCopyAlongTheCurve) {
  // A flat figure on a circle: bent, every stitch lies on the circle;
  // straight, the copy is a chord inside it.
  Decorative d;
  d.pattern = {node(0, 0), node(1, 0), node(2, 0), node(3, 0)};
  d.size_mm = 10.0f;
  for (const bool bend : {true, false}) {
    d.interpolate = bend;
    const auto st = sew(ring(), d);
    ASSERT_FALSE(st.empty());
    float worst = 0.0f;
    // The ring is centred on the origin, so a point's length less 15 is its distance from the
    // circle. The inner nodes of a straight 10 mm copy lie roughly 0.7 mm inside it, well past the
    // 0.1 asked for below.
    for (const Stitch& s : st) worst = std::max(worst, std::fabs(objects::length({s.x, s.y}) - 15.0f));
    if (bend) {
      EXPECT_LT(worst, 0.01f);
    } else {
      EXPECT_GT(worst, 0.1f);
    }
  }
}

TEST(Decorative, JumpNodesSplitRunsAndAreNeverSubdivided) {
  objects::DesignObject o;
  o.id = 2;
  o.subpaths = {polyline({{0, 0}, {4, 0}})};
  Decorative d = tent(4);
  d.pattern = {node(0, 0), node(1, 1), {{1.5f, 1}, std::nullopt, Vec2{1.6f, 2}, true}, node(2, 0)};
  o.stitch_style = d;
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  ASSERT_EQ(o.runs.size(), 2u);
  EXPECT_EQ(o.runs[0].kind, RunKind::Decorative);
  // The jump node begins the second run, which leaves the first two nodes in run 0 and makes
  // stitch 2 the jump.
  EXPECT_EQ(o.runs[0].points.size(), 2u);
  EXPECT_TRUE(o.stitches[2].jump);
}

TEST(Decorative, FlattenCurvedPieces) {
  struct Case {
    const char* name;
    float scale, step;
    std::size_t points;  // the first node, then the curve's pieces
  };
  // Control polygon (0,0)-(0,2)-(10,2)-(10,0): 2 + 10 + 2 = 14 units.
  const std::vector<PatternNode> curve = {{{0, 0}, std::nullopt, Vec2{0, 2}, false},
                                          {{10, 0}, Vec2{10, 2}, std::nullopt, false}};
  // The piece count is the polygon's length times the scale, divided by the step: 14 / 2 = 7. Step
  // 0 would need 14 / 0.05 = 280 pieces, enough to reach the cap.
  const std::vector<Case> cases = {
      {"14 mm at step 2: 7 pieces", 1.0f, 2.0f, 1 + 7},
      {"scale 10/14 gives a 10 mm polygon: 5 pieces", 10.0f / 14.0f, 2.0f, 1 + 5},
      {"step 0 behaves as 0.05, capped at 256", 1.0f, 0.0f, 1 + 256},
      {"scale 0 behaves as 0.000001: one piece", 0.0f, 2.0f, 1 + 1},
  };
  for (const Case& c : cases) {
    const auto pts = flatten_decorative_nodes(curve, c.scale, c.step);
    EXPECT_EQ(pts.size(), c.points) << c.name;
    // The points stay in pattern units: even at scale 10/14 the curve ends on (10,0), so the scale
    // affects only the number of pieces. The comparison is exact, so the end may not drift by
    // rounding.
    EXPECT_EQ(pts.back().p, (Vec2{10, 0})) << c.name;
  }
  // Straight pieces are never subdivided; a single node is a single point.
  EXPECT_EQ(flatten_decorative_nodes({node(0, 0), node(100, 0)}, 1.0f, 0.1f).size(), 2u);
  EXPECT_EQ(flatten_decorative_nodes({node(3, 4)}, 1.0f, 1.0f), (std::vector<FigurePoint>{{{3, 4}, false}}));
}

TEST(Decorative, MirrorAcrossTheChord) {
  const std::vector<PatternNode> in = {node(0, 0), {{1, 1}, Vec2{0.5f, 1.5f}, Vec2{1.5f, 0.5f}, true}, node(2, 0)};
  const auto out = mirror_pattern_nodes(in);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].p, (Vec2{0, 0}));
  EXPECT_EQ(out[2].p, (Vec2{2, 0}));
  // The chord lies on the x axis, so mirroring negates y. Each handle moves with its node and
  // keeps its role as incoming or outgoing.
  EXPECT_EQ(out[1].p, (Vec2{1, -1}));
  EXPECT_EQ(*out[1].h_in, (Vec2{0.5f, -1.5f}));
  EXPECT_EQ(*out[1].h_out, (Vec2{1.5f, -0.5f}));
  EXPECT_TRUE(out[1].jump);
  // No chord: unchanged; empty: empty.
  const std::vector<PatternNode> loop = {node(0, 0), node(1, 1), node(0, 0)};
  EXPECT_EQ(mirror_pattern_nodes(loop), loop);
  EXPECT_TRUE(mirror_pattern_nodes({}).empty());
}

TEST(Decorative, SubdivideSpan) {
  struct Case {
    float a, b;
    std::vector<float> expected;
  };
  // The result leaves out the start and includes the end, in equal pieces of at most 2.5. A span
  // of 7.5 fits three pieces exactly, while 7.6 needs four of 1.9. Reversed and nearly empty spans
  // give nothing.
  const std::vector<Case> cases = {
      {0, 1, {1}},
      {4, 9, {6.5f, 9}},
      {0, 7.5f, {2.5f, 5, 7.5f}},
      {0, 7.6f, {1.9f, 3.8f, 5.7f, 7.6f}},
      {0, 0.0001f, {}},
      {5, 1, {}},
  };
  for (const Case& c : cases) {
    const auto got = subdivide_span(c.a, c.b);
    ASSERT_EQ(got.size(), c.expected.size()) << c.a << ".." << c.b;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5f);
  }
}

TEST(Decorative, ShortStitchFilterOnlyWhenAsked) {
  // A figure with a 0.1 mm step: kept without a minimum, removed with one.
  Decorative d;
  // The chord of 2 sewn at 4 mm doubles the 0.05 step to 0.1 mm.
  d.pattern = {node(0, 0), node(1, 1), node(1.05f, 1), node(2, 0)};
  d.size_mm = 4.0f;
  d.interpolate = false;
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = {polyline({{0, 0}, {4, 0}})};
  o.stitch_style = d;
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  EXPECT_EQ(o.stitches.size(), 4u);
  d.min_stitch_mm = 0.5f;
  // The object holds its own copy of the style, so the new minimum has to be assigned again.
  // Generating a second time replaces the stitches: 3 remain, not 4 + 3.
  o.stitch_style = d;
  generate_object_stitches(o, cache, {});
  EXPECT_EQ(o.stitches.size(), 3u);
}

}  // namespace
