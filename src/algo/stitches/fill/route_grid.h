#pragma once
// The grid that travel inside a fill searches (see InsideTravel in route.h):
// the cells laid over one cluster of the shape's rings, which of them lie
// inside and the parts they join into, the outline's edges listed a tile at
// a time as searches reach them, each cell's clearance from the outline,
// and the cells the sewn stitches cover. Private to the fill module: only
// route.cpp and route_grid.cpp include it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "algo/stitches/fill/route.h"

namespace stitches::fill::route {

// A box round rings, in the shape's frame.
struct ClusterBox {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool overlaps(const ClusterBox& o) const { return !(o.x0 > x1 || o.x1 < x0 || o.y0 > y1 || o.y1 < y0); }
  bool holds(Vec2 p, float e) const { return p.x >= x0 - e && p.x <= x1 + e && p.y >= y0 - e && p.y <= y1 + e; }
};

inline constexpr float kTravelCell = 0.5f;
inline constexpr std::uint64_t kMaxTravelCells = std::uint64_t{1} << 20;
// Cells are 0.5 mm, larger only on shapes that would need more than this
// many: a way may cross what is sewn in the cells it starts and ends in, so
// cells stay small beside the rows.
inline constexpr float kGridCells = static_cast<float>(kMaxTravelCells);
inline constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// ceil(v) as an unsigned count: NaN and negatives give 0, large values saturate.
inline std::uint32_t ceil_count(float v) {
  if (!(v > 0.0f)) return 0;
  const float c = std::ceil(v);
  if (c >= 4294967295.0f) return 4294967295u;
  return static_cast<std::uint32_t>(c);
}

// The cells a straight line from a to b passes through (grid units), in
// order; at an exact corner both neighbours are visited.
template <class F>
void walk_cells(float ax, float ay, float bx, float by, F&& f) {
  std::int64_t ix = static_cast<std::int64_t>(std::floor(ax)), iy = static_cast<std::int64_t>(std::floor(ay));
  const std::int64_t jx = static_cast<std::int64_t>(std::floor(bx)), jy = static_cast<std::int64_t>(std::floor(by));
  const float dx = bx - ax, dy = by - ay;
  const std::int64_t sx = dx > 0.0f ? 1 : -1, sy = dy > 0.0f ? 1 : -1;
  const float inf = std::numeric_limits<float>::infinity();
  float tx = dx != 0.0f ? ((sx > 0 ? static_cast<float>(ix + 1) : static_cast<float>(ix)) - ax) / dx : inf;
  float ty = dy != 0.0f ? ((sy > 0 ? static_cast<float>(iy + 1) : static_cast<float>(iy)) - ay) / dy : inf;
  const float ddx = dx != 0.0f ? 1.0f / std::fabs(dx) : inf, ddy = dy != 0.0f ? 1.0f / std::fabs(dy) : inf;
  std::int64_t n = std::llabs(jx - ix) + std::llabs(jy - iy) + 1;
  n = std::min<std::int64_t>(n, 1 << 22);
  for (std::int64_t k = 0; k < n; ++k) {
    if (!f(ix, iy)) return;
    if (std::fabs(tx - ty) < 1e-6f && k + 1 < n) {
      if (!f(ix + sx, iy) || !f(ix, iy + sy)) return;
    }
    if (tx < ty) {
      ix += sx;
      tx += ddx;
    } else {
      iy += sy;
      ty += ddy;
    }
  }
}

// The cells of a box at the travel cell size, coarsened as the grid is.
std::uint64_t grid_cells(const ClusterBox& b);

// The grid of one cluster.
struct InsideTravel::Grid {
  std::uint32_t cluster = kNone;
  ClusterBox box;      // the part of the cluster the grid covers
  const edges::EdgeIndex* exact = nullptr;
  float cell = 1.0f;
  Vec2 origin{0.0f, 0.0f};
  std::uint32_t cols = 0, rows = 0;
  float reach = 0.0f;  // how far from a sewn stitch a cell counts as covered
  std::vector<std::uint8_t> inside, covered;
  // What is known of each cell. The edges that pass a cell are listed a
  // tile at a time, and whether its centre is clear of the outline is
  // measured cell by cell, the first time a search, a line or a step asks,
  // so a fill pays for the parts of its grid its travel reaches: kListed,
  // the cell's edges are listed; kMeasured, its clearance is known; kOpen,
  // it is open (inside and a cell's width clear of the outline).
  static constexpr std::uint8_t kListed = 1, kMeasured = 2, kOpen = 4;
  std::vector<std::uint8_t> known;
  // The edges of the outline that pass each listed cell, as runs of
  // edges one after another in *edges (an outline's edges follow each
  // other, and most of a finely sampled one lie in the cell of the edge
  // before): cell c's are edge_list[edge_from[c] .. edge_to[c]).
  struct IdRun {
    std::uint32_t first, count;
  };
  // Left unset when made (a grid over a large shape lists a few of its
  // cells), and kept from grid to grid: a cell's entries are read only
  // once its tile is listed. edge_cells: the cells they have room for.
  std::unique_ptr<std::uint32_t[]> edge_from, edge_to;
  std::size_t edge_cells = 0;
  std::vector<IdRun> edge_list;
  // The box of each listed cell's edges (when it has any).
  struct EdgeBox {
    float x0, y0, x1, y1;
    // The squared distance from p to the box.
    float gap2(Vec2 p) const {
      const float gx = std::max(0.0f, std::max(x0 - p.x, p.x - x1)), gy = std::max(0.0f, std::max(y0 - p.y, p.y - y1));
      return gx * gx + gy * gy;
    }
  };
  std::unique_ptr<EdgeBox[]> edge_box;
  // Each edge of cell c, in order, until f returns true; true if it did.
  template <class F>
  bool any_edge(std::size_t c, F&& f) {
    if (!on_edge(c)) return false;
    for (std::uint32_t k = edge_from[c]; k < edge_to[c]; ++k)
      for (std::uint32_t id = edge_list[k].first, end = id + edge_list[k].count; id < end; ++id)
        if (f((*edges)[id])) return true;
    return false;
  }
  const std::vector<edges::Edge>* edges = nullptr;
  // The tiles, kTile cells a side. The cells each edge passes are sorted by
  // tile when the grid is built: tile t's are tile_hits[tile_start[t] ..
  // tile_start[t + 1]), each the cell's place in its tile (row by row) and
  // a run of edges that pass it.
  static constexpr std::uint32_t kTile = 8;
  static_assert(kTile * kTile == 64, "a cell's place in its tile takes six bits");
  std::uint32_t tile_cols = 0, tile_rows = 0;
  std::vector<std::uint32_t> tile_start;
  struct Hit {
    std::uint32_t key;  // the tile, times 64, and the cell's place in it
    IdRun edges;
    EdgeBox box;  // the box of the run's edges
  };
  std::vector<Hit> tile_hits;
  std::vector<std::uint8_t> tile_listed;
  std::vector<Hit> hits;  // kept for its memory
  // The runs of cells inside along each row of the grid (row j's are
  // cell_runs[run_start[j] .. run_start[j + 1]), first and last column) and the
  // part each belongs to: cells inside that touch, at a side or a corner,
  // are of one part. No way through the grid links cells of two parts.
  struct Run {
    std::uint32_t x0, x1, part;
  };
  std::vector<std::uint32_t> run_start;
  std::vector<Run> cell_runs;
  std::vector<std::uint32_t> run_parent;  // kept for its memory
  std::vector<std::uint32_t> part_cells;    // the cells of each part
  std::vector<std::uint8_t> part_charged;  // a search has paid for the part's labelling

