// The redwork network: paths cut at their crossings, cut points and path ends
// within the join gap merged into shared nodes, every stretch between two
// consecutive breaks an edge.

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "algo/stitches/redwork.h"

namespace stitches::redwork {

float path_length(const RedworkPath& path) {
  return path.arc_table ? table_total(*path.arc_table) : 0.0f;
}

Vec2 path_point(const RedworkPath& path, float length) {
  if (!path.arc_table || path.segments == nullptr) return {0.0f, 0.0f};
  const auto pd = point_at_length(*path.arc_table, *path.segments, length);
  return pd ? pd->point : Vec2{0.0f, 0.0f};
}

float on_path(float pos, float total, bool closed) {
  if (total <= 0.000001f) return 0.0f;
  if (!closed) return std::clamp(pos, 0.0f, total);
  float p = std::fmod(pos, total);
  if (p < 0.0f) p += std::fabs(total);
  return p;
}

namespace {

struct Cell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Cell&) const = default;
};

struct CellHash {
  std::size_t operator()(const Cell& c) const noexcept {
    const std::uint64_t k = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32) |
                            static_cast<std::uint32_t>(c.y);
    return static_cast<std::size_t>(k * 0x9E3779B97F4A7C15ULL ^ (k >> 29));
  }
};

using Grid = std::unordered_map<Cell, std::vector<std::uint32_t>, CellHash>;

// floor(v), saturated to the i32 range; NaN gives 0.
std::int32_t cell_coord(float v) {
  const float f = std::floor(v);
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(f);
}

// A chord whose bounding box covers more cells than this (only on paths
// far larger than any hoop) is left out of the crossing search rather than
// entered into millions of cells.
constexpr std::int64_t kMaxChordCells = 1 << 16;

// Tolerance of the crossing test, as a fraction of a chord (chords are at
// most 0.5 mm long on paths up to 2 m: a few nanometres).
constexpr float kTouch = 1e-5f;

// Eligible paths have a table and a finite length above the minimum stretch.
bool eligible(const RedworkPath& path) {
  if (!path.arc_table || path.arc_table->empty() || path.segments == nullptr) return false;
  const float t = path_length(path);
  return std::isfinite(t) && t > kMinStretch;
}

std::vector<CrossingPiece> make_chords(const std::vector<RedworkPath>& paths) {
  std::vector<CrossingPiece> chords;
  for (std::size_t pi = 0; pi < paths.size(); ++pi) {
    const RedworkPath& path = paths[pi];
    if (!eligible(path)) continue;
    const float total = path_length(path);
    const std::uint64_t n = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::ceil(2.0f * total)), kMaxChords);
    const float step = total / static_cast<float>(n);
    Vec2 prev = path_point(path, 0.0f);
    for (std::uint64_t k = 1; k <= n; ++k) {
      const float t1 = static_cast<float>(k) * step;
      const Vec2 p1 = path_point(path, std::min(t1, total));
      chords.push_back({pi, k - 1, prev, p1, static_cast<float>(k - 1) * step, t1});
      prev = p1;
    }
  }
  return chords;
}

}  // namespace

