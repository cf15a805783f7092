/*
 * Checks how paths are turned into other paths: zigzag lines into pairs of satin rails, segments
 * into a rail with node modes, and a pattern figure into repeats along a host path. Placement
 * first measures the host with an arc length table, then scales the figure so that its chord fits
 * one repeat. The last tests go through a whole object: baking swaps its decorative style for
 * running paths, or leaves the object untouched when there is no result.
 */
#include "algo/objects/path_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/objects/object.h"
#include "support/stitch_helpers.h"

using namespace objects;
using stitches_test::line;
using stitches_test::polyline_path;

namespace {

// A node without handles, so the pieces next to it are straight unless a test adds handles.
PatternNode node(float x, float y, bool jump = false) { return {{x, y}, std::nullopt, std::nullopt, jump}; }

std::vector<PatternNode> place(const Subpath& host, const std::vector<PatternNode>& nodes, bool bend,
                               float repeat, float width, float gap) {
  // The table must be built from the same segments that are passed along with it, because
  // positions along the host are looked up in both.
  const auto table = stitches::arc_length_table(host.segments);
  return place_pattern_along_path(table, host.segments, nodes, bend, repeat, width, gap);
}

TEST(ZigzagRails, OnePairPerUsableSubpath) {
  // Usable paths alternate with an empty one and one far too short to have a direction, so
  // skipping is tested both before and between results.
  const std::vector<Subpath> paths = {Subpath{}, polyline_path({{0, 0}, {10, 0}}, false),
                                      polyline_path({{0, 0}, {0.0000005f, 0}}, false),
                                      polyline_path({{0, 5}, {10, 5}}, false)};
  // The span is passed by reference and moves forward: each call skips unusable subpaths, converts
  // one and drops it from the front. Calling until nothing comes back goes through the whole list.
  std::span<const Subpath> rest(paths);
  const auto first = zigzag_to_satin_rails(rest, 2.0f, 0.4f, 0.0f);
  ASSERT_TRUE(first);
  // A width of 2 puts the edges 1 mm to each side; left of a path running towards +x is +y.
  EXPECT_NEAR(first->first.segments.front().p0.y, 1.0f, 1e-4f);   // left edge
  EXPECT_NEAR(first->second.segments.front().p0.y, -1.0f, 1e-4f);  // right edge
  EXPECT_FALSE(first->first.closed);
  const auto second = zigzag_to_satin_rails(rest, 2.0f, 0.4f, 0.0f);
  ASSERT_TRUE(second);  // the too-short path is skipped
  // This pair comes from the path at y = 5, so its left edge is at 6.
  EXPECT_NEAR(second->first.segments.front().p0.y, 6.0f, 1e-4f);
  EXPECT_FALSE(zigzag_to_satin_rails(rest, 2.0f, 0.4f, 0.0f));
  // The failed call leaves an empty span, which is what lets a caller's loop end.
  EXPECT_TRUE(rest.empty());
}

TEST(ZigzagRails, NoPairWhenEverySubpathFails) {
  const std::vector<Subpath> paths = {Subpath{}, polyline_path({{1, 1}, {1, 1}}, false)};
  std::span<const Subpath> rest(paths);
  EXPECT_FALSE(zigzag_to_satin_rails(rest, 2.0f, 0.4f, 0.0f));
}

TEST(SegmentsToRail, NodeModesFollowTheKinks) {
  struct Case {
    const char* name;
    std::vector<CubicSegment> segments;
    std::vector<NodeMode> modes;
  };
  // An inner node is Sharp when the cosine between the directions on its two sides falls below
  // 0.995, a turn of about 5.7 degrees. The slight bend has 1 / sqrt(1 + 0.15 * 0.15), about
  // 0.989, and so is Sharp. Handles that coincide with their end points give no direction, hence
  // the chord. The two ends are Smooth.
  const std::vector<Case> cases = {
      {"collinear", {line({0, 0}, {1, 0}), line({1, 0}, {2, 0}), line({2, 0}, {3, 0})},
       {NodeMode::Smooth, NodeMode::Smooth, NodeMode::Smooth, NodeMode::Smooth}},
      {"right angle", {line({0, 0}, {1, 0}), line({1, 0}, {1, 1})},
       {NodeMode::Smooth, NodeMode::Sharp, NodeMode::Smooth}},
      {"zero handles use the chord", {{{0, 0}, {0, 0}, {1, 0}, {1, 0}}, {{1, 0}, {1, 0}, {2, 0}, {2, 0}}},
       {NodeMode::Smooth, NodeMode::Smooth, NodeMode::Smooth}},
      {"slight bend beyond acos 0.995", {line({0, 0}, {1, 0}), line({1, 0}, {2, 0.15f})},
       {NodeMode::Smooth, NodeMode::Sharp, NodeMode::Smooth}},
  };
  for (const Case& c : cases) {
    const Subpath rail = segments_to_rail(c.segments);
    EXPECT_EQ(rail.node_modes, c.modes) << c.name;
    EXPECT_EQ(rail.segments, c.segments) << c.name;
    EXPECT_FALSE(rail.closed);
    EXPECT_TRUE(rail.meta_nodes.empty());
    // A path of n segments has n + 1 nodes, and the properties must match that count.
    ASSERT_EQ(rail.anchor_props.size(), c.segments.size() + 1) << c.name;
    for (const NodeProps& p : rail.anchor_props) EXPECT_EQ(p, NodeProps{});
  }
}

TEST(PlacePattern, RepeatsAndGaps) {
  struct Case {
    const char* name;
    float gap;
    std::vector<Vec2> points;
  };
  // A tent (0,0)-(1,1)-(2,0) on a straight 25 mm host, repeat 10.
  const std::vector<Case> cases = {
      {"three repeats, the last squeezed to 5 mm", 0.0f,
       {{0, 0}, {5, 5}, {10, 0}, {15, 5}, {20, 0}, {22.5f, 2.5f}, {25, 0}}},
      {"gap 3: two straight run nodes of 1.5 mm, then the next repeat", 3.0f,
       {{0, 0}, {5, 5}, {10, 0}, {11.5f, 0}, {13, 0}, {18, 5}, {23, 0}, {25, 0}}},
  };
  const Subpath host = polyline_path({{0, 0}, {25, 0}}, false);
  for (const Case& c : cases) {
    // On a straight host there is nothing to bend, so both ways have to give the same nodes.
    for (const bool bend : {true, false}) {
      const auto out = place(host, {node(0, 0), node(1, 1), node(2, 0)}, bend, 10.0f, 1.0f, c.gap);
      ASSERT_EQ(out.size(), c.points.size()) << c.name;
      for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].p.x, c.points[i].x, 1e-3f) << c.name << " " << i;
        EXPECT_NEAR(out[i].p.y, c.points[i].y, 1e-3f) << c.name << " " << i;
        // Straight pieces stay without handles, even when they pass through the bending.
        EXPECT_FALSE(out[i].h_in || out[i].h_out);
      }
    }
  }
}

