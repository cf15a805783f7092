/*
 * Runs selection actions and the union shortcut against small designs and inspects the
 * `ObjectList` they leave behind. Most tests queue `SelectionAction` messages, run one frame of an
 * app holding the selection-menu plugin, and then read the list. They watch two separate signals:
 * the resource's change tick, which `MenuApp::frame` reports, and the list's own `changed` flag,
 * which selecting and deselecting must leave false. The shortcut is checked first as a plain
 * function of key state, tool and focus, then through the system that `BooleanPlugin` installs.
 */
#include <gtest/gtest.h>

#include "app/drawing/boolean/plugin.h"
#include "engine/app.h"
#include "support/model_fixtures.h"
#include "model/objects/object_list.h"
#include "app/drawing/selection_menu/selection_menu.h"

namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::square;
using objects::ObjectList;
using selection_menu::SelectionAction;

// An app with the design and the selection-menu plugin; frames report
// whether the design was marked changed.
struct MenuApp {
  engine::App app;
  // The list goes in as a resource before the plugin is added and the first frame runs, so the
  // systems find a design from the start.
  explicit MenuApp(ObjectList list) {
    app.insert_resource(std::move(list));
    app.add_plugin<selection_menu::SelectionMenuPlugin>();
    app.update();  // settle the first frame
  }
  // Bypassing change detection lets a test set up or read the design without marking it as changed
  // itself.
  ObjectList& list() { return app.world().res_mut<ObjectList>().bypass_change_detection(); }
  // Sends the actions, runs a frame and says whether the design was marked.
  bool frame(std::initializer_list<SelectionAction> actions) {
    for (auto a : actions) app.world().write_message(a);
    // Read after the messages are queued and right before the update, so only work done in this
    // frame can move the tick. A moved tick means the list was marked, not that its contents
    // differ.
    const auto before = app.world().resource_changed_tick<ObjectList>();
    app.update();
    return app.world().resource_changed_tick<ObjectList>() != before;
  }
};

// The hidden object sits between the two visible ones, so an action that ignores visibility shows
// up as an extra id 2.
ObjectList three_objects() {
  auto hidden = object(2, {square(5, 0, 1)});
  hidden.visible = false;
  return list_of({object(1, {square(0, 0, 1)}), hidden, object(3, {square(10, 0, 1)})});
}

