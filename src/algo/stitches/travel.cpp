#include "algo/stitches/travel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>

#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/numeric.h"

namespace stitches::travel {

namespace {

constexpr float kSampleStep = 0.4f;      // inside tests along a straight line, mm
constexpr std::uint32_t kMaxCells = 194; // grid side cap
// Lines needing more samples than this (hundreds of metres) are refused
// rather than sampled, so hostile coordinates cannot stall regeneration.
constexpr std::uint32_t kMaxSamples = 1u << 20;
// Travel stitches per leg at most (a leg of 2000 m).
constexpr std::uint32_t kMaxLegPieces = 1u << 20;
// The longest travel stitch, mm (travel_points cuts its legs so).
constexpr float kTravelStitch = 2.0f;
// How many stitches back into the piece just sewn, or on into the next, a
// link between an underlay and what follows may start or end.
constexpr std::size_t kStitchesBack = 8;
// How many searches of the grid such a link may make from those stitches.
constexpr std::size_t kMostSearches = 3;
// The cells across the coarse grid an underlay link is first looked for on.
constexpr float kCoarseCells = 48.0f;
// The smallest grid cell, mm.
constexpr float kLeastCell = 0.6f;

// The bounding box of the rings' points (empty: none).
struct RingBounds {
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  bool any = false;
};
RingBounds ring_bounds(const Rings& rings) {
  RingBounds b;
  for (const auto& ring : rings) {
    for (Vec2 p : ring) {
      b.any = true;
      b.min_x = std::fmin(b.min_x, p.x);
      b.min_y = std::fmin(b.min_y, p.y);
      b.max_x = std::fmax(b.max_x, p.x);
      b.max_y = std::fmax(b.max_y, p.y);
    }
  }
  return b;
}

// The larger side of the rings' bounding box (0 without finite points).
float longer_side(const Rings& rings) {
  const RingBounds b = ring_bounds(rings);
  const float side = std::fmax(b.max_x - b.min_x, b.max_y - b.min_y);
  return b.any && std::isfinite(side) ? side : 0.0f;
}

}  // namespace

// Every interior sample every 0.4 mm from p to q is inside; with e > 0, the
// samples at least e from both ends must also be clear of the outline by e;
// and the line crosses no edge where it bounds the region.
namespace {

// segment_valid, taking a sample for which deep(sample) holds as inside and
// clear without testing it.
template <class Deep>
bool segment_valid_with(const edges::EdgeIndex& index, Vec2 p, Vec2 q, float e, Deep&& deep) {
  const float len = ::geom::distance(p, q);
  const std::uint32_t m = sat_u32(std::ceil(len / kSampleStep));
  if (m < 2) return true;
  if (m > kMaxSamples) return false;
  for (std::uint32_t k = 1; k < m; ++k) {
    const float u = static_cast<float>(k) / static_cast<float>(m);
    const Vec2 s = ::geom::lerp(p, q, u);
    if (deep(s)) continue;
    if (!index.contains(s)) return false;
    if (e > 0.0f && std::fmin(u, 1.0f - u) * len >= e && !index.is_clear(s, e)) return false;
  }
  return !index.crosses_boundary(p, q);
}

}  // namespace

bool segment_valid(const edges::EdgeIndex& index, Vec2 p, Vec2 q, float e) {
  return segment_valid_with(index, p, q, e, [](Vec2) { return false; });
}

namespace {

const std::vector<std::uint8_t>& cells_of(const TravelGrid& grid, CellMap map) {
  return map == CellMap::Clear ? grid.clear_cells : grid.inside_cells;
}

const std::vector<std::uint32_t>& parts_of(const TravelGrid& grid, CellMap map) {
  return map == CellMap::Clear ? grid.clear_parts : grid.inside_parts;
}

// The parts of the open cells, one label per cell (kNoPart for a closed
// one): cells a search can step between share one. A diagonal step needs
// both cells beside it open, so the parts are those of side steps alone:
// runs of open cells along each row, joined with the runs they touch in the
// row below. `part` is refilled in place, so a grid used again keeps its
// memory.
void label_parts(const std::vector<std::uint8_t>& open, std::uint32_t columns, std::uint32_t rows,
                 std::vector<std::uint32_t>& part) {
  struct CellRun {
    std::uint32_t first, end, root;
  };
  std::vector<CellRun> runs;
  std::vector<std::size_t> row_start(static_cast<std::size_t>(rows) + 1, 0);
  const auto find = [&](std::uint32_t r) {
    while (runs[r].root != r) {
      runs[r].root = runs[runs[r].root].root;
      r = runs[r].root;
    }
    return r;
  };
  for (std::uint32_t j = 0; j < rows; ++j) {
    row_start[j] = runs.size();
    const std::uint8_t* row = open.data() + static_cast<std::size_t>(j) * columns;
    for (std::uint32_t i = 0; i < columns;) {
      if (!row[i]) {
        ++i;
        continue;
      }
      std::uint32_t e = i;
      while (e < columns && row[e]) ++e;
      runs.push_back({i, e, static_cast<std::uint32_t>(runs.size())});
      i = e;
    }
    if (j == 0) continue;
    // Join with the runs of the row below that share a column.
    std::size_t below = row_start[j - 1];
    const std::size_t below_end = row_start[j];
    for (std::size_t k = row_start[j]; k < runs.size(); ++k) {
      while (below < below_end && runs[below].end <= runs[k].first) ++below;
      for (std::size_t b = below; b < below_end && runs[b].first < runs[k].end; ++b) {
        const std::uint32_t x = find(static_cast<std::uint32_t>(k)), y = find(static_cast<std::uint32_t>(b));
        if (x != y) runs[std::max(x, y)].root = std::min(x, y);
      }
    }
  }
  row_start[rows] = runs.size();
  part.assign(open.size(), TravelGrid::kNoPart);
  for (std::uint32_t j = 0; j < rows; ++j) {
    for (std::size_t k = row_start[j]; k < row_start[j + 1]; ++k) {
      const std::uint32_t label = find(static_cast<std::uint32_t>(k));
      std::fill(part.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(j) * columns + runs[k].first),
                part.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(j) * columns + runs[k].end), label);
    }
  }
}