std::vector<std::vector<float>> find_crossings(const std::vector<RedworkPath>& paths) {
  std::vector<std::vector<float>> cuts(paths.size());
  const std::vector<CrossingPiece> chords = make_chords(paths);

  // Every chord in each 2 mm cell its bounding box touches.
  Grid grid;
  struct Box {
    std::int32_t x0, x1, y0, y1;
  };
  std::vector<Box> boxes(chords.size());
  for (std::size_t c = 0; c < chords.size(); ++c) {
    const CrossingPiece& ch = chords[c];
    Box b{cell_coord(std::min(ch.p0.x, ch.p1.x) * 0.5f), cell_coord(std::max(ch.p0.x, ch.p1.x) * 0.5f),
          cell_coord(std::min(ch.p0.y, ch.p1.y) * 0.5f), cell_coord(std::max(ch.p0.y, ch.p1.y) * 0.5f)};
    const std::int64_t area = (static_cast<std::int64_t>(b.x1) - b.x0 + 1) *
                              (static_cast<std::int64_t>(b.y1) - b.y0 + 1);
    if (area > kMaxChordCells) {
      b = {1, 0, 1, 0};  // empty
    }
    boxes[c] = b;
    for (std::int64_t x = b.x0; x <= b.x1; ++x) {
      for (std::int64_t y = b.y0; y <= b.y1; ++y) {
        grid[{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}].push_back(
            static_cast<std::uint32_t>(c));
      }
    }
  }

  // Each pair of chords sharing a cell is tested once. Walking the chords in
  // order (rather than the cells of the hash map) keeps the order of the
  // cuts independent of the map.
  std::unordered_set<std::uint64_t> tested;
  for (std::size_t a = 0; a < chords.size(); ++a) {
    const Box& b = boxes[a];
    for (std::int64_t x = b.x0; x <= b.x1; ++x) {
      for (std::int64_t y = b.y0; y <= b.y1; ++y) {
        const auto it = grid.find({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        if (it == grid.end()) continue;
        for (const std::uint32_t bi : it->second) {
          if (bi <= a) continue;
          const CrossingPiece& A = chords[a];
          const CrossingPiece& B = chords[bi];
          if (A.path == B.path && B.index - A.index < 2) continue;
          if (!tested.insert((static_cast<std::uint64_t>(a) << 32) | bi).second) continue;
          const Vec2 da = A.p1 - A.p0;
          const Vec2 db = B.p1 - B.p0;
          const float den = da.x * db.y - da.y * db.x;
          if (!(std::fabs(den) >= 1e-9f)) continue;
          const Vec2 w = B.p0 - A.p0;
          const float u = (db.y * w.x - db.x * w.y) / den;
          const float v = (da.y * w.x - da.x * w.y) / den;
          // Chords that touch at an end count. The end of a path that is
          // drawn onto another path must meet it although rounding may put
          // it a hair short, so the test allows kTouch beyond each end.
          if (!(u >= -kTouch && u <= 1.0f + kTouch && v >= -kTouch && v <= 1.0f + kTouch)) continue;
          cuts[A.path].push_back(A.t0 + u * (A.t1 - A.t0));
          cuts[B.path].push_back(B.t0 + v * (B.t1 - B.t0));
        }
      }
    }
  }
  return cuts;
}

namespace {

// The breaks of one path: ascending arc lengths at which it is divided.
std::vector<float> path_breaks(std::vector<float> cuts, float total, bool closed) {
  cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [](float c) { return std::isnan(c); }),
             cuts.end());
  std::sort(cuts.begin(), cuts.end());
  std::vector<float> breaks;
  for (float c : cuts) {
    c = std::clamp(c, 0.0f, total);
    if (breaks.empty() || c - breaks.back() > kMinStretch) breaks.push_back(c);
  }
  if (breaks.empty() || breaks.front() > kMinStretch) {
    breaks.insert(breaks.begin(), 0.0f);
  } else {
    breaks.front() = 0.0f;
  }
  if (closed) {
    while (breaks.size() >= 2 && breaks.back() > total - kMinStretch) breaks.pop_back();
  } else if (total - breaks.back() > kMinStretch) {
    breaks.push_back(total);
  } else {
    breaks.back() = total;
  }
  return breaks;
}

}  // namespace

RedworkNetwork build_network(const std::vector<RedworkPath>& paths, const RedworkParams& params) {
  RedworkNetwork net;
  const float gap = std::isnan(params.join_gap_mm) ? 0.05f : std::max(params.join_gap_mm, 0.05f);
  std::vector<std::vector<float>> cuts;
  if (params.split_at_crossings) cuts = find_crossings(paths);

  Grid nodes_grid;
  auto node_for = [&](Vec2 p) -> std::uint64_t {
    const std::int32_t cx = cell_coord(p.x / gap);
    const std::int32_t cy = cell_coord(p.y / gap);
    std::optional<std::uint32_t> best;
    float best_d = 0.0f;
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const std::int64_t x = cx + dx;
        const std::int64_t y = cy + dy;
        if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max() ||
            y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max()) {
          continue;
        }
        const auto it = nodes_grid.find({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        if (it == nodes_grid.end()) continue;
        for (const std::uint32_t n : it->second) {
          const float dist = ::geom::distance(net.nodes[n], p);
          if (!(dist <= gap)) continue;
          if (!best || dist < best_d) {
            best = n;
            best_d = dist;
          }
        }
      }
    }
    if (best) return *best;
    net.nodes.push_back(p);
    nodes_grid[{cx, cy}].push_back(static_cast<std::uint32_t>(net.nodes.size() - 1));
    return net.nodes.size() - 1;
  };

  for (std::size_t pi = 0; pi < paths.size(); ++pi) {
    const RedworkPath& path = paths[pi];
    if (!eligible(path)) continue;
    const float total = path_length(path);
    const std::vector<float> breaks =
        path_breaks(pi < cuts.size() ? cuts[pi] : std::vector<float>{}, total, path.closed);
    if (!path.closed && breaks.size() < 2) continue;

    std::vector<std::uint64_t> break_nodes;
    break_nodes.reserve(breaks.size());
    for (const float b : breaks) {
      break_nodes.push_back(node_for(path_point(path, on_path(b, total, path.closed))));
    }

    const std::size_t stretches = path.closed ? breaks.size() : breaks.size() - 1;
    for (std::size_t i = 0; i < stretches; ++i) {
      const bool closing = i + 1 >= breaks.size();
      const float next = closing ? breaks[0] + total : breaks[i + 1];
      const float len = next - breaks[i];
      if (!(len > kMinStretch)) continue;
      net.edges.push_back({pi, break_nodes[i], break_nodes[closing ? 0 : i + 1], breaks[i], len});
    }
  }
  return net;
}

}  // namespace stitches::redwork
