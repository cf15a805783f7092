/*
 * Turns a grid of inside cells and a per-cell distance field into centre-line polylines, called
 * chains. skeleton_chains drives the work: it copies the inside mask, thins the copy to narrow
 * lines, prunes short side branches, reads the rest as a graph of nodes and edges, joins edges
 * that merely pass through a node, and trims and smooths each resulting polyline. If no polyline
 * survives that, it falls back on a straight axis through the shape. Thinning and pruning change
 * the mask in place, while a graph is a snapshot of it, so a graph has to be rebuilt after each
 * change to the mask. The adjacency lists leave out edges that return to their own node, and the
 * walks along arms and spurs rely on that when they read a list's size as the node's degree.
 */
#include "algo/satin_convert/skeleton.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "base/fatal.h"

namespace satin_convert {

namespace {

// Marks "no index". It is the largest size_t, so it cannot collide with the position of a cell,
// node or edge.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The grid test has to come first: the index of a neighbour off the grid must not be used to read
// the mask.
bool is_set(const std::vector<std::uint8_t>& mask, const Neighbour& n) { return n.in_grid && mask[n.index] != 0; }

std::size_t set_neighbour_count(const std::vector<std::uint8_t>& mask, std::uint64_t w, std::uint64_t h,
                                std::size_t i) {
  std::size_t n = 0;
  for (const Neighbour& nb : cell_neighbours(w, h, i)) n += is_set(mask, nb) ? 1 : 0;
  return n;
}

// An edge of the chain builder: a polyline between two nodes, or a closed
// loop without nodes.
struct WorkingEdge {
  // Both ends stay kNone for a loop traced without nodes. Merging can also produce an edge whose
  // two ends are the same node; neither kind is joined any further.
  std::size_t from = kNone;
  std::size_t to = kNone;
  std::vector<Vec2> points;
};

// Reads the node's first cell instead of its averaged position, which for a cluster of cells need
// not fall on a set cell. Needs a node with at least one cell, which skeleton_graph ensures by
// starting each node from one.
float node_distance(const SkeletonGraph& g, const std::vector<float>& distance, std::size_t node) {
  return distance[g.nodes[node].cells.front()];
}

// Whether the straight segment from P to the arm's point at min(r, 0.9 L)
// stays inside (distance > 0 at every sample).
bool arm_stays_inside(const std::vector<Arm>& arms, float r, const Raster& raster, const std::vector<float>& distance,
                      Vec2 p, std::size_t index) {
  const Arm& arm = arms[index];
  const Vec2 q = point_along(arm.polyline, std::min(r, 0.9f * arm.length));
  // Samples lie at most 0.75 of a cell apart, so the segment cannot step over a whole cell unseen.
  // A segment 3 cells long gives a span of 4: samples at 0, 1/4, 1/2 and 3/4, with the end point q
  // tested by the return. A span that is not finite falls back to one sample plus the end.
  const double span = static_cast<double>(geom::distance(q, p)) / (0.75 * static_cast<double>(raster.cell));
  std::size_t n = 1;
  if (std::isfinite(span) && span > 1.0) n = static_cast<std::size_t>(std::min(std::ceil(span), 1e7));
  for (std::size_t k = 0; k < n; ++k) {
    const Vec2 s = p + (q - p) * (static_cast<float>(k) / static_cast<float>(n));
    // Written as a negated comparison so that a NaN distance counts as outside.
    if (!(distance_at(raster, distance, s) > 0.0f)) return false;
  }
  return distance_at(raster, distance, q) > 0.0f;
}

// A branch from its free tip to the junction it hangs on. `walked` holds its edges in order from
// the tip, `passed` the nodes on the way including the tip but not `end`, so a caller can clear
// both lists and leave the junction standing. `points` runs from tip to end.
struct Spur {
  std::size_t tip = 0;
  std::size_t end = 0;
  std::vector<std::size_t> walked;
  std::vector<std::size_t> passed;
  std::vector<Vec2> points;
  float length = 0.0f;
};

// Follows the branch from the tip through nodes of degree 2 and stops at the first node of another
// degree. Gives nothing when the walk meets a node again or when it does not end at a junction.
// The tip needs at least one entry in `adj`.
std::optional<Spur> walk_spur(const SkeletonGraph& g, const std::vector<std::vector<std::size_t>>& adj,
                              const Raster& raster, std::size_t tip) {
  Spur spur;
  spur.tip = tip;
  spur.passed.push_back(tip);
  std::size_t cur = tip, e = adj[tip].front();
  for (std::size_t step = 0;; ++step) {
    // A walk that takes more steps than there are edges would be repeating one, so this bounds the
    // loop.
    if (step >= g.edges.size()) return std::nullopt;
    std::vector<Vec2> poly = edge_polyline(g.edges[e], g.nodes, raster);
    // Edges are stored in the direction they were traced; turning the polyline makes it start at
    // the node the walk is standing on.
    if (g.edges[e].from != cur) std::reverse(poly.begin(), poly.end());
    // Each later polyline starts with the node position that ended the one before, so its first
    // point is skipped to avoid a duplicate.
    spur.points.insert(spur.points.end(), poly.begin() + (spur.points.empty() ? 0 : 1), poly.end());
    spur.length += polyline_length(poly);
    spur.walked.push_back(e);
    const std::size_t next = g.edges[e].from == cur ? g.edges[e].to : g.edges[e].from;
    if (next == cur || std::find(spur.passed.begin(), spur.passed.end(), next) != spur.passed.end())
      return std::nullopt;
    if (adj[next].size() != 2) {
      spur.end = next;
      break;
    }
    const std::size_t other = adj[next][0] == e ? adj[next][1] : adj[next][0];
    if (other == e) return std::nullopt;
    spur.passed.push_back(next);
    cur = next;
    e = other;
  }
  // A free-standing line has two tips and no junction, so its walk ends at a node of degree 1.
  // Refusing it here keeps whole strokes from being pruned as spurs.
  if (adj[spur.end].size() < 3) return std::nullopt;
  return spur;
}

// Decides whether a spur is a mere offshoot between two arms of its junction. It takes the nearest
// arm on either side by angle, checks that straight shortcuts from a point on the spur to both
// arms stay inside the shape, and requires every other arm to be longer than the spur.
bool junction_test(const SkeletonGraph& g, const std::vector<std::vector<std::size_t>>& adj, const Raster& raster,
                   const std::vector<float>& distance, const Spur& spur, float d_end) {
  if (spur.walked.empty()) base::fatal("chain has an edge");
  // The last edge walked is the one that touches the junction, so tracing from there leads back
  // out along the spur towards its tip.
  const std::size_t last = spur.walked.back();
  const Arm spur_arm = trace_arm(g, adj, raster, spur.end, last);
  const Vec2 s = spur_arm.direction;
  std::vector<Arm> others;
  std::vector<float> angles;
  for (std::size_t e : adj[spur.end]) {
    if (e == last) continue;
    Arm arm = trace_arm(g, adj, raster, spur.end, e);
    const Vec2 o = arm.direction;
    // The signed angle from the spur's direction to the arm's, from their cross and dot products.
    // With the spur along (1, 0), an arm along (0, 1) gives +pi/2 and one along (0, -1) gives
    // -pi/2.
    angles.push_back(std::atan2(s.x * o.y - s.y * o.x, s.x * o.x + s.y * o.y));
    others.push_back(std::move(arm));
  }
  if (others.size() < 2) return false;
  std::size_t pos = kNone, neg = kNone;
  for (std::size_t i = 0; i < others.size(); ++i) {
    // Picks the smallest angle on the positive side, zero included, and the one closest to zero on
    // the negative side: the two arms that enclose the spur.
    if (angles[i] >= 0.0f) {
      if (pos == kNone || angles[i] < angles[pos]) pos = i;
    } else if (angles[i] < 0.0f) {
      if (neg == kNone || angles[i] > angles[neg]) neg = i;
    }
  }
  // With all arms on one side the spur does not lie between two of them.
  if (pos == kNone || neg == kNone) return false;
  // The reach grows with the width at the junction but stays short of the tip. A spur of length 10
  // with d_end 2 gives min(9, 6) = 6.
  const float r = std::min(0.9f * spur.length, 3.0f * d_end);
  const Vec2 p = point_along(spur_arm.polyline, r);
  if (!arm_stays_inside(others, r, raster, distance, p, pos)) return false;
  if (!arm_stays_inside(others, r, raster, distance, p, neg)) return false;
  float shortest = std::numeric_limits<float>::infinity();
  for (const Arm& a : others) shortest = std::min(shortest, a.length);
  // Strict, so a spur as long as the shortest other arm fails the test.
  return shortest > spur.length;
}

// Joins edges through nodes of degree 2 until none is left.
void merge_degree_two_nodes(std::vector<WorkingEdge>& edges) {
  // Each round joins one pair and builds the adjacency anew, because erasing edges shifts the
  // indices held in it. Every join leaves one edge fewer, so the loop ends.
  while (true) {
    std::size_t count = 0;
    for (const WorkingEdge& e : edges) {
      if (e.from != kNone) count = std::max(count, e.from + 1);
      if (e.to != kNone) count = std::max(count, e.to + 1);
    }
    std::vector<std::vector<std::size_t>> adj(count);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const WorkingEdge& e = edges[i];
      // Closed edges do not count towards a degree. Two edges that both link nodes 0 and 1 are
      // joined at node 0 into one edge from 1 to 1, which is then left alone instead of being
      // joined to itself.
      if (e.from == kNone || e.to == kNone || e.from == e.to) continue;
      adj[e.from].push_back(i);
      adj[e.to].push_back(i);
    }
    std::size_t v = kNone;
    for (std::size_t n = 0; n < count; ++n)
      if (adj[n].size() == 2 && adj[n][0] != adj[n][1]) {
        v = n;
        break;
      }
    if (v == kNone) return;
    const std::size_t i1 = adj[v][0], i2 = adj[v][1];
    WorkingEdge e1 = edges[i1], e2 = edges[i2];
    // Turns the first edge to end at v and the second to start there, so that their points can be
    // strung together in order.
    if (e1.to != v) std::reverse(e1.points.begin(), e1.points.end());
    const std::size_t from = e1.to == v ? e1.from : e1.to;
    if (e2.from != v) std::reverse(e2.points.begin(), e2.points.end());
    const std::size_t to = e2.from == v ? e2.to : e2.from;
    WorkingEdge joined{from, to, {}};
    // The first edge's last point is the position of v, which the second edge repeats as its
    // first, so one copy is dropped.
    joined.points.assign(e1.points.begin(), e1.points.end() - (e1.points.empty() ? 0 : 1));
    joined.points.insert(joined.points.end(), e2.points.begin(), e2.points.end());
    // The higher index goes first; erasing the lower one before it would shift it.
    edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(std::max(i1, i2)));
    edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(std::min(i1, i2)));
    edges.push_back(std::move(joined));
  }
}

