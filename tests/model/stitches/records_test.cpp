/*
 * Checks the conversion between runs, which group points under one kind, and flat stitch records,
 * which carry jump, travel and stop flags. Going to stitches, a run's connected and stop_after
 * fields show up on the first stitch of the next run that has points. Going back, jump flags alone
 * split the list, so kinds, stops and connections are lost.
 */
#include "model/stitches/records.h"

#include <gtest/gtest.h>

using namespace stitches;

namespace {

// The defaults describe a run that is not connected to the one after it, so a following run begins
// with a jump.
stitches::Run run_of(RunKind kind, std::vector<Vec2> pts, bool connected = false, bool stop_after = false) {
  stitches::Run r;
  r.kind = kind;
  r.points = std::move(pts);
  r.connected = connected;
  r.stop_after = stop_after;
  return r;
}

TEST(RunKindTest, ClassesAndFixedValues) {
  struct Case { RunKind kind; int value; bool underlay; bool reversible; };
  const std::vector<Case> cases = {
      {RunKind::ContourUnderlay, 0, true, true},   {RunKind::ZigzagUnderlay, 4, true, true},
      {RunKind::Running, 5, false, true},          {RunKind::Bean, 6, false, true},
      {RunKind::WideRun, 7, false, true},          {RunKind::Zigzag, 8, false, true},
      {RunKind::Fill, 9, false, false},            {RunKind::SatinColumn, 10, false, false},
      {RunKind::Manual, 11, false, false},         {RunKind::Decorative, 12, false, false},
      {RunKind::Redwork, 13, false, true},         {RunKind::AppliquePlacement, 14, false, false},
      {RunKind::AppliqueBorder, 16, false, false}, {RunKind::Travel, 17, false, true},
  };
  for (const Case& c : cases) {
    // The numbers are pinned: inserting a kind in the middle of the enum would shift the later
    // values and fail here.
    EXPECT_EQ(static_cast<int>(c.kind), c.value);
    EXPECT_EQ(is_underlay(c.kind), c.underlay) << c.value;
    EXPECT_EQ(is_reversible(c.kind), c.reversible) << c.value;
  }
  static_assert(sizeof(RunKind) == 1);
}

TEST(RunsToStitches, JumpsFollowUnconnectedRuns) {
  const std::vector<stitches::Run> runs = {
      run_of(RunKind::Running, {{0, 0}, {1, 0}}, /*connected=*/true),
      run_of(RunKind::Running, {{2, 0}, {3, 0}, {4, 0}}),
      run_of(RunKind::Running, {{5, 0}}),
  };
  const auto st = runs_to_stitches(runs);
  ASSERT_EQ(st.size(), 6u);
  // Stitch 2 opens the second run without a jump because the first run is connected. Stitch 5
  // follows the unconnected second run, so it jumps.
  const std::vector<bool> jumps = {false, false, false, false, false, true};
  for (std::size_t i = 0; i < st.size(); ++i) {
    EXPECT_EQ(st[i].jump, jumps[i]) << i;
    EXPECT_FALSE(st[i].travel);
    EXPECT_FALSE(st[i].stop);
    EXPECT_EQ(st[i].x, static_cast<float>(i));
  }
}

TEST(RunsToStitches, TravelStopAndEmptyRuns) {
  const std::vector<stitches::Run> runs = {
      run_of(RunKind::AppliquePlacement, {{0, 0}, {1, 1}}, false, /*stop_after=*/true),
      run_of(RunKind::Travel, {{2, 2}, {3, 3}}, true),
      run_of(RunKind::Fill, {}, false),  // no points, but not connected
      run_of(RunKind::Fill, {{4, 4}}),
  };
  const auto st = runs_to_stitches(runs);
  ASSERT_EQ(st.size(), 5u);
  // Stitch 2 opens the travel run. Its jump and stop come from the placement run before it; the
  // travel run's own connected flag only affects what follows.
  EXPECT_TRUE(st[2].jump);
  EXPECT_TRUE(st[2].stop);
  EXPECT_TRUE(st[2].travel);
  EXPECT_TRUE(st[3].travel);
  EXPECT_FALSE(st[3].jump);
  // The run before the last is the empty one, which is not connected.
  EXPECT_TRUE(st[4].jump);
  EXPECT_FALSE(st[4].travel);
  EXPECT_FALSE(st[0].jump);
  EXPECT_TRUE(runs_to_stitches({}).empty());
}

TEST(StitchesToRuns, OpensARunAtEveryJump) {
  // The jump on the first stitch must not leave an empty run in front, and two jumps in a row give
  // a run of one point.
  std::vector<Stitch> st = {
      {0, 0, true, true, true}, {1, 0}, {2, 0, true}, {3, 0, true}, {4, 0, false, false, true},
  };
  const auto runs = stitches_to_runs(st, RunKind::Decorative);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].points, (std::vector<Vec2>{{0, 0}, {1, 0}}));
  EXPECT_EQ(runs[1].points, (std::vector<Vec2>{{2, 0}}));
  EXPECT_EQ(runs[2].points, (std::vector<Vec2>{{3, 0}, {4, 0}}));
  for (const stitches::Run& r : runs) {
    EXPECT_EQ(r.kind, RunKind::Decorative);
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(r.stop_after);
    EXPECT_FALSE(r.color_slot);
  }
  EXPECT_TRUE(stitches_to_runs({}, RunKind::Fill).empty());
}

TEST(StitchesToRuns, RoundTripIsNotTheIdentity) {
  const std::vector<stitches::Run> runs = {
      run_of(RunKind::Running, {{0, 0}, {1, 0}}, true),
      run_of(RunKind::Travel, {{2, 0}}, false, true),
      run_of(RunKind::Bean, {{3, 0}}),
  };
  // Only the fourth stitch has a jump, so the first three points end up in one run. The stop is
  // also on that stitch, but stitches_to_runs does not turn it back into stop_after.
  const auto back = stitches_to_runs(runs_to_stitches(runs), RunKind::Manual);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].points.size(), 3u);  // the connected runs merged
  EXPECT_EQ(back[0].kind, RunKind::Manual);
  EXPECT_FALSE(back[0].stop_after);
  EXPECT_EQ(back[1].points.size(), 1u);
}

}  // namespace
