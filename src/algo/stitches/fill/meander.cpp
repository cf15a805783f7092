#include "algo/stitches/fill/meander.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/route.h"
#include "algo/stitches/numeric.h"
#include "algo/stitches/travel.h"

namespace stitches::fill::meander {
namespace {

using ::geom::distance;

constexpr std::uint64_t kNoLink = std::numeric_limits<std::uint64_t>::max();
// The grid is sized for about 250000 cells; a region so lopsided that its
// grid would still hold more than this many cells (a sliver kilometres long)
// is not filled.
constexpr std::uint64_t kMaxCells = 4'000'000;
// Neighbour grids never hold more cells than this; a sparser grid gives the
// same neighbours, only with more points per cell.
constexpr std::uint64_t kMaxGridCells = 1ull << 24;

std::uint32_t xorshift(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

float unit(std::uint32_t v) { return static_cast<float>(v) * 2.3283064e-10f; }

std::uint32_t lowbias32(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  v ^= v >> 16;
  return v;
}

std::int32_t sat_i32(float v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64(v), std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

struct Region {
  const edges::EdgeIndex& index;
  float inset;
  bool usable(Vec2 p) const { return index.contains(p) && (inset <= 0.0f || index.is_clear(p, inset)); }
};

float orient(Vec2 a, Vec2 b, Vec2 p) { return (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y); }

std::size_t ring_gap(std::size_t i, std::size_t j, std::size_t n) {
  const std::size_t d = i > j ? i - j : j - i;
  return std::min(d, n - d);
}

// Calls f(j) for every point index in the 3 x 3 cells around p.
template <class F>
void around(const PointGrid& g, Vec2 p, F&& f) {
  const std::int64_t gx = sat_i64(std::floor((p.x - g.origin.x) / g.cell_size));
  const std::int64_t gy = sat_i64(std::floor((p.y - g.origin.y) / g.cell_size));
  const std::int64_t cols = static_cast<std::int64_t>(g.columns), rows = static_cast<std::int64_t>(g.rows);
  const std::int64_t y0 = std::max<std::int64_t>(gy - 1, 0), y1 = std::min<std::int64_t>(gy + 1, rows - 1);
  const std::int64_t x0 = std::max<std::int64_t>(gx - 1, 0), x1 = std::min<std::int64_t>(gx + 1, cols - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const std::size_t k = static_cast<std::size_t>(x + cols * y);
      for (std::uint32_t i = g.cell_starts[k]; i < g.cell_starts[k + 1]; ++i) f(g.index[i]);
    }
  }
}

// Two passes of closed corner cutting.
std::vector<Vec2> smooth(std::vector<Vec2> loop) {
  if (loop.size() <= 2) return loop;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<Vec2> out;
    out.reserve(loop.size() * 2);
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const Vec2 p = loop[i], q = loop[(i + 1) % loop.size()];
      out.push_back(p * 0.75f + q * 0.25f);
      out.push_back(p * 0.25f + q * 0.75f);
    }
    loop = std::move(out);
  }
  return loop;
}

float closed_length(const std::vector<Vec2>& r) {
  float total = 0.0f;
  for (std::size_t i = 0; i < r.size(); ++i) total += distance(r[i], r[(i + 1) % r.size()]);
  return total;
}

bool crosses_itself(const std::vector<Vec2>& r) {
  const std::size_t n = r.size();
  float m = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = distance(r[i], r[(i + 1) % n]);
    if (!std::isnan(d)) m = std::fmax(m, d);
  }
  const PointGrid g = PointGrid::build(r, 2.0f * std::fmax(m, 0.001f));
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = r[i], b = r[(i + 1) % n];
    bool hit = false;
    around(g, a, [&](std::uint32_t j) {
      if (hit || ring_gap(i, j, n) < 2) return;
      const Vec2 c = r[j], d = r[(j + 1) % n];
      if (orient(c, d, b) * orient(c, d, a) < 0.0f && orient(a, b, d) * orient(a, b, c) < 0.0f) hit = true;
    });
    if (hit) return true;
  }
  return false;
}

