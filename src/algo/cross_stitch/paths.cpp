/*
 * Builds needle paths by turning grid cells into a graph of arms on the half-cell lattice,
 * splitting it into connected pieces and walking each piece as an Euler trail. One Graph is shared
 * by all steps: cells add arms and threads, balance() appends threads until at most two vertices
 * of a piece are odd, and trace() then uses up the threads. Balancing must end before the start
 * points are chosen and the used flags are sized, since it changes both parity and thread count.
 * The needle position moves to the end of each traced path and so decides which piece comes next.
 */
#include "algo/cross_stitch/paths.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "algo/cross_stitch/nearest.h"

namespace cross_stitch {

namespace {

using Vertex = std::uint32_t;

struct Offset {
  std::int32_t dx, dy;
};
// The order of the offsets fixes the numbering of arms and threads, and with it which thread
// trace() takes when two go on equally straight.
constexpr Offset kCross[] = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
constexpr Offset kPlus[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr Offset kCrossPlus[] = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};

constexpr float kDiagonal = 1.4142135f;
constexpr float kFar = std::numeric_limits<float>::max();
// A route must be shorter by more than this to replace a known one, so that rounding in sums of
// the same steps does not queue a vertex again.
constexpr float kSlack = 0.000001f;
// Cells beyond this row or column would leave the 32-bit lattice.
constexpr std::uint64_t kLargestIndex = (std::uint64_t{1} << 30) - 1;
// Limits the partners each odd vertex proposes in balance(), so that large pieces do not list all
// pairs; vertices left over get an unlimited search afterwards.
constexpr std::size_t kCandidatesPerSearch = 6;

std::uint64_t key_of(LatticePoint p) {
  // The inner cast of y matters: a negative y widened directly to 64 bits would fill the upper
  // half with ones and overwrite x.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) | static_cast<std::uint32_t>(p.y);
}

// An arm is a line between two points, a thread is one pass of the needle over an arm, so several
// threads can name the same arm. `points`, `arms_at` and `threads_at` are indexed by vertex and
// must grow together. Entries are only appended, which keeps vertex, arm and thread numbers valid.
struct Graph {
  std::vector<LatticePoint> points;
  std::unordered_map<std::uint64_t, Vertex> point_index;
  std::vector<std::pair<Vertex, Vertex>> arms;  // (centre, end)
  std::vector<std::vector<std::uint32_t>> arms_at;
  std::vector<std::uint32_t> threads;  // arm of each thread
  std::vector<std::vector<std::uint32_t>> threads_at;

