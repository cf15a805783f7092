#include "algo/stitches/fill/boundary.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "algo/stitches/edge_index.h"

namespace stitches::fill::boundary {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

inline void grow(Box& b, Vec2 p) {
  b.min_x = std::fmin(b.min_x, p.x);
  b.min_y = std::fmin(b.min_y, p.y);
  b.max_x = std::fmax(b.max_x, p.x);
  b.max_y = std::fmax(b.max_y, p.y);
}

}  // namespace

float box_distance(const Box& b, Vec2 q) {
  const float dx = std::fmax(std::fmax(b.min_x - q.x, 0.0f), q.x - b.max_x);
  const float dy = std::fmax(std::fmax(b.min_y - q.y, 0.0f), q.y - b.max_y);
  return std::sqrt(dx * dx + dy * dy);
}

Box rings_box(const std::vector<std::vector<Vec2>>& rings) {
  const float inf = std::numeric_limits<float>::infinity();
  Box b{inf, inf, -inf, -inf};
  for (const auto& ring : rings)
    for (Vec2 p : ring) {
      b.min_x = std::fmin(b.min_x, p.x);
      b.min_y = std::fmin(b.min_y, p.y);
      b.max_x = std::fmax(b.max_x, p.x);
      b.max_y = std::fmax(b.max_y, p.y);
    }
  return b;
}

namespace {

// Shapes with more rings than this sort their rings into cells.
constexpr std::size_t kManyRings = 64;

// Which side of the ring the shape lies on: tested just beside the middle of
// the ring's longest edge.
int region_side(const std::vector<Vec2>& pts, const edges::EdgeIndex& shape) {
  const std::size_t n = pts.size();
  if (n < 2) return 0;
  std::size_t best = 0;
  float best_len = -1.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const float len = ::geom::distance(pts[k], pts[(k + 1) % n]);
    if (len > best_len) {
      best_len = len;
      best = k;
    }
  }
  if (!(best_len > 1e-6f) || !std::isfinite(best_len)) return 0;
  const Vec2 a = pts[best];
  const Vec2 b = pts[(best + 1) % n];
  const Vec2 m = (a + b) * 0.5f;
  const Vec2 left{(a.y - b.y) / best_len, (b.x - a.x) / best_len};
  const float eps = std::fmin(0.25f * best_len,
                              std::fmax(0.001f, 1e-5f * (std::fabs(m.x) + std::fabs(m.y))));
  const bool left_in = shape.contains(m + left * eps);
  const bool right_in = shape.contains(m - left * eps);
  if (left_in == right_in) return 0;
  return left_in ? 1 : -1;
}

struct Corner {
  float along;  // distance along the route
  Vec2 point;
};

// The ring's points strictly inside the route, in travel order, with their
// distance along it.
std::vector<Corner> route_corners(const BoundaryRing& ring, bool forward, float sf, float w) {
  std::vector<Corner> out;
  const std::size_t n = ring.points.size();
  const float p = ring.perimeter();
  const auto& arc = ring.arc;
  if (forward) {
    // The first point past sf, then onwards round the ring.
    const std::size_t j = static_cast<std::size_t>(
        std::upper_bound(arc.begin(), arc.begin() + static_cast<std::ptrdiff_t>(n), sf) - arc.begin());
    for (std::size_t c = 0; c < n; ++c) {
      const std::size_t idx = (j + c) % n;
      const float d = arc[idx] - sf + (j + c >= n ? p : 0.0f);
      if (!(d < w)) break;
      if (d > 0.000001f) out.push_back({d, ring.points[idx]});
    }
  } else {
    // The last point before sf, then backwards round the ring.
    const std::size_t j = static_cast<std::size_t>(
        std::lower_bound(arc.begin(), arc.begin() + static_cast<std::ptrdiff_t>(n), sf) - arc.begin());
    for (std::size_t c = 1; c <= n; ++c) {
      const bool wrapped = c > j;
      const std::size_t idx = wrapped ? j + n - c : j - c;
      const float d = sf - arc[idx] + (wrapped ? p : 0.0f);
      if (!(d < w)) break;
      if (d > 0.000001f) out.push_back({d, ring.points[idx]});
    }
  }
  return out;
}

