// Branch groups: the members' stitches joined by travel along running-type
// paths or by one jump, each member sewn from the end nearer the needle.

#include <gtest/gtest.h>

#include <cmath>

#include "algo/stitches/branch_group.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

using model_ops_test::line;
using model_ops_test::object;
using model_ops_test::poly;
using objects::StitchStyle;
using objects::Vec2;
using stitches::Stitch;

Stitch st(float x, float y, bool jump = false, bool travel = false) { return Stitch{x, y, jump, travel, false}; }

// A member along the straight path a -> b with stitches every `step` mm.
objects::DesignObject member(std::uint32_t id, Vec2 a, Vec2 b, StitchStyle style, float step = 1.0f) {
  auto o = object(id, {poly({a, b}, false)});
  o.stitch_style = style;
  const float len = distance(a, b);
  const int n = int(std::floor(len / step + 0.5f));
  for (int i = 0; i <= n; ++i) {
    const Vec2 p = a + (b - a) * (float(i) / float(n));
    o.stitches.push_back(st(p.x, p.y));
  }
  return o;
}

objects::BranchGroup group(std::vector<std::uint32_t> ids) {
  objects::BranchGroup g;
  g.member_ids = std::move(ids);
  g.stale = true;
  return g;
}

TEST(TravelAlongPath, StepsOfOneAndAHalfMillimetresThenTheEnd) {
  const std::vector<objects::CubicSegment> path{line({0, 0}, {10, 0})};
  struct Case {
    const char* what;
    float from, to;
    std::vector<float> want_x;
  } cases[] = {
      {"forwards 0 to 4", 0, 4, {0, 1.5f, 3, 4}},
      {"backwards 4 to 0", 4, 0, {4, 2.5f, 1, 0}},
      {"ends closer than 0.1 mm", 2, 2.05f, {}},
      {"ends beyond the path are clamped", -5, 12, {0, 1.5f, 3, 4.5f, 6, 7.5f, 9, 10}},
  };
  for (const auto& c : cases) {
    const auto got = stitches::travel_along_path(path, c.from, c.to);
    ASSERT_EQ(got.size(), c.want_x.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.want_x[i], 1e-3) << c.what << " #" << i;
      EXPECT_TRUE(got[i].travel && !got[i].jump) << c.what;
    }
  }
  EXPECT_TRUE(stitches::travel_along_path({}, 0, 4).empty());
}

TEST(ReversedMember, EachFlagMovesToTheStitchThatEndsTheSameMove) {
  // 0 -> 1 sewn, 1 -> 2 a jump, 2 -> 3 travel.
  const std::vector<Stitch> forward{st(0, 0), st(1, 0), st(2, 0, true), st(3, 0, false, true)};
  const auto back = stitches::reversed_member_stitches(forward);
  ASSERT_EQ(back.size(), 4u);
  // Reversed: 3 -> 2 travel, 2 -> 1 jump, 1 -> 0 sewn.
  const Stitch want[] = {st(3, 0), st(2, 0, false, true), st(1, 0, true), st(0, 0)};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(back[i], want[i]) << i;
}

struct GroupCase {
  const char* what;
  std::vector<objects::DesignObject> objects;
  std::optional<Vec2> entry;
  std::vector<std::uint32_t> ids;
  // Checks on the result.
  std::size_t want_size;
  std::size_t want_jumps;
  std::size_t want_travel;
};

TEST(BranchGroup, MembersJoinedByTravelOrAJump) {
  const StitchStyle running = StitchStyle::Running{};
  const StitchStyle zigzag = StitchStyle::Zigzag{};
  const StitchStyle fill = StitchStyle::Fill{};
  auto fill_member = [&](std::uint32_t id, Vec2 a, Vec2 b) { return member(id, a, b, fill); };
  const GroupCase cases[] = {
      {"no members: empty", {member(1, {0, 0}, {5, 0}, running)}, std::nullopt, {}, 0, 0, 0},
      {"missing and empty members are skipped",
       {member(1, {0, 0}, {5, 0}, running), object(2, {poly({{9, 9}, {10, 9}}, false)})},
       std::nullopt,
       {7, 2, 1},
       6,
       0,
       0},
      {"a member at the needle needs no travel",
       {member(1, {0, 0}, {5, 0}, running), member(2, {5, 0}, {5, 5}, running)},
       std::nullopt,
       {1, 2},
       12,
       0,
       0},
      {"a far fill member is reached by one jump",
       {member(1, {0, 0}, {5, 0}, running), fill_member(2, {20, 20}, {25, 20})},
       std::nullopt,
       {1, 2},
       13,
       1,
       0},
      {"a running member is reached along the paths",
       {member(1, {0, 0}, {10, 0}, running), member(2, {0, 3}, {10, 3}, running)},
       std::nullopt,
       {1, 2},
       23,
       0,
       1},
  };
  for (const auto& c : cases) {
    objects::ObjectList list = model_ops_test::list_of(c.objects);
    auto g = group(c.ids);
    g.entry_point = c.entry;
    stitches::rebuild_branch_group_stitches(list, g);
    EXPECT_FALSE(g.stale) << c.what;
    if (c.want_size) {
      EXPECT_EQ(g.combined_stitches.size(), c.want_size) << c.what;
    }
    std::size_t jumps = 0, travel = 0;
    for (const auto& s : g.combined_stitches) jumps += s.jump, travel += s.travel;
    EXPECT_EQ(jumps, c.want_jumps) << c.what;
    EXPECT_EQ(travel, c.want_travel) << c.what;
  }
}

