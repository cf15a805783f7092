// The satin ladder live preview: extending a rail with a smooth joint,
// placing a rung on the nearer rails, painting the provisional stitches into
// the caller's layer, and rebuilding only when the inputs change.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/shell/lines/lines.h"
#include "app/drawing/live_preview/live_preview.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;
using Rails = bezier::pen::SatinRails;

Subpath rail(std::vector<CubicSegment> segs) {
  Subpath s;
  s.segments = std::move(segs);
  // The segments were set directly, so the arrays kept per node must be brought in step with them.
  // Without this a rail would not match one that the code under test has extended.
  s.normalize_node_arrays();
  return s;
}

// A straight cubic with its control points lying on its end points, which is also the form a
// rail's first segment is expected to have.
CubicSegment line(Vec2 a, Vec2 b) { return {a, a, b, b}; }

void expect_near(Vec2 a, Vec2 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
}

TEST(ExtendSatinRail, FirstSegmentOfAnEmptyRail) {
  // The result says whether both rails have the same number of segments after the extension. The
  // first rail goes from none to one, so only a second rail with exactly one gives true. The
  // segment is added in all three cases.
  struct Case {
    std::size_t second_rail_segments;
    bool want;
  } cases[] = {{1, true}, {0, false}, {2, false}};
  for (const auto& c : cases) {
    std::vector<Subpath> paths{rail({}), rail(std::vector<CubicSegment>(c.second_rail_segments, line({0, 5}, {9, 5})))};
    // The fields are which rail comes next, the end of the first rail and the end of the second.
    // True extends the first rail, from its end to the pointer.
    const bezier::PenState state = Rails{true, Vec2{0, 0}, Vec2{0, 5}};
    EXPECT_EQ(live_preview::extend_satin_rail(paths, state, 10, 0), c.want) << c.second_rail_segments;
    ASSERT_EQ(paths[0].segments.size(), 1u);
    EXPECT_EQ(paths[0].segments[0], line({0, 0}, {10, 0}));
    EXPECT_EQ(paths[0].node_modes, (std::vector<objects::NodeMode>(2, objects::NodeMode::Smooth)));
    EXPECT_EQ(paths[0].anchor_props.size(), 2u);
  }
}

TEST(ExtendSatinRail, SmoothJointWithThirdLengthHandles) {
  std::vector<Subpath> paths{rail({}), rail({line({0, 0}, {10, 0})})};
  const bezier::PenState state = Rails{false, Vec2{0, 9}, Vec2{10, 0}};  // side 0: the second rail
  EXPECT_FALSE(live_preview::extend_satin_rail(paths, state, 10, 10));
  const auto& segs = paths[1].segments;
  ASSERT_EQ(segs.size(), 2u);
  // The old rail arrives along x and the new segment leaves along y, so the smooth joint points
  // halfway between them, along (1, 1). A third of the length 10 in that direction is 2.357 on
  // each axis: the handles lie at (7.643, -2.357) and (12.357, 2.357), opposite each other across
  // the joint at (10, 0).
  const float h = 10.0f / 3.0f / std::sqrt(2.0f);
  expect_near(segs[0].p2, {10 - h, -h}, "old segment's second control point");
  expect_near(segs[1].p0, {10, 0}, "new start");
  expect_near(segs[1].p1, {10 + h, h}, "new first control point");
  expect_near(segs[1].p3, {10, 10}, "new end");
  EXPECT_EQ(paths[1].node_modes.size(), 3u);
}

TEST(ExtendSatinRail, PointerAtTheRailEndGivesAStraightSegment) {
  std::vector<Subpath> paths{rail({line({0, 0}, {10, 0})}), rail({})};
  const bezier::PenState state = Rails{true, Vec2{10, 0}, std::nullopt};
  (void)live_preview::extend_satin_rail(paths, state, 10.0005f, 0.0f);
  // The pointer is only 0.0005 from the end of the rail, too near to give a direction. The new
  // segment keeps its control point on its start, and the joint is not turned.
  EXPECT_EQ(paths[0].segments[1].p1, paths[0].segments[1].p0);
  EXPECT_EQ(paths[0].segments[0].p2, (Vec2{10, 0}));  // the old joint is left alone
}

TEST(ExtendSatinRail, NothingWithoutSatinStateEndPointOrRail) {
  struct Case {
    const char* what;
    bezier::PenState state;
    std::size_t rails;
  } cases[] = {
      {"pen idle", bezier::pen::Idle{}, 2},
      {"no end point", Rails{true, std::nullopt, Vec2{0, 0}}, 2},
      {"no second rail", Rails{false, Vec2{0, 0}, Vec2{0, 5}}, 1},
  };
  for (const auto& c : cases) {
    std::vector<Subpath> paths(c.rails);
    // A copy to compare with, since a refused extension must leave the rails exactly as they were
    // and not merely return false.
    const auto before = paths;
    EXPECT_FALSE(live_preview::extend_satin_rail(paths, c.state, 3, 3)) << c.what;
    EXPECT_EQ(paths, before) << c.what;
  }
}