// How far the ring point v lies on the shape's side of the stitch from a to
// b (the shape lies on side `side`, +1 left, -1 right, of the direction of
// travel): that far the stitch cuts outside the shape, past the ring.
float inward(Vec2 a, Vec2 b, Vec2 v, int side) {
  const Vec2 d = b - a;
  const float len = ::geom::length(d);
  if (!(len > 1e-9f)) return ::geom::distance(a, v);
  const float left = ::geom::cross(d, v - a) / len;
  return side > 0 ? left : -left;
}

// Adds the ring's corner points that the stitches between the route's
// points would cut outside the shape past: between two neighbouring points
// the point that reaches farthest into the shape is kept while it lies
// beyond the tolerance, and the two halves are checked again.
void add_corners(const BoundaryRing& ring, bool forward, float sf, float w,
                 const std::vector<float>& along, bool hug, BoundaryRoute& route) {
  const int side = forward ? ring.region_side : -ring.region_side;
  if (side == 0 && !hug) return;
  const std::vector<Corner> corners = route_corners(ring, forward, sf, w);
  if (corners.empty()) return;

  std::vector<Vec2> stops;  // near_from, the points, near_to
  std::vector<float> at;
  stops.push_back(route.near_from);
  at.push_back(0.0f);
  for (std::size_t i = 0; i < route.points.size(); ++i) {
    stops.push_back(route.points[i]);
    at.push_back(along[i]);
  }
  stops.push_back(route.near_to);
  at.push_back(w);

  std::vector<Vec2> out;
  std::vector<Vec2> local;
  std::vector<char> keep;
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  std::size_t c = 0;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    if (i > 0) out.push_back(stops[i]);
    local.assign(1, stops[i]);
    while (c < corners.size() && corners[c].along <= at[i]) ++c;
    while (c < corners.size() && corners[c].along < at[i + 1]) local.push_back(corners[c++].point);
    local.push_back(stops[i + 1]);
    if (local.size() == 2 || out.size() >= kMaxRoutePoints) continue;
    keep.assign(local.size(), 0);
    stack.assign(1, {0, local.size() - 1});
    while (!stack.empty()) {
      const auto [lo, hi] = stack.back();
      stack.pop_back();
      float worst = kCornerTolerance;
      std::size_t k = lo;
      for (std::size_t q = lo + 1; q < hi; ++q) {
        const float in = inward(local[lo], local[hi], local[q], side == 0 ? 1 : side);
        const float d = hug ? std::fabs(in) : in;
        if (d > worst) {
          worst = d;
          k = q;
        }
      }
      if (k == lo) continue;
      keep[k] = 1;
      stack.push_back({k, hi});
      stack.push_back({lo, k});
    }
    for (std::size_t q = 1; q + 1 < local.size(); ++q) {
      if (keep[q]) out.push_back(local[q]);
    }
  }
  route.points = std::move(out);
}

void build_tree(BoundaryRing& r) {
  const std::size_t leaves = r.boxes.size();
  if (leaves == 0) return;
  std::size_t size = 1;
  while (size < leaves) size *= 2;
  r.tree.assign(2 * size, Box{kInf, kInf, -kInf, -kInf});
  std::copy(r.boxes.begin(), r.boxes.end(), r.tree.begin() + static_cast<std::ptrdiff_t>(size));
  for (std::size_t i = size - 1; i >= 1; --i) {
    const Box& a = r.tree[2 * i];
    const Box& b = r.tree[2 * i + 1];
    r.tree[i] = {std::fmin(a.min_x, b.min_x), std::fmin(a.min_y, b.min_y), std::fmax(a.max_x, b.max_x),
                 std::fmax(a.max_y, b.max_y)};
  }
}

// Squared distance from q to a box (0 inside it; infinite for an empty box).
inline float box_distance2(const Box& b, Vec2 q) {
  const float dx = std::fmax(std::fmax(b.min_x - q.x, 0.0f), q.x - b.max_x);
  const float dy = std::fmax(std::fmax(b.min_y - q.y, 0.0f), q.y - b.max_y);
  return dx * dx + dy * dy;
}

}  // namespace

