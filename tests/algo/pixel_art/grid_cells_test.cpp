/*
 * Checks the geometry below the pixel art and QR generators: the order in which satin cells are
 * sewn, the stitch points inside one satin cell, and the conversion of cross or plus cells into
 * one manual object. The first two are tables that compare whole results, since the order of the
 * points matters as much as their positions. The conversion works on a lattice with two steps per
 * cell and takes a cursor by reference: paths start near it, and it is left where the last one
 * ends.
 */
#include "algo/pixel_art/grid_cells.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pixel_art {
namespace {

using objects::Vec2;

// A cell is written as row, then column, while the grid size is given as width, then height.
struct OrderCase {
  const char* name;
  std::vector<Cell> cells;
  std::uint64_t width, height;
  std::vector<Cell> expected;
};

TEST(SatinCellOrder, Table) {
  // Two rules work together. The spiral ranks separate regions, while cells within a region follow
  // alternating rows; that is why the full grid starts at the corner {0, 0} and not in the middle.
  const OrderCase cases[] = {
      {"a single cell comes back as given", {{5, 7}}, 3, 3, {{5, 7}}},
      {"the same cell twice comes back as given", {{1, 1}, {1, 1}}, 3, 3, {{1, 1}, {1, 1}}},
      {"a full 3 x 3 grid: rows in turn, the middle one reversed",
       {{2, 2}, {0, 0}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 2}, {2, 1}, {1, 2}},
       3,
       3,
       {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
      {"cells touching at a corner are one region", {{2, 0}, {1, 1}}, 3, 3, {{1, 1}, {2, 0}}},
      {"separate cells: the one the spiral meets first comes first", {{0, 0}, {1, 2}}, 3, 3, {{1, 2}, {0, 0}}},
      {"an even grid's spiral starts at the lower middle", {{3, 3}, {1, 1}}, 4, 4, {{1, 1}, {3, 3}}},
      {"cells outside the grid are left out", {{0, 0}, {0, 5}, {1, 1}}, 3, 3, {{0, 0}, {1, 1}}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(satin_cell_order(c.cells, c.width, c.height), c.expected);
  }
}

struct RowsCase {
  const char* name;
  float cell, spacing;
  std::uint8_t vertical;
  float pull;
  std::optional<Vec2> previous;
  std::vector<Vec2> expected;
};

TEST(CellSatinRows, Table) {
  // 0.25 has an exact binary form, so sums such as 1 + p are not rounded and the points can be
  // compared for equality.
  const float p = 0.25f;
  // A 2 mm cell with 1 mm spacing has 2 / 1 = 2 steps and so three rows, at -1, 0 and 1. With 1.5
  // mm, 2 / 1.5 = 1.33 gives one step and two rows. Pull lengthens each stitch at both ends, from
  // 1 to 1.25, but does not move the rows.
  const RowsCase cases[] = {
      {"vertical, no previous point",
       2.0f,
       1.0f,
       1,
       p,
       std::nullopt,
       {{-1, -1 - p}, {-1, 1 + p}, {0, 1 + p}, {0, -1 - p}, {1, -1 - p}, {1, 1 + p}}},
      {"horizontal, no previous point",
       2.0f,
       1.0f,
       0,
       p,
       std::nullopt,
       {{-1 - p, -1}, {1 + p, -1}, {1 + p, 0}, {-1 - p, 0}, {-1 - p, 1}, {1 + p, 1}}},
      {"spacing above two thirds of the cell: one row on each edge",
       2.0f,
       1.5f,
       1,
       0.0f,
       std::nullopt,
       {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}},
      {"a previous point at the centre takes the first corner",
       2.0f,
       1.0f,
       1,
       0.0f,
       Vec2{0, 0},
       {{-1, -1}, {-1, 1}, {0, 1}, {0, -1}, {1, -1}, {1, 1}}},
      {"a previous point past the high corner runs the rows back from there",
       2.0f,
       1.0f,
       1,
       0.0f,
       Vec2{1.1f, 1.1f},
       {{1, 1}, {1, -1}, {0, -1}, {0, 1}, {-1, 1}, {-1, -1}}},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cell_satin_rows(0.0f, 0.0f, c.cell, c.spacing, c.vertical, c.pull, c.previous), c.expected);
  }
}

// One plus cell: six legs of half a cell each, split into stitches of at
// most 6 mm.
TEST(GridPathsToObject, LegsAreSplitIntoStitchesOfAtMostSixMillimetres) {
  struct Case {
    float cell;
    std::size_t stitches_per_leg;
  };
  // Half a cell is 6, 6.01 and 13 mm. Exactly 6 still fits in one stitch, 6.01 needs two, and 13
  // needs three.
  for (const Case c : {Case{12.0f, 1}, Case{12.02f, 2}, Case{26.0f, 3}}) {
    SCOPED_TRACE(c.cell);
    cross_stitch::LatticePoint cursor{1, 1};
    const auto o = grid_paths_to_object(7, "Plus", {1, 2, 3}, {{0, 0}}, 1, 1, CellStitch::Plus, 1, c.cell, 0.0f,
                                        0.0f, cursor);
    ASSERT_TRUE(o.has_value());
    // The extra point is the opening jump, so the totals are 7, 13 and 19.
    EXPECT_EQ(o->manual_points.size(), 1 + 6 * c.stitches_per_leg);
  }
}

TEST(GridPathsToObject, MakesAManualObjectWhosePathsStartWithJumps) {
  // Two cells with a gap between them: two pieces, each a path.
  cross_stitch::LatticePoint cursor{0, 0};
  const auto o = grid_paths_to_object(42, "QR foreground", {10, 20, 30}, {{0, 0}, {0, 2}}, 3, 1, CellStitch::Cross, 2,
                                      2.0f, -3.0f, 1.0f, cursor);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->id, 42u);
  EXPECT_EQ(o->name, "QR foreground");
  EXPECT_TRUE(o->stitch_style.is<objects::StitchStyle::Manual>());
  EXPECT_EQ(o->thread_color, (objects::Rgb{10, 20, 30}));
  EXPECT_EQ(o->random_seed, 2654435769u);
  EXPECT_TRUE(o->stale);
  EXPECT_TRUE(o->visible);
  EXPECT_TRUE(o->subpaths.empty());
  EXPECT_FALSE(o->generator_id.has_value());
  // Each two-pass cross is 8 legs of 1.41 mm: 1 jump + 8 stitches a path.
  ASSERT_EQ(o->manual_points.size(), 18u);
  std::vector<std::size_t> jumps;
  for (std::size_t i = 0; i < o->manual_points.size(); ++i)
    if (o->manual_points[i].jump) jumps.push_back(i);
  // Each path takes 1 + 8 = 9 points, so the second jump falls at index 9.
  EXPECT_EQ(jumps, (std::vector<std::size_t>{0, 9}));
  // The first piece is the nearer one, started at its vertex nearest the
  // cursor: the corner at the origin, (-3, 1) in mm; the second path starts
  // from the second cell's corner (4, 0) and ends there.
  EXPECT_EQ(o->manual_points[0], (objects::ManualPoint{-3.0f, 1.0f, true}));
  // Column 2 starts at lattice x = 2 * 2 = 4.
  EXPECT_EQ(cursor, (cross_stitch::LatticePoint{4, 0}));
  // Every lattice point maps to the grid: x0 + gx·s/2, y0 − gy·s/2.
  for (const auto& mp : o->manual_points) {
    // Three 2 mm columns from x = -3 end at 3, and one row down from y = 1 ends at -1.
    EXPECT_GE(mp.x, -3.0f);
    EXPECT_LE(mp.x, 3.0f);
    EXPECT_GE(mp.y, -1.0f);
    EXPECT_LE(mp.y, 1.0f);
  }
}

TEST(GridPathsToObject, NoCellsNoObjectAndTheCursorStays) {
  cross_stitch::LatticePoint cursor{5, 6};
  // Cell {9, 9} lies outside the 2 x 2 grid and is dropped, which leaves nothing to sew. The
  // cursor must stay put so that an empty call does not shift the start of a later one.
  EXPECT_FALSE(grid_paths_to_object(1, "x", {}, {{9, 9}}, 2, 2, CellStitch::CrossPlus, 2, 1.0f, 0, 0, cursor));
  EXPECT_EQ(cursor, (cross_stitch::LatticePoint{5, 6}));
}

}  // namespace
}  // namespace pixel_art
