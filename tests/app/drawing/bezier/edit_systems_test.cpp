/*
 * Runs the bezier plugin frame by frame on made-up pointer, key and clock input, then checks the
 * object list and the drag resources it leaves behind. Rig owns the app: a test hands it a tool
 * and a prepared ObjectList, and click, drag and shortcut break a gesture into calls of frame,
 * which writes the input and runs one update. State carries over between frames, so the order of
 * calls is part of each test: press, move, release. The tests go through the satin and manual
 * pens, node and segment drags, the inset, the Ctrl shortcuts and the touch layout's ratio toggle,
 * mostly starting from one 30 mm square.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/drawing/bezier/plugin.h"
#include "app/drawing/command_bar/requests.h"
#include "app/shell/ui_mode/touch_layout.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "model/reference/ops.h"
#include "app/document/pointer/pointer.h"
#include "engine/input.h"
#include "engine/time.h"
#include "model/bezier/drag.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/preferences/editor_settings.h"
#include "model/tools/active_tool.h"

namespace bezier {
namespace {

using engine::KeyCode;
using engine::MouseButton;
using objects::NodeMode;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;
using tools::ActiveTool;

// The plugin with every resource its canvas systems read; the test drives
// the pointer (in mm), the keys and the clock frame by frame.
struct Rig {
  engine::App app;
  // Stands still between frames and moves only through set_clock, so the time between two clicks
  // is exactly what a test says it is.
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();

  Rig(ActiveTool tool, ObjectList list, bool touch = false) {
    app.set_clock(clock);
    // Cleared here for every test, while pending_new_satin and pending_new_manual pass through as
    // the test set them. Those two decide what the first click of a pen test starts.
    list.pending_new_bezier = false;
    app.insert_resource(tool);
    app.insert_resource(std::move(list));
    app.insert_resource(pointer::CanvasPointer{});
    app.insert_resource(engine::ButtonInput<KeyCode>{});
    app.insert_resource(objects::SelectScaleState{});
    app.insert_resource(objects::SelectRotateState{});
    app.insert_resource(objects::SelectHandleMode{});
    app.insert_resource(objects::BoxSelectRect{});
    app.insert_resource(objects::NodeTransformState{});
    preferences::EditorSettings settings;
    if (touch) settings.ui_mode = preferences::UiMode::Touch;
    app.insert_resource(settings);
    // Added after the resources, so the systems find the test's tool, list and settings from the
    // first update on.
    app.add_plugin<BezierPlugin>();
  }
  const ObjectList& list() { return app.world().res<ObjectList>(); }
  // The way to change the list once the app owns it, for instance to select an object whose id is
  // only known after the list was built. It goes through res_mut, list() through the read-only
  // res.
  ObjectList& edit_list() { return *app.world().res_mut<ObjectList>(); }
  const Subpath& path(std::size_t o = 0, std::size_t s = 0) { return list().objects.at(o).subpaths.at(s); }

  // One frame: the pointer at p, the buttons and keys changed as given.
  void frame(Vec2 p, std::optional<bool> left = std::nullopt, std::initializer_list<KeyCode> down = {},
             std::initializer_list<KeyCode> up = {}, bool right = false) {
    {
      // clear() ends the press and release events of the frame before but not a held button:
      // drag() gives the press once and the button counts as down until a frame passes false. With
      // left empty the button is left as it is. The block closes before update(), so the mutable
      // access has ended when the systems run.
      auto ptr = app.world().res_mut<pointer::CanvasPointer>();
      ptr->buttons.clear();
      ptr->world = engine::Vec2{p.x, p.y};
      // Screen and canvas get the same numbers, so the tests can give all positions in one set of
      // coordinates.
      ptr->screen = engine::Vec2{p.x, p.y};
      if (left == true) ptr->buttons.press(MouseButton::Left);
      if (left == false) ptr->buttons.release(MouseButton::Left);
      if (right) ptr->buttons.press(MouseButton::Right);
    }
    {
      // Keys follow the rule of the buttons: one named in down stays held over later frames until
      // it is named in up. A second press of the same key therefore needs a release in between.
      auto keys = app.world().res_mut<engine::ButtonInput<KeyCode>>();
      keys->clear();
      for (KeyCode k : down) keys->press(k);
      for (KeyCode k : up) keys->release(k);
    }
    app.update();
  }
  void click(Vec2 p) {
    // Press and release are two frames at one point, so no movement lies between them that could
    // turn the click into a drag.
    frame(p, true);
    frame(p, false);
  }
  void drag(Vec2 a, Vec2 b) {
    frame(a, true);
    // The frame at the midpoint matters: the first frame that moves may only start a drag and
    // leave the node in place, as the AxisLock test shows. The next frame at b then brings the
    // full movement, and the release comes at b without moving further.
    frame((a + b) * 0.5f);
    frame(b);
    frame(b, false);
  }
  void shortcut(KeyCode mod, KeyCode k) {
    // Both keys go down in the same frame and come up in the next, so a following shortcut starts
    // with neither held.
    frame({}, std::nullopt, {mod, k});
    frame({}, std::nullopt, {}, {mod, k});
  }
  void set_clock(double seconds) { clock->set(engine::from_secs(seconds)); }
};

// A closed square of straight sides from (0, 0) with side 30, Sharp corners.
Subpath square30() {
  const Vec2 c[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}};
  Subpath s;
  for (int i = 0; i < 4; ++i) {
    // Side i runs from corner i to corner i + 1, and the modulo closes the last one back to (0,
    // 0). The control points sit at a third and two thirds, which keeps the side straight: side 0
    // has them at (10, 0) and (20, 0). Node k is thus segments[k].p0, which the tests use to read
    // node positions.
    const Vec2 a = c[i], b = c[(i + 1) % 4];
    s.segments.push_back({a, a + (b - a) / 3.0f, a + (b - a) * (2.0f / 3.0f), b});
  }
  s.closed = true;
  s.node_modes.assign(4, NodeMode::Sharp);
  s.anchor_props.assign(4, {});
  return s;
}

ObjectList with_square(std::string name = "Square") {
  ObjectList l;
  l.add_new_object();
  l.objects[0].name = std::move(name);
  l.objects[0].subpaths = {square30()};
  // Building the list must not count as an edit, so the flag is lowered again before the app sees
  // the list.
  l.changed = false;
  return l;
}

// ----- satin columns and manual stitches -----

TEST(SatinPen, DesktopClicksAlternateBetweenTheRails) {
  ObjectList l;
  l.pending_new_satin = true;
  Rig r(ActiveTool::SatinColumn, std::move(l));
  // In click order the points zigzag between y = 0 and y = 5. The first rail takes p1 and p3, the
  // second p2 and p4, so four clicks make one segment on each rail.
  const Vec2 p1{0, 0}, p2{0, 5}, p3{20, 0}, p4{20, 5};
  for (Vec2 p : {p1, p2, p3, p4}) r.click(p);
  ASSERT_EQ(r.list().objects.size(), 1u);
  const auto& o = r.list().objects[0];
  EXPECT_EQ(o.name, "Satin 1");
  EXPECT_TRUE(o.stitch_style.is<objects::StitchStyle::SatinColumn>());
  ASSERT_EQ(o.subpaths.size(), 2u);
  ASSERT_EQ(o.subpaths[0].segments.size(), 1u);
  ASSERT_EQ(o.subpaths[1].segments.size(), 1u);
  EXPECT_EQ(o.subpaths[0].segments[0].p0, p1);
  EXPECT_EQ(o.subpaths[0].segments[0].p3, p3);
  EXPECT_EQ(o.subpaths[1].segments[0].p0, p2);
  EXPECT_EQ(o.subpaths[1].segments[0].p3, p4);
  // A right click ends the column.
  r.frame({}, std::nullopt, {}, {}, true);
  EXPECT_TRUE(is_idle(r.list().pen_state));
}

TEST(SatinPen, ClickOnAPathObjectStartsANewColumnAndKeepsThePath) {
  Rig r(ActiveTool::SatinColumn, with_square());
  r.click({50, 50});
  // The new column goes in at index 0 and pushes the square to index 1, where its name and outline
  // must be unchanged.
  ASSERT_EQ(r.list().objects.size(), 2u);
  EXPECT_EQ(r.list().objects[1].name, "Square");
  EXPECT_EQ(r.list().objects[1].subpaths, std::vector<Subpath>{square30()});
  EXPECT_TRUE(r.list().objects[0].stitch_style.is<objects::StitchStyle::SatinColumn>());
  // After one click the column exists only as a started pair: first_end holds the clicked point,
  // and first_rail_next is false because the next click belongs to the second rail.
  const auto* rails = std::get_if<pen::SatinRails>(&r.list().pen_state);
  ASSERT_NE(rails, nullptr);
  EXPECT_EQ(rails->first_end, std::optional<Vec2>(Vec2{50, 50}));
  EXPECT_FALSE(rails->first_rail_next);
}

TEST(SatinPen, TouchRungsPairEndsByTheSmallerDistance) {
  ObjectList l;
  l.pending_new_satin = true;
  Rig r(ActiveTool::SatinColumn, std::move(l), true);
  const Vec2 a1{0, 0}, b1{0, 6}, a2{20, 0}, b2{20, 6};
  // On touch one drag draws a whole rung and gives both rails a point. A single point makes no
  // segment yet, hence the empty first rail after this drag.
  r.drag(a1, b1);
  ASSERT_EQ(r.list().objects.size(), 1u);
  EXPECT_TRUE(r.path(0, 0).segments.empty());
  // Drawn the other way round: the ends still go to the nearer rails.
  r.drag(b2, a2);
  ASSERT_EQ(r.path(0, 0).segments.size(), 1u);
  ASSERT_EQ(r.path(0, 1).segments.size(), 1u);
  EXPECT_EQ(r.path(0, 0).segments[0].p3, a2);
  EXPECT_EQ(r.path(0, 1).segments[0].p3, b2);
  // A tap on nothing does nothing.
  const ObjectList before = r.list();
  r.click({50, 50});
  EXPECT_EQ(r.list().objects, before.objects);
}

TEST(ManualPen, ClicksPlacePointsAndTheFirstPointResumesReversed) {
  ObjectList l;
  l.pending_new_manual = true;
  Rig r(ActiveTool::Pen, std::move(l));
  for (Vec2 p : {Vec2{0, 0}, Vec2{10, 0}, Vec2{20, 0}}) r.click(p);
  ASSERT_EQ(r.list().objects.size(), 1u);
  EXPECT_EQ(r.list().objects[0].name, "Manual 1");
  EXPECT_EQ(r.list().objects[0].manual_points.size(), 3u);
  // The right click ends appending. Without it the next click near the first point would come
  // while the row is still being extended.
  r.frame({}, std::nullopt, {}, {}, true);
  EXPECT_FALSE(r.list().manual_appending);
  // Half a millimetre from the first point is close enough to pick it up. The row turns from 0,
  // 10, 20 into 20, 10, 0, so the picked point is now the last one and new points can still be
  // added at the back. The click itself adds no point: the next one, at -10, makes the fourth.
  r.click({0.5f, 0});
  EXPECT_TRUE(r.list().manual_appending);
  EXPECT_EQ(r.list().objects[0].manual_points.front().x, 20.0f);
  r.click({-10, 0});
  EXPECT_EQ(r.list().objects[0].manual_points.size(), 4u);
  EXPECT_EQ(r.list().objects[0].manual_points.back().x, -10.0f);
}

// ----- axis lock and node drags -----

TEST(AxisLock, XTwiceLeavesTheDragFreeAndCtrlStepsWholeMillimetres) {
  ObjectList l = with_square();
  Rig r(ActiveTool::Edit, std::move(l));
  // The press is on node 1, the corner shared by sides 0 and 1, so its position is read as
  // segments[1].p0.
  r.frame({30, 0}, true);
  r.frame({31, 0});  // the drag starts: the node stays where it is
  // X goes down, up and down again. The first press locks the axis and the second one frees it,
  // and the release between them is what makes the second count as a new press.
  r.frame({31, 0}, std::nullopt, {KeyCode::KeyX});
  r.frame({31, 0}, std::nullopt, {}, {KeyCode::KeyX});
  r.frame({31, 0}, std::nullopt, {KeyCode::KeyX});
  EXPECT_FALSE(r.app.world().res<AxisConstraint>().axis);
  r.frame({32, 4}, std::nullopt, {}, {KeyCode::KeyX});
  // Movement counts from (31, 0), where the drag started: the pointer went (1, 4) further, so the
  // node goes from (30, 0) to (31, 4). A lock still in force would have held one of the two
  // coordinates.
  EXPECT_EQ(r.path().segments[1].p0, (Vec2{31, 4}));
  // Ctrl: the pointer is rounded to whole millimetres from the press.
  r.frame({33.4f, 4.3f}, std::nullopt, {KeyCode::ControlLeft});
  EXPECT_EQ(r.app.world().res<AxisConstraint>().step, std::optional<float>(1.0f));
  EXPECT_EQ(r.path().segments[1].p0, (Vec2{32, 4}));
  r.frame({33.4f, 4.3f}, false, {}, {KeyCode::ControlLeft});
  // One more update with no new input follows the release before the constraint is compared with
  // its default. The dragged node stays selected.
  r.app.update();
  EXPECT_EQ(r.app.world().res<AxisConstraint>(), AxisConstraint{});
  EXPECT_EQ(r.list().node_selection, (std::vector<objects::NodeRef>{{0, 1}}));
}

TEST(SegmentDrag, MidpointGrabBendsTheSegmentUnlessANodeIsUnderThePress) {
  ObjectList l = with_square();
  Rig r(ActiveTool::Edit, std::move(l));
  const Subpath before = r.path();
  // (15, 0) is the middle of side 0 and far from both of its nodes, so the segment itself is
  // grabbed.
  r.frame({15, 0}, true);
  r.frame({16, 0});
  r.frame({18, 0});
  // At the middle of a cubic, moving both control points by d moves the curve by 3/4 d. For the
  // curve to follow the pointer's 3 mm from (15, 0) to (18, 0), both must move by 4 mm, while the
  // end nodes stay.
  EXPECT_EQ(r.path().segments[0].p1, (before.segments[0].p1 + Vec2{4, 0}));
  EXPECT_EQ(r.path().segments[0].p2, (before.segments[0].p2 + Vec2{4, 0}));
  EXPECT_EQ(r.path().segments[0].p0, before.segments[0].p0);
  r.frame({18, 0}, false);
  // A press on a node belongs to the node drag.
  const Subpath bent = r.path();
  // (0, 30) is the end of side 2. Dragging that node would leave the control point p1 at the other
  // end of the side alone, whereas bending the side would move it, so p1 tells the two drags
  // apart.
  r.frame({0, 30}, true);
  r.frame({0, 31});
  r.frame({0, 31}, false);
  EXPECT_EQ(r.path().segments[2].p1, bent.segments[2].p1);
}

TEST(DoubleClickInsert, TwoQuickPressesOnThePathInsertASmoothNode) {
  ObjectList l = with_square();
  Rig r(ActiveTool::Edit, std::move(l));
  r.set_clock(1.0);
  r.click({15, 0});
  // The two presses are 0.2 s apart and count as a double click; the 0.5 s used further down is
  // too long. The time limit must lie between the two.
  r.set_clock(1.2);
  r.click({15, 0});
  // Splitting side 0 turns four segments into five, and the new node takes index 1 between the old
  // nodes 0 and 1.
  ASSERT_EQ(r.path().segments.size(), 5u);
  EXPECT_EQ(r.path().node_modes.at(1), NodeMode::Smooth);
  // Too slow: nothing more.
  r.set_clock(5.0);
  r.click({15, 30});
  r.set_clock(5.5);
  r.click({15, 30});
  EXPECT_EQ(r.path().segments.size(), 5u);
}

TEST(NodeInset, HoldIAndMoveRightOutsetsEscapeUndoes) {
  ObjectList l = with_square();
  l.node_selection = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
  Rig r(ActiveTool::Edit, std::move(l));
  r.frame({100, 100}, std::nullopt, {KeyCode::KeyI});
  r.frame({104, 100});
  EXPECT_TRUE(r.app.world().res<NodeInsetState>().active);
  EXPECT_FLOAT_EQ(r.app.world().res<NodeInsetState>().total, 4.0f);
  // Outwards from the square: the corner (30, 30) moves away from the centre.
  EXPECT_GT(r.path().segments[2].p0.x, 30.0f);
  EXPECT_GT(r.path().segments[2].p0.y, 30.0f);
  r.frame({104, 100}, std::nullopt, {KeyCode::Escape});
  EXPECT_FALSE(r.app.world().res<NodeInsetState>().active);
  for (std::size_t k = 0; k < 4; ++k) {
    // Compared with a fresh square and a small tolerance, since the nodes have been moved and put
    // back in floating point.
    EXPECT_NEAR(r.path().segments[k].p0.x, square30().segments[k].p0.x, 1e-4f);
    EXPECT_NEAR(r.path().segments[k].p0.y, square30().segments[k].p0.y, 1e-4f);
  }
  // The sign picks the word as well as the prefix, and the amount is shown with two decimals.
  EXPECT_EQ(node_inset_label(-0.75f), "Inset -0.75 mm");
  EXPECT_EQ(node_inset_label(4.0f), "Outset +4.00 mm");
}

// ----- shortcuts -----

TEST(Shortcuts, CtrlDDuplicatesByToolAndCtrlKCombines) {
  struct Case {
    const char* what;
    ActiveTool tool;
    KeyCode key;
    bool shift;
    std::size_t objects;
    std::size_t subpaths_of_primary;
  };
  // Each case starts with two selected objects of one subpath each, and with nodes 0 and 1
  // selected. Copying both objects gives 2 + 2 = 4, copying the node run adds a second subpath to
  // the primary object, and combining leaves one object holding both subpaths.
  const Case cases[] = {
      {"Ctrl+D, Select: a copy of each object", ActiveTool::Select, KeyCode::KeyD, false, 4, 1},
      {"Ctrl+D, Edit: a copy of the node run", ActiveTool::Edit, KeyCode::KeyD, false, 2, 2},
      {"Ctrl+D, Pen: nothing", ActiveTool::Pen, KeyCode::KeyD, false, 2, 1},
      {"Ctrl+K, Select: combined", ActiveTool::Select, KeyCode::KeyK, false, 1, 2},
      {"Ctrl+K, Edit: nothing", ActiveTool::Edit, KeyCode::KeyK, false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = with_square("Star");
    l.add_new_object();
    // add_new_object puts the new object at index 0, so this fills the new one, and "Star" has
    // moved to index 1.
    l.objects[0].subpaths = {square30()};
    l.selected = {l.objects[0].id, l.objects[1].id};
    l.node_selection = {{0, 0}, {0, 1}};
    Rig r(c.tool, std::move(l));
    r.shortcut(KeyCode::ControlLeft, c.key);
    EXPECT_EQ(r.list().objects.size(), c.objects);
    ASSERT_NE(r.list().primary(), nullptr);
    EXPECT_EQ(r.list().primary()->subpaths.size(), c.subpaths_of_primary);
    // Held keys do not repeat the operation.
    r.frame({}, std::nullopt, {KeyCode::ControlLeft, c.key});
    r.frame({});
    r.frame({});
  }
  // D without Ctrl does nothing.
  Rig plain(ActiveTool::Select, with_square("Star"));
  plain.edit_list().selected = {plain.list().objects[0].id};
  plain.frame({}, std::nullopt, {KeyCode::KeyD});
  EXPECT_EQ(plain.list().objects.size(), 1u);
  // D must come up first, or the shortcut below would bring no new press of it. That shortcut uses
  // the right Ctrl key, which counts like the left one.
  plain.frame({}, std::nullopt, {}, {KeyCode::KeyD});
  plain.shortcut(KeyCode::ControlRight, KeyCode::KeyD);
  ASSERT_EQ(plain.list().objects.size(), 2u);
  EXPECT_EQ(plain.list().objects[0].name, "Star copy");
}

// The command bar's Duplicate gives what Ctrl+D gives with each tool, once
// per request.
TEST(Shortcuts, DuplicateRequestEqualsCtrlDPerTool) {
  const ActiveTool tools[] = {ActiveTool::Select, ActiveTool::Edit, ActiveTool::Pen};
  // Makes an equal list for each Rig, because the Rig takes the list over and changes it.
  auto start = [] {
    ObjectList l = with_square("Star");
    l.add_new_object();
    l.objects[0].subpaths = {square30()};
    l.selected = {l.objects[0].id, l.objects[1].id};
    l.node_selection = {{0, 0}, {0, 1}};
    return l;
  };
  for (ActiveTool tool : tools) {
    SCOPED_TRACE(static_cast<int>(tool));
    Rig by_key(tool, start());
    by_key.shortcut(KeyCode::ControlLeft, KeyCode::KeyD);
    Rig by_bar(tool, start());
    by_bar.app.world().write_message(command_bar::DuplicateRequest{});
    by_bar.frame({});
    // The second frame checks that a request is used up: handled again, it would leave the Select
    // case with more than the four objects that one Ctrl+D gives.
    by_bar.frame({});
    ASSERT_EQ(by_bar.list().objects.size(), by_key.list().objects.size());
    for (std::size_t i = 0; i < by_key.list().objects.size(); ++i) {
      EXPECT_EQ(by_bar.list().objects[i].name, by_key.list().objects[i].name);
      EXPECT_EQ(by_bar.list().objects[i].subpaths.size(), by_key.list().objects[i].subpaths.size());
    }
    EXPECT_EQ(by_bar.list().selected.size(), by_key.list().selected.size());
  }
}

// The touch layout's "Keep ratio" acts as a held Shift for the scaling drags:
// the object box, the node box and a reference image's edge handle.
namespace keep_ratio_cases {

// The square's top-right corner (30, 30) dragged to (60, 40).
void object_box(Rig& r) { r.edit_list().selected = {r.list().objects[0].id}; }
void node_box(Rig& r) {
  // The node box has to be switched on and needs nodes to enclose, so all four corners are
  // selected.
  r.app.world().res_mut<objects::NodeTransformState>()->box_enabled = true;
  r.edit_list().node_selection = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
}
float path_aspect(Rig& r) {
  // Width over height of the box around the nodes. Control points are left out, and on a closed
  // path the p0 of the segments covers every node. The square starts at 30 / 30 = 1; stretched
  // freely to 60 by 40 it would give 1.5.
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
  for (const auto& s : r.path().segments) {
    min_x = std::min(min_x, s.p0.x), max_x = std::max(max_x, s.p0.x);
    min_y = std::min(min_y, s.p0.y), max_y = std::max(max_y, s.p0.y);
  }
  return (max_x - min_x) / (max_y - min_y);
}
// A 100 x 50 mm picture centred at (200, 0), selected: its right edge handle
// (250, 0) dragged to (300, 10) doubles the width.
void picture(Rig& r) {
  reference::ReferenceImageList refs;
  reference::ReferenceImage im = reference::record_from_path("a.png");
  // At about 3.78 pixels per mm this is roughly 100 by 50 mm. The width is really a little over
  // 100 mm, which is why the case presses at x = 250.0065 instead of 250.
  im.pixel_size = std::pair{378u, 189u};
  im.position_mm = {200, 0};
  refs.images.push_back(im);
  refs.selected = 0;
  r.app.insert_resource(std::move(refs));
  r.app.insert_resource(ui_side_panel::LayerPanelTab::References);
}
float picture_aspect(Rig& r) {
  const auto& im = r.app.world().res<reference::ReferenceImageList>().images.at(0);
  // Equal scales mean the picture's own 2:1. Doubling the width alone gives 2 / 1 * 2 = 4, while
  // doubling both sides gives 2 again.
  return im.scale.x / im.scale.y * 2.0f;  // the picture starts at 2:1
}

}  // namespace keep_ratio_cases

TEST(KeepRatio, TouchToggleKeepsTheAspectOfScalingDrags) {
  namespace k = keep_ratio_cases;
  struct Case {
    const char* what;
    ActiveTool tool;
    void (*setup)(Rig&);
    Vec2 from, to;
    float (*aspect)(Rig&);
    float start_aspect;
  };
  const Case cases[] = {
      {"object box corner", ActiveTool::Select, &k::object_box, {30, 30}, {60, 40}, &k::path_aspect, 1.0f},
      {"node box corner", ActiveTool::Edit, &k::node_box, {30, 30}, {60, 40}, &k::path_aspect, 1.0f},
      {"reference edge", ActiveTool::Select, &k::picture, {250.0065f, 0}, {300, 10}, &k::picture_aspect, 2.0f},
  };
  for (const Case& c : cases) {
    // Each drag runs with the toggle off as well, which shows that the same movement does change
    // the ratio by more than a tenth when nothing holds it. With the toggle on it must stay within
    // one percent.
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (keep ? ", Keep ratio on" : ", Keep ratio off"));
      Rig r(c.tool, with_square("Star"), true);
      // Replaces the touch layout before the first frame; the second value is the toggle under
      // test.
      r.app.insert_resource(ui_mode::TouchLayout{true, keep, false});
      c.setup(r);
      // A frame without a press, so the systems have run once on the selection from setup before
      // the drag begins.
      r.frame({});
      r.frame(c.from, true);
      r.frame((c.from + c.to) * 0.5f, std::nullopt);
      r.frame(c.to, std::nullopt);
      r.frame(c.to, false);
      const float aspect = c.aspect(r);
      if (keep)
        EXPECT_NEAR(aspect, c.start_aspect, 0.01f * c.start_aspect);
      else
        EXPECT_GT(std::abs(aspect - c.start_aspect), 0.1f * c.start_aspect);
    }
  }
}

}  // namespace
}  // namespace bezier
