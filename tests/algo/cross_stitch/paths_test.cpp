/*
 * Checks the needle paths for a set of cells, first against written-out results and then against
 * rules that must hold for random sets. Cells are (row, column), while paths use (x, y) on a
 * lattice twice as fine: cell (0, 0) has its centre at (1, 1) and its corners at 0 and 2. Kind 1
 * sews the four diagonal legs, 2 the four straight ones and 3 both. The random test builds the
 * expected legs with arm_offsets and counts the steps of the returned paths against them.
 */
#include "algo/cross_stitch/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cross_stitch {
namespace {

using Points = std::vector<LatticePoint>;

struct WorkedCase {
  const char* name;
  std::vector<Cell> cells;
  std::uint8_t kind;
  std::uint8_t passes;
  LatticePoint cursor;
  std::vector<Points> expected;
};

TEST(CrossStitchPaths, WorkedExamples) {
  // A thread can run unbroken over legs sewn once only if at most two points have an odd number of
  // legs. One cross in one pass has four such corners, so two legs are sewn twice and 4 legs take
  // 6 steps; with the plus added, 8 odd ends need 6 repeats, 14 steps. Two passes make the counts
  // even, so the path closes on its start.
  const WorkedCase cases[] = {
      {"nothing", {}, 1, 1, {1, 1}, {}},
      {"only cells outside the grid", {{2, 0}, {0, 2}}, 1, 1, {1, 1}, {}},
      {"one cross, one pass: the far corners stay odd",
       {{0, 0}},
       1,
       1,
       {1, 1},
       {{{0, 0}, {1, 1}, {2, 0}, {1, 1}, {0, 2}, {1, 1}, {2, 2}}}},
      {"one plus, one pass",
       {{0, 0}},
       2,
       1,
       {1, 1},
       {{{0, 1}, {1, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 1}, {2, 1}}}},
      {"one cross with plus: two corners paired as left-overs",
       {{0, 0}},
       3,
       1,
       {1, 1},
       {{{0, 0}, {1, 1}, {2, 1}, {1, 1}, {0, 1}, {1, 1}, {2, 0}, {1, 1}, {0, 2}, {1, 1}, {1, 0}, {1, 1}, {1, 2},
         {1, 1}, {2, 2}}}},
      {"one cross, two passes: starts and ends in the centre",
       {{0, 0}},
       1,
       2,
       {1, 1},
       {{{1, 1}, {0, 0}, {1, 1}, {2, 2}, {1, 1}, {2, 0}, {1, 1}, {0, 2}, {1, 1}}}},
      {"repeated cells are sewn once",
       {{0, 0}, {0, 0}, {0, 0}},
       2,
       1,
       {1, 1},
       {{{0, 1}, {1, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 1}, {2, 1}}}},
      {"passes 0 counts as one",
       {{0, 0}},
       2,
       0,
       {1, 1},
       {{{0, 1}, {1, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 1}, {2, 1}}}},
  };
  for (const WorkedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cross_stitch_paths(c.cells, 2, 2, c.kind, c.passes, c.cursor.x, c.cursor.y), c.expected);
  }
}

// Two cells touching only at a corner share a vertex for the kinds with
// diagonals; the plus has no common leg there.
TEST(CrossStitchPaths, CornerNeighboursArePiecesByKind) {
  const std::vector<Cell> cells{{0, 0}, {1, 1}};
  EXPECT_EQ(cross_stitch_paths(cells, 2, 2, 1, 2, 0, 0).size(), 1u);
  EXPECT_EQ(cross_stitch_paths(cells, 2, 2, 3, 2, 0, 0).size(), 1u);
  EXPECT_EQ(cross_stitch_paths(cells, 2, 2, 2, 2, 0, 0).size(), 2u);
}

// A piece with two odd vertices is traced from the one nearer the cursor.
TEST(CrossStitchPaths, TwoOddEndsStartNearerTheCursor) {
  // From the cursor (3, 3) the squared distance is 2 to (2, 2) and 18 to (0, 0), so the path
  // starts at (2, 2).
  const auto near_far_corner = cross_stitch_paths({{0, 0}}, 1, 1, 1, 1, 3, 3);
  ASSERT_EQ(near_far_corner.size(), 1u);
  EXPECT_EQ(near_far_corner[0].front(), (LatticePoint{2, 2}));
  EXPECT_EQ(near_far_corner[0].back(), (LatticePoint{0, 0}));
}