TEST(PlacePattern, NothingForADegenerateFigureOrHost) {
  const Subpath host = polyline_path({{0, 0}, {25, 0}}, false);
  // The figure must have two nodes or more and a first and last node that differ, since the
  // distance between them is the divisor of the scale. A tiny repeat length or host is refused as
  // well.
  EXPECT_TRUE(place(host, {node(0, 0), node(1, 1), node(0, 0)}, true, 10, 1, 0).empty());
  EXPECT_TRUE(place(host, {node(0, 0)}, true, 10, 1, 0).empty());
  EXPECT_TRUE(place(host, {node(0, 0), node(2, 0)}, true, 0.001f, 1, 0).empty());
  EXPECT_TRUE(place(polyline_path({{0, 0}, {0.0005f, 0}}, false), {node(0, 0), node(2, 0)}, true, 10, 1, 0).empty());
}

TEST(PlacePattern, BentFigureFollowsTheHost) {
  // A quarter circle of radius 20: baseline points land on the host, a
  // point above the baseline lands on the left (towards the centre).
  Subpath host;
  // The usual handle length for drawing a quarter circle as one cubic.
  const float k = 0.5522847f * 20.0f;
  host.segments = {{{20, 0}, {20, k}, {k, 20}, {0, 20}}};
  const std::vector<PatternNode> figure = {node(0, 0), node(1, 0), node(1.5f, 0.5f), node(2, 0)};
  // The arc is about 31.4 mm long, less than the repeat of 40, so the figure is squeezed into a
  // single repeat and four nodes come back.
  const auto out = place(host, figure, true, 40.0f, 1.0f, 0.0f);
  ASSERT_EQ(out.size(), 4u);
  for (const std::size_t i : {0u, 1u, 3u}) EXPECT_NEAR(length(out[i].p), 20.0f, 0.01f) << i;
  // A loose bound: it proves the side and a clear distance from the host, not the exact height.
  EXPECT_LT(length(out[2].p), 20.0f - 1.0f);
}