TEST(PlaceSatinRung, SwapsToTheNearerRailsAndKeepsTheSide) {
  std::vector<Subpath> paths{rail({line({-5, -4}, {0, -4})}), rail({line({-5, 6}, {0, 6})})};
  const bezier::PenState state = Rails{true, Vec2{0, -4}, Vec2{0, 6}};
  // The rung runs from (0, 5) to (0, -5), while the rails end at (0, -4) and (0, 6). Taken in the
  // order given, its ends would be 9 and 11 away from them; swapped, each is 1 away. The swapped
  // pairing is used, and both rails grow by one segment, so they stay equal.
  auto [after, equal] = live_preview::place_satin_rung(paths, state, {0, 5}, {0, -5});
  EXPECT_TRUE(equal);
  EXPECT_EQ(paths[0].segments.back().p3, (Vec2{0, -5}));
  EXPECT_EQ(paths[1].segments.back().p3, (Vec2{0, 5}));
  const auto& r = std::get<Rails>(after);
  // A rung extends both rails at once, so the turn does not pass to the other rail.
  EXPECT_TRUE(r.first_rail_next);
  EXPECT_EQ(r.first_end, (Vec2{0, -5}));
  EXPECT_EQ(r.second_end, (Vec2{0, 5}));
  // Not drawing a satin column: nothing changes.
  auto [idle, ok] = live_preview::place_satin_rung(paths, bezier::pen::Idle{}, {1, 1}, {2, 2});
  EXPECT_FALSE(ok);
  EXPECT_TRUE(bezier::is_idle(idle));
}

objects::DesignObject satin(std::uint32_t id) {
  objects::DesignObject o = objects::new_object(id, "satin");
  o.stitch_style = objects::StitchStyle::SatinColumn{};
  o.thread_color = {200, 30, 30};
  // Two parallel rails of one segment each, 4 apart. Their equal count matters: a ladder is shown
  // only while the rails match.
  o.subpaths = {rail({line({0, 0}, {10, 0})}), rail({line({0, 4}, {10, 4})})};
  return o;
}

// The design of n objects whose front one is the satin column being drawn,
// the pen ready to place a rung from (20, 0) with the pointer at (20, 4).
objects::ObjectList drawing(std::size_t n) {
  // The front object comes first in the list, so the objects added after it lie behind it and
  // raise its depth.
  objects::ObjectList list;
  list.objects.push_back(satin(1));
  for (std::size_t i = 1; i < n; ++i) list.objects.push_back(objects::new_object(std::uint32_t(i + 1), "o"));
  list.selected = {1};
  list.pen_state = Rails{true, Vec2{10, 0}, Vec2{10, 4}};
  list.rung_start = Vec2{20, 0};
  return list;
}

// Plays the caller over several frames. The state must live on between calls, because a rebuild is
// decided by comparing the new inputs with those of the call before.
struct Ladder {
  live_preview::LadderState state;
  live_preview::LivePreview live;
  lines::Lines2d buf;
  objects::LightingSettings light;
  bool frame(const objects::ObjectList& list, std::optional<Vec2> pointer, bool touch = false) {
    live_preview::LadderFrame f;
    f.list = &list;
    f.pointer = pointer;
    f.touch = touch;
    f.context.lighting = &light;
    // Only the order list is emptied, so after a call it names just the layers that call wrote.
    // The ribbons themselves stay, as a frame without changes must leave the earlier picture in
    // place.
    buf.ribbon_order.clear();
    return live_preview::update_ladder_preview(state, f, buf, live);
  }
  std::size_t pieces(std::int32_t key) const {
    // Looks the key up without creating it, so a layer never written and a layer emptied both
    // count as 0.
    auto it = buf.ribbons.find(key);
    return it == buf.ribbons.end() ? 0 : it->second.size();
  }
};

