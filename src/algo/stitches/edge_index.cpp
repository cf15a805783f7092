/*
 * Turns a shape's rings into a flat edge list and sorts that list into horizontal bands and, when
 * asked, square cells. The lookups store positions in the list, so a change to the edges after
 * from_rings leaves them stale. Inside tests and scanlines read the one band of their y. Line and
 * disc questions walk nearby cells plus the wide list, and scan bands when no cells were built.
 * The two crossing queries share one geometric test and differ only in which crossings they
 * accept.
 */
#include "algo/stitches/edge_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/stitches/numeric.h"

namespace stitches::edges {

// With y_min 10 and y_scale 2, y 13.7 gives 7.4 and so band 7, or band 3 if there are only 4
// bands. Values beyond either end land in the end band, so callers need no range check unless
// there are no buckets at all.
std::size_t band_of(float y, float y_min, float y_scale, std::size_t bucket_count) {
  if (bucket_count == 0) return 0;
  const std::int64_t v = sat_i64((y - y_min) * y_scale);
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(bucket_count) - 1));
}

// Even an empty edge list gets one bucket, so empty buckets mean that the index was never built.
EdgeBands EdgeBands::build(const std::vector<Edge>& edges) {
  EdgeBands out;
  // fmin and fmax pass over a NaN operand, so one bad coordinate does not spoil the range of the
  // others.
  float y_min = std::numeric_limits<float>::infinity();
  float y_max = -std::numeric_limits<float>::infinity();
  for (const Edge& e : edges) {
    y_min = std::fmin(y_min, std::fmin(e.a.y, e.b.y));
    y_max = std::fmax(y_max, std::fmax(e.a.y, e.b.y));
  }
  // 10 edges give 2 bands, and fewer than 8 give 1.
  const std::size_t b = std::clamp<std::size_t>(edges.size() / 4, 1, 4096);
  out.y_min = y_min;
  // The floor on the height keeps a flat outline from dividing by zero. The largest y works out to
  // about b, one past the last band, and relies on the clamp in band_of.
  out.y_scale = static_cast<float>(b) / std::fmax(y_max - y_min, 0.000001f);
  out.buckets.assign(b, {});
  // Two passes: count each band's edges, then fill, so that every bucket is
  // allocated once however many nodes the outline has.
  std::vector<std::uint32_t> counts(b, 0);
  // The band range found while counting is kept, so the fill pass visits exactly the bands that
  // were counted.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> span(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    const auto lo = static_cast<std::uint32_t>(out.band(std::fmin(e.a.y, e.b.y)));
    const auto hi = static_cast<std::uint32_t>(out.band(std::fmax(e.a.y, e.b.y)));
    span[i] = {lo, hi};
    for (std::uint32_t k = lo; k <= hi; ++k) ++counts[k];
  }
  for (std::size_t k = 0; k < b; ++k) out.buckets[k].reserve(counts[k]);
  // Filling in edge order leaves the ids in each bucket ascending, which is the ring order that
  // scanline_spans hands on.
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::uint32_t k = span[i].first; k <= span[i].second; ++k) {
      out.buckets[k].push_back(static_cast<std::uint32_t>(i));
    }
  }
  return out;
}

// Projects p onto the edge's line and clamps the foot to the segment. For the edge (0,0)-(10,0)
// and p (13,4), t is 1.3, clamped to 1, so the nearest point is (10,0) and the result 9 + 16 = 25.
// An edge of almost no length is measured from its first point, which avoids dividing by nearly
// zero.
float edge_distance2(const Edge& e, Vec2 p) {
  const float dx = e.b.x - e.a.x;
  const float dy = e.b.y - e.a.y;
  const float w = dx * dx + dy * dy;
  Vec2 c = e.a;
  if (!(w < 1e-12f)) {
    const float t = std::clamp(((p.x - e.a.x) * dx + (p.y - e.a.y) * dy) / w, 0.0f, 1.0f);
    c = {e.a.x + t * dx, e.a.y + t * dy};
  }
  const float ex = p.x - c.x;
  const float ey = p.y - c.y;
  return ex * ex + ey * ey;
}

