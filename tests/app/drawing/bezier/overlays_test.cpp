/*
 * Checks what is drawn over a path being edited: the handle sprites, the node markers with their
 * handle lines, and the guides of a constrained drag. Most tests call the drawing function
 * directly with an object list or a constraint and then inspect the returned spots or the segments
 * collected in a Lines2d buffer, where segments are grouped by their z layer. One test runs
 * sync_handle_visuals and update_handle_sprite_sizes in an app, in that order, since sprites must
 * exist before they get a size. Small straight paths serve as input, so counts can be worked out
 * by hand.
 */
#include "app/drawing/bezier/overlays.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/drawing/bezier/handle_sprites.h"
#include "app/shell/lines/lines.h"
#include "engine/app.h"
#include "engine/components.h"
#include "engine/render.h"
#include "model/bezier/drag.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace bezier {
namespace {

using objects::NodeMode;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;
using tools::ActiveTool;
using HK = HandleKind;

// A straight open or closed path through the points, one mode per node.
Subpath path(std::vector<Vec2> pts, std::vector<NodeMode> modes, bool closed) {
  Subpath s;
  // A closed path has one segment more, from the last point back to the first: three points give
  // two segments when open and three when closed. An open path needs at least one point, because
  // the size is unsigned.
  const std::size_t n = closed ? pts.size() : pts.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    s.segments.push_back({a, a + (b - a) / 3.0f, b - (b - a) / 3.0f, b});
  }
  s.node_modes = std::move(modes);
  s.closed = closed;
  return s;
}

ObjectList with_path(Subpath s) {
  ObjectList l;
  l.pending_new_bezier = false;
  // The new object also comes out selected, and the tests rely on it: handle_spots returns nothing
  // once the selection is cleared.
  l.add_new_object();
  l.objects[0].subpaths = {std::move(s)};
  return l;
}

// One node of each mode, so each marker shape appears once and can be counted by its colour.
const Subpath kOpen3 = path({{0, 0}, {10, 0}, {20, 0}}, {NodeMode::Smooth, NodeMode::Free, NodeMode::Sharp}, false);
// Carries no modes at all. Its nodes are drawn as Smooth ones, as the count of 48 orange chords
// further down shows.
const Subpath kClosed3 = path({{0, 0}, {10, 0}, {5, 8}}, {}, true);

std::vector<HK> kinds(const std::vector<HandleSpot>& spots) {
  std::vector<HK> v;
  for (const auto& s : spots) v.push_back(s.handle.kind);
  return v;
}