  std::uint32_t tile_of(std::size_t c) const {
    const auto x = static_cast<std::uint32_t>(c % cols), y = static_cast<std::uint32_t>(c / cols);
    return (y / kTile) * tile_cols + x / kTile;
  }
  bool on_edge(std::size_t c) {
    if (!(known[c] & kListed)) list_tile(tile_of(c));
    return edge_to[c] > edge_from[c];
  }
  bool is_open(std::size_t c) {
    if (!(known[c] & kMeasured)) measure(c);
    return (known[c] & kOpen) != 0;
  }
  // The part of cell c (kNone: not inside).
  std::uint32_t part_of(std::size_t c) const {
    if (!inside[c]) return kNone;
    const auto x = static_cast<std::uint32_t>(c % cols);
    const std::size_t y = c / cols;
    const auto first = cell_runs.begin() + run_start[y], last = cell_runs.begin() + run_start[y + 1];
    const auto it = std::upper_bound(first, last, x, [](std::uint32_t v, const Run& r) { return v < r.x0; });
    return it == first ? kNone : std::prev(it)->part;
  }
  // Cells c and q lie in parts that no way links.
  bool apart(std::size_t c, std::size_t q) const {
    const std::uint32_t a = part_of(c), b = part_of(q);
    return a != kNone && b != kNone && a != b;
  }
  // The cells of c's part the first time it is asked for, else 0: the work
  // of labelling the part cell by cell.
  std::uint64_t charge(std::size_t c) {
    const std::uint32_t p = part_of(c);
    if (p == kNone || part_charged[p]) return 0;
    part_charged[p] = 1;
    return part_cells[p];
  }