namespace {

bool finite_edge(const Edge& e) {
  return std::isfinite(e.a.x) && std::isfinite(e.a.y) && std::isfinite(e.b.x) && std::isfinite(e.b.y);
}

}  // namespace

// Builds the grid in two passes: count the entries of each cell, turn the counts into offsets,
// then write the ids into one flat array.
EdgeCells EdgeCells::build(const std::vector<Edge>& edges) {
  EdgeCells out;
  out.built = true;
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
  float x1 = -x0, y1 = -x0;
  for (const Edge& e : edges) {
    if (!finite_edge(e)) continue;
    x0 = std::min(x0, std::min(e.a.x, e.b.x));
    y0 = std::min(y0, std::min(e.a.y, e.b.y));
    x1 = std::max(x1, std::max(e.a.x, e.b.x));
    y1 = std::max(y1, std::max(e.a.y, e.b.y));
  }
  // Worked out in double, because the difference of two large finite floats can overflow a float.
  // With no finite edge the bounds stay infinite and the test below catches it, leaving columns at
  // 0.
  const double w = static_cast<double>(x1) - x0, h = static_cast<double>(y1) - y0;
  const double side = std::fmax(w, h);
  if (!(side > 0.0) || !std::isfinite(side)) {
    // No extent: every edge is looked at.
    for (std::size_t i = 0; i < edges.size(); ++i) out.wide.push_back(static_cast<std::uint32_t>(i));
    return out;
  }
  // Aims at about two edges for each cell of a full square: 200 edges give g = 10, a grid of up to
  // 10 by 10.
  const auto g = static_cast<std::uint32_t>(
      std::clamp(std::sqrt(static_cast<double>(edges.size()) / 2.0), 1.0, 512.0));
  out.x0 = x0;
  out.y0 = y0;
  out.inv_size = static_cast<float>(g / side);
  // The longer side gets g cells and the shorter one its share, so cells stay square. With g = 10,
  // a 100 by 25 mm shape has 10 columns and 3 rows.
  out.columns = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(w / side * g)));
  out.rows = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(h / side * g)));
  // The far border falls on index columns or rows, so it is pulled back into the last cell.
  auto col = [&](float x) { return std::min(out.columns - 1, sat_u32((x - out.x0) * out.inv_size)); };
  auto row = [&](float y) { return std::min(out.rows - 1, sat_u32((y - out.y0) * out.inv_size)); };
  // Bounds the entries one edge can add. With g = 10, a box of more than 40 cells goes to the wide
  // list; a long diagonal would otherwise be listed in nearly the whole grid.
  const std::uint32_t wide_limit = 4 * g;
  // Each edge's cell box, worked out once for both passes (UINT32_MAX in
  // c0: a wide edge). Edges here are finite, so min and max need no NaN care.
  struct CellBox {
    std::uint32_t c0, c1, r0, r1;
  };
  constexpr std::uint32_t kWide = std::numeric_limits<std::uint32_t>::max();
  std::vector<CellBox> box(edges.size());
  // The extra slot lets the count of cell k sit at k + 1, so that the running sum gives start
  // offsets directly.
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(out.columns) * out.rows + 1, 0);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    if (!finite_edge(e)) {
      box[i].c0 = kWide;
      out.wide.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    const CellBox b{col(std::min(e.a.x, e.b.x)), col(std::max(e.a.x, e.b.x)), row(std::min(e.a.y, e.b.y)),
                    row(std::max(e.a.y, e.b.y))};
    const std::uint64_t cs = b.c1 - b.c0 + 1, rs = b.r1 - b.r0 + 1;
    if (cs * rs > wide_limit) {
      box[i].c0 = kWide;
      out.wide.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    box[i] = b;
    for (std::uint32_t r = b.r0; r <= b.r1; ++r) {
      for (std::uint32_t c = b.c0; c <= b.c1; ++c) ++counts[static_cast<std::size_t>(r) * out.columns + c + 1];
    }
  }
  // Cell counts 2, 0, 3 are held as 0, 2, 0, 3 and become the offsets 0, 2, 2, 5. The last one is
  // the total number of ids.
  for (std::size_t k = 1; k < counts.size(); ++k) counts[k] += counts[k - 1];
  // Copied before the fill, because the loop below uses counts as write positions and moves them
  // forward.
  out.starts = counts;
  out.ids.resize(counts.back());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const CellBox& b = box[i];
    if (b.c0 == kWide) continue;
    for (std::uint32_t r = b.r0; r <= b.r1; ++r) {
      for (std::uint32_t c = b.c0; c <= b.c1; ++c) {
        out.ids[counts[static_cast<std::size_t>(r) * out.columns + c]++] = static_cast<std::uint32_t>(i);
      }
    }
  }
  return out;
}