TEST(HandleSprites, WhichSpritesAPathGets) {
  struct Case {
    const char* what;
    Subpath path;
    std::vector<objects::NodeRef> selected;
    ActiveTool tool;
    bool freehand;
    std::vector<HK> want;
  };
  const Subpath sharp2 = path({{0, 0}, {10, 0}}, {NodeMode::Sharp, NodeMode::Sharp}, false);
  const Subpath open2 = path({{0, 0}, {10, 0}, {20, 0}}, {}, false);
  // The spots come segment by segment: the start node, then its two control points if shown, and
  // at the end of an open path one EndNode. Control points appear for segments that touch a
  // selected node. With the middle of three nodes selected both segments qualify, which gives 3 +
  // 3 + 1 = 7 spots; with the first node selected only segment 0 does, which gives 3 + 1 + 1 = 5.
  const std::vector<Case> cases = {
      {"closed, nothing selected", kClosed3, {}, ActiveTool::Edit, false, {HK::Node, HK::Node, HK::Node}},
      {"middle node selected", open2, {{0, 1}}, ActiveTool::Edit, false,
       {HK::Node, HK::ControlOut, HK::ControlIn, HK::Node, HK::ControlOut, HK::ControlIn, HK::EndNode}},
      {"first node selected", open2, {{0, 0}}, ActiveTool::Pen, false,
       {HK::Node, HK::ControlOut, HK::ControlIn, HK::Node, HK::EndNode}},
      {"between two Sharp nodes", sharp2, {{0, 0}, {0, 1}}, ActiveTool::Edit, false, {HK::Node, HK::EndNode}},
      {"freehand hides control points", open2, {{0, 1}}, ActiveTool::Pen, true, {HK::Node, HK::Node, HK::EndNode}},
      {"freehand is the pen's only", open2, {{0, 1}}, ActiveTool::Edit, true,
       {HK::Node, HK::ControlOut, HK::ControlIn, HK::Node, HK::ControlOut, HK::ControlIn, HK::EndNode}},
      {"select tool", open2, {{0, 1}}, ActiveTool::Select, false, {}},
      {"shape tool", open2, {}, ActiveTool::Shape, false, {}},
  };
  for (const Case& c : cases) {
    ObjectList l = with_path(c.path);
    l.node_selection = c.selected;
    EXPECT_EQ(kinds(handle_spots(l, c.tool, c.freehand)), c.want) << c.what;
  }
  // Positions and indices: the first node's out control is p1 of segment 0.
  ObjectList l = with_path(open2);
  l.node_selection = {{0, 0}};
  const auto spots = handle_spots(l, ActiveTool::Edit, false);
  EXPECT_EQ(spots[1], (HandleSpot{{0, 0, HK::ControlOut}, open2.segments[0].p1}));
  // The end node has no segment of its own, so it carries the index of the last segment, 1, and
  // sits at that segment's p3.
  EXPECT_EQ(spots.back(), (HandleSpot{{0, 1, HK::EndNode}, Vec2{20, 0}}));
  // A satin column keeps its control points with the freehand switch on.
  l.objects[0].stitch_style = objects::StitchStyle::SatinColumn{};
  // The same five spots as for the first node selected without freehand. A plain path would drop
  // the two control points here and have three.
  EXPECT_EQ(handle_spots(l, ActiveTool::Pen, true).size(), 5u);
  // Shapes and an empty selection get none.
  l.objects[0].shape = shape::ShapeDef{shape::kind::Ellipse{1, 1}, {}, 0};
  EXPECT_TRUE(handle_spots(l, ActiveTool::Edit, false).empty());
  l.selected.clear();
  // The shape is taken off again, so the empty result can only come from the cleared selection.
  l.objects[0].shape.reset();
  EXPECT_TRUE(handle_spots(l, ActiveTool::Edit, false).empty());
}

TEST(HandleSprites, RebuiltAfterAnEditAndSizedByTheZoom) {
  engine::App app;
  ObjectList l = with_path(kOpen3);
  l.node_selection = {{0, 1}};
  app.insert_resource(std::move(l));
  app.insert_resource(ActiveTool::Edit);
  // The chain fixes the order: the second system sizes in the same frame the sprites that the
  // first one has just made.
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("sync", &sync_handle_visuals),
                                engine::system("sizes", &update_handle_sprite_sizes)));
  app.update();
  auto count = [&](HK k) {
    int n = 0;
    const std::vector<engine::Entity> all = app.world().query<const BezierHandle>().entities();
    for (const auto e : all)
      if (app.world().get<BezierHandle>(e)->kind == k) ++n;
    return n;
  };
  // With the middle node selected both segments show their control points, so there are two of
  // each kind. The last node is counted as EndNode, not as Node.
  EXPECT_EQ(count(HK::Node), 2);
  EXPECT_EQ(count(HK::EndNode), 1);
  EXPECT_EQ(count(HK::ControlOut), 2);
  // After the frame the flag is down. The edit further below raises it by hand to have the sprites
  // rebuilt.
  EXPECT_FALSE(app.world().res<ObjectList>().changed);
  const std::vector<engine::Entity> sprites = app.world().query<const BezierHandle>().entities();
  for (const auto e : sprites) {
    const auto* sprite = app.world().get<engine::Sprite>(e);
    const auto* t = app.world().get<engine::Transform>(e);
    const bool node = app.world().get<BezierHandle>(e)->kind == HK::Node || app.world().get<BezierHandle>(e)->kind == HK::EndNode;
    ASSERT_TRUE(sprite && sprite->custom_size && t);
    EXPECT_EQ(sprite->custom_size->x, node ? 8.0f : 6.0f);  // no camera: zoom 1
    // Control points lie above nodes, so they stay visible where the two overlap.
    EXPECT_EQ(t->translation.z, node ? 4.0f : 5.0f);
  }
  // An edit that empties the selection removes every sprite.
  app.world().res_mut<ObjectList>()->selected.clear();
  app.world().res_mut<ObjectList>()->changed = true;
  app.update();
  EXPECT_EQ(app.world().query<const BezierHandle>().entities().size(), 0u);
}