// Serves a mask whose graph has no edges, such as a plain ring: there each cell has two set
// neighbours, so none becomes a node. Starts at the first set cell, steps to the first unvisited
// neighbour until none is left, then repeats the first point to close the loop. A lone cell gives
// nothing.
std::optional<WorkingEdge> trace_closed_loop(const std::vector<std::uint8_t>& mask, const Raster& raster) {
  std::size_t start = kNone;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] == 1) {
      start = i;
      break;
    }
  if (start == kNone) return std::nullopt;
  std::vector<std::uint8_t> visited(mask.size(), 0);
  visited[start] = 1;
  WorkingEdge edge;
  edge.points.push_back(raster.position_of(start));
  std::size_t cur = start;
  while (true) {
    std::size_t next = kNone;
    for (const Neighbour& n : cell_neighbours(raster.width, raster.height, cur))
      if (n.in_grid && mask[n.index] == 1 && !visited[n.index]) {
        next = n.index;
        break;
      }
    if (next == kNone) break;
    visited[next] = 1;
    edge.points.push_back(raster.position_of(next));
    cur = next;
  }
  if (edge.points.size() < 2) return std::nullopt;
  edge.points.push_back(edge.points.front());
  return edge;
}

// Trims unreliable ends off a polyline, smooths it and thins out its points. Gives nothing for
// empty input or when less than 1 unit of length is left.
std::optional<Chain> refine_chain(const std::vector<Vec2>& p, const Raster& raster, const std::vector<float>& distance) {
  const std::size_t n = p.size();
  if (n == 0) return std::nullopt;
  const float c = raster.cell;
  auto D = [&](Vec2 q) { return distance_at(raster, distance, q); };
  std::vector<float> widths(n);
  for (std::size_t i = 0; i < n; ++i) widths[i] = D(p[i]);
  sort_total_order(widths);
  // The median distance along the line, the upper of the two middle values for an even count,
  // stands for the typical half-width and is little affected by a few odd points.
  const float m = widths[n / 2];
  double kw = std::ceil(1.5 * static_cast<double>(m) / static_cast<double>(c)) + 2.0;
  if (!std::isfinite(kw)) kw = 1.0;
  // How many points at each end may be searched for a good one: a stretch related to the width, at
  // most a quarter of the points, at least one. With m = 2 and c = 0.5, kw is ceil(6) + 2 = 8; 100
  // points give k = 8, 20 points give k = 5.
  const std::size_t k = std::max<std::size_t>(
      1, std::min(static_cast<std::size_t>(std::clamp(kw, 0.0, 1e9)), n / 4));
  // A point is good when it lies near the ridge of the distance field: one and two cells to either
  // side, the distance may exceed its own by half a cell at most. It must also reach half the
  // median. The direction comes from points up to two places away, clamped at the ends; if it is
  // zero, the sideways test is skipped.
  auto good = [&](std::size_t i) {
    const Vec2 d = p[std::min(i + 2, n - 1)] - p[i - std::min<std::size_t>(i, 2)];
    const Vec2 u = unit_or_zero(d);
    const float here = D(p[i]);
    if (!(u.x == 0.0f && u.y == 0.0f)) {
      const Vec2 q{-u.y, u.x};
      const float around = std::max(std::max(D(p[i] + q * c), D(p[i] - q * c)),
                                    std::max(D(p[i] + q * (2.0f * c)), D(p[i] - q * (2.0f * c))));
      if (!(here + 0.5f * c >= around)) return false;
    }
    return here >= 0.5f * m;
  };
  // If no point within reach is good, that end stays untrimmed.
  std::size_t start = 0, end = n - 1;
  for (std::size_t i = 0; i < k; ++i)
    if (good(i)) {
      start = i;
      break;
    }
  for (std::size_t j = 0; j < k; ++j)
    if (good(n - 1 - j)) {
      end = n - 1 - j;
      break;
    }
  // The two searches cannot meet when there are two or more points, as k is at most a quarter of n
  // or 1; a single point is taken as it is.
  Chain chain = start < end ? Chain(p.begin() + static_cast<std::ptrdiff_t>(start),
                                    p.begin() + static_cast<std::ptrdiff_t>(end) + 1)
                            : p;
  if (chain.size() >= 3) {
    for (int pass = 0; pass < 3; ++pass) {
      // Each pass reads `chain` and writes `next`, so a point is averaged with neighbours from
      // before the pass. The end points stay fixed. Heights 0, 1, 0 become 0, 0.5, 0 after one
      // pass.
      Chain next = chain;
      for (std::size_t j = 1; j + 1 < chain.size(); ++j)
        next[j] = chain[j - 1] * 0.25f + chain[j] * 0.5f + chain[j + 1] * 0.25f;
      chain = std::move(next);
    }
    // Drops inner points closer than 0.75 of a cell to the last one kept. The final point is added
    // whatever its distance, so the chain keeps its full extent.
    Chain kept{chain.front()};
    for (std::size_t j = 1; j + 1 < chain.size(); ++j)
      if (geom::distance(chain[j], kept.back()) >= 0.75f * c) kept.push_back(chain[j]);
    kept.push_back(chain.back());
    chain = std::move(kept);
  }
  // The negated form also turns away a NaN length.
  if (!(polyline_length(chain) >= 1.0f)) return std::nullopt;
  return chain;
}

}  // namespace

