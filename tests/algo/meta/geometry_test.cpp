/*
 * Checks path geometry on small shapes whose expected values can be worked out by hand. Segments
 * first go through compute_arc_data, whose table and start positions let nearest_path_position
 * turn a point into a segment index and a fraction along it. Arc positions then serve as keys for
 * looking up widths and interpolation modes between nodes. Snapping depends on the stitch style of
 * the object and takes an ArcTableCache, so the objects in that test carry different ids. The
 * tests share no state.
 */
#include "algo/meta/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/model_fixtures.h"

namespace {

using model_ops_test::line;
using model_ops_test::square;
using objects::MetaNode;
using objects::NodeInterp;
using objects::NodeProps;
using objects::StitchStyle;
using objects::Vec2;

TEST(MetaGeometry, NodePointsAndArcPositions) {
  const std::vector<objects::CubicSegment> open{line({0, 0}, {10, 0})};
  EXPECT_EQ(meta::node_points(open).size(), 2u);
  const objects::Subpath tri = model_ops_test::poly({{0, 0}, {10, 0}, {0, 10}}, true);
  const auto pts = meta::node_points(tri.segments);
  // Three segments give four points, because a closed path lists its start again as the end of the
  // last segment.
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts.front(), pts.back());
  EXPECT_TRUE(meta::node_points({}).empty());

  // Running lengths at the nodes: segment 1 reaches from 10 to 30, so fraction 0.375 lies at 10 +
  // 0.375 * 20 = 17.5. An index past the array gives 0 instead of reading beyond it.
  const float L[] = {0, 10, 30};
  EXPECT_FLOAT_EQ(meta::arc_position(L, 1, 0.375f), 17.5f);
  EXPECT_FLOAT_EQ(meta::arc_position(L, 2, 0.5f), 30.0f);  // last node: b = a
  EXPECT_FLOAT_EQ(meta::arc_position(L, 7, 0.5f), 0.0f);   // beyond the list
  // The path has a single segment, so index 1 has no point and the optional comes back empty.
  EXPECT_FALSE(meta::cubic_point(open, 1, 0.5f));
  EXPECT_EQ(*meta::cubic_point(open, 0, 0.5f), Vec2(5, 0));
}

TEST(MetaGeometry, NearestPathPosition) {
  const std::vector<objects::CubicSegment> segs{line({0, 0}, {10, 0}), line({10, 0}, {10, 10})};
  const auto data = stitches::compute_arc_data(segs);
  // The point projects straight down to x = 3.75 on a 10 mm segment, which is fraction 0.375.
  auto pos = meta::nearest_path_position(*data.table, segs, *data.starts, {3.75f, 2});
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->first, 0u);
  EXPECT_NEAR(pos->second, 0.375f, 0.01f);
  // The second segment is nearer here: (10, 6) is 4 mm away, while the first segment gets no
  // closer than its corner at (10, 0). The fraction counts within that segment, so it is 0.6 and
  // not 1.6.
  pos = meta::nearest_path_position(*data.table, segs, *data.starts, {14, 6});
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->first, 1u);
  EXPECT_NEAR(pos->second, 0.6f, 0.01f);
  // A segment too short to measure gives fraction 0.
  const std::vector<objects::CubicSegment> dot{line({1, 1}, {1, 1})};
  const auto d = stitches::compute_arc_data(dot);
  pos = meta::nearest_path_position(*d.table, dot, *d.starts, {5, 5});
  ASSERT_TRUE(pos);
  // The comparison is exact, so a division by the zero length, which would give NaN, fails here.
  EXPECT_EQ(pos->second, 0.0f);
}

TEST(MetaGeometry, AngleHandleLiesHalfTheWidthOut) {
  NodeProps p;
  p.angle_deg = 90.0f;
  p.width_mm = 4.0f;
  const Vec2 h = meta::angle_handle_point({10, 10}, p);
  EXPECT_NEAR(h.x, 10.0f, 1e-5);
  EXPECT_NEAR(h.y, 12.0f, 1e-5);  // 2 mm out for a width of 4 mm
  // With no width set, the handle stands 6 mm out instead of half a width; at 180 degrees that is
  // x = -6.
  p.width_mm.reset();
  p.angle_deg = 180.0f;
  const Vec2 d = meta::angle_handle_point({0, 0}, p);
  EXPECT_NEAR(d.x, -6.0f, 1e-5);
}