Boundary Boundary::build(const std::vector<std::vector<Vec2>>& rings, const edges::EdgeIndex* shape) {
  static std::atomic<std::uint64_t> built{0};
  Boundary out;
  out.serial = ++built;
  out.rings.reserve(rings.size());
  for (const auto& pts : rings) {
    BoundaryRing r;
    r.points = pts;
    r.bounds = {kInf, kInf, -kInf, -kInf};
    const std::size_t n = pts.size();
    r.arc.reserve(n + 1);
    r.boxes.reserve((n + 31) / 32);
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
      const Vec2 a = pts[k];
      const Vec2 b = pts[(k + 1) % n];
      r.arc.push_back(sum);
      sum += ::geom::distance(a, b);
      if (k % 32 == 0) {
        r.boxes.push_back({kInf, kInf, -kInf, -kInf});
      }
      grow(r.boxes.back(), a);
      grow(r.boxes.back(), b);
      grow(r.bounds, a);
    }
    r.arc.push_back(sum);
    build_tree(r);
    if (shape) r.region_side = region_side(pts, *shape);
    out.rings.push_back(std::move(r));
  }
  if (out.rings.size() > kManyRings) {
    std::vector<Box> bounds;
    bounds.reserve(out.rings.size());
    for (const auto& r : out.rings) bounds.push_back(r.points.size() >= 2 ? r.bounds : Box{kInf, kInf, -kInf, -kInf});
    out.cells = RingCells::build(bounds);
  }
  return out;
}

RingCells RingCells::build(const std::vector<Box>& boxes) {
  RingCells c;
  Box all{kInf, kInf, -kInf, -kInf};
  std::size_t used = 0;
  for (const Box& b : boxes) {
    if (b.min_x > b.max_x) continue;
    if (!std::isfinite(b.min_x) || !std::isfinite(b.max_x) || !std::isfinite(b.min_y) || !std::isfinite(b.max_y))
      return c;
    all = {std::fmin(all.min_x, b.min_x), std::fmin(all.min_y, b.min_y), std::fmax(all.max_x, b.max_x),
           std::fmax(all.max_y, b.max_y)};
    ++used;
  }
  if (used == 0) return c;
  const float w = all.max_x - all.min_x, h = all.max_y - all.min_y;
  if (!std::isfinite(w) || !std::isfinite(h)) return c;
  float size = std::sqrt(w * h / static_cast<float>(used));
  size = std::max({size, w / 2048.0f, h / 2048.0f, 0.001f});
  c.x0 = all.min_x;
  c.y0 = all.min_y;
  c.inv_size = 1.0f / size;
  c.columns = static_cast<std::uint32_t>(std::ceil(w * c.inv_size)) + 1;
  c.rows = static_cast<std::uint32_t>(std::ceil(h * c.inv_size)) + 1;
  auto at = [](float v, std::uint32_t n) {
    if (!(v > 0.0f)) return std::uint32_t{0};
    return v >= static_cast<float>(n - 1) ? n - 1 : static_cast<std::uint32_t>(v);
  };
  struct Span {
    std::uint32_t x0, y0, x1, y1;
  };
  auto span = [&](const Box& b) {
    return Span{at((b.min_x - c.x0) * c.inv_size, c.columns), at((b.min_y - c.y0) * c.inv_size, c.rows),
                at((b.max_x - c.x0) * c.inv_size, c.columns), at((b.max_y - c.y0) * c.inv_size, c.rows)};
  };
  auto is_wide = [](const Span& s) { return static_cast<std::uint64_t>(s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) > 16; };
  c.starts.assign(static_cast<std::size_t>(c.columns) * c.rows + 1, 0);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].min_x > boxes[i].max_x) continue;
    const Span s = span(boxes[i]);
    if (is_wide(s)) {
      c.wide.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    c.small_reach = std::fmax(c.small_reach, std::hypot(boxes[i].max_x - boxes[i].min_x, boxes[i].max_y - boxes[i].min_y));
    for (std::uint32_t y = s.y0; y <= s.y1; ++y)
      for (std::uint32_t x = s.x0; x <= s.x1; ++x) ++c.starts[static_cast<std::size_t>(y) * c.columns + x + 1];
  }
  for (std::size_t i = 1; i < c.starts.size(); ++i) c.starts[i] += c.starts[i - 1];
  c.ids.assign(c.starts.back(), 0);
  std::vector<std::uint32_t> fill(c.starts.begin(), c.starts.end() - 1);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].min_x > boxes[i].max_x) continue;
    const Span s = span(boxes[i]);
    if (is_wide(s)) continue;
    for (std::uint32_t y = s.y0; y <= s.y1; ++y)
      for (std::uint32_t x = s.x0; x <= s.x1; ++x)
        c.ids[fill[static_cast<std::size_t>(y) * c.columns + x]++] = static_cast<std::uint32_t>(i);
  }
  c.boxes = boxes;
  c.built = true;
  return c;
}

