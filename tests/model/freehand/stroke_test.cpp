/*
 * Follows a freehand pen stroke from the check whether it applies, through the press that picks a
 * target and the recording of points, to the fit written into the object list. start_stroke() sets
 * the target and the first point, offer_point() adds further points, and finish_stroke() turns
 * them into path segments or leaves the list untouched. Several tests assign the points directly
 * in place of recording them, so that each stage is checked alone. Lengths are in millimetres,
 * with kPx converting from screen pixels.
 */
#include "model/freehand/stroke.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/objects/object_list.h"

namespace freehand {
namespace {

using objects::ObjectList;
using objects::StitchStyle;
using objects::Subpath;
using objects::Vec2;
using tools::ActiveTool;

constexpr float kPx = 1.0f / 3.7795f;  // one screen pixel at zoom 1, in mm

// An open path from (0, 0) to (10, 0) in one selected object.
ObjectList with_open_path() {
  ObjectList list;
  list.add_new_object();
  // No new path is armed, so the strokes below act on the selected object.
  list.pending_new_bezier = false;
  Subpath sp;
  sp.segments.push_back({{0, 0}, {3, 0}, {7, 0}, {10, 0}});
  // One open segment has two nodes, so the modes and the anchor properties both need two entries.
  sp.node_modes = {objects::NodeMode::Smooth, objects::NodeMode::Smooth};
  sp.anchor_props.resize(2);
  list.objects[0].subpaths.push_back(sp);
  return list;
}

// Gives 51 points on a straight vertical line, both ends included. A negative len runs towards
// smaller y.
std::vector<Vec2> arc_from(Vec2 start, float len) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= 50; ++i) pts.push_back(start + Vec2{0, len * float(i) / 50});
  return pts;
}

TEST(FreehandCondition, PenWithSwitchOnPlainPathsOnly) {
  FreehandSettings on;
  on.freehand = true;
  const FreehandSettings off;
  ObjectList fresh;  // nothing selected, a new path armed
  EXPECT_TRUE(freehand_applies(ActiveTool::Pen, on, fresh));
  EXPECT_FALSE(freehand_applies(ActiveTool::Pen, off, fresh));
  // With the last argument false, the pen applies even though the switch is off.
  EXPECT_TRUE(freehand_applies(ActiveTool::Pen, off, fresh, false));
  EXPECT_FALSE(freehand_applies(ActiveTool::Select, on, fresh));

  // Each setup makes one change to a plain path for which freehand applies, so a false result can
  // only come from that change.
  struct Case {
    const char* name;
    void (*setup)(ObjectList&);
    bool applies;
  };
  const Case cases[] = {
      {"plain path", [](ObjectList&) {}, true},
      {"satin", [](ObjectList& l) { l.objects[0].stitch_style = StitchStyle{StitchStyle::SatinColumn{}}; }, false},
      {"manual", [](ObjectList& l) { l.objects[0].stitch_style = StitchStyle{StitchStyle::Manual{}}; }, false},
      {"text box edited", [](ObjectList& l) { l.editing_text_box = 7; }, false},
      {"satin armed", [](ObjectList& l) { l.pending_new_satin = true; }, false},
      {"manual armed", [](ObjectList& l) { l.pending_new_manual = true; }, false},
      {"selection names nothing, nothing armed", [](ObjectList& l) { l.selected = {999}; }, false},
  };
  for (const auto& c : cases) {
    ObjectList list = with_open_path();
    c.setup(list);
    EXPECT_EQ(freehand_applies(ActiveTool::Pen, on, list), c.applies) << c.name;
  }
}

TEST(FreehandStroke, TargetChosenAtThePress) {
  struct Case {
    const char* name;
    Vec2 press;
    bool per_path;
    StrokeTarget want;
    // The first recorded point. When a path is extended this is the path's own end, not the press,
    // so the new part joins without a gap.
    Vec2 first;
  };
  // About 1.59 mm. A press 0.9 of that beyond the end at x = 10 still extends the path; at 1.01 of
  // it a new subpath is started.
  const float r = 6 * kPx;
  const Case cases[] = {
      {"near the end", {10 + r * 0.9f, 0}, false, Extend{0, 0, false}, {10, 0}},
      {"near the start", {-r * 0.9f, 0}, false, Extend{0, 0, true}, {0, 0}},
      {"just outside the radius", {10 + r * 1.01f, 0}, false, AddSubpath{0}, {10 + r * 1.01f, 0}},
      {"away, one object per path", {5, 5}, true, NewObjectLike{0}, {5, 5}},
  };
  for (const auto& c : cases) {
    ObjectList list = with_open_path();
    // Put into the middle of a pen action on purpose, so the idle check below shows that
    // start_stroke() resets it.
    list.pen_state = bezier::pen::FirstNode{};
    FreehandStroke stroke;
    start_stroke(stroke, list, c.press, r, c.per_path);
    // The target is optional and is dereferenced next, so the test must stop here if it is empty.
    ASSERT_TRUE(stroke.target) << c.name;
    EXPECT_EQ(*stroke.target, c.want) << c.name;
    EXPECT_EQ(stroke.points, std::vector<Vec2>{c.first}) << c.name;
    EXPECT_TRUE(bezier::is_idle(list.pen_state)) << c.name;
  }
  // A subpath as long as the radius: both ends equally near, the end wins.
  ObjectList tiny = with_open_path();
  tiny.objects[0].subpaths[0].segments[0] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}};
  FreehandStroke stroke;
  // The press is 0.5 from both ends and inside the radius of 1. The last field of Extend is true
  // only for continuing from the start, so the tie gives false.
  start_stroke(stroke, tiny, {0.5f, 0}, 1.0f, false);
  EXPECT_EQ(*stroke.target, (StrokeTarget{Extend{0, 0, false}}));
  // Closed paths are never continued.
  ObjectList closed = with_open_path();
  closed.objects[0].subpaths[0].closed = true;
  // The same stroke is used again, so start_stroke() has to replace the earlier target. The press
  // lies exactly on the path's last point and still does not extend it.
  start_stroke(stroke, closed, {10, 0}, r, false);
  EXPECT_EQ(*stroke.target, (StrokeTarget{AddSubpath{0}}));
  // A fresh list makes a new object.
  ObjectList fresh;
  start_stroke(stroke, fresh, {1, 1}, r, false);
  EXPECT_EQ(*stroke.target, (StrokeTarget{NewObject{}}));
}

