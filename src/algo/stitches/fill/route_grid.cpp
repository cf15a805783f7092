#include "algo/stitches/fill/route_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace stitches::fill::route {
namespace {

// Segments p-q and a-b meet: they cross, or an end of one lies on the other.
bool segments_meet(Vec2 p, Vec2 q, Vec2 a, Vec2 b) {
  using geom::cross;
  const float d1 = cross(b - a, p - a), d2 = cross(b - a, q - a);
  const float d3 = cross(q - p, a - p), d4 = cross(q - p, b - p);
  if (((d1 > 0.0f && d2 < 0.0f) || (d1 < 0.0f && d2 > 0.0f)) && ((d3 > 0.0f && d4 < 0.0f) || (d3 < 0.0f && d4 > 0.0f)))
    return true;
  auto within = [](Vec2 s, Vec2 t, Vec2 r) {
    return std::fmin(s.x, t.x) <= r.x && r.x <= std::fmax(s.x, t.x) && std::fmin(s.y, t.y) <= r.y && r.y <= std::fmax(s.y, t.y);
  };
  return (d1 == 0.0f && within(a, b, p)) || (d2 == 0.0f && within(a, b, q)) || (d3 == 0.0f && within(p, q, a)) ||
         (d4 == 0.0f && within(p, q, b));
}

}  // namespace

std::uint64_t grid_cells(const ClusterBox& b) {
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  const float cell = std::fmax(kTravelCell, std::sqrt(w * h / kGridCells));
  const float n = (std::ceil(w / cell) + 3.0f) * (std::ceil(h / cell) + 3.0f);
  return n < 4.0f * static_cast<float>(kMaxTravelCells) ? static_cast<std::uint64_t>(n) : 4 * kMaxTravelCells;
}

bool InsideTravel::Grid::meets_outline(Vec2 a, Vec2 b, bool touching) {
  bool met = false;
  const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  walk_cells((a.x - origin.x) / cell, (a.y - origin.y) / cell, (b.x - origin.x) / cell, (b.y - origin.y) / cell,
             [&](std::int64_t x, std::int64_t y) {
               if (x < 0 || y < 0 || x >= cols || y >= rows) return !(met = true);
               const std::size_t c = static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x);
               if (!on_edge(c)) return true;
               const EdgeBox& eb = edge_box[c];
               if (eb.x1 < x0 || eb.x0 > x1 || eb.y1 < y0 || eb.y0 > y1) return true;
               met = any_edge(c, [&](const edges::Edge& e) {
                 if (std::max(e.a.x, e.b.x) < x0 || std::min(e.a.x, e.b.x) > x1 || std::max(e.a.y, e.b.y) < y0 ||
                     std::min(e.a.y, e.b.y) > y1)
                   return false;
                 return touching ? segments_meet(a, b, e.a, e.b) : segments_cross(a, b, e.a, e.b);
               });
               return !met;
             });
  return met;
}