// The order of the offsets is part of the behaviour: the walks that trace edges and loops take the
// first neighbour that fits. Coordinates are signed so that stepping off the left or lower side
// gives -1 instead of wrapping. In a grid 5 wide and at least 3 high, index 7 is column 2, row 1,
// and its first neighbour is column 1, row 2, index 11. The width must not be zero.
std::array<Neighbour, 8> cell_neighbours(std::uint64_t w, std::uint64_t h, std::size_t index) {
  const auto col = static_cast<std::int64_t>(index % w), row = static_cast<std::int64_t>(index / w);
  static constexpr std::array<std::pair<int, int>, 8> kOffsets{
      {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
  std::array<Neighbour, 8> out{};
  for (std::size_t i = 0; i < 8; ++i) {
    const std::int64_t c = col + kOffsets[i].first, r = row + kOffsets[i].second;
    if (c < 0 || r < 0 || c >= static_cast<std::int64_t>(w) || r >= static_cast<std::int64_t>(h)) continue;
    out[i] = {true, static_cast<std::size_t>(r * static_cast<std::int64_t>(w) + c)};
  }
  return out;
}

namespace {

// Whether a set cell whose eight neighbours are set as in `pattern` (bit j
// for the j-th neighbour going round from the one above: above, upper right,
// right, lower right, below, lower left, left, upper left) is cleared by the
// first sub-pass (bit 0) and by the second (bit 1): two to six neighbours
// set, one clear-to-set step going round, and the sub-pass's own corner
// test.
constexpr std::array<std::uint8_t, 256> thinning_table() {
  std::array<std::uint8_t, 256> table{};
  for (int pattern = 0; pattern < 256; ++pattern) {
    bool seq[8] = {};
    for (int j = 0; j < 8; ++j) seq[j] = (pattern >> j) & 1;
    int b = 0, a = 0;
    for (int j = 0; j < 8; ++j) {
      b += seq[j] ? 1 : 0;
      if (!seq[j] && seq[(j + 1) % 8]) ++a;
    }
    // Fewer than two set neighbours means a line end or lone cell, which must stay; more than six
    // means the cell is still deep in the shape. More than one clear-to-set step means the
    // neighbours form separate groups that clearing the cell could disconnect.
    if (b < 2 || b > 6 || a != 1) continue;
    const bool n = seq[0], e = seq[2], s = seq[4], wn = seq[6];
    std::uint8_t clears = 0;
    // Pattern 31 has the cells from above round to below set: five neighbours, one step. Above,
    // right and below are all set, so the first sub-pass keeps the cell, but the left is clear, so
    // the second clears it and the entry is 2.
    if (!((n && e && s) || (e && s && wn))) clears |= 1;
    if (!((n && e && wn) || (n && s && wn))) clears |= 2;
    table[static_cast<std::size_t>(pattern)] = clears;
  }
  return table;
}

// Built at compile time, so a test in the scan is a single lookup.
constexpr std::array<std::uint8_t, 256> kThinning = thinning_table();

}  // namespace

// Thins the set cells in place to narrow lines by repeating two sub-passes until neither clears
// anything. The mask must hold w * h cells, with 1 for set. Set cells on the outer ring are never
// cleared, but they do count as neighbours.
void thin_mask(std::vector<std::uint8_t>& mask, std::uint64_t w, std::uint64_t h) {
  // Only a cell with a clear neighbour can be cleared (one with all eight
  // set fails the count test), so the scan looks at the border cells alone:
  // those of the start, and the set neighbours of every cell cleared since.
  // Each sub-pass tests against the mask as it was before it, so the order of
  // the scan does not matter: the result is that of testing every cell.
  // Candidates never lie on the grid's outer ring, so their neighbours are
  // at fixed offsets. A cell's test depends on its neighbours alone: one that
  // failed both sub-passes leaves the scan until a neighbour is cleared.
  const auto iw = static_cast<std::int64_t>(w), ih = static_cast<std::int64_t>(h);
  const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(w);
  // The order has to match the bits of thinning_table: above first, then clockwise, where "above"
  // is the next higher row.
  const std::ptrdiff_t offsets[8] = {step, step + 1, 1, 1 - step, -step, -step - 1, -1, step - 1};
  // Per cell: kQueued while it is a candidate, kFailed << sub once it failed
  // that sub-pass with its neighbours as they are.
  constexpr std::uint8_t kQueued = 1, kFailed = 2, kSettled = kQueued | kFailed | (kFailed << 1);
  std::vector<std::uint8_t> state(mask.size(), 0);
  // The outer ring counts as queued, so that no cell of it is ever taken.
  for (std::int64_t col = 0; col < iw; ++col) {
    state[static_cast<std::size_t>(col)] = kQueued;
    if (ih > 0) state[static_cast<std::size_t>((ih - 1) * iw + col)] = kQueued;
  }
  for (std::int64_t row = 0; row < ih; ++row) {
    state[static_cast<std::size_t>(row * iw)] = kQueued;
    if (iw > 0) state[static_cast<std::size_t>(row * iw + iw - 1)] = kQueued;
  }
  const std::ptrdiff_t around[8] = {-step - 1, -step, -step + 1, -1, 1, step - 1, step, step + 1};
  // Cell indices fit 32 bits (a grid holds at most kMaxRasterCells cells),
  // which halves the lists the scan walks.
  std::vector<std::uint32_t> candidates;
  for (std::int64_t row = 1; row + 1 < ih; ++row) {
    const std::uint8_t* up = mask.data() + (row - 1) * iw;
    const std::uint8_t* mid = up + iw;
    const std::uint8_t* down = mid + iw;
    for (std::int64_t col = 1; col + 1 < iw; ++col) {
      if (mid[col] != 1) continue;
      const bool border = !up[col - 1] || !up[col] || !up[col + 1] || !mid[col - 1] || !mid[col + 1] ||
                          !down[col - 1] || !down[col] || !down[col + 1];
      if (!border) continue;
      const auto i = static_cast<std::uint32_t>(row * iw + col);
      state[i] = kQueued;
      candidates.push_back(i);
    }
  }
  std::vector<std::uint32_t> marked;
  while (true) {
    bool cleared = false;
    for (int sub = 0; sub < 2; ++sub) {
      const unsigned shift = static_cast<unsigned>(sub);
      const std::uint8_t failed = static_cast<std::uint8_t>(kFailed << sub);
      // Written without branches as well (whether a cell goes is as hard to
      // foresee): every tested cell is written past the end of `marked` and
      // kept when it goes; one that stays is marked failed.
      marked.resize(candidates.size());
      std::size_t count = 0;
      for (const std::uint32_t i : candidates) {
        // Skips cells cleared earlier in this round, which stay in the list until its end, and
        // cells that already failed this sub-pass with the same neighbours.
        if (!mask[i] || (state[i] & failed)) continue;
        const std::uint8_t* cell = mask.data() + i;
        const auto set = [cell](std::ptrdiff_t d, unsigned bit) { return (cell[d] != 0 ? 1u : 0u) << bit; };
        const unsigned pattern = set(offsets[0], 0) | set(offsets[1], 1) | set(offsets[2], 2) | set(offsets[3], 3) |
                                 set(offsets[4], 4) | set(offsets[5], 5) | set(offsets[6], 6) | set(offsets[7], 7);
        const unsigned goes = (kThinning[pattern] >> shift) & 1u;
        marked[count] = i;
        count += goes;
        // With goes = 1 the mask goes - 1 is 0 and nothing is added; with goes = 0 it wraps to all
        // ones and the failed bit is set.
        state[i] = static_cast<std::uint8_t>(state[i] | (failed & static_cast<std::uint8_t>(goes - 1u)));
      }
      marked.resize(count);
      for (std::size_t i : marked) mask[i] = 0;
      cleared |= !marked.empty();
      // The set neighbours of the cleared cells now lie on the border, and
      // those that failed a test may pass it now. Written without branches
      // (which set neighbours a cleared cell has is hard to foresee): each
      // neighbour is written past the end and kept when it is new.
      std::size_t length = candidates.size();
      // Eight places per cleared cell is the most that can be added, so writing past the end stays
      // within the buffer. The pointer is taken after the resize, which may move the data.
      candidates.resize(length + 8 * marked.size());
      std::uint32_t* next = candidates.data();
      for (const std::uint32_t i : marked) {
        for (const std::ptrdiff_t d : around) {
          const auto k = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(i) + d);
          const bool set = mask[k] == 1;
          const bool fresh = set && !(state[k] & kQueued);
          // Overwriting the state drops the failed bits along with queuing the cell, since those
          // results were found with a neighbour that has now gone.
          state[k] = set ? kQueued : state[k];
          next[length] = k;
          length += fresh ? 1 : 0;
        }
      }
      candidates.resize(length);
    }
    if (!cleared) break;
    std::erase_if(candidates, [&](std::uint32_t i) {
      if (mask[i] == 0) return true;
      // A cell with one failure must stay. If it fails the first sub-pass (state 3), then loses a
      // neighbour (state 1) and fails the second (state 5), the first still has to be tried again.
      if (state[i] != kSettled) return false;
      state[i] = 0;  // taken again when a neighbour is cleared
      return true;
    });
  }
}

namespace {

// The indices of the set bytes of `mask`, in increasing order. A thinned
// mask is nearly all clear: eight bytes are looked at together.
std::vector<std::size_t> set_cells_of(const std::vector<std::uint8_t>& mask) {
  std::vector<std::size_t> out;
  const std::size_t n = mask.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    // Copying the bytes avoids alignment and aliasing trouble, and as the word is just compared
    // with zero, byte order does not matter.
    std::memcpy(&word, mask.data() + i, sizeof word);
    if (word == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k)
      if (mask[k]) out.push_back(k);
  }
  // The bytes that do not fill a word: of 20 cells, 16 are covered in two words and 16 to 19 are
  // looked at here.
  for (; i < n; ++i)
    if (mask[i]) out.push_back(i);
  return out;
}

// Per-cell scratch of one thread, as large as the largest grid seen, kept
// at its clear value between calls: each call clears the cells it wrote,
// so a call costs what its set cells cost, not what the grid does.
template <class T, T kClear>
class CellScratch {
 public:
  // Objects with the same T and kClear on one thread share the same storage, so two of them must
  // not be alive together. The two in skeleton_graph differ in type and do not meet.
  explicit CellScratch(std::size_t cells) : values_(storage()) {
    if (values_.size() < cells) values_.resize(cells, kClear);
  }
  ~CellScratch() {
    for (const std::size_t i : written_) values_[i] = kClear;
  }
  CellScratch(const CellScratch&) = delete;
  CellScratch& operator=(const CellScratch&) = delete;
  T operator[](std::size_t i) const { return values_[i]; }
  // A cell is noted when it leaves the clear value, so later changes add nothing: going from
  // kNoNode to kNodeCell to a node number makes one entry for the destructor to undo.
  void set(std::size_t i, T v) {
    if (values_[i] == kClear) written_.push_back(i);
    values_[i] = v;
  }

 private:
  static std::vector<T>& storage() {
    thread_local std::vector<T> values;
    return values;
  }
  std::vector<T>& values_;
  std::vector<std::size_t> written_;
};

}  // namespace