constexpr std::uint32_t kUnset = std::numeric_limits<std::uint32_t>::max();

// The neighbours of a cell, in the order the search visits them.
constexpr int kOffsets[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Calls f(neighbour, diagonal) for each open neighbour of cell that a step
// may reach: a diagonal step only when both cells beside it are open.
template <class F>
void each_step(const TravelGrid& grid, const std::vector<std::uint8_t>& open, std::uint32_t cell, F&& f) {
  const auto cols = static_cast<std::int64_t>(grid.columns);
  const auto rows = static_cast<std::int64_t>(grid.rows);
  const std::int64_t ci = cell % grid.columns;
  const std::int64_t cj = cell / grid.columns;
  for (const auto& off : kOffsets) {
    const std::int64_t ni = ci + off[0];
    const std::int64_t nj = cj + off[1];
    if (ni < 0 || nj < 0 || ni >= cols || nj >= rows) continue;
    const auto ncell = static_cast<std::uint32_t>(nj * cols + ni);
    if (!open[ncell]) continue;
    const bool diagonal = off[0] != 0 && off[1] != 0;
    if (diagonal && (!open[static_cast<std::size_t>(cj * cols + ni)] ||
                     !open[static_cast<std::size_t>(nj * cols + ci)])) {
      continue;
    }
    f(ncell, diagonal);
  }
}

// The shortest way over the open cells with 8 neighbours (a straight step
// costs 16, a diagonal one 23), searched towards the goal: each cell is
// taken in order of its cost so far plus the least a way on to the goal
// could cost, so the search reaches the cells near the straight line rather
// than every cell as near to the start as the goal. The cells from start to
// goal, or empty when the goal cannot be reached. The working costs are the
// grid's, reset afterwards for the cells this search reached.
std::vector<std::uint32_t> shortest_cells(TravelGrid& grid, CellMap map, std::uint32_t start, std::uint32_t goal) {
  const std::vector<std::uint8_t>& open = cells_of(grid, map);
  const std::size_t count = open.size();
  if (grid.cost.size() != count) {
    grid.cost.assign(count, kUnset);
    grid.prev.assign(count, kUnset);
    grid.reached.clear();
  }
  // Cells a search left set when it was cut short (the grid is kept from
  // object to object).
  for (std::uint32_t c : grid.reached) grid.cost[c] = grid.prev[c] = kUnset;
  grid.reached.clear();
  std::vector<std::uint32_t>& cost = grid.cost;
  std::vector<std::uint32_t>& prev = grid.prev;
  std::vector<std::uint32_t>& reached_cells = grid.reached;
  const std::int64_t gi = goal % grid.columns, gj = goal / grid.columns;
  const auto least = [&](std::uint32_t cell) {
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(cell % grid.columns) - gi);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(cell / grid.columns) - gj);
    return static_cast<std::uint32_t>(16 * std::max(dx, dy) + 7 * std::min(dx, dy));
  };
  using Entry = std::pair<std::uint32_t, std::uint32_t>;  // (cost + least, cell)
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  cost[start] = 0;
  reached_cells.push_back(start);
  queue.push({least(start), start});
  bool reached = false;
  while (!queue.empty()) {
    const auto [f, cell] = queue.top();
    queue.pop();
    const std::uint32_t c = cost[cell];
    if (f - least(cell) > c) continue;
    if (cell == goal) {
      reached = true;
      break;
    }
    each_step(grid, open, cell, [&](std::uint32_t ncell, bool diagonal) {
      const std::uint32_t nc = c + (diagonal ? 23u : 16u);
      if (nc < cost[ncell]) {
        if (cost[ncell] == kUnset) reached_cells.push_back(ncell);
        cost[ncell] = nc;
        prev[ncell] = cell;
        queue.push({nc + least(ncell), ncell});
      }
    });
  }
  std::vector<std::uint32_t> path;
  if (reached) {
    for (std::uint32_t c = goal; c != kUnset; c = prev[c]) {
      path.push_back(c);
      if (c == start) break;
    }
    std::reverse(path.begin(), path.end());
  }
  for (std::uint32_t c : reached_cells) {
    cost[c] = kUnset;
    prev[c] = kUnset;
  }
  reached_cells.clear();
  return path;
}

