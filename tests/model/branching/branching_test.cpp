/*
 * Checks how objects are joined into branch groups and released again. branch_blocker says why a
 * selection cannot be branched; branch_selected orders the ids by a nearest-first walk over their
 * stitch ends and records the group; find_selected_branch_group looks a group up from the
 * selection; unbranch_group removes it. They all work on one ObjectList, whose selection,
 * branch_groups, next_id and stale and changed flags carry the state from one call to the next.
 */
#include <gtest/gtest.h>

#include "model/branching/branching.h"
#include "support/model_fixtures.h"
#include "model/objects/object_list.h"

namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::square;
using objects::DesignObject;
using objects::ObjectList;

// An object sewn from `a` to `b` (two stitches).
DesignObject sewn(std::uint32_t id, objects::Vec2 a, objects::Vec2 b) {
  DesignObject o = object(id, {square(a.x, a.y, 1)});
  o.stitches = {{a.x, a.y}, {b.x, b.y}};
  return o;
}

// Returns the member order of the newest group, which is the last in the list. The call must
// therefore have added a group, since back() needs a non-empty vector.
std::vector<std::uint32_t> branch(ObjectList& l, std::vector<std::uint32_t> ids) {
  branching::branch_selected(l, ids);
  return l.branch_groups.back().member_ids;
}

TEST(BranchBlocker, ReasonsInOrder) {
  objects::style::Fill gradient_fill;
  gradient_fill.gradient = objects::FillGradient{};
  gradient_fill.gradient->stops.resize(2);
  objects::style::Fill one_stop = gradient_fill;
  one_stop.gradient->stops.resize(1);
  DesignObject red = object(1, {});
  red.thread_color = {200, 0, 0};
  DesignObject red2 = object(2, {});
  red2.thread_color = {200, 0, 0};
  red2.thread_color_source = objects::ColorSource{5, "Red", "P"};
  DesignObject blue = object(3, {});
  blue.thread_color = {0, 0, 200};
  DesignObject red_gradient = red;
  red_gradient.id = 4;
  red_gradient.stitch_style = gradient_fill;
  DesignObject red_one_stop = red;
  red_one_stop.id = 5;
  red_one_stop.stitch_style = one_stop;
  DesignObject blue_gradient = blue;
  blue_gradient.id = 6;
  blue_gradient.stitch_style = gradient_fill;

  struct Case {
    const char* name;
    std::vector<std::uint32_t> selected;
    std::optional<std::string_view> reason;
  };
  // Only distinct ids that name an object count towards the two, so {1, 99} and {1, 1} are both
  // too few. Objects 1 and 6 differ in colour and 6 also has a two-stop gradient, yet one reason
  // is returned: the first that applies. No reason means branching is allowed.
  const Case cases[] = {
      {"nothing", {}, "Select at least 2 objects to branch"},
      {"one object", {1}, "Select at least 2 objects to branch"},
      {"one real of two ids", {1, 99}, "Select at least 2 objects to branch"},
      {"one object named twice", {1, 1}, "Select at least 2 objects to branch"},
      {"two objects, one named twice", {1, 2, 1}, std::nullopt},
      {"same colour, other source", {1, 2}, std::nullopt},
      {"different colour", {1, 3}, "All objects must share the same thread color to branch"},
      {"colour checked before gradient", {1, 6}, "All objects must share the same thread color to branch"},
      {"gradient of two stops", {1, 4}, "A gradient fill sews several threads and cannot be branched"},
      {"gradient of one stop", {5, 1}, std::nullopt},
  };
  ObjectList l = list_of({red, red2, blue, red_gradient, red_one_stop, blue_gradient});
  for (const Case& c : cases) {
    l.selected = c.selected;
    EXPECT_EQ(branching::branch_blocker(l), c.reason) << c.name;
  }
}

TEST(BranchSelected, FirstObjectFirstWhenItsStartIsItsFirstStitch) {
  ObjectList l = list_of({sewn(1, {0, 0}, {0, 10}), sewn(2, {100, 0}, {90, 0}), sewn(3, {1, 10}, {50, 0})});
  // Walk from (0,0): 1 (dist 0) → exit (0,10); 3 start (1,10) → exit (50,0);
  // 2 end (90,0) nearer than its start → entered at its end.
  EXPECT_EQ(branch(l, {1, 2, 3}), (std::vector<std::uint32_t>{1, 3, 2}));
}

