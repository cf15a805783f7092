/*
 * Checks how a list of runs is reordered and reversed in place so that sewing begins near a start
 * point and finishes near an end point. pick_nearest_run does one greedy choice,
 * orient_underlay_runs turns the last underlay block when that shortens the travel around it, and
 * apply_start_end_points works on the whole list with either point optional. Runs are mostly
 * two-point lines, so their first and last points tell both order and direction. Ties, margins and
 * NaN distances get their own cases because they decide which run wins.
 */
#include "algo/stitches/start_end.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace stitches;
using RunList = std::vector<stitches::Run>;

namespace {

stitches::Run mk_end_run(RunKind kind, std::vector<Vec2> pts) {
  stitches::Run r;
  r.kind = kind;
  r.points = std::move(pts);
  return r;
}

// Each run written as its kind and its first and last points.
struct Shape {
  RunKind kind;
  Vec2 first, last;
  bool operator==(const Shape&) const = default;
};
// Every run must have points, since front() and back() on an empty vector are undefined; the tests
// with pointless runs compare whole RunLists instead.
std::vector<Shape> shapes(const RunList& runs) {
  std::vector<Shape> out;
  for (const auto& r : runs) out.push_back({r.kind, r.points.front(), r.points.back()});
  return out;
}
// Lets a failed comparison print readable runs; it sits in Shape's own namespace so that
// GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Shape& s) {
  return os << int(s.kind) << ":(" << s.first.x << "," << s.first.y << ")->(" << s.last.x << ","
            << s.last.y << ")";
}

TEST(PickNearestRun, RotatesRatherThanMovesToFront) {
  RunList runs = {mk_end_run(RunKind::Fill, {{0, 0}, {1, 0}}), mk_end_run(RunKind::Fill, {{10, 0}, {11, 0}}),
                  mk_end_run(RunKind::Fill, {{20, 0}, {21, 0}}), mk_end_run(RunKind::Fill, {{30, 0}, {31, 0}})};
  // The run starting at 20 is 1 mm from the target, the next best point, 11, is 8 mm away. The
  // returned point is where the chosen run ends, ready to serve as the next cursor.
  const auto end = pick_nearest_run(runs, {19, 0});
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, Vec2(21, 0));
  // Rotation keeps the cyclic order; moving the chosen run to the front would give 20, 0, 10, 30.
  const std::vector<float> firsts = {20, 30, 0, 10};
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].points.front().x, firsts[i]);
}

TEST(PickNearestRun, OnlyReversibleKindsTurnRound) {
  struct Case { RunKind kind; Vec2 first_after; };
  for (const Case& c : {Case{RunKind::Fill, {5, 0}}, Case{RunKind::SatinColumn, {5, 0}},
                        Case{RunKind::Running, {0, 0}}, Case{RunKind::Travel, {0, 0}},
                        Case{RunKind::ContourUnderlay, {0, 0}}}) {
    // The target lies on the run's last point, so a reversible kind is turned to start at (0, 0)
    // while a fill or satin column is still entered at (5, 0).
    RunList runs = {mk_end_run(c.kind, {{5, 0}, {0, 0}})};
    pick_nearest_run(runs, {0, 0});
    EXPECT_EQ(runs[0].points.front(), c.first_after) << int(c.kind);
  }
}

TEST(PickNearestRun, TiesAndEmptyRuns) {
  // Equal distances: the earlier run, and a run's first point before its last.
  RunList runs = {mk_end_run(RunKind::Running, {{-1, 0}, {1, 0}}), mk_end_run(RunKind::Running, {{0, 1}, {0, 5}})};
  // Three points are 1 mm away: both ends of the first run and the start of the second. Only a
  // strictly shorter distance may replace an earlier candidate, so the first run stays forward and
  // ends at (1, 0).
  EXPECT_EQ(pick_nearest_run(runs, {0, 0}), Vec2(1, 0));
  EXPECT_EQ(runs[0].points.front(), Vec2(-1, 0));
  RunList empty;
  EXPECT_FALSE(pick_nearest_run(empty, {0, 0}));
  // Runs without points offer no candidate, so the result is empty even though the list is not.
  RunList no_points = {mk_end_run(RunKind::Fill, {}), mk_end_run(RunKind::Fill, {})};
  EXPECT_FALSE(pick_nearest_run(no_points, {0, 0}));
}