// The colours of a line buffer's segments, as sRGB bytes.
std::vector<std::array<std::uint8_t, 4>> colours(const lines::Lines2d& buf, float z) {
  std::vector<std::array<std::uint8_t, 4>> out;
  const auto it = buf.segments.find(lines::layer_key(z));
  // A layer that nothing was drawn on has no entry in the map; it counts as empty, which lets the
  // tests check for no drawing at all.
  if (it == buf.segments.end()) return out;
  for (const auto& s : it->second) out.push_back(s.start_color.to_srgba_u8());
  return out;
}

std::size_t count_colour(const lines::Lines2d& buf, std::array<std::uint8_t, 4> c) {
  // Looks only at layer 3, where the markers and their handle lines go.
  const auto all = colours(buf, 3.0f);
  return static_cast<std::size_t>(std::count(all.begin(), all.end(), c));
}

// The expected colours pass through the same conversion to bytes as the drawn ones, so both are
// rounded alike and can be compared exactly.
std::array<std::uint8_t, 4> srgb(float r, float g, float b) { return engine::Color::srgba(r, g, b, 1).to_srgba_u8(); }

TEST(NodeOverlay, MarkersByModeSelectionAndTool) {
  // The hue stands for the node's mode: orange for Smooth, green for Free, magenta for Sharp. The
  // dark tone is a node at rest, the bright one a selected or filled node, and blue is for the
  // handle lines.
  const auto dark_orange = srgb(0.4f, 0.2f, 0.0f), dark_green = srgb(0.08f, 0.35f, 0.12f),
             dark_magenta = srgb(0.35f, 0.08f, 0.35f), green = srgb(0.2f, 0.9f, 0.3f),
             magenta = srgb(0.9f, 0.2f, 0.9f), orange = srgb(1.0f, 0.5f, 0.0f), blue = srgb(0.2f, 0.8f, 1.0f);
  {
    // Edit tool, nothing selected: a 16-chord circle, a square and a diamond.
    lines::Lines2d buf;
    // The last argument is the size of a screen pixel in canvas units, so 1 means no zoom and 0.25
    // means four times enlarged.
    add_node_handles(buf, with_path(kOpen3), ActiveTool::Edit, false, false, 1.0f);
    EXPECT_EQ(count_colour(buf, dark_orange), 16u);
    EXPECT_EQ(count_colour(buf, dark_green), 4u);
    EXPECT_EQ(count_colour(buf, dark_magenta), 4u);
    EXPECT_EQ(count_colour(buf, blue), 0u);
    // Markers are 10 screen pixels across: the circle's points lie 5 px out.
    const auto& segs = buf.segments.at(lines::layer_key(3.0f));
    EXPECT_NEAR(std::hypot(segs[0].start.x, segs[0].start.y), 5.0f, 1e-4f);
  }
  {
    // Selecting the middle node: four handle lines, a bright green square.
    ObjectList l = with_path(kOpen3);
    l.node_selection = {{0, 1}};
    lines::Lines2d buf;
    add_node_handles(buf, l, ActiveTool::Edit, false, false, 0.25f);
    EXPECT_EQ(count_colour(buf, blue), 4u);  // both segments touch the node
    EXPECT_EQ(count_colour(buf, green), 4u);
    // At 4x zoom the circle has half-size 1.25 canvas units.
    const auto& segs = buf.segments.at(lines::layer_key(3.0f));
    // Searched by colour, because with a node selected the layer also holds blue handle lines. The
    // first node is at (0, 0), so the length of a chord's start is the circle's radius: 5 * 0.25 =
    // 1.25.
    const auto circle = std::find_if(segs.begin(), segs.end(), [&](const auto& s) { return s.start_color.to_srgba_u8() == dark_orange; });
    ASSERT_NE(circle, segs.end());
    EXPECT_NEAR(std::hypot(circle->start.x, circle->start.y), 1.25f, 1e-4f);
  }
  {
    // Pen at rest: the open path's ends are filled in their bright colour.
    lines::Lines2d buf;
    add_node_handles(buf, with_path(kOpen3), ActiveTool::Pen, false, false, 1.0f);
    EXPECT_EQ(count_colour(buf, orange), 10u);   // a disc of ten rows
    EXPECT_EQ(count_colour(buf, magenta), 10u);  // a diamond of ten rows
    // The middle node is not an end of the path, so it keeps its dark outline of four sides.
    EXPECT_EQ(count_colour(buf, dark_green), 4u);
  }
  {
    // A closed path shows no filled markers with the pen.
    lines::Lines2d buf;
    add_node_handles(buf, with_path(kClosed3), ActiveTool::Pen, false, false, 1.0f);
    // Three nodes with 16 chords each, all outlines, because a closed path has no ends to continue
    // from.
    EXPECT_EQ(count_colour(buf, dark_orange), 48u);
  }
  {
    // Freehand in charge: only the two ends; nothing while a stroke is drawn.
    lines::Lines2d buf;
    add_node_handles(buf, with_path(kOpen3), ActiveTool::Pen, true, false, 1.0f);
    // The middle node would have given four dark green sides; with freehand on it is not drawn.
    EXPECT_EQ(count_colour(buf, dark_green), 0u);
    EXPECT_EQ(count_colour(buf, orange), 10u);
    lines::Lines2d none;
    add_node_handles(none, with_path(kOpen3), ActiveTool::Pen, true, true, 1.0f);
    EXPECT_TRUE(colours(none, 3.0f).empty());
  }
  {
    // Other tools draw nothing.
    lines::Lines2d buf;
    add_node_handles(buf, with_path(kOpen3), ActiveTool::Select, false, false, 1.0f);
    EXPECT_TRUE(colours(buf, 3.0f).empty());
  }
}