void RingCells::near(Vec2 q, float r, std::vector<std::size_t>& out) const {
  out.clear();
  auto at = [](double v, std::uint32_t n) {
    if (!(v > 0.0)) return std::uint32_t{0};
    return v >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::uint32_t>(v);
  };
  const std::uint32_t xa = at((static_cast<double>(q.x) - r - x0) * inv_size, columns);
  const std::uint32_t xb = at((static_cast<double>(q.x) + r - x0) * inv_size, columns);
  const std::uint32_t ya = at((static_cast<double>(q.y) - r - y0) * inv_size, rows);
  const std::uint32_t yb = at((static_cast<double>(q.y) + r - y0) * inv_size, rows);
  for (std::uint32_t y = ya; y <= yb; ++y)
    for (std::uint32_t x = xa; x <= xb; ++x) {
      const std::size_t cell = static_cast<std::size_t>(y) * columns + x;
      for (std::uint32_t i = starts[cell]; i < starts[cell + 1]; ++i) out.push_back(ids[i]);
    }
  for (std::uint32_t i : wide) out.push_back(i);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void RingCells::near_both(Vec2 a, Vec2 b, float reach, std::vector<std::size_t>& out) const {
  out.clear();
  // A ring whose bounds lie within the summed distance `reach` lists itself
  // in the cell holding its bounds' point nearest to a; that cell's summed
  // distance exceeds the ring's by at most the ring's diagonal. The summed
  // distance of a cell is convex in its column and row, so the cells within
  // the limit form one run of columns per row and one run of rows, each
  // found by walking downhill to its least cell and outwards from there.
  const double size = 1.0 / static_cast<double>(inv_size);
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  const double slack = 0.01 * size + 1e-5 * (std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by) +
                                             std::fabs(static_cast<double>(x0)) + std::fabs(static_cast<double>(y0)) +
                                             size * static_cast<double>(columns + rows));
  const double limit = static_cast<double>(reach) + static_cast<double>(small_reach) + slack;
  const auto span_distance = [](double v, double lo, double hi) { return std::fmax(std::fmax(lo - v, 0.0), v - hi); };
  const auto key = [&](std::uint32_t x, std::uint32_t y) {
    const double lx = x0 + size * x, hx = lx + size, ly = y0 + size * y, hy = ly + size;
    const double dax = span_distance(ax, lx, hx), day = span_distance(ay, ly, hy);
    const double dbx = span_distance(bx, lx, hx), dby = span_distance(by, ly, hy);
    return std::sqrt(dax * dax + day * day) + std::sqrt(dbx * dbx + dby * dby);
  };
  const auto clamp_index = [](double v, std::uint32_t n) {
    if (!(v > 0.0)) return std::uint32_t{0};
    return v >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::uint32_t>(v);
  };
  // The least cell of row y: downhill from the column where the segment
  // from a to b meets the row's middle (or from the nearer end).
  const auto row_least = [&](std::uint32_t y) {
    const double mid = y0 + size * (y + 0.5);
    double gx = ax;
    if (ay != by) {
      const double t = std::clamp((mid - ay) / (by - ay), 0.0, 1.0);
      gx = ax + (bx - ax) * t;
    }
    std::uint32_t x = clamp_index((gx - x0) / size, columns);
    double k = key(x, y);
    while (x > 0 && key(x - 1, y) < k) k = key(--x, y);
    while (x + 1 < columns && key(x + 1, y) < k) k = key(++x, y);
    return std::pair<std::uint32_t, double>{x, k};
  };
  // A ring is kept where its own bounds are near enough, so that what is
  // sorted is what can matter, not every ring of the band.
  const auto near_enough = [&](std::uint32_t i) {
    return box_distance(boxes[i], a) + box_distance(boxes[i], b) <= reach;
  };
  const auto take = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t cell = static_cast<std::size_t>(y) * columns + x;
    for (std::uint32_t i = starts[cell]; i < starts[cell + 1]; ++i)
      if (near_enough(ids[i])) out.push_back(ids[i]);
  };
  const auto take_row = [&](std::uint32_t y, std::uint32_t x) {
    for (std::uint32_t l = x + 1; l-- > 0 && key(l, y) <= limit;) take(l, y);
    for (std::uint32_t r = x + 1; r < columns && key(r, y) <= limit; ++r) take(r, y);
  };
  std::uint32_t y = clamp_index((ay - y0) / size, rows);
  auto least = row_least(y);
  for (;;) {
    if (y > 0) {
      const auto below = row_least(y - 1);
      if (below.second < least.second) {
        --y;
        least = below;
        continue;
      }
    }
    if (y + 1 < rows) {
      const auto above = row_least(y + 1);
      if (above.second < least.second) {
        ++y;
        least = above;
        continue;
      }
    }
    break;
  }
  if (least.second <= limit) {
    take_row(y, least.first);
    for (std::uint32_t r = y; r-- > 0;) {
      const auto l = row_least(r);
      if (!(l.second <= limit)) break;
      take_row(r, l.first);
    }
    for (std::uint32_t r = y + 1; r < rows; ++r) {
      const auto l = row_least(r);
      if (!(l.second <= limit)) break;
      take_row(r, l.first);
    }
  }
  for (std::uint32_t i : wide)
    if (near_enough(i)) out.push_back(i);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

