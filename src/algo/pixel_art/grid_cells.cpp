/*
 * Turns a grid of square cells into stitch objects by two routes. For satin, the cells are put in
 * order, each gets a zigzag of points, and each zigzag becomes one object; the caller hands the
 * last point and cell of one step to the next, so the rows start near where the needle stopped.
 * For cross stitch, one call makes a single object of a colour's cells and moves a cursor for the
 * next colour. Removal and insertion then swap a generator's old objects for the new ones.
 */
#include "algo/pixel_art/grid_cells.h"

#include "model/objects/object_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace pixel_art {

namespace {

// round(v) with halves away from zero, as a 32-bit count: saturating beyond
// the range, 0 for NaN.
std::int32_t rounded_count(float v) {
  // NaN fails both range tests below and would reach the cast, where converting it is undefined.
  if (std::isnan(v)) return 0;
  const float r = std::round(v);
  // As a float this limit is 2147483648, so whatever passes the test is at most 2147483520 and
  // fits the cast.
  if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace

std::vector<Cell> satin_cell_order(const std::vector<Cell>& cells, std::uint64_t width, std::uint64_t height) {
  // The set answers membership and drops repeats: from two distinct cells on, a cell listed twice
  // is placed once.
  const std::set<Cell> set(cells.begin(), cells.end());
  if (set.size() < 2) return cells;

  // The grid's positions in a square spiral around its middle cell.
  const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
  // The middle leans to the low side on even sizes: width 4 gives column 1, width 5 gives column
  // 2.
  const std::int64_t cc = (w - 1) / 2, rc = (h - 1) / 2;
  // A square of this side around the middle covers the grid however long and narrow it is, so the
  // walk ends even if it spends most steps outside; normally it stops once all positions are
  // collected.
  const std::int64_t side = 2 * std::max(w, h) + 1;
  const std::uint64_t total = width * height;
  std::vector<Cell> spiral;
  std::int64_t x = 0, y = 0, dx = 0, dy = -1;
  for (std::int64_t i = 0; i < side * side && spiral.size() < total; ++i) {
    const std::int64_t col = cc + x, row = rc + y;
    if (col >= 0 && col < w && row >= 0 && row < h)
      spiral.emplace_back(static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(col));
    // The walk turns at the corners of the growing square: (0,0), (1,0), (1,1), (0,1), (-1,1),
    // (-1,0), (-1,-1), (0,-1), (1,-1), (2,-1). The last test uses 1 - y so that this side runs one
    // step further and enters the next ring.
    if (x == y || (x < 0 && x == -y) || (x > 0 && x == 1 - y)) {
      const std::int64_t t = dx;
      dx = -dy;
      dy = t;
    }
    x += dx;
    y += dy;
  }

  std::vector<Cell> out;
  std::set<Cell> placed;
  for (const Cell& start : spiral) {
    // The first unplaced cell met on the spiral opens a region, so regions are ordered by their
    // earliest spiral position, not by size.
    if (!set.count(start) || placed.count(start)) continue;
    // The region: every cell of the set reachable through the 8 neighbours.
    std::vector<Cell> stack{start};
    // Keyed by row, so the rows come out in ascending order whatever order the flood reached them
    // in.
    std::map<std::uint64_t, std::vector<std::uint64_t>> rows;
    placed.insert(start);
    while (!stack.empty()) {
      const auto [r, c] = stack.back();
      stack.pop_back();
      rows[r].push_back(c);
      for (int a = -1; a <= 1; ++a) {
        for (int b = -1; b <= 1; ++b) {
          // Coordinates are unsigned, so steps above row 0 or left of column 0 are skipped before
          // they can wrap round.
          if ((a == 0 && b == 0) || (a < 0 && r == 0) || (b < 0 && c == 0)) continue;
          const Cell n{r + a, c + b};
          if (n.first >= height || n.second >= width || !set.count(n) || placed.count(n)) continue;
          // Marked when pushed, not when popped; otherwise a cell with several neighbours in the
          // region would be stacked and sewn more than once.
          placed.insert(n);
          stack.push_back(n);
        }
      }
    }
    bool reversed = false;
    for (auto& [r, cols] : rows) {
      std::sort(cols.begin(), cols.end());
      // Columns 2 to 4 in rows 5 and 6 give (5,2), (5,3), (5,4), (6,4), (6,3), (6,2), so the
      // change of row is short. Each region starts again unreversed.
      if (reversed) std::reverse(cols.begin(), cols.end());
      for (const std::uint64_t c : cols) out.emplace_back(r, c);
      reversed = !reversed;
    }
  }
  return out;
}

std::vector<objects::Vec2> cell_satin_rows(float centre_x, float centre_y, float cell, float spacing,
                                           std::uint8_t vertical, float pull_comp,
                                           std::optional<objects::Vec2> previous) {
  // The steps are stretched to fill the cell exactly: 1 mm at spacing 0.3 gives 3 steps of 0.33 mm
  // and 8 points. The minimum of 1 keeps the division by m valid.
  const std::int32_t m = std::max(rounded_count(cell / spacing), 1);
  const float h = cell * 0.5f;
  const float reach = h + pull_comp;
  // (along, across) offsets from the centre to design points.
  auto point = [&](float along, float across) {
    return vertical ? objects::Vec2{centre_x + along, centre_y + across}
                    : objects::Vec2{centre_x + across, centre_y + along};
  };

  bool from_high = false;
  float sign = -1.0f;
  if (previous) {
    // Corners of the bare cell, without pull compensation; on equal distances the earlier one
    // wins. The winner sets both the end the rows start from and the side the first row starts on.
    const float corners[4][2] = {{-h, -h}, {-h, h}, {h, -h}, {h, h}};
    std::size_t best = 0;
    float best_d = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
      const objects::Vec2 p = point(corners[i][0], corners[i][1]);
      const float ex = p.x - previous->x, ey = p.y - previous->y;
      const float d = ex * ex + ey * ey;
      if (i == 0 || d < best_d) {
        best = i;
        best_d = d;
      }
    }
    from_high = corners[best][0] > 0.0f;
    sign = corners[best][1] > 0.0f ? 1.0f : -1.0f;
  }

  std::vector<objects::Vec2> out;
  out.reserve(2 * (static_cast<std::size_t>(m) + 1));
  for (std::int32_t j = 0; j <= m; ++j) {
    float t = static_cast<float>(j) / static_cast<float>(m);
    if (from_high) t = 1.0f - t;
    const float along = t * cell - h;
    // Each row starts on the side where the one before ended: with a reach of 1.2 and a negative
    // sign, row 0 runs from -1.2 to 1.2 and row 1 from 1.2 to -1.2.
    const float a = j % 2 == 0 ? sign : -sign;
    out.push_back(point(along, a * reach));
    out.push_back(point(along, -a * reach));
  }
  return out;
}

std::optional<objects::DesignObject> grid_paths_to_object(std::uint32_t id, std::string name, objects::Rgb colour,
                                                          const std::vector<Cell>& cells, std::uint64_t width,
                                                          std::uint64_t height, CellStitch kind, std::uint8_t passes,
                                                          float cell, float origin_x, float origin_y,
                                                          cross_stitch::LatticePoint& cursor) {
  const auto paths = cross_stitch::cross_stitch_paths(cells, width, height, static_cast<std::uint8_t>(kind), passes,
                                                      cursor.x, cursor.y);
  // Without paths the cursor stays put, so the next colour continues from the last one that was
  // sewn.
  if (paths.empty()) return std::nullopt;
  cursor = paths.back().back();

  const float half = cell / 2.0f;
  auto to_mm = [&](cross_stitch::LatticePoint p) {
    return objects::Vec2{origin_x + static_cast<float>(p.x) * half, origin_y - static_cast<float>(p.y) * half};
  };
  std::vector<objects::ManualPoint> points;
  for (const auto& path : paths) {
    objects::Vec2 prev = to_mm(path.front());
    points.push_back({prev.x, prev.y, true});
    for (std::size_t i = 1; i < path.size(); ++i) {
      const objects::Vec2 q = to_mm(path[i]);
      const float len = geom::distance(prev, q);
      // A 14 mm segment becomes 3 stitches of about 4.67 mm. The minimum of 1 keeps the end point
      // of a zero-length segment and avoids dividing by zero.
      const auto k = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(len / 6.0f)));
      for (std::int64_t s = 1; s <= k; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(k);
        const objects::Vec2 p = prev * (1.0f - t) + q * t;
        points.push_back({p.x, p.y, false});
      }
      prev = q;
    }
  }

  // The generator id is left for the caller to set; remove_generated finds objects by that id
  // alone.
  objects::DesignObject o = objects::new_object(id, std::move(name));
  o.stitch_style = objects::StitchStyle::Manual{};
  o.thread_color = colour;
  o.manual_points = std::move(points);
  o.stale = true;
  return o;
}

