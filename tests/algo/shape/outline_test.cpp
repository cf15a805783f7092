/*
 * Checks the closed cubic outlines built from a shape kind, a centre and an angle in radians. The
 * table test first checks the structure of the chain, then compares nodes and modes, including
 * those for out-of-range parameters. The later tests look mainly at the control points p1 and p2,
 * which the node lists leave out. Segments are compared by index, so the start node and the
 * direction of travel are part of what is expected.
 */
#include "algo/shape/outline.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using objects::NodeMode;
using objects::Subpath;
using objects::Vec2;
using namespace shape;

void expect_near(Vec2 a, Vec2 b, const std::string& what, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
}

// Start points are enough: in a closed chain each p3 is the p0 of the next segment, so every node
// appears once.
std::vector<Vec2> nodes_of(const Subpath& s) {
  std::vector<Vec2> v;
  for (const auto& seg : s.segments) v.push_back(seg.p0);
  return v;
}

// Every outline is a closed chain of segments with one mode and one empty
// anchor entry per node.
void expect_well_formed(const Subpath& s, const std::string& what) {
  ASSERT_FALSE(s.segments.empty()) << what;
  EXPECT_TRUE(s.closed) << what;
  EXPECT_TRUE(s.meta_nodes.empty()) << what;
  EXPECT_EQ(s.node_modes.size(), s.segments.size()) << what;
  ASSERT_EQ(s.anchor_props.size(), s.segments.size()) << what;
  for (const auto& a : s.anchor_props) EXPECT_EQ(a, objects::NodeProps{}) << what;
  // The modulo pairs the last segment with the first, so the closing joint is checked as well.
  for (std::size_t i = 0; i < s.segments.size(); ++i)
    expect_near(s.segments[i].p3, s.segments[(i + 1) % s.segments.size()].p0, what + " chain", 1e-5f);
}

struct NodeCase {
  const char* name;
  ShapeKind kind;
  std::vector<Vec2> nodes;
  std::vector<NodeMode> modes;
};

TEST(ShapeOutline, NodesAndModesByKind) {
  using M = NodeMode;
  // The node count follows the radius. On 40 by 20 a radius of 50 is cut to 10, so the two short
  // sides vanish and six nodes are left; a 10 by 10 square with radius 5 loses all four sides and
  // keeps four. Counts that are too small are raised: a star of 1 gets two tips and two notches, a
  // polygon of 2 gets three corners.
  const std::vector<NodeCase> cases = {
      {"sharp rectangle", kind::Rectangle{40, 20, 0},
       {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}}, {M::Sharp, M::Sharp, M::Sharp, M::Sharp}},
      {"radius just below the rounding limit", kind::Rectangle{40, 20, 0.049f},
       {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}}, {M::Sharp, M::Sharp, M::Sharp, M::Sharp}},
      {"negative radius", kind::Rectangle{40, 20, -3},
       {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}}, {M::Sharp, M::Sharp, M::Sharp, M::Sharp}},
      {"radius beyond half the short side", kind::Rectangle{40, 20, 50},
       {{-10, -10}, {10, -10}, {20, 0}, {10, 10}, {-10, 10}, {-20, 0}}, std::vector<M>(6, M::Smooth)},
      {"square of quarter arcs", kind::Rectangle{10, 10, 5},
       {{0, -5}, {5, 0}, {0, 5}, {-5, 0}}, std::vector<M>(4, M::Smooth)},
      {"rounded rectangle", kind::Rectangle{40, 20, 2},
       {{-18, -10}, {18, -10}, {20, -8}, {20, 8}, {18, 10}, {-18, 10}, {-20, 8}, {-20, -8}},
       std::vector<M>(8, M::Smooth)},
      {"ellipse", kind::Ellipse{10, 5}, {{10, 0}, {0, 5}, {-10, 0}, {0, -5}}, std::vector<M>(4, M::Smooth)},
      {"star of too few points", kind::Star{1, 5, 10}, {{0, 10}, {-5, 0}, {0, -10}, {5, 0}},
       std::vector<M>(4, M::Sharp)},
      {"polygon of too few sides", kind::RegularPolygon{2, 10},
       {{0, 10}, {-8.660254f, -5}, {8.660254f, -5}}, std::vector<M>(3, M::Sharp)},
      {"heart", kind::Heart{20, 20}, {{0, -10}, {10, 4.5f}, {5, 10}, {0, 6.5f}, {-5, 10}, {-10, 4.5f}},
       {M::Sharp, M::Smooth, M::Smooth, M::Free, M::Smooth, M::Smooth}},
  };
  for (const auto& c : cases) {
    const Subpath s = shape_outline_segments(c.kind, {}, 0.0f);
    expect_well_formed(s, c.name);
    const auto nodes = nodes_of(s);
    ASSERT_EQ(nodes.size(), c.nodes.size()) << c.name;
    for (std::size_t i = 0; i < nodes.size(); ++i) expect_near(nodes[i], c.nodes[i], std::string(c.name) + " node " + std::to_string(i));
    EXPECT_EQ(s.node_modes, c.modes) << c.name;
  }
}

