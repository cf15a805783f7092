// Redwork route planning: the connected parts of the network and, for each,
// one trail over every edge (the open route-inspection problem, solved by
// pairing odd nodes greedily and improving the pairs by swaps).

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "algo/stitches/redwork.h"

namespace stitches::redwork {

std::vector<std::vector<std::uint64_t>> split_components(const RedworkNetwork& network) {
  std::vector<std::uint64_t> parent(network.nodes.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto find = [&](std::uint64_t x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  };
  for (const RedworkEdge& e : network.edges) {
    const std::uint64_t ra = find(e.node_a);
    const std::uint64_t rb = find(e.node_b);
    if (ra != rb) parent[ra] = rb;
  }
  // Components are listed in order of first appearance, which is the order
  // of their smallest edge number.
  std::vector<std::vector<std::uint64_t>> out;
  std::vector<std::uint64_t> slot_of_root(network.nodes.size(), std::numeric_limits<std::uint64_t>::max());
  for (std::uint64_t i = 0; i < network.edges.size(); ++i) {
    const std::uint64_t root = find(network.edges[i].node_a);
    if (slot_of_root[root] == std::numeric_limits<std::uint64_t>::max()) {
      slot_of_root[root] = out.size();
      out.emplace_back();
    }
    out[slot_of_root[root]].push_back(i);
  }
  return out;
}

namespace {

constexpr float kMissing = 3.4028235e38f;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The component with its nodes renumbered 0 .. n-1 in ascending network
// order, so that local order equals network order.
struct Local {
  const RedworkNetwork& net;
  std::vector<std::uint64_t> nodes;              // local -> network node
  std::vector<std::uint64_t> edges;              // local edge -> network edge
  std::vector<std::vector<std::uint32_t>> adj;   // local node -> local edges
  std::vector<std::uint32_t> edge_a, edge_b;     // local edge -> local end nodes

  std::uint32_t local_of(std::uint64_t network_node) const {
    return static_cast<std::uint32_t>(std::lower_bound(nodes.begin(), nodes.end(), network_node) -
                                      nodes.begin());
  }
  float length(std::uint32_t e) const { return net.edges[edges[e]].length_mm; }
  std::uint32_t other(std::uint32_t e, std::uint32_t u) const {
    return edge_a[e] != u ? edge_a[e] : edge_b[e];
  }
  void add_edge(std::uint64_t network_edge) {
    const RedworkEdge& g = net.edges[network_edge];
    const auto e = static_cast<std::uint32_t>(edges.size());
    edges.push_back(network_edge);
    edge_a.push_back(local_of(g.node_a));
    edge_b.push_back(local_of(g.node_b));
    adj[edge_a.back()].push_back(e);
    adj[edge_b.back()].push_back(e);
  }
};

struct ShortestPaths {
  std::vector<float> dist;          // kMissing where unreached
  std::vector<std::uint32_t> pred;  // local edge, kNone at the source
  std::vector<std::uint32_t> order; // nodes in the order they were settled
};

// Dijkstra from s over the first `edge_limit` local edges: the smallest
// distance first, the smaller node on equal distances; a relaxation must
// gain more than 0.000001.
ShortestPaths dijkstra(const Local& g, std::uint32_t s, std::size_t edge_limit) {
  ShortestPaths sp;
  sp.dist.assign(g.nodes.size(), kMissing);
  sp.pred.assign(g.nodes.size(), kNone);
  std::vector<bool> reached(g.nodes.size(), false);
  using Entry = std::pair<float, std::uint32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  sp.dist[s] = 0.0f;
  reached[s] = true;
  queue.push({0.0f, s});
  while (!queue.empty()) {
    const auto [d, u] = queue.top();
    queue.pop();
    if (d > sp.dist[u] + 0.000001f) continue;
    sp.order.push_back(u);
    for (const std::uint32_t e : g.adj[u]) {
      if (e >= edge_limit) continue;
      const std::uint32_t v = g.other(e, u);
      if (v == u) continue;
      const float nd = d + g.length(e);
      if (!reached[v] || sp.dist[v] > nd + 0.000001f) {
        reached[v] = true;
        sp.dist[v] = nd;
        sp.pred[v] = e;
        queue.push({nd, v});
      }
    }
  }
  return sp;
}

std::vector<std::uint32_t> odd_nodes(const Local& g) {
  std::vector<std::uint32_t> odd;
  for (std::uint32_t n = 0; n < g.nodes.size(); ++n) {
    if (g.adj[n].size() % 2 == 1) odd.push_back(n);
  }
  return odd;
}

// The node nearest to p by straight distance, the first of equals.
std::uint32_t nearest(const Local& g, const std::vector<std::uint32_t>& candidates, Vec2 p) {
  std::uint32_t best = candidates.front();
  float best_d = 0.0f;
  bool first = true;
  for (const std::uint32_t n : candidates) {
    const float dist = ::geom::distance(g.net.nodes[g.nodes[n]], p);
    if (first || dist < best_d) {
      best = n;
      best_d = dist;
      first = false;
    }
  }
  return best;
}

// Sews the stretch from b back to a a second time along a's predecessors.
void double_path(Local& g, const std::vector<std::uint32_t>& pred, std::uint32_t a, std::uint32_t b) {
  std::uint32_t cur = b;
  std::size_t steps = 0;
  const std::size_t guard = 4 * g.edges.size() + 8;
  while (cur != a && steps++ < guard) {
    const std::uint32_t e = pred[cur];
    if (e == kNone) break;
    g.add_edge(g.edges[e]);
    cur = g.edge_a[e] != cur ? g.edge_a[e] : g.edge_b[e];
  }
}

// Triangular table of the distances between odd nodes i < j.
struct PairTable {
  std::size_t k = 0;
  std::vector<float> d;
  explicit PairTable(std::size_t count) : k(count), d(count < 2 ? 0 : count * (count - 1) / 2, kMissing) {}
  float& at(std::uint32_t i, std::uint32_t j) {
    if (i > j) std::swap(i, j);
    return d[static_cast<std::size_t>(j) * (j - 1) / 2 + i];
  }
  float get(std::uint32_t i, std::uint32_t j) const {
    if (i == j) return kMissing;
    if (i > j) std::swap(i, j);
    return d[static_cast<std::size_t>(j) * (j - 1) / 2 + i];
  }
};

// Pairs the odd nodes by network distance (greedy over all pairs, then up
// to 8 passes of swaps), leaves one longest pair out (preferring one that
// holds q) and doubles the shortest path of every other pair.
void pair_and_double(Local& g, const std::vector<std::uint32_t>& odd, std::uint32_t q) {
  const std::size_t k = odd.size();
  const std::size_t base_edges = g.edges.size();
  PairTable table(k);
  for (std::uint32_t i = 0; i < k; ++i) {
    const ShortestPaths sp = dijkstra(g, odd[i], base_edges);
    for (std::uint32_t j = 0; j < k; ++j) {
      if (j == i || sp.dist[odd[j]] == kMissing) continue;
      float& d = table.at(i, j);
      d = std::min(d, sp.dist[odd[j]]);
    }
  }
  // Candidates in order of distance, equal distances in generation order
  // (by the first node, then the second).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates;
  candidates.reserve(table.d.size());
  for (std::uint32_t i = 0; i < k; ++i) {
    for (std::uint32_t j = i + 1; j < k; ++j) {
      if (table.get(i, j) != kMissing) candidates.push_back({i, j});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& x, const auto& y) {
    return table.get(x.first, x.second) < table.get(y.first, y.second);
  });
  std::vector<bool> matched(k, false);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> matching;
  for (const auto& [i, j] : candidates) {
    if (matched[i] || matched[j]) continue;
    matched[i] = matched[j] = true;
    matching.push_back({i, j});
  }
  candidates = {};

  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    for (std::size_t i = 0; i < matching.size(); ++i) {
      for (std::size_t j = i + 1; j < matching.size(); ++j) {
        const auto [ai, bi] = matching[i];
        const auto [aj, bj] = matching[j];
        const float cur = table.get(ai, bi) + table.get(aj, bj);
        const float alt1 = table.get(ai, aj) + table.get(bi, bj);
        const float alt2 = table.get(ai, bj) + table.get(bi, aj);
        if (alt1 < std::min(cur, alt2) - 0.0001f) {
          matching[i] = {ai, aj};
          matching[j] = {bi, bj};
          changed = true;
        } else if (alt2 < cur - 0.0001f) {
          matching[i] = {ai, bj};
          matching[j] = {bi, aj};
          changed = true;
        }
      }
    }
    if (!changed) break;
  }

  if (!matching.empty()) {
    auto dist_or_zero = [&](const std::pair<std::uint32_t, std::uint32_t>& m) {
      const float d = table.get(m.first, m.second);
      return d == kMissing ? 0.0f : d;
    };
    float longest = 0.0f;
    for (const auto& m : matching) longest = std::max(longest, dist_or_zero(m));
    std::size_t out = matching.size();
    for (std::size_t i = 0; i < matching.size() && out == matching.size(); ++i) {
      if (dist_or_zero(matching[i]) >= longest - 0.0001f &&
          (odd[matching[i].first] == q || odd[matching[i].second] == q)) {
        out = i;
      }
    }
    for (std::size_t i = 0; i < matching.size() && out == matching.size(); ++i) {
      if (dist_or_zero(matching[i]) >= longest - 0.0001f) out = i;
    }
    if (out < matching.size()) matching.erase(matching.begin() + static_cast<std::ptrdiff_t>(out));
  }

  // The predecessors of a pair's first node are computed again here, over
  // the undoubled edges as when the distances were measured, instead of
  // keeping one map per odd node.
  for (const auto& [i, j] : matching) {
    const ShortestPaths sp = dijkstra(g, odd[i], base_edges);
    double_path(g, sp.pred, odd[i], odd[j]);
  }
}

// The bounded form for components with very many odd nodes: the pair left
// out is the odd node nearest to p and the odd node farthest from it; every
// other odd node is joined along the shortest-path tree from the first, a
// tree edge being doubled when the part of the tree beyond it holds an odd
// number of the remaining odd nodes.
void join_along_tree(Local& g, const std::vector<std::uint32_t>& odd, Vec2 p) {
  const std::uint32_t s = nearest(g, odd, p);
  const std::size_t base_edges = g.edges.size();
  const ShortestPaths sp = dijkstra(g, s, base_edges);
  std::uint32_t t = s;
  float far = -1.0f;
  for (const std::uint32_t n : odd) {
    if (n != s && sp.dist[n] != kMissing && sp.dist[n] > far) {
      far = sp.dist[n];
      t = n;
    }
  }
  std::vector<std::uint8_t> parity(g.nodes.size(), 0);
  for (const std::uint32_t n : odd) {
    if (n != s && n != t) parity[n] = 1;
  }
  for (auto it = sp.order.rbegin(); it != sp.order.rend(); ++it) {
    const std::uint32_t v = *it;
    const std::uint32_t e = sp.pred[v];
    if (e == kNone || parity[v] == 0) continue;
    parity[v] = 0;
    g.add_edge(g.edges[e]);
    parity[g.other(e, v)] ^= 1;
  }
}

}  // namespace

Route plan_route(const RedworkNetwork& network, const std::vector<std::uint64_t>& component,
                 Vec2 p) {
  Route route;
  if (component.empty()) return route;
  Local g{network, {}, {}, {}, {}, {}};
  for (const std::uint64_t e : component) {
    g.nodes.push_back(network.edges[e].node_a);
    g.nodes.push_back(network.edges[e].node_b);
  }
  std::sort(g.nodes.begin(), g.nodes.end());
  g.nodes.erase(std::unique(g.nodes.begin(), g.nodes.end()), g.nodes.end());
  g.adj.resize(g.nodes.size());
  for (const std::uint64_t e : component) g.add_edge(e);

  std::vector<std::uint32_t> all(g.nodes.size());
  for (std::uint32_t n = 0; n < all.size(); ++n) all[n] = n;
  const std::vector<std::uint32_t> odd = odd_nodes(g);
  if (odd.size() > kMaxPairedOddNodes) {
    join_along_tree(g, odd, p);
  } else if (!odd.empty()) {
    pair_and_double(g, odd, nearest(g, all, p));
  }

  const std::vector<std::uint32_t> ends = odd_nodes(g);
  const std::uint32_t start = nearest(g, ends.empty() ? all : ends, p);

  // Hierholzer's algorithm with a cursor per node.
  std::vector<bool> used(g.edges.size(), false);
  std::vector<std::size_t> cursor(g.nodes.size(), 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{start, kNone}};
  std::vector<std::uint32_t> trail;
  trail.reserve(g.edges.size());
  while (!stack.empty()) {
    const std::uint32_t u = stack.back().first;
    std::size_t& c = cursor[u];
    while (c < g.adj[u].size() && used[g.adj[u][c]]) ++c;
    if (c < g.adj[u].size()) {
      const std::uint32_t e = g.adj[u][c];
      used[e] = true;
      stack.push_back({g.other(e, u), e});
    } else {
      if (stack.back().second != kNone) trail.push_back(stack.back().second);
      stack.pop_back();
    }
  }
  std::reverse(trail.begin(), trail.end());

  route.start_node = g.nodes[start];
  route.trail.assign(trail.begin(), trail.end());
  route.edges = std::move(g.edges);
  return route;
}

}  // namespace stitches::redwork