// Splits a thinned mask into nodes, which are touching clusters of set cells whose set neighbours
// number other than two, and edges, the runs of two-neighbour cells between them. In a straight
// line of five cells the two ends are nodes and the middle three form one edge. A ring without
// such a cell yields neither nodes nor edges.
SkeletonGraph skeleton_graph(const std::vector<std::uint8_t>& mask, const Raster& raster) {
  const std::uint64_t w = raster.width, h = raster.height;
  SkeletonGraph g;
  // Per cell: the number of its node, kNodeCell for a node cell not yet
  // given one, kNoNode for any other cell (a grid holds far fewer than 2^32
  // cells).
  constexpr std::uint32_t kNoNode = std::numeric_limits<std::uint32_t>::max(), kNodeCell = kNoNode - 1;
  CellScratch<std::uint32_t, kNoNode> node_of(mask.size());
  // Both marker values sit at the top of the range, so one comparison excludes them.
  const auto numbered = [&node_of](std::size_t i) { return node_of[i] < kNodeCell; };
  // Node cells in increasing order: the order of a row-major scan.
  std::vector<std::size_t> node_cells;
  for (const std::size_t i : set_cells_of(mask))
    if (set_neighbour_count(mask, w, h, i) != 2) {
      node_of.set(i, kNodeCell);
      node_cells.push_back(i);
    }
  std::vector<std::size_t> stack;
  for (const std::size_t i : node_cells) {
    if (node_of[i] != kNodeCell) continue;
    const auto id = static_cast<std::uint32_t>(g.nodes.size());
    SkeletonNode node;
    // Cells get their number when they are pushed, not when they are popped, so that none enters
    // the stack twice.
    node_of.set(i, id);
    stack.assign(1, i);
    while (!stack.empty()) {
      const std::size_t c = stack.back();
      stack.pop_back();
      node.cells.push_back(c);
      for (const Neighbour& nb : cell_neighbours(w, h, c))
        if (nb.in_grid && node_of[nb.index] == kNodeCell) {
          node_of.set(nb.index, id);
          stack.push_back(nb.index);
        }
    }
    double sx = 0.0, sy = 0.0;
    for (std::size_t c : node.cells) {
      const Vec2 p = raster.position_of(c);
      sx += p.x;
      sy += p.y;
    }
    const auto cnt = static_cast<double>(node.cells.size());
    node.position = {static_cast<float>(sx / cnt), static_cast<float>(sy / cnt)};
    g.nodes.push_back(std::move(node));
  }
  // Marks the cells already used by an edge, so that a run traced from one end is not traced again
  // from the other.
  CellScratch<std::uint8_t, 0> visited(mask.size());
  std::set<std::pair<std::size_t, std::size_t>> direct;
  for (std::size_t v = 0; v < g.nodes.size(); ++v) {
    for (std::size_t ci = 0; ci < g.nodes[v].cells.size(); ++ci) {
      const std::size_t cell = g.nodes[v].cells[ci];
      for (const Neighbour& nb : cell_neighbours(w, h, cell)) {
        // Every node cell has its number by now.
        if (!is_set(mask, nb) || (numbered(nb.index) && node_of[nb.index] == v) || visited[nb.index]) continue;
        if (numbered(nb.index)) {
          const std::size_t other = node_of[nb.index];
          const std::size_t a = std::min(v, other), b = std::max(v, other);
          if (direct.insert({a, b}).second) g.edges.push_back({{}, a, b});
          continue;
        }
        SkeletonEdge edge;
        edge.from = v;
        // The edge starts as a loop on v and keeps that form if the run ends without reaching a
        // numbered cell.
        edge.to = v;
        std::size_t prev = cell, cur = nb.index;
        while (true) {
          visited.set(cur, 1);
          edge.cells.push_back(cur);
          std::size_t next = kNone;
          // A cell on a run has two set neighbours and one of them is `prev`, so this finds the
          // way onward.
          for (const Neighbour& n2 : cell_neighbours(w, h, cur))
            if (n2.in_grid && mask[n2.index] == 1 && n2.index != prev && n2.index != cur) {
              next = n2.index;
              break;
            }
          if (next == kNone) break;
          if (numbered(next)) {
            edge.to = node_of[next];
            break;
          }
          if (visited[next]) break;
          prev = cur;
          cur = next;
        }
        g.edges.push_back(std::move(edge));
      }
    }
  }
  return g;
}

