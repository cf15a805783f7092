/*
 * Checks how objects are picked, selected, moved, scaled, rotated and deleted. Hit tests and box
 * tests are called directly, while the select tool is fed one input per frame through a small
 * harness that keeps its state between frames. A gesture must therefore run in order: press, held
 * frames, release. The deletion tests set a selection by hand and check both what remains and what
 * is selected afterwards. Objects are addressed by index from the front, selections by id.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/bezier/delete.h"
#include "model/bezier/pick.h"
#include "model/bezier/select.h"
#include "model/objects/object_list.h"
#include "model/shape/transform.h"

namespace bezier {
namespace {

using objects::DesignObject;
using objects::ObjectList;
using objects::StitchStyle;
using objects::Subpath;
using objects::Vec2;

// Coarser than exact comparison because the points checked have passed through scaling or
// trigonometry in float.
void expect_select_near(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
}

// A closed square outline from (x, y) with side a, made of straight cubics.
Subpath cubic_square(float x, float y, float a) {
  // Segment i starts at corner i, beginning at the minimum corner. Tests rely on this: segment 0
  // starts at (x, y) and segment 1 ends at the maximum corner.
  const Vec2 c[] = {{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}};
  Subpath s;
  for (int i = 0; i < 4; ++i) {
    const Vec2 p = c[i], q = c[(i + 1) % 4];
    // Handles at the thirds of the chord keep the cubic straight.
    s.segments.push_back({p, p + (q - p) / 3.0f, p + (q - p) * (2.0f / 3.0f), q});
  }
  s.closed = true;
  return s;
}

// A list whose objects (front first) carry the given outlines and styles.
ObjectList styled_list(std::vector<std::pair<Subpath, StitchStyle>> objs) {
  ObjectList list;
  // add_new_object puts each object at the front, so the input is walked backwards to make its
  // first entry end up at index 0.
  for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
    list.add_new_object();
    list.objects.front().subpaths = {it->first};
    list.objects.front().stitch_style = it->second;
  }
  // Adding an object also selects it, so the selection is emptied to let each test start from
  // none.
  list.selected.clear();
  return list;
}

// Both squares run the same way round, so a nonzero winding rule would count (10,10) as filled.
// The expected miss needs overlapping outlines to cancel out. The point (5.5, 10) is in the hole
// too, but lies 0.5 from its edge, within the tolerance of 1.
TEST(Pick, WhatCountsAsAHit) {
  Subpath ring = cubic_square(0, 0, 20);
  Subpath hole = cubic_square(5, 5, 10);
  DesignObject fill;
  fill.stitch_style = StitchStyle::Fill{};
  fill.subpaths = {ring, hole};
  DesignObject running = fill;
  running.stitch_style = StitchStyle::Running{};
  struct Case {
    const char* what;
    const DesignObject* o;
    Vec2 p;
    bool hit;
  };
  const Case cases[] = {
      {"inside a fill", &fill, {2, 2}, true},
      {"inside its hole", &fill, {10, 10}, false},
      {"near the hole's outline", &fill, {5.5f, 10}, true},
      {"inside a running outline", &running, {2, 2}, false},
      {"on a running outline", &running, {0.5f, 10}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(object_hit_test(*c.o, c.p, 1.0f), c.hit);
  }
}

// Neither object has subpaths, so hits can come only from stitches or manual points. The jump flag
// sits on the point the jump arrives at: the stretch from (0,10) to (20,10) is not pickable.
TEST(Pick, SatinByItsStitchesAndManualByItsPointsButNotAcrossJumps) {
  DesignObject satin;
  satin.stitch_style = StitchStyle::SatinColumn{};
  satin.stitches = {{0, 0}, {0, 10}, {20, 10, true}, {20, 0}};
  EXPECT_TRUE(object_hit_test(satin, {0.5f, 5}, 1.0f));
  EXPECT_FALSE(object_hit_test(satin, {10, 10}, 1.0f));  // along the jump
  DesignObject manual;
  manual.stitch_style = StitchStyle::Manual{};
  manual.manual_points = {{0, 0}, {10, 0}};
  EXPECT_TRUE(object_hit_test(manual, {5, 0.5f}, 1.0f));
  EXPECT_FALSE(object_hit_test(manual, {5, 2}, 1.0f));
}

TEST(Pick, FrontObjectWinsAndHiddenOrUnshownGuidesAreSkipped) {
  ObjectList list = styled_list({{cubic_square(0, 0, 10), StitchStyle::Fill{}}, {cubic_square(0, 0, 10), StitchStyle::Fill{}}});
  EXPECT_EQ(pick_object_at(list, {5, 5}, 1.0f), 0u);
  list.objects[0].visible = false;
  EXPECT_EQ(pick_object_at(list, {5, 5}, 1.0f), 1u);
  // Object 0 is still hidden, so only the guide could be hit. The probe moves to (0,5), on the
  // outline, so the result does not hang on whether a guide's interior counts.
  list.objects[1].stitch_style = StitchStyle::Guide{};
  EXPECT_FALSE(pick_object_at(list, {0, 5}, 1.0f));
  list.shown_guide_ids = {list.objects[1].id};
  EXPECT_EQ(pick_object_at(list, {0, 5}, 1.0f), 1u);
  EXPECT_FALSE(pick_object_at(ObjectList{}, {0, 0}, 1.0f));
}

TEST(Pick, BoxCatchesHandlesAndCentresInsideOutlines) {
  Subpath curve;
  curve.segments = {{{0, 0}, {5, 20}, {10, 20}, {15, 0}}};
  ObjectList list = styled_list({{curve, StitchStyle::Running{}}, {cubic_square(50, 50, 100), StitchStyle::Running{}}});
  // This curve only rises to y = 15, so the box around (5,20) can catch nothing but the control
  // point.
  EXPECT_EQ(box_hits(list, {4, 19}, {6, 21}), (std::vector<std::size_t>{0}));
  // No outline passes through this box. It counts because its centre (92.5, 92.5) lies inside the
  // square, even though a click inside a running outline is a miss.
  EXPECT_EQ(box_hits(list, {90, 90}, {95, 95}), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(box_hits(list, {30, 30}, {31, 31}).empty());
}

// The select tool with its resources and mouse tolerances at zoom 1.
struct Tool {
  // Comes first so that Tool t{list} fills it and leaves the other members at their defaults.
  ObjectList list;
  SelectToolState st{};
  objects::SelectScaleState scale{};
  objects::SelectRotateState rotate{};
  objects::SelectHandleMode mode{};
  objects::BoxSelectRect rect{};
  AxisConstraint axis{};
  bool shift = false, ctrl = false;

  // Runs the tool for a single frame. Modifier keys are read from the members, so a test sets them
  // before the frame they should affect.
  void frame(Vec2 p, bool pressed, bool held, bool released) {
    SelectInput in;
    in.p = p;
    in.pressed = pressed;
    in.held = held;
    in.released = released;
    in.shift = shift;
    in.ctrl = ctrl;
    in.pick = tolerance_mm(kSelectPickPx, InputKind::Mouse, 1.0f);
    in.small = tolerance_mm(kSelectSmallPx, InputKind::Mouse, 1.0f);
    // The handle offset is measured along the diagonal. The factor 0.70710677 is 1/sqrt(2) and
    // turns it into equal x and y parts.
    in.rotate_offset = pixels_to_mm(kRotateHandleOffsetPx * 0.70710677f, 1.0f);
    select_tool_frame(list, st, {scale, rotate, mode, rect, axis}, in);
  }
  // The press frame also reports the button as held, and the release frame comes at the end
  // position with held already false. Equal end points make a click.
  void drag(Vec2 from, Vec2 to) {
    frame(from, true, true, false);
    frame((from + to) * 0.5f, false, true, false);
    frame(to, false, true, false);
    frame(to, false, false, true);
  }
  void click(Vec2 p) { drag(p, p); }
};

// The squares cover x from 0 to 10 and from 30 to 40, so (35,5) hits index 1 and (100,100) hits
// nothing. Only a click without Shift on empty canvas clears the selection.
TEST(SelectTool, ClickPicksAndEmptyCanvasClears) {
  Tool t{styled_list({{cubic_square(0, 0, 10), StitchStyle::Fill{}}, {cubic_square(30, 0, 10), StitchStyle::Fill{}}})};
  t.click({35, 5});
  EXPECT_EQ(t.list.selected, (std::vector<std::uint32_t>{t.list.objects[1].id}));
  t.shift = true;
  t.click({5, 5});
  EXPECT_EQ(t.list.selected.size(), 2u);
  t.click({100, 100});  // Shift keeps the selection
  EXPECT_EQ(t.list.selected.size(), 2u);
  t.click({5, 5});  // Shift-click on a selected object removes it
  EXPECT_EQ(t.list.selected.size(), 1u);
  t.shift = false;
  t.click({100, 100});
  EXPECT_TRUE(t.list.selected.empty());
}

// The first click merely selects and leaves the scale handles showing. Each further click on the
// selected object switches the handles.
TEST(SelectTool, ClickOnTheSelectionFlipsScaleAndRotateHandles) {
  Tool t{styled_list({{cubic_square(0, 0, 10), StitchStyle::Fill{}}})};
  t.click({5, 5});
  EXPECT_FALSE(t.mode.rotate);
  t.click({5, 5});
  EXPECT_TRUE(t.mode.rotate);
  t.click({5, 5});
  EXPECT_FALSE(t.mode.rotate);
}

// The press at (40,40) is far from the running outline, so it hits no object and starts a rubber
// band instead of a move.
TEST(SelectTool, RubberBandInsideALargeOutlineSelectsIt) {
  Tool t{styled_list({{cubic_square(0, 0, 100), StitchStyle::Running{}}})};
  t.drag({40, 40}, {60, 60});
  EXPECT_EQ(t.list.selected, (std::vector<std::uint32_t>{t.list.objects[0].id}));
  EXPECT_FALSE(t.rect.active);
}

// The object is not selected beforehand: the same press selects it and starts the move. The
// pointer travels (3,4), and so does the corner at (0,0). The stale flag waits for the release, so
// frames during the drag leave it false.
TEST(SelectTool, DragMovesTheSelectionAndMarksItStaleAtTheEnd) {
  Tool t{styled_list({{cubic_square(0, 0, 10), StitchStyle::Fill{}}})};
  t.frame({5, 5}, true, true, false);
  t.frame({8, 9}, false, true, false);
  EXPECT_EQ(t.list.objects[0].subpaths[0].segments[0].p0, Vec2(3, 4));
  EXPECT_FALSE(t.list.objects[0].stale);
  t.frame({8, 9}, false, false, true);
  EXPECT_TRUE(t.list.objects[0].stale);
}

// Scaling is not stopped at the anchor: crossing it gives negative factors, here -10/10 = -1 and
// -5/10 = -0.5.
TEST(SelectTool, CornerHandleDraggedPastTheAnchorMirrors) {
  Tool t{styled_list({{cubic_square(0, 0, 10), StitchStyle::Fill{}}})};
  t.click({5, 5});
  // Handle 2 is the corner (max x, max y); its anchor is (0, 0).
  t.frame({10, 10}, true, true, false);
  ASSERT_EQ(t.scale.handle, 2);
  t.frame({-10, -5}, false, true, false);
  const auto& segs = t.list.objects[0].subpaths[0].segments;
  expect_select_near(segs[0].p0, {0, 0});
  expect_select_near(segs[1].p3, {-10, -5});  // (10, 10) scaled by (-1, -0.5)
  // The release must free the handle, or the next press would find a scale still in progress.
  t.frame({-10, -5}, false, false, true);
  EXPECT_EQ(t.scale.handle, objects::kNoHandle);
}

TEST(SelectTool, CtrlRotateSnapsTo15Degrees) {
  Tool t{styled_list({{cubic_square(-5, -5, 10), StitchStyle::Fill{}}})};
  // Two clicks are needed: one selects the square, the other switches to rotate handles.
  t.click({0, 0});
  t.click({0, 0});
  ASSERT_TRUE(t.mode.rotate);
  const float d = pixels_to_mm(kRotateHandleOffsetPx * 0.70710677f, 1.0f);
  // The handle sits outside the corner (5,5) by the same diagonal offset that frame() passes to
  // the tool. The two must agree for the press to grab it.
  const Vec2 h{5 + d, 5 + d};  // handle 1
  t.frame(h, true, true, false);
  ASSERT_EQ(t.rotate.handle, 1);
  t.ctrl = true;
  // 20 degrees past the handle's direction snaps to 15.
  const float a = std::atan2(h.y, h.x) + 20.0f * std::numbers::pi_v<float> / 180.0f;
  // Only the pointer's direction from the centre (0,0) matters, so a radius of 10 works although
  // the handle is at another distance. A turn of 20 degrees is 5 from 15 and 10 from 30.
  t.frame(Vec2{std::cos(a), std::sin(a)} * 10.0f, false, true, false);
  const Vec2 p = t.list.objects[0].subpaths[0].segments[0].p0;  // was (-5, -5)
  const float got = std::atan2(p.y, p.x) - std::atan2(-5.0f, -5.0f);
  // Differences of atan2 angles can be off by a full turn, and std::remainder brings them into the
  // range from -pi to pi.
  EXPECT_NEAR(std::remainder(got, 2 * std::numbers::pi_v<float>), 15.0f * std::numbers::pi_v<float> / 180.0f, 1e-4f);
}

TEST(SelectTool, ScaleFactorsOfEdgeAndProportionalDrags) {
  // An edge handle changes one axis. Handle 4 gives 20/10 = 2 in x and keeps y at 1 although the
  // pointer's y is 9; handle 1 gives 5/10 = 0.5 in y only.
  EXPECT_EQ(scale_factors(4, {0, 5}, {10, 0}, {20, 9}, false), (std::pair<float, float>{2, 1}));
  EXPECT_EQ(scale_factors(1, {5, 0}, {0, 10}, {9, 5}, false), (std::pair<float, float>{1, 0.5f}));
  EXPECT_EQ(scale_factors(2, {0, 0}, {10, 10}, {20, 20}, true), (std::pair<float, float>{2, 2}));
}

TEST(ShapeTransform, ScaleFollowsTheParametersAndMirrorsDropTheShape) {
  using shape::ShapeDef;
  const ShapeDef rect{shape::kind::Rectangle{10, 4, 1}, {5, 2}, 0.0f};
  const auto scaled = shape::scaled_shape(rect, {0, 0}, 2.0f, 3.0f);
  ASSERT_TRUE(scaled);
  // Width and height follow their own axes, 10 * 2 and 4 * 3, while the third value grows by 2,
  // not 3. The centre scales about the origin from (5,2) to (10,6).
  EXPECT_EQ(std::get<shape::kind::Rectangle>(scaled->kind), (shape::kind::Rectangle{20, 12, 2}));
  EXPECT_EQ(scaled->center, Vec2(10, 6));
  // A mirrored shape has no result, so callers must handle an empty optional.
  EXPECT_FALSE(shape::scaled_shape(rect, {0, 0}, -1.0f, 1.0f));
  // With the axes tilted by 0.3 rad, unequal factors give no shape, while equal factors still do.
  const ShapeDef turned{shape::kind::Ellipse{3, 2}, {0, 0}, 0.3f};
  EXPECT_FALSE(shape::scaled_shape(turned, {0, 0}, 2.0f, 1.0f));
  EXPECT_TRUE(shape::scaled_shape(turned, {0, 0}, 2.0f, 2.0f));
  // After a quarter turn the ellipse's second radius lies along x. The x factor 2 therefore turns
  // that radius from 2 into 4 and leaves the first at 3.
  const ShapeDef quarter{shape::kind::Ellipse{3, 2}, {0, 0}, std::numbers::pi_v<float> / 2};
  EXPECT_EQ(std::get<shape::kind::Ellipse>(shape::scaled_shape(quarter, {0, 0}, 2.0f, 1.0f)->kind),
            (shape::kind::Ellipse{3, 4}));
  const ShapeDef r = shape::rotated_shape(rect, {0, 0}, std::numbers::pi_v<float> / 2);
  expect_select_near(r.center, {-2, 5});
  EXPECT_FLOAT_EQ(r.rotation, std::numbers::pi_v<float> / 2);
}

TEST(SelectTool, ScalingAShapeObjectKeepsOrDropsItsShape) {
  ObjectList list = styled_list({{cubic_square(0, 0, 10), StitchStyle::Fill{}}});
  list.objects[0].shape = shape::ShapeDef{shape::kind::Rectangle{10, 10, 0}, {5, 5}, 0.0f};
  list.selected = {list.objects[0].id};
  // Snapshots cover the selected objects, so the selection has to be set first.
  const auto snaps = snapshot_selection(list);
  scale_from_snapshots(list, snaps, {0, 0}, 2.0f, 2.0f);
  ASSERT_TRUE(list.objects[0].shape);
  EXPECT_EQ(list.objects[0].shape->center, Vec2(10, 10));
  // Scales from the snapshot again, not from the doubled result: the corner (10,0) lands at
  // (-10,0) rather than (-20,0). The mirror drops the shape, yet the outline is still scaled.
  scale_from_snapshots(list, snaps, {0, 0}, -1.0f, 1.0f);
  EXPECT_FALSE(list.objects[0].shape);
  expect_select_near(list.objects[0].subpaths[0].segments[0].p3, {-10, 0});
}

TEST(DeleteObjects, SelectionAfterwards) {
  struct Case {
    const char* what;
    std::vector<std::size_t> doomed;
    std::optional<std::size_t> new_index;  // index of the selected object afterwards
  };
  // The selection moves to the lowest deleted index, limited to the last remaining object.
  // Deleting 6 and 7 of 8 leaves six objects, so index 6 becomes 5.
  const Case cases[] = {
      {"2 and 5 of 8", {2, 5}, 2},
      {"the last two", {6, 7}, 5},
      {"all", {0, 1, 2, 3, 4, 5, 6, 7}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList list;
    for (int i = 0; i < 8; ++i) list.add_new_object();
    // The ids are recorded before anything is deleted, because indices shift afterwards and the
    // selection holds ids.
    std::vector<std::uint32_t> ids;
    for (const auto& o : list.objects) ids.push_back(o.id);
    list.selected.clear();
    for (std::size_t i : c.doomed) list.selected.push_back(ids[i]);
    delete_selected_objects(list);
    EXPECT_EQ(list.objects.size(), 8 - c.doomed.size());
    if (c.new_index) {
      ASSERT_EQ(list.selected.size(), 1u);
      EXPECT_EQ(list.selected[0], list.objects[*c.new_index].id);
    } else {
      EXPECT_TRUE(list.selected.empty());
    }
  }
}

// An id without an object, here 999, must not keep the valid one from being deleted.
TEST(DeleteObjects, MissingIdsAreDroppedAndTheRestIsDeleted) {
  ObjectList list;
  for (int i = 0; i < 3; ++i) list.add_new_object();
  list.selected = {999, list.objects[1].id};
  delete_selected_objects(list);
  EXPECT_EQ(list.objects.size(), 2u);
}

TEST(DeleteObjects, BranchGroupsShrinkOrDissolve) {
  ObjectList list;
  for (int i = 0; i < 4; ++i) list.add_new_object();
  // Looks up by current index, so it names the intended object only until the deletion.
  const auto id = [&](int i) { return list.objects[i].id; };
  // Object 1 belongs to both groups. Group a would keep one member and is dissolved; group b keeps
  // two and is marked stale.
  list.branch_groups = {objects::BranchGroup{"a", {id(0), id(1)}, {}, {}, {}}, objects::BranchGroup{"b", {id(1), id(2), id(3)}, {}, {}, {}}};
  list.selected = {id(1)};
  delete_selected_objects(list);
  ASSERT_EQ(list.branch_groups.size(), 1u);
  EXPECT_EQ(list.branch_groups[0].member_ids.size(), 2u);
  EXPECT_TRUE(list.branch_groups[0].stale);
}

TEST(DeleteNodes, EndNodesOfATwoSegmentPathAndDuplicates) {
  ObjectList list;
  list.add_new_object();
  Subpath s;
  s.segments = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{3, 0}, {4, 0}, {5, 0}, {6, 0}}};
  list.objects[0].subpaths = {s};
  // Each entry is a subpath index and a node index. Removing nodes 0 and 2 leaves only the middle
  // node, which cannot form a segment, so the whole subpath goes.
  list.node_selection = {{0, 0}, {0, 2}, {0, 2}};
  delete_in_primary(list);
  EXPECT_TRUE(list.objects[0].subpaths.empty());
  EXPECT_TRUE(list.node_selection.empty());

  list.objects[0].subpaths = {s};
  // The repeated entry must count once. Deleting the end node twice would also take the last
  // segment.
  list.node_selection = {{0, 2}, {0, 2}};
  delete_in_primary(list);
  ASSERT_EQ(list.objects[0].subpaths.size(), 1u);
  EXPECT_EQ(list.objects[0].subpaths[0].segments.size(), 1u);
}

TEST(DeleteNodes, ManualPointsHighestFirst) {
  ObjectList list;
  list.add_new_object();
  auto& o = list.objects[0];
  o.stitch_style = StitchStyle::Manual{};
  o.manual_points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  // Index 3 is repeated and 9 is out of range, so just two points go. Deleting index 1 first would
  // shift the rest, and index 3 would then remove x = 4 instead of x = 3.
  list.selected_manual_points = {1, 3, 3, 9};
  delete_in_primary(list);
  ASSERT_EQ(o.manual_points.size(), 3u);
  EXPECT_EQ(o.manual_points[1].x, 2.0f);
  EXPECT_EQ(o.manual_points[2].x, 4.0f);
}

}  // namespace
}  // namespace bezier
