/*
 * Runs the meta tool one input step at a time, as a pointer would. step_meta_tool takes the object
 * list, an arc table cache and one input, changes the selected object or the meta selection, and
 * returns whether something changed. A press picks or creates an item and leaves it selected;
 * later held steps drag whatever is selected. The order of steps therefore matters, and some tests
 * set the selection by hand to start a drag on a chosen item.
 */
#include "algo/meta/tool.h"

#include <gtest/gtest.h>

#include <cmath>

#include "algo/meta/geometry.h"
#include "support/model_fixtures.h"

namespace {

using meta::MetaToolInput;
using objects::StitchStyle;
using objects::Vec2;
using tools::MetaMode;

objects::ObjectList one_object(StitchStyle style, std::vector<objects::Subpath> subpaths) {
  objects::ObjectList list;
  objects::DesignObject o;
  o.id = 5;
  o.stitch_style = std::move(style);
  o.subpaths = std::move(subpaths);
  list.objects.push_back(std::move(o));
  // The tool works on the selected object, so the id here must match the one given above.
  list.selected = {5};
  return list;
}

MetaToolInput press_at(Vec2 p, MetaMode mode = MetaMode::Nodes) {
  MetaToolInput in;
  in.mode = mode;
  // Both flags are set on the first step of a press; the following steps keep left_held alone,
  // which is how drag_to differs.
  in.left_pressed = in.left_held = true;
  in.p = p;
  in.tol = meta::tolerances(1.0f, 1.0f);  // mouse at scale 1
  return in;
}

MetaToolInput drag_to(Vec2 p) {
  MetaToolInput in = press_at(p);
  // Without the pressed flag the step continues a drag of the current selection instead of picking
  // something new.
  in.left_pressed = false;
  return in;
}

MetaToolInput right_click() {
  MetaToolInput in;
  // The pointer position is left at its default, because the right-click tests act on the
  // selection and not on what lies under the pointer.
  in.right_pressed = true;
  in.tol = meta::tolerances(1.0f, 1.0f);
  return in;
}

objects::Subpath line_path(Vec2 a, Vec2 b) { return model_ops_test::poly({a, b}, false); }

TEST(MetaTool, NewMetaNodeTakesThePathsWidthAndAnAngleAcross) {
  objects::style::Zigzag zig;
  zig.width_mm = 3.5f;
  struct Case {
    const char* what;
    StitchStyle style;
    Vec2 from, to;
    Vec2 press;
    float width;
    float angle;
  };
  // The presses lie 1 mm off the path, within the path tolerance of about 2.1 mm. The new node
  // stores explicit values: the zigzag's 3.5 or the running stitch's default 1 as width, and the
  // direction plus 90 degrees as angle, with 270 written as -90.
  const Case cases[] = {
      {"zigzag left to right", StitchStyle(zig), {0, 0}, {40, 0}, {15, 1}, 3.5f, 90.0f},
      {"running left to right", StitchStyle(objects::style::Running{}), {0, 0}, {40, 0}, {15, 1}, 1.0f, 90.0f},
      {"running right to left", StitchStyle(objects::style::Running{}), {40, 0}, {0, 0}, {15, -1}, 1.0f, -90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = one_object(c.style, {line_path(c.from, c.to)});
    stitches::ArcTableCache cache;
    ASSERT_TRUE(meta::step_meta_tool(list, cache, press_at(c.press)));
    const auto& nodes = list.objects[0].subpaths[0].meta_nodes;
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_FLOAT_EQ(*nodes[0].props.width_mm, c.width);
    EXPECT_NEAR(*nodes[0].props.angle_deg, c.angle, 0.01f);
    // The new node is selected at once, so the same press can go straight on into a drag.
    EXPECT_EQ(list.meta_selection, meta::MetaSelection(meta::MetaNode{0, 0}));
    EXPECT_TRUE(list.objects[0].stale);
  }
}

TEST(MetaTool, AngleHandleDragSetsAngleAndWidth) {
  auto list = one_object(StitchStyle(objects::style::Running{}), {line_path({0, 0}, {40, 0})});
  stitches::ArcTableCache cache;
  ASSERT_TRUE(meta::step_meta_tool(list, cache, press_at({20, 0.5f})));
  // Replaces the node selection left by the press, so that the next held step moves the angle
  // handle and not the node.
  list.meta_selection = meta::MetaAngle{0, 0};
  const auto& node = list.objects[0].subpaths[0].meta_nodes[0];
  // The node sits near x = 20 on the path; drag its handle 2 mm straight up.
  const auto data = stitches::compute_arc_data(list.objects[0].subpaths[0].segments);
  // The press placed the node only near x = 20, so its real position is computed from the arc
  // data; the drag below is measured from there.
  const Vec2 n = *meta::meta_node_point(*data.table, list.objects[0].subpaths[0].segments, *data.starts, node);
  ASSERT_TRUE(meta::step_meta_tool(list, cache, drag_to({n.x, n.y + 2})));
  // The handle stands half the width out, so a drag to 2 mm away means a width of 4.
  EXPECT_NEAR(*node.props.width_mm, 4.0f, 1e-4);
  EXPECT_NEAR(*node.props.angle_deg, 90.0f, 1e-3);
  // Onto the node itself: nothing changes.
  EXPECT_FALSE(meta::step_meta_tool(list, cache, drag_to(n)));
  EXPECT_NEAR(*node.props.width_mm, 4.0f, 1e-4);
}

TEST(MetaTool, DraggedMetaNodeFollowsThePathAndReorders) {
  auto list = one_object(StitchStyle(objects::style::Running{}), {line_path({0, 0}, {40, 0})});
  stitches::ArcTableCache cache;
  meta::step_meta_tool(list, cache, press_at({10, 0.5f}));
  meta::step_meta_tool(list, cache, press_at({30, 0.5f}));
  auto& nodes = list.objects[0].subpaths[0].meta_nodes;
  ASSERT_EQ(nodes.size(), 2u);
  // Marks the first node, so that it can be recognised after the order changes.
  nodes[0].props.interp = objects::NodeInterp::Hold;
  list.meta_selection = meta::MetaNode{0, 0};
  // The pointer is 3 mm off the path, farther than a press may be, yet the drag still follows. At
  // x = 35 the node passes its neighbour at 30.
  ASSERT_TRUE(meta::step_meta_tool(list, cache, drag_to({35, 3})));
  // The list stays sorted along the path, so the dragged node becomes index 1 and the selection
  // has to move with it; otherwise the next step would drag the neighbour.
  EXPECT_EQ(list.meta_selection, meta::MetaSelection(meta::MetaNode{0, 1}));
  EXPECT_EQ(nodes[1].props.interp, objects::NodeInterp::Hold);
  EXPECT_NEAR(nodes[1].seg_arc_t, 35.0f / 40.0f, 0.01f);
}

TEST(MetaTool, StartModeOnAFillAndOnRedwork) {
  auto list = one_object(StitchStyle(objects::style::Fill{}), {model_ops_test::square(0, 0, 20)});
  stitches::ArcTableCache cache;
  ASSERT_TRUE(meta::step_meta_tool(list, cache, press_at({5, 7}, MetaMode::Start)));
  // A point inside the fill is kept exactly as pressed.
  EXPECT_EQ(*list.objects[0].start_point, Vec2(5, 7));
  ASSERT_TRUE(meta::step_meta_tool(list, cache, press_at({26, 7}, MetaMode::Start)));
  // The press is 6 mm outside the square and moves to the nearest edge, at x = 20.
  EXPECT_NEAR(list.objects[0].start_point->x, 20.0f, 1e-4);
  EXPECT_NEAR(list.objects[0].start_point->y, 7.0f, 1e-4);
  EXPECT_EQ(list.meta_selection, meta::MetaSelection(meta::StartPoint{}));
  // Right click in Nodes mode removes it, wherever the pointer is.
  ASSERT_TRUE(meta::step_meta_tool(list, cache, right_click()));
  // The point and its selection go together, so no selection is left on a missing point.
  EXPECT_FALSE(list.objects[0].start_point);
  EXPECT_FALSE(list.meta_selection);

  objects::style::Running red;
  red.redwork.enabled = true;
  auto rw = one_object(StitchStyle(red), {line_path({0, 0}, {40, 0})});
  // Redwork supports no start point, so the press reports no change and stores nothing.
  EXPECT_FALSE(meta::step_meta_tool(rw, cache, press_at({5, 0}, MetaMode::Start)));
  EXPECT_FALSE(rw.objects[0].start_point);
}

TEST(MetaTool, PressesThatSelectOrClear) {
  stitches::ArcTableCache cache;
  // Far from a Parallel fill's outline: the selection is cleared.
  auto parallel = one_object(StitchStyle(objects::style::Fill{}), {model_ops_test::square(0, 0, 20)});
  // Something is selected beforehand so that the clearing can be observed. The press in the middle
  // is 10 mm from each side.
  parallel.meta_selection = meta::FillCenter{};
  meta::step_meta_tool(parallel, cache, press_at({10, 10}));
  EXPECT_FALSE(parallel.meta_selection);
  // On a Circular fill the centre moves there.
  objects::style::Fill circular;
  circular.algorithm = objects::FillAlgorithm::Circular{};
  auto radial = one_object(StitchStyle(circular), {model_ops_test::square(0, 0, 20)});
  meta::step_meta_tool(radial, cache, press_at({4, 13}));
  EXPECT_EQ(*radial.objects[0].fill_center, Vec2(4, 13));
  EXPECT_EQ(radial.meta_selection, meta::MetaSelection(meta::FillCenter{}));
  // A satin column's node is not selectable.
  auto satin = one_object(StitchStyle(objects::style::SatinColumn{}),
                          {line_path({0, 0}, {40, 0}), line_path({0, 4}, {40, 4})});
  // The press lands exactly on this node and still clears it, so the satin style decides here and
  // not the distance.
  satin.meta_selection = meta::Anchor{0, 0};
  meta::step_meta_tool(satin, cache, press_at({0, 0}));
  EXPECT_FALSE(satin.meta_selection);
  // A node of a running path is.
  auto run = one_object(StitchStyle(objects::style::Running{}), {line_path({0, 0}, {40, 0})});
  // The press is about 0.7 mm from the end node at (40, 0).
  meta::step_meta_tool(run, cache, press_at({40.5f, 0.5f}));
  EXPECT_EQ(run.meta_selection, meta::MetaSelection(meta::Anchor{0, 1}));
  // Right click with a node selected does nothing.
  EXPECT_FALSE(meta::step_meta_tool(run, cache, right_click()));
  EXPECT_EQ(run.meta_selection, meta::MetaSelection(meta::Anchor{0, 1}));
  // Touch tolerances are three times the mouse's.
  const auto mouse = meta::tolerances(1.0f, 1.0f), touch = meta::tolerances(3.0f, 1.0f);
  EXPECT_FLOAT_EQ(touch.path, 3 * mouse.path);
  // At scale 1 the path tolerance comes to about 2.12, so it is stated in document units and not
  // in pixels.
  EXPECT_NEAR(mouse.path, 8.0f / 3.7795f, 1e-6);
}

TEST(MetaTool, StaleSelectionIsClearedNotApplied) {
  auto list = one_object(StitchStyle(objects::style::Running{}), {line_path({0, 0}, {40, 0})});
  stitches::ArcTableCache cache;
  meta::step_meta_tool(list, cache, press_at({20, 0.5f}));
  // A copy and not a reference, since it is compared with the list after further steps.
  const auto before = list.objects[0].subpaths[0].meta_nodes;
  struct Case {
    const char* what;
    meta::MetaSelection sel;
    MetaToolInput in;
  };
  // The object has one subpath, two path nodes and one meta node, so each of these selections
  // points past the end of something. The cases cover drags and right clicks, and both index
  // levels.
  const Case cases[] = {
      {"meta node index gone, drag", meta::MetaNode{0, 3}, drag_to({5, 0})},
      {"subpath gone, drag", meta::MetaAngle{4, 0}, drag_to({5, 3})},
      {"meta node gone, right click", meta::MetaNode{0, 9}, right_click()},
      {"node gone, drag", meta::AnchorAngle{0, 7}, drag_to({5, 3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.meta_selection = c.sel;
    // Dropping the selection counts as a change, so the step returns true although the object's
    // meta nodes stay the same.
    EXPECT_TRUE(meta::step_meta_tool(list, cache, c.in));
    EXPECT_FALSE(list.meta_selection);
    // The list is shared by all cases, so this also keeps a case from spoiling the next one.
    EXPECT_EQ(list.objects[0].subpaths[0].meta_nodes, before);
  }
}

}  // namespace