TEST(BranchSelected, EnteredAtItsEndContinuesFromItsFirstStitch) {
  // P starts at (0,0); object 2 ends at (1,0) (near) and starts at (50,0):
  // entered at its end, the walk continues from (50,0), where object 3 waits.
  DesignObject first = object(1, {square(0, 0, 1)});  // no stitches: P = its first node, no start/end
  // From (50,0) object 3 starts 2 away, so it comes next. Had the walk gone on from (1,0), object
  // 4 at (3,0) would have been nearer. Object 1 comes first in the ids and sets the starting
  // point, but having no stitches it is placed last.
  ObjectList l = list_of({first, sewn(2, {50, 0}, {1, 0}), sewn(3, {52, 0}, {80, 0}), sewn(4, {3, 0}, {4, 0})});
  EXPECT_EQ(branch(l, {1, 2, 3, 4}), (std::vector<std::uint32_t>{2, 3, 4, 1}));
}

TEST(BranchSelected, TiesGoToTheEarliestAndUnsewnObjectsComeLast) {
  DesignObject guide = object(5, {square(0, 0, 1)});
  guide.stitch_style = objects::StitchStyle::Guide{};
  // Ties follow the order of the ids argument, not of the list: 4 is named before 2 and 3, so it
  // wins at distance 5. The walk leaves 4 at (9,9), where 2 and 3 both end, and 2 is named first.
  // Guide 5 and the unknown id 77 have no stitches to walk to and keep their given order at the
  // end.
  ObjectList l = list_of({sewn(1, {0, 0}, {0, 0}), sewn(2, {5, 0}, {9, 9}), sewn(3, {-5, 0}, {9, 9}),
                          sewn(4, {0, 5}, {9, 9}), guide});
  // After 1, P = (0,0): 2, 3 and 4 all 5 away → 2 first (earliest in ids).
  EXPECT_EQ(branch(l, {1, 5, 4, 2, 3, 77}), (std::vector<std::uint32_t>{1, 4, 2, 3, 5, 77}));
}

TEST(BranchSelected, RunsGiveStartAndEnd) {
  DesignObject a = sewn(1, {0, 0}, {0, 0});
  DesignObject b = object(2, {});
  b.runs = {stitches::Run{}};
  b.runs[0].points = {{30, 0}, {2, 0}};  // end near (0,0) through its runs
  b.stitches = {{30, 0}, {2, 0}};
  DesignObject c = sewn(3, {10, 0}, {12, 0});
  // From (0,0) object 3 starts 10 away, but object 2 ends only 2 away and is taken first, although
  // the ids name 3 before it.
  ObjectList l = list_of({a, b, c});
  EXPECT_EQ(branch(l, {1, 3, 2}), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(BranchSelected, GroupRecordNameAndFlags) {
  ObjectList l = list_of({sewn(1, {0, 0}, {1, 0}), sewn(2, {2, 0}, {3, 0}), sewn(3, {4, 0}, {5, 0}),
                          sewn(4, {6, 0}, {7, 0})});
  // The group takes its id from the same counter as the objects, so it gets 10 and the counter
  // moves to 11.
  l.next_id = 10;
  l.selected = {2, 1};
  branching::branch_selected(l, {2, 1});
  ASSERT_EQ(l.branch_groups.size(), 1u);
  const objects::BranchGroup& g = l.branch_groups[0];
  EXPECT_EQ(g.name, "Branch 1");
  EXPECT_EQ(g.id, 10u);
  EXPECT_EQ(l.next_id, 11u);
  EXPECT_FALSE(g.entry_point.has_value());
  EXPECT_FALSE(g.exit_point.has_value());
  EXPECT_FALSE(g.expanded);
  EXPECT_TRUE(g.stale);
  EXPECT_TRUE(g.combined_stitches.empty());
  EXPECT_TRUE(l.objects[0].stale);
  EXPECT_TRUE(l.objects[1].stale);
  EXPECT_FALSE(l.objects[2].stale);
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{2}));
  EXPECT_TRUE(l.changed);
  // Objects keep their places.
  EXPECT_EQ(l.objects[0].id, 1u);

  branching::branch_selected(l, {3, 4});
  EXPECT_EQ(l.branch_groups[1].name, "Branch 2");
  // One group remains after this, so the next is numbered 1 + 1 and two groups are called "Branch
  // 2". Names are labels and cannot identify a group.
  branching::unbranch_group(l, 0);
  branching::branch_selected(l, {1, 2});
  EXPECT_EQ(l.branch_groups.back().name, "Branch 2");  // counts groups, not ids
}