EdgeIndex EdgeIndex::from_rings(const std::vector<std::vector<Vec2>>& rings, FillRule rule,
                                bool with_cells) {
  EdgeIndex idx;
  idx.fill_rule = rule;
  std::size_t count = 0;
  for (const auto& ring : rings) count += ring.size() >= 2 ? ring.size() : 0;
  idx.edges.reserve(count);
  for (const auto& ring : rings) {
    const std::size_t n = ring.size();
    if (n < 2) continue;
    // The modulo adds the closing edge. A ring of two points gives the same segment twice, once in
    // each direction.
    for (std::size_t i = 0; i < n; ++i) idx.edges.push_back({ring[i], ring[(i + 1) % n]});
  }
  EdgeBands bands = EdgeBands::build(idx.edges);
  idx.buckets = std::move(bands.buckets);
  idx.y_min = bands.y_min;
  idx.y_scale = bands.y_scale;
  if (with_cells) idx.cells = EdgeCells::build(idx.edges);
  return idx;
}

std::size_t EdgeIndex::band(float y) const { return band_of(y, y_min, y_scale, buckets.size()); }

// Casts a ray to the right and counts the edges it meets. In a square from (0,0) to (10,10), the
// point (5,5) meets only the right side, so it is inside. The point (-5,5) meets both sides: two
// crossings whose directions cancel, so it is outside under either rule.
bool EdgeIndex::contains(Vec2 p) const {
  if (buckets.empty()) return false;
  std::uint32_t crossings = 0;
  std::int32_t winding = 0;
  for (std::uint32_t i : buckets[band(p.y)]) {
    const Edge& e = edges[i];
    std::int32_t dir;
    // The lower end belongs to the edge and the upper end does not, so a ray through a vertex
    // shared by two rising edges counts it once. Horizontal edges match neither case, which keeps
    // the division below from being by zero.
    if (e.a.y <= p.y && p.y < e.b.y) {
      dir = 1;
    } else if (e.b.y <= p.y && p.y < e.a.y) {
      dir = -1;
    } else {
      continue;
    }
    const float x = e.a.x + (e.b.x - e.a.x) * ((p.y - e.a.y) / (e.b.y - e.a.y));
    if (x > p.x) {
      ++crossings;
      winding += dir;
    }
  }
  return fill_rule == FillRule::NonZero ? winding != 0 : (crossings & 1u) != 0;
}

std::vector<satin_convert::Span> EdgeIndex::scanline_spans(float y) const {
  std::vector<satin_convert::Crossing> crossings;
  if (!buckets.empty()) {
    for (std::uint32_t i : buckets[band(y)]) {
      const satin_convert::Crossing c = satin_convert::edge_crossing(edges[i].a, edges[i].b, y);
      if (c.dir != 0) crossings.push_back(c);
    }
  }
  return satin_convert::spans_from_crossings(std::move(crossings), fill_rule == FillRule::NonZero);
}