std::vector<Vec2> relax(const std::vector<Vec2>& loop, const Region& region, float s, std::uint64_t iterations) {
  std::vector<Vec2> r = resample_closed(loop, 0.4f * s);
  // Lanes push each other apart only to a little more than the spacing:
  // pushed out to 1.1 spacings they would leave a bare stripe between every
  // other pair of lanes.
  const float reach = 1.05f * s;
  const float cap = 0.08f * s;
  const bool has_buckets = !region.index.buckets.empty();
  for (std::uint64_t t = 0; t < iterations && r.size() >= 8; ++t) {
    const PointGrid g = PointGrid::build(r, reach);
    std::vector<Vec2> next = r;
    const std::size_t n = r.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 p = r[i];
      // Lanes only push each other apart. Pulling each point towards its
      // neighbours' middle as well (smoothing) shortens the line: every
      // turn at the end of a lane, a half circle of half the spacing, is
      // drawn back by it, and the line leaves holes between lanes and a bare
      // strip along the edge (a fifth of a convex shape's area uncovered).
      Vec2 disp{0.0f, 0.0f};
      around(g, p, [&](std::uint32_t j) {
        if (ring_gap(i, j, n) < 3) return;
        const Vec2 d = p - r[j];
        const float dist = std::sqrt(d.x * d.x + d.y * d.y);
        if (reach > dist && dist > 0.000001f) disp += (d / dist) * (reach - dist);
      });
      if (disp.x * disp.x + disp.y * disp.y > cap * cap) {
        disp = (disp / ::geom::length(disp)) * cap;
      }
      if (has_buckets && region.usable(p + disp)) next[i] = p + disp;
    }
    r = std::move(next);
    if (t % 4 == 3) r = resample_closed(r, 0.4f * s);
  }
  return r;
}

}  // namespace

std::uint64_t PointGrid::column_of(float x) const {
  const std::int64_t c = sat_i64(std::floor((x - origin.x) / cell_size));
  return static_cast<std::uint64_t>(std::clamp<std::int64_t>(c, 0, static_cast<std::int64_t>(columns) - 1));
}

std::uint64_t PointGrid::row_of(float y) const {
  const std::int64_t r = sat_i64(std::floor((y - origin.y) / cell_size));
  return static_cast<std::uint64_t>(std::clamp<std::int64_t>(r, 0, static_cast<std::int64_t>(rows) - 1));
}

PointGrid PointGrid::build(const std::vector<Vec2>& points, float cell_size) {
  PointGrid g;
  g.cell_size = cell_size;
  if (!points.empty()) {
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (Vec2 p : points) {
      x0 = std::fmin(x0, p.x);
      y0 = std::fmin(y0, p.y);
      x1 = std::fmax(x1, p.x);
      y1 = std::fmax(y1, p.y);
    }
    if (std::isfinite(x0) && std::isfinite(y0)) g.origin = {x0, y0};
    auto count = [&](float span) {
      const std::int64_t v = sat_i64(std::floor(span / g.cell_size));
      return static_cast<std::uint64_t>(std::clamp<std::int64_t>(v, 0, 1 << 30)) + 1;
    };
    for (;;) {
      g.columns = count(x1 - x0);
      g.rows = count(y1 - y0);
      if (g.columns * g.rows <= kMaxGridCells) break;
      g.cell_size *= 2.0f;
    }
  }
  const std::size_t cells = static_cast<std::size_t>(g.columns * g.rows);
  g.cell_starts.assign(cells + 1, 0);
  auto cell_of = [&](Vec2 p) { return static_cast<std::size_t>(g.column_of(p.x) + g.columns * g.row_of(p.y)); };
  for (Vec2 p : points) ++g.cell_starts[cell_of(p) + 1];
  for (std::size_t k = 1; k <= cells; ++k) g.cell_starts[k] += g.cell_starts[k - 1];
  g.index.resize(points.size());
  std::vector<std::uint32_t> fill(g.cell_starts.begin(), g.cell_starts.end() - 1);
  for (std::size_t i = 0; i < points.size(); ++i) g.index[fill[cell_of(points[i])]++] = static_cast<std::uint32_t>(i);
  return g;
}

std::vector<Vec2> resample_closed(const std::vector<Vec2>& points, float step) {
  std::vector<Vec2> out;
  if (points.empty() || !(step > 0.0f)) return out;
  float carry = 0.0f;
  for (std::size_t i = 0; i < points.size() && out.size() < parallel::kMaxStitches; ++i) {
    const Vec2 p = points[i], q = points[(i + 1) % points.size()];
    const float e = distance(p, q);
    while (carry < e && out.size() < parallel::kMaxStitches) {
      const float f = carry / std::fmax(e, 0.000001f);
      out.push_back(q * f + p * (1.0f - f));
      const float next = carry + step;
      if (next == carry) break;
      carry = next;
    }
    carry = carry - e;
  }
  return out;
}

