// The sewing order: back to front, hidden objects and stops, colour blocks,
// branch groups.
#include "files/io/sewing_runs.h"

#include <gtest/gtest.h>

#include "support/export_fixtures.h"

namespace io {
namespace {

using export_test::in_sewing_order;
using export_test::stitched;
using export_test::stop_object;
using stitches::Stitch;

// Gives a path whose length is the point: its stitches stand at x = 0, 1, 2 and so on, so n alone
// tells one object's run from another's in the tables below. With n = 0 the path is empty.
std::vector<Stitch> n_stitches(std::size_t n, float y = 0) {
  std::vector<Stitch> s;
  for (std::size_t i = 0; i < n; ++i) s.push_back({static_cast<float>(i), y});
  return s;
}

// Takes the object by value, so a case table can wrap a freshly built one and the caller's copy
// stays visible.
objects::DesignObject hidden(objects::DesignObject o) {
  o.visible = false;
  return o;
}

// (object id, stitch count, stop_after) per run.
using Summary = std::vector<std::tuple<std::uint32_t, std::size_t, bool>>;

// Keeps only what the order tests compare. Thread colour, name and the stitches themselves are
// dropped, so a test that depends on them has to look at the runs directly.
Summary summary(const std::vector<SewingRun>& runs) {
  Summary s;
  for (const SewingRun& r : runs) s.emplace_back(r.object_id, r.stitches.size(), r.stop_after);
  return s;
}

TEST(CollectSewingRuns, OrderStopsAndHiddenObjects) {
  const objects::Rgb c{1, 2, 3};
  struct Case {
    const char* name;
    // Listed first sewn first; in_sewing_order turns this into a design, whose object list is sewn
    // from its back.
    std::vector<objects::DesignObject> sewn_order;
    // One entry for each run. A stop object has no entry of its own: it shows only as true on the
    // run before it.
    Summary expected;
  };
  const std::vector<Case> cases = {
      {"empty design", {}, {}},
      {"objects without stitches", {stitched(1, "a", c, {}), stitched(2, "b", c, {})}, {}},
      {"sewn from the back of the list", {stitched(1, "a", c, n_stitches(2)), stitched(2, "b", c, n_stitches(3))},
       {{1, 2, false}, {2, 3, false}}},
      {"stop before any run does nothing", {stop_object(9), stitched(1, "a", c, n_stitches(2))}, {{1, 2, false}}},
      {"two stops mark one run once",
       {stitched(1, "a", c, n_stitches(2)), stop_object(8), stop_object(9), stitched(2, "b", c, n_stitches(2))},
       {{1, 2, true}, {2, 2, false}}},
      {"a hidden stop does nothing",
       {stitched(1, "a", c, n_stitches(2)), hidden(stop_object(9)), stitched(2, "b", c, n_stitches(2))},
       {{1, 2, false}, {2, 2, false}}},
      {"a stop after a hidden object marks the nearest earlier run",
       {stitched(1, "a", c, n_stitches(2)), hidden(stitched(2, "b", c, n_stitches(2))), stop_object(9)},
       {{1, 2, true}}},
  };
  // The design is a temporary, but it lives until the full expression ends, so the stitches the
  // runs point into still exist while summary counts them.
  for (const Case& k : cases)
    EXPECT_EQ(summary(collect_sewing_runs(in_sewing_order(k.sewn_order))), k.expected) << k.name;
}

TEST(CollectSewingRuns, ColourBlocksBecomeAdjacentRuns) {
  auto o = stitched(7, "rose", {1, 1, 1}, n_stitches(250));
  // Start and count are measured in the object's 250 stitches. The last block would end at 290, so
  // it keeps 250 - 240 = 10. It also overlaps the second block, so the runs total 260 stitches:
  // blocks are taken as they stand, not merged.
  o.color_blocks = {{std::nullopt, 0, 100, {10, 0, 0}},
                    {objects::ColorSource{4, "Moss", "Pal"}, 100, 150, {0, 10, 0}},
                    {std::nullopt, 250, 5, {0, 0, 10}},   // starts at the end: no run
                    {std::nullopt, 240, 50, {5, 5, 5}}};  // reaches past the end: cut
  // Needs a name of its own, because the runs refer to its stitches and are read in several
  // statements below.
  const auto design = in_sewing_order({o});
  const auto runs = collect_sewing_runs(design);
  EXPECT_EQ(summary(runs), (Summary{{7, 100, false}, {7, 150, false}, {7, 10, false}}));
  // The block's colour replaces the object's own {1, 1, 1}, while the name still comes from the
  // object.
  EXPECT_EQ(runs[1].thread_color, (objects::Rgb{0, 10, 0}));
  EXPECT_EQ(runs[1].thread_color_source->name, "Moss");
  EXPECT_EQ(runs[1].name, "rose");
  EXPECT_EQ(runs[1].stitches.data(), design.objects[0].stitches.data() + 100);  // a view, no copy
}

TEST(CollectSewingRuns, BranchGroupIsSewnOnceAtItsAnchor) {
  const objects::Rgb c{1, 2, 3};
  // Builds a new design on each call, so no case sees the changes another one made.
  auto make = [&](bool anchor_hidden, bool anchor_stop, bool group_empty, bool missing_member) {
    // Sewing order: 1, 2 (member), 3, 4 (member). The anchor is 2: it stands
    // furthest back of the members. Member 4 is the first listed.
    auto m2 = stitched(2, "two", {9, 9, 9}, n_stitches(2));
    if (anchor_hidden) m2.visible = false;
    // Only the style changes; the object keeps its two stitches, and the expected runs show that
    // they are not sewn.
    if (anchor_stop) m2.stitch_style = objects::StitchStyle::Stop{};
    auto d = in_sewing_order({stitched(1, "one", c, n_stitches(1)), m2, stitched(3, "three", c, n_stitches(3)),
                              stitched(4, "four", {4, 4, 4}, n_stitches(4))});
    objects::BranchGroup g;
    // The order matters: the first id, 4, gives the run its id, name and colour, while the place
    // in the sewing order comes from 2.
    g.member_ids = {4, 2};
    // Added last, so 4 remains the first member and the expected id stays the same.
    if (missing_member) g.member_ids.push_back(77);
    if (!group_empty) g.combined_stitches = n_stitches(6);
    d.branch_groups.push_back(g);
    return d;
  };
  struct Case {
    const char* name;
    bool anchor_hidden, anchor_stop, group_empty, missing_member;
    Summary expected;
  };
  const std::vector<Case> cases = {
      {"sewn at the anchor with the first member's name", false, false, false, false,
       {{1, 1, false}, {4, 6, false}, {3, 3, false}}},
      {"empty group sews nothing", false, false, true, false, {{1, 1, false}, {3, 3, false}}},
      {"hidden anchor sews nothing", true, false, false, false, {{1, 1, false}, {3, 3, false}}},
      {"stop anchor only marks the run before", false, true, false, false, {{1, 1, true}, {3, 3, false}}},
      // A member id that matches no object stands at index 0 (the front), so
      // it never wins the anchor from a member further back.
      {"missing member", false, false, false, true, {{1, 1, false}, {4, 6, false}, {3, 3, false}}},
  };
  for (const Case& k : cases) {
    const auto d = make(k.anchor_hidden, k.anchor_stop, k.group_empty, k.missing_member);
    const auto runs = collect_sewing_runs(d);
    EXPECT_EQ(summary(runs), k.expected) << k.name;
    // Cases in which the group sews nothing have no run with id 4 and pass through here; their
    // summary has already covered them.
    for (const SewingRun& r : runs)
      if (r.object_id == 4) {
        // The anchor's colour is {9, 9, 9}, so this tells the first listed member from the anchor.
        EXPECT_EQ(r.thread_color, (objects::Rgb{4, 4, 4})) << k.name;
        EXPECT_EQ(r.name, "four") << k.name;
      }
  }
}

}  // namespace
}  // namespace io