namespace {

// The point of edge a nearest to q: where it lies along the edge (t, of the
// squared length w) and its squared distance from q.
struct Projection {
  Vec2 point;
  float dist2, t, w;
};

inline Projection project_on_edge(const std::vector<Vec2>& points, std::size_t a, Vec2 q) {
  const Vec2 pa = points[a];
  const Vec2 d = points[(a + 1) % points.size()] - pa;
  const float w = d.x * d.x + d.y * d.y;
  float t = 0.0f;
  if (!(w < 1e-12f)) t = std::clamp(((q.x - pa.x) * d.x + (q.y - pa.y) * d.y) / w, 0.0f, 1.0f);
  const Vec2 c = pa + d * t;
  const float ex = q.x - c.x, ey = q.y - c.y;
  return {c, ex * ex + ey * ey, t, w};
}

}  // namespace

BoundaryRing::Candidate BoundaryRing::nearest_on_edge(std::size_t a, Vec2 q) const {
  const Projection p = project_on_edge(points, a, q);
  return {p.point, p.dist2, arc[a] + std::sqrt(p.w) * p.t};
}

void BoundaryRing::nearest_in_box(std::size_t g, Vec2 q, Candidate& best) const {
  const std::size_t end = std::min(32 * g + 32, points.size());
  for (std::size_t a = 32 * g; a < end; ++a)
    if (const Candidate c = nearest_on_edge(a, q); c.dist2 < best.dist2) best = c;
}

std::pair<float, Vec2> BoundaryRing::nearest(Vec2 q) const {
  return *nearest_within(q, kInf);
}