TEST(MetaGeometry, StylesAndDefaultWidths) {
  objects::style::Running redwork;
  redwork.redwork.enabled = true;
  objects::style::Fill circular;
  circular.algorithm = objects::FillAlgorithm::Circular{};
  objects::style::Zigzag zig;
  zig.width_mm = 3.5f;
  struct Case {
    const char* what;
    StitchStyle style;
    bool start_end;
    float width;
  };
  // Start and end support depends on settings inside a style as well as on its type: redwork takes
  // it from a running stitch, and the circular algorithm takes it from a fill. The zigzag reports
  // its own 3.5 as default width, and the motif has a default of 4.
  const Case cases[] = {
      {"running", StitchStyle(objects::style::Running{}), true, 1.0f},
      {"redwork running", StitchStyle(redwork), false, 1.0f},
      {"zigzag", StitchStyle(zig), true, 3.5f},
      {"parallel fill", StitchStyle(objects::style::Fill{}), true, 1.0f},
      {"circular fill", StitchStyle(circular), false, 1.0f},
      {"satin column", StitchStyle(objects::style::SatinColumn{}), true, 1.0f},
      {"motif", StitchStyle(objects::style::Motif{}), false, 4.0f},
      {"manual", StitchStyle(objects::style::Manual{}), false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(meta::supports_start_end(c.style), c.start_end);
    EXPECT_FLOAT_EQ(meta::default_width(c.style), c.width);
  }
}

TEST(MetaGeometry, SnapEndpointByStyle) {
  stitches::ArcTableCache cache;
  objects::DesignObject fill;
  fill.id = 1;
  fill.stitch_style = StitchStyle(objects::style::Fill{});
  fill.subpaths = {square(0, 0, 20), square(5, 5, 10)};  // a hole in the middle (even-odd)
  struct Case {
    const char* what;
    Vec2 press;
    Vec2 want;
  };
  // The outer square spans 0 to 20 and the hole 5 to 15. A press at (9, 6) is inside the outline
  // but not in the filled area, and the hole's edge at y = 5 is just 1 mm away.
  const Case fill_cases[] = {
      {"inside stays", {2, 3}, {2, 3}},
      {"outside goes to the nearest edge", {25, 8}, {20, 8}},
      {"in the hole goes to the hole's edge", {9, 6}, {9, 5}},
  };
  for (const Case& c : fill_cases) {
    SCOPED_TRACE(c.what);
    const Vec2 got = meta::snap_endpoint(fill, c.press, cache);
    EXPECT_NEAR(got.x, c.want.x, 1e-4);
    EXPECT_NEAR(got.y, c.want.y, 1e-4);
  }
  objects::DesignObject run;
  run.id = 2;
  run.subpaths = {model_ops_test::poly({{0, 0}, {10, 0}}, false)};
  const Vec2 on = meta::snap_endpoint(run, {4, 3}, cache);
  // The tolerance along the line is wider than the one across it: the point may slip a little in x
  // but has to sit on the path.
  EXPECT_NEAR(on.x, 4.0f, 0.06f);
  EXPECT_NEAR(on.y, 0.0f, 1e-4);
  objects::DesignObject satin;
  satin.id = 3;
  satin.stitch_style = StitchStyle(objects::style::SatinColumn{});
  satin.subpaths = {model_ops_test::poly({{0, 0}, {10, 0}}, false)};
  EXPECT_EQ(meta::snap_endpoint(satin, {4, 3}, cache), Vec2(4, 3));  // one rail only
  // With two rails at y = 0 and y = 4, a press beyond both lands midway between them, at y = 2.
  satin.subpaths.push_back(model_ops_test::poly({{0, 4}, {10, 4}}, false));
  const Vec2 mid = meta::snap_endpoint(satin, {4, 9}, cache);
  EXPECT_NEAR(mid.y, 2.0f, 1e-4);
}

TEST(MetaGeometry, WidthAtKeysAndInterpolation) {
  // The keys sit at the arc positions of the anchors. The middle anchor has no width, so it is no
  // key and the blend runs from 4 at position 0 to 2 at position 20.
  const float L[] = {0, 10, 20};
  std::vector<NodeProps> anchors(3);
  anchors[0].width_mm = 4.0f;
  anchors[2].width_mm = 2.0f;
  EXPECT_FLOAT_EQ(meta::width_at(0.0f, anchors, L, {}, 1.5f), 1.5f);  // at the first key: the default
  // Past the last key its width is held, so 25 gives 2 and not the default.
  EXPECT_FLOAT_EQ(meta::width_at(25.0f, anchors, L, {}, 1.5f), 2.0f);
  const float mid = meta::width_at(5.0f, anchors, L, {}, 1.5f);
  EXPECT_GT(mid, 1.5f);
  EXPECT_LT(mid, 4.0f);
  EXPECT_FLOAT_EQ(meta::width_at(5.0f, {}, {}, {}, 1.5f), 1.5f);

  objects::Subpath sp = model_ops_test::poly({{0, 0}, {10, 0}, {20, 0}}, false);
  sp.anchor_props.resize(3);
  sp.anchor_props[1].interp = NodeInterp::Ease;
  MetaNode m;
  m.seg_idx = 1;
  m.seg_arc_t = 0.5f;
  m.props.interp = NodeInterp::Hold;
  sp.meta_nodes = {m};
  // The search takes the last key at or before the position. At fraction 0.25 that is the anchor
  // starting segment 1; at 0.5 the meta node counts already, since an equal position is included.
  // A segment index beyond the path falls back to Linear.
  EXPECT_EQ(meta::interp_before(sp, 1, 0.25f), NodeInterp::Ease);
  EXPECT_EQ(meta::interp_before(sp, 1, 0.5f), NodeInterp::Hold);
  EXPECT_EQ(meta::interp_before(sp, 9, 0.5f), NodeInterp::Linear);

  // The list is ordered by segment first and fraction second, and the insert index has to keep
  // that order.
  std::vector<MetaNode> nodes(3);
  nodes[0] = {0, 0.5f, {}};
  nodes[1] = {1, 0.25f, {}};
  nodes[2] = {1, 0.75f, {}};
  EXPECT_EQ(meta::meta_node_insert_index(nodes, 1, 0.25f), 2u);  // after the equal key
  EXPECT_EQ(meta::meta_node_insert_index(nodes, 0, 0.1f), 0u);
  EXPECT_EQ(meta::meta_node_insert_index(nodes, 5, 0.0f), 3u);
  const objects::Subpath tri = model_ops_test::poly({{0, 0}, {6, 0}, {0, 6}}, true);
  // The four listed points add up to 6 in each axis, and 6 / 4 = 1.5; averaging the three corners
  // would give 2.
  const Vec2 c = meta::path_centroid(tri.segments);  // the start point counts twice
  EXPECT_NEAR(c.x, 1.5f, 1e-5);
  EXPECT_NEAR(c.y, 1.5f, 1e-5);
}

}  // namespace