TEST(SelectionActions, SelectAllTakesVisibleObjectsFrontFirst) {
  MenuApp m(three_objects());
  // Editing state is planted first to show which parts select-all resets: the node and meta
  // selections go, while the handle drag stays.
  m.list().node_selection = {{0, 0}};
  m.list().meta_selection = meta::EndPoint{};
  m.list().shape_handle_drag = 1;
  EXPECT_TRUE(m.frame({SelectionAction::SelectAll}));
  EXPECT_EQ(m.list().selected, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_TRUE(m.list().node_selection.empty());
  EXPECT_FALSE(m.list().meta_selection.has_value());
  EXPECT_EQ(m.list().shape_handle_drag, 1u);  // untouched
  EXPECT_FALSE(m.list().changed);

  // An empty design whose selection still names id 5: select-all replaces the selection instead of
  // adding to it, so the stale id disappears.
  MenuApp empty(list_of({}, {5}));
  empty.frame({SelectionAction::SelectAll});
  EXPECT_TRUE(empty.list().selected.empty());
}

TEST(SelectionActions, DeselectAllClearsTheEditingSelection) {
  MenuApp m(three_objects());
  // This reference is kept across the frame, so the checks below read the live list and not a copy
  // taken earlier.
  auto& l = m.list();
  l.selected = {1, 3};
  l.node_selection = {{0, 1}};
  l.meta_selection = meta::FillCenter{};
  l.shape_handle_drag = 2;
  l.selected_gradient_stop = 0;
  l.selected_manual_points = {1};
  l.pen_state = bezier::pen::FirstNode{};
  EXPECT_TRUE(m.frame({SelectionAction::DeselectAll}));
  EXPECT_TRUE(l.selected.empty());
  EXPECT_TRUE(l.node_selection.empty());
  EXPECT_FALSE(l.meta_selection.has_value());
  EXPECT_FALSE(l.shape_handle_drag.has_value());
  EXPECT_FALSE(l.selected_gradient_stop.has_value());
  EXPECT_TRUE(l.selected_manual_points.empty());
  // Deselecting does not abandon a path being drawn: the pen stays in the `FirstNode` state set
  // above.
  EXPECT_FALSE(bezier::is_idle(l.pen_state));
  EXPECT_FALSE(l.changed);
}

TEST(SelectionActions, MessagesOfOneFrameRunInOrder) {
  MenuApp m(three_objects());
  // Combine needs the selection {1, 3} that select-all makes in the same frame; run in the other
  // order it would not merge these two.
  EXPECT_TRUE(m.frame({SelectionAction::SelectAll, SelectionAction::Combine}));
  // Three objects become two: the visible pair merges into one object with both subpaths at index
  // 0, and the hidden one moves up to index 1.
  ASSERT_EQ(m.list().objects.size(), 2u);
  EXPECT_EQ(m.list().objects[0].name, "Combined");
  EXPECT_EQ(m.list().objects[0].subpaths.size(), 2u);
  EXPECT_FALSE(m.list().objects[1].visible);
}

TEST(SelectionActions, EachActionReachesItsOperation) {
  struct Case {
    SelectionAction action;
    std::vector<std::string> names;
  };
  // The inputs are 10 mm squares starting at x = 0 and x = 5, so they overlap from 5 to 10 and the
  // intersection is not empty. Difference is the one case that keeps an input: A stays in front of
  // the result, while B is replaced.
  const Case cases[] = {
      {SelectionAction::Combine, {"Combined"}},
      {SelectionAction::Union, {"Union"}},
      {SelectionAction::Difference, {"A", "Difference"}},
      {SelectionAction::Intersect, {"Intersection"}},
  };
  for (const Case& c : cases) {
    // Each case builds its own app because the operations consume their inputs.
    MenuApp m(list_of({object(1, {square(0, 0, 10)}, "A"), object(2, {square(5, 0, 10)}, "B")}, {1, 2}));
    m.frame({c.action});
    std::vector<std::string> names;
    for (const auto& o : m.list().objects) names.push_back(o.name);
    EXPECT_EQ(names, c.names) << int(c.action);
  }
  MenuApp b(list_of({object(1, {square(0, 0, 1), square(3, 0, 1)}, "Leaf")}, {1}));
  b.frame({SelectionAction::BreakApart});
  EXPECT_EQ(b.list().objects.size(), 2u);

  // The squares span x = 0 to 30 together, so mirroring about the common centre, 15, takes the
  // corner at 0 to 30. Mirroring each square about its own centre would give 10.
  MenuApp mh(list_of({object(1, {square(0, 0, 10)}), object(2, {square(20, 0, 10)})}, {1, 2}));
  mh.frame({SelectionAction::MirrorHorizontal});
  EXPECT_EQ(mh.list().objects[0].subpaths[0].segments[0].p0, (objects::Vec2{30, 0}));
  MenuApp mv(list_of({object(1, {square(0, 0, 10)}), object(2, {square(0, 20, 10)})}, {1, 2}));
  mv.frame({SelectionAction::MirrorVertical});
  EXPECT_EQ(mv.list().objects[0].subpaths[0].segments[0].p0, (objects::Vec2{0, 30}));
}

TEST(SelectionActions, BranchAndUnbranch) {
  MenuApp m(list_of({object(1, {square(0, 0, 1)}), object(2, {square(3, 0, 1)})}, {2, 1}));
  EXPECT_TRUE(m.frame({SelectionAction::Branch}));
  ASSERT_EQ(m.list().branch_groups.size(), 1u);
  // Branching two selected objects leaves one selected, and the unbranch in the next frame starts
  // from that selection.
  EXPECT_EQ(m.list().selected.size(), 1u);
  EXPECT_TRUE(m.frame({SelectionAction::Unbranch}));
  EXPECT_TRUE(m.list().branch_groups.empty());
  // Nothing to unbranch: the design is not even marked.
  EXPECT_FALSE(m.frame({SelectionAction::Unbranch}));
}

TEST(SelectionActions, UnsuitableSelectionsChangeNothingButMark) {
  MenuApp m(list_of({object(1, {square(0, 0, 1)}), object(2, {square(3, 0, 1)})}, {1}));
  m.list().changed = false;
  // A full copy lets the last check cover the whole list, after three actions that each need more
  // than the one selected object.
  const ObjectList before = m.list();
  // The frame still reports a mark although nothing is combined, unlike an unbranch with no group
  // to dissolve.
  EXPECT_TRUE(m.frame({SelectionAction::Combine}));
  EXPECT_TRUE(m.frame({SelectionAction::Union}));
  // A single object is never branched, even when a message asks.
  EXPECT_TRUE(m.frame({SelectionAction::Branch}));
  EXPECT_EQ(m.list(), before);
}

// ----- the union shortcut -----

TEST(UnionShortcut, KeysToolAndFocus) {
  using engine::KeyCode;
  using tools::ActiveTool;
  struct Case {
    const char* name;
    std::vector<KeyCode> held;  // pressed before this frame
    bool equal_now;
    ActiveTool tool;
    bool focused;
    bool fires;
  };
  const Case cases[] = {
      {"ctrl shift equal", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, true, ActiveTool::Select, false, true},
      {"right-hand modifiers", {KeyCode::ControlRight, KeyCode::ShiftRight}, true, ActiveTool::Select, false, true},
      {"ctrl alone", {KeyCode::ControlLeft}, true, ActiveTool::Select, false, false},
      {"shift alone", {KeyCode::ShiftLeft}, true, ActiveTool::Select, false, false},
      {"equal held, not pressed now", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, false, ActiveTool::Select, false,
       false},
      {"pen tool", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, true, ActiveTool::Pen, false, false},
      {"edit tool", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, true, ActiveTool::Edit, false, false},
      {"text field focused", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, true, ActiveTool::Select, true, false},
  };
  // Key state is built in two steps, with `clear()` as the frame boundary: keys pressed before it
  // count as held, keys pressed after it as new. In the "equal held" case Equal goes down before
  // the boundary, so the shortcut must not fire again while the key stays down.
  for (const Case& c : cases) {
    engine::ButtonInput<KeyCode> keys;
    for (KeyCode k : c.held) keys.press(k);
    if (!c.equal_now) keys.press(KeyCode::Equal);
    keys.clear();
    for (KeyCode k : c.held) keys.press(k);
    if (c.equal_now) keys.press(KeyCode::Equal);
    EXPECT_EQ(boolean::union_shortcut_pressed(keys, c.tool, c.focused), c.fires) << c.name;
  }
}

TEST(UnionShortcut, SystemUnitesTheSelection) {
  engine::App app;
  app.insert_resource(list_of({object(1, {square(0, 0, 10)}), object(2, {square(5, 0, 10)})}, {1, 2}));
  app.insert_resource(tools::ActiveTool::Select);
  engine::ButtonInput<engine::KeyCode> keys;
  // Left Ctrl with right Shift: the two modifiers need not come from the same side of the
  // keyboard.
  keys.press(engine::KeyCode::ControlLeft);
  keys.press(engine::KeyCode::ShiftRight);
  keys.press(engine::KeyCode::Equal);
  app.insert_resource(keys);
  app.add_plugin<boolean::BooleanPlugin>();
  app.update();
  const auto& l = app.world().res<ObjectList>();
  // The two overlapping squares must be replaced by a single object, and the size check guards the
  // index used next.
  ASSERT_EQ(l.objects.size(), 1u);
  EXPECT_EQ(l.objects[0].name, "Union");
}

}  // namespace
