/*
 * Checks path editing and copying: moving a node, splitting a segment, choosing copy names,
 * duplicating objects or runs of nodes, and creating satin and manual objects. The path tests
 * compare a changed Subpath with the original, point by point or by sampling the curve. The object
 * tests build an ObjectList, run one call and look at order, names, ids and selection. Copied
 * objects go in front of their sources and become the selection, so indices read after a call
 * already count them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/bezier/drag.h"
#include "model/objects/duplicate.h"
#include "model/objects/node_ops.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::CubicSegment;
using objects::MetaNode;
using objects::NodeMode;
using objects::NodeRef;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;

// A path whose segment points are all distinct, so a test sees which moved.
Subpath curvy(bool closed, std::size_t n) {
  Subpath s;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = 10.0f * static_cast<float>(i);
    // Node heights alternate between 4 and 0, but the last segment of a closed path returns to the
    // origin. Four closed segments have nodes (0, 0), (10, 4), (20, 0) and (30, 4).
    const float y3 = (closed && i + 1 == n) ? 0.0f : static_cast<float>((i + 1) % 2) * 4.0f;
    const float x3 = (closed && i + 1 == n) ? 0.0f : x + 10.0f;
    const Vec2 p0 = i == 0 ? Vec2{0, 0} : s.segments.back().p3;
    s.segments.push_back({p0, {x + 3, 7}, {x + 6, -7}, {x3, y3}});
  }
  s.closed = closed;
  // Runs after closed is set, because a closed path of n segments has n nodes and an open one n +
  // 1.
  s.normalize_node_arrays();
  return s;
}

// ----- Subpath::move_node -----

// Which of the points (segment, point 0..3) moved by the delta.
std::vector<std::pair<std::size_t, int>> moved(const Subpath& before, const Subpath& after) {
  // Changed points are listed in path order, ready to compare with a case's list. The second path
  // must have no fewer segments than the first.
  std::vector<std::pair<std::size_t, int>> out;
  for (std::size_t k = 0; k < before.segments.size(); ++k) {
    const auto& a = before.segments[k];
    const auto& b = after.segments[k];
    const Vec2 pa[] = {a.p0, a.p1, a.p2, a.p3}, pb[] = {b.p0, b.p1, b.p2, b.p3};
    for (int q = 0; q < 4; ++q) {
      if (pa[q] == pb[q]) continue;
      // The expected delta is tied to the 1.5 and -2 that MoveNode passes. Both add exactly to the
      // whole-number coordinates of curvy, so no tolerance is needed.
      EXPECT_EQ(pb[q] - pa[q], (Vec2{1.5f, -2.0f})) << "segment " << k << " point " << q;
      out.emplace_back(k, q);
    }
  }
  return out;
}

// A node is stored twice, as p3 of one segment and p0 of the next, and moves with the handle on
// either side. Interior node 2 therefore changes p2 and p3 of segment 1 and p0 and p1 of segment
// 2. In a closed path node 0 joins segment 3 to segment 0, so four points move there as well.
TEST(MoveNode, MovesTheNodeWithBothHandles) {
  using Moved = std::vector<std::pair<std::size_t, int>>;
  struct Case {
    const char* what;
    bool closed;
    std::size_t index;
    Moved want;
  };
  const Case cases[] = {
      {"interior node", false, 2, {{1, 2}, {1, 3}, {2, 0}, {2, 1}}},
      {"first node of an open path", false, 0, {{0, 0}, {0, 1}}},
      {"end node of an open path", false, 4, {{3, 2}, {3, 3}}},
      {"node 0 of a closed path", true, 0, {{0, 0}, {0, 1}, {3, 2}, {3, 3}}},
      // Index n of a closed path names node 0 too: the joint stays closed.
      {"index n of a closed path", true, 4, {{0, 0}, {0, 1}, {3, 2}, {3, 3}}},
      {"index past the end", false, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Subpath before = curvy(c.closed, 4);
    Subpath after = before;
    after.move_node(c.index, 1.5f, -2.0f);
    EXPECT_EQ(moved(before, after), c.want);
    EXPECT_EQ(after.node_modes, before.node_modes);
  }
  Subpath empty;
  empty.move_node(0, 1.0f, 1.0f);
  EXPECT_TRUE(empty.segments.empty());
}

// ----- split_segment -----

TEST(SplitSegment, HalvesTraceTheOldSegment) {
  // Parameter u maps back to the old curve as u * t on the first half and t + u * (1 - t) on the
  // second. With t = 0.3 and u = 0.5 the halves are compared at 0.15 and 0.65.
  const CubicSegment seg{{0, 0}, {2, 9}, {11, -4}, {14, 3}};
  for (const float t : {0.5f, 1.0f / 64.0f, 0.3f, 63.0f / 64.0f}) {
    SCOPED_TRACE(t);
    Subpath s;
    s.segments = {seg};
    s.normalize_node_arrays();
    objects::split_segment(s, 0, t);
    ASSERT_EQ(s.segments.size(), 2u);
    for (int k = 0; k <= 64; ++k) {
      const float u = static_cast<float>(k) / 64.0f;
      const Vec2 a = bezier::cubic_point(s.segments[0], u);
      const Vec2 b = bezier::cubic_point(s.segments[1], u);
      const Vec2 wa = bezier::cubic_point(seg, u * t), wb = bezier::cubic_point(seg, t + u * (1.0f - t));
      EXPECT_LT(distance(a, wa), 1e-5f * 16.0f) << "first half at " << u;
      EXPECT_LT(distance(b, wb), 1e-5f * 16.0f) << "second half at " << u;
    }
    // Exact equality, unlike the sampled points: a small gap here would separate the halves.
    EXPECT_EQ(s.segments[0].p3, s.segments[1].p0);
    EXPECT_EQ(s.node_modes[1], NodeMode::Smooth);
    EXPECT_EQ(s.anchor_props[1], objects::NodeProps{});
  }
}

TEST(SplitSegment, MidpointWithinTheAcceptedTolerance) {
  const CubicSegment seg{{0, 0}, {5, 10}, {15, 10}, {20, 0}};
  Subpath s;
  s.segments = {seg};
  objects::split_segment(s, 0, 0.5f);
  for (int k = 0; k <= 64; ++k) {
    const float u = static_cast<float>(k) / 64.0f;
    EXPECT_LT(distance(bezier::cubic_point(s.segments[0], u), bezier::cubic_point(seg, u * 0.5f)), 1e-5f);
    EXPECT_LT(distance(bezier::cubic_point(s.segments[1], u), bezier::cubic_point(seg, 0.5f + u * 0.5f)), 1e-5f);
  }
}

TEST(SplitSegment, ShortNodeListsArePaddedFirst) {
  // A loaded path may carry fewer mode and anchor entries than nodes.
  Subpath s = poly({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
  // One mode for four nodes. The new node goes in at index 3, beyond the end of this list, so the
  // missing entries have to be filled in first, with Smooth.
  s.node_modes = {NodeMode::Sharp};
  s.anchor_props.clear();
  objects::split_segment(s, 2, 0.5f);
  EXPECT_EQ(s.segments.size(), 4u);
  EXPECT_EQ(s.node_modes,
            (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Smooth, NodeMode::Smooth, NodeMode::Smooth,
                                   NodeMode::Smooth}));
  EXPECT_EQ(s.anchor_props.size(), 5u);
}

TEST(SplitSegment, MetaNodesKeepTheirPlaceAndLaterNodesShift) {
  Subpath s = poly({{0, 0}, {10, 0}, {20, 0}}, false);
  s.node_modes = {NodeMode::Sharp, NodeMode::Free, NodeMode::Sharp};
  // Splitting at 0.5 rescales positions: 0.25 becomes 0.25 / 0.5 = 0.5 on segment 0, and 0.75
  // becomes (0.75 - 0.5) / 0.5 = 0.5 on segment 1. The meta node of old segment 1 moves to segment
  // 2.
  s.meta_nodes = {MetaNode{0, 0.25f, {}}, MetaNode{0, 0.75f, {}}, MetaNode{1, 0.5f, {}}};
  objects::split_segment(s, 0, 0.5f);
  ASSERT_EQ(s.meta_nodes.size(), 3u);
  EXPECT_EQ(s.meta_nodes[0].seg_idx, 0u);
  EXPECT_NEAR(s.meta_nodes[0].seg_arc_t, 0.5f, 1e-3f);
  EXPECT_EQ(s.meta_nodes[1].seg_idx, 1u);
  EXPECT_NEAR(s.meta_nodes[1].seg_arc_t, 0.5f, 1e-3f);
  EXPECT_EQ(s.meta_nodes[2].seg_idx, 2u);
  // Renumbered but not recomputed, hence compared without a tolerance.
  EXPECT_EQ(s.meta_nodes[2].seg_arc_t, 0.5f);
  EXPECT_EQ(s.node_modes, (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Smooth, NodeMode::Free, NodeMode::Sharp}));
}

TEST(SplitSegment, IndexPastTheEndDoesNothing) {
  Subpath s = poly({{0, 0}, {10, 0}}, false);
  const Subpath before = s;
  objects::split_segment(s, 1, 0.5f);
  EXPECT_EQ(s, before);
}

// ----- next_copy_name -----

TEST(NextCopyName, Sequence) {
  // A trailing " copy" gains a 2, and " copy N" becomes N + 1 when N is plain digits and not too
  // large. 4294967295 still counts up, so the sum must not wrap at 32 bits, while 99999999999 is
  // treated as ordinary text and gets a fresh " copy".
  const std::pair<const char*, const char*> cases[] = {
      {"Star", "Star copy"},
      {"Star copy", "Star copy 2"},
      {"Star copy 2", "Star copy 3"},
      {"Star copy 41", "Star copy 42"},
      {"Star copy x", "Star copy x copy"},
      {"Star copy -7", "Star copy -7 copy"},
      {"Star copy 99999999999", "Star copy 99999999999 copy"},
      {"Star copy ", "Star copy  copy"},
      {"", " copy"},
      {"Star copy 4294967295", "Star copy 4294967296"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(objects::next_copy_name(in), want) << in;
}

// ----- duplicating objects -----

std::vector<std::string> split_names(const ObjectList& l) {
  std::vector<std::string> out;
  for (const auto& o : l.objects) out.push_back(o.name);
  return out;
}

TEST(DuplicateObjects, CopyGoesInFrontOfItsSourceAndIsSelected) {
  std::vector<objects::DesignObject> objs;
  const char* n[] = {"A", "B", "C", "Star", "E", "F"};
  // Object i has id i + 1, so the selected id 4 is "Star" at index 3 and the first free id is 7.
  for (std::uint32_t i = 0; i < 6; ++i) objs.push_back(object(i + 1, {square(0, 0, 5)}, n[i]));
  ObjectList l = list_of(std::move(objs), {4});
  l.node_selection = {{0, 1}};
  l.selected_manual_points = {2};
  ASSERT_TRUE(objects::duplicate_selected_objects(l));
  EXPECT_EQ(split_names(l), (std::vector<std::string>{"A", "B", "C", "Star copy", "Star", "E", "F"}));
  EXPECT_EQ(l.objects[3].id, 7u);
  EXPECT_EQ(l.next_id, 8u);
  EXPECT_TRUE(l.objects[3].stale);
  // Index 3 is the copy and 4 the source; the outline is not shifted.
  EXPECT_EQ(l.objects[3].subpaths, l.objects[4].subpaths);
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{7}));
  EXPECT_TRUE(l.node_selection.empty());
  EXPECT_TRUE(l.selected_manual_points.empty());
  EXPECT_TRUE(l.changed);
}

// An id listed twice yields one copy. The copies stand together in front of the frontmost source,
// in list order rather than selection order: they take indices 2 and 3, which moves O2 to 4 and O5
// to 7.
TEST(DuplicateObjects, RepeatedAndUnorderedSelection) {
  std::vector<objects::DesignObject> objs;
  for (std::uint32_t i = 0; i < 7; ++i) objs.push_back(object(i + 1, {}, std::string("O").append(std::to_string(i))));
  // Positions 5, 2 and 2 again.
  ObjectList l = list_of(std::move(objs), {6, 3, 3});
  ASSERT_TRUE(objects::duplicate_selected_objects(l));
  EXPECT_EQ(l.objects[2].name, "O2 copy");
  EXPECT_EQ(l.objects[3].name, "O5 copy");
  EXPECT_EQ(l.objects[4].name, "O2");
  EXPECT_EQ(l.objects[7].name, "O5");
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{8, 9}));
}

// A name must be free among the objects present and the copies made in the same call. The second
// of two Stars therefore gets "Star copy 2", because the first has just taken "Star copy".
TEST(DuplicateObjects, NamesSkipThoseInUse) {
  struct Case {
    const char* what;
    std::vector<std::string> present;
    std::vector<std::uint32_t> selected;  // ids
    std::vector<std::string> want;        // copy names in order
  };
  const Case cases[] = {
      {"existing copies", {"Star", "Star copy", "Star copy 2"}, {1}, {"Star copy 3"}},
      {"two sources of one name", {"Star", "Star"}, {1, 2}, {"Star copy", "Star copy 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<objects::DesignObject> objs;
    for (std::uint32_t i = 0; i < c.present.size(); ++i) objs.push_back(object(i + 1, {}, c.present[i]));
    ObjectList l = list_of(std::move(objs), c.selected);
    ASSERT_TRUE(objects::duplicate_selected_objects(l));
    std::vector<std::string> got;
    for (std::uint32_t id : l.selected) got.push_back(l.objects[*l.index_of(id)].name);
    EXPECT_EQ(got, c.want);
  }
}

TEST(DuplicateObjects, CopiesDropLayoutLinksAndFollowCopiedGuides) {
  objects::DesignObject guide = object(1, {poly({{0, 0}, {10, 0}}, false)}, "Guide");
  guide.stitch_style = objects::StitchStyle::Guide{};
  objects::DesignObject fill = object(2, {square(0, 0, 10)}, "Fill");
  objects::StitchStyle::Fill f;
  f.guide_id = 1;
  // 42 names no object in either list, so the copies drop it and keep the guide reference.
  f.cut_guide_ids = {1, 42};
  fill.stitch_style = f;
  // Text box and generator ids are cleared in a copy, whereas breaking an object apart keeps them.
  fill.text_box_id = 5;
  fill.generator_id = 6;
  objects::DesignObject other = object(3, {square(0, 0, 10)}, "Other");
  other.stitch_style = f;

  // Guide copied along: the fill's copy follows the guide's copy.
  ObjectList both = list_of({guide, fill}, {1, 2});
  ASSERT_TRUE(objects::duplicate_selected_objects(both));
  // The order is now Guide copy, Fill copy, Guide, Fill.
  const auto& fill_copy = both.objects[1];
  ASSERT_EQ(fill_copy.name, "Fill copy");
  const auto* fc = fill_copy.stitch_style.get_if<objects::StitchStyle::Fill>();
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->guide_id, std::optional<std::uint32_t>(both.objects[0].id));
  EXPECT_EQ(fc->cut_guide_ids, (std::vector<std::uint32_t>{both.objects[0].id}));
  EXPECT_FALSE(fill_copy.text_box_id);
  EXPECT_FALSE(fill_copy.generator_id);

  // Fill copied alone: it keeps the original guide; an id naming no guide goes.
  ObjectList alone = list_of({guide, other}, {3});
  ASSERT_TRUE(objects::duplicate_selected_objects(alone));
  const auto* oc = alone.objects[1].stitch_style.get_if<objects::StitchStyle::Fill>();
  ASSERT_NE(oc, nullptr);
  EXPECT_EQ(oc->guide_id, std::optional<std::uint32_t>(1));
  EXPECT_EQ(oc->cut_guide_ids, (std::vector<std::uint32_t>{1}));
}

TEST(DuplicateObjects, NothingSelectedChangesNothing) {
  // The selection is not empty, but 99 names no object, so there is nothing to copy.
  ObjectList l = list_of({object(1, {})}, {99});
  const ObjectList before = l;
  EXPECT_FALSE(objects::duplicate_selected_objects(l));
  EXPECT_EQ(l, before);
}

// ----- duplicating nodes -----

TEST(DuplicateNodes, RunsOfConsecutiveNodes) {
  // The order of selection does not matter, and a run from node a to node b copies segments a to b
  // - 1. Nodes 3, 1, 2 form the run 1 to 3 and give segments 1 and 2; a node without a selected
  // neighbour gives nothing.
  struct Case {
    const char* what;
    Subpath path;
    std::vector<NodeRef> selection;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> want_runs;  // (first segment, segment count)
  };
  Subpath short_modes = poly({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 5}, {50, 0}}, false);
  short_modes.node_modes.resize(3);
  const Case cases[] = {
      {"nodes 1-3 of an open path", poly({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 5}, {50, 0}}, false),
       {{0, 3}, {0, 1}, {0, 2}}, {{1, 2}}},
      {"no two consecutive", poly({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 5}, {50, 0}}, false),
       {{0, 0}, {0, 2}, {0, 4}}, {}},
      {"no wrap across the closing node", square(0, 0, 10), {{0, 0}, {0, 3}}, {}},
      // Index n of a closed path still ends a run: the closing segment is
      // copied, without modes (node n has no entry).
      {"closing segment by index n", square(0, 0, 10), {{0, 3}, {0, 4}}, {{3, 1}}},
      {"run past the last segment", poly({{0, 0}, {10, 0}}, false), {{0, 1}, {0, 2}}, {}},
      {"two runs", poly({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 5}, {50, 0}}, false),
       {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {0, 5}}, {{0, 1}, {3, 2}}},
      {"missing subpath skipped", square(0, 0, 10), {{3, 0}, {3, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = list_of({object(1, {c.path})}, {1});
    l.node_selection = c.selection;
    const bool done = objects::duplicate_selected_nodes(l);
    EXPECT_EQ(done, !c.want_runs.empty());
    const auto& subs = l.objects[0].subpaths;
    ASSERT_EQ(subs.size(), 1 + c.want_runs.size());
    if (!done) {
      EXPECT_EQ(l.node_selection, c.selection);
      continue;
    }
    std::vector<NodeRef> want_sel;
    for (std::size_t r = 0; r < c.want_runs.size(); ++r) {
      const auto [first, count] = c.want_runs[r];
      const Subpath& added = subs[1 + r];
      // Open even when the source is a closed square.
      EXPECT_FALSE(added.closed);
      ASSERT_EQ(added.segments.size(), count);
      for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(added.segments[k], c.path.segments[first + k]);
      // Modes are copied for the whole run or not at all: its last node, first + count, needs an
      // entry. Nodes 1 to 3 of six pass, as 3 < 6; the closing segment of the square fails, as 4 <
      // 4 is false.
      EXPECT_EQ(added.node_modes.size(), first + count < c.path.node_modes.size() ? count + 1 : 0);
      // A run of count segments has count + 1 nodes, and the new selection covers them. Added
      // subpaths follow the original, so their indices start at 1.
      for (std::uint64_t n = 0; n <= count; ++n) want_sel.emplace_back(1 + r, n);
    }
    EXPECT_EQ(l.node_selection, want_sel);
    EXPECT_TRUE(l.objects[0].stale);
    EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{1}));
  }

  // The source's mode list stops before the run's last node: no modes copied.
  ObjectList l = list_of({object(1, {short_modes})}, {1});
  // Modes exist for nodes 0 to 2. Node 3 has none, so even the mode of node 2 is left out.
  l.node_selection = {{0, 2}, {0, 3}};
  ASSERT_TRUE(objects::duplicate_selected_nodes(l));
  EXPECT_EQ(l.objects[0].subpaths[1].segments, (std::vector<CubicSegment>{short_modes.segments[2]}));
  EXPECT_TRUE(l.objects[0].subpaths[1].node_modes.empty());
}

// ----- satin and manual creators -----

TEST(SatinCreators, NewColumnsAndTheNoDiscardRule) {
  ObjectList l = list_of({object(1, {square(0, 0, 10)}, "Path")}, {1});
  l.objects[0].thread_color = {200, 10, 10};
  // A path object stays as it is: the column is a new object in its colour.
  l.make_primary_satin_column();
  ASSERT_EQ(l.objects.size(), 2u);
  EXPECT_EQ(l.objects[1].subpaths.size(), 1u);
  // The new object goes to the front, which moves the path to index 1. The number in the name
  // matches the list's new size, as it does for "Manual 4" below.
  EXPECT_EQ(l.objects[0].name, "Satin 2");
  EXPECT_TRUE(l.objects[0].stitch_style.is<objects::StitchStyle::SatinColumn>());
  EXPECT_EQ(l.objects[0].subpaths.size(), 2u);
  EXPECT_EQ(l.objects[0].thread_color, (objects::Rgb{200, 10, 10}));
  // An empty column is not copied; one with rail segments is.
  l.add_satin_column_like(0);
  EXPECT_EQ(l.objects.size(), 2u);
  // Filling one of the two subpaths is enough for the column to be copied.
  l.objects[0].subpaths[1] = poly({{0, 0}, {5, 0}}, false);
  l.add_satin_column_like(0);
  EXPECT_EQ(l.objects.size(), 3u);
  l.add_manual_object();
  EXPECT_EQ(l.objects[0].name, "Manual 4");
  EXPECT_TRUE(l.manual_appending);
  EXPECT_TRUE(l.objects[0].stitch_style.is<objects::StitchStyle::Manual>());
}

}  // namespace