std::optional<std::pair<float, Vec2>> BoundaryRing::nearest_within(Vec2 q, float limit) const {
  if (boxes.empty()) return std::pair<float, Vec2>{0.0f, q};
  // The edge with the smallest squared distance, the first one in ring
  // order among equals: a best-first walk down the box tree that skips every
  // box farther than the best edge found so far (with a margin for rounding
  // in the edge distances, which grows with the coordinates).
  const std::size_t n = points.size();
  const std::size_t leaves = tree.size() / 2;
  const float slack =
      0.001f + 1e-5f * (std::fabs(q.x) + std::fabs(q.y) + std::fmax(std::fabs(bounds.min_x), std::fabs(bounds.max_x)) +
                        std::fmax(std::fabs(bounds.min_y), std::fabs(bounds.max_y)));
  Candidate best{points[0], kInf, 0.0f};
  std::size_t best_edge = n;
  // Boxes beyond the limit (and the slack) hold no edge within it.
  const bool bounded = limit < kInf;
  float reach2 = bounded ? (std::fmax(limit, 0.0f) + slack) * (std::fmax(limit, 0.0f) + slack) : kInf;
  auto update_reach = [&] {
    const float r = std::sqrt(best.dist2) + slack;
    reach2 = std::fmin(reach2, r * r);
  };
  struct Pending {
    std::size_t node;
    float dist2;
  };
  Pending stack[64];
  std::size_t top = 0;
  stack[top++] = {1, box_distance2(tree[1], q)};
  while (top > 0) {
    const Pending cur = stack[--top];
    if (cur.dist2 > reach2) continue;
    if (cur.node >= leaves) {
      const std::size_t g = cur.node - leaves;
      const std::size_t end_edge = std::min(32 * g + 32, n);
      for (std::size_t a = 32 * g; a < end_edge; ++a) {
        // The arc position is worked out only for an edge that wins.
        const Projection c = project_on_edge(points, a, q);
        if (c.dist2 < best.dist2 || (best_edge < n && c.dist2 == best.dist2 && a < best_edge)) {
          best = {c.point, c.dist2, arc[a] + std::sqrt(c.w) * c.t};
          best_edge = a;
          update_reach();
        }
      }
      continue;
    }
    const std::size_t l = 2 * cur.node, r = l + 1;
    const float dl = box_distance2(tree[l], q), dr = box_distance2(tree[r], q);
    // The nearer child is searched first; on a tie the one earlier in the ring.
    if (dr < dl) {
      stack[top++] = {l, dl};
      stack[top++] = {r, dr};
    } else {
      stack[top++] = {r, dr};
      stack[top++] = {l, dl};
    }
  }
  if (bounded && best_edge == n) return std::nullopt;
  return std::pair<float, Vec2>{best.arc, best.point};
}

Vec2 BoundaryRing::point_at(float s) const {
  const std::size_t n = points.size();
  if (n == 0) return {};
  // Smallest i with s <= arc[i + 1] + 0.000001 (arc is non-decreasing).
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (s <= arc[mid + 1] + 0.000001f) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  const std::size_t i = lo;
  if (i >= n) return points[0];
  const Vec2 a = points[i];
  const Vec2 b = points[(i + 1) % n];
  const float len = ::geom::distance(a, b);
  if (len < 1e-12f) return a;
  const float t = std::clamp((s - arc[i]) / len, 0.0f, 1.0f);
  return a + (b - a) * t;
}

