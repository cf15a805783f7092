// Hoop assignment: the fit test at the edges, pins, overlapping hoops and
// multi-colour objects.
#include "files/multi_hoop/assign.h"

#include <gtest/gtest.h>

#include "support/export_fixtures.h"

namespace multi_hoop {
namespace {

using export_test::in_sewing_order;
using export_test::stitched;

// Width and height are full sizes around the centre, so a frame at x = 80 that is 100 wide reaches
// from 30 to 130.
hoop::HoopFrame frame(std::uint32_t id, float cx, float cy, float w, float h) {
  hoop::HoopFrame f;
  f.id = id;
  f.center_mm = {cx, cy};
  f.width_mm = w;
  f.height_mm = h;
  return f;
}

TEST(AssignToHoops, EdgeTolerance) {
  // A 100 x 100 hoop at the origin: its right edge is x = 50.
  const std::vector<hoop::HoopFrame> hoops = {frame(1, 0, 0, 100, 100)};
  struct Case {
    const char* name;
    float right;
    bool fits;
  };
  // The tolerance lies between 0.0005 and 0.01 mm. Comparisons with NaN are false, so the fit test
  // must be phrased so that a NaN coordinate counts as outside.
  const std::vector<Case> cases = {
      {"on the edge", 50.0f, true},
      {"0.0005 mm over", 50.0005f, true},
      {"0.01 mm over", 50.01f, false},
      {"not a number", NAN, false},
  };
  for (const Case& c : cases) {
    // The other coordinates are well inside the hoop, which leaves the right edge alone to decide.
    const auto d = in_sewing_order({stitched(1, "a", {}, {{0, 0}, {c.right, 10}})});
    const auto runs = io::collect_sewing_runs(d);
    const auto a = assign_to_hoops(runs, hoops);
    EXPECT_EQ(a.unassigned.empty(), c.fits) << c.name;
    // The entry is keyed by object id and exists even when nothing fits; its first member then is
    // false.
    EXPECT_EQ(a.fitting_hoop.at(1).first, c.fits) << c.name;
    EXPECT_EQ(a.hoop_runs[0].size(), c.fits ? 1u : 0u) << c.name;
  }
}

TEST(AssignToHoops, PinsAndOverlappingHoops) {
  // Hoops 10 and 20 overlap around x = 40; hoop 30 is far away.
  const std::vector<hoop::HoopFrame> hoops = {frame(10, 0, 0, 100, 100), frame(20, 80, 0, 100, 100),
                                              frame(30, 500, 0, 50, 50)};
  // A pin is a hoop id, while the expected hoop is an index into the list: pin 20 leads to index
  // 1.
  struct Case {
    const char* name;
    std::optional<std::uint32_t> pin;
    float x;
    std::optional<std::size_t> hoop;  // none: unassigned
  };
  // Each object reaches 5 mm to either side of x. At 40 it spans 35 to 45, inside both hoop 10
  // (-50 to 50) and hoop 20 (30 to 130); at 100 only hoop 20 holds it. A pin to an existing hoop
  // that is too far away leaves the object unassigned, but a pin to an unknown id is ignored.
  const std::vector<Case> cases = {
      {"both hold it: the earlier hoop", std::nullopt, 40, 0},
      {"pinned to the later hoop that holds it", 20, 40, 1},
      {"pinned to a hoop that does not hold it", 30, 40, std::nullopt},
      {"pinned to a hoop that no longer exists", 99, 40, 0},
      {"only the second holds it", std::nullopt, 100, 1},
      {"no hoop holds it", std::nullopt, 300, std::nullopt},
  };
  for (const Case& c : cases) {
    auto o = stitched(5, "a", {}, {{c.x - 5, 0}, {c.x + 5, 0}});
    o.hoop_id = c.pin;
    const auto d = in_sewing_order({o});
    const auto runs = io::collect_sewing_runs(d);
    const auto a = assign_to_hoops(runs, hoops);
    if (c.hoop) {
      EXPECT_EQ(a.assigned_hoop.at(5), *c.hoop) << c.name;
      EXPECT_EQ(a.hoop_runs[*c.hoop], (std::vector<std::size_t>{0})) << c.name;
    } else {
      // An object without a hoop is listed by id and has no entry in assigned_hoop, so look it up
      // with care.
      EXPECT_EQ(a.unassigned, (std::vector<std::uint32_t>{5})) << c.name;
      EXPECT_FALSE(a.assigned_hoop.contains(5)) << c.name;
    }
  }
}

TEST(AssignToHoops, MultiColourObjectIsPlacedAsAWhole) {
  // Its first block fits hoop 0 alone, the whole only hoop 1.
  auto o = stitched(3, "two colours", {}, {{0, 0}, {10, 0}, {60, 0}, {70, 0}});
  // The blocks take points 0 to 1 and 2 to 3. The whole spans x from 0 to 70: hoop 0 ends at 20,
  // while hoop 1 covers -5 to 75.
  o.color_blocks = {{std::nullopt, 0, 2, {1, 0, 0}}, {std::nullopt, 2, 2, {0, 1, 0}}};
  const auto d = in_sewing_order({stitched(1, "before", {}, {{0, 0}}), o});
  const std::vector<hoop::HoopFrame> hoops = {frame(1, 0, 0, 40, 40), frame(2, 35, 0, 80, 40)};
  const auto runs = io::collect_sewing_runs(d);
  // One run from the first object and one for each colour of the second, so runs 1 and 2 must land
  // together.
  ASSERT_EQ(runs.size(), 3u);
  const auto a = assign_to_hoops(runs, hoops);
  EXPECT_EQ(a.hoop_runs[0], (std::vector<std::size_t>{0}));
  EXPECT_EQ(a.hoop_runs[1], (std::vector<std::size_t>{1, 2}));
}

TEST(AssignToHoops, NoRunsNoEntries) {
  const std::vector<hoop::HoopFrame> hoops = {frame(1, 0, 0, 40, 40), frame(2, 35, 0, 80, 40)};
  const auto a = assign_to_hoops({}, hoops);
  // There is one list for each hoop even without runs, so indexing by hoop stays valid.
  EXPECT_EQ(a.hoop_runs, (std::vector<std::vector<std::size_t>>{{}, {}}));
  EXPECT_TRUE(a.unassigned.empty());
  EXPECT_TRUE(a.assigned_hoop.empty());
  EXPECT_TRUE(a.fitting_hoop.empty());
}

}  // namespace
}  // namespace multi_hoop