// Lists the edge indices at each node in increasing order. Parallel edges between the same two
// nodes are both listed, so the size of a list is the number of edge ends leading to other nodes.
std::vector<std::vector<std::size_t>> adjacency(const SkeletonGraph& graph) {
  std::vector<std::vector<std::size_t>> adj(graph.nodes.size());
  for (std::size_t i = 0; i < graph.edges.size(); ++i) {
    const SkeletonEdge& e = graph.edges[i];
    if (e.from == e.to) continue;
    adj[e.from].push_back(i);
    adj[e.to].push_back(i);
  }
  return adj;
}

// Has at least two points even for an edge without cells, so callers can skip the first one
// freely. For an edge back to its own node the polyline is closed.
std::vector<Vec2> edge_polyline(const SkeletonEdge& edge, const std::vector<SkeletonNode>& nodes, const Raster& raster) {
  std::vector<Vec2> out;
  out.reserve(edge.cells.size() + 2);
  out.push_back(nodes[edge.from].position);
  for (std::size_t c : edge.cells) out.push_back(raster.position_of(c));
  out.push_back(nodes[edge.to].position);
  return out;
}

// Follows an arm from node v, starting with edge e, through nodes of degree 2 until a junction, a
// tip or a return. The polyline starts at v. Unlike walk_spur it accepts any kind of end.
Arm trace_arm(const SkeletonGraph& graph, const std::vector<std::vector<std::size_t>>& adj, const Raster& raster,
              std::size_t v, std::size_t e) {
  Arm arm;
  const Vec2 origin = graph.nodes[v].position;
  arm.polyline.push_back(origin);
  std::optional<Vec2> dir_point;
  std::size_t cur = v;
  // Bounding the steps by the number of edges stops the walk on a ring made of degree-2 nodes.
  for (std::size_t step = 0; step < graph.edges.size(); ++step) {
    std::vector<Vec2> poly = edge_polyline(graph.edges[e], graph.nodes, raster);
    if (graph.edges[e].from != cur) std::reverse(poly.begin(), poly.end());
    arm.polyline.insert(arm.polyline.end(), poly.begin() + 1, poly.end());
    arm.length += polyline_length(poly);
    if (!dir_point)
      for (const Vec2 p : arm.polyline)
        if (geom::distance(p, origin) >= 2.0f) {
          dir_point = p;
          break;
        }
    const std::size_t far = graph.edges[e].from == cur ? graph.edges[e].to : graph.edges[e].from;
    if (far == cur) break;
    if (adj[far].size() != 2) break;
    const std::size_t other = adj[far][0] == e ? adj[far][1] : adj[far][0];
    if (other == e) break;
    cur = far;
    e = other;
  }
  // Neighbouring cells lie in just eight directions, so the direction is taken to the first point
  // at least 2 units away, or to the arm's end if it is shorter.
  const Vec2 target = dir_point ? *dir_point : arm.polyline.back();
  arm.direction = unit_or_zero(target - origin);
  if (arm.direction.x == 0.0f && arm.direction.y == 0.0f) arm.direction = {1.0f, 0.0f};
  return arm;
}

