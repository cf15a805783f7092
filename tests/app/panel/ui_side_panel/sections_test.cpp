/*
 * Exercises the edits behind the side panel's property sections directly on an ObjectList, with no
 * editor or frame involved. Each test builds a small list, selects objects by id and calls one
 * function. The branch check only gives a yes or no, while the zigzag conversion and the
 * move-and-scale edit the list in place and must leave its changed flag set. The conversion also
 * returns whether it did anything, and a refusal must leave the list equal to its earlier copy.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/panel/ui_side_panel/sections.h"
#include "model/objects/object_list.h"

using objects::DesignObject;
using objects::ObjectList;
using objects::StitchStyle;

namespace {

// Both objects end up selected. A new list hands out ids from 0, so here ids 0 and 1 are also the
// list positions.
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
  // Id 7 belongs to no object, so two selected ids still amount to one object.
  one.selected = {0, 7};  // only one selected object exists
  EXPECT_FALSE(ui_side_panel::branch_check(one));
  // The thread colours match again, which leaves the gradient on the second object as the only
  // ground for refusal.
  ObjectList grad = pair_of({1, 2, 3}, {1, 2, 3});
  StitchStyle::Fill fill;
  fill.gradient = objects::FillGradient{};
  fill.gradient->stops.resize(2);
  grad.objects[1].stitch_style = fill;
  EXPECT_FALSE(ui_side_panel::branch_check(grad));
}

TEST(ModifySection, ConvertZigzagToSatinColumn) {
  ObjectList l;
  DesignObject o = objects::new_object(l.take_id(), "Band");
  StitchStyle::Zigzag z;
  z.spacing_mm = 0.5f;
  z.width_mm = 2.0f;
  z.pull_comp_mm = 0.2f;
  z.max_stitch_mm = 6.0f;
  o.stitch_style = z;
  auto straight = [](objects::Vec2 a, objects::Vec2 b) {
    objects::Subpath sp;
    // Control points at one and two thirds keep the cubic straight: from x 0 to 20 they lie near
    // 6.67 and 13.33. One segment has two anchors, hence two modes and two property entries.
    sp.segments.push_back({a, a + (b - a) / 3.0f, a + (b - a) * (2.0f / 3.0f), b});
    sp.node_modes.assign(2, objects::NodeMode::Smooth);
    sp.anchor_props.assign(2, objects::NodeProps{});
    return sp;
  };
  o.subpaths = {straight({0, 0}, {20, 0}), straight({0, 10}, {20, 10})};
  // Set so that the loop below can show that neither resulting column keeps an end point.
  o.end_point = objects::Vec2{20, 0};
  l.objects.push_back(o);
  l.objects.push_back(objects::new_object(l.take_id(), "Other"));
  l.selected = {o.id};
  l.changed = false;
  ASSERT_TRUE(ui_side_panel::convert_zigzag_to_satin(l));
  // Two subpaths: the object and one new object in front of it (the list is
  // sewn from its end, so the first subpath's column is sewn first), both
  // selected, each with its own satin style carrying the zigzag's settings.
  ASSERT_EQ(l.objects.size(), 3u);
  EXPECT_EQ(l.objects[0].name, "Band 2");
  EXPECT_EQ(l.objects[1].name, "Band 1");
  EXPECT_EQ(l.objects[1].id, o.id);
  EXPECT_EQ(l.objects[2].name, "Other");
  // The object that kept its id comes first in the selection, although it is second in the list.
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{l.objects[1].id, l.objects[0].id}));
  for (std::size_t i = 0; i < 2; ++i) {
    const auto* s = l.objects[i].stitch_style.get_if<StitchStyle::SatinColumn>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->spacing_mm, 0.5f);
    EXPECT_EQ(s->pull_comp_mm, 0.2f);
    EXPECT_EQ(s->max_stitch_mm, 6.0f);
    // Each single centre line has become a pair of rails.
    EXPECT_EQ(l.objects[i].subpaths.size(), 2u);
    EXPECT_FALSE(l.objects[i].end_point);
  }
  EXPECT_TRUE(l.changed);

  // Not a zigzag, or no selection: nothing changes.
  const ObjectList before = l;
  // The first selected object is already a satin column by now, so a second conversion is refused.
  EXPECT_FALSE(ui_side_panel::convert_zigzag_to_satin(l));
  l.selected.clear();
  EXPECT_FALSE(ui_side_panel::convert_zigzag_to_satin(l));
  // The test itself cleared the selection, so it is put back before the whole lists are compared.
  l.selected = before.selected;
  EXPECT_EQ(l, before);
  // A zigzag without any usable path: no rails, nothing changes.
  ObjectList empty;
  DesignObject e = objects::new_object(empty.take_id(), "Empty");
  e.stitch_style = StitchStyle::Zigzag{};
  empty.objects.push_back(e);
  empty.selected = {e.id};
  const ObjectList empty_before = empty;
  EXPECT_FALSE(ui_side_panel::convert_zigzag_to_satin(empty));
  EXPECT_EQ(empty, empty_before);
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
  // Id 1 is a moved object and 9 does not exist: one moved member is enough to make the group
  // stale. The other group has none.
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
  // The start point lay on the segment's end, (4, 2), and must land with it: 2 + (4 - 2) * 2 + 10
  // = 16.
  EXPECT_FLOAT_EQ(l.objects[0].start_point->x, 16.0f);
  EXPECT_FLOAT_EQ(l.objects[0].stitch_style.get_if<StitchStyle::Zigzag>()->width_mm, 3.0f);  // sqrt(2 * 0.5) = 1
  EXPECT_FLOAT_EQ(l.objects[1].manual_points[0].x, 12.0f);
  EXPECT_FLOAT_EQ(l.objects[1].manual_points[0].y, 1.5f);
  EXPECT_TRUE(l.objects[0].stale);
  EXPECT_TRUE(l.branch_groups[0].stale);
  EXPECT_FALSE(l.branch_groups[1].stale);
  EXPECT_TRUE(l.changed);
}