TEST(PlacePattern, CurvedPiecesGetHandlesThatReproduceTheFigure) {
  // A curved hump with handles, laid straight (no bending) at twice its
  // size: the mapped handles are the figure's handles scaled.
  const std::vector<PatternNode> figure = {{{0, 0}, std::nullopt, Vec2{0, 1}, false},
                                           {{2, 0}, Vec2{2, 1}, std::nullopt, false}};
  // The host and the repeat are both 4 mm for a chord of 2, hence the factor 2.
  const Subpath host = polyline_path({{0, 0}, {4, 0}}, false);
  const auto straight = place(host, figure, false, 4.0f, 1.0f, 0.0f);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(*straight[0].h_out, (Vec2{0, 2}));
  // Handles are absolute positions and not offsets from their node: (2, 1) becomes (4, 2).
  EXPECT_EQ(*straight[1].h_in, (Vec2{4, 2}));
  // Bent along a straight host the fitted handles give the same curve.
  const auto bent = place(host, figure, true, 4.0f, 1.0f, 0.0f);
  ASSERT_EQ(bent.size(), 2u);
  const CubicSegment a{straight[0].p, *straight[0].h_out, *straight[1].h_in, straight[1].p};
  const CubicSegment b{bent[0].p, *bent[0].h_out, *bent[1].h_in, bent[1].p};
  // The curves are compared at sample points because fitted handles may differ slightly and still
  // draw the same shape.
  for (const float t : {0.25f, 0.5f, 0.75f}) {
    EXPECT_NEAR(distance(stitches::cubic_point(a, t), stitches::cubic_point(b, t)), 0.0f, 1e-3f) << t;
  }
}

TEST(PlacePattern, JumpNodesStayJumps) {
  const Subpath host = polyline_path({{0, 0}, {20, 0}}, false);
  // Two repeats share the node at 10 mm, so the five nodes have their peaks at index 1 and 3. The
  // flag has to be copied into both repeats.
  const auto out = place(host, {node(0, 0), node(1, 1, true), node(2, 0)}, false, 10.0f, 1.0f, 0.0f);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_TRUE(out[1].jump);
  EXPECT_TRUE(out[3].jump);
  EXPECT_FALSE(out[4].jump);
}

}  // namespace

