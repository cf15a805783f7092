/*
 * Runs union, difference and intersection on small object lists whose resulting areas can be
 * worked out by hand. Each test builds a list with a selection, calls the operation, which edits
 * the list in place, and then reads either the position of the new object or an error from the
 * returned variant. The order of the list and the order of the selection are often set against
 * each other, because the two decide different things: place and cutter follow the list, while the
 * style of a union follows the selection.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "algo/boolean/ops.h"
#include "support/model_fixtures.h"
#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"

namespace {

using boolean::BooleanError;
using boolean::BooleanOutcome;
using model_ops_test::circle;
using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::DesignObject;
using objects::ObjectList;
using objects::Subpath;

// Signed area of the polygon through a subpath's nodes.
double node_area(const Subpath& s) {
  // Shoelace sum over the segment end points; the handles p1 and p2 are ignored, so a curve counts
  // as its chord. The sign tells the direction of the ring, which the hole check in the circle
  // test relies on.
  double sum = 0;
  for (const auto& g : s.segments) sum += double(g.p0.x) * g.p3.y - double(g.p3.x) * g.p0.y;
  return sum / 2;
}

// Area covered by an object's subpaths, holes subtracted (rings of a result
// alternate in direction).
double covered_area(const DesignObject& o) {
  double a = 0;
  for (const auto& s : o.subpaths) a += node_area(s);
  // The absolute value is taken only after summing, so a hole keeps its opposite sign: 100 and -16
  // give 84, where absolute values per ring would give 116.
  return std::abs(a);
}

// A cubic segment is a straight line drawn at even speed when its handles sit at one third and two
// thirds of the chord, which is what the handle checks compare against.
void expect_straight_free(const DesignObject& o) {
  for (const auto& s : o.subpaths) {
    EXPECT_TRUE(s.closed);
    for (auto m : s.node_modes) EXPECT_EQ(m, objects::NodeMode::Free);
    for (const auto& g : s.segments) {
      EXPECT_NEAR(g.p1.x, g.p0.x + (g.p3.x - g.p0.x) / 3, 1e-4);
      EXPECT_NEAR(g.p2.y, g.p0.y + (g.p3.y - g.p0.y) * 2 / 3, 1e-4);
    }
  }
}

// An error is recorded as a test failure and turned into the largest 64-bit value, which matches
// no expected index, instead of letting std::get throw.
std::uint64_t position(const BooleanOutcome& r) {
  EXPECT_TRUE(std::holds_alternative<std::uint64_t>(r));
  return std::holds_alternative<std::uint64_t>(r) ? std::get<std::uint64_t>(r) : ~0ull;
}

// Takes its argument by value, so the caller's subpath keeps its direction.
Subpath reversed(Subpath s) {
  objects::reverse_subpath(s);
  return s;
}

using Op = BooleanOutcome (*)(ObjectList&);

TEST(BooleanOps, FailuresLeaveTheDesignUntouched) {
  struct Case {
    const char* name;
    Op op;
    std::vector<DesignObject> objects;
    std::vector<std::uint32_t> selected;
    BooleanError error;
  };
  auto sq = [](std::uint32_t id, float x) { return object(id, {square(x, 0, 10)}); };
  // In the case where the cutter covers everything, object 1 cuts although the selection names
  // object 2 first: the selected object that comes first in the list is the cutter.
  const Case cases[] = {
      {"union of one id", boolean::union_selected, {sq(1, 0), sq(2, 5)}, {1}, BooleanError::TooFewObjects},
      {"union of unknown ids", boolean::union_selected, {sq(1, 0)}, {7, 8}, BooleanError::TooFewObjects},
      {"difference of one object twice", boolean::difference_selected, {sq(1, 0), sq(2, 5)}, {1, 1},
       BooleanError::TooFewObjects},
      {"intersection of nothing", boolean::intersect_selected, {sq(1, 0)}, {}, BooleanError::TooFewObjects},
      {"union without paths", boolean::union_selected, {object(1, {}), object(2, {})}, {1, 2},
       BooleanError::NoPaths},
      {"difference with an empty cutter", boolean::difference_selected, {object(1, {}), sq(2, 0)}, {2, 1},
       BooleanError::NoPaths},
      {"difference with empty others", boolean::difference_selected, {sq(1, 0), object(2, {})}, {1, 2},
       BooleanError::NoPaths},
      {"cutter covers everything", boolean::difference_selected,
       {object(1, {square(-1, -1, 20)}), sq(2, 0), sq(3, 5)}, {2, 1, 3}, BooleanError::EmptyResult},
      {"intersection of disjoint", boolean::intersect_selected, {sq(1, 0), sq(2, 50)}, {1, 2},
       BooleanError::EmptyResult},
      {"intersection stops when empty", boolean::intersect_selected, {sq(1, 0), sq(2, 50), sq(3, 0)}, {1, 2, 3},
       BooleanError::EmptyResult},
      {"intersection of paths without area", boolean::intersect_selected,
       {object(1, {poly({{0, 0}, {10, 0}}, false)}), object(2, {})}, {1, 2}, BooleanError::NoPaths},
  };
  for (const Case& c : cases) {
    ObjectList l = list_of(c.objects, c.selected);
    // Gives a failing call a group it could disturb, besides the objects and the selection.
    l.branch_groups.push_back(objects::BranchGroup{});
    const ObjectList before = l;
    const BooleanOutcome r = c.op(l);
    // Must stop the test here, since std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<BooleanError>(r)) << c.name;
    EXPECT_EQ(std::get<BooleanError>(r), c.error) << c.name;
    EXPECT_EQ(l, before) << c.name;
  }
}

TEST(Union, OverlappingSquaresGiveOneStraightOutline) {
  DesignObject front = object(1, {square(0, 0, 10)}, "Front");
  DesignObject back = object(2, {square(5, 5, 10)}, "Back");
  back.stitch_style = objects::StitchStyle::Zigzag{};
  back.thread_color = {10, 20, 30};
  back.thread_color_source = objects::ColorSource{1, "c", "p"};
  back.fill_center = objects::Vec2{1, 1};
  back.random_seed = 3;
  // Object 2 is selected first and so is the primary, while object 1 comes earlier in the list.
  // The result therefore takes its style from "Back" but its place, index 1, from "Front".
  ObjectList l = list_of({object(9, {}, "Other"), front, back}, {2, 1});
  l.shape_handle_drag = 4;
  l.selected_manual_points = {2};
  l.node_selection = {{0, 0}};
  l.meta_selection = meta::StartPoint{};
  l.next_id = 40;

  EXPECT_EQ(position(boolean::union_selected(l)), 1u);
  ASSERT_EQ(l.objects.size(), 2u);
  const DesignObject& u = l.objects[1];
  EXPECT_EQ(u.name, "Union");
  EXPECT_EQ(u.id, 40u);
  EXPECT_EQ(l.next_id, 41u);
  ASSERT_EQ(u.subpaths.size(), 1u);
  // The outline has eight corners: three of each square's own, and two where the edges cross, at
  // (10, 5) and (5, 10).
  EXPECT_EQ(u.subpaths[0].segments.size(), 8u);
  // Two squares of 100 share a 5 by 5 corner: 100 + 100 - 25 = 175.
  EXPECT_NEAR(covered_area(u), 175.0, 1e-3);
  expect_straight_free(u);
  // The primary (back) object's style and color, nothing else carried over.
  EXPECT_EQ(u.stitch_style, back.stitch_style);
  EXPECT_EQ(u.thread_color, back.thread_color);
  EXPECT_FALSE(u.thread_color_source.has_value());
  EXPECT_FALSE(u.fill_center.has_value());
  EXPECT_EQ(u.random_seed, 0x9E3779B9u);
  EXPECT_TRUE(u.stale);
  EXPECT_TRUE(u.visible);
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{40}));
  EXPECT_TRUE(l.node_selection.empty());
  EXPECT_FALSE(l.meta_selection.has_value());
  EXPECT_TRUE(l.changed);
  // Kept as they were.
  EXPECT_EQ(l.shape_handle_drag, 4u);
  EXPECT_EQ(l.selected_manual_points, (std::vector<std::uint64_t>{2}));
}

TEST(Union, ShapeCountsAndHoles) {
  objects::style::Fill evenodd;
  evenodd.fill_rule = objects::FillRule::EvenOdd;
  objects::style::Fill nonzero;
  nonzero.fill_rule = objects::FillRule::NonZero;
  struct Case {
    const char* name;
    std::vector<Subpath> a, b;
    objects::StitchStyle style;  // of the primary (first) object
    std::size_t subpaths;
    double area;
  };
  // The areas follow from the squares. A surviving hole gives 100 - 16 + 25 = 109 in three rings;
  // when the inner ring runs the same way under non-zero it bounds nothing, leaving 100 + 25 = 125
  // in two. The open path closes to a triangle of 50, and the unit square beside it makes 51.
  const Case cases[] = {
      {"apart", {square(0, 0, 10)}, {square(20, 0, 10)}, {}, 2, 200},
      {"inside", {square(0, 0, 10)}, {square(2, 2, 3)}, {}, 1, 100},
      {"hole survives (even-odd)", {square(0, 0, 10), square(3, 3, 4)}, {square(20, 0, 5)}, evenodd, 3, 109},
      {"hole survives (non-zero)", {square(0, 0, 10), reversed(square(3, 3, 4))}, {square(20, 0, 5)}, nonzero, 3,
       109},
      {"same-direction ring fills (non-zero)", {square(0, 0, 10), square(3, 3, 4)}, {square(20, 0, 5)}, nonzero,
       2, 125},
      {"open subpaths close", {poly({{0, 0}, {10, 0}, {10, 10}}, false)}, {square(20, 0, 1)}, {}, 2, 51},
      {"object without paths is skipped", {square(0, 0, 10)}, {}, {}, 1, 100},
  };
  for (const Case& c : cases) {
    DesignObject a = object(1, c.a);
    a.stitch_style = c.style;
    ObjectList l = list_of({a, object(2, c.b)}, {1, 2});
    ASSERT_EQ(position(boolean::union_selected(l)), 0u) << c.name;
    ASSERT_EQ(l.objects.size(), 1u) << c.name;
    EXPECT_EQ(l.objects[0].subpaths.size(), c.subpaths) << c.name;
    EXPECT_NEAR(covered_area(l.objects[0]), c.area, 1e-3) << c.name;
  }
}

TEST(Union, PrimaryMissingFallsBackToTheFrontMostSelected) {
  DesignObject a = object(1, {square(0, 0, 10)});
  a.thread_color = {1, 1, 1};
  DesignObject b = object(2, {square(5, 0, 10)});
  b.thread_color = {2, 2, 2};
  // No object has id 99, so the primary lookup finds nothing. Object 2 is next in the selection,
  // but object 1 stands earlier in the list and its color is the one expected.
  ObjectList l = list_of({object(0, {}), a, b}, {99, 2, 1});
  EXPECT_EQ(position(boolean::union_selected(l)), 1u);
  EXPECT_EQ(l.objects[1].thread_color, a.thread_color);
}

TEST(Difference, SquareWithACircleCutOut) {
  DesignObject cutter = object(1, {circle(5, 5, 2)}, "Circle");
  DesignObject sq = object(2, {square(0, 0, 10)}, "Square");
  sq.thread_color = {4, 5, 6};
  cutter.thread_color = {7, 7, 7};
  ObjectList l = list_of({cutter, object(3, {}, "Between"), sq}, {1, 2});
  // The result takes the square's place at index 2; the cutter and the unselected object stay
  // where they were, so the list keeps its length.
  EXPECT_EQ(position(boolean::difference_selected(l)), 2u);
  ASSERT_EQ(l.objects.size(), 3u);
  EXPECT_EQ(l.objects[0].name, "Circle");
  EXPECT_EQ(l.objects[1].name, "Between");
  const DesignObject& d = l.objects[2];
  EXPECT_EQ(d.name, "Difference");
  EXPECT_EQ(d.thread_color, sq.thread_color);
  ASSERT_EQ(d.subpaths.size(), 2u);
  EXPECT_EQ(d.subpaths[0].segments.size(), 4u);
  // The hole is a polygon inside the circle, within the flattening and
  // simplification tolerances.
  EXPECT_GT(covered_area(d), 100 - 3.14159265 * 4);
  // A full circle of radius 2 would leave about 87.43, one of radius 1.8 about 89.82; the
  // polygon's result has to lie between them.
  EXPECT_LT(covered_area(d), 100 - 3.14159265 * 1.8 * 1.8);
  // The hole runs the other way round.
  EXPECT_LT(node_area(d.subpaths[0]) * node_area(d.subpaths[1]), 0);
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{d.id}));
}

TEST(Difference, BaseFillRuleDecidesOverlapsOfTheOthers) {
  // Cutter far away (cuts nothing); two subject squares overlapping by 25.
  auto run = [](objects::FillRule rule) {
    DesignObject base = object(2, {square(0, 0, 10)});
    objects::style::Fill f;
    f.fill_rule = rule;
    base.stitch_style = f;
    // The selection runs against the list order on purpose: object 1 still cuts, and object 2, the
    // next in the list, supplies the fill rule.
    ObjectList l = list_of({object(1, {square(100, 100, 1)}), base, object(3, {square(5, 5, 10)})}, {3, 2, 1});
    position(boolean::difference_selected(l));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this lambda
    // returns a double.
    EXPECT_EQ(l.objects.size(), 2u);
    return covered_area(l.objects[1]);
  };
  // The shared 25 is left out of both squares under even-odd, 200 - 50 = 150, and counted once
  // under non-zero, 200 - 25 = 175.
  EXPECT_NEAR(run(objects::FillRule::EvenOdd), 150, 1e-3);
  EXPECT_NEAR(run(objects::FillRule::NonZero), 175, 1e-3);
}

TEST(Intersection, SharedAreaOfThreeInTheFrontPlace) {
  DesignObject a = object(1, {square(0, 0, 10)});
  a.thread_color = {9, 9, 9};
  ObjectList l = list_of({object(7, {}), a, object(2, {square(5, 0, 10)}), object(3, {square(0, 5, 10)})},
                         {1, 2, 3});
  EXPECT_EQ(position(boolean::intersect_selected(l)), 1u);
  ASSERT_EQ(l.objects.size(), 2u);
  const DesignObject& r = l.objects[1];
  EXPECT_EQ(r.name, "Intersection");
  EXPECT_EQ(r.thread_color, a.thread_color);
  ASSERT_EQ(r.subpaths.size(), 1u);
  // All three squares cover only x from 5 to 10 and y from 5 to 10.
  EXPECT_NEAR(covered_area(r), 25, 1e-3);
  expect_straight_free(r);
}

TEST(Intersection, ObjectsWithoutPathsAreSkipped) {
  ObjectList l = list_of({object(1, {}), object(2, {square(0, 0, 10)}), object(3, {square(5, 0, 10)})}, {1, 2, 3});
  // Object 1 adds no area, yet the result stands at its index 0. Treated as an empty shape, it
  // would have emptied the intersection.
  EXPECT_EQ(position(boolean::intersect_selected(l)), 0u);
  EXPECT_NEAR(covered_area(l.objects[0]), 50, 1e-3);
}

TEST(BooleanOps, BranchGroupsLoseTheReplacedObjects) {
  ObjectList l = list_of({object(1, {square(0, 0, 10)}), object(2, {square(5, 0, 10)}), object(3, {square(30, 0, 1)})},
                         {1, 2});
  objects::BranchGroup g;
  g.id = 50;
  g.member_ids = {2, 3};
  objects::BranchGroup h;
  h.id = 51;
  h.member_ids = {3, 9, 8};
  l.branch_groups = {g, h};
  l.next_id = 60;
  position(boolean::union_selected(l));
  // The union replaces objects 1 and 2. Group 50 would keep only member 3 and is gone; group 51
  // names neither of them and remains.
  ASSERT_EQ(l.branch_groups.size(), 1u);
  EXPECT_EQ(l.branch_groups[0].id, 51u);
  EXPECT_TRUE(l.branch_groups[0].stale);
}

}  // namespace