TEST(OrientUnderlay, ReversesTheLastBlockOnlyWhenItGains) {
  struct Case {
    const char* name;
    Vec2 end;  // last point of the underlay ring that starts at (0, 1)
    bool pinned;
    bool reversed;
  };
  // Nothing precedes the ring, so only the way to the fill at (0, 0) counts: the current cost is
  // the distance from c.end, the reversed cost is 1. The gains of the first two cases are 0.0005
  // and 0.002, which puts the margin between them. The pinned case would gain 4 and still must not
  // turn, because its first point is the fixed start.
  const std::vector<Case> cases = {
      {"gain below the margin", {0, 1.0005f}, false, false},
      {"gain above the margin", {0, 1.002f}, false, true},
      {"pinned start, block begins the list", {0, 5}, true, false},
      {"no gain", {0, 0.5f}, false, false},
  };
  for (const Case& c : cases) {
    RunList runs = {mk_end_run(RunKind::ContourUnderlay, {{0, 1}, {3, 3}, c.end}),
                    mk_end_run(RunKind::Fill, {{0, 0}, {9, 9}})};
    orient_underlay_runs(runs, c.pinned);
    EXPECT_EQ(runs[0].points.front() == c.end, c.reversed) << c.name;
  }
}

TEST(OrientUnderlay, BlockOfOneKindWithItsLeadIn) {
  // Contour ring, then two tatami runs (the block), then the fill.
  RunList runs = {mk_end_run(RunKind::ContourUnderlay, {{0, 0}, {0, 10}}),
                  mk_end_run(RunKind::TatamiUnderlay, {{0, 10}, {5, 10}}),
                  mk_end_run(RunKind::TatamiUnderlay, {{5, 0}, {10, 0}}),
                  mk_end_run(RunKind::Fill, {{0, 10}, {10, 10}})};
  // current: |(10,0)-(0,10)| + |(0,10)-(0,10)| = 14.14; reversed: |(0,10)-(0,10)| + |(0,10)-(10,0)| = 14.14
  orient_underlay_runs(runs, false);
  EXPECT_EQ(runs[1].points.front(), Vec2(0, 10));  // equal: unchanged

  runs[3].points = {{10, 0}, {0, 0}};
  // current: 0 + 0; reversed: |(0,10)-(10,0)| + |(0,10)-(10,0)|.
  orient_underlay_runs(runs, false);
  EXPECT_EQ(runs[1].points.front(), Vec2(0, 10));

  runs[3].points = {{0, 11}, {9, 9}};
  // current: |(10,0)-(0,11)| + 0 = 14.87; reversed: |(0,10)-(0,11)| + 14.14 = 15.14: unchanged.
  orient_underlay_runs(runs, true);
  EXPECT_EQ(runs[1].points.front(), Vec2(0, 10));

  runs[0].points = {{0, 0}, {10, 0}};
  // Lead-in now ends at (10, 0): reversed = 1 + 0 beats current 14.87 + 14.14.
  orient_underlay_runs(runs, true);
  // Reversing a block swaps the order of its runs as well as the points in each. It happens here
  // although the start is pinned, because the contour, not the block, begins the list.
  const std::vector<Shape> expect = {{RunKind::ContourUnderlay, {0, 0}, {10, 0}},
                                     {RunKind::TatamiUnderlay, {10, 0}, {5, 0}},
                                     {RunKind::TatamiUnderlay, {5, 10}, {0, 10}},
                                     {RunKind::Fill, {0, 11}, {9, 9}}};
  EXPECT_EQ(shapes(runs), expect);
}

TEST(OrientUnderlay, NothingWithoutBothClasses) {
  RunList top_only = {mk_end_run(RunKind::Running, {{1, 0}, {0, 0}}), mk_end_run(RunKind::Running, {{5, 0}})};
  RunList before = top_only;
  // With only one of the two classes present there is no passage from underlay to top stitching to
  // shorten, so order and direction must both survive.
  orient_underlay_runs(top_only, false);
  EXPECT_EQ(top_only, before);
  RunList under_only = {mk_end_run(RunKind::ContourUnderlay, {{1, 0}, {0, 0}}),
                        mk_end_run(RunKind::TatamiUnderlay, {{5, 0}, {9, 0}})};
  before = under_only;
  orient_underlay_runs(under_only, false);
  EXPECT_EQ(under_only, before);
}

