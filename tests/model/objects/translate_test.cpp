/*
 * Checks that translate shifts the parts of an object that are held in absolute coordinates and
 * leaves the rest alone. One object is filled with many kinds of positional data, a copy of it is
 * moved, and the copy is compared field by field with the untouched original. A second test shows
 * that absent optional points are not created by a move.
 */
#include "model/objects/translate.h"

#include <gtest/gtest.h>

#include "model/objects/object.h"

namespace objects {
namespace {

TEST(Translate, MovesEveryPointOfTheObject) {
  DesignObject o;
  Subpath a;
  a.segments = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  a.meta_nodes = {MetaNode{0, 0.5f, {}}};
  Subpath b;
  b.segments = {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}, {{5, 6}, {4, 6}, {4, 5}, {5, 5}}};
  b.closed = true;
  o.subpaths = {a, b};
  o.fill_center = Vec2{1, 1};
  o.start_point = Vec2{0, 0};
  o.end_point = Vec2{3, 0};
  o.manual_points = {{1, 2, false}, {3, 4, true}};
  o.shape = shape::ShapeDef{shape::kind::Ellipse{2, 1}, Vec2{7, 7}, 0.5f};
  o.runs = {stitches::Run{std::nullopt, {{0, 0}, {1, 1}}, false, false, stitches::RunKind::Travel}};
  o.stitches = {stitches::Stitch{0, 0, true, false, false}, stitches::Stitch{1, 1, false, true, true}};
  o.thread_color = Rgb{1, 2, 3};

  DesignObject moved = o;
  // The different sizes and signs of the two offsets make swapped axes or a wrong sign visible:
  // fill_center goes from (1, 1) to (3, 0).
  translate(moved, 2.0f, -1.0f);
  const Vec2 d{2, -1};

  for (std::size_t i = 0; i < o.subpaths.size(); ++i) {
    for (std::size_t j = 0; j < o.subpaths[i].segments.size(); ++j) {
      const auto& s = o.subpaths[i].segments[j];
      EXPECT_EQ(moved.subpaths[i].segments[j], (CubicSegment{s.p0 + d, s.p1 + d, s.p2 + d, s.p3 + d}));
    }
    // Meta nodes are given by segment index and arc position, so they travel with their segment
    // and need no change.
    EXPECT_EQ(moved.subpaths[i].meta_nodes, o.subpaths[i].meta_nodes);
    EXPECT_EQ(moved.subpaths[i].closed, o.subpaths[i].closed);
  }
  EXPECT_EQ(moved.fill_center, Vec2(3, 0));
  EXPECT_EQ(moved.start_point, Vec2(2, -1));
  EXPECT_EQ(moved.end_point, Vec2(5, -1));
  EXPECT_EQ(moved.manual_points[0], (ManualPoint{3, 1, false}));
  EXPECT_EQ(moved.manual_points[1], (ManualPoint{5, 3, true}));
  EXPECT_EQ(moved.shape->center, Vec2(9, 6));
  EXPECT_EQ(moved.shape->kind, o.shape->kind);
  EXPECT_FLOAT_EQ(moved.shape->rotation, 0.5f);
  EXPECT_EQ(moved.runs[0].points, (std::vector<Vec2>{{2, -1}, {3, 0}}));
  EXPECT_EQ(moved.runs[0].kind, stitches::RunKind::Travel);
  EXPECT_EQ(moved.stitches[0], (stitches::Stitch{2, -1, true, false, false}));
  EXPECT_EQ(moved.stitches[1], (stitches::Stitch{3, 0, false, true, true}));
  EXPECT_EQ(moved.thread_color, o.thread_color);

  // Moving back restores the object.
  translate(moved, -2.0f, 1.0f);
  // Exact equality works because the coordinates are small whole numbers, which float adds and
  // subtracts without rounding.
  EXPECT_EQ(moved, o);
}

TEST(Translate, AbsentPointsStayAbsent) {
  DesignObject o;
  translate(o, 1.0f, 1.0f);
  EXPECT_FALSE(o.fill_center || o.start_point || o.end_point || o.shape);
  EXPECT_EQ(o, DesignObject{});
}

}  // namespace
}  // namespace objects
