#include "algo/path_split/path_split.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/stitch_helpers.h"

using namespace path_split;
using objects::MetaNode;
using objects::NodeMode;
using objects::NodeProps;
using objects::Subpath;
using objects::Vec2;
using stitches_test::line;
using stitches_test::polyline_path;

namespace {

// Tags every node with its index in width_mm and a mode cycling Sharp/Free.
void tag_nodes(Subpath& p) {
  const std::size_t n = p.node_count();
  p.node_modes.clear();
  p.anchor_props.clear();
  for (std::size_t i = 0; i < n; ++i) {
    p.node_modes.push_back(i % 2 ? NodeMode::Free : NodeMode::Sharp);
    NodeProps props;
    props.width_mm = static_cast<float>(i);
    p.anchor_props.push_back(props);
  }
}

// The node tags in order; -1 for a fresh node (Smooth, no properties).
std::vector<int> tags(const Subpath& p) {
  std::vector<int> out;
  for (std::size_t i = 0; i < p.anchor_props.size(); ++i) {
    const auto& a = p.anchor_props[i];
    if (!a.width_mm) {
      EXPECT_EQ(p.node_modes[i], NodeMode::Smooth);
      out.push_back(-1);
    } else {
      const int k = static_cast<int>(*a.width_mm);
      EXPECT_EQ(p.node_modes[i], k % 2 ? NodeMode::Free : NodeMode::Sharp);
      out.push_back(k);
    }
  }
  return out;
}

SplitOutcome split_at(const Subpath& p, float s) {
  const stitches::ArcData arc = stitches::compute_arc_data(p.segments);
  return split_path(p, *arc.table, *arc.starts, s);
}

float length_of(const Subpath& p) { return stitches::table_total(stitches::arc_length_table(p.segments)); }

MetaNode meta(std::uint64_t seg, float t, float width) {
  MetaNode m;
  m.seg_idx = seg;
  m.seg_arc_t = t;
  m.props.width_mm = width;
  return m;
}

TEST(SplitPath, OpenPathEndsAndMiddle) {
  Subpath p = polyline_path({{0, 0}, {4, 0}, {10, 0}}, false);
  tag_nodes(p);
  for (float s : {0.0005f, 9.9995f, -5.0f, 50.0f}) EXPECT_TRUE(split_at(p, s).is<SplitOutcome::Unsplit>()) << s;

  const auto out = split_at(p, 5.0f);
  const auto* two = out.get_if<SplitOutcome::Two>();
  ASSERT_TRUE(two);
  EXPECT_NEAR(length_of(two->a), 5.0f, 1e-3f);
  EXPECT_NEAR(length_of(two->b), 5.0f, 1e-3f);
  EXPECT_NEAR(two->a.segments.front().p0.x, 5.0f, 1e-3f);
  EXPECT_EQ(two->a.segments.back().p3, Vec2(0, 0));
  EXPECT_NEAR(two->b.segments.front().p0.x, 5.0f, 1e-3f);
  EXPECT_EQ(two->b.segments.back().p3, Vec2(10, 0));
  EXPECT_FALSE(two->a.closed || two->b.closed);
  // A: nodes 0, 1 and a fresh cut node, reversed; B: a fresh cut node, then 2.
  EXPECT_EQ(tags(two->a), (std::vector<int>{-1, 1, 0}));
  EXPECT_EQ(tags(two->b), (std::vector<int>{-1, 2}));
  ASSERT_EQ(two->a.segments.size(), 2u);
  ASSERT_EQ(two->b.segments.size(), 1u);
}

TEST(SplitPath, CutsNearANodeSnapToIt) {
  Subpath p = polyline_path({{0, 0}, {4, 0}, {10, 0}}, false);
  tag_nodes(p);
  for (float s : {4.0f, 4.0025f, 3.9975f}) {
    const auto out = split_at(p, s);
    const auto* two = out.get_if<SplitOutcome::Two>();
    ASSERT_TRUE(two) << s;
    // No segment was split: node 1 is the cut node of both parts with its data.
    EXPECT_EQ(tags(two->a), (std::vector<int>{1, 0})) << s;
    EXPECT_EQ(tags(two->b), (std::vector<int>{1, 2})) << s;
    EXPECT_EQ(two->a.segments.size(), 1u);
    EXPECT_EQ(two->b.segments.front().p0, Vec2(4, 0));
  }
}

TEST(SplitPath, ClosedPathRotates) {
  Subpath sq = stitches_test::square_path(0, 0, 10);
  tag_nodes(sq);
  for (float s : {0.0005f, 39.9995f}) {
    const auto out = split_at(sq, s);
    const auto* single = out.get_if<SplitOutcome::Single>();
    ASSERT_TRUE(single) << s;
    EXPECT_EQ(single->path, sq);
  }
  // Exactly at node 2: segments s2, s3, s0, s1 and one entry per node.
  const auto at_node = split_at(sq, 20.0f);
  const auto* rotated = at_node.get_if<SplitOutcome::Single>();
  ASSERT_TRUE(rotated);
  ASSERT_EQ(rotated->path.segments.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rotated->path.segments[i], sq.segments[(i + 2) % 4]);
  EXPECT_EQ(tags(rotated->path), (std::vector<int>{2, 3, 0, 1}));
  EXPECT_TRUE(rotated->path.closed);

  // Inside segment 1: right half, s2, s3, s0, left half; a fresh cut node first.
  const auto inside = split_at(sq, 15.0f);
  const auto* cut = inside.get_if<SplitOutcome::Single>();
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->path.segments.size(), 5u);
  EXPECT_NEAR(cut->path.segments.front().p0.y, 5.0f, 1e-3f);
  EXPECT_NEAR(cut->path.segments.back().p3.y, 5.0f, 1e-3f);
  EXPECT_EQ(tags(cut->path), (std::vector<int>{-1, 2, 3, 0, 1}));
  EXPECT_NEAR(length_of(cut->path), 40.0f, 1e-3f);
}