TEST(ShapeOutline, RoundedRectangleOfSixHasStraightAndArcSegments) {
  const Subpath s = shape_outline_segments(kind::Rectangle{40, 20, 50}, {}, 0.0f);
  ASSERT_EQ(s.segments.size(), 6u);
  // The bottom edge is straight with controls at the thirds.
  expect_near(s.segments[0].p1, {-10.0f + 20.0f / 3.0f, -10}, "edge p1");
  expect_near(s.segments[0].p2, {10.0f - 20.0f / 3.0f, -10}, "edge p2");
  // The next one is a quarter round about the corner (20, -10).
  expect_near(s.segments[1].p1, {10 + 10 * kKappa, -10}, "arc p1");
  // This arc ends at (20, 0), so p2 lies 10 * kKappa below that end, near (20, -5.52).
  expect_near(s.segments[1].p2, {20, -10 * kKappa}, "arc p2");
}

TEST(ShapeOutline, StraightEdgesHaveControlsAtTheThirds) {
  for (const ShapeKind& k : {ShapeKind{kind::Rectangle{40, 20, 0}}, ShapeKind{kind::Star{5, 5, 10}},
                             ShapeKind{kind::RegularPolygon{6, 10}}}) {
    // Centre and angle move all four points of a segment alike, so the thirds still hold. With its
    // controls there, a straight cubic advances evenly in its parameter.
    const Subpath s = shape_outline_segments(k, {3, 4}, 0.7f);
    for (const auto& seg : s.segments) {
      expect_near(seg.p1, seg.p0 + (seg.p3 - seg.p0) / 3.0f, "p1");
      expect_near(seg.p2, seg.p3 - (seg.p3 - seg.p0) / 3.0f, "p2");
    }
  }
}

TEST(ShapeOutline, EllipseFirstSegment) {
  const Subpath s = shape_outline_segments(kind::Ellipse{10, 5}, {}, 0.0f);
  expect_near(s.segments[0].p0, {10, 0}, "p0");
  // Each control is 0.5522848 of a half axis away from its node: 5 * 0.5522848 up from (10, 0)
  // here, 10 * 0.5522848 to the right of (0, 5) for p2.
  expect_near(s.segments[0].p1, {10, 2.761424f}, "p1", 1e-5f);
  expect_near(s.segments[0].p2, {5.522848f, 5}, "p2", 1e-5f);
  expect_near(s.segments[0].p3, {0, 5}, "p3");
}

TEST(ShapeOutline, StarAlternatesTipsAndNotches) {
  const Subpath s = shape_outline_segments(kind::Star{5, 5, 10}, {}, 0.0f);
  ASSERT_EQ(s.segments.size(), 10u);
  expect_near(s.segments[0].p0, {0, 10}, "first tip");
  // Ten nodes are 36 degrees apart and the first tip is at 90, so the first notch is at 126
  // degrees, near (-2.94, 4.05).
  const float a = 126.0f * std::numbers::pi_v<float> / 180.0f;
  expect_near(s.segments[1].p0, {5 * std::cos(a), 5 * std::sin(a)}, "first notch");
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_NEAR(geom::length(s.segments[i].p0), i % 2 == 0 ? 10.0f : 5.0f, 1e-4f) << i;
}

TEST(ShapeOutline, HeartLobesAndMirroredHalves) {
  const Subpath s = shape_outline_segments(kind::Heart{20, 20}, {}, 0.0f);
  // The lobe tops at (±5, 10).
  expect_near(s.segments[2].p0, {5, 10}, "right lobe");
  expect_near(s.segments[4].p0, {-5, 10}, "left lobe");
  // Segment 5 is segment 0 reversed and mirrored.
  expect_near(s.segments[5].p1, {-s.segments[0].p2.x, s.segments[0].p2.y}, "mirror p1");
  // Reversing a cubic swaps its two controls, so p2 here pairs with p1 there.
  expect_near(s.segments[5].p2, {-s.segments[0].p1.x, s.segments[0].p1.y}, "mirror p2");
}

TEST(ShapeOutline, RotationAndCentreMoveEveryPoint) {
  // A quarter turn takes local (1, 0) to one millimetre along +y.
  const Subpath turned = shape_outline_segments(kind::Ellipse{1, 1}, {5, 7}, std::numbers::pi_v<float> / 2);
  // The turn comes before the shift: (1, 0) becomes (0, 1), and the centre then gives (5, 8).
  // Shifting first would end at (-7, 6).
  expect_near(turned.segments[0].p0, {5, 8}, "node 0", 1e-5f);
  const Subpath plain = shape_outline_segments(kind::Heart{20, 10}, {}, 0.0f);
  const Subpath moved = shape_outline_segments(kind::Heart{20, 10}, {5, -3}, 0.0f);
  for (std::size_t i = 0; i < plain.segments.size(); ++i)
    expect_near(moved.segments[i].p2, plain.segments[i].p2 + Vec2{5, -3}, "moved control");
}

}  // namespace
