/*
 * Checks the in-place conversion of hand-placed points into stitched subpaths. One helper builds
 * the object, the conversion rewrites that same object, and its boolean result tells whether
 * anything was built. On success the style is replaced and the points are cleared; on failure the
 * object has to equal a copy taken beforehand.
 */
#include "model/objects/manual_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/objects/object.h"

namespace objects {
namespace {

DesignObject manual(std::vector<ManualPoint> points) {
  DesignObject o;
  o.stitch_style = StitchStyle::Manual{};
  o.manual_points = std::move(points);
  // Start, end and fill centre are set so that a successful conversion can be seen to clear them
  // and a failed one to keep them.
  o.start_point = Vec2{1, 1};
  o.end_point = Vec2{2, 2};
  o.fill_center = Vec2{3, 3};
  return o;
}

TEST(ManualPointsToPath, JumpsStartNewRunsAndShortRunsAreDropped) {
  // In the second row the jump at (3,6) ends the run a-b and opens (3,6)-(9,6), so one segment
  // each. In the third row a and (3,0) are runs of a single point, which have no segment and leave
  // no subpath.
  const ManualPoint a{0, 0, false}, b{3, 0, false}, c{3, 6, false};
  const struct {
    std::vector<ManualPoint> points;
    std::vector<std::size_t> segments_per_subpath;
  } rows[] = {
      {{a, b, c}, {2}},
      {{a, b, {3, 6, true}, {9, 6, false}}, {1, 1}},
      {{a, {3, 0, true}, {3, 6, true}, {9, 6, false}}, {1}},
  };
  for (const auto& r : rows) {
    DesignObject o = manual(r.points);
    ASSERT_TRUE(manual_points_to_path(o));
    ASSERT_EQ(o.subpaths.size(), r.segments_per_subpath.size());
    for (std::size_t i = 0; i < o.subpaths.size(); ++i) {
      const Subpath& s = o.subpaths[i];
      EXPECT_EQ(s.segments.size(), r.segments_per_subpath[i]);
      EXPECT_EQ(s.node_modes, std::vector<NodeMode>(s.segments.size() + 1, NodeMode::Sharp));
      EXPECT_EQ(s.anchor_props.size(), s.segments.size() + 1);
      EXPECT_FALSE(s.closed);
      EXPECT_TRUE(s.meta_nodes.empty());
    }
    const auto* run = o.stitch_style.get_if<StitchStyle::Running>();
    ASSERT_NE(run, nullptr);
    EXPECT_FLOAT_EQ(run->spacing_mm, 2.0f);
    EXPECT_FALSE(run->redwork.enabled);
    EXPECT_TRUE(o.manual_points.empty());
    EXPECT_FALSE(o.start_point || o.end_point || o.fill_center);
    EXPECT_TRUE(o.stale);
  }
}

TEST(ManualPointsToPath, SegmentsAreStraightWithControlPointsAtTheThirds) {
  DesignObject o = manual({{0, 0, false}, {3, 6, false}});
  ASSERT_TRUE(manual_points_to_path(o));
  const CubicSegment& s = o.subpaths[0].segments[0];
  EXPECT_FLOAT_EQ(s.p1.x, 1.0f);
  EXPECT_FLOAT_EQ(s.p1.y, 2.0f);
  EXPECT_FLOAT_EQ(s.p2.x, 2.0f);
  EXPECT_FLOAT_EQ(s.p2.y, 4.0f);
  EXPECT_EQ(s.p3, (Vec2{3, 6}));
}

TEST(ManualPointsToPath, NothingToBuildLeavesTheObjectAsItWas) {
  // Two jumps make two runs of one point, so there is as little to build as from an empty list.
  for (const auto& points : {std::vector<ManualPoint>{{1, 1, false}}, std::vector<ManualPoint>{{1, 1, true}, {2, 2, true}},
                             std::vector<ManualPoint>{}}) {
    DesignObject o = manual(points);
    const DesignObject before = o;
    EXPECT_FALSE(manual_points_to_path(o));
    EXPECT_EQ(o, before);
  }
}

}  // namespace
}  // namespace objects