std::vector<std::vector<Vec2>> meander_loops(const Rings& rings, const edges::EdgeIndex& index,
                                             const MeanderSettings& st) {
  std::vector<std::vector<Vec2>> loops;
  float minx = std::numeric_limits<float>::infinity(), miny = minx, maxx = -minx, maxy = -minx;
  for (const auto& ring : rings)
    for (Vec2 p : ring) {
      minx = std::fmin(minx, p.x);
      miny = std::fmin(miny, p.y);
      maxx = std::fmax(maxx, p.x);
      maxy = std::fmax(maxy, p.y);
    }
  if (!(maxx > minx && miny < maxy)) return loops;

  float s = st.spacing_mm > 0.5f ? st.spacing_mm : 0.5f;
  const float n = ((maxx - minx) / (2.0f * s)) * ((maxy - miny) / (2.0f * s));
  if (!std::isfinite(n)) return loops;
  if (n > 250000.0f) s = s * std::sqrt(n / 250000.0f);
  const float cell = s + s;
  const std::int32_t col0 = sat_i32(std::floor(minx / cell)), row0 = sat_i32(std::floor(miny / cell));
  const std::int32_t col1 = sat_i32(std::ceil(maxx / cell)), row1 = sat_i32(std::ceil(maxy / cell));
  const std::uint64_t cols = static_cast<std::uint64_t>(std::max<std::int64_t>(std::int64_t{col1} - col0, 1));
  const std::uint64_t rows = static_cast<std::uint64_t>(std::max<std::int64_t>(std::int64_t{row1} - row0, 1));
  if (cols * rows > kMaxCells) return loops;
  const std::size_t cells = static_cast<std::size_t>(cols * rows);
  const std::uint64_t w = 2 * cols;
  const Region region{index, st.inset};
  const bool has_buckets = !index.buckets.empty();

  auto centre = [&](std::uint64_t node) {
    const auto gi = static_cast<std::int32_t>(static_cast<std::int64_t>(node % w) + 2 * std::int64_t{col0});
    const auto gj = static_cast<std::int32_t>(static_cast<std::int64_t>(node / w) + 2 * std::int64_t{row0});
    return Vec2{(static_cast<float>(gi) + 0.5f) * s, (static_cast<float>(gj) + 0.5f) * s};
  };
  auto node_at = [&](std::uint64_t i, std::uint64_t j) { return j * w + i; };

  // Open cells: all four half-cell centres pass the region test, or the
  // cell's own centre does, or two nodes on one side of the cell and the
  // point between them do (a cell mostly outside a slanted or curved edge,
  // which would otherwise leave a staircase of bare corners along it). In a
  // cell cut by the outline, a node outside is drawn in towards the cell's
  // centre (or that inner side's middle) to where the region begins, so the
  // lanes narrow there instead of leaving the cell (and the narrow parts of
  // the region) empty.
  std::vector<std::uint8_t> open(cells, 0);
  std::vector<Vec2> node_pos(has_buckets ? static_cast<std::size_t>(w * 2 * rows) : 0);
  if (has_buckets) {
    for (std::uint64_t r = 0; r < rows; ++r)
      for (std::uint64_t c = 0; c < cols; ++c) {
        const std::uint64_t nodes[4] = {node_at(2 * c, 2 * r), node_at(2 * c + 1, 2 * r), node_at(2 * c, 2 * r + 1),
                                        node_at(2 * c + 1, 2 * r + 1)};
        bool ok[4];
        bool all = true;
        for (int q = 0; q < 4; ++q) all = (ok[q] = region.usable(centre(nodes[q]))) && all;
        Vec2 mid = (centre(nodes[0]) + centre(nodes[3])) * 0.5f;
        const std::size_t id = static_cast<std::size_t>(r * cols + c);
        open[id] = all || region.usable(mid);
        // The sides in the node order a, b, c', d: top, bottom, left, right.
        constexpr int kSides[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
        for (std::size_t k = 0; k < 4 && !open[id]; ++k) {
          const int u = kSides[k][0], v = kSides[k][1];
          if (!ok[u] || !ok[v]) continue;
          const Vec2 side = (centre(nodes[u]) + centre(nodes[v])) * 0.5f;
          if (region.usable(side)) {
            mid = side;
            open[id] = 1;
          }
        }
        if (!open[id]) continue;
        for (int q = 0; q < 4; ++q) {
          const Vec2 p = centre(nodes[q]);
          node_pos[static_cast<std::size_t>(nodes[q])] = ok[q] ? p : find_boundary_crossing(index, mid, p, st.inset);
        }
      }
  }
  auto at = [&](std::uint64_t node) { return node_pos[static_cast<std::size_t>(node)]; };

  // Candidate links to the +x and +y neighbours, where the two steps of the
  // line across the shared side stay in the region: their middles pass the
  // region test and they cross no edge (a step between two teeth of a comb
  // has both ends and its middle inside and still crosses the slot between
  // them).
  const auto step_inside = [&](std::uint64_t p, std::uint64_t q) {
    const Vec2 a = at(p), b = at(q);
    return region.usable((a + b) * 0.5f) && !index.crosses(a, b);
  };
  std::vector<std::uint8_t> link_x(cells, 0), link_y(cells, 0);
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t c = 0; c < cols; ++c) {
      const std::size_t id = static_cast<std::size_t>(r * cols + c);
      if (!open[id] || !has_buckets) continue;
      if (c + 1 < cols && open[id + 1] && step_inside(node_at(2 * c + 1, 2 * r), node_at(2 * c + 2, 2 * r)) &&
          step_inside(node_at(2 * c + 1, 2 * r + 1), node_at(2 * c + 2, 2 * r + 1))) {
        link_x[id] = 1;
      }
      if (r + 1 < rows && open[id + cols] && step_inside(node_at(2 * c, 2 * r + 1), node_at(2 * c, 2 * r + 2)) &&
          step_inside(node_at(2 * c + 1, 2 * r + 1), node_at(2 * c + 1, 2 * r + 2))) {
        link_y[id] = 1;
      }
    }

  // Spanning trees grown from the newest cell most of the time.
  struct Adj {
    std::size_t neighbour, base;
    std::uint8_t dir;
  };
  auto adjacency = [&](std::size_t id, std::vector<Adj>& out) {
    out.clear();
    if (id >= cols && link_y[id - cols]) out.push_back({id - cols, id - cols, 0});
    if (id % cols > 0 && link_x[id - 1]) out.push_back({id - 1, id - 1, 1});
    if (link_x[id]) out.push_back({id + 1, id, 1});
    if (link_y[id]) out.push_back({id + cols, id, 0});
  };
  std::vector<std::uint8_t> h(cells, 0), v(cells, 0), visited(cells, 0);
  std::uint32_t rng = st.seed | 1u;
  std::vector<std::size_t> active;
  std::vector<Adj> adj, cand;
  for (std::size_t a = 0; a < cells; ++a) {
    if (!open[a] || visited[a]) continue;
    visited[a] = 1;
    active.assign(1, a);
    while (!active.empty()) {
      const std::size_t len = active.size();
      std::uint32_t draw = xorshift(rng);
      std::size_t k = len - 1;
      if (!(unit(draw) >= 0.25f)) {
        draw = xorshift(rng);
        k = draw % len;
      }
      const std::size_t c = active[k];
      adjacency(c, adj);
      cand.clear();
      for (const Adj& e : adj)
        if (!visited[e.neighbour]) cand.push_back(e);
      if (cand.empty()) {
        active[k] = active.back();
        active.pop_back();
        continue;
      }
      draw = xorshift(rng);
      const Adj& e = cand[draw % cand.size()];
      visited[e.neighbour] = 1;
      (e.dir == 1 ? h : v)[e.base] = 1;
      active.push_back(e.neighbour);
    }
  }

  // The contour around each tree through the half-cell centres.
  const std::size_t node_count = static_cast<std::size_t>(w * 2 * rows);
  std::vector<std::uint64_t> slot0(node_count, kNoLink), slot1(node_count, kNoLink);
  auto put = [&](std::uint64_t p, std::uint64_t q) {
    if (slot0[p] == kNoLink) {
      slot0[p] = q;
    } else if (slot1[p] == kNoLink) {
      slot1[p] = q;
    }
  };
  auto join = [&](std::uint64_t p, std::uint64_t q) {
    put(p, q);
    put(q, p);
  };
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t c = 0; c < cols; ++c) {
      const std::size_t id = static_cast<std::size_t>(r * cols + c);
      if (!open[id]) continue;
      const std::uint64_t na = node_at(2 * c, 2 * r), nb = node_at(2 * c + 1, 2 * r);
      const std::uint64_t nc = node_at(2 * c, 2 * r + 1), nd = node_at(2 * c + 1, 2 * r + 1);
      if (!(c > 0 && h[id - 1])) join(na, nc);
      if (!(r > 0 && v[id - cols])) join(na, nb);
      if (h[id]) {
        join(nb, node_at(2 * c + 2, 2 * r));
        join(nd, node_at(2 * c + 2, 2 * r + 1));
      } else {
        join(nb, nd);
      }
      if (v[id]) {
        join(nc, node_at(2 * c, 2 * r + 2));
        join(nd, node_at(2 * c + 1, 2 * r + 2));
      } else {
        join(nc, nd);
      }
    }

  // Tracing the loops, and their points (jittered with wiggle).
  const float wig = std::clamp(st.wiggle, 0.0f, 1.0f);
  const float jitter = (0.3f * wig) * s;
  auto point_of = [&](std::uint64_t node) {
    const Vec2 c = has_buckets ? at(node) : centre(node);
    if (!(jitter > 0.0f) || !has_buckets) return c;
    const auto gi = static_cast<std::uint32_t>(static_cast<std::int64_t>(node % w) + 2 * std::int64_t{col0});
    const auto gj = static_cast<std::uint32_t>(static_cast<std::int64_t>(node / w) + 2 * std::int64_t{row0});
    const std::uint32_t hash = (gi * 0x85EBCA6Bu) ^ st.seed ^ (gj * 0xC2B2AE35u);
    const float y = (unit(lowbias32(hash ^ 0x7F4A7C15u)) * 2.0f - 1.0f) * jitter + c.y;
    const float x = (unit(lowbias32(hash ^ 0x9E3779B9u)) * 2.0f - 1.0f) * jitter + c.x;
    if (!region.usable({x, y})) return c;
    // A node by the edge stays by it: its lane covers the strip along the
    // outline, and jitter away from the edge would leave that strip bare.
    const float edge = 0.55f * s;
    if (!index.is_clear(c, edge) && index.is_clear({x, y}, edge)) return c;
    return Vec2{x, y};
  };
  std::vector<std::uint8_t> seen(node_count, 0);
  for (std::size_t start = 0; start < node_count; ++start) {
    if (seen[start] || slot1[start] == kNoLink) continue;
    seen[start] = 1;
    std::vector<Vec2> loop{point_of(start)};
    std::uint64_t prev = start, cur = slot0[start];
    for (std::size_t guard = 0; cur != start && cur != kNoLink && guard < node_count; ++guard) {
      seen[cur] = 1;
      loop.push_back(point_of(cur));
      const std::uint64_t next = slot0[cur] == prev ? slot1[cur] : slot0[cur];
      prev = cur;
      cur = next;
    }
    loops.push_back(smooth(std::move(loop)));
  }

  // Relaxation, within a budget of point updates over all loops.
  float total = 0.0f;
  for (const auto& l : loops) total += closed_length(l);
  const float rounds = std::round(wig * 60.0f);
  const std::uint64_t by_wiggle = rounds > 0.0f ? static_cast<std::uint64_t>(rounds) : 0;
  const float by_budget_f = 1500000.0f / std::fmax(total / (0.4f * s), 1.0f);
  const std::uint64_t by_budget = by_budget_f > 0.0f ? static_cast<std::uint64_t>(by_budget_f) : 0;
  const std::uint64_t iterations = std::min(by_wiggle, by_budget);
  if (iterations == 0) return loops;
  for (auto& l : loops) {
    std::vector<Vec2> relaxed = relax(l, region, s, iterations);
    if (!crosses_itself(relaxed)) l = std::move(relaxed);
  }
  return loops;
}