  // The step between the centres of neighbouring cells c and q meets no
  // edge; worked out once for each pair and kept (bit k of known and clear
  // for the neighbour in direction k), as ways along the outline ask for
  // the same steps link after link.
  std::vector<std::uint8_t> step_known, step_is_clear;
  bool step_clear(std::size_t c, std::size_t q) {
    const std::int64_t dx = static_cast<std::int64_t>(q % cols) - static_cast<std::int64_t>(c % cols);
    const std::int64_t dy = static_cast<std::int64_t>(q / cols) - static_cast<std::int64_t>(c / cols);
    return step_clear(c, q, dx, dy);
  }
  // As above, for the neighbour q of c that lies dx, dy cells away.
  bool step_clear(std::size_t c, std::size_t q, std::int64_t dx, std::int64_t dy) {
    if (step_known.empty()) {
      step_known.assign(count(), 0);
      step_is_clear.assign(count(), 0);
    }
    const int k = static_cast<int>((dy + 1) * 3 + (dx + 1));  // 0..8, 4 is c itself
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (k < 4 ? k : k - 1));
    const std::uint8_t back = static_cast<std::uint8_t>(1u << (8 - k < 4 ? 8 - k : 7 - k));
    if (!(step_known[c] & bit)) {
      const bool clear = !meets_outline(centre(c), centre(q));
      step_known[c] |= bit;
      step_known[q] |= back;
      if (clear) {
        step_is_clear[c] |= bit;
        step_is_clear[q] |= back;
      }
    }
    return (step_is_clear[c] & bit) != 0;
  }