// A way on the grid's open cells of one map, kept `e` clear of the outline
// along the way; none when it would be longer than max_length.
std::optional<std::vector<Vec2>> route_pass(const edges::EdgeIndex& index, TravelGrid& grid, Vec2 a, Vec2 b,
                                            CellMap map, float e, float max_length) {
  const auto start = nearest_open_cell(grid, a, map);
  const auto goal = nearest_open_cell(grid, b, map);
  if (!start || !goal || *start == *goal) return std::nullopt;
  if (const auto& part = parts_of(grid, map); part[*start] != part[*goal]) return std::nullopt;
  const std::vector<std::uint32_t> cells =
      shortest_cells(grid, map, static_cast<std::uint32_t>(*start), static_cast<std::uint32_t>(*goal));
  if (cells.empty()) return std::nullopt;

  std::vector<Vec2> line;
  line.reserve(cells.size() + 2);
  line.push_back(a);
  for (std::uint32_t c : cells) line.push_back(grid.centre(c));
  line.push_back(b);

  // String pulling: from each corner kept, a far point of the way that a
  // straight valid segment reaches (see straighten).
  // A sample in a cell whose centre lies deep inside passes unasked.
  const std::uint8_t bit = map == CellMap::Clear ? TravelGrid::kDeepClear : TravelGrid::kDeepInside;
  const float inv = 1.0f / grid.cell_size;
  const auto deep = [&](Vec2 p) {
    const float fx = std::floor((p.x - grid.origin.x) * inv), fy = std::floor((p.y - grid.origin.y) * inv);
    if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(grid.columns) && fy < static_cast<float>(grid.rows))) {
      return false;
    }
    const std::size_t c = static_cast<std::size_t>(fy) * grid.columns + static_cast<std::size_t>(fx);
    std::uint8_t& d = grid.deep_cells[c];
    if (d == TravelGrid::kDeepUnknown) {
      // Every point of the cell lies a micrometre more than the radius
      // inside when its centre is that plus half the cell's diagonal from
      // every edge.
      const float half_diagonal = grid.cell_size * 0.70710678f + 0.001f;
      const Vec2 centre = grid.centre(c);
      d = 0;
      if (grid.inside_cells[c] && index.is_clear(centre, half_diagonal)) {
        d = TravelGrid::kDeepInside;
        if (index.is_clear(centre, grid.clearance + half_diagonal)) d |= TravelGrid::kDeepClear;
      }
    }
    return (d & bit) != 0;
  };
  const auto valid = [&](Vec2 p, Vec2 q) { return segment_valid_with(index, p, q, e, deep); };
  const auto kept = straighten(line, valid, [] { return false; });
  if (!kept || kept->empty()) return std::nullopt;
  const std::vector<Vec2>& out = *kept;

  float length = 0.0f;
  for (std::size_t i = 1; i < out.size(); ++i) length += ::geom::distance(out[i - 1], out[i]);
  if (!(length <= max_length)) return std::nullopt;
  return std::vector<Vec2>(out.begin() + 1, out.end() - 1);
}

}  // namespace