TEST(SplitPath, ClosedCutInsideTheLastSegment) {
  // Right half of s3, then s0, s1, s2, then the left half of s3: no whole
  // segment follows the cut, and node 3 closes the list before the seam.
  Subpath sq = stitches_test::square_path(0, 0, 10);
  tag_nodes(sq);
  const auto out = split_at(sq, 35.0f);
  const auto* cut = out.get_if<SplitOutcome::Single>();
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->path.segments.size(), 5u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(cut->path.segments[i + 1], sq.segments[i]);
  EXPECT_NEAR(cut->path.segments.front().p0.x, 0.0f, 1e-3f);
  EXPECT_NEAR(cut->path.segments.front().p0.y, 5.0f, 1e-3f);
  EXPECT_EQ(cut->path.segments.front().p3, Vec2(0, 0));
  EXPECT_EQ(cut->path.segments.back().p0, Vec2(0, 10));
  EXPECT_EQ(cut->path.segments.back().p3, cut->path.segments.front().p0);
  EXPECT_EQ(tags(cut->path), (std::vector<int>{-1, 0, 1, 2, 3}));
}

TEST(SplitPath, ClosedCutNearTheSeamOnTheLastSegment) {
  // A cut that snaps to the end of the last segment lands on node 0.
  Subpath tri = polyline_path({{0, 0}, {100, 0}, {0, 100}}, true);
  tag_nodes(tri);
  const float total = length_of(tri);
  const auto out = split_at(tri, total - 0.05f);
  const auto* single = out.get_if<SplitOutcome::Single>();
  ASSERT_TRUE(single);
  EXPECT_EQ(single->path.segments, tri.segments);
  EXPECT_EQ(tags(single->path), (std::vector<int>{0, 1, 2}));
}

TEST(SplitPath, MetaNodesTravelWithTheCut) {
  Subpath p = polyline_path({{0, 0}, {10, 0}}, false);
  p.meta_nodes = {meta(0, 0.5f, 50), meta(0, 0.2f, 20), meta(0, 0.8f, 80)};
  const auto out = split_at(p, 5.0f);
  const auto* two = out.get_if<SplitOutcome::Two>();
  ASSERT_TRUE(two);
  // The node at the cut goes to A and, after A's reversal, sits at its start.
  ASSERT_EQ(two->a.meta_nodes.size(), 2u);
  for (const MetaNode& m : two->a.meta_nodes) {
    EXPECT_EQ(m.seg_idx, 0u);
    EXPECT_NEAR(m.seg_arc_t, *m.props.width_mm == 50.0f ? 0.0f : 0.6f, 1e-3f);
  }
  ASSERT_EQ(two->b.meta_nodes.size(), 1u);
  EXPECT_NEAR(two->b.meta_nodes[0].seg_arc_t, 0.6f, 1e-3f);

  // On a rotated closed path the nodes after the cut come first.
  Subpath sq = stitches_test::square_path(0, 0, 10);
  sq.meta_nodes = {meta(0, 0.5f, 5), meta(2, 0.5f, 25), meta(3, 0.5f, 35)};
  const auto rot = split_at(sq, 20.0f);
  const auto* single = rot.get_if<SplitOutcome::Single>();
  ASSERT_TRUE(single);
  ASSERT_EQ(single->path.meta_nodes.size(), 3u);
  const std::vector<float> order = {25, 35, 5};
  const std::vector<std::uint64_t> segs = {0, 1, 2};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(single->path.meta_nodes[i].props.width_mm, order[i]);
    EXPECT_EQ(single->path.meta_nodes[i].seg_idx, segs[i]);
    EXPECT_NEAR(single->path.meta_nodes[i].seg_arc_t, 0.5f, 1e-3f);
  }
}

TEST(SplitPath, DegenerateInputIsUnsplit) {
  const Subpath empty;
  EXPECT_TRUE(split_at(empty, 1).is<SplitOutcome::Unsplit>());
  const Subpath dot = polyline_path({{1, 1}, {1, 1.0005f}}, false);
  EXPECT_TRUE(split_at(dot, 0.0002f).is<SplitOutcome::Unsplit>());
  const Subpath p = polyline_path({{0, 0}, {10, 0}}, false);
  const stitches::ArcData arc = stitches::compute_arc_data(p.segments);
  EXPECT_TRUE(split_path(p, {}, *arc.starts, 5).is<SplitOutcome::Unsplit>());
  EXPECT_TRUE(split_path(p, *arc.table, {}, 5).is<SplitOutcome::Unsplit>());
  // A table of another path with more segments than this one.
  const Subpath longer = polyline_path({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
  const stitches::ArcData other = stitches::compute_arc_data(longer.segments);
  EXPECT_TRUE(split_path(p, *other.table, *other.starts, 25).is<SplitOutcome::Unsplit>());
  (void)split_at(p, NAN);
}

}  // namespace
