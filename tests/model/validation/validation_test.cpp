/*
 * Checks the stitch and jump counts computed for a whole design and for its primary selected
 * object. Small builders make objects with known counts, each case changes a list and states the
 * expected totals, and one loop at the end compares them all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/objects/object_list.h"
#include "model/validation/validation.h"

using namespace objects;
using validation::ValidationResults;

namespace {

// n stitches of which the first `jumps` are jumps.
std::vector<stitches::Stitch> stitches_with(std::size_t n, std::size_t jumps) {
  std::vector<stitches::Stitch> out(n);
  // The second bound keeps the write inside the list when more jumps than stitches are asked for.
  for (std::size_t i = 0; i < jumps && i < n; ++i) out[i].jump = true;
  // Other flags do not make a stitch a jump.
  if (n > jumps) out[n - 1].travel = out[n - 1].stop = true;
  return out;
}

// The ids handed out are 0 and 1, which the selections and group members below rely on. The
// objects give 97 + 18 = 115 stitches and 3 + 2 = 5 jumps.
ObjectList two_objects() {
  ObjectList l;
  l.objects.push_back(new_object(l.take_id(), "a"));
  l.objects.push_back(new_object(l.take_id(), "b"));
  l.objects[0].stitches = stitches_with(100, 3);
  l.objects[1].stitches = stitches_with(20, 2);
  return l;
}

}  // namespace

TEST(Validation, Counts) {
  struct Case {
    const char* what;
    ObjectList list;
    // In order: stitches and jumps of the design, then stitches and jumps of the primary object.
    // Jumps are not included in the stitch counts.
    ValidationResults expected;
  };
  std::vector<Case> cases;
  cases.push_back({"empty design", ObjectList{}, {0, 0, 0, 0}});
  {
    ObjectList l;
    l.objects.push_back(new_object(l.take_id(), "a"));
    l.objects[0].stitches = stitches_with(100, 3);
    l.selected = {0};
    cases.push_back({"one object selected", l, {97, 3, 97, 3}});
  }
  {
    ObjectList l = two_objects();
    cases.push_back({"nothing selected", l, {115, 5, 0, 0}});
  }
  {
    ObjectList l = two_objects();
    l.selected = {42};
    cases.push_back({"selected id without object", l, {115, 5, 0, 0}});
  }
  {
    ObjectList l = two_objects();
    l.objects[1].visible = false;
    l.selected = {1, 0};
    cases.push_back({"hidden counts; first id is primary", l, {115, 5, 18, 2}});
  }
  {
    ObjectList l = two_objects();
    BranchGroup g;
    g.member_ids = {0, 1};
    g.combined_stitches = stitches_with(50, 1);
    l.branch_groups.push_back(g);
    l.selected = {1};
    // The group's 50 combined stitches, one a jump, give 49 and 1 in place of 115 and 5, while the
    // selected member still reports its own 18 and 2.
    cases.push_back({"group replaces members; primary by own list", l, {49, 1, 18, 2}});
  }
  {
    ObjectList l = two_objects();
    BranchGroup g;
    // The combined list stays empty, yet the members' own stitches are still left out, so the
    // design counts zero.
    g.member_ids = {0, 1};
    l.branch_groups.push_back(g);
    cases.push_back({"group without route adds nothing", l, {0, 0, 0, 0}});
  }
  {
    ObjectList l = two_objects();
    l.objects.push_back(new_object(l.take_id(), "c"));
    l.objects[2].stitches = stitches_with(10, 0);
    BranchGroup g;
    g.member_ids = {0, 2};
    g.combined_stitches = stitches_with(7, 2);
    l.branch_groups.push_back(g);
    // Object 1 is outside the group and adds 18 and 2; the group adds 7 - 2 = 5 stitches and 2
    // jumps.
    cases.push_back({"non-member still counted", l, {18 + 5, 2 + 2, 0, 0}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(validation::compute_results(c.list), c.expected);
  }
}