TEST(LadderPreview, ShowsTheProvisionalColumnOnceAndRebuildsOnlyOnChange) {
  Ladder l;
  auto list = drawing(1);
  ASSERT_TRUE(l.frame(list, Vec2{20, 4}));
  EXPECT_EQ(l.live.ladder_object, 1u);
  EXPECT_EQ(l.buf.ribbon_order, (std::vector<std::int32_t>{50}));  // the only object: z = 0.00005
  EXPECT_GT(l.pieces(50), 20u);
  EXPECT_TRUE(list.objects[0].stitches.empty());  // the real object is untouched
  EXPECT_EQ(list.objects[0].subpaths[0].segments.size(), 1u);

  EXPECT_FALSE(l.frame(list, Vec2{20, 4}));  // same inputs: computed once
  EXPECT_TRUE(l.buf.ribbon_order.empty());
  EXPECT_TRUE(l.frame(list, Vec2{21, 4}));   // the pointer moved
  // Nothing but this counter changes, so the rebuild that follows can only come from it.
  list.objects[0].stitch_generation++;
  EXPECT_TRUE(l.frame(list, Vec2{21, 4}));   // the object was regenerated

  // The pen stops drawing a satin column: the layer is emptied, once.
  list.pen_state = bezier::pen::Idle{};
  // Emptying the layer counts as a change and returns true, and the layer's key is listed once
  // more. After that there is nothing left to empty, so even a moved pointer gives false.
  EXPECT_TRUE(l.frame(list, Vec2{21, 4}));
  EXPECT_EQ(l.pieces(50), 0u);
  EXPECT_EQ(l.buf.ribbon_order, (std::vector<std::int32_t>{50}));
  EXPECT_FALSE(l.live.ladder_object);
  EXPECT_FALSE(l.frame(list, Vec2{22, 4}));
}

TEST(LadderPreview, NoPreviewCases) {
  struct Case {
    const char* what;
    std::function<void(objects::ObjectList&, std::optional<Vec2>&, bool&)> change;
  } cases[] = {
      {"pointer off the canvas", [](auto&, auto& p, auto&) { p.reset(); }},
      {"touch without a pending rung", [](auto& l, auto&, auto& t) { l.rung_start.reset(), t = true; }},
      {"nothing selected", [](auto& l, auto&, auto&) { l.selected.clear(); }},
      {"primary not in the list", [](auto& l, auto&, auto&) { l.selected = {77}; }},
      {"not a satin column", [](auto& l, auto&, auto&) { l.objects[0].stitch_style = objects::StitchStyle::Running{}; }},
      {"rails of unequal length", [](auto& l, auto&, auto&) { l.rung_start.reset(); }},
  };
  // Each case spoils one condition of a setup that would otherwise show a ladder. Without a
  // pending rung, for example, the pointer extends one rail alone, and two segments against one
  // give no ladder.
  for (const auto& c : cases) {
    Ladder l;
    auto list = drawing(1);
    std::optional<Vec2> pointer = Vec2{20, 4};
    bool touch = false;
    c.change(list, pointer, touch);
    l.frame(list, pointer, touch);
    EXPECT_FALSE(l.live.ladder_object) << c.what;
    EXPECT_EQ(l.pieces(50), 0u) << c.what;
  }
}

TEST(LadderPreview, DepthOfTheFrontObjectOfThree) {
  Ladder l;
  auto list = drawing(3);
  ASSERT_TRUE(l.frame(list, Vec2{20, 4}));
  // The key is the depth times a million, cut to a whole number. The sum for two objects behind
  // comes out just under 0.00025 in floating point, hence 249 and not 250.
  EXPECT_EQ(l.buf.ribbon_order, (std::vector<std::int32_t>{249}));  // 2 x 0.0001 + 0.00005 truncated
}

TEST(DrawSewnStitches, OneStitchLeavesTheLayerEmptyAndAMovedLayerIsEmptied) {
  lines::Lines2d buf;
  live_preview::SewnLayer layer;
  objects::LightingSettings light;
  auto o = satin(3);
  // A flag on a point leaves out the stitch that ends there. Of the four stitches, 0 to 1 and 5 to
  // 6 remain, with three pieces each.
  o.stitches = {{0, 0}, {1, 0}, {5, 0, true}, {6, 0}, {7, 0, false, true}};
  live_preview::draw_sewn_stitches(layer, buf, o, 0.001f, {0.4f, &light, nullptr});
  EXPECT_EQ(buf.ribbons[1000].size(), 2u * 3);  // the jump and the travel stitch are left out
  // One point makes no stitch, and the new depth moves the layer from key 1000 to 2000. The pieces
  // under the old key must go, or they would stay on the canvas.
  o.stitches = {{0, 0}};
  live_preview::draw_sewn_stitches(layer, buf, o, 0.002f, {0.4f, &light, nullptr});
  EXPECT_TRUE(buf.ribbons[1000].empty());
  EXPECT_TRUE(buf.ribbons[2000].empty());
  // The order list is not cleared between the calls: the first wrote 1000, the second emptied 1000
  // and then wrote 2000.
  EXPECT_EQ(buf.ribbon_order, (std::vector<std::int32_t>{1000, 1000, 2000}));
  EXPECT_TRUE(layer.active);
  // The layer remembers its new key even with nothing drawn in it, so that a later move knows
  // which one to empty.
  EXPECT_EQ(layer.key, 2000);
}

}  // namespace