namespace {

// The loop points on a uniform grid, for choosing where the next loop
// begins: the same answer as a scan of every point of every loop (smallest
// squared distance, then the earlier loop in the list, then the earlier
// point), at the cost of the cells near the query, so that many loops do
// not make the choice quadratic.
class LoopPoints {
 public:
  explicit LoopPoints(const std::vector<std::vector<Vec2>>& loops) : loops_(loops), alive_(loops.size(), 1) {
    std::size_t total = 0;
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& l : loops) {
      total += l.size();
      for (Vec2 p : l) {
        x0 = std::fmin(x0, p.x);
        y0 = std::fmin(y0, p.y);
        x1 = std::fmax(x1, p.x);
        y1 = std::fmax(y1, p.y);
      }
    }
    const float side = std::fmax(x1 - x0, y1 - y0);
    const float per_side = std::clamp(std::sqrt(static_cast<float>(total) / 8.0f), 1.0f, 2048.0f);
    if (!(side > 0.0f) || !std::isfinite(side)) {
      origin_ = std::isfinite(x0) && std::isfinite(y0) ? Vec2{x0, y0} : Vec2{};
    } else {
      origin_ = {x0, y0};
      cell_ = side / per_side;
      cols_ = std::min<std::int64_t>(sat_i64((x1 - x0) / cell_) + 1, 2049);
      rows_ = std::min<std::int64_t>(sat_i64((y1 - y0) / cell_) + 1, 2049);
    }
    starts_.assign(static_cast<std::size_t>(cols_ * rows_) + 1, 0);
    for (const auto& l : loops)
      for (Vec2 p : l) ++starts_[cell_of(p) + 1];
    for (std::size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
    entries_.resize(total);
    std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < loops.size(); ++i)
      for (std::size_t j = 0; j < loops[i].size(); ++j) {
        entries_[fill[cell_of(loops[i][j])]++] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)};
      }
  }

  void remove(std::size_t id) { alive_[id] = 0; }

  // The loop id and point index nearest to a; pos gives each loop's place
  // in the list. At least one loop must be alive.
  std::pair<std::size_t, std::size_t> nearest(Vec2 a, const std::vector<std::size_t>& pos) const {
    const std::int64_t cx = column(a.x), cy = row(a.y);
    bool found = false;
    float best = 0.0f;
    std::size_t best_loop = 0, best_point = 0;
    const std::int64_t rings = std::max(cols_, rows_);
    for (std::int64_t r = 0; r <= rings; ++r) {
      if (found && r >= 2) {
        // Every point of ring r lies at least r - 1 cells away along x or y.
        const float reach = static_cast<float>(r - 1) * cell_ * 0.999f;
        if (reach * reach > best) break;
      }
      for (std::int64_t y = cy - r; y <= cy + r; ++y) {
        if (y < 0 || y >= rows_) continue;
        const bool edge_row = y == cy - r || y == cy + r;
        for (std::int64_t x = cx - r; x <= cx + r; x += edge_row ? 1 : std::max<std::int64_t>(2 * r, 1)) {
          if (x < 0 || x >= cols_) continue;
          const std::size_t k = static_cast<std::size_t>(x + cols_ * y);
          for (std::uint32_t e = starts_[k]; e < starts_[k + 1]; ++e) {
            const auto [li, pi] = entries_[e];
            if (!alive_[li]) continue;
            const Vec2 p = loops_[li][pi];
            const float d = (p.y - a.y) * (p.y - a.y) + (p.x - a.x) * (p.x - a.x);
            const bool better = !found || d < best ||
                                (d == best && (pos[li] < pos[best_loop] || (li == best_loop && pi < best_point)));
            if (better) {
              found = true;
              best = d;
              best_loop = li;
              best_point = pi;
            }
          }
        }
      }
    }
    return {best_loop, best_point};
  }

 private:
  std::int64_t column(float x) const { return std::clamp<std::int64_t>(sat_i64((x - origin_.x) / cell_), 0, cols_ - 1); }
  std::int64_t row(float y) const { return std::clamp<std::int64_t>(sat_i64((y - origin_.y) / cell_), 0, rows_ - 1); }
  std::size_t cell_of(Vec2 p) const { return static_cast<std::size_t>(column(p.x) + cols_ * row(p.y)); }

  struct Entry {
    std::uint32_t loop, point;
  };
  const std::vector<std::vector<Vec2>>& loops_;
  std::vector<std::uint8_t> alive_;
  Vec2 origin_;
  float cell_ = 1.0f;
  std::int64_t cols_ = 1, rows_ = 1;
  std::vector<std::uint32_t> starts_;
  std::vector<Entry> entries_;
};

}  // namespace

