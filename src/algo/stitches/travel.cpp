#include "algo/stitches/travel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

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

}  // namespace

// Every interior sample every 0.4 mm from p to q is inside; with e > 0, the
// samples at least e from both ends must also be clear of the outline by e;
// and the line crosses no edge of the outline.
bool segment_valid(const edges::EdgeIndex& index, Vec2 p, Vec2 q, float e) {
  const float len = ::geom::distance(p, q);
  const std::uint32_t m = sat_u32(std::ceil(len / kSampleStep));
  if (m < 2) return true;
  if (m > kMaxSamples) return false;
  for (std::uint32_t k = 1; k < m; ++k) {
    const float u = static_cast<float>(k) / static_cast<float>(m);
    const Vec2 s = ::geom::lerp(p, q, u);
    if (!index.contains(s)) return false;
    if (e > 0.0f && std::fmin(u, 1.0f - u) * len >= e && !index.is_clear(s, e)) return false;
  }
  return !index.crosses(p, q);
}

namespace {

const std::vector<std::uint8_t>& cells_of(const TravelGrid& grid, CellMap map) {
  return map == CellMap::Clear ? grid.clear_cells : grid.inside_cells;
}

// Dijkstra over the open cells with 8 neighbours; the cells from start to
// goal, or empty when the goal cannot be reached.
std::vector<std::uint32_t> shortest_cells(const TravelGrid& grid, const std::vector<std::uint8_t>& open,
                                          std::uint32_t start, std::uint32_t goal) {
  constexpr std::uint32_t kUnset = std::numeric_limits<std::uint32_t>::max();
  const std::size_t count = open.size();
  std::vector<std::uint32_t> cost(count, kUnset);
  std::vector<std::uint32_t> prev(count, kUnset);
  using Entry = std::pair<std::uint32_t, std::uint32_t>;  // (cost, cell)
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  cost[start] = 0;
  queue.push({0, start});
  static constexpr int kOffsets[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                         {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  const auto cols = static_cast<std::int64_t>(grid.columns);
  const auto rows = static_cast<std::int64_t>(grid.rows);
  bool reached = false;
  while (!queue.empty()) {
    const auto [c, cell] = queue.top();
    queue.pop();
    if (c > cost[cell]) continue;
    if (cell == goal) {
      reached = true;
      break;
    }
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
      const std::uint32_t nc = c + (diagonal ? 23u : 16u);
      if (nc < cost[ncell]) {
        cost[ncell] = nc;
        prev[ncell] = cell;
        queue.push({nc, ncell});
      }
    }
  }
  std::vector<std::uint32_t> path;
  if (!reached) return path;
  for (std::uint32_t c = goal; c != kUnset; c = prev[c]) {
    path.push_back(c);
    if (c == start) break;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::optional<std::vector<Vec2>> route_pass(const edges::EdgeIndex& index, const TravelGrid& grid,
                                            Vec2 a, Vec2 b, CellMap map, float e) {
  const auto start = nearest_open_cell(grid, a, map);
  const auto goal = nearest_open_cell(grid, b, map);
  if (!start || !goal || *start == *goal) return std::nullopt;
  const std::vector<std::uint32_t> cells =
      shortest_cells(grid, cells_of(grid, map), static_cast<std::uint32_t>(*start),
                     static_cast<std::uint32_t>(*goal));
  if (cells.empty()) return std::nullopt;

  std::vector<Vec2> line;
  line.reserve(cells.size() + 2);
  line.push_back(a);
  for (std::uint32_t c : cells) line.push_back(grid.centre(c));
  line.push_back(b);

  // String pulling: from each anchor jump to the farthest point that can be
  // reached in a straight valid segment.
  std::vector<Vec2> out{a};
  std::size_t anchor = 0;
  const std::size_t last = line.size() - 1;
  while (anchor != last) {
    if (!segment_valid(index, line[anchor], line[anchor + 1], e)) return std::nullopt;
    std::size_t reach = anchor + 1;
    for (std::size_t c = anchor + 2; c <= last; ++c) {
      if (!segment_valid(index, line[anchor], line[c], e)) break;
      reach = c;
    }
    anchor = reach;
    out.push_back(line[anchor]);
  }

  float length = 0.0f;
  for (std::size_t i = 1; i < out.size(); ++i) length += ::geom::distance(out[i - 1], out[i]);
  if (!(length <= std::fmax(4.0f * ::geom::distance(a, b), 5.0f))) return std::nullopt;
  return std::vector<Vec2>(out.begin() + 1, out.end() - 1);
}

}  // namespace

Vec2 TravelGrid::centre(std::size_t cell) const {
  const std::size_t i = cell % columns;
  const std::size_t j = cell / columns;
  return {origin.x + (static_cast<float>(i) + 0.5f) * cell_size,
          origin.y + (static_cast<float>(j) + 0.5f) * cell_size};
}

void ensure_grid(TravelGrid& grid, const edges::EdgeIndex& index, const Rings& rings) {
  if (grid.state != TravelGrid::State::Unbuilt) return;
  grid.state = TravelGrid::State::Absent;
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  bool any = false;
  for (const auto& ring : rings) {
    for (Vec2 p : ring) {
      any = true;
      min_x = std::fmin(min_x, p.x);
      min_y = std::fmin(min_y, p.y);
      max_x = std::fmax(max_x, p.x);
      max_y = std::fmax(max_y, p.y);
    }
  }
  if (!any || !std::isfinite(min_x) || !std::isfinite(min_y)) return;
  const float width = max_x - min_x;
  const float height = max_y - min_y;
  if (!(std::isnormal(width) && width > 0.0f) || !(std::isnormal(height) && height > 0.0f)) return;

  grid.cell_size = std::fmax(std::fmax(width, height) / 192.0f, 0.6f);
  grid.columns = std::min(sat_u32(std::ceil(width / grid.cell_size)) + 1, kMaxCells);
  grid.rows = std::min(sat_u32(std::ceil(height / grid.cell_size)) + 1, kMaxCells);
  grid.origin = {min_x, min_y};
  const std::size_t count = static_cast<std::size_t>(grid.columns) * grid.rows;
  grid.inside_cells.assign(count, 0);
  grid.clear_cells.assign(count, 0);
  for (std::size_t c = 0; c < count; ++c) {
    const Vec2 p = grid.centre(c);
    const bool inside = index.contains(p);
    grid.inside_cells[c] = inside ? 1 : 0;
    grid.clear_cells[c] = inside && index.is_clear(p, grid.clearance) ? 1 : 0;
  }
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

std::optional<std::vector<Vec2>> travel_route(const edges::EdgeIndex& index, TravelGrid& grid,
                                              const Rings& rings, Vec2 a, Vec2 b) {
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
    if (inside && !index.crosses(a, b)) return std::vector<Vec2>{};
  }
  ensure_grid(grid, index, rings);
  if (grid.state != TravelGrid::State::Built) return std::nullopt;
  if (auto r = route_pass(index, grid, a, b, CellMap::Clear, grid.clearance)) return r;
  return route_pass(index, grid, a, b, CellMap::Inside, 0.0f);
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

void connect_underlay_runs(std::vector<Run>& runs, const Rings& rings, objects::FillRule rule) {
  if (rings.empty()) return;
  const edges::EdgeIndex index = edges::EdgeIndex::from_rings(rings, rule);
  TravelGrid grid;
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
    if (const auto route = travel_route(index, grid, rings, before.points.back(), after.points.front())) {
      return way_from(0, *route);
    }
    if (from_clear && to_clear) return std::nullopt;
    const std::size_t last = std::min(kStitchesBack, std::max(nb, na) - 1);
    for (std::size_t k = 1; k <= last; ++k) {
      const auto [a, b] = ends(k);
      if (segment_valid(index, a, b, 0.0f)) return way_from(k, {});
    }
    std::size_t searches = 0;
    for (std::size_t k = 1; k <= last && searches < kMostSearches; ++k) {
      const auto [a, b] = ends(k);
      if (!index.contains(a) || !index.contains(b)) continue;
      ++searches;
      if (const auto route = travel_route(index, grid, rings, a, b)) return way_from(k, *route);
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