  Vertex vertex(LatticePoint p) {
    const auto [it, added] = point_index.try_emplace(key_of(p), static_cast<Vertex>(points.size()));
    if (added) {
      points.push_back(p);
      arms_at.emplace_back();
      threads_at.emplace_back();
    }
    return it->second;
  }
  // Adds one pass over the arm, which flips the parity of both its ends.
  void add_thread(std::uint32_t arm) {
    const auto t = static_cast<std::uint32_t>(threads.size());
    threads.push_back(arm);
    threads_at[arms[arm].first].push_back(t);
    threads_at[arms[arm].second].push_back(t);
  }
  float arm_length(std::uint32_t arm) const {
    const LatticePoint a = points[arms[arm].first], b = points[arms[arm].second];
    // An arm along an axis spans one half-cell unit, one to a corner spans the square root of 2.
    return (a.x == b.x || a.y == b.y) ? 1.0f : kDiagonal;
  }
  Vertex other_end(std::uint32_t arm, Vertex v) const {
    return arms[arm].first == v ? arms[arm].second : arms[arm].first;
  }
  bool odd(Vertex v) const { return threads_at[v].size() % 2 == 1; }
};

// Shortest distances along the arms from `start`. `stop` is asked about
// every vertex taken off the queue (before it is expanded) and ends the
// search by returning true. Returns the arm by which each vertex's best
// distance was reached, and the distances.
struct Search {
  std::unordered_map<Vertex, float> best;
  std::unordered_map<Vertex, std::uint32_t> via;
};

Search search(const Graph& g, Vertex start, const std::function<bool(Vertex, float)>& stop) {
  Search s;
  auto best_of = [&](Vertex v) {
    const auto it = s.best.find(v);
    return it == s.best.end() ? kFar : it->second;
  };
  using Entry = std::pair<float, Vertex>;
  // Smallest distance first, then the smaller vertex.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  s.best[start] = 0.0f;
  queue.push({0.0f, start});
  while (!queue.empty()) {
    const auto [d, v] = queue.top();
    queue.pop();
    // The queue cannot lower an entry's distance, so an improved vertex is queued a second time;
    // its older, longer entry is dropped here.
    if (d > best_of(v) + kSlack) continue;
    // After an early stop the vertices still queued hold provisional distances; rely only on those
    // already taken off the queue.
    if (stop(v, d)) break;
    for (const std::uint32_t arm : g.arms_at[v]) {
      const Vertex u = g.other_end(arm, v);
      const float nd = d + g.arm_length(arm);
      if (best_of(u) > nd + kSlack) {
        s.best[u] = nd;
        // The arm leads back towards `start`, which itself gets no entry. balance() follows these
        // arms to recover the route.
        s.via[u] = arm;
        queue.push({nd, u});
      }
    }
  }
  return s;
}

struct Pair {
  Vertex a, b;
  float distance;
};

// Adds threads until at most two vertices of the piece are odd, along short
// routes between paired odd vertices.
void balance(Graph& g, const std::vector<Vertex>& piece) {
  std::vector<Vertex> odd;
  for (const Vertex v : piece)
    if (g.odd(v)) odd.push_back(v);
  if (odd.size() < 3) return;
  const std::unordered_set<Vertex> odd_set(odd.begin(), odd.end());

  std::vector<std::tuple<float, Vertex, Vertex>> candidates;
  for (const Vertex s : odd) {
    std::size_t found = 0;
    search(g, s, [&](Vertex v, float d) {
      // Vertices arrive by growing distance, so the first six odd ones met are the nearest. A pair
      // may be proposed from both of its ends; the `taken` check below makes the second copy
      // harmless.
      if (v != s && odd_set.count(v)) {
        candidates.emplace_back(d, std::min(s, v), std::max(s, v));
        ++found;
      }
      return found >= kCandidatesPerSearch;
    });
  }
  // Ties in distance fall back to the vertex numbers, which keeps the greedy pairing the same from
  // run to run.
  std::sort(candidates.begin(), candidates.end());

  std::unordered_set<Vertex> taken;
  std::vector<Pair> pairs;
  for (const auto& [d, a, b] : candidates) {
    if (taken.count(a) || taken.count(b)) continue;
    taken.insert(a);
    taken.insert(b);
    pairs.push_back({a, b, d});
  }

  std::vector<Vertex> left;
  for (const Vertex v : odd)
    if (!taken.count(v)) left.push_back(v);
  // These vertices lost their proposed partners to closer pairs. Each is now joined to the nearest
  // other one still left, however far away; the callback removes the partner and ends the search
  // at once.
  while (left.size() >= 2) {
    const Vertex first = left.front();
    left.erase(left.begin());
    std::optional<std::pair<Vertex, float>> hit;
    search(g, first, [&](Vertex v, float d) {
      const auto it = std::find(left.begin(), left.end(), v);
      if (it == left.end()) return false;
      left.erase(it);
      hit = {v, d};
      return true;
    });
    if (!hit) break;
    pairs.push_back({first, hit->first, hit->second});
  }
  if (pairs.empty()) return;

  // The longest pair stays unjoined: its two ends become the path's ends.
  std::size_t longest = 0;
  for (std::size_t i = 1; i < pairs.size(); ++i)
    if (pairs[i].distance > pairs[longest].distance) longest = i;
  // With 6 odd vertices there are 3 pairs; joining 2 of them leaves exactly 2 odd vertices, which
  // is what a single open line allows.
  pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(longest));

  for (const Pair& p : pairs) {
    const Search s = search(g, p.a, [&](Vertex v, float) { return v == p.b; });
    // Walks back from b to a, doubling each arm on the route. A vertex inside the route gains two
    // threads and keeps its parity; only a and b change from odd to even.
    for (Vertex v = p.b; v != p.a;) {
      const auto it = s.via.find(v);
      if (it == s.via.end()) break;  // not reached: the pair lies in one piece, so never
      g.add_thread(it->second);
      v = g.other_end(it->second, v);
    }
  }
}

// Hierholzer's walk from `start` over the unused threads, taking at every
// vertex the thread that goes on straightest.
Path trace(const Graph& g, Vertex start, std::vector<std::uint8_t>& used) {
  // The stack holds the walk so far. A vertex moves to `collected` once it has no unused thread,
  // so loops found while backing up are spliced in at the right place.
  std::vector<Vertex> stack{start};
  Path collected;
  while (!stack.empty()) {
    const Vertex v = stack.back();
    float hx = 0.0f, hy = 0.0f;
    // The heading is the step by which this vertex was reached, also after backing up. At the
    // start there is none, all scores are 0 and the first unused thread is taken.
    const bool heading = stack.size() >= 2;
    if (heading) {
      const LatticePoint a = g.points[stack[stack.size() - 2]], b = g.points[v];
      const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
      const float len = std::sqrt(dx * dx + dy * dy);
      hx = dx / len;
      hy = dy / len;
    }
    std::optional<std::pair<std::uint32_t, float>> choice;
    for (const std::uint32_t t : g.threads_at[v]) {
      if (used[t]) continue;
      float score = 0.0f;
      if (heading) {
        const LatticePoint a = g.points[v], b = g.points[g.other_end(g.threads[t], v)];
        const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
        const float len = std::sqrt(dx * dx + dy * dy);
        // Cosine of the turn: 1 goes straight on, 0 is a right angle, -1 goes back over the same
        // arm.
        score = hx * (dx / len) + hy * (dy / len);
      }
      // The margin stops rounding from deciding between equal turns; the thread listed first is
      // kept.
      if (!choice || score > choice->second + 0.0001f) choice = {t, score};
    }
    if (choice) {
      used[choice->first] = 1;
      stack.push_back(g.other_end(g.threads[choice->first], v));
    } else {
      stack.pop_back();
      collected.push_back(g.points[v]);
    }
  }
  // Vertices were collected from the far end backwards, so reversing puts `start` first.
  std::reverse(collected.begin(), collected.end());
  return collected;
}

}  // namespace