  // The segment a-b, between points inside, meets an edge of the outline
  // (touching counts, unless only crossings are asked for): only the edges
  // of the cells it passes can meet it.
  bool meets_outline(Vec2 a, Vec2 b, bool touching = true);
  // Labels of the parts that open cells (pass 0) and cells inside (pass 1)
  // link, made once a search has failed; 0 while a cell's part is not
  // labelled yet.
  std::vector<std::uint32_t> label[2];
  std::uint32_t labels = 0;
  bool failed = false;
  // The search's scratch, made on the first search and kept for later
  // grids no larger: a cell's cost and way back hold only while its stamp
  // is the search's (the stamps start zeroed without touching the memory,
  // so a search pays only for the cells it reaches, and a later search's
  // number is larger than any stamp left).
  std::unique_ptr<float[]> cost;
  std::unique_ptr<std::uint32_t[]> back;
  std::unique_ptr<std::uint32_t, void (*)(void*)> stamp{nullptr, std::free};
  std::size_t scratch_cells = 0;
  std::uint32_t search = 0;
  std::vector<std::pair<float, std::uint32_t>> heap;  // the search's open cells, a binary heap
  // The cells a walk out from a search's goal has met (those marked with
  // the walk's number), and the cells still to walk from.
  std::vector<std::uint32_t> flood_mark, flood_todo;
  std::uint32_t flood = 0;
  // The cells the last hidden search that ran out of cells without meeting
  // its goal reached (a pocket of bare cells shut in by sewn rows): those
  // marked with `pocket`, while `pocket_known` (the grid was not built
  // again since). Cells are only ever covered, never bared, so the cells a
  // start in the pocket reaches later lie in it still: a later hidden
  // search from a cell of the pocket to a goal no cell of it steps to fails
  // at once, as it would after walking the pocket again (the needle asks
  // for ways to many row ends from one place, and from the next row end in
  // the same pocket).
  std::vector<std::uint32_t> pocket_mark, pocket_cells;
  std::uint32_t pocket = 0;
  std::uint64_t pocket_work = 0;  // the work of the search that found it
  bool pocket_known = false;
  // Keeps start s and the pocket_cells a search from it met as the pocket.
  void keep_pocket(std::size_t s, std::uint64_t work) {
    if (pocket_mark.size() != count() || pocket == std::numeric_limits<std::uint32_t>::max()) {
      pocket_mark.assign(count(), 0);
      pocket = 0;
    }
    const std::uint32_t id = ++pocket;
    pocket_mark[s] = id;
    for (std::uint32_t c : pocket_cells) pocket_mark[c] = id;
    pocket_work = work;
    pocket_known = true;
  }
  // One of s and g lies in the pocket and the other outside it, stepping
  // to none of its cells (`step(c)`: cell c may be stepped to). A cell
  // outside that may be stepped to is not linked to the pocket (else it
  // would lie in it); one that may not be, only by a step between it and a
  // cell of the pocket (a diagonal one passing two cells that may be).
  template <class Step>
  bool pocket_bars(std::size_t s, std::size_t g, Step&& step) {
    if (!pocket_known || (pocket_mark[s] == pocket) == (pocket_mark[g] == pocket)) return false;
    const std::size_t out = pocket_mark[s] == pocket ? g : s;
    if (step(out)) return true;
    const std::int64_t x0 = static_cast<std::int64_t>(out % cols), y0 = static_cast<std::int64_t>(out / cols);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const std::int64_t x = x0 + dx, y = y0 + dy;
        if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= cols || y >= rows) continue;
        if (pocket_mark[static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x)] != pocket) continue;
        if (dx == 0 || dy == 0 || (step(static_cast<std::size_t>(y0) * cols + static_cast<std::size_t>(x)) &&
                                   step(static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x0))))
          return false;
      }
    return true;
  }
  // The cells near a row end a way may begin or end in, (squared distance, cell).
  std::vector<std::pair<float, std::size_t>> near_cells, next_cells;

  // Scratch for a search over count() cells; false when out of memory.
  bool make_scratch() {
    const std::size_t n = count();
    if (search == std::numeric_limits<std::uint32_t>::max()) scratch_cells = 0;
    if (scratch_cells >= n && stamp) return true;
    cost.reset(new float[n]);
    back.reset(new std::uint32_t[n]);
    stamp.reset(static_cast<std::uint32_t*>(std::calloc(n, sizeof(std::uint32_t))));
    search = 0;
    scratch_cells = stamp ? n : 0;
    return stamp != nullptr;
  }

  // The memory a grid holds, to decide whether it is worth keeping.
  std::size_t held_cells() const { return std::max({inside.capacity(), known.capacity(), scratch_cells}); }

  std::size_t count() const { return static_cast<std::size_t>(cols) * rows; }

  std::optional<std::size_t> cell_of(Vec2 p) const {
    // Within the grid the coordinates are not negative: truncation floors.
    const float gx = (p.x - origin.x) / cell, gy = (p.y - origin.y) / cell;
    if (!(gx >= 0.0f && gy >= 0.0f && gx < static_cast<float>(cols) && gy < static_cast<float>(rows))) return std::nullopt;
    return static_cast<std::size_t>(gy) * cols + static_cast<std::size_t>(gx);
  }

  Vec2 centre(std::size_t c) const { return centre_at(c % cols, c / cols); }
  // The centre of the cell in column x, row y.
  Vec2 centre_at(std::size_t x, std::size_t y) const {
    return {origin.x + (static_cast<float>(x) + 0.5f) * cell, origin.y + (static_cast<float>(y) + 0.5f) * cell};
  }

  // The cells the line a-b passes, counted.
  std::uint64_t length(Vec2 a, Vec2 b) const {
    const float n = (std::fabs(a.x - b.x) + std::fabs(a.y - b.y)) / cell + 2.0f;
    return n < 1e9f ? static_cast<std::uint64_t>(n) : std::uint64_t{1000000000};
  }

  // Builds the grid over box with the given index; false when the box is
  // not usable.
  bool build(const ClusterBox& over, const edges::EdgeIndex& index);

  // Marks the cells whose centres lie inside by the index's fill rule, row
  // by row; the lists it works in are kept for their memory.
  void fill_inside(const edges::EdgeIndex& index);
  std::vector<std::pair<std::uint32_t, satin_convert::Crossing>> row_found;
  std::vector<std::uint32_t> row_cross_start;
  std::vector<satin_convert::Crossing> row_crossings;

  // The runs of cells inside and their parts: runs of neighbouring rows
  // that touch (at a corner, too) are joined.
  void label_parts();

  // Lists the edges of each cell of tile t, in the order of the edges.
  void list_tile(std::uint32_t t);

  // Works out whether cell c is open. Any point of a line through open
  // cells lies within half a cell's diagonal of an open centre, so inside
  // the shape. A cell an edge passes has a point of that edge within half
  // its diagonal of its centre: it is near without measuring. A centre
  // nearer than a cell to an edge has the nearest point of that edge in
  // its own cell or one of the eight round it: the cell is measured
  // against the edges that pass those cells.
  void measure(std::size_t c);

  // Marks the cells the stitch a-b covers: those it passes, and with a
  // reach, every cell that comes within reach of it. The reach is walked as
  // parallel lines, capped square at both ends, closer together than a
  // cell is wide, so no cell can lie between two of them untouched.
  // The box of cells that row stitches marked last, not filled yet
  // (x0 > x1: none); fill_held() fills it, before the cells are read.
  struct CellBox {
    std::size_t x0 = 1, y0 = 0, x1 = 0, y1 = 0;
  } held;
  void fill_held() {
    if (held.x0 > held.x1) return;
    for (std::size_t y = held.y0; y <= held.y1; ++y)
      std::fill(covered.begin() + static_cast<std::ptrdiff_t>(y * cols + held.x0),
                covered.begin() + static_cast<std::ptrdiff_t>(y * cols + held.x1 + 1), std::uint8_t{1});
    held = {};
  }
  void mark(Vec2 a, Vec2 b);

  // The straight line a-b passes only through cells that pass `ok`, the
  // cells of a and b themselves aside.
  template <class F>
  bool line_through(Vec2 a, Vec2 b, F&& ok) const {
    const auto ca = cell_of(a), cb = cell_of(b);
    bool good = true;
    walk_cells((a.x - origin.x) / cell, (a.y - origin.y) / cell, (b.x - origin.x) / cell, (b.y - origin.y) / cell,
               [&](std::int64_t x, std::int64_t y) {
                 if (x < 0 || y < 0 || x >= cols || y >= rows) return good = false;
                 const std::size_t c = static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x);
                 if ((ca && c == *ca) || (cb && c == *cb)) return true;
                 return good = ok(c);
               });
    return good;
  }

  // A cell may be stepped to in the graph of open cells (loose = false:
  // diagonal steps only between two such cells beside it) or of cells
  // inside (loose = true: in a narrow point cells inside may touch at
  // corners only).
  bool in_graph(std::size_t c, bool loose) { return loose ? inside[c] != 0 : is_open(c); }

  // The label of c's part of the graph, labelling the part first; returns
  // the cells labelled in `work`.
  std::uint32_t part(std::size_t c, bool loose, std::uint64_t& work);
};
}  // namespace stitches::fill::route
