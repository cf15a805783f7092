/*
 * Tests the node panel on two levels: its functions called directly on an ObjectList, then the
 * same operations through clicks and hovers in an assembled headless app. PanelApp joins the two:
 * it holds the app and a manual clock, looks up a control's rectangle by its label, sends pointer
 * events there and runs frames. An event takes effect only in a frame run after it, and time
 * passes only through frame(), so the hover delays are exact sums of the steps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/app.h"
#include "engine/platform_headless.h"
#include "engine/time.h"
#include "engine/window.h"
#include "support/model_fixtures.h"
#include "app/shell/gui/gui.h"
#include "app/lib/lib.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "app/drawing/ui_viewport/node_mode_panel.h"

namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using node_link::BreakCandidate;
using node_link::Close;
using node_link::Link;
using objects::NodeMode;
using objects::NodeRef;
using objects::ObjectList;
using objects::Subpath;
using objects::ViewMode;
using tools::ActiveTool;
using ui_viewport::NodePanelClicks;

// Builds a straight open path along x with its nodes 5 apart. open_line(4) has nodes at 0, 5, 10
// and 15 joined by three segments, so an open path has one node more than it has segments.
Subpath open_line(std::size_t points) {
  Subpath s;
  // Comparing i + 1 with points, instead of i with points - 1, keeps the unsigned count from
  // wrapping when points is 0.
  for (std::size_t i = 0; i + 1 < points; ++i) s.segments.push_back(model_ops_test::line({float(i) * 5, 0}, {float(i + 1) * 5, 0}));
  // Modes are kept per node, not per segment. The panel stays hidden when the first selected node
  // has no mode entry, so the end node needs one as well.
  s.node_modes.assign(points, NodeMode::Sharp);
  s.anchor_props.resize(points);
  return s;
}

// Selects object 1 and the given nodes, each written as {subpath, node}. The order of the nodes
// matters, since the first one decides whether the panel is shown.
ObjectList editing(std::vector<Subpath> subs, std::vector<NodeRef> nodes) {
  ObjectList l = list_of({object(1, std::move(subs))}, {1});
  l.node_selection = std::move(nodes);
  return l;
}

TEST(NodePanelShown, Conditions) {
  struct Case {
    const char* name;
    ActiveTool tool;
    ViewMode view;
    std::vector<NodeRef> nodes;
    bool shown;
  };
  // The path has only nodes 0 to 2 on subpath 0. In the row that starts with {0, 9} the valid {0,
  // 1} comes second and does not rescue the panel.
  const Case cases[] = {
      {"edit tool", ActiveTool::Edit, ViewMode::Technical, {{0, 1}}, true},
      {"pen tool in preview", ActiveTool::Pen, ViewMode::Preview, {{0, 0}}, true},
      {"select tool", ActiveTool::Select, ViewMode::Technical, {{0, 1}}, false},
      {"meta tool", ActiveTool::Meta, ViewMode::Technical, {{0, 1}}, false},
      {"simulation view", ActiveTool::Edit, ViewMode::Simulation, {{0, 1}}, false},
      {"no nodes", ActiveTool::Edit, ViewMode::Technical, {}, false},
      {"first node has no mode entry", ActiveTool::Edit, ViewMode::Technical, {{0, 9}, {0, 1}}, false},
      {"first node on a missing subpath", ActiveTool::Edit, ViewMode::Technical, {{4, 0}}, false},
  };
  for (const Case& c : cases) {
    const ObjectList l = editing({open_line(3)}, c.nodes);
    EXPECT_EQ(ui_viewport::node_panel_shown(l, c.tool, c.view), c.shown) << c.name;
  }
  ObjectList nobody = editing({open_line(3)}, {{0, 0}});
  // No object has the id 42, so the node selection refers to no path even though its indices would
  // fit object 1.
  nobody.selected = {42};
  EXPECT_FALSE(ui_viewport::node_panel_shown(nobody, ActiveTool::Edit, ViewMode::Technical));
}

TEST(NodePanelTexts, JoinAndBreakHoverTexts) {
  EXPECT_EQ(ui_viewport::join_hover_text(std::nullopt), "Select two loose ends — one on each path, or both ends of one");
  EXPECT_EQ(ui_viewport::join_hover_text(Link{0, 1, true, false}), "Link these two loose ends into a single path");
  EXPECT_EQ(ui_viewport::join_hover_text(Close{0}), "Link the two ends of this path, closing it into a loop");
  // One path for each outcome: a closed square, an open path of a single segment and an open path
  // of four segments. A candidate is {subpath, segment}, so on path 2 the segments 0 and 3 are the
  // ends, which are trimmed, and segment 1 lies in the middle, where the path splits.
  const std::vector<Subpath> subs{square(0, 0, 1), open_line(2), open_line(5)};
  struct Case {
    std::optional<BreakCandidate> c;
    const char* text;
  };
  const Case cases[] = {
      {std::nullopt, "Select two nodes that sit next to each other on the path"},
      {BreakCandidate{0, 3}, "Open this loop between the two selected nodes"},
      {BreakCandidate{1, 0}, "Remove this path — it is nothing but the segment between these nodes"},
      {BreakCandidate{2, 0}, "Remove the end node and the segment leading to it"},
      {BreakCandidate{2, 3}, "Remove the end node and the segment leading to it"},
      {BreakCandidate{2, 1}, "Split this path into two between the selected nodes"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_viewport::break_hover_text(subs, c.c), c.text);
  EXPECT_EQ(ui_viewport::inset_step_text(), "0.25 mm");
}

TEST(ApplyNodePanel, JoinAndBreakTakeTheFrame) {
  // First and last node of an open path: Join closes it; the mode click of
  // the same frame is not applied.
  ObjectList l = editing({open_line(4)}, {{0, 0}, {0, 3}});
  // Set beforehand so that the test can see Join clear it; the Break part below does the same with
  // an end point.
  l.meta_selection = meta::StartPoint{};
  l.changed = false;
  NodePanelClicks c;
  c.join = true;
  c.mode = NodeMode::Free;
  ui_viewport::apply_node_panel(l, c);
  EXPECT_TRUE(l.objects[0].subpaths[0].closed);
  // Closing the path keeps the node indices, so the selection still names the same two nodes.
  EXPECT_EQ(l.node_selection, (std::vector<NodeRef>{{0, 0}, {0, 3}}));
  EXPECT_EQ(l.objects[0].subpaths[0].node_modes[0], NodeMode::Sharp);
  EXPECT_FALSE(l.meta_selection.has_value());
  EXPECT_TRUE(l.objects[0].stale);
  EXPECT_TRUE(l.changed);

  // Break in the middle of an open path: the two new end nodes.
  ObjectList b = editing({open_line(5)}, {{0, 2}, {0, 1}});
  b.meta_selection = meta::EndPoint{};
  NodePanelClicks bc;
  bc.break_segment = true;
  ui_viewport::apply_node_panel(b, bc);
  // The broken segment runs from node 1 to node 2. Nodes 0 and 1 stay on subpath 0, and the old
  // node 2 becomes node 0 of the new subpath 1. The result is in path order although node 2 was
  // selected first.
  EXPECT_EQ(b.node_selection, (std::vector<NodeRef>{{0, 1}, {1, 0}}));
  EXPECT_EQ(b.objects[0].subpaths.size(), 2u);
  EXPECT_FALSE(b.meta_selection.has_value());

  // A Join click without a candidate falls through to the rest.
  ObjectList n = editing({open_line(4)}, {{0, 1}});
  n.changed = false;
  NodePanelClicks nc;
  nc.join = true;
  ui_viewport::apply_node_panel(n, nc);
  EXPECT_FALSE(n.changed);
}

TEST(ApplyNodePanel, ModesSmoothOnlyForSmooth) {
  // Node 0 is left out of the selection and must keep its mode. {3, 0} names a subpath that does
  // not exist and has to be skipped without stopping the other nodes.
  ObjectList l = editing({poly({{0, 0}, {5, 5}, {10, 0}, {15, 5}}, false)}, {{0, 1}, {0, 2}, {0, 3}, {3, 0}});
  const Subpath before = l.objects[0].subpaths[0];
  NodePanelClicks sharp;
  sharp.mode = NodeMode::Sharp;
  ui_viewport::apply_node_panel(l, sharp);
  // Setting Sharp changes the stored modes at most; the handles stay exactly as they were. Only
  // Smooth may move them.
  EXPECT_EQ(l.objects[0].subpaths[0].segments, before.segments);
  NodePanelClicks smooth;
  smooth.mode = NodeMode::Smooth;
  ui_viewport::apply_node_panel(l, smooth);
  const Subpath& s = l.objects[0].subpaths[0];
  EXPECT_EQ(s.node_modes, (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Smooth, NodeMode::Smooth, NodeMode::Smooth}));
  // Node 1's handles now line up through it.
  const objects::Vec2 in = s.segments[0].p2, p = s.segments[1].p0, out = s.segments[1].p1;
  // The cross product of the two handle directions is zero when the incoming handle, the node and
  // the outgoing handle lie on one line.
  EXPECT_NEAR(objects::cross(out - p, p - in), 0, 1e-4);
  EXPECT_TRUE(l.objects[0].stale);
}

TEST(ApplyNodePanel, OutsetMovesAlongFreshNormalsEachClick) {
  ObjectList l = editing({square(0, 0, 10)}, {{0, 0}});
  NodePanelClicks c;
  // A positive value moves outward in this field: the corner that starts at (0, 0) ends at
  // negative coordinates, away from the square.
  c.inset = ui_viewport::kInsetStep;
  ui_viewport::apply_node_panel(l, c);
  ui_viewport::apply_node_panel(l, c);
  // Two clicks add up to 0.5 along the diagonal, which is 0.5 / sqrt(2), about 0.354, on each
  // axis.
  const objects::Vec2 p = l.objects[0].subpaths[0].segments[0].p0;
  // The corner moves outward along the bisector, 0.25 per click.
  EXPECT_NEAR(p.x, -0.5f / std::sqrt(2.0f), 1e-4);
  EXPECT_NEAR(p.y, -0.5f / std::sqrt(2.0f), 1e-4);
}

// ----- the panel in the headless GUI -----

struct PanelApp {
  engine::App app;
  // Shared between the app and the test, so setting it here changes the time the app reads at its
  // next update.
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::int64_t ms = 0;

  // The clock, list and tool must be in place before the first frame, because that frame already
  // draws the panel from them.
  PanelApp(ObjectList list, ActiveTool tool) {
    lib::assemble(app, lib::Mode::Headless);
    app.set_clock(clock);
    app.insert_resource(std::move(list));
    app.insert_resource(objects::ViewSettings{});
    app.insert_resource(objects::NodeTransformState{});
    app.insert_resource(tool);
    // The assembled app already draws the panel (the validation plugin adds it).
    frame();
    // Two frames of 16 ms have run when the constructor returns, so every test starts with the
    // clock at 32 ms.
    frame();
  }
  engine::Entity window() { return *engine::primary_window(app.world()); }
  // The clock takes an absolute time, so the steps are summed in ms; the app then sees step_ms as
  // the time since the frame before.
  void frame(std::int64_t step_ms = 16) {
    ms += step_ms;
    clock->set(std::chrono::milliseconds(ms));
    app.update();
  }
  // Goes round change detection, so a test that looks at the list through this reference does not
  // itself count as a change to the resource.
  ObjectList& list() { return app.world().res_mut<ObjectList>().bypass_change_detection(); }
  // Gives the middle of the control's rectangle, or nullopt when the panel has no control with
  // that label. Corners (10, 20) and (30, 40) give (20, 30).
  std::optional<objects::Vec2> centre(std::string_view label) {
    auto r = ui_viewport::node_panel_item_rect(label);
    if (!r) return std::nullopt;
    return (r->first + r->second) / 2.0f;
  }
  // Rests the pointer on the control for one frame.
  void hover(std::string_view label) {
    const auto c = centre(label);
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(c.has_value()) << label;
    engine::headless::send(app, engine::CursorMoved{window(), engine::Vec2{c->x, c->y}, std::nullopt});
    frame();
  }
  // Moves the pointer onto the control and clicks it over three frames.
  void click(std::string_view label) {
    const auto c = centre(label);
    ASSERT_TRUE(c.has_value()) << label;
    engine::headless::send(app, engine::CursorMoved{window(), engine::Vec2{c->x, c->y}, std::nullopt});
    frame();
    // Press and release go into separate frames, so the GUI sees the button held down on the
    // control before it sees it let go.
    engine::headless::send(app, engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Pressed, window()});
    frame();
    engine::headless::send(app, engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Released, window()});
    frame();
  }
};

TEST(NodeModePanelGui, AbsentUnderTheSelectTool) {
  // The GUI memory is reached through a free function and not through the app, so it is emptied
  // first; a rectangle left by an earlier test could otherwise answer the lookup.
  gui::memory().clear();
  PanelApp p(editing({open_line(4)}, {{0, 1}}), ActiveTool::Select);
  EXPECT_FALSE(ui_viewport::node_panel_item_rect("Join").has_value());
}

TEST(NodeModePanelGui, SitsAtTheLowerLeftCorner) {
  PanelApp p(editing({open_line(4)}, {{0, 1}}), ActiveTool::Edit);
  const auto r = ui_viewport::node_panel_item_rect("Scale / rotate box");
  ASSERT_TRUE(r.has_value());
  // Right of the 52-point toolbar.
  EXPECT_GT(r->first.x, 52.0f);
  EXPECT_LT(r->first.x, 52.0f + 40.0f);
  const auto outset = ui_viewport::node_panel_item_rect("Outset");
  ASSERT_TRUE(outset.has_value());
  // In a window 720 points high the bottom edge of Outset has to lie between 660 and 712, which
  // leaves a margin of at least 8.
  EXPECT_GT(outset->second.y, 720.0f - 60.0f);
  EXPECT_LE(outset->second.y, 720.0f - 8.0f);
}

TEST(NodeModePanelGui, ButtonsReachTheOperations) {
  PanelApp p(editing({open_line(4)}, {{0, 0}, {0, 3}}), ActiveTool::Pen);
  // Join closes the path through both ends.
  p.click("Join");
  EXPECT_TRUE(p.list().objects[0].subpaths[0].closed);
  // Break of the closing segment opens it again.
  p.list().node_selection = {{0, 0}, {0, 3}};
  // The panel must be drawn once with the new selection before the click, so that Break is judged
  // by these nodes and not by the earlier ones.
  p.frame();
  p.click("Break");
  EXPECT_FALSE(p.list().objects[0].subpaths[0].closed);
  // A mode button sets every selected node's mode.
  p.list().node_selection = {{0, 1}, {0, 2}};
  p.frame();
  p.click("Free");
  EXPECT_EQ(p.list().objects[0].subpaths[0].node_modes[1], NodeMode::Free);
  EXPECT_EQ(p.list().objects[0].subpaths[0].node_modes[2], NodeMode::Free);
  // Select connected widens to the whole path.
  p.click("Select connected");
  EXPECT_EQ(p.list().node_selection.size(), 4u);
  // The check box is bound to the transform box switch.
  p.click("Scale / rotate box");
  EXPECT_TRUE(p.app.world().res<objects::NodeTransformState>().box_enabled);
}

// An inner node on its own is neither a pair of loose ends nor a pair of neighbours, so Join and
// Break both lack a candidate.
TEST(NodeModePanelGui, DisabledJoinDoesNothing) {
  PanelApp p(editing({open_line(4)}, {{0, 1}}), ActiveTool::Edit);
  // A copy and not a reference, as a reference would follow any change and the comparison would
  // hold regardless.
  const Subpath before = p.list().objects[0].subpaths[0];
  p.click("Join");
  p.click("Break");
  EXPECT_EQ(p.list().objects[0].subpaths[0], before);
}

TEST(NodeModePanelGui, HoverTextsShowAfterTheDelayOnTheSameItem) {
  PanelApp p(editing({open_line(4)}, {{0, 1}}), ActiveTool::Edit);
  p.hover("Join");
  EXPECT_FALSE(ui_viewport::node_panel_hover_text().has_value());
  p.frame(200);  // frames are clamped to 0.25 s
  p.frame(150);  // 0.366 s on Join
  EXPECT_FALSE(ui_viewport::node_panel_hover_text().has_value());
  p.frame(100);
  p.frame();
  EXPECT_EQ(ui_viewport::node_panel_hover_text(), "Select two loose ends — one on each path, or both ends of one");
  // Another item starts its own wait.
  p.hover("Break");
  EXPECT_FALSE(ui_viewport::node_panel_hover_text().has_value());
  // With the hover frame this makes 16 + 200 + 200 = 416 ms on Break, which is enough, while 366
  // ms on Join was not. A changed delay has to stay between those two values or the steps here
  // must change with it.
  p.frame(200);
  p.frame(200);
  EXPECT_EQ(ui_viewport::node_panel_hover_text(), "Select two nodes that sit next to each other on the path");
  // Leaving the panel and coming back waits again.
  engine::headless::send(p.app, engine::CursorMoved{p.window(), engine::Vec2{600, 100}, std::nullopt});
  // The point (600, 100) is far from the panel in the lower left corner, so in this frame the
  // pointer rests on no control.
  p.frame();
  EXPECT_FALSE(ui_viewport::node_panel_hover_text().has_value());
  p.hover("Break");
  EXPECT_FALSE(ui_viewport::node_panel_hover_text().has_value());
}

TEST(NodeModePanelGui, HoverTextsOfEachSituation) {
  struct Case {
    const char* name;
    Subpath path;
    std::vector<NodeRef> nodes;
    const char* label;
    const char* text;
  };
  // Nodes 0 and 3 appear on both kinds of path. On the open path they are loose ends with no
  // segment between them, so Join applies and Break does not; on the closed square the closing
  // segment makes them neighbours, and it is the other way round.
  const Case cases[] = {
      {"open path ends: join closes", open_line(4), {{0, 0}, {0, 3}}, "Join",
       "Link the two ends of this path, closing it into a loop"},
      {"open path ends are no neighbours", open_line(4), {{0, 0}, {0, 3}}, "Break",
       "Select two nodes that sit next to each other on the path"},
      {"closed path ends: no join", square(0, 0, 10), {{0, 0}, {0, 3}}, "Join",
       "Select two loose ends — one on each path, or both ends of one"},
      {"closed path ends: break opens", square(0, 0, 10), {{0, 0}, {0, 3}}, "Break",
       "Open this loop between the two selected nodes"},
      {"middle segment splits", open_line(5), {{0, 2}, {0, 1}}, "Break",
       "Split this path into two between the selected nodes"},
      {"last segment trims", open_line(5), {{0, 3}, {0, 4}}, "Break",
       "Remove the end node and the segment leading to it"},
      {"lone segment", open_line(2), {{0, 0}, {0, 1}}, "Break",
       "Remove this path — it is nothing but the segment between these nodes"},
      {"select connected", open_line(3), {{0, 1}}, "Select connected",
       "Select every node of the paths these nodes are on (A)"},
      {"inset", open_line(3), {{0, 1}}, "Inset", "Move the selected nodes 0.25 mm inwards (or hold I and drag)"},
      {"outset", open_line(3), {{0, 1}}, "Outset", "Move the selected nodes 0.25 mm outwards (or hold I and drag)"},
      {"box switch", open_line(3), {{0, 1}}, "Scale / rotate box",
       "Show the scale/rotate box when two or more nodes are selected"},
  };
  for (const Case& c : cases) {
    // Each case gets its own app, so its list, selection and clock start afresh.
    PanelApp p(editing({c.path}, c.nodes), ActiveTool::Edit);
    p.hover(c.label);
    p.frame(200);
    p.frame(200);
    EXPECT_EQ(ui_viewport::node_panel_hover_text(), c.text) << c.name;
  }
}

TEST(NodeModePanelGui, InsetMovesTheNodeIn) {
  PanelApp p(editing({square(0, 0, 10)}, {{0, 2}}), ActiveTool::Edit);
  p.click("Inset");
  // Node 2 is the start of segment 2, the corner at (10, 10), so moving inward has to lower both
  // coordinates.
  const objects::Vec2 q = p.list().objects[0].subpaths[0].segments[2].p0;
  EXPECT_LT(q.x, 10.0f);
  EXPECT_LT(q.y, 10.0f);
}

}  // namespace