void remove_generated(objects::ObjectList& design, std::uint32_t generator) {
  std::vector<std::uint32_t> removed;
  std::erase_if(design.objects, [&](const objects::DesignObject& o) {
    if (o.generator_id != generator) return false;
    removed.push_back(o.id);
    return true;
  });
  if (removed.empty()) return;
  // Sorted because the lookup below is a binary search.
  std::sort(removed.begin(), removed.end());
  auto gone = [&](std::uint32_t id) { return std::binary_search(removed.begin(), removed.end(), id); };
  for (objects::BranchGroup& g : design.branch_groups) {
    // A group that lost a member is marked stale; one left with fewer than two members is then
    // dropped.
    if (std::erase_if(g.member_ids, gone) > 0) g.stale = true;
  }
  std::erase_if(design.branch_groups, [](const objects::BranchGroup& g) { return g.member_ids.size() < 2; });
  objects::purge_deleted_refs(design.objects, removed);
  std::erase_if(design.selected, gone);
}

void insert_generated(objects::ObjectList& design, std::vector<objects::DesignObject> made) {
  // Index 0 is sewn last: the objects go in reversed, so they sew in the
  // order they were built, after everything already there.
  std::reverse(made.begin(), made.end());
  design.objects.insert(design.objects.begin(), std::make_move_iterator(made.begin()),
                        std::make_move_iterator(made.end()));
  // This also happens when nothing was made: the selection is cleared and the design counts as
  // changed.
  design.selected.clear();
  design.node_selection.clear();
  design.meta_selection.reset();
  design.selected_manual_points.clear();
  design.shape_handle_drag.reset();
  design.changed = true;
}

