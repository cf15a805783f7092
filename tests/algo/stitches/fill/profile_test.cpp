// Width and angle profiles: keys from nodes and meta nodes, boundary keys,
// unwrapping and Hermite evaluation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/fill_helpers.h"
#include "algo/stitches/profile.h"

namespace {

using objects::MetaNode;
using objects::NodeInterp;
using objects::NodeProps;
using stitches::Profile;
using stitches::ProfileKey;
using namespace fill_test;

constexpr float kDeg = 0.017453292f;

NodeProps props(std::optional<float> w, std::optional<float> a, NodeInterp i = NodeInterp::Linear) {
  NodeProps p;
  p.width_mm = w;
  p.angle_deg = a;
  p.interp = i;
  return p;
}

MetaNode meta(std::uint64_t seg, float t, NodeProps p) {
  MetaNode m;
  m.seg_idx = seg;
  m.seg_arc_t = t;
  m.props = p;
  return m;
}

TEST(WidthProfile, EveryNodeGivesAKeyAndMetaNodesOnlyWithAWidth) {
  const std::vector<float> starts{0.0f, 10.0f, 20.0f};
  const std::vector<NodeProps> anchors{props(std::nullopt, std::nullopt), props(5.0f, std::nullopt, NodeInterp::Ease),
                                       props(std::nullopt, 30.0f)};
  const std::vector<MetaNode> metas{meta(0, 0.5f, props(2.0f, std::nullopt)),
                                    meta(1, 0.5f, props(std::nullopt, 10.0f)),
                                    meta(7, 0.5f, props(4.0f, std::nullopt))};  // past the end: at 0
  const Profile p = stitches::width_profile_keys(anchors, metas, starts, 3.0f);
  const Profile want{{0.0f, 3.0f, NodeInterp::Linear},
                     {0.0f, 4.0f, NodeInterp::Linear},
                     {5.0f, 2.0f, NodeInterp::Linear},
                     {10.0f, 5.0f, NodeInterp::Ease},
                     {20.0f, 3.0f, NodeInterp::Linear}};
  EXPECT_EQ(p, want);
}

TEST(WidthProfile, AnchorsBeyondTheStartLengthsAreIgnored) {
  const std::vector<float> starts{0.0f, 10.0f};
  const std::vector<NodeProps> anchors(5, props(1.0f, std::nullopt));
  EXPECT_EQ(stitches::width_profile_keys(anchors, {}, starts, 3.0f).size(), 2u);
}

TEST(ProfileValue, InterpolationModes) {
  using I = NodeInterp;
  struct Case {
    Profile keys;
    float x;
    float want;
  };
  const Case cases[] = {
      // Linear to Linear: straight line.
      {{{0, 2, I::Linear}, {10, 4, I::Linear}}, 2.5f, 2.5f},
      // Hold keeps its value up to the next key.
      {{{0, 2, I::Hold}, {10, 4, I::Linear}}, 9.9f, 2.0f},
      // Ease at both ends: smoothstep, the midpoint in the middle.
      {{{0, 0, I::Ease}, {10, 10, I::Ease}}, 5.0f, 5.0f},
      {{{0, 0, I::Ease}, {10, 10, I::Ease}}, 2.5f, 1.5625f},
      // Zero-length interval gives the right-hand key.
      {{{0, 1, I::Linear}, {5, 7, I::Linear}, {5, 9, I::Linear}, {10, 9, I::Linear}}, 5.0f, 9.0f},
      // Before the first key the first interval is used (clamped).
      {{{0, 2, I::Linear}, {10, 4, I::Linear}}, -5.0f, 2.0f},
      // A Smooth key in the middle takes the slope of its neighbours' chord (1/2).
      {{{0, 0, I::Linear}, {10, 10, I::Smooth}, {20, 10, I::Linear}}, 10.0f, 10.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(stitches::profile_value_at(c.keys, c.x), c.want, 1e-5f) << c.x;
  const Profile lin{{0, 2, I::Linear}, {10, 4, I::Linear}};
  // NaN takes the first interval and stays NaN through the clamp.
  EXPECT_TRUE(std::isnan(stitches::profile_value_at(lin, std::numeric_limits<float>::quiet_NaN())));
}

TEST(ProfileTangent, SmoothUsesNeighboursUnlessEndOrAfterHold) {
  using I = NodeInterp;
  const Profile p{{0, 0, I::Linear}, {10, 10, I::Smooth}, {20, 10, I::Linear}};
  EXPECT_FLOAT_EQ(stitches::profile_tangent(p, 1, 0), 0.5f);
  EXPECT_FLOAT_EQ(stitches::profile_tangent(p, 1, 1), 0.5f);
  const Profile held{{0, 0, I::Hold}, {10, 10, I::Smooth}, {20, 10, I::Linear}};
  EXPECT_FLOAT_EQ(stitches::profile_tangent(held, 1, 0), 1.0f);  // secant of interval 0
  EXPECT_FLOAT_EQ(stitches::profile_tangent(held, 1, 1), 0.0f);  // secant of interval 1
  const Profile end{{0, 0, I::Smooth}, {10, 10, I::Linear}};
  EXPECT_FLOAT_EQ(stitches::profile_tangent(end, 0, 0), 1.0f);
  const Profile ease{{0, 0, I::Ease}, {10, 10, I::Linear}};
  EXPECT_FLOAT_EQ(stitches::profile_tangent(ease, 0, 0), 0.0f);
}

// A straight path along +x of three 10 mm segments.
struct StraightPath {
  std::vector<objects::CubicSegment> segs = polyline_segments({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  stitches::ArcTable table = stitches::arc_length_table(segs);
  std::vector<float> starts = stitches::segment_start_lengths(table, segs.size());
};

TEST(AngleProfile, NoOverrideGivesNoKeys) {
  StraightPath path;
  const std::vector<NodeProps> anchors(4, props(2.0f, std::nullopt));
  EXPECT_TRUE(stitches::angle_profile_keys(anchors, {}, path.starts, path.table, path.segs).empty());
}

TEST(AngleProfile, InteriorOverrideIsFramedByThePathDirection) {
  StraightPath path;
  std::vector<NodeProps> anchors(4, props(std::nullopt, std::nullopt));
  anchors[1] = props(std::nullopt, 45.0f);
  const Profile p = stitches::angle_profile_keys(anchors, {}, path.starts, path.table, path.segs);
  ASSERT_EQ(p.size(), 3u);
  // Along +x the default needle direction is (0, 1): 90 degrees.
  EXPECT_NEAR(p[0].position, 0.0f, 1e-4f);
  EXPECT_NEAR(p[0].value, 90.0f * kDeg, 1e-5f);
  EXPECT_NEAR(p[1].position, 10.0f, 1e-3f);
  EXPECT_NEAR(p[1].value, 45.0f * kDeg, 1e-6f);
  EXPECT_NEAR(p[2].position, 20.0f, 1e-3f);
  EXPECT_NEAR(p[2].value, 90.0f * kDeg, 1e-5f);
  EXPECT_EQ(p[0].interp, NodeInterp::Linear);
}

TEST(AngleProfile, NeighbouringKeysAreUnwrapped) {
  StraightPath path;
  std::vector<NodeProps> anchors(4, props(std::nullopt, std::nullopt));
  anchors[0] = props(std::nullopt, 350.0f);
  anchors[1] = props(std::nullopt, 10.0f);
  const Profile p = stitches::angle_profile_keys(anchors, {}, path.starts, path.table, path.segs);
  ASSERT_EQ(p.size(), 3u);  // no node before the first override; one after the last
  EXPECT_NEAR(p[0].value, 350.0f * kDeg, 1e-5f);
  EXPECT_NEAR(p[1].value, 370.0f * kDeg, 1e-4f);
  // The trailing path direction (90 degrees) is unwrapped next to 370 degrees.
  EXPECT_NEAR(p[2].value, 450.0f * kDeg, 1e-4f);
}

TEST(AngleProfile, MetaNodesAreBoundaryCandidates) {
  StraightPath path;
  std::vector<NodeProps> anchors(4, props(std::nullopt, std::nullopt));
  const std::vector<MetaNode> metas{meta(1, 0.5f, props(std::nullopt, 0.0f)),
                                    meta(1, 0.8f, props(std::nullopt, std::nullopt))};
  const Profile p = stitches::angle_profile_keys(anchors, metas, path.starts, path.table, path.segs);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[0].position, 10.0f, 1e-3f);  // node 1 before the meta node at 15
  EXPECT_NEAR(p[1].position, 15.0f, 1e-3f);
  EXPECT_NEAR(p[2].position, 18.0f, 1e-3f);  // the plain meta node after it
}

}  // namespace
