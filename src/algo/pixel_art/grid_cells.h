#pragma once
// Builders shared by the generators that turn a grid of square cells into
// stitches (QR codes, pixel art): the order in which one colour's cells are
// filled with satin, the satin rows of one cell, and the cross-stitch object
// of one colour.
//
// A grid of `width` columns and `height` rows with cells of size s mm and
// origin (x0, y0) puts the centre of cell (row r, column c) at
// (x0 + (c + 0.5)·s, y0 − (r + 0.5)·s): columns along +x, rows along −y. The
// half-cell lattice point (gx, gy) of the cross-stitch paths lies at
// (x0 + gx·s/2, y0 − gy·s/2).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "algo/cross_stitch/paths.h"
#include "geom/vec2.h"
#include "model/objects/object.h"
#include "model/pixel_art/generator.h"

namespace objects {
struct ObjectList;
}

namespace pixel_art {

using Cell = cross_stitch::Cell;  // (row, column)

// One colour's cells in satin sewing order: from the middle of the grid
// outwards, one region of cells joined by edges or corners after another,
// each region row by row with every second row reversed. Fewer than two
// distinct cells come back as given; cells outside the grid are left out.
std::vector<Cell> satin_cell_order(const std::vector<Cell>& cells, std::uint64_t width, std::uint64_t height);

// The satin of one cell: round(cell / spacing) row steps (at least 1), each
// row across the cell widened by `pull_comp` on both sides, 2·(steps + 1)
// points zigzagging across. `vertical`: stitches parallel to y stepping
// along x. The rows start at the corner nearest to `previous` (without one
// at the low corner). The caller keeps spacing reasonable against the cell
// size: the point count grows with their ratio.
std::vector<objects::Vec2> cell_satin_rows(float centre_x, float centre_y, float cell, float spacing,
                                           std::uint8_t vertical, float pull_comp,
                                           std::optional<objects::Vec2> previous);

// A Manual object carrying one colour's cross-stitch paths as stitches no
// longer than 6 mm, each path starting with a jump; none when the cells give
// no path. The cursor (half-cell lattice) moves to where the last path ends.
std::optional<objects::DesignObject> grid_paths_to_object(std::uint32_t id, std::string name, objects::Rgb colour,
                                                          const std::vector<Cell>& cells, std::uint64_t width,
                                                          std::uint64_t height, CellStitch kind, std::uint8_t passes,
                                                          float cell, float origin_x, float origin_y,
                                                          cross_stitch::LatticePoint& cursor);

// The Manual object of one satin-filled cell: named "<prefix> r<row> c<col>",
// sewn along `points` in `colour`, carrying the generator id and marked stale.
// Its first stitch is a jump unless `previous` (the cell sewn just before)
// touches it by an edge or a corner.
objects::DesignObject satin_cell_object(std::uint32_t id, const std::string& prefix, Cell cell,
                                        std::optional<Cell> previous, objects::Rgb colour, std::uint32_t generator,
                                        const std::vector<objects::Vec2>& points);

// Removes every object that carries this generator id, with the clean-ups a
// deletion makes in branch groups, guide references and the selection; the
// other objects keep their order.
void remove_generated(objects::ObjectList& design, std::uint32_t generator);

// Puts a generator's new objects (in the order they were built) at the front
// of the list, reversed, so they are sewn after everything else in that
// order; then nothing is selected and the design is marked changed.
void insert_generated(objects::ObjectList& design, std::vector<objects::DesignObject> made);

// A saved size within [lo, hi]; a NaN (a damaged file) becomes `fallback`.
float size_within(float v, float lo, float hi, float fallback);

// What the cells of a kind are sewn as, in the plural, for summaries:
// "squares", "crosses", "pluses" or "stars".
const char* cell_shapes_word(CellStitch s);

}  // namespace pixel_art