// Removes one spur per round, the shortest that qualifies, and then rebuilds the graph, because a
// removal can turn a junction into a plain passage and so change the length and standing of the
// other branches. Stops when none qualifies, or after 64 rounds.
void prune_spurs(std::vector<std::uint8_t>& mask, const Raster& raster, const std::vector<float>& distance) {
  const float c = raster.cell;
  for (int iteration = 0; iteration < 64; ++iteration) {
    const SkeletonGraph g = skeleton_graph(mask, raster);
    if (g.edges.size() < 2) return;
    const auto adj = adjacency(g);
    std::optional<Spur> best;
    for (std::size_t tip = 0; tip < g.nodes.size(); ++tip) {
      if (adj[tip].size() != 1) continue;
      std::optional<Spur> spur = walk_spur(g, adj, raster, tip);
      if (!spur) continue;
      const float L = spur->length;
      const float d_end = node_distance(g, distance, spur->end);
      const float d_tip = node_distance(g, distance, spur->tip);
      // Distances along the half of the spur nearer the tip; their median m tells how wide the
      // shape is there. The first point is taken in any case, so the list is not empty for a
      // walked spur.
      std::vector<float> half;
      float run = 0.0f;
      for (std::size_t i = 0; i < spur->points.size(); ++i) {
        if (i > 0) run += geom::distance(spur->points[i], spur->points[i - 1]);
        if (i > 0 && !(run <= L / 2.0f)) break;
        half.push_back(distance_at(raster, distance, spur->points[i]));
      }
      sort_total_order(half);
      const float m = half.empty() ? 0.0f : half[half.size() / 2];
      // Three ways to qualify: very short; thin and short compared with the junction; or a tip
      // close to the boundary plus the junction test. With d_end = 4 and c = 0.25 the second asks
      // for m below 2 and a length below 10, the third for d_tip below 0.8.
      bool candidate = L < 0.8f;
      if (!candidate && (m < 0.5f * d_end && L < std::max(2.5f * d_end, 0.8f))) candidate = true;
      if (!candidate && d_tip < std::max(0.2f * d_end, 2.0f * c))
        candidate = junction_test(g, adj, raster, distance, *spur, d_end);
      if (!candidate) continue;
      // Strict, so among equally short spurs the one with the lowest tip number is removed.
      if (!best || L < best->length) best = std::move(spur);
    }
    if (!best) return;
    for (std::size_t e : best->walked)
      for (std::size_t cell : g.edges[e].cells) mask[cell] = 0;
    // The junction itself is not in `passed`, so the remaining arms stay connected. Loops hanging
    // on a passed node go too, or their cells would be left behind without it.
    for (std::size_t n : best->passed) {
      for (std::size_t cell : g.nodes[n].cells) mask[cell] = 0;
      for (const SkeletonEdge& e : g.edges)
        if (e.from == n && e.to == n)
          for (std::size_t cell : e.cells) mask[cell] = 0;
    }
    // Clears cells left without neighbours. Clearing one cannot isolate another, so a single sweep
    // is enough.
    for (const std::size_t i : set_cells_of(mask))
      if (set_neighbour_count(mask, raster.width, raster.height, i) == 0) mask[i] = 0;
  }
}

