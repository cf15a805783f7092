/*
 * Checks how a pattern path, a list of nodes with optional curve handles, is flattened into
 * samples, split, searched for its nearest point, moved and matched up at its two ends. Most tests
 * run a table of cases through one function and pass the case's description to each check, so a
 * failure names its row. Segment i runs from node i to node i + 1, and handles are absolute
 * positions, not offsets from their node. Functions that edit a path do so in place, so the tests
 * hand them a copy and compare it with the untouched original.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "model/objects/pattern_path.h"

namespace pattern_path_test {
namespace {

using objects::PatternNode;
using objects::Vec2;
using Nodes = std::vector<PatternNode>;

// Both checks are non-fatal, so a wrong x does not hide a wrong y.
void expect_near(Vec2 a, Vec2 b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
}

void expect_handle(const std::optional<Vec2>& got, const std::optional<Vec2>& want, const char* what) {
  // Presence is compared first because an absent handle is a distinct state, not a handle at the
  // origin. A mismatch returns from this helper before the dereference below, but the calling test
  // carries on.
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  if (got) expect_near(*got, *want, 1e-5f, what);
}

// An S-shaped curved segment between two straight ones.
const Nodes kCurved{{Vec2{0, 0}, std::nullopt, Vec2{2, 4}}, {Vec2{6, 0}, Vec2{4, -4}, std::nullopt}};

TEST(PatternPathFlatten, SampleCountsAndTags) {
  struct Case {
    const char* what;
    Nodes nodes;
    // per sample: segment (-1 for none), t, jump
    std::vector<std::tuple<int, float, bool>> expected_tags;
  };
  // A curved segment yields 24 samples at t = 1/24 up to 24/24. It has none at t = 0, since that
  // point is already the last sample of the segment before, or the path's opening sample.
  auto curve_tags = [](int segment) {
    std::vector<std::tuple<int, float, bool>> v;
    for (int k = 1; k <= 24; ++k) v.emplace_back(segment, static_cast<float>(k) / 24.0f, false);
    return v;
  };
  // The opening sample belongs to no segment, so a path of one curve has 1 + 24 = 25 samples.
  std::vector<std::tuple<int, float, bool>> curved_tags{{-1, 0.0f, false}};
  for (auto t : curve_tags(0)) curved_tags.push_back(t);
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one node", {{Vec2{1, 1}}}, {{-1, 0.0f, false}}},
      {"two nodes without handles", {{Vec2{0, 0}}, {Vec2{10, 0}}}, {{-1, 0.0f, false}, {0, 1.0f, false}}},
      {"a first node that is a jump", {{Vec2{0, 0}, std::nullopt, std::nullopt, true}, {Vec2{10, 0}}},
       {{-1, 0.0f, true}, {0, 1.0f, false}}},
      {"one handle makes a curve", {{Vec2{0, 0}, std::nullopt, Vec2{1, 3}}, {Vec2{10, 0}}}, curved_tags},
      {"the incoming handle alone makes a curve too", {{Vec2{0, 0}}, {Vec2{10, 0}, Vec2{9, 3}, std::nullopt}},
       curved_tags},
      // A jump segment is one sample even though its nodes carry handles.
      {"a jump into the third node",
       {{Vec2{0, 0}}, {Vec2{5, 0}, std::nullopt, Vec2{6, 3}}, {Vec2{10, 0}, Vec2{9, 3}, std::nullopt, true}},
       {{-1, 0.0f, false}, {0, 1.0f, false}, {1, 1.0f, true}}},
  };
  for (const auto& c : cases) {
    const auto samples = objects::flatten_pattern_nodes(c.nodes);
    // The count must match before the loop, which uses the same index into both lists. For the
    // empty path both are empty and neither loop below runs.
    ASSERT_EQ(samples.size(), c.expected_tags.size()) << c.what;
    for (std::size_t k = 0; k < samples.size(); ++k) {
      const auto [segment, t, jump] = c.expected_tags[k];
      // The sign is tested before the conversion, as -1 turned into std::size_t would become a
      // huge index rather than "no segment".
      EXPECT_EQ(samples[k].segment, segment < 0 ? std::nullopt : std::optional<std::size_t>(segment)) << c.what;
      EXPECT_FLOAT_EQ(samples[k].t, t) << c.what;
      EXPECT_EQ(samples[k].jump, jump) << c.what;
    }
    // Every segment ends on its end node.
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
      // Node 0 ends no segment (samples there have none); node i ends
      // segment i - 1.
      const objects::PatternSample* last = nullptr;
      // The loop keeps overwriting its result, so it ends with the final sample of the segment.
      // Node 0 is handled apart because i - 1 would wrap around there.
      for (const auto& s : samples)
        if (i == 0 ? !s.segment.has_value() : s.segment.has_value() && *s.segment == i - 1) last = &s;
      ASSERT_NE(last, nullptr) << c.what;
      // The comparison is exact: the end of a segment has to be the node's own position, with no
      // rounding left over from evaluating the curve.
      EXPECT_EQ(last->position, c.nodes[i].p) << c.what;
    }
  }
}

TEST(PatternPathFlatten, MissingHandlesSitOnTheChordThirds) {
  // A straight chord with one handle given: the other control point is the
  // chord's two-thirds point, so the curve starts towards (1, 3) and arrives
  // along the chord.
  const Nodes nodes{{Vec2{0, 0}, std::nullopt, Vec2{1, 3}}, {Vec2{9, 0}}};
  const auto seg = objects::pattern_segment(nodes, 0);
  EXPECT_EQ(seg.c2, (Vec2{6, 0}));
  const auto samples = objects::flatten_pattern_nodes(nodes);
  // The cubic at t = 1/2: (p0 + 3 c1 + 3 c2 + p3) / 8.
  expect_near(samples[12].position, Vec2{(0 + 3 + 18 + 9) / 8.0f, 9.0f / 8.0f}, 1e-5f, "midpoint");
}

TEST(PatternPathSplit, WorkedExamples) {
  struct Case {
    const char* what;
    Nodes nodes;
    std::size_t segment;
    float t;
    Nodes expected;
  } const cases[] = {
      {"a straight segment gets a corner on its chord",
       {{Vec2{0, 0}}, {Vec2{10, 0}}},
       0, 0.3f,
       {{Vec2{0, 0}}, {Vec2{3, 0}}, {Vec2{10, 0}}}},
      {"t = 0 is held at 2% of the segment", {{Vec2{0, 0}}, {Vec2{10, 0}}}, 0, 0.0f,
       {{Vec2{0, 0}}, {Vec2{0.2f, 0}}, {Vec2{10, 0}}}},
      {"t = 1 is held at 98% of the segment", {{Vec2{0, 0}}, {Vec2{10, 0}}}, 0, 1.0f,
       {{Vec2{0, 0}}, {Vec2{9.8f, 0}}, {Vec2{10, 0}}}},
      {"the second segment; a jump flag stays on its node",
       {{Vec2{0, 0}}, {Vec2{4, 0}}, {Vec2{4, 8}, std::nullopt, std::nullopt, true}},
       1, 0.5f,
       {{Vec2{0, 0}}, {Vec2{4, 0}}, {Vec2{4, 4}}, {Vec2{4, 8}, std::nullopt, std::nullopt, true}}},
      // Control points (0,0) (0,6) (6,6) (6,0) at t = 1/2: de Casteljau gives
      // (0,3) (3,6) (6,3), then (1.5,4.5) (4.5,4.5), then (3,4.5).
      {"a curved segment is split by de Casteljau",
       {{Vec2{0, 0}, std::nullopt, Vec2{0, 6}}, {Vec2{6, 0}, Vec2{6, 6}, std::nullopt}},
       0, 0.5f,
       {{Vec2{0, 0}, std::nullopt, Vec2{0, 3}},
        {Vec2{3, 4.5f}, Vec2{1.5f, 4.5f}, Vec2{4.5f, 4.5f}},
        {Vec2{6, 0}, Vec2{6, 3}, std::nullopt}}},
  };
  for (const auto& c : cases) {
    Nodes nodes = c.nodes;
    // The return value is the index of the inserted node. Splitting segment 1 puts the new node at
    // index 2 and moves the old end node to index 3.
    EXPECT_EQ(objects::split_pattern_segment(nodes, c.segment, c.t), c.segment + 1) << c.what;
    ASSERT_EQ(nodes.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      expect_near(nodes[i].p, c.expected[i].p, 1e-5f, c.what);
      // Handles are checked on the neighbours too, because splitting a curve shortens the outgoing
      // handle before the new node and the incoming one after it. In the de Casteljau case (0,6)
      // becomes (0,3) and (6,6) becomes (6,3).
      expect_handle(nodes[i].h_in, c.expected[i].h_in, c.what);
      expect_handle(nodes[i].h_out, c.expected[i].h_out, c.what);
      EXPECT_EQ(nodes[i].jump, c.expected[i].jump) << c.what;
    }
  }
}

TEST(PatternPathSplit, TheHalvesTraceTheOldCurve) {
  // These values lie inside the 2% to 98% range that a split is held to. Outside it the cut would
  // fall somewhere other than at, and the mapping below would not hold.
  for (const float at : {0.5f, 0.3f, 0.9f}) {
    Nodes nodes = kCurved;
    objects::split_pattern_segment(nodes, 0, at);
    const auto whole = objects::pattern_segment(kCurved, 0);
    const auto left = objects::pattern_segment(nodes, 0);
    const auto right = objects::pattern_segment(nodes, 1);
    for (int k = 0; k <= 10; ++k) {
      const float s = static_cast<float>(k) / 10.0f;
      // Each half has its own parameter from 0 to 1, which is mapped back to the whole curve. With
      // at = 0.3 and s = 0.5, the left half is compared at 0.15 and the right half at 0.3 + 0.7 *
      // 0.5 = 0.65.
      expect_near(objects::segment_point(left, s), objects::segment_point(whole, at * s), 1e-4f, "left half");
      expect_near(objects::segment_point(right, s), objects::segment_point(whole, at + (1 - at) * s), 1e-4f,
                  "right half");
    }
  }
}

TEST(PatternPathNearest, FindsTheSegmentAndParameter) {
  // Segment 0 runs along y = 0 and segment 1 rises along x = 10, so the expected t is simply the
  // distance along the leg divided by 10.
  const Nodes zig{{Vec2{0, 0}}, {Vec2{10, 0}}, {Vec2{10, 10}}};
  struct Case {
    const char* what;
    Nodes nodes;
    Vec2 point;
    float tolerance;
    std::optional<std::size_t> segment;
    float t;
  } const cases[] = {
      {"beside the first segment", zig, {3, 0.5f}, 1.0f, 0, 0.3f},
      {"beside the second segment", zig, {10.4f, 7}, 1.0f, 1, 0.7f},
      {"too far from the path", zig, {5, 3}, 1.0f, std::nullopt, 0.0f},
      // The curve's middle sample lies at (3, 0): t = 1/2 on the S curve.
      {"on a curve", kCurved, {3, 0.05f}, 0.5f, 0, 0.5f},
      {"one node has no path", {{Vec2{0, 0}}}, {0, 0}, 1.0f, std::nullopt, 0.0f},
      {"any distance", zig, {30, 0}, std::numeric_limits<float>::infinity(), 0, 1.0f},
      // On the corner both segments are as near: the earlier one wins.
      {"a tie", zig, {11, -1}, 5.0f, 0, 1.0f},
      // Nearest to the jump's line, but the jump is passed over.
      {"beside a jump", {{Vec2{0, 0}}, {Vec2{10, 0}}, {Vec2{10, 10}, std::nullopt, std::nullopt, true}},
       {10.2f, 7}, 100.0f, 0, 1.0f},
  };
  for (const auto& c : cases) {
    const auto hit = objects::nearest_on_pattern(c.nodes, c.point, c.tolerance);
    ASSERT_EQ(hit.has_value(), c.segment.has_value()) << c.what;
    // A case that expects no hit is finished here, and its t of 0 in the table is just a filler.
    if (!hit) continue;
    EXPECT_EQ(hit->segment, *c.segment) << c.what;
    // The margin is well below the 1/24 spacing of curve samples, so an answer one sample off
    // fails.
    EXPECT_NEAR(hit->t, c.t, 0.01f) << c.what;
    EXPECT_LE(hit->distance, c.tolerance) << c.what;
  }
}

TEST(PatternPathMove, MovesTheHandlesItHas) {
  PatternNode n{Vec2{1, 1}, Vec2{0, 1}, std::nullopt, true};
  objects::move_pattern_node(n, Vec2{2, -1});
  // The offset (2, -1) is added to the position and to the incoming handle. The absent handle
  // stays absent and the jump flag is kept.
  EXPECT_EQ(n, (PatternNode{Vec2{3, 0}, Vec2{2, 0}, std::nullopt, true}));
}

TEST(PatternPathEnds, RulesOnATenMillimetreTile) {
  // First node h_out (2, 2); last node (10, 0) with h_in (8, 2), no h_out.
  const Nodes tile{{Vec2{0, 0}, Vec2{-1, -1}, Vec2{2, 2}}, {Vec2{5, 3}}, {Vec2{10, 0}, Vec2{8, 2}, std::nullopt}};
  struct Case {
    const char* what;
    void (*rule)(Nodes&);
    std::optional<Vec2> first_in, first_out, last_in, last_out;
  } const cases[] = {
      {"join: incoming side from the end, outgoing from the start", objects::join_tile_ends, Vec2{-2, 2},
       Vec2{2, 2}, Vec2{8, 2}, Vec2{12, 2}},
      {"link: both from the end", objects::link_end_handles, Vec2{-2, 2}, std::nullopt, Vec2{8, 2},
       std::nullopt},
      {"copy: both from the start", objects::copy_start_handles, Vec2{-1, -1}, Vec2{2, 2}, Vec2{9, -1},
       Vec2{12, 2}},
  };
  for (const auto& c : cases) {
    Nodes nodes = tile;
    c.rule(nodes);
    expect_handle(nodes[0].h_in, c.first_in, c.what);
    // Absence is carried across as well: the link rule removes the first node's (2, 2), because
    // the last node has no outgoing handle.
    expect_handle(nodes[0].h_out, c.first_out, c.what);
    expect_handle(nodes[2].h_in, c.last_in, c.what);
    expect_handle(nodes[2].h_out, c.last_out, c.what);
    // The rules may change only the handles of the two end nodes, so the middle node and both end
    // positions must compare exactly equal.
    EXPECT_EQ(nodes[1], tile[1]) << c.what;
    EXPECT_EQ(nodes[0].p, tile[0].p) << c.what;
    EXPECT_EQ(nodes[2].p, tile[2].p) << c.what;
    // A single node is left alone.
    Nodes one{tile[0]};
    c.rule(one);
    EXPECT_EQ(one, Nodes{tile[0]}) << c.what;
  }
}

}  // namespace
}  // namespace pattern_path_test
