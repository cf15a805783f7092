#include "algo/stitches/motif_warp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "algo/stitches/arc_table.h"
#include "support/stitch_helpers.h"

using namespace stitches::motif;
using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;
using stitches_test::line;

namespace {

// A straight column from (0, 0) to (length, 0), rail B `width` above rail A.
MotifColumn straight_column(float length, float width) {
  MotifColumn c;
  c.rail_a = {{0, 0}, {length * 0.5f, 0}, {length, 0}};
  c.rail_b = {{0, width}, {length * 0.5f, width}, {length, width}};
  c.stations = {0, length * 0.5f, length};
  c.total = length;
  return c;
}

// A quarter ring round the origin, rail A inside at radius 10, rail B at 14.
MotifColumn bent_column() {
  MotifColumn c;
  const int n = 32;
  float q = 0.0f;
  for (int i = 0; i <= n; ++i) {
    const float a = 1.5707964f * static_cast<float>(i) / n;
    c.rail_a.push_back({10 * std::cos(a), 10 * std::sin(a)});
    c.rail_b.push_back({14 * std::cos(a), 14 * std::sin(a)});
    if (i > 0) q += ::geom::distance(c.rail_a[i], c.rail_a[i - 1]) * 0.5f + ::geom::distance(c.rail_b[i], c.rail_b[i - 1]) * 0.5f;
    c.stations.push_back(q);
  }
  c.total = q;
  return c;
}

void expect_near(Vec2 got, Vec2 want, const std::string& what, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
}

TEST(MotifWarp, MapsTheRectangleOntoTheFramesStretchOfTheColumn) {
  const MotifColumn col = straight_column(100, 5);
  struct Case {
    const char* name;
    bool flip;
    Vec2 motif;
    Vec2 design;
  };
  // A motif of 10 x 2 laid from column coordinate 20 over 30 mm.
  const std::vector<Case> cases = {
      {"origin on rail A at the start", false, {0, 0}, {20, 0}},
      {"far corner on rail B at the end", false, {10, 2}, {50, 5}},
      {"middle", false, {5, 1}, {35, 2.5f}},
      {"flipped: origin on rail B", true, {0, 0}, {20, 5}},
      {"flipped: far corner on rail A", true, {10, 2}, {50, 0}},
      {"beyond the motif's length: straight on past the column's end", false, {30, 0}, {110, 0}},
      {"before the motif's start: straight back past the column's start", false, {-10, 2}, {-10, 5}},
  };
  for (const Case& c : cases) {
    const MotifFrame frame{col, 20, 30, 10, 2, c.flip};
    expect_near(frame.map_point(c.motif), c.design, c.name);
  }
}

TEST(MotifWarp, AngleAlongAColumnRunningUpTurnsByNinetyDegrees) {
  MotifColumn col;
  col.rail_a = {{-2.5f, 0}, {-2.5f, 50}};  // on the left of +y
  col.rail_b = {{2.5f, 0}, {2.5f, 50}};
  col.stations = {0, 50};
  col.total = 50;
  const MotifFrame frame{col, 0, 10, 10, 5, false};
  EXPECT_NEAR(*frame.map_angle({5, 2}, 0.0f), 90.0f, 1e-3f);
  EXPECT_FALSE(frame.map_angle({5, 2}, std::nullopt).has_value());
  // Across the motif (90 degrees) is from rail A to rail B: +x here.
  EXPECT_NEAR(*frame.map_angle({5, 2}, 90.0f), 0.0f, 1e-3f);
  const auto [jx, jy] = frame.jacobian({5, 2});
  expect_near(jx, {0, 1}, "along");     // 10 mm of motif over 10 mm of column
  expect_near(jy, {1, 0}, "across");    // 5 mm of motif over 5 mm of column
}

TEST(MotifWarp, StraightColumnKeepsStraightLinesStraight) {
  const MotifColumn col = straight_column(100, 5);
  const MotifFrame frame{col, 10, 40, 10, 5, false};
  Subpath sp;
  sp.segments = {line({0, 1}, {10, 4})};
  const Subpath w = warp_subpath(sp, {1}, frame);
  ASSERT_EQ(w.segments.size(), 1u);
  const CubicSegment& s = w.segments[0];
  expect_near(s.p0, {10, 1}, "p0");
  expect_near(s.p3, {50, 4}, "p3");
  // Handles on the chord at a third and two thirds.
  expect_near(s.p1, {10 + 40.0f / 3, 2}, "p1");
  expect_near(s.p2, {10 + 80.0f / 3, 3}, "p2");
}

TEST(MotifWarp, BentColumnBendsLinesWithHandlesAlongTheColumn) {
  const MotifColumn col = bent_column();
  const MotifFrame frame{col, 0, col.total, 10, 4, false};
  Subpath sp;
  sp.segments = {line({0, 2}, {10, 2})};  // the motif's centre line
  const Subpath w = warp_subpath(sp, {4}, frame);
  ASSERT_EQ(w.segments.size(), 4u);
  for (std::size_t i = 0; i < w.segments.size(); ++i) {
    const CubicSegment& s = w.segments[i];
    // Every piece starts where the last ended and runs round the ring at
    // radius 12, its start handle tangent to it.
    if (i > 0) expect_near(s.p0, w.segments[i - 1].p3, "joined");
    for (const float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      EXPECT_NEAR(::geom::length(stitches::cubic_point(s, t)), 12.0f, 0.05f) << i << " t " << t;
    }
    const Vec2 h = s.p1 - s.p0;
    // (within the turn of one station interval of the 32-sided column)
    EXPECT_NEAR(::geom::dot(h, s.p0) / ::geom::length(h) / ::geom::length(s.p0), 0.0f, 0.03f) << i;
  }
}

TEST(MotifWarp, NodeDataFollowThePieces) {
  const MotifColumn col = straight_column(100, 10);
  // Motif 10 x 5 over 20 mm: across doubles (|Jy| = 2), along doubles.
  const MotifFrame frame{col, 0, 20, 10, 5, false};
  Subpath sp;
  sp.segments = {line({0, 1}, {4, 1}), line({4, 1}, {8, 3})};
  sp.node_modes = {objects::NodeMode::Sharp, objects::NodeMode::Free, objects::NodeMode::Sharp};
  sp.anchor_props = {{1.0f, 0.0f, objects::NodeInterp::Ease}, {3.0f, std::nullopt, objects::NodeInterp::Hold}, {2.0f, std::nullopt, objects::NodeInterp::Linear}};
  sp.meta_nodes = {{0, 1.0f, {0.5f, std::nullopt, objects::NodeInterp::Smooth}}, {1, 0.3f, {}}, {5, 0.5f, {}}};
  const Subpath w = warp_subpath(sp, {4, 0}, frame);
  ASSERT_EQ(w.segments.size(), 5u);
  using objects::NodeMode;
  EXPECT_EQ(w.node_modes, (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Smooth, NodeMode::Smooth, NodeMode::Smooth,
                                                 NodeMode::Free, NodeMode::Sharp}));
  ASSERT_EQ(w.anchor_props.size(), 6u);
  const std::vector<float> widths = {2, 3, 4, 5, 6, 4};  // 1 .. 3 in quarters, doubled; then 3 and 2 doubled
  for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(*w.anchor_props[i].width_mm, widths[i], 1e-3f) << i;
  // Only the first node has an angle; pieces after it keep it (0 along stays 0).
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(*w.anchor_props[i].angle_deg, 0.0f, 1e-3f) << i;
  EXPECT_FALSE(w.anchor_props[4].angle_deg.has_value());
  EXPECT_EQ(w.anchor_props[1].interp, objects::NodeInterp::Ease);
  EXPECT_EQ(w.anchor_props[5].interp, objects::NodeInterp::Linear);
  // Meta nodes: t = 1 on a segment cut in 4 lands on its last piece at 1;
  // the one on an unsplit segment keeps its place; one past the end goes.
  ASSERT_EQ(w.meta_nodes.size(), 2u);
  EXPECT_EQ(w.meta_nodes[0].seg_idx, 3u);
  EXPECT_FLOAT_EQ(w.meta_nodes[0].seg_arc_t, 1.0f);
  EXPECT_NEAR(*w.meta_nodes[0].props.width_mm, 1.0f, 1e-3f);
  EXPECT_EQ(w.meta_nodes[1].seg_idx, 4u);
  EXPECT_FLOAT_EQ(w.meta_nodes[1].seg_arc_t, 0.3f);
}

TEST(MotifWarp, ShortPropertyListsAreDropped) {
  const MotifColumn col = straight_column(100, 10);
  const MotifFrame frame{col, 0, 20, 10, 5, false};
  Subpath sp;
  sp.segments = {line({0, 1}, {4, 1}), line({4, 1}, {8, 3})};
  sp.anchor_props = {{1.0f, std::nullopt, objects::NodeInterp::Linear}};
  sp.closed = true;
  const Subpath w = warp_subpath(sp, {2, 2}, frame);
  EXPECT_EQ(w.segments.size(), 4u);
  EXPECT_TRUE(w.anchor_props.empty());
  EXPECT_TRUE(w.node_modes.empty());
  EXPECT_TRUE(w.closed);
}

}  // namespace