// Arms of a kind as lattice offsets from the centre.
std::vector<std::pair<int, int>> arm_offsets(std::uint8_t kind) {
  const std::vector<std::pair<int, int>> cross{{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
  const std::vector<std::pair<int, int>> plus{{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  if (kind == 1) return cross;
  if (kind == 2) return plus;
  auto both = cross;
  both.insert(both.end(), plus.begin(), plus.end());
  return both;
}

using Leg = std::pair<std::pair<int, int>, std::pair<int, int>>;  // (centre, end)

// Random cell sets: every step of every path is one leg of a cell of the
// set, every leg is sewn at least `passes` times (exactly with an even
// count), and a second run gives the same paths.
TEST(CrossStitchPaths, RandomCellSetsSewEveryLegEnoughTimes) {
  std::mt19937 rng(20261217);
  for (int round = 0; round < 60; ++round) {
    const std::uint64_t w = 1 + rng() % 9, h = 1 + rng() % 9;
    const std::uint8_t kind = static_cast<std::uint8_t>(1 + rng() % 3);
    const std::uint8_t passes = static_cast<std::uint8_t>(1 + rng() % 4);
    std::vector<Cell> cells;
    const std::size_t n = rng() % (w * h + 3);
    // Row h and column w are one past the grid, and the same cell can be drawn twice, so the sets
    // also hold cells that must add no legs.
    for (std::size_t i = 0; i < n; ++i) cells.emplace_back(rng() % (h + 1), rng() % (w + 1));
    const std::int32_t cx = static_cast<std::int32_t>(rng() % (2 * w + 1));
    const std::int32_t cy = static_cast<std::int32_t>(rng() % (2 * h + 1));
    SCOPED_TRACE("round " + std::to_string(round) + " kind " + std::to_string(kind) + " passes " +
                 std::to_string(passes));

    std::map<Leg, int> sewn;
    for (const auto& [r, c] : std::set<Cell>(cells.begin(), cells.end())) {
      if (r >= h || c >= w) continue;
      const std::pair<int, int> centre{static_cast<int>(2 * c + 1), static_cast<int>(2 * r + 1)};
      // Starting each leg at 0 makes the map both the list of allowed legs and the check that none
      // was left out.
      for (const auto& [dx, dy] : arm_offsets(kind)) sewn[{centre, {centre.first + dx, centre.second + dy}}] = 0;
    }
    const auto paths = cross_stitch_paths(cells, w, h, kind, passes, cx, cy);
    EXPECT_EQ(paths.empty(), sewn.empty());
    for (const auto& path : paths) {
      ASSERT_GE(path.size(), 2u);
      for (std::size_t i = 1; i < path.size(); ++i) {
        const std::pair<int, int> a{path[i - 1].x, path[i - 1].y}, b{path[i].x, path[i].y};
        // The centre is the end with odd coordinates.
        const bool a_centre = a.first % 2 == 1 && a.second % 2 == 1;
        // Puts the centre first so that a leg sewn inwards and outwards counts on the same key.
        const Leg leg = a_centre ? Leg{a, b} : Leg{b, a};
        auto it = sewn.find(leg);
        // Has to stop the test on failure, as the next line writes through the iterator.
        ASSERT_NE(it, sewn.end()) << "a step that is no leg of the set";
        ++it->second;
      }
    }
    for (const auto& [leg, count] : sewn) {
      // With odd passes some legs are repeated to join odd ends, so a count may be higher; even
      // passes leave no odd ends and need no repeats.
      if (passes % 2 == 0)
        EXPECT_EQ(count, passes);
      else
        EXPECT_GE(count, passes);
    }
    EXPECT_EQ(cross_stitch_paths(cells, w, h, kind, passes, cx, cy), paths);
  }
}

}  // namespace
}  // namespace cross_stitch
