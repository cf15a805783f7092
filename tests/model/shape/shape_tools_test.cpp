/*
 * Checks how pointer gestures become shape objects and how their handles reshape them. The pure
 * helpers come first: start and end points give a box, the box gives a kind's parameters, and a
 * dragged handle gives new parameters. The frame functions are then fed one input struct per
 * simulated frame, with their state kept between calls in a ShapePlacement or in the ObjectList's
 * shape_handle_drag. Calls must therefore run in the order press, move, release.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/objects/object_list.h"
#include "model/shape/handles.h"
#include "model/shape/placement.h"

namespace {

using objects::Vec2;
using namespace shape;

// The label goes into both messages because a failure is reported at these lines and not at the
// caller's. The default tolerance absorbs the float rounding of sines and cosines.
void expect_near(Vec2 a, Vec2 b, const std::string& what, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
}

TEST(ShapePlacementBox, ThresholdRatioLockAndDirection) {
  const float threshold = 4.0f / 3.7795f;  // 4 px at zoom scale 1
  struct Case {
    const char* name;
    Vec2 start, end;
    bool lock;
    PlacedBox want;
  };
  // If either side is below the threshold, the result is a 20 by 20 box centred on the start: the
  // drag to (30, 0.5) fails on y alone. Otherwise the centre is the midpoint of the drag. The lock
  // stretches the shorter side to the longer one in the drag's direction, so (-30, 10) becomes 30
  // by 30 with y running from 0 to 30, centred at 15. A side equal to the threshold still counts
  // as a drag.
  const std::vector<Case> cases = {
      {"click", {3, 4}, {3, 4}, false, {{3, 4}, 20, 20}},
      {"too little along y", {0, 0}, {30, 0.5f}, false, {{0, 0}, 20, 20}},
      {"up and left", {0, 0}, {-30, 10}, false, {{-15, 5}, 30, 10}},
      {"up and left, locked", {0, 0}, {-30, 10}, true, {{-15, 15}, 30, 30}},
      {"just at the threshold", {0, 0}, {threshold, threshold}, false, {{threshold / 2, threshold / 2}, threshold, threshold}},
  };
  for (const auto& c : cases) {
    const PlacedBox b = placement_box(c.start, c.end, c.lock, threshold);
    expect_near(b.center, c.want.center, c.name);
    EXPECT_NEAR(b.w, c.want.w, 1e-5f) << c.name;
    EXPECT_NEAR(b.h, c.want.h, 1e-5f) << c.name;
  }
}

TEST(ShapePlacementBox, ParametersByKind) {
  // The kinds with an outer radius fit the shorter side: 20 / 2 gives 10, and the star's inner
  // radius is half of that, 5. The rectangle, ellipse and heart use both sides.
  const PlacedBox box{{1, 2}, 40, 20};
  EXPECT_EQ(shape_in_box(0, box).kind, ShapeKind(kind::Rectangle{40, 20, 0}));
  EXPECT_EQ(shape_in_box(1, box).kind, ShapeKind(kind::Ellipse{20, 10}));
  EXPECT_EQ(shape_in_box(2, box).kind, ShapeKind(kind::Star{5, 5, 10}));
  EXPECT_EQ(shape_in_box(3, box).kind, ShapeKind(kind::RegularPolygon{6, 10}));
  EXPECT_EQ(shape_in_box(4, box).kind, ShapeKind(kind::Heart{40, 20}));
  EXPECT_EQ(shape_in_box(2, box).center, (Vec2{1, 2}));
  EXPECT_EQ(shape_in_box(2, box).rotation, 0.0f);
  // The number passed to shape_in_box must come back from kind_byte, so the two mappings have to
  // stay in step when a kind is added.
  for (std::uint8_t k = 0; k < kKindCount; ++k) EXPECT_EQ(kind_byte(shape_in_box(k, box).kind), k);
}

TEST(ShapePlacementColour, PaletteThenPrimaryThenDefault) {
  objects::ObjectList list;
  EXPECT_EQ(placement_colour(std::nullopt, list), (ThreadChoice{kDefaultShapeColor, std::nullopt}));
  list.add_new_object();
  list.objects[0].thread_color = {1, 2, 3};
  list.objects[0].thread_color_source = objects::ColorSource{7, "Red", "Brand"};
  EXPECT_EQ(placement_colour(std::nullopt, list), (ThreadChoice{{1, 2, 3}, objects::ColorSource{7, "Red", "Brand"}}));
  // This choice has no source while the object in the list has one. Comparing whole values shows
  // that colour and source are taken together and not mixed.
  const ThreadChoice chosen{{9, 9, 9}, std::nullopt};
  EXPECT_EQ(placement_colour(chosen, list), chosen);
  // A selection that matches nothing gives the default colour, although the list still holds an
  // object with its own colour.
  list.selected = {999};  // names no object
  EXPECT_EQ(placement_colour(std::nullopt, list).color, kDefaultShapeColor);
}

TEST(ShapeObject, AddedInFrontSelectedAndWaitingForItsOutline) {
  objects::ObjectList list;
  list.add_new_object();
  // Both are filled beforehand so that the checks below can tell that add_shape_object clears
  // them.
  list.node_selection = {{0, 1}};
  list.shape_handle_drag = 1;
  const ShapeDef def{kind::Star{5, 5, 10}, {1, 1}, 0};
  list.add_shape_object(def, {4, 5, 6}, std::nullopt);
  ASSERT_EQ(list.objects.size(), 2u);
  // The new object goes to index 0 and pushes the older one to index 1. With one object already
  // present, its name gets the number 2.
  const auto& o = list.objects[0];
  EXPECT_EQ(o.name, "Shape 2");
  EXPECT_EQ(o.shape, def);
  // Only the definition is stored at this point. The empty subpaths together with the dirty flag
  // mean that the outline has yet to be built.
  EXPECT_TRUE(o.shape_dirty);
  EXPECT_TRUE(o.subpaths.empty());
  EXPECT_EQ(o.thread_color, (objects::Rgb{4, 5, 6}));
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{o.id});
  EXPECT_TRUE(list.node_selection.empty());
  EXPECT_FALSE(list.shape_handle_drag);
  EXPECT_NE(o.id, list.objects[1].id);
}

TEST(ShapeHandles, PositionsByKindAndRotation) {
  // The size handle sits on the corner at half the width and height, (20, 10). The radius handle
  // sits on the right edge, one corner radius above the bottom: -10 + 3 = -7.
  const auto rect = shape_handles({kind::Rectangle{40, 20, 3}, {}, 0});
  ASSERT_EQ(rect.size(), 2u);
  expect_near(rect[0], {20, 10}, "size");
  expect_near(rect[1], {20, -7}, "radius");
  const auto star = shape_handles({kind::Star{5, 5, 10}, {}, 0});
  ASSERT_EQ(star.size(), 2u);
  expect_near(star[0], {0, 10}, "tip");
  // The first tip points along +y, at 90 degrees. With five points the next notch lies 180 / 5 =
  // 36 degrees further on, hence 126, at the inner radius.
  const float a = 126.0f * std::numbers::pi_v<float> / 180.0f;
  expect_near(star[1], {5 * std::cos(a), 5 * std::sin(a)}, "notch");
  EXPECT_EQ(shape_handles({kind::RegularPolygon{6, 10}, {}, 0}).size(), 1u);
  EXPECT_EQ(shape_handles({kind::Heart{6, 10}, {}, 0}).size(), 1u);
  // A quarter turn takes the local handle (10, 0) to (0, 10), and adding the centre (1, 2) gives
  // (1, 12). In the same way (0, 5) becomes (-5, 0) and then (-4, 2).
  const auto turned = shape_handles({kind::Ellipse{10, 5}, {1, 2}, std::numbers::pi_v<float> / 2});
  expect_near(turned[0], {1, 12}, "turned x radius");
  expect_near(turned[1], {-4, 2}, "turned y radius");
}

TEST(ShapeHandles, PickTheClosestWithinTheRadius) {
  const std::vector<Vec2> h = {{0, 0}, {4, 0}};
  EXPECT_EQ(pick_shape_handle(h, {2, 0}, 3), 0u);  // a tie keeps the lower index
  EXPECT_EQ(pick_shape_handle(h, {2.5f, 0}, 3), 1u);
  EXPECT_EQ(pick_shape_handle(h, {10, 0}, 3), std::nullopt);
  EXPECT_EQ(pick_shape_handle(h, {3, 0}, 1), std::nullopt);  // exactly on the radius is outside
}

TEST(ShapeHandles, DragRules) {
  struct Case {
    const char* name;
    ShapeDef start;
    std::size_t handle;
    Vec2 to;
    ShapeKind want;
  };
  const float quarter = std::numbers::pi_v<float> / 2;
  // Sizes are twice the pointer's distance from the centre on each axis: (30, -5) gives 60 by 10,
  // and the radius 8 is then cut to half the shorter side, 5. The radius handle measures up from
  // the bottom edge, so y = -15 gives -5, clamped to 0, and y = 5 gives 15, clamped to 10. The
  // star's inner radius may exceed the outer one. The heart's pointer is first turned back: (0,
  // 15) from the centre becomes (15, 0), so the width is 30 and the height stops at 0.5.
  const std::vector<Case> cases = {
      {"rectangle size clamps the radius", {kind::Rectangle{40, 20, 8}, {}, 0}, 0, {30, -5}, kind::Rectangle{60, 10, 5}},
      {"radius below the bottom edge", {kind::Rectangle{40, 20, 4}, {}, 0}, 1, {20, -15}, kind::Rectangle{40, 20, 0}},
      {"radius above the middle", {kind::Rectangle{40, 20, 4}, {}, 0}, 1, {20, 5}, kind::Rectangle{40, 20, 10}},
      {"tiny rectangle", {kind::Rectangle{40, 20, 0}, {}, 0}, 0, {0, 0}, kind::Rectangle{0.5f, 0.5f, 0}},
      {"ellipse y on the x axis", {kind::Ellipse{10, 5}, {}, 0}, 1, {7, 0}, kind::Ellipse{10, 0.1f}},
      {"star inner past the outer", {kind::Star{5, 5, 10}, {}, 0}, 1, {0, -12}, kind::Star{5, 12, 10}},
      {"polygon any index", {kind::RegularPolygon{6, 10}, {}, 0}, 4, {3, 4}, kind::RegularPolygon{6, 5}},
      {"turned heart", {kind::Heart{20, 20}, {1, 1}, quarter}, 0, {1, 16}, kind::Heart{30, 0.5f}},
      {"unknown index", {kind::Heart{20, 20}, {}, 0}, 1, {3, 3}, kind::Heart{20, 20}},
  };
  for (const auto& c : cases) {
    ShapeDef s = c.start;
    drag_shape_handle(s, c.handle, c.to);
    EXPECT_EQ(s.center, c.start.center) << c.name;
    EXPECT_EQ(s.rotation, c.start.rotation) << c.name;
    std::visit(
        [&](const auto& got) {
          using K = std::decay_t<decltype(got)>;
          // std::get throws when the alternatives differ, so a drag that changed the kind of shape
          // would fail here.
          const K& want = std::get<K>(c.want);
          if constexpr (std::is_same_v<K, kind::Rectangle>) {
            EXPECT_NEAR(got.w, want.w, 1e-4f) << c.name;
            EXPECT_NEAR(got.h, want.h, 1e-4f) << c.name;
            EXPECT_NEAR(got.corner_radius, want.corner_radius, 1e-4f) << c.name;
          } else if constexpr (std::is_same_v<K, kind::Heart>) {
            EXPECT_NEAR(got.w, want.w, 1e-4f) << c.name;
            EXPECT_NEAR(got.h, want.h, 1e-4f) << c.name;
          } else {
            EXPECT_EQ(got, want) << c.name;
          }
        },
        s.kind);
  }
}

}  // namespace

namespace {

using S = ShapePlacement::State;

TEST(ShapePlacementFrame, PressDragReleaseAddsAStarAndStaysArmed) {
  objects::ObjectList list;
  ShapePlacement p = ShapePlacement::armed(2);
  PlacementInput in;
  in.shape_tool = true;
  in.threshold = 1.0f;
  in.pointer = Vec2{10, 10};
  in.pressed = true;
  // The return value says whether an object was added, so a press gives false even though it
  // starts the drag.
  EXPECT_FALSE(placement_frame(p, list, in));
  EXPECT_EQ(p.state, S::Dragging);
  EXPECT_EQ(p.start, (Vec2{10, 10}));
  // A release over the GUI is ignored; the drag goes on.
  in.pressed = false;
  in.released = true;
  in.gui_wants_pointer = true;
  in.pointer = Vec2{60, 35};
  EXPECT_FALSE(placement_frame(p, list, in));
  EXPECT_EQ(p.state, S::Dragging);
  EXPECT_TRUE(list.objects.empty());
  // The same release is sent again, now off the GUI. From (10, 10) to (60, 35) the box is 50 by 25
  // around (35, 22.5), so the star's radii are 12.5 and 6.25.
  in.gui_wants_pointer = false;
  EXPECT_TRUE(placement_frame(p, list, in));
  EXPECT_EQ(p, ShapePlacement::armed(2));
  ASSERT_EQ(list.objects.size(), 1u);
  EXPECT_EQ(list.objects[0].name, "Shape 1");
  EXPECT_EQ(list.objects[0].shape, (ShapeDef{kind::Star{5, 6.25f, 12.5f}, {35, 22.5f}, 0}));
  EXPECT_EQ(list.objects[0].thread_color, kDefaultShapeColor);
}

TEST(ShapePlacementFrame, IgnoredInputAndToolChanges) {
  struct Case {
    const char* name;
    ShapePlacement start;
    PlacementInput in;
    ShapePlacement want;
  };
  // Each input built afresh: the frame's inputs differ from a press with
  // the shape tool at (1, 1) in one respect each.
  const auto input = [](bool shape_tool, std::optional<Vec2> pointer, bool pressed, bool released) {
    PlacementInput in;
    in.shape_tool = shape_tool;
    in.pointer = pointer;
    in.pressed = pressed;
    in.released = released;
    return in;
  };
  const PlacementInput press = input(true, Vec2{1, 1}, true, false);
  const PlacementInput other_tool = input(false, Vec2{1, 1}, true, false);
  const PlacementInput off_canvas = input(true, std::nullopt, true, false);
  const PlacementInput release = input(true, Vec2{1, 1}, false, true);
  const ShapePlacement dragging{S::Dragging, 1, {5, 5}};
  // Leaving the shape tool resets the whole placement, its kind included, and a press alone does
  // not arm it again. A second press during a drag must keep the start at (5, 5) instead of moving
  // it to (1, 1).
  const std::vector<Case> cases = {
      {"another tool idles a drag", dragging, other_tool, ShapePlacement{}},
      {"idle stays idle", ShapePlacement{}, press, ShapePlacement{}},
      {"off the canvas", ShapePlacement::armed(1), off_canvas, ShapePlacement::armed(1)},
      {"a press while dragging", dragging, press, dragging},
      {"a release while armed", ShapePlacement::armed(3), release, ShapePlacement::armed(3)},
  };
  for (const auto& c : cases) {
    objects::ObjectList list;
    ShapePlacement p = c.start;
    EXPECT_FALSE(placement_frame(p, list, c.in)) << c.name;
    EXPECT_EQ(p, c.want) << c.name;
    EXPECT_TRUE(list.objects.empty()) << c.name;
  }
}

TEST(ShapeHandleDragFrame, PressDragRelease) {
  objects::ObjectList list;
  list.add_shape_object({kind::Rectangle{40, 20, 0}, {}, 0}, {}, std::nullopt);
  // A new shape starts out dirty, so the flag is cleared to show which frame sets it again.
  list.objects[0].shape_dirty = false;
  HandleDragInput in;
  in.pick_radius = 1.0f;
  in.pressed = in.held = true;
  // The size handle is at (20, 10), half a unit away and so inside the pick radius of 1.
  in.p = {20.5f, 10};
  EXPECT_TRUE(shape_handle_drag_frame(list, in));
  EXPECT_EQ(list.shape_handle_drag, 0u);
  EXPECT_FALSE(list.objects[0].shape_dirty);  // the press alone changes nothing
  // Still held but no longer newly pressed: such a frame moves the handle picked earlier. An x of
  // 30 from the centre doubles to a width of 60.
  in.pressed = false;
  in.p = {30, -5};
  EXPECT_TRUE(shape_handle_drag_frame(list, in));
  EXPECT_TRUE(list.objects[0].shape_dirty);
  EXPECT_EQ(std::get<kind::Rectangle>(list.objects[0].shape->kind).w, 60.0f);
  in.held = false;
  in.released = true;
  EXPECT_TRUE(shape_handle_drag_frame(list, in));
  EXPECT_FALSE(list.shape_handle_drag);
  // A press on empty canvas clears the pick; over the GUI it is skipped.
  list.shape_handle_drag = 1;
  HandleDragInput miss;
  miss.pressed = miss.held = true;
  miss.p = {100, 100};
  miss.pick_radius = 1.0f;
  miss.gui_wants_pointer = true;
  shape_handle_drag_frame(list, miss);
  EXPECT_EQ(list.shape_handle_drag, 1u);
  miss.gui_wants_pointer = false;
  shape_handle_drag_frame(list, miss);
  EXPECT_FALSE(list.shape_handle_drag);
  // Without a primary shape nothing happens.
  list.add_new_object();
  // The object just added has no shape and is now the primary one. The input that cleared the pick
  // a moment ago therefore returns false and leaves the index as it is.
  list.shape_handle_drag = 1;
  EXPECT_FALSE(shape_handle_drag_frame(list, miss));
  EXPECT_EQ(list.shape_handle_drag, 1u);
}

}  // namespace