float polyline_length(const std::vector<Vec2>& points) {
  float l = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i) l += geom::distance(points[i - 1], points[i]);
  return l;
}

// For (0,0), (4,0), (4,4) and r = 6 the first segment uses up 4, and t = 2/4 on the second gives
// (4,2). A distance beyond the end gives the last point, an empty list the origin; segments of
// almost no length are not divided by.
Vec2 point_along(const std::vector<Vec2>& points, float r) {
  if (points.empty()) return {0.0f, 0.0f};
  float run = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const float seg = geom::distance(points[i - 1], points[i]);
    if (r <= run + seg) {
      const float t = seg > 1e-6f ? (r - run) / seg : 0.0f;
      return points[i - 1] + (points[i] - points[i - 1]) * t;
    }
    run += seg;
  }
  return points.back();
}

// Compares the length with the distance at the chain's midpoint, which turns away stubs shorter
// than the shape's half-width there.
bool chain_is_long_enough(const Raster& raster, const std::vector<float>& distance, const Chain& chain) {
  const float L = polyline_length(chain);
  return L >= distance_at(raster, distance, point_along(chain, L / 2.0f));
}

void sort_chains_by_length(std::vector<Chain>& chains) {
  std::vector<std::pair<float, std::size_t>> keys;
  for (std::size_t i = 0; i < chains.size(); ++i) keys.push_back({polyline_length(chains[i]), i});
  // Longest first. The stable sort keeps chains of equal length in their earlier order.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Chain> sorted;
  sorted.reserve(chains.size());
  for (const auto& k : keys) sorted.push_back(std::move(chains[k.second]));
  chains = std::move(sorted);
}

// Returns the chains that pass the length test, longest first. If none does, it gives the longest
// refined one, and without any of those the straight axis; the result is empty when that fails
// too.
std::vector<Chain> skeleton_chains(const Raster& raster, const std::vector<float>& distance) {
  std::vector<std::uint8_t> mask = raster.inside;
  thin_mask(mask, raster.width, raster.height);
  prune_spurs(mask, raster, distance);
  const SkeletonGraph g = skeleton_graph(mask, raster);
  std::vector<WorkingEdge> edges;
  for (const SkeletonEdge& e : g.edges) edges.push_back({e.from, e.to, edge_polyline(e, g.nodes, raster)});
  merge_degree_two_nodes(edges);
  // No edges can mean a closed ring, which the graph does not show.
  if (edges.empty())
    if (auto loop = trace_closed_loop(mask, raster)) edges.push_back(std::move(*loop));
  std::vector<Chain> candidates;
  for (const WorkingEdge& e : edges)
    if (auto chain = refine_chain(e.points, raster, distance)) candidates.push_back(std::move(*chain));
  std::vector<Chain> passing;
  for (const Chain& ch : candidates)
    if (chain_is_long_enough(raster, distance, ch)) passing.push_back(ch);
  if (!passing.empty()) {
    sort_chains_by_length(passing);
    return passing;
  }
  if (candidates.size() >= 2) {
    std::size_t best = 0;
    // With >=, the later of two equally long candidates wins.
    for (std::size_t i = 1; i < candidates.size(); ++i)
      if (polyline_length(candidates[i]) >= polyline_length(candidates[best])) best = i;
    return {candidates[best]};
  }
  if (candidates.size() == 1) return candidates;
  if (auto axis = axis_chain(raster, distance)) return {*axis};
  return {};
}