bool InsideTravel::Grid::build(const ClusterBox& over, const edges::EdgeIndex& index) {
  exact = &index;
  box = over;
  held = {};
  const float x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
  if (!(x1 > x0 && y1 > y0) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return false;
  cell = std::fmax(kTravelCell, std::sqrt((x1 - x0) * (y1 - y0) / kGridCells));
  const float cw = std::ceil((x1 - x0) / cell) + 3.0f, ch = std::ceil((y1 - y0) / cell) + 3.0f;
  if (!(cw * ch <= 4.0f * static_cast<float>(kMaxTravelCells))) return false;
  cols = static_cast<std::uint32_t>(cw);
  rows = static_cast<std::uint32_t>(ch);
  origin = {x0 - cell, y0 - cell};
  const std::size_t n = count();
  inside.assign(n, 0);
  fill_inside(index);
  label_parts();
  covered.assign(n, 0);
  known.assign(n, 0);
  if (edge_cells < n) {
    edge_from.reset(new std::uint32_t[n]);
    edge_to.reset(new std::uint32_t[n]);
    edge_box.reset(new EdgeBox[n]);
    edge_cells = n;
  }
  tile_cols = (cols + kTile - 1) / kTile;
  tile_rows = (rows + kTile - 1) / kTile;
  const std::size_t tiles = static_cast<std::size_t>(tile_cols) * tile_rows;
  tile_listed.assign(tiles, 0);
  // The cells each edge passes: every edge of the index (the cluster's
  // own, or the shape's when it is one cluster) that the grid's box
  // meets, walked cell by cell, each cell kept with its tile.
  const ClusterBox grown{origin.x, origin.y, origin.x + static_cast<float>(cols) * cell,
                         origin.y + static_cast<float>(rows) * cell};
  // Written in place (the vector is kept from grid to grid), cut to the
  // hits made at the end.
  std::size_t made = 0;
  if (hits.size() < 1024) hits.resize(1024);
  tile_start.assign(tiles + 1, 0);
  // The run being gathered: edges one after another in the cell in
  // column run_x, row run_y (run_x == kNone: none yet), and their box.
  std::uint32_t run_x = kNone, run_y = 0, run_first = 0, run_end = 0;
  EdgeBox run_box{};
  auto flush = [&]() {
    if (run_x == kNone) return;
    const std::uint32_t t = (run_y / kTile) * tile_cols + run_x / kTile;
    if (made == hits.size()) hits.resize(2 * made);
    ++tile_start[t + 1];
    hits[made++] = {(t << 6) | ((run_y % kTile) * kTile + run_x % kTile), {run_first, run_end - run_first}, run_box};
  };
  // An edge in the cell of the edge before it extends that edge's run.
  auto hit = [&](std::uint32_t x, std::uint32_t y, std::uint32_t id, const EdgeBox& eb) {
    if (x == run_x && y == run_y) {
      if (run_end == id) {
        run_end = id + 1;
        run_box = {std::min(run_box.x0, eb.x0), std::min(run_box.y0, eb.y0), std::max(run_box.x1, eb.x1),
                   std::max(run_box.y1, eb.y1)};
        return;
      }
      if (run_end == id + 1) return;  // the same edge again (at a corner)
    }
    flush();
    run_x = x;
    run_y = y;
    run_first = id;
    run_end = id + 1;
    run_box = eb;
  };
  const float inv = 1.0f / cell;
  const float fc = static_cast<float>(cols), fr = static_cast<float>(rows);
  const auto edge_count = static_cast<std::uint32_t>(std::min<std::size_t>(index.edges.size(), kNone - 1));
  for (std::uint32_t id = 0; id < edge_count; ++id) {
    const auto& e = index.edges[id];
    const float ax = (e.a.x - origin.x) * inv, ay = (e.a.y - origin.y) * inv;
    const float bx = (e.b.x - origin.x) * inv, by = (e.b.y - origin.y) * inv;
    auto edge_box_of = [&] {
      return EdgeBox{std::min(e.a.x, e.b.x), std::min(e.a.y, e.b.y), std::max(e.a.x, e.b.x), std::max(e.a.y, e.b.y)};
    };
    // Most edges of a finely sampled outline lie in one cell (of the
    // grid, so the grid's box meets them).
    if (ax >= 0.0f && ay >= 0.0f && ax < fc && ay < fr && bx >= 0.0f && by >= 0.0f && bx < fc && by < fr) {
      const auto ix = static_cast<std::uint32_t>(ax), iy = static_cast<std::uint32_t>(ay);
      if (ix == static_cast<std::uint32_t>(bx) && iy == static_cast<std::uint32_t>(by)) {
        // Mostly the run of the edge before goes on.
        if (ix == run_x && iy == run_y && run_end == id) {
          run_end = id + 1;
          run_box.x0 = std::min(run_box.x0, std::min(e.a.x, e.b.x));
          run_box.y0 = std::min(run_box.y0, std::min(e.a.y, e.b.y));
          run_box.x1 = std::max(run_box.x1, std::max(e.a.x, e.b.x));
          run_box.y1 = std::max(run_box.y1, std::max(e.a.y, e.b.y));
        } else {
          hit(ix, iy, id, edge_box_of());
        }
        continue;
      }
    }
    const EdgeBox eb = edge_box_of();
    if (!grown.overlaps({eb.x0, eb.y0, eb.x1, eb.y1})) continue;
    walk_cells(ax, ay, bx, by, [&](std::int64_t x, std::int64_t y) {
                 if (x >= 0 && y >= 0 && x < cols && y < rows)
                   hit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), id, eb);
                 return true;
               });
  }
  flush();
  // Counted into place, tile by tile, in the order they were made.
  for (std::size_t t = 0; t < tiles; ++t) tile_start[t + 1] += tile_start[t];
  tile_hits.resize(made);
  for (std::size_t k = 0; k < made; ++k) tile_hits[tile_start[hits[k].key >> 6]++] = hits[k];
  std::copy_backward(tile_start.begin(), tile_start.end() - 1, tile_start.end());
  tile_start[0] = 0;
  edge_list.clear();
  edge_list.reserve(made);
  edges = &index.edges;
  return true;
}