std::vector<Stitch> meander_fill(const Rings& rings, objects::FillRule rule, const MeanderSettings& st) {
  std::vector<Stitch> out;
  const edges::EdgeIndex index = edges::EdgeIndex::from_rings(rings, rule);
  const std::vector<std::vector<Vec2>> loops = meander_loops(rings, index, st);
  const float step = st.stitch_mm > 0.1f ? st.stitch_mm : 0.1f;
  // The list of loops left, by id; each loop's place in it. A chosen loop
  // leaves the list by the last one moving into its place.
  std::vector<std::size_t> list(loops.size()), place(loops.size());
  for (std::size_t i = 0; i < loops.size(); ++i) list[i] = place[i] = i;
  LoopPoints points(loops);
  route::InsideTravel inside(rings, rule, &index);
  while (!list.empty() && out.size() < parallel::kMaxStitches) {
    std::size_t id = list[0], pi = 0;
    if (!out.empty()) std::tie(id, pi) = points.nearest({out.back().x, out.back().y}, place);
    const std::size_t li = place[id];
    list[li] = list.back();
    place[list[li]] = li;
    list.pop_back();
    points.remove(id);
    const std::vector<Vec2>& loop = loops[id];
    const std::size_t n = loop.size();
    if (n == 0) continue;
    std::vector<Vec2> q(n + 1);
    for (std::size_t k = 0; k < n; ++k) q[k] = loop[(pi + k) % n];
    q[n] = loop[pi];

    float length = 0.0f;
    for (std::size_t k = 0; k < n; ++k) length += distance(q[k], q[k + 1]);
    const float parts = std::ceil(length / step);
    std::uint64_t count = 1;
    if (parts > 1.0f) count = parts >= static_cast<float>(parallel::kMaxStitches) ? parallel::kMaxStitches
                                                                                   : static_cast<std::uint64_t>(parts);
    const float d = length / static_cast<float>(count);
    std::vector<Stitch> sts;
    sts.push_back({q[0].x, q[0].y, false, false, false});
    std::size_t seg = 0;
    float before = 0.0f;
    for (std::uint64_t i = 1; i < count; ++i) {
      const float target = static_cast<float>(i) * d;
      while (seg + 1 < n && target > before + distance(q[seg], q[seg + 1])) {
        before += distance(q[seg], q[seg + 1]);
        ++seg;
      }
      const float l = distance(q[seg], q[seg + 1]);
      const float u = (target - before) / std::fmax(l, 0.000001f);
      Vec2 p = q[seg + 1] * u + q[seg] * (1.0f - u);
      // Where the rounded line cuts across a bend of the outline, the
      // needle goes in on the outline, on the way from the stitch before.
      const Vec2 last{sts.back().x, sts.back().y};
      if (!index.contains(p) && index.contains(last)) p = find_boundary_crossing(index, last, p, 0.0f);
      sts.push_back({p.x, p.y, false, false, false});
    }
    sts.push_back({q[n].x, q[n].y, false, false, false});

    if (!out.empty()) {
      // The link to the loop: straight where it stays in the shape, else
      // travel through the shape (within one connected part of it), else a
      // jump.
      const Vec2 a{out.back().x, out.back().y}, b = q[0];
      const float dd = distance(a, b);
      if (travel::segment_valid(index, a, b, 0.0f)) {
        if (dd > step) {
          const Vec2 dir = (b - a) / std::fmax(dd, 0.000001f);
          // The distance stops growing once the step falls below its
          // precision (a link of thousands of kilometres): the link ends there.
          for (float t = step; t < dd && out.size() < parallel::kMaxStitches; t += step) {
            const Vec2 p = a + dir * t;
            out.push_back({p.x, p.y, false, true, false});
            if (t + step == t) break;
          }
        }
      } else if (auto way = inside.find(out, a, b, step, true)) {
        way->points.pop_back();  // the loop's first stitch
        for (const Vec2 p : way->points) out.push_back({p.x, p.y, false, true, false});
      } else {
        sts.front().jump = true;
      }
    }
    out.insert(out.end(), sts.begin(), sts.end());
  }
  return out;
}

}  // namespace stitches::fill::meander