TEST(FreehandStroke, RecordingKeepsTheSpacingAndTheCap) {
  FreehandStroke stroke;
  stroke.target = NewObject{};
  offer_point(stroke, {0, 0}, 1);
  offer_point(stroke, {0.5f, 0}, 1);
  // Spacing is measured from the last kept point, and a distance equal to the spacing is enough:
  // (1, 0) is 1 from (0, 0) and is kept, although it is only 0.5 from the dropped point.
  offer_point(stroke, {1, 0}, 1);
  EXPECT_EQ(stroke.points, (std::vector<Vec2>{{0, 0}, {1, 0}}));
  stroke.points.assign(kMaxStrokePoints, Vec2{});
  // Far enough from the last point to pass the spacing rule, so only the cap can refuse it.
  offer_point(stroke, {50, 50}, 1);
  EXPECT_EQ(stroke.points.size(), kMaxStrokePoints);
}

TEST(FreehandStroke, FinishingPutsTheFitWhereTheTargetSays) {
  const FreehandSettings settings;
  // A fresh list: a new selected object, the armed flag consumed.
  {
    ObjectList list;
    FreehandStroke stroke;
    start_stroke(stroke, list, {0, 0}, 1, false);
    stroke.points = arc_from({0, 0}, 10);
    ASSERT_TRUE(finish_stroke(stroke, settings, list, kPx));
    ASSERT_EQ(list.objects.size(), 1u);
    EXPECT_FALSE(list.pending_new_bezier);
    EXPECT_EQ(list.selected, std::vector<std::uint32_t>{list.objects[0].id});
    ASSERT_EQ(list.objects[0].subpaths.size(), 1u);
    EXPECT_EQ(list.objects[0].subpaths[0].segments.front().p0, Vec2(0, 0));
    EXPECT_TRUE(list.objects[0].stale);
  }
  // Continuing from the start reverses the path and carries on from there.
  {
    ObjectList list = with_open_path();
    FreehandStroke stroke;
    // The press is 0.1 mm off the start, well within the radius, so the stroke continues from (0,
    // 0).
    start_stroke(stroke, list, {0, 0.1f}, 6 * kPx, false);
    auto more = arc_from({0, 0}, -10);
    stroke.points = more;
    ASSERT_TRUE(finish_stroke(stroke, settings, list, kPx));
    const Subpath& sp = list.objects[0].subpaths.at(0);
    EXPECT_EQ(list.objects[0].subpaths.size(), 1u);
    // Once reversed, the path runs from its old end (10, 0) through (0, 0) to the last stroke
    // point (0, -10).
    EXPECT_EQ(sp.segments.front().p0, Vec2(10, 0));
    EXPECT_EQ(sp.segments.back().p3, more.back());
    // The node at the joint is shared, so the path still has one node more than segments.
    EXPECT_EQ(sp.node_modes.size(), sp.segments.size() + 1);
  }
  // Clicks, strokes whose object is gone and strokes without a target
  // change nothing.
  struct Drop {
    const char* name;
    std::vector<Vec2> points;
    bool delete_object;
  };
  const Drop drops[] = {
      {"click", {{3, 3}}, false},
      {"under three pixels", {{3, 3}, {3 + 2.9f * kPx, 3}}, false},
      {"object gone", arc_from({3, 3}, 10), true},
  };
  for (const auto& d : drops) {
    ObjectList list = with_open_path();
    FreehandStroke stroke;
    // (3, 3) is about 4.2 mm from the nearer end, outside the radius of about 1.59 mm, so the
    // target is a new subpath in object 0. Removing that object below leaves the stroke with
    // nowhere to go.
    start_stroke(stroke, list, d.points.front(), 6 * kPx, false);
    stroke.points = d.points;
    if (d.delete_object) list.remove_at(0);
    // Taken after the press and the removal, so the comparison covers finish_stroke() alone.
    const ObjectList before = list;
    EXPECT_FALSE(finish_stroke(stroke, settings, list, kPx)) << d.name;
    EXPECT_EQ(list, before) << d.name;
  }
}

TEST(FreehandStroke, ToleranceFollowsTheSquareOfTheSmoothing) {
  // The tolerance is (0.25 + 11.75 s²) times the pixel size, where s is the smoothing percentage
  // limited to 0 to 100 and divided by 100. Smoothing 50 gives 0.25 + 2.9375 = 3.1875, 250 counts
  // as 100 and gives 12, and a pixel size of 2 doubles that to 24.
  EXPECT_FLOAT_EQ(fit_tolerance(0, 1), 0.25f);
  EXPECT_FLOAT_EQ(fit_tolerance(50, 1), 0.25f + 11.75f / 4);
  EXPECT_FLOAT_EQ(fit_tolerance(100, 2), 24.0f);
  EXPECT_FLOAT_EQ(fit_tolerance(250, 1), 12.0f);
  EXPECT_FLOAT_EQ(fit_tolerance(-5, 1), 0.25f);
}

}  // namespace
}  // namespace freehand