namespace {

// The ring a way along the outline from `from` to `to` follows (the one
// nearest to both by summed distance, the first listed among equals) and
// the two points nearest on it; none when no ring has points.
struct RingChoice {
  const BoundaryRing* ring = nullptr;
  std::pair<float, Vec2> pf, pt;
};

RingChoice choose_ring(const Boundary& boundary, Vec2 from, Vec2 to) {
  std::vector<std::size_t> candidates;
  auto cost_bound = [&](const BoundaryRing& r) {
    return box_distance(r.bounds, from) + box_distance(r.bounds, to);
  };
  auto cost_of = [&](const BoundaryRing& r) {
    return ::geom::distance(from, r.nearest(from).second) + ::geom::distance(to, r.nearest(to).second);
  };
  // The rings asked for their nearest points while bounding the cost,
  // kept so that the search proper asks none of them twice.
  struct Asked {
    std::size_t ring;
    float cost;
    std::pair<float, Vec2> f, t;
  };
  std::vector<Asked> asked;
  auto ask = [&](std::size_t c, float below) {
    const BoundaryRing& r = boundary.rings[c];
    // A ring that cannot come below the bound even by the bounds of its
    // way to `to` is not asked for it; its nearest point to `from` is only
    // looked for within the distance that could.
    const float to_bound = box_distance(r.bounds, to);
    const auto near_from = r.nearest_within(from, below - to_bound - 0.002f);
    if (!near_from) return kInf;
    const auto f = *near_from;
    if (::geom::distance(from, f.second) + to_bound + 0.002f > below) return kInf;
    const auto t = r.nearest(to);
    asked.push_back({c, ::geom::distance(from, f.second) + ::geom::distance(to, t.second), f, t});
    return asked.back().cost;
  };
  const RingCells& cells = boundary.cells;
  bool near_only = false;
  float bound = kInf;
  if (cells.built && std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(to.x) && std::isfinite(to.y)) {
    // Rings near the needle first: the cost of any one of them bounds the
    // cost of the best, and only rings whose bounds lie within that summed
    // distance of both points can be the best. The least cost of the few
    // rings nearest the needle by their bounds makes that bound tight (a
    // ring whose bounds hold the needle may still be far from it), and the
    // band of cells between the two points is searched, not a disc about
    // the needle as wide as their distance apart.
    const float size = 1.0f / cells.inv_size;
    for (float r = size; r < 4.0f * size * static_cast<float>(std::max(cells.columns, cells.rows)); r *= 2.0f) {
      cells.near(from, r, candidates);
      if (!candidates.empty()) break;
    }
    if (!candidates.empty()) {
      constexpr std::size_t kSeeds = 32;
      std::vector<std::pair<float, std::size_t>> seeds;
      seeds.reserve(candidates.size());
      for (std::size_t c : candidates) seeds.emplace_back(cost_bound(boundary.rings[c]), c);
      const std::size_t k = std::min(seeds.size(), kSeeds);
      std::partial_sort(seeds.begin(), seeds.begin() + static_cast<std::ptrdiff_t>(k), seeds.end());
      for (std::size_t i = 0; i < k && !(seeds[i].first > bound); ++i)
        bound = std::fmin(bound, ask(seeds[i].second, bound) + 0.002f);
      if (std::isfinite(bound)) {
        // Every ring whose lower bound is within the bound is among these.
        cells.near_both(from, to, bound, candidates);
        near_only = !candidates.empty();
      }
    }
  }
  if (!near_only) {
    candidates.clear();
    for (std::size_t i = 0; i < boundary.rings.size(); ++i) {
      if (boundary.rings[i].points.size() >= 2) candidates.push_back(i);
    }
    if (candidates.empty()) return {};
    std::size_t r0 = candidates[0];
    float r0_cost = cost_bound(boundary.rings[r0]);
    for (std::size_t c : candidates) {
      const float lb = cost_bound(boundary.rings[c]);
      if (lb < r0_cost) {
        r0_cost = lb;
        r0 = c;
      }
    }
    bound = cost_of(boundary.rings[r0]) + 0.002f;
  }

  // Rings in the order of their lower bounds: once a ring's bound exceeds
  // the best cost found, no later ring can beat it, so a shape with many
  // holes asks the nearest point of the few rings that can matter. Equal
  // costs go to the ring listed first, as a scan in list order would.
  std::vector<std::pair<float, std::size_t>> order;
  order.reserve(candidates.size());
  for (std::size_t c : candidates) {
    const float b = cost_bound(boundary.rings[c]);
    if (!(bound < b)) order.emplace_back(b, c);
  }
  std::sort(order.begin(), order.end());
  const BoundaryRing* chosen = nullptr;
  std::size_t chosen_index = 0;
  float best_cost = 0.0f;
  std::pair<float, Vec2> pf, pt;
  for (const auto& [lower, c] : order) {
    if (chosen && lower > best_cost) break;
    const BoundaryRing& r = boundary.rings[c];
    std::pair<float, Vec2> f, t;
    float cost = 0.0f;
    const auto known = std::find_if(asked.begin(), asked.end(), [&](const Asked& a) { return a.ring == c; });
    if (known != asked.end()) {
      f = known->f;
      t = known->t;
      cost = known->cost;
    } else {
      // The ring's way to `to` is no shorter than the way to its bounds: a
      // ring that cannot beat the best is not asked for it (nor are its
      // nearest points looked for farther than could).
      const float to_bound = box_distance(r.bounds, to);
      const auto near_from = r.nearest_within(from, chosen ? best_cost - to_bound : kInf);
      if (!near_from) continue;
      f = *near_from;
      const float from_near = ::geom::distance(from, f.second);
      if (chosen && from_near + to_bound > best_cost) continue;
      const auto near_to = r.nearest_within(to, chosen ? best_cost - from_near : kInf);
      if (!near_to) continue;
      t = *near_to;
      cost = from_near + ::geom::distance(to, t.second);
    }
    if (!chosen || cost < best_cost || (cost == best_cost && c < chosen_index)) {
      chosen = &r;
      chosen_index = c;
      best_cost = cost;
      pf = f;
      pt = t;
    }
  }
  return {chosen, pf, pt};
}

// The choice last made on this thread, by the outline's serial and the two
// points' bits: a link that tries a way along the outline and then another
// (a shorter step, or hugging the ring) between the same two points asks
// for the same ring again.
struct KeptChoice {
  std::uint64_t serial = 0;
  std::uint32_t bits[4] = {};
  RingChoice choice;
};

}  // namespace

