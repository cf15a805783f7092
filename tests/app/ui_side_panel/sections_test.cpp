/*
 * Checks the side panel's branch check and its move-and-scale step on small hand-built lists. Both
 * work on the selected ids of an ObjectList, so pair_of builds two objects that differ only in
 * colour and selects both. Each case then changes one thing and reads the answer or the changed
 * list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/ui_side_panel/sections.h"
#include "model/objects/object_list.h"

using objects::DesignObject;
using objects::ObjectList;
using objects::StitchStyle;

namespace {

// The selection {0, 1} holds ids, not indexes; it fits because a new list hands out ids from 0
// upwards.
ObjectList pair_of(objects::Rgb a, objects::Rgb b) {
  ObjectList l;
  for (auto c : {a, b}) {
    DesignObject o = objects::new_object(l.take_id(), "o");
    o.thread_color = c;
    l.objects.push_back(o);
  }
  l.selected = {0, 1};
  return l;
}

}  // namespace

TEST(ModifySection, BranchCheck) {
  EXPECT_TRUE(ui_side_panel::branch_check(pair_of({1, 2, 3}, {1, 2, 3})));
  EXPECT_FALSE(ui_side_panel::branch_check(pair_of({1, 2, 3}, {1, 2, 4})));  // two thread colours
  ObjectList one = pair_of({1, 2, 3}, {1, 2, 3});
  one.selected = {0, 7};  // only one selected object exists
  EXPECT_FALSE(ui_side_panel::branch_check(one));
  ObjectList grad = pair_of({1, 2, 3}, {1, 2, 3});
  // Both thread colours match here, so the two-stop gradient on the second object alone turns the
  // answer to false.
  StitchStyle::Fill fill;
  fill.gradient = objects::FillGradient{};
  fill.gradient->stops.resize(2);
  grad.objects[1].stitch_style = fill;
  EXPECT_FALSE(ui_side_panel::branch_check(grad));
}

TEST(ObjectSection, MoveAndScaleSelection) {
  ObjectList l = pair_of({0, 0, 0}, {0, 0, 0});
  objects::Subpath sp;
  sp.segments = {objects::CubicSegment{{0, 0}, {1, 0}, {2, 0}, {4, 2}}};
  l.objects[0].subpaths = {sp};
  l.objects[0].stitch_style = StitchStyle::Zigzag{};
  l.objects[0].start_point = objects::Vec2{4, 2};
  l.objects[1].manual_points = {{2, 2, false}};
  objects::BranchGroup g, other;
  // One selected member is enough to make a group stale: g holds id 1, while other holds no
  // selected id.
  g.member_ids = {1, 9};
  other.member_ids = {8, 9};
  l.branch_groups = {g, other};
  // Scale by (2, 0.5) about (2, 1), then move by (10, 0).
  ui_side_panel::move_and_scale_selection(l, {2, 1}, {2, 0.5f}, {10, 0});
  const auto& seg = l.objects[0].subpaths[0].segments[0];
  EXPECT_FLOAT_EQ(seg.p0.x, 8.0f);  // 2 + (0 - 2) * 2 + 10
  EXPECT_FLOAT_EQ(seg.p0.y, 0.5f);  // 1 + (0 - 1) * 0.5
  EXPECT_FLOAT_EQ(seg.p3.x, 16.0f);
  EXPECT_FLOAT_EQ(seg.p3.y, 1.5f);
  EXPECT_FLOAT_EQ(l.objects[0].start_point->x, 16.0f);
  EXPECT_FLOAT_EQ(l.objects[0].stitch_style.get_if<StitchStyle::Zigzag>()->width_mm, 3.0f);  // sqrt(2 * 0.5) = 1
  // The point (2, 2) lies on the centre's x, so only the move shifts it: 2 + 0 * 2 + 10 = 12, and
  // y is 1 + (2 - 1) * 0.5 = 1.5.
  EXPECT_FLOAT_EQ(l.objects[1].manual_points[0].x, 12.0f);
  EXPECT_FLOAT_EQ(l.objects[1].manual_points[0].y, 1.5f);
  EXPECT_TRUE(l.objects[0].stale);
  EXPECT_TRUE(l.branch_groups[0].stale);
  EXPECT_FALSE(l.branch_groups[1].stale);
  EXPECT_TRUE(l.changed);
}