TEST(DragGuides, AxisLineAndSnapGuides) {
  AxisConstraint c;
  c.axis = Axis::Y;
  lines::Lines2d none;
  add_drag_guides(none, c, 1.0f);
  // An axis alone is not enough: the line needs the point it runs through.
  EXPECT_TRUE(none.segments.empty());  // no origin, no line

  c.origin = Vec2{10, 20};
  // Each snap point gives one coordinate to its guide: snap_x only its x, snap_y only its y. The
  // numbers differ so that a mix-up would show.
  c.snap_x = Vec2{1, 2};
  c.snap_y = Vec2{3, 4};
  lines::Lines2d buf;
  // The last argument becomes the line's width, so guides keep the same thickness on screen when
  // the view is zoomed.
  add_drag_guides(buf, c, 0.5f);
  const auto& axis = buf.segments.at(lines::layer_key(2.0f));
  ASSERT_EQ(axis.size(), 1u);
  // Canvas units per millimetre: the constraint is in mm, the line buffer is not.
  const float u = 3.7795f;
  EXPECT_NEAR(axis[0].start.x, 10 * u, 1e-3f);
  // The line reaches 5000 mm to either side of the origin's y: 20 - 5000 = -4980 and 20 + 5000 =
  // 5020. At these sizes neighbouring floats are about 0.002 apart, hence the wider tolerance.
  EXPECT_NEAR(axis[0].start.y, -4980 * u, 1e-1f);
  EXPECT_NEAR(axis[0].end.y, 5020 * u, 1e-1f);
  EXPECT_EQ(axis[0].width, 0.5f);
  EXPECT_EQ(axis[0].start_color.to_srgba_u8(), srgb(0.2f, 0.85f, 0.3f));
  // The snap guides have a layer of their own, just above the axis line, and the one for snap_x
  // comes first.
  const auto& guides = buf.segments.at(lines::layer_key(2.1f));
  ASSERT_EQ(guides.size(), 2u);
  EXPECT_NEAR(guides[0].start.x, 1 * u, 1e-3f);  // vertical through snap_x
  EXPECT_NEAR(guides[0].end.x, 1 * u, 1e-3f);
  EXPECT_NEAR(guides[1].start.y, 4 * u, 1e-3f);  // horizontal through snap_y
  EXPECT_NEAR(guides[1].end.y, 4 * u, 1e-3f);
}

}  // namespace
}  // namespace bezier