// Lays a straight line through the shape in the direction in which its convex hull is narrowest
// across. The line passes through a cell of greatest distance and is extended both ways until it
// leaves the inside.
std::optional<Chain> axis_chain(const Raster& raster, const std::vector<float>& distance) {
  const std::uint64_t w = raster.width, h = raster.height;
  std::vector<Vec2> pts;
  for (std::uint64_t r = 0; r < h; ++r) {
    // Only the first and last inside cell of a row can be corners of the hull, so the cells
    // between them are left out.
    std::optional<std::uint64_t> a, b;
    for (std::uint64_t c = 0; c < w; ++c)
      if (raster.inside[r * w + c]) {
        if (!a) a = c;
        b = c;
      }
    if (!a) continue;
    pts.push_back(raster.position(*a, r));
    if (*b != *a) pts.push_back(raster.position(*b, r));
  }
  if (pts.size() < 3) return std::nullopt;
  std::sort(pts.begin(), pts.end(), [](Vec2 p, Vec2 q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
  std::vector<Vec2> hull;
  for (const Vec2 p : pts) {
    // Builds the lower side of the hull from left to right, dropping points that make a right turn
    // or lie on a straight line. The second sweep builds the upper side from right to left,
    // counting from `lower` so that it cannot remove finished points.
    while (hull.size() >= 2 && geom::cross(hull[hull.size() - 1] - hull[hull.size() - 2], p - hull.back()) <= 0.0f)
      hull.pop_back();
    hull.push_back(p);
  }
  hull.pop_back();
  const std::size_t lower = hull.size();
  for (auto it = pts.rbegin(); it != pts.rend(); ++it) {
    while (hull.size() - lower >= 2 &&
           geom::cross(hull[hull.size() - 1] - hull[hull.size() - 2], *it - hull.back()) <= 0.0f)
      hull.pop_back();
    hull.push_back(*it);
  }
  hull.pop_back();
  // Cells all in one line leave just two hull points, which have no width to measure.
  if (hull.size() < 3) return std::nullopt;
  std::optional<Vec2> best_u;
  float best_width = 0.0f;
  // The least width of a convex polygon occurs with one of its sides flush against a bounding
  // line, so trying the side directions is enough.
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Vec2 d = hull[(i + 1) % hull.size()] - hull[i];
    const Vec2 u = unit_or_zero(d);
    if (u.x == 0.0f && u.y == 0.0f) continue;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const Vec2 v : hull) {
      // The signed offset of the corner across u; for u = (1, 0) it is simply v.y.
      const float s = v.y * u.x - v.x * u.y;
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
    if (!best_u || hi - lo < best_width) {
      best_u = u;
      best_width = hi - lo;
    }
  }
  if (!best_u || distance.empty()) return std::nullopt;
  const Vec2 u = *best_u;
  std::size_t centre = 0;
  for (std::size_t i = 1; i < distance.size(); ++i)
    if (distance[i] >= distance[centre]) centre = i;
  const Vec2 C = raster.position_of(centre);
  if (!(distance_at(raster, distance, C) > 0.0f)) return std::nullopt;
  // No straight line inside the grid is longer than w + h cells, so the limit does not cut a walk
  // short.
  const std::uint64_t limit = w + h;
  auto walk = [&](float sign) {
    Vec2 end = C;
    for (std::uint64_t k = 1; k <= limit; ++k) {
      // Each position is computed from C instead of from the previous one, so rounding does not
      // build up.
      const Vec2 next = C + u * (sign * raster.cell * static_cast<float>(k));
      if (!(distance_at(raster, distance, next) > 0.0f)) break;
      end = next;
    }
    return end;
  };
  const Vec2 A = walk(-1.0f), B = walk(1.0f);
  const float len = geom::distance(A, B);
  if (!(len >= 1.0f)) return std::nullopt;
  // About one segment per cell, between 2 and 512: a length of 10 with cells of 0.5 gives 20
  // segments and 21 points.
  const double segs = std::clamp(std::ceil(static_cast<double>(len) / static_cast<double>(raster.cell)), 2.0, 512.0);
  const auto count = static_cast<std::size_t>(segs);
  Chain chain;
  for (std::size_t k = 0; k <= count; ++k)
    chain.push_back(A + (B - A) * (static_cast<float>(k) / static_cast<float>(count)));
  return chain;
}

// Finds the point at distance t along a polyline by binary search. `cumulative` must be the table
// cumulative_lengths makes for the same points, with one non-decreasing entry per point. For
// entries 0, 4, 8 and t = 6 the search stops at index 2 and f = 2/4 gives the middle of the second
// segment.
Vec2 point_at_arc_length(const std::vector<Vec2>& points, const std::vector<float>& cumulative, float t) {
  const std::size_t n = points.size();
  if (n == 0) return {0.0f, 0.0f};
  const float total = cumulative.back();
  if (total < 0.0f) base::fatal("cumulative length table with a negative total");
  // The negated form sends NaN to the start along with negative values.
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > total) t = total;
  const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), t);
  const auto i = static_cast<std::size_t>(it - cumulative.begin());
  // An exact hit returns the stored point without any rounding; where points coincide it is the
  // first of them.
  if (i < n && cumulative[i] == t) return points[i];
  if (i == 0) return points[0];
  if (i >= n) return points[n - 1];
  const float ds = cumulative[i] - cumulative[i - 1];
  const float f = ds > 1e-6f ? (t - cumulative[i - 1]) / ds : 0.0f;
  return points[i - 1] * (1.0f - f) + points[i] * f;
}

// Entry i is the length up to point i, so the first is 0 and the last the total. No points give an
// empty table.
std::vector<float> cumulative_lengths(const std::vector<Vec2>& points) {
  std::vector<float> c(points.size(), 0.0f);
  for (std::size_t i = 1; i < points.size(); ++i) c[i] = c[i - 1] + geom::distance(points[i], points[i - 1]);
  return c;
}

}  // namespace satin_convert