objects::DesignObject satin_cell_object(std::uint32_t id, const std::string& prefix, Cell cell,
                                        std::optional<Cell> previous, objects::Rgb colour, std::uint32_t generator,
                                        const std::vector<objects::Vec2>& points) {
  const auto apart = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
  // The larger of the row and column distances must be exactly 1: (3,4) after (2,3) needs no jump,
  // (3,6) after (3,4) does, and so does the same cell twice.
  const bool jump =
      !previous || std::max(apart(cell.first, previous->first), apart(cell.second, previous->second)) != 1;
  objects::DesignObject o =
      objects::new_object(id, prefix + " r" + std::to_string(cell.first) + " c" + std::to_string(cell.second));
  o.stitch_style = objects::StitchStyle::Manual{};
  o.thread_color = colour;
  o.generator_id = generator;
  o.stale = true;
  o.manual_points.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) o.manual_points.push_back({points[i].x, points[i].y, i == 0 && jump});
  return o;
}

float size_within(float v, float lo, float hi, float fallback) {
  // Clamping would hand a NaN back unchanged, since its comparisons all fail; infinities do end at
  // a bound.
  if (std::isnan(v)) return fallback;
  return std::clamp(v, lo, hi);
}

const char* cell_shapes_word(CellStitch s) {
  switch (s) {
    case CellStitch::Satin:
      return "squares";
    case CellStitch::Cross:
      return "crosses";
    case CellStitch::Plus:
      return "pluses";
    case CellStitch::CrossPlus:
      break;
  }
  return "stars";
}

}  // namespace pixel_art
