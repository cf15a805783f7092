#include "algo/simulate/fabric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace simulate {

namespace {

constexpr std::size_t kMaxNodes = 60000;
constexpr float kThreadCompliance = 0.05f;

float len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float clampf(float v, float lo, float hi) { return std::isnan(v) ? lo : std::min(std::max(v, lo), hi); }

// A lattice spring; `wa` and `wb` are 1 for a free node and 0 for a pinned
// one, `inv_mass` the reciprocal of their sum plus the compliance (springs
// between two pinned nodes are left out: they never move anything).
struct Spring {
  std::uint32_t a = 0, b = 0;
  float rest = 0.0f;
  float lambda = 0.0f;
  float wa = 0.0f, wb = 0.0f;
  float inv_mass = 0.0f;
};

// A sewn thread between two embedded points, kept small (the solver walks
// hundreds of thousands of them many times): 32-bit node indices, the
// weights, and a bit per node that is pinned and so never moves. Its
// inverse mass is worked out once when the thread is sewn (pinned nodes
// never change).
struct Thread {
  std::array<std::uint32_t, 3> na{}, nb{};
  std::array<float, 3> wa{}, wb{};
  float rest = 0.0f;
  float lambda = 0.0f;
  float inv_mass = 0.0f;  // 1 / (sum of the free nodes' squared weights + compliance); 0: nothing moves
  std::uint8_t pinned = 0;  // bit k: node na[k]; bit 3 + k: node nb[k]
};

// A cell index along one axis, saturated so that far-off points stay
// representable; such points find no cell and fall back to the rest grid.
long long cell_of(float v) {
  const double f = std::floor(static_cast<double>(v));
  if (!(f > -1e9)) return -1000000000LL;
  if (f > 1e9) return 1000000000LL;
  return static_cast<long long>(f);
}

// Nodes per side of the square tiles that group springs and threads, so that
// a pass relaxes only the fabric around the points it has just sewn.
constexpr std::size_t kTileNodes = 4;
// Tiles round the new threads' tiles that a pass relaxes as well.
constexpr std::size_t kTileReach = 1;
// Every this many passes, and after the last, the whole lattice is relaxed.
constexpr std::size_t kGlobalEvery = 50;
// A pass relaxes the threads sewn in it and in this many passes before;
// older threads have settled and are left to the global passes, so the
// work per thread is bounded however often the needle comes back to its
// fabric.
constexpr std::size_t kLocalPasses = 8;
// Rows of lattice nodes whose springs are solved side by side.
constexpr std::size_t kInterleavedRows = 4;

// A set of indices below a bound, read back in increasing order; cleared as
// it is read.
class IndexBits {
 public:
  // Makes room for indices below n (all clear).
  void mark_all(std::size_t n) {
    if (words_.size() * 64 < n) words_.resize((n + 63) / 64, 0);
  }
  void set(std::uint32_t i) {
    words_[i / 64] |= std::uint64_t{1} << (i % 64);
    lo_ = std::min<std::size_t>(lo_, i / 64);
    hi_ = std::max<std::size_t>(hi_, i / 64 + 1);
  }
  // The indices set, in increasing order, into `out`; clears them.
  void take(std::vector<std::uint32_t>& out) {
    out.clear();
    for (std::size_t w = lo_; w < hi_; ++w) {
      std::uint64_t bits = words_[w];
      words_[w] = 0;
      while (bits) {
        out.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
        bits &= bits - 1;
      }
    }
    lo_ = std::numeric_limits<std::size_t>::max();
    hi_ = 0;
  }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t lo_ = std::numeric_limits<std::size_t>::max(), hi_ = 0;
};

class Lattice {
 public:
  Lattice(FabricSim& sim, float alpha) : sim_(sim), alpha_(alpha) {
    tiles_x_ = (sim_.nx + kTileNodes - 1) / kTileNodes;
    tiles_y_ = (sim_.ny + kTileNodes - 1) / kTileNodes;
    thread_tiles_.assign(tiles_x_ * tiles_y_, {});
    spring_tiles_.assign(tiles_x_ * tiles_y_, {});
    tile_mark_.assign(tiles_x_ * tiles_y_, 0);
  }