TEST(BranchGroup, TravelRunsAlongThePreviousRunningPathAndTheNewMembersPath) {
  // Member 1 from (0,0) to (10,0); member 2 from (0,3) to (10,3): the needle
  // ends at (10,0); member 2's nearer end is (10,3), so it is sewn reversed.
  const StitchStyle running = StitchStyle::Running{};
  auto list = model_ops_test::list_of({member(1, {0, 0}, {10, 0}, running), member(2, {0, 3}, {10, 3}, running)});
  auto g = group({1, 2});
  stitches::rebuild_branch_group_stitches(list, g);
  const auto& out = g.combined_stitches;
  // The needle is at the end of path 1, already its nearest point to (10, 3):
  // no travel along path 1; then a plain stitch to path 2's nearest point (10, 3)
  // and no travel along it (already at its end).
  ASSERT_GT(out.size(), 11u);
  EXPECT_NEAR(out[11].x, 10.0f, 1e-4);
  EXPECT_NEAR(out[11].y, 3.0f, 1e-4);
  EXPECT_TRUE(out[11].travel && !out[11].jump);
  EXPECT_EQ(out[12], st(10, 3));  // member 2 reversed, from its far end
  EXPECT_EQ(out.back(), st(0, 3));
}

TEST(BranchGroup, TravelSkipsAPreviousZigzagButUsesTheNewZigzagPath) {
  // Needle at (10, 0) after member 1; member 2 runs from (4, 3) to (4, 13):
  // nearer end (4, 3), 6.7 mm away.
  for (bool first_is_zigzag : {false, true}) {
    const StitchStyle first_style = first_is_zigzag ? StitchStyle(StitchStyle::Zigzag{}) : StitchStyle::Running{};
    auto list = model_ops_test::list_of(
        {member(1, {0, 0}, {10, 0}, first_style), member(2, {4, 3}, {4, 13}, StitchStyle::Zigzag{})});
    auto g = group({1, 2});
    stitches::rebuild_branch_group_stitches(list, g);
    const auto& out = g.combined_stitches;
    ASSERT_GE(out.size(), 12u);
    // With a running first member the needle first travels back along it to
    // (4, 0), the point nearest member 2's entry.
    const Stitch& after = out[11];
    if (first_is_zigzag) {
      EXPECT_NEAR(after.x, 4.0f, 1e-4) << "straight to the new path";
      EXPECT_NEAR(after.y, 3.0f, 1e-4);
      EXPECT_TRUE(after.travel);
    } else {
      EXPECT_NEAR(after.x, 10.0f, 1e-3);
      EXPECT_TRUE(after.travel);
      bool reached = false;
      for (std::size_t i = 11; i < out.size(); ++i)
        if (out[i].travel && std::fabs(out[i].x - 4) < 1e-3 && std::fabs(out[i].y) < 1e-3) reached = true;
      EXPECT_TRUE(reached) << "travel along member 1 to (4, 0)";
    }
    for (const auto& s : out) EXPECT_FALSE(s.jump);
  }
}

TEST(BranchGroup, AReversedMemberKeepsItsJump) {
  auto a = member(1, {0, 0}, {5, 0}, StitchStyle::Fill{});
  auto b = member(2, {6, 10}, {6, 0}, StitchStyle::Fill{});  // ends next to a's end
  b.stitches[3].jump = true;  // the move 2 -> 3 is a jump
  auto list = model_ops_test::list_of({a, b});
  auto g = group({1, 2});
  stitches::rebuild_branch_group_stitches(list, g);
  const auto& out = g.combined_stitches;
  // b is sewn from (6, 0): its 11 stitches reversed follow a's 6 and a jump.
  ASSERT_EQ(out.size(), 6u + 1u + 11u);
  EXPECT_TRUE(out[6].jump);
  const auto* tail = &out[7];
  std::size_t jumps = 0;
  for (std::size_t i = 0; i < 11; ++i) jumps += tail[i].jump;
  EXPECT_EQ(jumps, 1u);
  // Forward b[2] -> b[3] was the jump; reversed, the stitch b[2] ends that move.
  EXPECT_TRUE(tail[10 - 2].jump);
  EXPECT_EQ(tail[10 - 2].y, b.stitches[2].y);
}

TEST(BranchGroup, StartsAtTheEntryPointOrTheFirstMembersPath) {
  const StitchStyle fill = StitchStyle::Fill{};
  auto list = model_ops_test::list_of({member(1, {0, 0}, {5, 0}, fill)});
  // Without an entry point the needle starts at (0, 0): forwards, no jump.
  auto g = group({1});
  stitches::rebuild_branch_group_stitches(list, g);
  EXPECT_EQ(g.combined_stitches.front(), st(0, 0));
  // An entry point near the far end: reversed, one jump to (5, 0).
  g.entry_point = Vec2{8, 0};
  stitches::rebuild_branch_group_stitches(list, g);
  EXPECT_EQ(g.combined_stitches.front(), st(5, 0, true));
  EXPECT_EQ(g.combined_stitches[1], st(5, 0));
}

}  // namespace
