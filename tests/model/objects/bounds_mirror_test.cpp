/*
 * Tests the two bounding boxes of design objects and the mirroring that relies on one of them.
 * design_bounds takes in raw control points, whereas selection_bounds follows the true extent of
 * the curves of the selected objects. mirror_selected reflects the selected objects about the
 * centre of that second box, so a wrong box would put all the mirrored geometry in the wrong
 * place. Fixed coordinates are checked first, then properties such as two mirrors restoring the
 * object, then the cases where nothing may change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/model_fixtures.h"
#include "model/objects/bounds.h"
#include "model/objects/mirror.h"
#include "model/objects/object_list.h"

namespace {

using model_ops_test::line;
using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::square;
using objects::Bounds;
using objects::CubicSegment;
using objects::DesignObject;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;

Subpath one(CubicSegment g) {
  Subpath s;
  s.segments = {g};
  return s;
}

// The manual point at x = -3 sets the left edge. An object without segments or manual points has
// no box.
TEST(DesignBounds, CountsEveryControlPointAndManualPoint) {
  DesignObject o = object(1, {one({{0, 0}, {5, 10}, {5, 10}, {10, 0}})});
  o.manual_points = {{-3, 2, true}};
  auto b = objects::design_bounds(o);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->first, (Vec2{-3, 0}));
  EXPECT_EQ(b->second, (Vec2{10, 10}));  // the handles, not the curve's 7.5
  EXPECT_FALSE(objects::design_bounds(object(2, {})).has_value());
  EXPECT_FALSE(objects::design_bounds(object(3, {Subpath{}})).has_value());
}

// Extremes come from where the derivative is zero, not from the handles. The arch has y = 30t(1 -
// t), which is 7.5 at t = 0.5 though its handles reach 10. In the k2 = 0 case y = 9t(1 - t), so
// the derivative is linear and dividing by its quadratic coefficient would fail; the peak is 2.25.
// The s-curve has two roots in y, one for each side.
TEST(SelectionBounds, ExactExtremaOfCubics) {
  struct Case {
    const char* name;
    CubicSegment g;
    Bounds box;
  };
  const Case cases[] = {
      {"straight with thirds", line({0, 0}, {10, 0}), {0, 0, 10, 0}},
      {"arch: maximum at t = 0.5", {{0, 0}, {5, 10}, {5, 10}, {10, 0}}, {0, 0, 10, 7.5f}},
      {"handles beyond the ends in x", {{0, 0}, {-4, 3}, {14, 3}, {10, 0}}, {-0.5840682f, 0, 10.5840682f, 2.25f}},
      {"s-curve: both extrema", {{0, 0}, {0, 10}, {10, -10}, {10, 0}}, {0, -2.88675f, 10, 2.88675f}},
      {"k2 = 0, single root", {{0, 0}, {1, 3}, {2, 3}, {3, 0}}, {0, 0, 3, 2.25f}},
  };
  for (const Case& c : cases) {
    ObjectList l = list_of({object(1, {one(c.g)})}, {1});
    auto b = objects::selection_bounds(l);
    ASSERT_TRUE(b.has_value()) << c.name;
    EXPECT_NEAR(b->min_x, c.box.min_x, 1e-4) << c.name;
    EXPECT_NEAR(b->min_y, c.box.min_y, 1e-4) << c.name;
    EXPECT_NEAR(b->max_x, c.box.max_x, 1e-4) << c.name;
    EXPECT_NEAR(b->max_y, c.box.max_y, 1e-4) << c.name;
  }
}

// A hidden object counts while selected, as do manual points. Start points and stitches do not, or
// the box would reach -60. Id 77 matches no object and is ignored.
TEST(SelectionBounds, WhatCounts) {
  DesignObject hidden = object(1, {square(0, 0, 2)});
  hidden.visible = false;
  DesignObject manual = object(2, {});
  manual.manual_points = {{5, 6, false}, {7, -1, true}};
  DesignObject other = object(3, {square(100, 100, 1)});  // not selected
  DesignObject noisy = object(4, {});
  noisy.start_point = Vec2{-50, -50};
  noisy.stitches = {{-60, -60}};
  ObjectList l = list_of({hidden, manual, other, noisy}, {1, 2, 4, 77});
  auto b = objects::selection_bounds(l);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, (Bounds{0, -1, 7, 6}));

  ObjectList only_manual = list_of({manual}, {2});
  EXPECT_EQ(objects::selection_bounds(only_manual), (Bounds{5, -1, 7, 6}));
  ObjectList none = list_of({noisy, other}, {4});
  EXPECT_FALSE(objects::selection_bounds(none).has_value());
  ObjectList empty_sel = list_of({other}, {});
  EXPECT_FALSE(objects::selection_bounds(empty_sel).has_value());
}

// Flipping with fx negates the angle, with fy gives 180 - a, and with both a + 180. The result is
// wrapped to -180 inclusive up to 180 exclusive: 45 with both is 225, which becomes -135, and 180
// itself comes out as -180. The wrap applies without a flip too, so 720 gives 0.
TEST(MirrorAngle, Cases) {
  struct Case {
    float in;
    bool fx, fy;
    float out;
  };
  const Case cases[] = {
      {30, true, false, -30},  {30, false, true, 150},  {170, false, true, 10}, {-90, false, true, -90},
      {180, true, false, -180}, {-180, true, false, -180}, {0, true, true, -180}, {45, true, true, -135},
      {720, false, false, 0},  {-200, false, false, 160},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(objects::mirror_angle(c.in, c.fx, c.fy), c.out, 1e-4) << c.in << " " << c.fx << c.fy;
}

// An object with a value in many of the places a mirror has to reach: handles, node and meta
// angles, fill centre, start and end, manual points, runs and stitches. The widths, modes and
// flags are there to show what must stay as it is.
DesignObject rich_object() {
  Subpath s = model_ops_test::poly({{1, 2}, {6, 3}, {4, 9}}, true);
  s.segments[1].p1 = Vec2{8, 7};
  s.anchor_props[0].angle_deg = 30.0f;
  s.anchor_props[1].width_mm = 2.0f;
  s.anchor_props[2].angle_deg = 180.0f;
  s.meta_nodes = {{1, 0.25f, {1.5f, -90.0f, objects::NodeInterp::Ease}}, {2, 0.5f, {}}};
  DesignObject o = object(1, {s, model_ops_test::poly({{2, 4}, {3, 4}}, false)});
  o.fill_center = Vec2{3, 4};
  o.start_point = Vec2{1, 2};
  o.end_point = Vec2{4, 9};
  o.manual_points = {{2, 2, true}, {5, 5, false}};
  o.runs = {stitches::Run{}};
  o.runs[0].points = {{1, 1}, {2, 3}};
  o.stitches = {{1, 1, true, false, false}, {2, 3, false, true, false}};
  return o;
}

TEST(Mirror, HorizontalMovesGeometryAboutTheSelectionCentre) {
  DesignObject o = rich_object();
  // This also makes the right edge a round number; alone, the first object's edge would depend on
  // how far its moved handle makes the curve bulge.
  DesignObject other = object(2, {square(20, 0, 2)});  // widens the box to x = 22
  ObjectList l = list_of({o, other, object(3, {square(-50, 0, 1)})}, {1, 2});
  objects::mirror_selected(l, true, false);
  // Box x: 1..22, centre 11.5 → x' = 23 - x.
  const DesignObject& m = l.objects[0];
  EXPECT_EQ(m.subpaths[0].segments[0].p0, (Vec2{22, 2}));
  EXPECT_EQ(m.subpaths[0].segments[1].p1, (Vec2{15, 7}));
  EXPECT_EQ(m.subpaths[0].node_modes, o.subpaths[0].node_modes);
  EXPECT_EQ(m.subpaths[0].anchor_props[0].angle_deg, -30.0f);
  EXPECT_EQ(m.subpaths[0].anchor_props[1], o.subpaths[0].anchor_props[1]);
  EXPECT_EQ(m.subpaths[0].anchor_props[2].angle_deg, -180.0f);
  EXPECT_EQ(m.subpaths[0].meta_nodes[0].props.angle_deg, 90.0f);
  // The path is reflected without reversing its direction, so the segment index and the position
  // along it stay the same while the angle changes.
  EXPECT_EQ(m.subpaths[0].meta_nodes[0].seg_idx, 1u);
  EXPECT_EQ(m.subpaths[0].meta_nodes[0].seg_arc_t, 0.25f);
  EXPECT_EQ(m.subpaths[0].meta_nodes[0].props.width_mm, 1.5f);
  EXPECT_FALSE(m.subpaths[0].meta_nodes[1].props.angle_deg.has_value());
  EXPECT_EQ(m.fill_center, (Vec2{20, 4}));
  EXPECT_EQ(m.start_point, (Vec2{22, 2}));
  EXPECT_EQ(m.end_point, (Vec2{19, 9}));
  EXPECT_EQ(m.manual_points[0], (objects::ManualPoint{21, 2, true}));
  // Existing runs and stitches are moved along with the path, and the object is marked stale as
  // well.
  EXPECT_EQ(m.runs[0].points[1], (Vec2{21, 3}));
  EXPECT_EQ(m.stitches[1], (stitches::Stitch{21, 3, false, true, false}));
  EXPECT_TRUE(m.stale);
  EXPECT_EQ(l.objects[1].subpaths[0].segments[0].p0, (Vec2{3, 0}));
  EXPECT_EQ(l.objects[2], (object(3, {square(-50, 0, 1)})));  // not selected
  EXPECT_TRUE(l.changed);
}

// The curve spans y from 0 to 7.5, so y' = 7.5 - y and the handle at 10 goes to -2.5. A centre
// taken from the control points would use 10 - y and shift the curve.
TEST(Mirror, SingleObjectKeepsItsBox) {
  ObjectList l = list_of({object(1, {one({{0, 0}, {5, 10}, {5, 10}, {10, 0}})})}, {1});
  const auto before = objects::selection_bounds(l);
  objects::mirror_selected(l, false, true);
  EXPECT_EQ(objects::selection_bounds(l), before);
  EXPECT_EQ(l.objects[0].subpaths[0].segments[0].p1, (Vec2{5, -2.5f}));
}

// The second call starts from coordinates the first has already computed, so positions are
// compared with a tolerance, while modes, meta nodes and jump flags must match exactly.
TEST(Mirror, TwiceRestoresEverything) {
  for (auto [fx, fy] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    ObjectList l = list_of({rich_object()}, {1});
    const DesignObject before = l.objects[0];
    objects::mirror_selected(l, fx, fy);
    objects::mirror_selected(l, fx, fy);
    const DesignObject& after = l.objects[0];
    ASSERT_EQ(after.subpaths.size(), before.subpaths.size());
    for (std::size_t s = 0; s < after.subpaths.size(); ++s) {
      const auto& a = after.subpaths[s];
      const auto& b = before.subpaths[s];
      for (std::size_t k = 0; k < a.segments.size(); ++k)
        for (auto pick : {&CubicSegment::p0, &CubicSegment::p1, &CubicSegment::p2, &CubicSegment::p3}) {
          EXPECT_NEAR((a.segments[k].*pick).x, (b.segments[k].*pick).x, 1e-5);
          EXPECT_NEAR((a.segments[k].*pick).y, (b.segments[k].*pick).y, 1e-5);
        }
      for (std::size_t k = 0; k < a.anchor_props.size(); ++k) {
        // Both must have an angle or both lack one before either is dereferenced below.
        ASSERT_EQ(a.anchor_props[k].angle_deg.has_value(), b.anchor_props[k].angle_deg.has_value());
        if (a.anchor_props[k].angle_deg) {
          // 180 comes back as -180, the same direction.
          const float d = std::fmod(*a.anchor_props[k].angle_deg - *b.anchor_props[k].angle_deg + 720.0f, 360.0f);
          EXPECT_NEAR(d, 0.0f, 1e-4);
        }
      }
      EXPECT_EQ(a.meta_nodes, b.meta_nodes);
      EXPECT_EQ(a.node_modes, b.node_modes);
    }
    EXPECT_NEAR(after.fill_center->x, before.fill_center->x, 1e-5);
    EXPECT_NEAR(after.start_point->y, before.start_point->y, 1e-5);
    EXPECT_NEAR(after.end_point->x, before.end_point->x, 1e-5);
    for (std::size_t k = 0; k < after.manual_points.size(); ++k) {
      EXPECT_NEAR(after.manual_points[k].x, before.manual_points[k].x, 1e-5);
      EXPECT_NEAR(after.manual_points[k].y, before.manual_points[k].y, 1e-5);
      EXPECT_EQ(after.manual_points[k].jump, before.manual_points[k].jump);
    }
  }
}

// The square and the manual point give a box from 0 to 10 in x, so x' = 10 - x and the start point
// goes from 2 to 8. Had the object used its own manual point as the centre, that point would have
// stayed at 1.
TEST(Mirror, ObjectWithoutPathUsesTheSelectionCentre) {
  DesignObject bare = object(1, {});
  bare.fill_center = Vec2{0, 0};
  bare.start_point = Vec2{2, 5};
  bare.manual_points = {{1, 1, false}};
  ObjectList l = list_of({bare, object(2, {square(0, 0, 10)})}, {1, 2});
  objects::mirror_selected(l, true, false);
  EXPECT_EQ(l.objects[0].fill_center, (Vec2{10, 0}));
  EXPECT_EQ(l.objects[0].start_point, (Vec2{8, 5}));
  EXPECT_EQ(l.objects[0].manual_points[0].x, 9.0f);
}

TEST(Mirror, AnObjectNamedTwiceIsMirroredOnce) {
  // Selections that repeat an id (or two ids of one object) mirror each
  // object once, not back into place.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> selected;
  };
  const Case cases[] = {
      {"same id twice", {1, 2, 1}},
      {"same id three times", {2, 2, 2, 1}},
  };
  for (const Case& c : cases) {
    // The corner checked starts at x = 0 in the first square and 6 in the second. With x' = 10 - x
    // one mirror takes them to 10 and 4; a second one for the repeated id would bring the first
    // back to 0.
    ObjectList l = list_of({object(1, {square(0, 0, 4)}), object(2, {square(6, 0, 4)})}, c.selected);
    objects::mirror_selected(l, true, false);
    // Box 0..10: the square at 0 goes to 6..10, the one at 6 to 0..4.
    EXPECT_EQ(l.objects[0].subpaths[0].segments[0].p0, (Vec2{10, 0})) << c.name;
    EXPECT_EQ(l.objects[1].subpaths[0].segments[0].p0, (Vec2{4, 0})) << c.name;
  }
}

// A fill centre alone does not make a box, so there is no centre to mirror about and the list
// stays equal to its copy. An empty selection likewise leaves the changed flag unset.
TEST(Mirror, NothingWithoutBounds) {
  DesignObject bare = object(1, {});
  bare.fill_center = Vec2{1, 1};
  ObjectList l = list_of({bare}, {1});
  const ObjectList before = l;
  objects::mirror_selected(l, true, false);
  EXPECT_EQ(l, before);
  ObjectList none = list_of({object(2, {square(0, 0, 1)})}, {});
  objects::mirror_selected(none, true, false);
  EXPECT_FALSE(none.changed);
}

// The shape definition and its dirty flag are both cleared, and the mirrored outline stays as
// ordinary subpaths. With y' = 4 - y the corner at (0, 0) moves to (0, 4).
TEST(Mirror, ParametricShapeBecomesAPlainPath) {
  DesignObject o = object(1, {square(0, 0, 4)});
  o.shape = shape::ShapeDef{};
  o.shape_dirty = true;
  ObjectList l = list_of({o}, {1});
  objects::mirror_selected(l, false, true);
  EXPECT_FALSE(l.objects[0].shape.has_value());
  EXPECT_FALSE(l.objects[0].shape_dirty);
  EXPECT_EQ(l.objects[0].subpaths[0].segments[0].p0, (Vec2{0, 4}));
}

}  // namespace