template <class Counts>
bool EdgeIndex::any_crossing(Vec2 p, Vec2 q, Counts&& counts) const {
  if (buckets.empty()) return false;
  constexpr float kEps = 0.0001f;
  const Vec2 d = q - p;
  const float dl = ::geom::length(d);
  if (!(dl > kEps) || !std::isfinite(dl)) return false;
  // s1 and s2 are the signed distances of p and q from the edge's line, s3 and s4 those of the
  // edge's ends from the line p-q. Both pairs must change sign. If p lies 4 mm on one side and q 6
  // mm on the other, the crossing is at t = 4 / (4 + 6) = 0.4.
  const auto crossed = [&](std::uint32_t i) {
    const Edge& e = edges[i];
    const Vec2 f = e.b - e.a;
    const float fl = ::geom::length(f);
    if (!(fl > kEps)) return false;
    const float s1 = ::geom::cross(f, p - e.a) / fl;
    const float s2 = ::geom::cross(f, q - e.a) / fl;
    if (!(s1 * s2 < 0.0f) || !(std::fabs(s1) > kEps) || !(std::fabs(s2) > kEps)) return false;
    const float s3 = ::geom::cross(d, e.a - p) / dl;
    const float s4 = ::geom::cross(d, e.b - p) / dl;
    return s3 * s4 < 0.0f && std::fabs(s3) > kEps && std::fabs(s4) > kEps && counts(s1 / (s1 - s2));
  };
  if (!cells.built || cells.columns == 0) {
    // An edge that spans several bands may be tested repeatedly, which does not change a yes or no
    // answer.
    for (std::size_t k = band(std::fmin(p.y, q.y)); k <= band(std::fmax(p.y, q.y)); ++k) {
      for (std::uint32_t i : buckets[k]) {
        if (crossed(i)) return true;
      }
    }
    return false;
  }
  // An edge that the line crosses meets it at a point inside the edge's
  // box, so it is listed in that point's cell: only the cells along the
  // line are looked at. The answer is the band scan's.
  return any_along(p, q, crossed);
}

// The cells along the line: each row of cells over the stretch of the line
// within half a cell of the row, and a cell more on each side, with the
// edges too long for the cells.
template <class F>
bool EdgeIndex::any_along(Vec2 p, Vec2 q, F&& f) const {
  // Wide edges appear in no cell, so they have to be tried before the early returns below.
  for (std::uint32_t i : cells.wide) {
    if (f(i)) return true;
  }
  const float inv = cells.inv_size;
  const float ly = (std::fmin(p.y, q.y) - cells.y0) * inv, hy = (std::fmax(p.y, q.y) - cells.y0) * inv;
  if (!(hy >= -1.0f) || !(ly < static_cast<float>(cells.rows) + 1.0f)) return false;
  const std::uint32_t r0 = sat_u32(ly - 1.0f), r1 = std::min(cells.rows - 1, sat_u32(hy + 1.0f));
  const float px = (p.x - cells.x0) * inv, py = (p.y - cells.y0) * inv;
  const float qx = (q.x - cells.x0) * inv, qy = (q.y - cells.y0) * inv;
  for (std::uint32_t r = r0; r <= r1; ++r) {
    // The line's x range over the rows r - 0.5 .. r + 1.5 (grid units).
    float t0 = 0.0f, t1 = 1.0f;
    // A level line skips this and uses its full x range in each row visited. Otherwise, with py
    // 0.2, qy 4.2 and row 2, t runs from 0.325 to 0.825; with px 1 and qx 9 that is x 3.6 to 7.6,
    // and the spare cell on each side makes it columns 2 to 8.
    if (qy != py) {
      const float a = (static_cast<float>(r) - 0.5f - py) / (qy - py);
      const float b = (static_cast<float>(r) + 1.5f - py) / (qy - py);
      t0 = std::fmax(0.0f, std::fmin(a, b));
      t1 = std::fmin(1.0f, std::fmax(a, b));
      if (!(t0 <= t1)) continue;
    }
    const float xa = px + (qx - px) * t0, xb = px + (qx - px) * t1;
    const float lx = std::fmin(xa, xb) - 1.0f, hx = std::fmax(xa, xb) + 1.0f;
    if (!(hx >= 0.0f) || !(lx < static_cast<float>(cells.columns))) continue;
    const std::uint32_t c0 = sat_u32(lx), c1 = std::min(cells.columns - 1, sat_u32(hx));
    for (std::uint32_t c = c0; c <= c1; ++c) {
      const std::size_t k = static_cast<std::size_t>(r) * cells.columns + c;
      for (std::uint32_t j = cells.starts[k]; j < cells.starts[k + 1]; ++j) {
        if (f(cells.ids[j])) return true;
      }
    }
  }
  return false;
}

