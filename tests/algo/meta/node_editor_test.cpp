/*
 * Drives the section that shows and edits the selected node, without any user interface. A test
 * puts a selection into an object list, then node_section_view derives what to show and
 * apply_node_section_edit writes a change back to the selected item. The edit returns whether it
 * wrote something, and the object's stale flag has to agree with that. Selections are plain
 * indexes, so they can outlive the items they point to; both functions must cope with that.
 */
#include "algo/meta/node_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/model_fixtures.h"

namespace {

using meta::NodeSectionEdit;
using meta::NodeSectionView;
using objects::NodeInterp;
using objects::StitchStyle;
using objects::Vec2;
using Kind = NodeSectionView::Kind;

// One selected object (id 7) with a five-node open path along x from 0 to
// 40 and one meta node at 37.5 % of the second segment.
objects::ObjectList fixture(StitchStyle style = StitchStyle(objects::style::Running{})) {
  objects::Subpath sp = model_ops_test::poly({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, false);
  // One entry for each of the five nodes, so the tests can index the properties of a node
  // directly.
  sp.anchor_props.resize(5);
  sp.meta_nodes.push_back({1, 0.375f, {}});
  objects::DesignObject o = model_ops_test::object(7, {sp});
  o.stitch_style = std::move(style);
  return model_ops_test::list_of({o}, {7});
}

TEST(MetaNodeSection, WhatTheSectionShows) {
  // The width is 5 so that the cases can tell a width taken from the style apart from the fixed 3
  // that is shown elsewhere.
  objects::style::Zigzag zigzag;
  zigzag.width_mm = 5.0f;
  struct Case {
    const char* name;
    StitchStyle style;
    std::function<void(objects::ObjectList&)> setup;
    Kind kind;
    std::string header;
    float width;
    bool width_set;
  };
  // Wraps a selection into a setup step. It is captured by value because the returned function
  // runs long after this call has ended.
  const auto select = [](meta::MetaSelection s) { return [s](objects::ObjectList& l) { l.meta_selection = s; }; };
  // Headers count from one while selections count from zero, so anchor 2 of five reads "Anchor 3 /
  // 5". A path node takes its width from a zigzag or motif, but shows 3 on a running path, where
  // meta::default_width gives 1. A meta node shows 3 even on a zigzag of 5. A selection whose
  // target does not exist gives Nothing.
  const Case cases[] = {
      {"meta node on a zigzag shows 3", StitchStyle(zigzag), select(meta::MetaNode{0, 0}), Kind::MetaNode,
       "Seg 2  37.5%", 3.0f, false},
      {"meta angle handle", StitchStyle(zigzag), select(meta::MetaAngle{0, 0}), Kind::MetaNode, "Seg 2  37.5%", 3.0f,
       false},
      {"path node on a zigzag shows its width", StitchStyle(zigzag), select(meta::Anchor{0, 2}), Kind::Anchor,
       "Anchor 3 / 5", 5.0f, false},
      {"path node on a running path", StitchStyle(objects::style::Running{}), select(meta::AnchorAngle{0, 2}),
       Kind::Anchor, "Anchor 3 / 5", 3.0f, false},
      {"path node on a motif", StitchStyle(objects::style::Motif{}), select(meta::Anchor{0, 0}), Kind::Anchor,
       "Anchor 1 / 5", 4.0f, false},
      {"own width",
       StitchStyle(zigzag),
       [](objects::ObjectList& l) {
         // The node's own width wins over the zigzag's 5, and width_set tells the two apart.
         l.objects[0].subpaths[0].anchor_props[4].width_mm = 7.5f;
         l.meta_selection = meta::Anchor{0, 4};
       },
       Kind::Anchor, "Anchor 5 / 5", 7.5f, true},
      {"start point",
       StitchStyle(zigzag),
       [](objects::ObjectList& l) {
         // The point must exist as well as be selected: the end point case below selects one that
         // was not set and shows nothing.
         l.objects[0].start_point = Vec2(12.3456f, -4.0f);
         l.meta_selection = meta::StartPoint{};
       },
       Kind::Point, "Start point", 3.0f, false},
      {"end point not set", StitchStyle(zigzag), select(meta::EndPoint{}), Kind::Nothing, "", 3.0f, false},
      {"fill centre", StitchStyle(zigzag), select(meta::FillCenter{}), Kind::Nothing, "", 3.0f, false},
      {"no meta selection", StitchStyle(zigzag), [](objects::ObjectList&) {}, Kind::Nothing, "", 3.0f, false},
      {"removed meta node", StitchStyle(zigzag), select(meta::MetaNode{0, 1}), Kind::Nothing, "", 3.0f, false},
      {"removed subpath", StitchStyle(zigzag), select(meta::Anchor{1, 0}), Kind::Nothing, "", 3.0f, false},
      {"no primary object",
       StitchStyle(zigzag),
       [](objects::ObjectList& l) {
         // The meta selection itself is still valid here; the section stays empty because no
         // object is selected.
         l.meta_selection = meta::MetaNode{0, 0};
         l.selected.clear();
       },
       Kind::Nothing, "", 3.0f, false},
  };
  for (const Case& c : cases) {
    auto list = fixture(c.style);
    c.setup(list);
    const NodeSectionView v = meta::node_section_view(list);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.header, c.header) << c.name;
    EXPECT_FLOAT_EQ(v.width_shown, c.width) << c.name;
    EXPECT_EQ(v.width_set, c.width_set) << c.name;
  }
  auto list = fixture();
  // Coordinates are rounded to two decimals with zeros kept, so 12.3456 reads 12.35 and -4 reads
  // -4.00.
  list.objects[0].start_point = Vec2(12.3456f, -4.0f);
  list.meta_selection = meta::StartPoint{};
  EXPECT_EQ(meta::node_section_view(list).coordinates, "12.35, -4.00 mm");
}

TEST(MetaNodeSection, TickingOverrideAngleStartsAcrossThePath) {
  struct Case {
    const char* name;
    std::vector<Vec2> path;
    meta::MetaSelection sel;
    float angle;
  };
  // The expected angle is the path direction plus 90 degrees, brought back into range: right to
  // left is 180 + 90 = 270, which is stored as -90. The last node of an open path has no segment
  // after it and still gets the direction of the one that ends there.
  const Case cases[] = {
      {"node, left to right", {{0, 0}, {40, 0}}, meta::Anchor{0, 0}, 90.0f},
      {"node, right to left", {{40, 0}, {0, 0}}, meta::Anchor{0, 0}, -90.0f},
      {"last node of an open path", {{0, 0}, {40, 0}}, meta::Anchor{0, 1}, 90.0f},
      {"meta node, left to right", {{0, 0}, {40, 0}}, meta::MetaNode{0, 0}, 90.0f},
      {"meta node, right to left", {{40, 0}, {0, 0}}, meta::MetaAngle{0, 0}, -90.0f},
      {"node, downwards", {{0, 0}, {0, 40}}, meta::Anchor{0, 0}, 180.0f},
  };
  for (const Case& c : cases) {
    objects::Subpath sp = model_ops_test::poly({c.path[0], c.path[1]}, false);
    sp.anchor_props.resize(2);
    // A meta node halfway along lets the same path serve both the node and the meta node
    // selections.
    sp.meta_nodes.push_back({0, 0.5f, {}});
    auto list = model_ops_test::list_of({model_ops_test::object(2, {sp})}, {2});
    list.meta_selection = c.sel;
    NodeSectionEdit e;
    // No angle is given along with the tick, so the edit itself has to fill in the path normal.
    e.override_angle = true;
    ASSERT_TRUE(meta::apply_node_section_edit(list, e)) << c.name;
    const auto v = meta::node_section_view(list);
    ASSERT_TRUE(v.angle) << c.name;
    EXPECT_NEAR(*v.angle, c.angle, 1e-3) << c.name;
    EXPECT_TRUE(list.objects[0].stale) << c.name;
    // Clearing it returns to the path normal.
    e.override_angle = false;
    ASSERT_TRUE(meta::apply_node_section_edit(list, e));
    // An empty angle means that the override is gone, not that it is zero.
    EXPECT_FALSE(meta::node_section_view(list).angle) << c.name;
  }
}

TEST(MetaNodeSection, EditsWriteTheSelectedItemOnly) {
  // Each case names the full expected properties of node 2 and meta node 0, so a write to the
  // wrong one of them, or to a second field, shows up too.
  struct Case {
    const char* name;
    meta::MetaSelection sel;
    std::function<void(NodeSectionEdit&)> edit;
    bool written;
    objects::NodeProps anchor2;  // node 2 afterwards
    objects::NodeProps meta0;    // meta node 0 afterwards
  };
  // Clearing a width that was not set still counts as a write: it returns true and marks the
  // object stale although the properties stay equal. An angle of 725 is kept as it is and not
  // reduced to 5. Index 9 on a five-node path and the fill centre have nothing to write to, so
  // they return false.
  const Case cases[] = {
      {"width creates an override", meta::Anchor{0, 2}, [](NodeSectionEdit& e) { e.width = 4.5f; }, true,
       {4.5f, std::nullopt, NodeInterp::Linear}, {}},
      {"x clears a meta node's width that was never set", meta::MetaNode{0, 0},
       [](NodeSectionEdit& e) { e.clear_width = true; }, true, {}, {}},
      {"any angle, no wrap", meta::MetaNode{0, 0},
       [](NodeSectionEdit& e) {
         e.override_angle = true;
         e.angle = 725.0f;
       },
       true, {}, {std::nullopt, 725.0f, NodeInterp::Linear}},
      {"blend", meta::AnchorAngle{0, 2}, [](NodeSectionEdit& e) { e.interp = NodeInterp::Hold; }, true,
       {std::nullopt, std::nullopt, NodeInterp::Hold}, {}},
      {"nothing done", meta::Anchor{0, 2}, [](NodeSectionEdit&) {}, false, {}, {}},
      {"stale index writes nothing", meta::Anchor{0, 9}, [](NodeSectionEdit& e) { e.width = 4.5f; }, false, {}, {}},
      {"fill centre writes nothing", meta::FillCenter{}, [](NodeSectionEdit& e) { e.width = 4.5f; }, false, {}, {}},
  };
  for (const Case& c : cases) {
    auto list = fixture();
    list.meta_selection = c.sel;
    // Fields that the case leaves alone stay unset, which the edit takes as "do not change".
    NodeSectionEdit e;
    c.edit(e);
    EXPECT_EQ(meta::apply_node_section_edit(list, e), c.written) << c.name;
    // An edit that wrote nothing must not mark the object stale either.
    EXPECT_EQ(list.objects[0].stale, c.written) << c.name;
    const auto& sp = list.objects[0].subpaths[0];
    EXPECT_EQ(sp.anchor_props[2], c.anchor2) << c.name;
    EXPECT_EQ(sp.meta_nodes[0].props, c.meta0) << c.name;
    // The four nodes that no case selects successfully must still have default properties.
    for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(sp.anchor_props[i], objects::NodeProps{}) << c.name;
  }
}

TEST(MetaNodeSection, PointHintKeepsItsSpaces) {
  const std::string& h = meta::point_hint();
  // The hint text carries runs of exactly 38 spaces. Finding 38 would also succeed inside a longer
  // run, so the last check rules out 39.
  const std::string run(38, ' ');
  const auto first = h.find(run);
  ASSERT_NE(first, std::string::npos);
  // Cutting at the first run checks the opening words and that nothing else stands before the gap.
  EXPECT_EQ(h.substr(0, first), "Drag it with the Meta tool. On a fill it can sit");
  EXPECT_NE(h.find(run + "stays on the path."), std::string::npos);
  EXPECT_EQ(h.find(std::string(39, ' ')), std::string::npos);
}

}  // namespace