// The crossings of each row's centre line with the outline are gathered
// edge by edge (an edge visits only the rows it spans, with a row to spare
// at each end for rounding), in the order of the edges: a row gets the very
// crossings, in the same order, that a scan of the index's band gives, so
// the same spans, for one pass over the edges rather than a band's edges
// for every row, and with no list made per row.
void InsideTravel::Grid::fill_inside(const edges::EdgeIndex& index) {
  if (index.buckets.empty() || rows == 0) return;
  std::vector<std::pair<std::uint32_t, satin_convert::Crossing>>& found = row_found;
  found.clear();
  const double last_row = static_cast<double>(rows) - 1.0;
  for (const auto& e : index.edges) {
    const double lo = (static_cast<double>(std::fmin(e.a.y, e.b.y)) - origin.y) / cell - 0.5;
    const double hi = (static_cast<double>(std::fmax(e.a.y, e.b.y)) - origin.y) / cell - 0.5;
    if (!(hi >= -1.0) || !(lo <= last_row + 1.0)) continue;
    const auto j0 = static_cast<std::uint32_t>(std::clamp(std::floor(lo) - 1.0, 0.0, last_row));
    const auto j1 = static_cast<std::uint32_t>(std::clamp(std::ceil(hi) + 1.0, 0.0, last_row));
    for (std::uint32_t j = j0; j <= j1; ++j) {
      const float y = origin.y + (static_cast<float>(j) + 0.5f) * cell;
      const satin_convert::Crossing c = satin_convert::edge_crossing(e.a, e.b, y);
      if (c.dir != 0) found.push_back({j, c});
    }
  }
  // Sorted by row, keeping the edges' order within each row.
  std::vector<std::uint32_t>& start = row_cross_start;
  start.assign(static_cast<std::size_t>(rows) + 1, 0);
  for (const auto& f : found) ++start[f.first + 1];
  for (std::uint32_t j = 0; j < rows; ++j) start[j + 1] += start[j];
  std::vector<satin_convert::Crossing>& by_row = row_crossings;
  by_row.resize(found.size());
  {
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (const auto& f : found) by_row[at[f.first]++] = f.second;
  }
  // Crossings ordered along the row by the IEEE total order of x (ties keep
  // the edges' order), as the band scan orders them.
  auto key = [](float f) {
    const auto bits = std::bit_cast<std::int32_t>(f);
    return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
  };
  auto before = [&](const satin_convert::Crossing& l, const satin_convert::Crossing& r) { return key(l.x) < key(r.x); };
  const bool non_zero = index.fill_rule == objects::FillRule::NonZero;
  for (std::uint32_t j = 0; j < rows; ++j) {
    const auto first = by_row.begin() + start[j], last = by_row.begin() + start[j + 1];
    const std::size_t m = static_cast<std::size_t>(last - first);
    if (m < 2) continue;
    if (m <= 32) {
      // A stable insertion sort: rows cross the outline a few times.
      for (auto it = first + 1; it != last; ++it) {
        const satin_convert::Crossing v = *it;
        auto hole = it;
        for (; hole != first && before(v, *(hole - 1)); --hole) *hole = *(hole - 1);
        *hole = v;
      }
    } else {
      std::stable_sort(first, last, before);
    }
    const auto row = inside.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(j) * cols);
    int winding = 0;
    for (std::size_t k = 1; k <= m; ++k) {
      winding += first[static_cast<std::ptrdiff_t>(k - 1)].dir;
      const bool in = non_zero ? winding != 0 : (k % 2) == 1;
      if (!(in && k < m)) continue;
      const float x_start = first[static_cast<std::ptrdiff_t>(k - 1)].x, x_end = first[static_cast<std::ptrdiff_t>(k)].x;
      if (!(x_end - x_start > 1e-6f)) continue;
      // The columns whose centres lie in the span.
      const float a = std::fmax(std::ceil((x_start - origin.x) / cell - 0.5f), 0.0f);
      const float b = std::fmin(std::floor((x_end - origin.x) / cell - 0.5f), static_cast<float>(cols) - 1.0f);
      if (!(a <= b)) continue;
      std::fill(row + static_cast<std::ptrdiff_t>(a), row + static_cast<std::ptrdiff_t>(b) + 1, std::uint8_t{1});
    }
  }
}