TEST(ApplyStartEnd, Table) {
  const auto running = [](float a, float b) { return mk_end_run(RunKind::Running, {{a, 0}, {b, 0}}); };
  struct Case {
    const char* name;
    RunList runs;
    std::optional<Vec2> start, end;
    std::vector<Shape> expect;
  };
  const RunKind R = RunKind::Running;
  // With an end point, the top run that has a point nearest to it is held back for last; the
  // others are chained from the cursor if there is one. In the three-run case from 11 to 0, run
  // 0-1 is held back, 11 to 10 comes first, then 6 to 5, then 1 to 0. For the end at 5.5 both ends
  // of run 5-6 are 0.5 mm away, so it stays forward. In the start-only case a chain from 5 would
  // take 1 next, at 4 mm, but the rest merely rotates.
  const std::vector<Case> cases = {
      {"start and end, one top run: only the pick from the start",
       {running(0, 10)}, Vec2{9, 0}, Vec2{10, 0}, {{R, {10, 0}, {0, 0}}}},
      {"end only, reversible run ends nearest the end",
       {running(0, 10)}, std::nullopt, Vec2{1, 0}, {{R, {10, 0}, {0, 0}}}},
      {"end only, a fill keeps its direction",
       {mk_end_run(RunKind::Fill, {{0, 0}, {10, 0}})}, std::nullopt, Vec2{1, 0},
       {{RunKind::Fill, {0, 0}, {10, 0}}}},
      {"end-aware run last, the others chained from the start",
       {running(0, 1), running(5, 6), running(10, 11)}, Vec2{11, 0}, Vec2{0, 0},
       {{R, {11, 0}, {10, 0}}, {R, {6, 0}, {5, 0}}, {R, {1, 0}, {0, 0}}}},
      {"end only: the others keep their order",
       {running(0, 1), running(5, 6), running(10, 11)}, std::nullopt, Vec2{5.5f, 0},
       {{R, {0, 0}, {1, 0}}, {R, {10, 0}, {11, 0}}, {R, {5, 0}, {6, 0}}}},
      {"start only: one pick, the rest rotate behind",
       {running(0, 1), running(5, 6), running(10, 11)}, Vec2{6, 0}, std::nullopt,
       {{R, {6, 0}, {5, 0}}, {R, {10, 0}, {11, 0}}, {R, {0, 0}, {1, 0}}}},
      {"a top run inside the underlay span moves with it",
       {mk_end_run(RunKind::ContourUnderlay, {{0, 0}, {1, 0}}), running(10, 11),
        mk_end_run(RunKind::TatamiUnderlay, {{20, 0}, {21, 0}})},
       Vec2{21, 0}, std::nullopt,
       {{RunKind::TatamiUnderlay, {21, 0}, {20, 0}}, {RunKind::ContourUnderlay, {0, 0}, {1, 0}},
        {R, {11, 0}, {10, 0}}}},
      {"without start the underlay leaves the cursor at its first run's end",
       {mk_end_run(RunKind::ContourUnderlay, {{0, 0}, {1, 0}}), running(5, 6), running(2, 3)},
       std::nullopt, Vec2{6, 0},
       {{RunKind::ContourUnderlay, {0, 0}, {1, 0}}, {R, {2, 0}, {3, 0}}, {R, {5, 0}, {6, 0}}}},
  };
  for (const Case& c : cases) {
    // The function edits its argument, so each case works on a copy and the table stays constant.
    // In the case with a top run inside the underlay span, that run ends up as 11 to 10 because
    // the cursor is at 20, the end of the first underlay run; from the contour's end at 1 it would
    // be entered at 10.
    RunList runs = c.runs;
    apply_start_end_points(runs, c.start, c.end);
    EXPECT_EQ(shapes(runs), c.expect) << c.name;
  }
}

TEST(ApplyStartEnd, EmptyAndPointlessRuns) {
  RunList none;
  apply_start_end_points(none, Vec2{0, 0}, Vec2{1, 1});
  EXPECT_TRUE(none.empty());
  RunList blank = {mk_end_run(RunKind::Running, {}), mk_end_run(RunKind::Fill, {})};
  const RunList before = blank;
  apply_start_end_points(blank, Vec2{0, 0}, Vec2{1, 1});
  EXPECT_EQ(blank, before);
  // NaN end distances are ignored in the comparison.
  RunList runs = {mk_end_run(RunKind::Running, {{NAN, 0}, {NAN, 0}}), mk_end_run(RunKind::Running, {{0, 0}, {2, 0}}),
                  mk_end_run(RunKind::Running, {{5, 0}, {6, 0}})};
  apply_start_end_points(runs, std::nullopt, Vec2{0, 0});
  EXPECT_EQ(runs.back().points.back(), Vec2(0, 0));
}

}  // namespace