  std::size_t tile_of(std::size_t node) const {
    return (node / sim_.nx / kTileNodes) * tiles_x_ + (node % sim_.nx) / kTileNodes;
  }

  void build_springs() {
    const std::size_t nx = sim_.nx, ny = sim_.ny;
    // The springs of node n (to its right, below, and the two diagonals of
    // the cell below right) are springs_[group[n], group[n + 1]).
    std::vector<std::size_t> group(nx * ny + 1, 0);
    auto add = [&](std::size_t a, std::size_t b) {
      const float wa = w(a), wb = w(b);
      if (wa + wb == 0.0f) return;
      spring_tiles_[tile_of(a)].push_back(static_cast<std::uint32_t>(springs_.size()));
      springs_.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), len(sim_.rest[a] - sim_.rest[b]),
                          0.0f, wa, wb, 1.0f / (wa + wb + alpha_)});
    };
    for (std::size_t j = 0; j < ny; ++j) {
      for (std::size_t i = 0; i < nx; ++i) {
        const std::size_t n = j * nx + i;
        group[n] = springs_.size();
        if (i + 1 < nx) add(n, n + 1);
        if (j + 1 < ny) {
          add(n, n + nx);
          if (i + 1 < nx) {
            add(n, n + nx + 1);
            add(n + 1, n + nx);
          }
        }
      }
    }
    group[nx * ny] = springs_.size();
    // The order springs are solved in. Each solve waits for the one before
    // when they share a node, and one node's springs share it with the
    // next node's, so a sweep in storage order is one long chain of waits.
    // The springs of node (i, j) share nodes only with those of the nodes
    // (i - 1 ... i + 1, j - 1 ... j + 1); so rows are taken kInterleavedRows
    // at a time, each two nodes behind the row above, the nodes of the rows
    // alternating: no two springs that share a node change their order, so
    // every node sees the same corrections in the same order (the result is
    // that of storage order, bit for bit), while the solves of different
    // rows overlap.
    order_.clear();
    order_.reserve(springs_.size());
    for (std::size_t j0 = 0; j0 < ny; j0 += kInterleavedRows) {
      const std::size_t rows = std::min(kInterleavedRows, ny - j0);
      for (std::size_t step = 0; step < nx + 2 * (rows - 1); ++step)
        for (std::size_t m = 0; m < rows; ++m) {
          if (step < 2 * m || step - 2 * m >= nx) continue;
          const std::size_t n = (j0 + m) * nx + (step - 2 * m);
          for (std::size_t k = group[n]; k < group[n + 1]; ++k) order_.push_back(static_cast<std::uint32_t>(k));
        }
    }
    rank_.assign(springs_.size(), 0);
    for (std::size_t r = 0; r < order_.size(); ++r) rank_[order_[r]] = static_cast<std::uint32_t>(r);
  }

  // Fixes p to the triangle of the deformed lattice that holds it, searching
  // rings 0 to 3 around its rest cell; else to the rest grid.
  LatticeEmbedding bind(Vec2 p) const {
    const long long ci = cell_of((p.x - sim_.origin.x) / sim_.cell_mm);
    const long long cj = cell_of((p.y - sim_.origin.y) / sim_.cell_mm);
    const long long cols = static_cast<long long>(sim_.nx) - 1;
    const long long rows = static_cast<long long>(sim_.ny) - 1;
    for (long long r = 0; r <= 3; ++r) {
      for (long long dr = -r; dr <= r; ++dr) {
        for (long long dc = -r; dc <= r; ++dc) {
          if (std::max(std::llabs(dr), std::llabs(dc)) != r) continue;
          const long long i = ci + dc, j = cj + dr;
          if (i < 0 || i >= cols || j < 0 || j >= rows) continue;
          const std::size_t a = static_cast<std::size_t>(j) * sim_.nx + static_cast<std::size_t>(i);
          const std::size_t b = a + 1, d = a + sim_.nx + 1, e = a + sim_.nx;
          LatticeEmbedding out;
          if (in_triangle(p, a, b, d, out) || in_triangle(p, a, d, e, out)) return out;
        }
      }
    }
    return bind_rest(p);
  }

  void relax(std::size_t sweeps, std::span<Thread> threads) {
    order_threads(threads);
    // Laid out in that order, so that a sweep reads them front to back.
    scheduled_.resize(threads.size());
    for (std::size_t k = 0; k < threads.size(); ++k) scheduled_[k] = threads[thread_order_[k]];
    for (std::size_t s = 0; s < sweeps; ++s) {
      for (const std::uint32_t i : order_) solve_spring(springs_[i]);
      for (Thread& t : scheduled_) solve_thread(t);
    }
    for (std::size_t k = 0; k < threads.size(); ++k) threads[thread_order_[k]].lambda = scheduled_[k].lambda;
  }

  // The order the threads are solved in by a whole sweep. A thread waits
  // for the last one before it that shares a lattice node; the stitches of
  // one stretch of sewing share nodes one after the other, but stretches in
  // different places of the hoop do not. Each thread gets a level one above
  // the highest level of a thread before it that shares a node, and the
  // threads go level by level, in storage order within a level: threads
  // that share a node keep their order (the result is that of storage
  // order, bit for bit), while the threads of one level overlap.
  void order_threads(std::span<const Thread> threads) {
    node_level_.assign(sim_.current.size(), 0);
    thread_level_.resize(threads.size());
    std::uint32_t top = 0;
    for (std::size_t i = 0; i < threads.size(); ++i) {
      const Thread& t = threads[i];
      std::uint32_t level = 0;
      for (std::size_t k = 0; k < 3; ++k) level = std::max({level, node_level_[t.na[k]], node_level_[t.nb[k]]});
      ++level;
      for (std::size_t k = 0; k < 3; ++k) {
        node_level_[t.na[k]] = level;
        node_level_[t.nb[k]] = level;
      }
      thread_level_[i] = level;
      top = std::max(top, level);
    }
    level_start_.assign(static_cast<std::size_t>(top) + 2, 0);
    for (const std::uint32_t level : thread_level_) ++level_start_[level + 1];
    for (std::size_t l = 1; l < level_start_.size(); ++l) level_start_[l] += level_start_[l - 1];
    thread_order_.resize(threads.size());
    for (std::size_t i = 0; i < threads.size(); ++i)
      thread_order_[level_start_[thread_level_[i]]++] = static_cast<std::uint32_t>(i);
  }

  // Files threads [first, threads.size()) under the tiles their ends lie in.
  void file_threads(const std::vector<Thread>& threads, std::size_t first) {
    for (std::size_t i = first; i < threads.size(); ++i) {
      const std::size_t ta = tile_of(threads[i].na[0]), tb = tile_of(threads[i].nb[0]);
      thread_tiles_[ta].push_back(static_cast<std::uint32_t>(i));
      if (tb != ta) thread_tiles_[tb].push_back(static_cast<std::uint32_t>(i));
    }
  }

  // Relaxes only round threads [first, end): the springs of the tiles they
  // touch and of the tiles next to those, and the threads filed under those
  // tiles from thread `oldest` on. Far fabric and old threads hardly feel a
  // new stitch within one pass; the global passes settle them.
  void relax_near(std::size_t sweeps, std::vector<Thread>& threads, std::size_t first, std::size_t oldest) {
    active_tiles_.clear();
    const auto reach = static_cast<std::ptrdiff_t>(kTileReach);
    for (std::size_t i = first; i < threads.size(); ++i) {
      for (const auto* ends : {&threads[i].na, &threads[i].nb}) {
        for (const std::uint32_t node : *ends) {
          const std::size_t t = tile_of(node);
          const auto tx = static_cast<std::ptrdiff_t>(t % tiles_x_), ty = static_cast<std::ptrdiff_t>(t / tiles_x_);
          for (std::ptrdiff_t dy = -reach; dy <= reach; ++dy) {
            for (std::ptrdiff_t dx = -reach; dx <= reach; ++dx) {
              const std::ptrdiff_t x = tx + dx, y = ty + dy;
              if (x < 0 || y < 0 || x >= static_cast<std::ptrdiff_t>(tiles_x_) ||
                  y >= static_cast<std::ptrdiff_t>(tiles_y_))
                continue;
              const std::size_t k = static_cast<std::size_t>(y) * tiles_x_ + static_cast<std::size_t>(x);
              if (!tile_mark_[k]) {
                tile_mark_[k] = 1;
                active_tiles_.push_back(k);
              }
            }
          }
        }
      }
    }
    // In the order of a whole sweep, each once: the result then differs
    // from relaxing everything only by the fabric left out. The tiles' lists
    // are merged through a bit per spring and per thread, read back in
    // order, rather than sorted.
    spring_bits_.mark_all(springs_.size());
    thread_bits_.mark_all(threads.size());
    for (const std::size_t k : active_tiles_) {
      for (const std::uint32_t i : spring_tiles_[k]) spring_bits_.set(rank_[i]);
      // Tile lists grow in thread order: the recent threads are a tail.
      const std::vector<std::uint32_t>& list = thread_tiles_[k];
      for (auto it = std::lower_bound(list.begin(), list.end(), static_cast<std::uint32_t>(oldest)); it != list.end();
           ++it)
        thread_bits_.set(*it);
      tile_mark_[k] = 0;
    }
    spring_bits_.take(active_springs_);
    for (std::uint32_t& i : active_springs_) i = order_[i];
    thread_bits_.take(active_threads_);
    for (std::size_t s = 0; s < sweeps; ++s) {
      for (const std::uint32_t i : active_springs_) solve_spring(springs_[i]);
      for (const std::uint32_t i : active_threads_) solve_thread(threads[i]);
    }
  }

 private:
  float w(std::size_t n) const { return sim_.pinned[n] ? 0.0f : 1.0f; }

  bool in_triangle(Vec2 p, std::size_t a, std::size_t b, std::size_t c, LatticeEmbedding& out) const {
    const Vec2 pa = sim_.current[a];
    const Vec2 v0 = sim_.current[b] - pa, v1 = sim_.current[c] - pa, v2 = p - pa;
    const float d00 = geom::dot(v0, v0), d01 = geom::dot(v0, v1), d11 = geom::dot(v1, v1);
    const float d20 = geom::dot(v2, v0), d21 = geom::dot(v2, v1);
    const float det = d00 * d11 - d01 * d01;
    if (std::fabs(det) < 1e-12f) return false;
    const float v = (d11 * d20 - d01 * d21) / det;
    const float wv = (d00 * d21 - d01 * d20) / det;
    const float u = 1.0f - v - wv;
    if (!(u >= -0.0001f && v >= -0.0001f && wv >= -0.0001f)) return false;
    out = {{a, b, c}, {u, v, wv}};
    return true;
  }

  LatticeEmbedding bind_rest(Vec2 p) const {
    const float gx = clampf((p.x - sim_.origin.x) / sim_.cell_mm, 0.0f, static_cast<float>(sim_.nx - 1));
    const float gy = clampf((p.y - sim_.origin.y) / sim_.cell_mm, 0.0f, static_cast<float>(sim_.ny - 1));
    const std::size_t i = std::min(static_cast<std::size_t>(std::floor(gx)), sim_.nx - 2);
    const std::size_t j = std::min(static_cast<std::size_t>(std::floor(gy)), sim_.ny - 2);
    const float fx = gx - static_cast<float>(i), fy = gy - static_cast<float>(j);
    const std::size_t a = j * sim_.nx + i, b = a + 1, d = a + sim_.nx + 1, e = a + sim_.nx;
    if (fx >= fy) return {{a, b, d}, {1.0f - fx, fx - fy, fy}};
    return {{a, d, e}, {1.0f - fy, fx, fy - fx}};
  }

  // One spring or thread correction: one square root and one division.
  void solve_spring(Spring& sp) {
    Vec2* const cur = sim_.current.data();
    const Vec2 d = cur[sp.a] - cur[sp.b];
    const float l2 = geom::dot(d, d);
    if (l2 < 1e-12f) return;
    const float l = std::sqrt(l2);
    const float inv_l = 1.0f / l;
    const float dl = (sp.rest - l - alpha_ * sp.lambda) * sp.inv_mass;
    sp.lambda += dl;
    const Vec2 n = d * inv_l;
    cur[sp.a] += n * (sp.wa * dl);
    cur[sp.b] -= n * (sp.wb * dl);
  }

  void solve_thread(Thread& t) {
    Vec2* const cur = sim_.current.data();
    Vec2 pa, pb;
    for (std::size_t k = 0; k < 3; ++k) pa += cur[t.na[k]] * t.wa[k];
    for (std::size_t k = 0; k < 3; ++k) pb += cur[t.nb[k]] * t.wb[k];
    const Vec2 d = pa - pb;
    const float l2 = geom::dot(d, d);
    if (l2 < 1e-12f || t.inv_mass == 0.0f) return;
    const float l = std::sqrt(l2);
    const float inv_l = 1.0f / l;
    const float dl = (t.rest - l - kThreadCompliance * t.lambda) * t.inv_mass;
    t.lambda += dl;
    const Vec2 n = d * inv_l;
    for (std::size_t k = 0; k < 3; ++k) {
      if (!(t.pinned & (1u << k))) cur[t.na[k]] += n * (t.wa[k] * dl);
      if (!(t.pinned & (8u << k))) cur[t.nb[k]] -= n * (t.wb[k] * dl);
    }
  }

 public:
  Thread make_thread(const LatticeEmbedding& a, const LatticeEmbedding& b, float rest) const {
    Thread t;
    t.rest = rest;
    std::array<float, 3> share_a{}, share_b{};
    for (std::size_t k = 0; k < 3; ++k) {
      t.na[k] = static_cast<std::uint32_t>(a.nodes[k]);
      t.nb[k] = static_cast<std::uint32_t>(b.nodes[k]);
      t.wa[k] = a.weights[k];
      t.wb[k] = b.weights[k];
      if (sim_.pinned[a.nodes[k]]) t.pinned |= static_cast<std::uint8_t>(1u << k);
      if (sim_.pinned[b.nodes[k]]) t.pinned |= static_cast<std::uint8_t>(8u << k);
      share_a[k] = w(a.nodes[k]) * a.weights[k];
      share_b[k] = w(b.nodes[k]) * b.weights[k];
    }
    float ww = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) ww += share_a[k] * a.weights[k];
    for (std::size_t k = 0; k < 3; ++k) ww += share_b[k] * b.weights[k];
    t.inv_mass = ww < 1e-9f ? 0.0f : 1.0f / (ww + kThreadCompliance);
    return t;
  }

 private:

  FabricSim& sim_;
  float alpha_;
  std::vector<Spring> springs_;
  std::vector<std::uint32_t> order_;  // spring indices in the order they are solved
  std::vector<std::uint32_t> rank_;   // per spring, its place in order_
  std::size_t tiles_x_ = 0, tiles_y_ = 0;
  std::vector<std::vector<std::uint32_t>> spring_tiles_;  // springs by the tile of their first node
  std::vector<std::vector<std::uint32_t>> thread_tiles_;  // threads by the tiles of their ends
  std::vector<std::uint8_t> tile_mark_;
  std::vector<std::size_t> active_tiles_;
  std::vector<std::uint32_t> active_springs_, active_threads_;
  IndexBits spring_bits_, thread_bits_;
  // Thread order of a whole sweep (order_threads) and its scratch.
  std::vector<std::uint32_t> thread_order_, thread_level_, node_level_;
  std::vector<std::size_t> level_start_;
  std::vector<Thread> scheduled_;
};

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