std::optional<BoundaryRoute> travel_along_boundary(const Boundary& boundary, Vec2 from, Vec2 to,
                                                   float max_step, bool always, std::size_t max_points,
                                                   bool hug) {
  const std::uint32_t bits[4] = {std::bit_cast<std::uint32_t>(from.x), std::bit_cast<std::uint32_t>(from.y),
                                 std::bit_cast<std::uint32_t>(to.x), std::bit_cast<std::uint32_t>(to.y)};
  thread_local KeptChoice kept;
  if (boundary.serial == 0 || kept.serial != boundary.serial || !std::equal(bits, bits + 4, kept.bits)) {
    kept.choice = choose_ring(boundary, from, to);
    kept.serial = boundary.serial;
    std::copy(bits, bits + 4, kept.bits);
  }
  const BoundaryRing* chosen = kept.choice.ring;
  const std::pair<float, Vec2> pf = kept.choice.pf, pt = kept.choice.pt;
  if (!chosen) return std::nullopt;

  const float p = chosen->perimeter();
  if (!(p >= 0.000001f)) return std::nullopt;
  const float sf = pf.first, st = pt.first;
  const float fwd = sf <= st ? st - sf : st - sf + p;
  const float back = p - fwd;
  const float w = std::fmin(fwd, back);
  if (!always && (w >= 0.6f * p || w > 2.0f * ::geom::distance(from, to))) return std::nullopt;

  const float step = std::fmax(max_step, 0.1f);
  // A way of more steps than the caller can take is refused before any point
  // is made (a hostile outline kilometres long costs nothing); without a
  // budget the route stops at kMaxRoutePoints.
  if (max_points < kMaxRoutePoints &&
      !(std::floor(static_cast<double>(w) / static_cast<double>(step)) <= static_cast<double>(max_points)))
    return std::nullopt;
  const bool forward = fwd <= back;
  BoundaryRoute route{pf.second, {}, pt.second};
  std::vector<float> along;  // how far along the route each point lies
  for (float k = step; k < w && route.points.size() < kMaxRoutePoints; k += step) {
    const float s = forward ? std::fmod(sf + k, p) : std::fmod(std::fmod(sf - k, p) + p, p);
    route.points.push_back(chosen->point_at(s));
    along.push_back(k);
    if (k + step == k) break;  // the step no longer advances at this magnitude
  }
  add_corners(*chosen, forward, sf, w, along, hug, route);
  return route;
}

}  // namespace stitches::fill::boundary