void InsideTravel::Grid::label_parts() {
  run_start.assign(static_cast<std::size_t>(rows) + 1, 0);
  cell_runs.clear();
  for (std::uint32_t j = 0; j < rows; ++j) {
    const std::uint8_t* row = inside.data() + static_cast<std::size_t>(j) * cols;
    const std::uint8_t* end = row + cols;
    for (const std::uint8_t* at = std::find(row, end, std::uint8_t{1}); at != end; at = std::find(at, end, std::uint8_t{1})) {
      const std::uint8_t* past = std::find(at, end, std::uint8_t{0});
      cell_runs.push_back({static_cast<std::uint32_t>(at - row), static_cast<std::uint32_t>(past - row) - 1, kNone});
      at = past;
    }
    run_start[j + 1] = static_cast<std::uint32_t>(cell_runs.size());
  }
  // Each run's parent while the runs are joined: runs of neighbouring
  // rows that overlap, or meet at a corner, share a part.
  std::vector<std::uint32_t>& parent = run_parent;
  parent.resize(cell_runs.size());
  for (std::uint32_t r = 0; r < parent.size(); ++r) parent[r] = r;
  auto root = [&](std::uint32_t r) {
    while (parent[r] != r) {
      parent[r] = parent[parent[r]];
      r = parent[r];
    }
    return r;
  };
  for (std::uint32_t j = 0; j + 1 < rows; ++j) {
    std::uint32_t i = run_start[j], k = run_start[j + 1];
    const std::uint32_t i1 = run_start[j + 1], k1 = run_start[j + 2];
    while (i < i1 && k < k1) {
      const Run& a = cell_runs[i];
      const Run& b = cell_runs[k];
      if (b.x0 <= a.x1 + 1 && b.x1 + 1 >= a.x0) {
        const std::uint32_t ra = root(i), rb = root(k);
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
      }
      if (a.x1 + 1 <= b.x1)
        ++i;
      else
        ++k;
    }
  }
  // Numbered in the order of their first runs (a root comes before the
  // runs joined to it).
  part_cells.clear();
  for (std::uint32_t r = 0; r < cell_runs.size(); ++r) {
    const std::uint32_t top = root(r);
    if (top == r) {
      cell_runs[r].part = static_cast<std::uint32_t>(part_cells.size());
      part_cells.push_back(0);
    } else {
      cell_runs[r].part = cell_runs[top].part;
    }
    part_cells[cell_runs[r].part] += cell_runs[r].x1 - cell_runs[r].x0 + 1;
  }
  part_charged.assign(part_cells.size(), 0);
}