namespace {

// A wave figure (a bump with handles) as a Decorative style, on a 25 mm line.
objects::DesignObject decorative_on_line(bool curved) {
  objects::DesignObject o;
  o.id = 1;
  StitchStyle::Decorative d;
  PatternNode a = node(0, 0), b = node(1, 0);
  if (curved) {
    // The chord is 1 long and a repeat is 10 mm, so this handle rises to about 5 mm in a full
    // repeat.
    a.h_out = geom::Vec2{0.3f, 0.5f};
    b.h_in = geom::Vec2{0.7f, 0.5f};
  }
  d.pattern = {a, b};
  d.size_mm = 10.0f;
  o.stitch_style = d;
  o.subpaths = {polyline_path({{0, 0}, {25, 0}}, false)};
  // The manual points, the start point and the cleared stale flag are there so that baking has
  // something to reset.
  o.manual_points = {{1, 1, false}};
  o.start_point = geom::Vec2{0, 0};
  o.stale = false;
  return o;
}

TEST(BakeDecorativeToBezier, TheTiledFigureBecomesRunningPaths) {
  objects::DesignObject o = decorative_on_line(true);
  ASSERT_TRUE(bake_decorative_to_bezier(o));
  const auto* run = o.stitch_style.get_if<StitchStyle::Running>();
  ASSERT_NE(run, nullptr);
  EXPECT_FLOAT_EQ(run->spacing_mm, 2.0f);
  EXPECT_FALSE(run->redwork.enabled);
  // Manual points and the start point belong to the old shape, so a successful bake drops them and
  // marks the object for new stitches.
  EXPECT_TRUE(o.manual_points.empty());
  EXPECT_FALSE(o.start_point.has_value());
  EXPECT_TRUE(o.stale);
  // Three repeats (10, 10 and a squeezed 5 mm) in one connected run.
  ASSERT_EQ(o.subpaths.size(), 1u);
  // The repeats end at 10, 20 and 25 mm, one segment each, since the figure has just two nodes.
  const auto& seg = o.subpaths[0].segments;
  ASSERT_EQ(seg.size(), 3u);
  EXPECT_NEAR(seg[0].p3.x, 10.0f, 1e-3f);
  EXPECT_NEAR(seg[2].p3.x, 25.0f, 1e-3f);
  // The bump rises to the left of the direction of travel.
  EXPECT_GT(seg[0].p1.y, 1.0f);
  EXPECT_GT(seg[1].p2.y, 1.0f);
}

TEST(BakeDecorativeToBezier, FlipMirrorsTheFigure) {
  objects::DesignObject o = decorative_on_line(true);
  // get_if points into the style held by the object, so this changes the object itself.
  o.stitch_style.get_if<StitchStyle::Decorative>()->flip = true;
  ASSERT_TRUE(bake_decorative_to_bezier(o));
  // Mirrored across the host, the same handle now falls to the right of the path.
  EXPECT_LT(o.subpaths[0].segments[0].p1.y, -1.0f);
}

TEST(BakeDecorativeToBezier, NothingChangesWithoutAResult) {
  struct Case {
    const char* name;
    std::function<void(objects::DesignObject&)> setup;
  };
  const std::vector<Case> cases = {
      {"another style", [](objects::DesignObject& o) { o.stitch_style = StitchStyle::Running{}; }},
      {"a figure without a chord",
       [](objects::DesignObject& o) { o.stitch_style.get_if<StitchStyle::Decorative>()->pattern = {node(0, 0), node(0, 0)}; }},
      {"no path", [](objects::DesignObject& o) { o.subpaths.clear(); }},
  };
  for (const Case& c : cases) {
    objects::DesignObject o = decorative_on_line(true);
    c.setup(o);
    // Copied after the setup, which changes the object itself, so the comparison covers nothing
    // but the bake.
    const objects::DesignObject before = o;
    EXPECT_FALSE(bake_decorative_to_bezier(o)) << c.name;
    // A failed bake must be all or nothing: a caller that gets false can go on using the object,
    // and stale stays false so no stitches are made anew.
    EXPECT_TRUE(o.subpaths == before.subpaths && o.stitch_style == before.stitch_style &&
                o.manual_points == before.manual_points && !o.stale)
        << c.name;
  }
}

}  // namespace