Vec2 TravelGrid::centre(std::size_t cell) const {
  const std::size_t i = cell % columns;
  const std::size_t j = cell / columns;
  return {origin.x + (static_cast<float>(i) + 0.5f) * cell_size,
          origin.y + (static_cast<float>(j) + 0.5f) * cell_size};
}

namespace {

// The inside test of every cell centre, row by row, answered as
// EdgeIndex::contains answers it: the crossings of the row's band, each
// counted for the centres to its left, so a row costs its band's edges and
// its cells rather than their product.
void mark_inside(const edges::EdgeIndex& index, TravelGrid& grid) {
  if (index.buckets.empty()) return;
  struct Crossing {
    float x;
    std::int32_t dir;
  };
  std::vector<Crossing> xs;
  for (std::uint32_t j = 0; j < grid.rows; ++j) {
    const float y = grid.origin.y + (static_cast<float>(j) + 0.5f) * grid.cell_size;
    xs.clear();
    for (std::uint32_t i : index.buckets[index.band(y)]) {
      const edges::Edge& e = index.edges[i];
      std::int32_t dir;
      if (e.a.y <= y && y < e.b.y) {
        dir = 1;
      } else if (e.b.y <= y && y < e.a.y) {
        dir = -1;
      } else {
        continue;
      }
      const float x = e.a.x + (e.b.x - e.a.x) * ((y - e.a.y) / (e.b.y - e.a.y));
      if (!std::isnan(x)) xs.push_back({x, dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    std::int32_t winding = 0;
    for (const Crossing& c : xs) winding += c.dir;
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < grid.columns; ++i) {
      const float x = grid.origin.x + (static_cast<float>(i) + 0.5f) * grid.cell_size;
      for (; k < xs.size() && !(xs[k].x > x); ++k) winding -= xs[k].dir;
      const std::size_t crossings = xs.size() - k;
      const bool inside = index.fill_rule == objects::FillRule::NonZero ? winding != 0 : (crossings & 1u) != 0;
      grid.inside_cells[static_cast<std::size_t>(j) * grid.columns + i] = inside ? 1 : 0;
    }
  }
}

// The clear cells: inside, and no edge within the clearance of the centre,
// by the distance EdgeIndex::is_clear measures. Each edge is measured from
// the cells whose centre may lie within the clearance of it: for each row
// of cells, the edge's stretch within the clearance of the row's centre
// line (the point of an edge nearest a centre closer than the clearance
// lies there; a twentieth of a cell more covers rounding), widened by the
// clearance and a cell on each side. Where an edge is not finite or the
// stretches would cover the grid many times over, every inside cell asks
// the index instead.
void mark_clear(const edges::EdgeIndex& index, TravelGrid& grid) {
  const std::size_t count = static_cast<std::size_t>(grid.columns) * grid.rows;
  grid.clear_cells = grid.inside_cells;
  const auto ask_index = [&] {
    for (std::size_t c = 0; c < count; ++c)
      grid.clear_cells[c] = grid.inside_cells[c] && index.is_clear(grid.centre(c), grid.clearance) ? 1 : 0;
  };
  // First the stretches, so that the fallback is decided before a cell is
  // measured.
  std::vector<TravelGrid::Stretch>& stretches = grid.stretches;
  stretches.clear();
  const float inv = 1.0f / grid.cell_size;
  // Grid units: the centre of cell (i, j) lies at (i + 0.5, j + 0.5).
  const float r = grid.clearance * inv;
  const float reach = r + 0.05f;
  const auto cols = static_cast<std::int64_t>(grid.columns), rows = static_cast<std::int64_t>(grid.rows);
  std::uint64_t covered = 0;
  for (const edges::Edge& e : index.edges) {
    const float ax = (e.a.x - grid.origin.x) * inv, ay = (e.a.y - grid.origin.y) * inv;
    const float bx = (e.b.x - grid.origin.x) * inv, by = (e.b.y - grid.origin.y) * inv;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) {
      ask_index();
      return;
    }
    const std::int64_t j0 = std::max<std::int64_t>(sat_i64(std::floor(std::fmin(ay, by) - r - 0.5f)) - 1, 0);
    const std::int64_t j1 = std::min<std::int64_t>(sat_i64(std::floor(std::fmax(ay, by) + r - 0.5f)) + 1, rows - 1);
    for (std::int64_t j = j0; j <= j1; ++j) {
      // The edge's stretch within the row's centre line +- reach.
      const float yc = static_cast<float>(j) + 0.5f;
      float t0 = 0.0f, t1 = 1.0f;
      if (by != ay) {
        const float u = (yc - reach - ay) / (by - ay), w = (yc + reach - ay) / (by - ay);
        t0 = std::fmax(0.0f, std::fmin(u, w));
        t1 = std::fmin(1.0f, std::fmax(u, w));
        if (!(t0 <= t1)) continue;
      } else if (!(std::fabs(ay - yc) <= reach)) {
        continue;
      }
      const float xa = ax + (bx - ax) * t0, xb = ax + (bx - ax) * t1;
      const std::int64_t i0 = std::max<std::int64_t>(sat_i64(std::floor(std::fmin(xa, xb) - r - 0.5f)) - 1, 0);
      const std::int64_t i1 = std::min<std::int64_t>(sat_i64(std::floor(std::fmax(xa, xb) + r - 0.5f)) + 1, cols - 1);
      if (i0 > i1) continue;
      covered += static_cast<std::uint64_t>(i1 - i0 + 1);
      if (covered > 8 * static_cast<std::uint64_t>(count)) {
        ask_index();
        return;
      }
      stretches.push_back({static_cast<std::uint32_t>(&e - index.edges.data()), j, i0, i1});
    }
  }
  const float r2 = grid.clearance * grid.clearance;
  if (!(grid.clearance > 0.0f)) return;
  for (const TravelGrid::Stretch& s : stretches) {
    const edges::Edge& e = index.edges[s.edge];
    std::uint8_t* row = grid.clear_cells.data() + s.row * cols;
    for (std::int64_t i = s.first; i <= s.last; ++i) {
      if (row[i] && r2 > edges::edge_distance2(e, grid.centre(static_cast<std::size_t>(s.row * cols + i)))) row[i] = 0;
    }
  }
}

}  // namespace

void ensure_grid(TravelGrid& grid, const edges::EdgeIndex& index, const Rings& rings) {
  if (grid.state != TravelGrid::State::Unbuilt) return;
  grid.state = TravelGrid::State::Absent;
  const auto [min_x, min_y, max_x, max_y, any] = ring_bounds(rings);
  if (!any || !std::isfinite(min_x) || !std::isfinite(min_y)) return;
  const float width = max_x - min_x;
  const float height = max_y - min_y;
  if (!(std::isnormal(width) && width > 0.0f) || !(std::isnormal(height) && height > 0.0f)) return;

  grid.cell_size = std::fmax(std::fmax(width, height) / std::clamp(grid.cells_across, 1.0f, 192.0f), kLeastCell);
  grid.columns = std::min(sat_u32(std::ceil(width / grid.cell_size)) + 1, kMaxCells);
  grid.rows = std::min(sat_u32(std::ceil(height / grid.cell_size)) + 1, kMaxCells);
  grid.origin = {min_x, min_y};
  const std::size_t count = static_cast<std::size_t>(grid.columns) * grid.rows;
  grid.inside_cells.assign(count, 0);
  mark_inside(index, grid);
  mark_clear(index, grid);
  grid.deep_cells.assign(count, TravelGrid::kDeepUnknown);
  label_parts(grid.inside_cells, grid.columns, grid.rows, grid.inside_parts);
  label_parts(grid.clear_cells, grid.columns, grid.rows, grid.clear_parts);
  grid.state = TravelGrid::State::Built;
}

std::optional<std::size_t> nearest_open_cell(const TravelGrid& grid, Vec2 p, CellMap map) {
  if (grid.state != TravelGrid::State::Built) return std::nullopt;
  const auto& open = cells_of(grid, map);
  const auto cols = static_cast<std::int64_t>(grid.columns);
  const auto rows = static_cast<std::int64_t>(grid.rows);
  // Cells more than three away from the grid can find nothing; clamping keeps
  // the neighbour arithmetic away from overflow.
  const std::int64_t ci =
      std::clamp<std::int64_t>(sat_i64(std::floor((p.x - grid.origin.x) / grid.cell_size)), -8, cols + 8);
  const std::int64_t cj =
      std::clamp<std::int64_t>(sat_i64(std::floor((p.y - grid.origin.y) / grid.cell_size)), -8, rows + 8);
  for (std::int64_t k = 0; k <= 3; ++k) {
    std::optional<std::size_t> best;
    float best_d2 = 0.0f;
    for (std::int64_t dy = -k; dy <= k; ++dy) {
      for (std::int64_t dx = -k; dx <= k; ++dx) {
        if (std::abs(dx) != k && std::abs(dy) != k) continue;
        const std::int64_t x = ci + dx, y = cj + dy;
        if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
        const auto cell = static_cast<std::size_t>(y * cols + x);
        if (!open[cell]) continue;
        const Vec2 c = grid.centre(cell);
        const float ex = c.x - p.x, ey = c.y - p.y;
        const float d2 = ex * ex + ey * ey;
        if (!best || d2 < best_d2) {
          best = cell;
          best_d2 = d2;
        }
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

namespace {

// travel_route, a detour refused when longer than max_length.
std::optional<std::vector<Vec2>> find_route(const edges::EdgeIndex& index, TravelGrid& grid, const Rings& rings,
                                            Vec2 a, Vec2 b, float max_length) {
  const float d = ::geom::distance(a, b);
  const std::uint32_t n = sat_u32(std::ceil(d / kSampleStep));
  if (n < 2) return std::vector<Vec2>{};
  if (n <= kMaxSamples) {
    bool inside = true;
    for (std::uint32_t i = 1; i < n && inside; ++i) {
      inside = index.contains(::geom::lerp(a, b, static_cast<float>(i) / static_cast<float>(n)));
    }
    // Samples 0.4 mm apart can straddle an inward corner: the line must not
    // cross the outline either.
    if (inside && !index.crosses_boundary(a, b)) return std::vector<Vec2>{};
  }
  ensure_grid(grid, index, rings);
  if (grid.state != TravelGrid::State::Built) return std::nullopt;
  if (auto r = route_pass(index, grid, a, b, CellMap::Clear, grid.clearance, max_length)) return r;
  return route_pass(index, grid, a, b, CellMap::Inside, 0.0f, max_length);
}

}  // namespace

std::optional<std::vector<Vec2>> travel_route(const edges::EdgeIndex& index, TravelGrid& grid,
                                              const Rings& rings, Vec2 a, Vec2 b) {
  return find_route(index, grid, rings, a, b, std::fmax(4.0f * ::geom::distance(a, b), 5.0f));
}

std::vector<Vec2> travel_points(Vec2 a, const std::vector<Vec2>& waypoints, Vec2 b) {
  std::vector<Vec2> out;
  Vec2 start = a;
  auto leg = [&](Vec2 end) {
    const std::uint32_t n =
        std::clamp<std::uint32_t>(sat_u32(std::ceil(::geom::distance(start, end) / kTravelStitch)), 1, kMaxLegPieces);
    for (std::uint32_t k = 1; k < n; ++k) {
      out.push_back(::geom::lerp(start, end, static_cast<float>(k) / static_cast<float>(n)));
    }
    out.push_back(end);
    start = end;
  };
  for (Vec2 w : waypoints) leg(w);
  leg(b);
  return out;
}

namespace {

// The connected piece of the shape that p lies in, as the routing grid's
// inside cells join (none without a grid or an inside cell near p).
std::uint32_t piece_of(const TravelGrid& grid, Vec2 p) {
  const auto cell = nearest_open_cell(grid, p, CellMap::Inside);
  return cell ? grid.inside_parts[*cell] : TravelGrid::kNoPart;
}

bool fill_underlay(RunKind k) { return k == RunKind::ContourUnderlay || k == RunKind::TatamiUnderlay; }

// Within each stretch of fill underlay runs of one kind, the runs of one
// piece of the shape go together, so that the needle moves between pieces
// once for each piece, not back and forth. The pieces keep the order in
// which they first come, but the stretch begins in the piece where the
// underlay before it ended (or with its own first run, which a start point
// may have chosen) and ends in the piece where what follows begins. The
// runs of one piece keep their order.
void group_by_piece(std::vector<Run>& runs, const edges::EdgeIndex& index, TravelGrid& grid, const Rings& rings) {
  std::vector<std::uint32_t> piece;
  std::vector<std::uint64_t> key;
  for (std::size_t s = 0; s < runs.size();) {
    std::size_t e = s + 1;
    while (e < runs.size() && runs[e].kind == runs[s].kind) ++e;
    const bool any_empty = std::any_of(runs.begin() + static_cast<std::ptrdiff_t>(s),
                                       runs.begin() + static_cast<std::ptrdiff_t>(e),
                                       [](const Run& r) { return r.points.empty(); });
    if (!fill_underlay(runs[s].kind) || e - s < 2 || any_empty) {
      s = e;
      continue;
    }
    ensure_grid(grid, index, rings);
    if (grid.state != TravelGrid::State::Built) return;
    piece.clear();
    for (std::size_t k = s; k < e; ++k) {
      std::uint32_t p = piece_of(grid, runs[k].points.front());
      if (p == TravelGrid::kNoPart) p = piece_of(grid, runs[k].points.back());
      // A run whose piece is not known stays with the run before it.
      if (p == TravelGrid::kNoPart && k > s) p = piece.back();
      piece.push_back(p);
    }
    std::uint32_t first = piece.front();
    if (s > 0 && is_underlay(runs[s - 1].kind) && !runs[s - 1].points.empty()) {
      if (const std::uint32_t p = piece_of(grid, runs[s - 1].points.back()); p != TravelGrid::kNoPart) first = p;
    }
    std::uint32_t last = TravelGrid::kNoPart;
    if (e < runs.size() && !runs[e].points.empty()) last = piece_of(grid, runs[e].points.front());
    // Key: the piece's rank (first the starting piece, last the ending one),
    // then the run's place.
    std::unordered_map<std::uint32_t, std::uint64_t> rank;
    for (std::uint32_t p : piece) rank.emplace(p, rank.size() + 1);
    if (auto it = rank.find(first); it != rank.end()) it->second = 0;
    if (auto it = rank.find(last); it != rank.end() && last != first) it->second = rank.size() + 1;
    key.clear();
    for (std::size_t k = s; k < e; ++k) key.push_back((rank[piece[k - s]] << 32) | (k - s));
    if (std::is_sorted(key.begin(), key.end())) {
      s = e;
      continue;
    }
    std::vector<Run> stretch(std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(s)),
                             std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(e)));
    std::sort(key.begin(), key.end());
    for (std::size_t k = 0; k < key.size(); ++k) runs[s + k] = std::move(stretch[key[k] & 0xffffffffu]);
    s = e;
  }
}

}  // namespace

void connect_underlay_runs(std::vector<Run>& runs, const Rings& rings, objects::FillRule rule) {
  if (rings.empty()) return;
  const edges::EdgeIndex index = edges::EdgeIndex::from_rings(rings, rule);
  // The grid the last linking on this thread built, rebuilt here: its
  // memory is kept, so object after object asks the system for no fresh
  // pages (the search's working costs are left reset after every search).
  thread_local TravelGrid spare, coarse_spare;
  TravelGrid& grid = spare;
  grid.state = TravelGrid::State::Unbuilt;
  group_by_piece(runs, index, grid, rings);
  // Until the fine grid is needed (to tell the pieces of the shape apart),
  // a link is first looked for on a coarse grid of cells at least half as
  // large again (a shape of 80 mm has an eighth of the cells): most ways
  // round a hole or a bend are found there, and every piece of a way is
  // checked against the shape itself whichever grid found it. Where the
  // coarse cells miss a narrow neck, the fine grid is searched.
  TravelGrid& coarse = coarse_spare;
  coarse.state = TravelGrid::State::Unbuilt;
  coarse.cells_across = kCoarseCells;
  const bool try_coarse = longer_side(rings) / kCoarseCells >= 1.5f * kLeastCell;
  const auto route = [&](Vec2 a, Vec2 b) -> std::optional<std::vector<Vec2>> {
    if (try_coarse && grid.state != TravelGrid::State::Built) {
      if (auto r = travel_route(index, coarse, rings, a, b)) return r;
    }
    return travel_route(index, grid, rings, a, b);
  };
  // A piece may begin or end where no way on the grid reaches, in a narrow
  // point of the shape (a star's tip, where rows meet the outline a hair
  // outside it): the way then leaves from a stitch a little before the end
  // of the piece just sewn and back along it, or reaches a stitch a little
  // into the next piece and runs back along it to its start, on the side
  // whose end lies on the outline. Either stretch is sewn over again (by the
  // next piece, or by the top stitching over the underlay), so it stays
  // hidden. A way that fails costs a search of the grid: straight lines from
  // those stitches are tried first, then a few searches from the stitches
  // inside.
  const auto clear = [&](Vec2 p) { return index.contains(p) && index.is_clear(p, grid.clearance); };
  const auto travel_between = [&](const Run& before, const Run& after) -> std::optional<std::vector<Vec2>> {
    const std::size_t nb = before.points.size(), na = after.points.size();
    const bool from_clear = clear(before.points.back()), to_clear = clear(after.points.front());
    const auto way_from = [&](std::size_t k, const std::vector<Vec2>& route) {
      const std::size_t back = from_clear ? 0 : std::min(k, nb - 1), on = to_clear ? 0 : std::min(k, na - 1);
      std::vector<Vec2> way(before.points.rbegin() + 1, before.points.rbegin() + 1 + static_cast<std::ptrdiff_t>(back));
      way.insert(way.end(), route.begin(), route.end());
      if (on > 0) {
        way.insert(way.end(), after.points.rend() - 1 - static_cast<std::ptrdiff_t>(on), after.points.rend() - 1);
      }
      return travel_points(before.points.back(), way, after.points.front());
    };
    const auto ends = [&](std::size_t k) {
      const std::size_t back = from_clear ? 0 : std::min(k, nb - 1), on = to_clear ? 0 : std::min(k, na - 1);
      return std::pair{before.points[nb - 1 - back], after.points[on]};
    };
    if (const auto way = route(before.points.back(), after.points.front())) return way_from(0, *way);
    const std::size_t last = from_clear && to_clear ? 0 : std::min(kStitchesBack, std::max(nb, na) - 1);
    for (std::size_t k = 1; k <= last; ++k) {
      const auto [a, b] = ends(k);
      if (segment_valid(index, a, b, 0.0f)) return way_from(k, {});
    }
    std::size_t searches = 0;
    for (std::size_t k = 1; k <= last && searches < kMostSearches; ++k) {
      const auto [a, b] = ends(k);
      if (!index.contains(a) || !index.contains(b)) continue;
      ++searches;
      if (const auto way = route(a, b)) return way_from(k, *way);
    }
    // Within one piece of the shape a fill's underlay is never left by a
    // jump: the way round, however long, lies under the rows still to come.
    const Vec2 a = before.points.back(), b = after.points.front();
    if (fill_underlay(before.kind) && grid.state == TravelGrid::State::Built &&
        piece_of(grid, a) != TravelGrid::kNoPart &&
        piece_of(grid, a) == piece_of(grid, b)) {
      if (const auto route = find_route(index, grid, rings, a, b, std::numeric_limits<float>::infinity())) {
        return way_from(0, *route);
      }
    }
    return std::nullopt;
  };
  // A new list with the travel runs in place: inserting each into the old
  // one would move every later run again, quadratic in a shape of many runs.
  std::vector<Run> out;
  out.reserve(runs.size());
  for (std::size_t j = 0; j < runs.size(); ++j) {
    if (j + 1 < runs.size() && is_underlay(runs[j].kind) && !runs[j].points.empty() &&
        !runs[j + 1].points.empty()) {
      if (auto points = travel_between(runs[j], runs[j + 1])) {
        runs[j].connected = true;
        Run travel;
        travel.color_slot = runs[j].color_slot;
        travel.points = std::move(*points);
        travel.connected = true;
        travel.kind = RunKind::Travel;
        out.push_back(std::move(runs[j]));
        out.push_back(std::move(travel));
        continue;
      }
    }
    out.push_back(std::move(runs[j]));
  }
  runs = std::move(out);
}

std::vector<Vec2> travel_in_shape(const TravelContext& ctx, Vec2 a, Vec2 b) {
  static const Rings kNoRings;
  const Rings& rings = ctx.rings ? *ctx.rings : kNoRings;
  if (ctx.index && ctx.grid) {
    if (auto r = travel_route(*ctx.index, *ctx.grid, rings, a, b)) return std::move(*r);
  }
  const auto boundary = fill::boundary::Boundary::build(rings, ctx.index);
  auto route = fill::boundary::travel_along_boundary(boundary, a, b, 2.0f, true);
  if (!route) return {};
  if (!ctx.index) return std::move(route->points);
  // With the shape known, the leg goes to the outline and back by the
  // nearest points (a straight line inside the shape) rather than to the
  // first step along it, which may cut a corner.
  std::vector<Vec2> way;
  way.reserve(route->points.size() + 2);
  way.push_back(route->near_from);
  way.insert(way.end(), route->points.begin(), route->points.end());
  way.push_back(route->near_to);
  return way;
}

}  // namespace stitches::travel