TEST(BranchSelected, ObjectsLeaveTheirOldGroup) {
  ObjectList l = list_of({sewn(1, {0, 0}, {1, 0}), sewn(2, {2, 0}, {3, 0}), sewn(3, {4, 0}, {5, 0}),
                          sewn(4, {6, 0}, {7, 0}), sewn(5, {8, 0}, {9, 0})});
  l.next_id = 20;
  branching::branch_selected(l, {1, 2, 3});
  branching::branch_selected(l, {4, 5});
  // Cleared so that a set flag afterwards can only come from losing a member. Old memberships are
  // removed before the new group is named: with {4, 5} gone one group is left, and the new one
  // becomes "Branch 2".
  for (auto& g : l.branch_groups) g.stale = false;
  // Object 3 moves to a new group with 4: the first group keeps 1 and 2, the
  // second (4, 5) keeps only 5 and goes.
  branching::branch_selected(l, {3, 4});
  ASSERT_EQ(l.branch_groups.size(), 2u);
  EXPECT_EQ(l.branch_groups[0].member_ids, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(l.branch_groups[0].stale);
  EXPECT_EQ(l.branch_groups[1].member_ids, (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(l.branch_groups[1].name, "Branch 2");
  // Every object is in at most one group.
  for (std::uint32_t id = 1; id <= 5; ++id) {
    int count = 0;
    for (const auto& g : l.branch_groups)
      count += int(std::count(g.member_ids.begin(), g.member_ids.end(), id));
    EXPECT_LE(count, 1) << id;
  }
}

TEST(BranchSelected, RepeatedIdsAreSewnOnce) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> members;
  };
  const Case cases[] = {
      {"first id repeated", {1, 2, 1}, {1, 2}},
      {"later id repeated", {2, 3, 3, 1}, {2, 3, 1}},
      {"missing id repeated", {1, 99, 2, 99}, {1, 2, 99}},
  };
  // A fresh list for each case, because a group left by one case would lose members to the next.
  for (const Case& c : cases) {
    ObjectList l = list_of({sewn(1, {0, 0}, {1, 0}), sewn(2, {2, 0}, {3, 0}), sewn(3, {4, 0}, {5, 0})});
    EXPECT_EQ(branch(l, c.ids), c.members) << c.name;
  }
}

TEST(FindSelectedBranchGroup, Cases) {
  ObjectList l = list_of({sewn(1, {0, 0}, {1, 0}), sewn(2, {2, 0}, {3, 0}), sewn(3, {4, 0}, {5, 0})});
  objects::BranchGroup a, b;
  a.member_ids = {7, 2};
  b.member_ids = {2, 3};
  l.branch_groups = {a, b};
  struct Case {
    std::vector<std::uint32_t> selected;
    std::optional<std::size_t> group;
  };
  // The first selected id decides: {3, 2} finds group 1 through object 3, though 2 is also in
  // group 0. For an id in several groups the earliest group wins. Id 7 is a member of group 0 but
  // names no object, so it finds nothing.
  const Case cases[] = {{{}, std::nullopt}, {{2}, 0}, {{3, 2}, 1}, {{1}, std::nullopt}, {{7}, std::nullopt}};
  for (const Case& c : cases) {
    l.selected = c.selected;
    EXPECT_EQ(branching::find_selected_branch_group(l), c.group);
  }
  ObjectList empty = list_of({});
  empty.selected = {2};
  empty.branch_groups = {b};
  EXPECT_FALSE(branching::find_selected_branch_group(empty).has_value());
}

TEST(UnbranchGroup, DissolvesAndSelectsTheFirstMember) {
  ObjectList l = list_of({sewn(1, {0, 0}, {1, 0}), sewn(2, {2, 0}, {3, 0})}, {1});
  objects::BranchGroup a, b;
  a.member_ids = {2, 9, 1};
  a.name = "A";
  b.name = "B";
  l.branch_groups = {a, b};
  const ObjectList before = l;
  branching::unbranch_group(l, 2);
  EXPECT_EQ(l, before);  // past the end: not even `changed`
  // Member 9 names no object and is passed over. The selection moves from 1 to 2, the first member
  // in group order.
  branching::unbranch_group(l, 0);
  ASSERT_EQ(l.branch_groups.size(), 1u);
  EXPECT_EQ(l.branch_groups[0].name, "B");
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{2}));
  EXPECT_TRUE(l.objects[0].stale);
  EXPECT_TRUE(l.objects[1].stale);
  EXPECT_TRUE(l.changed);
  l.changed = false;
  branching::unbranch_group(l, 0);  // a group without members
  EXPECT_TRUE(l.branch_groups.empty());
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{2}));
  EXPECT_TRUE(l.changed);
}

}  // namespace