bool EdgeIndex::edges_along(Vec2 p, Vec2 q, std::vector<std::uint32_t>& out) const {
  if (!cells.built) return false;
  // Without a grid, starts is empty and rows - 1 would wrap round, so any_along must not be
  // reached. The wide list then holds all the edges.
  if (cells.columns == 0) {
    out.insert(out.end(), cells.wide.begin(), cells.wide.end());
    return true;
  }
  // Returning false keeps the walk going, so it collects the edges instead of stopping at the
  // first.
  any_along(p, q, [&](std::uint32_t i) {
    out.push_back(i);
    return false;
  });
  return true;
}

bool EdgeIndex::crosses(Vec2 p, Vec2 q) const {
  return any_crossing(p, q, [](float) { return true; });
}

bool EdgeIndex::crosses_boundary(Vec2 p, Vec2 q) const {
  // Just before and after the crossing (at t along p-q), one side is out.
  const float step = 0.01f / std::fmax(::geom::distance(p, q), 0.01f);
  return any_crossing(p, q, [&](float t) {
    return !contains(::geom::lerp(p, q, std::fmax(t - step, 0.0f))) ||
           !contains(::geom::lerp(p, q, std::fmin(t + step, 1.0f)));
  });
}

bool EdgeIndex::is_clear(Vec2 p, float r) const {
  if (r <= 0.0f || buckets.empty()) return true;
  if (band(p.y - r) > band(p.y + r)) return true;
  // Squared values are compared to avoid a square root.
  const float r2 = r * r;
  if (!cells.built) {
    for (std::size_t k = band(p.y - r); k <= band(p.y + r); ++k) {
      for (std::uint32_t i : buckets[k]) {
        if (r2 > edge_distance2(edges[i], p)) return false;
      }
    }
    return true;
  }
  for (std::uint32_t i : cells.wide) {
    if (r2 > edge_distance2(edges[i], p)) return false;
  }
  if (cells.columns == 0) return true;
  // The cells of the square round the disc; a point or radius that is not a
  // number finds no near edge, as the distance test would not either.
  const float lx = (p.x - r - cells.x0) * cells.inv_size, hx = (p.x + r - cells.x0) * cells.inv_size;
  const float ly = (p.y - r - cells.y0) * cells.inv_size, hy = (p.y + r - cells.y0) * cells.inv_size;
  // Edges outside the wide list lie wholly within the grid, so a square that misses the grid has
  // none of them near.
  if (!(hx >= 0.0f) || !(hy >= 0.0f) || !(lx < static_cast<float>(cells.columns)) ||
      !(ly < static_cast<float>(cells.rows))) {
    return true;
  }
  // With x0 0, inv_size 0.1, p.x 42 and r 5, the range 3.7 to 4.7 selects columns 3 and 4.
  const std::uint32_t c0 = sat_u32(lx), c1 = std::min(cells.columns - 1, sat_u32(hx));
  const std::uint32_t r0 = sat_u32(ly), r1 = std::min(cells.rows - 1, sat_u32(hy));
  for (std::uint32_t rr = r0; rr <= r1; ++rr) {
    for (std::uint32_t c = c0; c <= c1; ++c) {
      const std::size_t k = static_cast<std::size_t>(rr) * cells.columns + c;
      for (std::uint32_t j = cells.starts[k]; j < cells.starts[k + 1]; ++j) {
        if (r2 > edge_distance2(edges[cells.ids[j]], p)) return false;
      }
    }
  }
  return true;
}

}  // namespace stitches::edges