Vec2 embedded_position(const LatticeEmbedding& e, std::span<const Vec2> nodes) {
  Vec2 p;
  for (std::size_t k = 0; k < 3; ++k) p += nodes[e.nodes[k]] * e.weights[k];
  return p;
}

namespace {

// The simulation; `go_on`, when given, is told the passes done and the
// passes in all after each pass, and stops the run by returning false.
FabricSim run_simulation(Box box, std::span<const Vec2> points, std::span<const std::uint8_t> sewn,
                         const simulate_modal::SimSettings& settings, bool record_frames, Progress* progress,
                         const std::function<bool(std::size_t, std::size_t)>& go_on) {
  const float s = clampf(settings.stability, 0.05f, 1.0f);
  const float pull = clampf(settings.pull_strength / s, 0.0f, 0.85f);
  const float push = clampf(settings.push_strength / s, 0.0f, 0.85f);
  const float alpha = (1.0f - s) * 0.6f / s + 0.02f;
  // The settings dialog offers 4 to 60 iterations; other values act as the
  // nearer limit, so the work per pass stays bounded.
  const std::size_t sweeps = std::clamp<std::uint64_t>(settings.iterations / 4, 3, 15);

  FabricSim sim;
  // Lattice over the box and its margin.
  const float m = std::max(finite_or(settings.hoop_margin_mm, 0.0f), 0.0f);
  sim.origin = {box.min_x - m, box.min_y - m};
  float width = std::max(finite_or((box.max_x + m) - sim.origin.x, 1.0f), 1.0f);
  float height = std::max(finite_or((box.max_y + m) - sim.origin.y, 1.0f), 1.0f);
  float cs = std::max(finite_or(settings.lattice_cell_mm, 0.25f), 0.25f);
  double cols = 0.0, rows = 0.0;
  for (;;) {
    cols = std::ceil(static_cast<double>(width / cs)) + 1.0;
    rows = std::ceil(static_cast<double>(height / cs)) + 1.0;
    if (cols * rows <= static_cast<double>(kMaxNodes) || cs > std::max(width, height)) break;
    cs *= 1.25f;
  }
  sim.cell_mm = cs;
  sim.nx = std::max<std::size_t>(static_cast<std::size_t>(cols), 2);
  sim.ny = std::max<std::size_t>(static_cast<std::size_t>(rows), 2);
  const std::size_t nodes = sim.nx * sim.ny;
  sim.rest.resize(nodes);
  sim.pinned.resize(nodes);
  for (std::size_t j = 0; j < sim.ny; ++j) {
    for (std::size_t i = 0; i < sim.nx; ++i) {
      const std::size_t n = j * sim.nx + i;
      sim.rest[n] = {sim.origin.x + static_cast<float>(i) * cs, sim.origin.y + static_cast<float>(j) * cs};
      sim.pinned[n] = (i == 0 || j == 0 || i + 1 == sim.nx || j + 1 == sim.ny) ? 1 : 0;
    }
  }
  sim.current = sim.rest;
  Lattice lattice(sim, alpha);
  lattice.build_springs();

  const std::size_t count = points.size();
  const std::size_t batch = std::max<std::size_t>(count / 200, 1);
  const std::size_t passes = (count + batch - 1) / batch;
  const std::size_t stride = std::max<std::size_t>((passes + 149) / 150, 1);
  if (progress) {
    progress->passes_total.store(passes);
    progress->passes_done.store(0);
  }
  auto is_sewn = [&](std::size_t i) { return i < sewn.size() && sewn[i] != 0; };

  std::vector<Thread> threads;
  sim.bindings.reserve(count);
  std::size_t pass_count = 0;
  std::size_t filed = 0;  // threads before this are filed under their tiles
  std::vector<std::size_t> pass_first;  // the first thread of every pass so far
  for (std::size_t l = 0; l < count; ++l) {
    sim.bindings.push_back(lattice.bind(points[l]));
    if (l > 0 && is_sewn(l)) {
      const float dist = len(points[l] - points[l - 1]);
      if (dist >= 0.0001f) threads.push_back(lattice.make_thread(sim.bindings[l - 1], sim.bindings[l], dist * (1.0f - pull)));
      if (push > 0.0f && l != 1 && is_sewn(l - 1)) {
        const Vec2 a = points[l - 2], b = points[l - 1], q = points[l];
        const float across = len(q - a);
        if (len(b - a) >= 0.001f && len(q - b) >= 0.001f && geom::dot(q - b, b - a) < 0.0f && across >= 0.0001f)
          threads.push_back(lattice.make_thread(sim.bindings[l - 2], sim.bindings[l], across * (1.0f + push)));
      }
    }
    if ((l + 1) % batch == 0 || l + 1 == count) {
      if (progress && progress->cancel.load(std::memory_order_relaxed)) return sim;
      // Each pass relaxes the fabric round the stitches it adds; every
      // kGlobalEvery passes and at the end the whole lattice settles. The
      // cost follows the stitches, not the lattice times the passes.
      const std::size_t first = filed;
      pass_first.push_back(first);
      lattice.file_threads(threads, first);
      filed = threads.size();
      if ((pass_count + 1) % kGlobalEvery == 0 || l + 1 == count) {
        lattice.relax(sweeps, threads);
      } else {
        const std::size_t oldest = pass_first[pass_first.size() > kLocalPasses ? pass_first.size() - kLocalPasses : 0];
        lattice.relax_near(std::max<std::size_t>(sweeps / 2, 3), threads, first, oldest);
      }
      ++pass_count;
      if (progress) progress->passes_done.store(pass_count, std::memory_order_relaxed);
      if (record_frames && (pass_count % stride == 0 || l + 1 == count))
        sim.frames.push_back({sim.current, l + 1});
      if (go_on && !go_on(pass_count, passes)) return sim;
    }
  }
  return sim;
}

}  // namespace