std::vector<Path> cross_stitch_paths(const std::vector<Cell>& cells, std::uint64_t width, std::uint64_t height,
                                     std::uint8_t kind, std::uint8_t passes, std::int32_t cursor_x,
                                     std::int32_t cursor_y) {
  std::vector<Cell> sorted;
  for (const Cell& c : cells)
    if (c.first < height && c.second < width && c.first <= kLargestIndex && c.second <= kLargestIndex)
      sorted.push_back(c);
  // Sorting makes the numbering independent of the input order and brings repeats together for
  // removal; a repeated cell would otherwise be sewn twice.
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.empty()) return {};

  const Offset* table = kCrossPlus;
  std::size_t arms_per_cell = 8;
  if (kind == 1) {
    table = kCross;
    arms_per_cell = 4;
  } else if (kind == 2) {
    table = kPlus;
    arms_per_cell = 4;
  }
  // An even number of passes leaves all vertices even, so balance() adds nothing and each piece is
  // a closed line.
  const unsigned sewn = passes == 0 ? 1 : passes;

  Graph g;
  for (const auto& [row, col] : sorted) {
    // Cells meet through equal lattice points: column 0 and column 1 of row 0 have centres (1, 1)
    // and (3, 1), and their diagonals share the corners (2, 0) and (2, 2).
    const LatticePoint centre{static_cast<std::int32_t>(2 * col + 1), static_cast<std::int32_t>(2 * row + 1)};
    for (std::size_t i = 0; i < arms_per_cell; ++i) {
      const Vertex c = g.vertex(centre);
      const Vertex e = g.vertex({centre.x + table[i].dx, centre.y + table[i].dy});
      const auto arm = static_cast<std::uint32_t>(g.arms.size());
      g.arms.emplace_back(c, e);
      g.arms_at[c].push_back(arm);
      g.arms_at[e].push_back(arm);
      for (unsigned k = 0; k < sewn; ++k) g.add_thread(arm);
    }
  }

  // Pieces: vertices joined by arms, numbered by their lowest vertex.
  std::vector<Vertex> parent(g.points.size());
  std::iota(parent.begin(), parent.end(), Vertex{0});
  std::function<Vertex(Vertex)> root = [&](Vertex v) {
    while (parent[v] != v) {
      // Points v at its grandparent while climbing, which keeps later lookups short.
      parent[v] = parent[parent[v]];
      v = parent[v];
    }
    return v;
  };
  for (const auto& [a, b] : g.arms) {
    const Vertex ra = root(a), rb = root(b);
    // The smaller root wins, so a piece's root is its lowest vertex.
    if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
  }
  std::unordered_map<Vertex, std::size_t> piece_of_root;
  std::vector<std::vector<Vertex>> pieces;
  // Going up through the vertices numbers the pieces by their lowest vertex and leaves each
  // piece's list sorted.
  for (Vertex v = 0; v < g.points.size(); ++v) {
    const auto [it, added] = piece_of_root.try_emplace(root(v), pieces.size());
    if (added) pieces.emplace_back();
    pieces[it->second].push_back(v);
  }

  for (const auto& piece : pieces) balance(g, piece);

  std::vector<std::vector<Vertex>> starts;
  for (const auto& piece : pieces) {
    std::vector<Vertex> odd;
    for (const Vertex v : piece)
      if (g.odd(v)) odd.push_back(v);
    // An open trail must begin at one of its two odd vertices, while a closed one may begin
    // anywhere.
    starts.push_back(odd.empty() ? piece : odd);
  }

  // Each next piece is the one with a start point nearest the needle; on
  // equal distances the lower piece, then its lower point.
  std::vector<StartPoint> candidates;
  // Runs parallel to `candidates`, so that a picked index gives the graph vertex to trace from.
  std::vector<Vertex> candidate_vertex;
  for (std::size_t p = 0; p < starts.size(); ++p) {
    for (const Vertex v : starts[p]) {
      candidates.push_back({g.points[v], static_cast<std::uint32_t>(p)});
      candidate_vertex.push_back(v);
    }
  }
  NearestStarts index(std::move(candidates));
  std::vector<std::uint8_t> used(g.threads.size(), 0);
  std::vector<Path> out;
  out.reserve(pieces.size());
  std::int64_t cx = cursor_x, cy = cursor_y;
  while (const std::optional<std::size_t> pick = index.nearest(cx, cy)) {
    // Retires all start points of the piece, not just the picked one; otherwise a piece could be
    // picked again after its threads are used up.
    index.take_piece(index[*pick].piece);
    Path path = trace(g, candidate_vertex[*pick], used);
    cx = path.back().x;
    cy = path.back().y;
    out.push_back(std::move(path));
  }
  return out;
}

}  // namespace cross_stitch