void InsideTravel::Grid::list_tile(std::uint32_t t) {
  if (tile_listed[t]) return;
  tile_listed[t] = 1;
  const std::uint32_t tx = (t % tile_cols) * kTile, ty = (t / tile_cols) * kTile;
  const std::uint32_t h0 = tile_start[t], h1 = tile_start[t + 1];
  if (h0 == h1) {
    // Most tiles lie inside or outside, away from the outline.
    for (std::uint32_t y = ty; y < std::min(ty + kTile, rows); ++y)
      for (std::uint32_t x = tx; x < std::min(tx + kTile, cols); ++x) {
        const std::size_t c = static_cast<std::size_t>(y) * cols + x;
        edge_from[c] = edge_to[c] = 0;
        known[c] |= kListed;
      }
    return;
  }
  constexpr std::uint32_t kPlaces = kTile * kTile;
  std::uint32_t start[kPlaces + 1] = {};
  for (std::uint32_t k = h0; k < h1; ++k) ++start[(tile_hits[k].key & 63u) + 1];
  for (std::uint32_t p = 0; p < kPlaces; ++p) start[p + 1] += start[p];
  const auto base = static_cast<std::uint32_t>(edge_list.size());
  edge_list.resize(edge_list.size() + (h1 - h0));
  std::uint32_t at[kPlaces];
  std::copy(start, start + kPlaces, at);
  EdgeBox box_at[kPlaces];  // set by a place's first run
  for (std::uint32_t k = h0; k < h1; ++k) {
    const Hit& h = tile_hits[k];
    const std::uint32_t p = h.key & 63u;
    EdgeBox& b = box_at[p];
    if (at[p] == start[p])
      b = h.box;
    else
      b = {std::min(b.x0, h.box.x0), std::min(b.y0, h.box.y0), std::max(b.x1, h.box.x1), std::max(b.y1, h.box.y1)};
    edge_list[base + at[p]++] = h.edges;
  }
  for (std::uint32_t y = ty; y < std::min(ty + kTile, rows); ++y)
    for (std::uint32_t x = tx; x < std::min(tx + kTile, cols); ++x) {
      const std::size_t c = static_cast<std::size_t>(y) * cols + x;
      const std::uint32_t p = (y - ty) * kTile + (x - tx);
      edge_from[c] = base + start[p];
      edge_to[c] = base + start[p + 1];
      known[c] |= kListed;
      if (start[p + 1] > start[p]) edge_box[c] = box_at[p];
    }
}

void InsideTravel::Grid::measure(std::size_t c) {
  known[c] |= kMeasured;
  if (!inside[c] || on_edge(c)) return;
  const Vec2 p = centre(c);
  const float r2 = cell * cell;
  const std::int64_t x = static_cast<std::int64_t>(c % cols), y = static_cast<std::int64_t>(c / cols);
  for (std::int64_t v = std::max<std::int64_t>(y - 1, 0); v <= std::min<std::int64_t>(y + 1, std::int64_t{rows} - 1); ++v)
    for (std::int64_t u = std::max<std::int64_t>(x - 1, 0); u <= std::min<std::int64_t>(x + 1, std::int64_t{cols} - 1); ++u) {
      const std::size_t q = static_cast<std::size_t>(v) * cols + static_cast<std::size_t>(u);
      // A centre farther than a cell from the box of q's edges (with a
      // margin well beyond rounding) is farther than that from each.
      if (q == c || !on_edge(q) || edge_box[q].gap2(p) > 1.02f * r2) continue;
      // The distance to each edge compared without a division: past
      // either end the distance to that end, else the cross product
      // against the edge's length.
      const bool near = any_edge(q, [&](const edges::Edge& e) {
        const Vec2 d = e.b - e.a, w = p - e.a;
        const float dd = d.x * d.x + d.y * d.y, along = w.x * d.x + w.y * d.y;
        bool hit;
        if (along <= 0.0f || !(dd > 0.0f)) {
          hit = w.x * w.x + w.y * w.y < r2;
        } else if (along >= dd) {
          const Vec2 b = p - e.b;
          hit = b.x * b.x + b.y * b.y < r2;
        } else {
          const float across = w.x * d.y - w.y * d.x;
          hit = across * across < r2 * dd;
        }
        return hit;
      });
      if (near) return;
    }
  known[c] |= kOpen;
}