FabricSim simulate_fabric(Box box, std::span<const Vec2> points, std::span<const std::uint8_t> sewn,
                          const simulate_modal::SimSettings& settings, bool record_frames, Progress* progress) {
  return run_simulation(box, points, sewn, settings, record_frames, progress, {});
}

Vec2 compensation_step(Vec2 k, Vec2 w, Vec2 s) {
  k += (s - w) * -0.7f;
  const Vec2 off = k - w;
  const float d = len(off);
  if (d > kMaxCompensationMm) k = w + off * kMaxCompensationMm / d;
  return k;
}

std::vector<Vec2> pull_compensate(std::span<const Vec2> points, std::span<const std::uint8_t> sewn,
                                  const simulate_modal::SimSettings& settings,
                                  const std::function<bool(float)>& progress) {
  std::vector<Vec2> k(points.begin(), points.end());
  if (points.empty()) return k;
  Box box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Vec2 p : points) {
    box.min_x = std::min(box.min_x, p.x);
    box.min_y = std::min(box.min_y, p.y);
    box.max_x = std::max(box.max_x, p.x);
    box.max_y = std::max(box.max_y, p.y);
  }
  constexpr int kRounds = 4;
  bool stopped = false;
  for (int round = 0; round < kRounds; ++round) {
    std::function<bool(std::size_t, std::size_t)> go_on;
    if (progress) {
      go_on = [&](std::size_t done, std::size_t total) {
        const float f = (static_cast<float>(round) + static_cast<float>(done) / static_cast<float>(total)) /
                        static_cast<float>(kRounds);
        if (!progress(std::min(f, 1.0f))) stopped = true;
        return !stopped;
      };
    }
    const FabricSim sim = run_simulation(box, k, sewn, settings, false, nullptr, go_on);
    if (stopped) return {};
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = compensation_step(k[i], points[i], simulated_position(sim, i));
  }
  for (std::size_t i = 0; i < k.size(); ++i)
    if (len(k[i] - points[i]) >= 14.999f) k[i] = points[i];
  return k;
}

}  // namespace simulate