void InsideTravel::Grid::mark(Vec2 a, Vec2 b) {
  auto line = [&](Vec2 p, Vec2 q) {
    walk_cells((p.x - origin.x) / cell, (p.y - origin.y) / cell, (q.x - origin.x) / cell, (q.y - origin.y) / cell,
               [&](std::int64_t x, std::int64_t y) {
                 if (x >= 0 && y >= 0 && x < cols && y < rows)
                   covered[static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x)] = 1;
                 return true;
               });
  };
  if (!(reach > 0.0f)) {
    line(a, b);
    return;
  }
  if (std::fabs(a.y - b.y) <= 0.01f * cell) {
    // A stitch along a grid row (the rows of a fill in their own frame,
    // up to rounding): the cells within reach of it lie in a box.
    const float fx0 = std::floor((std::min(a.x, b.x) - reach - origin.x) / cell);
    const float fx1 = std::floor((std::max(a.x, b.x) + reach - origin.x) / cell);
    const float fy0 = std::floor((std::min(a.y, b.y) - reach - origin.y) / cell);
    const float fy1 = std::floor((std::max(a.y, b.y) + reach - origin.y) / cell);
    if (!(fx1 >= 0.0f && fy1 >= 0.0f && fx0 < static_cast<float>(cols) && fy0 < static_cast<float>(rows))) return;
    const std::size_t x0 = fx0 > 0.0f ? static_cast<std::size_t>(fx0) : 0, y0 = fy0 > 0.0f ? static_cast<std::size_t>(fy0) : 0;
    const std::size_t x1 = std::min<std::size_t>(static_cast<std::size_t>(fx1), cols - 1);
    const std::size_t y1 = std::min<std::size_t>(static_cast<std::size_t>(fy1), rows - 1);
    // The stitches of one row give boxes over the same grid rows that
    // meet end to end: they are gathered into one box, filled once.
    if (held.y1 == y1 && held.y0 == y0 && x0 <= held.x1 + 1 && x1 + 1 >= held.x0 && held.x0 <= held.x1) {
      held.x0 = std::min(held.x0, x0);
      held.x1 = std::max(held.x1, x1);
      return;
    }
    fill_held();
    held = {x0, y0, x1, y1};
    return;
  }
  const float len = distance(a, b);
  const Vec2 u = len > 1e-6f ? (b - a) * (1.0f / len) : Vec2{1.0f, 0.0f};
  const Vec2 side{-u.y, u.x};
  const Vec2 a0 = a - u * reach, b0 = b + u * reach;
  const std::uint32_t strips = std::clamp<std::uint32_t>(ceil_count(2.0f * reach / (0.9f * cell)), 1, 64);
  for (std::uint32_t k = 0; k <= strips; ++k) {
    const float off = reach * (2.0f * static_cast<float>(k) / static_cast<float>(strips) - 1.0f);
    line(a0 + side * off, b0 + side * off);
  }
}

std::uint32_t InsideTravel::Grid::part(std::size_t c, bool loose, std::uint64_t& work) {
  std::vector<std::uint32_t>& lab = label[loose ? 1 : 0];
  if (!in_graph(c, loose)) return 0;
  if (lab.empty()) lab.assign(count(), 0);
  if (lab[c] != 0) return lab[c];
  const std::uint32_t id = ++labels;
  std::vector<std::uint32_t> stack{static_cast<std::uint32_t>(c)};
  lab[c] = id;
  while (!stack.empty()) {
    const std::uint32_t q = stack.back();
    stack.pop_back();
    ++work;
    const std::int64_t cx = q % cols, cy = q / cols;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const std::int64_t x = cx + dx, y = cy + dy;
        if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
        const std::size_t r = static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x);
        if (lab[r] != 0 || !in_graph(r, loose)) continue;
        if (dx != 0 && dy != 0) {
          const bool a = in_graph(static_cast<std::size_t>(cy) * cols + static_cast<std::size_t>(x), loose);
          const bool b = in_graph(static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(cx), loose);
          if (loose ? !(a || b) : !(a && b)) continue;
        }
        lab[r] = id;
        stack.push_back(static_cast<std::uint32_t>(r));
      }
  }
  return id;
}

}  // namespace stitches::fill::route
