#include "algo/satin_convert/quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "algo/stitches/satincolumn.h"

namespace satin_convert {

namespace {

std::uint64_t cell_index(float v, float origin, float cell, std::uint64_t count) {
  const double r = std::round(static_cast<double>((v - origin) / cell));
  if (!(r > 0.0)) return 0;
  if (r >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::uint64_t>(r);
}

// Whether points of one row (y fixed) lie in the triangle a, b, c or on
// its sides: none of the three side products has the other sign (so either
// turn of the corners counts). Written without branches so that a row's
// points are tested side by side.
struct SideTests {
  Vec2 a, b, c, ab, bc, ca;
  float ya, yb, yc;
  SideTests(Vec2 pa, Vec2 pb, Vec2 pc, float y)
      : a(pa), b(pb), c(pc), ab(pb - pa), bc(pc - pb), ca(pa - pc), ya(y - pa.y), yb(y - pb.y), yc(y - pc.y) {}
  std::uint8_t inside(float x) const {
    const float d1 = ab.x * ya - ab.y * (x - a.x);
    const float d2 = bc.x * yb - bc.y * (x - b.x);
    const float d3 = ca.x * yc - ca.y * (x - c.x);
    const int neg = (d1 < 0.0f) | (d2 < 0.0f) | (d3 < 0.0f);
    const int pos = (d1 > 0.0f) | (d2 > 0.0f) | (d3 > 0.0f);
    return static_cast<std::uint8_t>((neg & pos) ^ 1);
  }
};

// The x range, widened by `margin` on both sides, of the convex hull of
// four points within the band of rows |y - at| <= margin; lo > hi when the
// band misses it. The hull's part in the band has its corners at the ends
// of the point-to-point segments clipped to the band, and every such
// clipped segment lies in it, so their x range is the hull's. The segments
// are set up once per quad, and each row clips them.
class HullSpans {
 public:
  explicit HullSpans(const std::array<Vec2, 4>& v) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = i; j < 4; ++j) {
        Segment& s = segments_[n++];
        s.ax = v[i].x;
        s.ay = v[i].y;
        s.bx = v[j].x;
        s.by = v[j].y;
        if (s.ay > s.by) {
          std::swap(s.ax, s.bx);
          std::swap(s.ay, s.by);
        }
        const double dy = s.by - s.ay;
        s.slope = dy > 0.0 ? (s.bx - s.ax) / dy : 0.0;
      }
  }

  std::pair<double, double> at(double y, double margin) const {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    const double y0 = y - margin, y1 = y + margin;
    for (const Segment& s : segments_) {
      if (s.by < y0 || s.ay > y1) continue;
      const double x0 = s.ay >= y0 ? s.ax : s.ax + (y0 - s.ay) * s.slope;
      const double x1 = s.by <= y1 ? s.bx : s.ax + (y1 - s.ay) * s.slope;
      lo = std::min(lo, std::min(x0, x1));
      hi = std::max(hi, std::max(x0, x1));
    }
    return {lo - margin, hi + margin};
  }

 private:
  // From the lower end (a) to the upper (b); x per unit of y (0 when level).
  struct Segment {
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0, slope = 0.0;
  };
  std::array<Segment, 10> segments_{};
};

}  // namespace

void mark_quad(const Raster& raster, Vec2 a0, Vec2 a1, Vec2 b1, Vec2 b0, std::vector<std::uint8_t>& grid_inside,
               std::vector<std::uint8_t>* grid_outside) {
  const float min_x = std::min({a0.x, a1.x, b1.x, b0.x}), max_x = std::max({a0.x, a1.x, b1.x, b0.x});
  const float min_y = std::min({a0.y, a1.y, b1.y, b0.y}), max_y = std::max({a0.y, a1.y, b1.y, b0.y});
  const std::uint64_t c0 = cell_index(min_x, raster.origin.x, raster.cell, raster.width);
  const std::uint64_t c1 = cell_index(max_x, raster.origin.x, raster.cell, raster.width);
  const std::uint64_t r0 = cell_index(min_y, raster.origin.y, raster.cell, raster.height);
  const std::uint64_t r1 = cell_index(max_y, raster.origin.y, raster.cell, raster.height);
  // Only the cells near the quad's hull in each row are tested: a point the
  // triangle tests take for inside lies on the hull but for rounding far
  // below a cell. Corners that are not finite make the tests say anything:
  // every cell of the box is tested then.
  const std::array<Vec2, 4> corners{a0, a1, b1, b0};
  bool finite = true;
  for (const Vec2 p : corners) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  const double margin = raster.cell;
  const HullSpans hull(corners);
  // Two cells on either side beyond the span widened by a cell: the span
  // need not be rounded to whole cells with care.
  const double per_cell = 1.0 / margin;
  for (std::uint64_t r = r0; r <= r1; ++r) {
    std::uint64_t first = c0, last = c1;
    if (finite) {
      const auto [lo, hi] = hull.at(raster.position(0, r).y, margin);
      if (!(lo <= hi)) continue;
      const double from = (lo - raster.origin.x) * per_cell - 2.0;
      const double to = (hi - raster.origin.x) * per_cell + 2.0;
      if (to < static_cast<double>(c0) || from > static_cast<double>(c1)) continue;
      if (from > static_cast<double>(first)) first = static_cast<std::uint64_t>(from);
      if (to < static_cast<double>(last)) last = static_cast<std::uint64_t>(to);
      // Widened within the box to whole blocks of 16 cells, which the loops
      // below test side by side: a cell tested in vain costs less than one
      // tested alone.
      const std::uint64_t pad = (16 - (last - first + 1) % 16) % 16;
      const std::uint64_t right = std::min(pad, c1 - last);
      last += right;
      first -= std::min(pad - right, first - c0);
    }
    // Branch-free over the row, so that the tests run side by side: a hit
    // marks the cell in the grid its side of the outline belongs to.
    const std::size_t row = static_cast<std::size_t>(r * raster.width);
    const std::uint8_t* __restrict inside = raster.inside.data() + row;
    std::uint8_t* __restrict in = grid_inside.data() + row;
    std::uint8_t* __restrict out = grid_outside ? grid_outside->data() + row : nullptr;
    const float y = raster.position(0, r).y;
    const SideTests t1(a0, a1, b1, y), t2(a0, b1, b0, y);
    const float origin = raster.origin.x, cell = raster.cell;
    // Cell columns stay far below 2^24, so the float of the 32-bit count
    // is the float of the column.
    const auto from = static_cast<std::int32_t>(first), to = static_cast<std::int32_t>(last);
    if (out) {
      for (std::int32_t c = from; c <= to; ++c) {
        const float x = origin + static_cast<float>(c) * cell;
        const std::uint8_t hit = t1.inside(x) | t2.inside(x);
        in[c] |= static_cast<std::uint8_t>(hit & inside[c]);
        out[c] |= static_cast<std::uint8_t>(hit & (inside[c] ^ 1));
      }
    } else {
      for (std::int32_t c = from; c <= to; ++c) {
        const float x = origin + static_cast<float>(c) * cell;
        in[c] |= static_cast<std::uint8_t>((t1.inside(x) | t2.inside(x)) & inside[c]);
      }
    }
  }
}

QualityReport measure_column(const SatinColumn& column, const DistanceField& field, float area, float max_width) {
  (void)area;
  const Raster& raster = field.raster;
  const auto rungs = stitches::satincolumn::satin_between_rails(column.rail_a.segments, column.rail_b.segments, 0.2f);
  const std::size_t n = rungs.size();
  std::vector<std::uint8_t> hit_in(raster.inside.size(), 0), hit_out(raster.inside.size(), 0);
  for (std::size_t i = 0; i + 1 < n; ++i)
    mark_quad(raster, rungs[i].a, rungs[i + 1].a, rungs[i + 1].b, rungs[i].b, hit_in, &hit_out);
  const std::uint64_t w = raster.width, h = raster.height;
  auto inside_at = [&](std::int64_t c, std::int64_t r) {
    if (c < 0 || r < 0 || c >= static_cast<std::int64_t>(w) || r >= static_cast<std::int64_t>(h)) return false;
    return raster.inside[static_cast<std::size_t>(r * static_cast<std::int64_t>(w) + c)] != 0;
  };
  std::uint64_t N = 0, I = 0, Ic = 0, S = 0, all_hit = 0;
  // One cell, with whether its left, right, lower and upper neighbours are
  // inside.
  auto count = [&](std::size_t i, bool left, bool right, bool down, bool up) {
    if (raster.inside[i]) {
      ++N;
      all_hit += hit_in[i];
      if (left && right && down && up) {
        ++I;
        Ic += hit_in[i];
      }
    } else if (!(left || right || down || up)) {
      S += hit_out[i];
    }
  };
  for (std::uint64_t r = 0; r < h; ++r) {
    const auto ri = static_cast<std::int64_t>(r);
    const bool edge_row = r == 0 || r + 1 == h;
    for (std::uint64_t c = 0; c < w; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * w + c);
      if (edge_row || c == 0 || c + 1 == w) {
        const auto ci = static_cast<std::int64_t>(c);
        count(i, inside_at(ci - 1, ri), inside_at(ci + 1, ri), inside_at(ci, ri + 1), inside_at(ci, ri - 1));
      } else {
        // Within the grid's outer ring every neighbour exists.
        const std::uint8_t* cell = raster.inside.data() + i;
        count(i, cell[-1] != 0, cell[1] != 0, cell[w] != 0, cell[-static_cast<std::ptrdiff_t>(w)] != 0);
      }
    }
  }
  const double n_cells = static_cast<double>(std::max<std::uint64_t>(N, 1));
  QualityReport rep;
  rep.max_width = max_width;
  rep.coverage = I > 0 ? static_cast<float>(static_cast<double>(Ic) / static_cast<double>(I))
                       : static_cast<float>(static_cast<double>(all_hit) / n_cells);
  rep.spill = static_cast<float>(static_cast<double>(S) / n_cells);
  for (std::size_t i = 1; i < n; ++i) {
    const Vec2 p = rungs[i - 1].a, r = rungs[i - 1].b - p;
    const Vec2 q = rungs[i].a, s = rungs[i].b - q;
    const float d = geom::cross(r, s);
    if (!(std::abs(d) >= 1e-12f)) continue;
    const float t = geom::cross(q - p, s) / d, u = geom::cross(q - p, r) / d;
    if (t >= 0.01f && t <= 0.99f && u >= 0.01f && u <= 0.99f) ++rep.crossings;
  }
  for (const auto& rg : rungs) {
    const float l = geom::distance(rg.a, rg.b);
    if (l > rep.longest_rung) rep.longest_rung = l;
  }
  std::uint64_t pile = 1;
  for (int side = 0; side < 2; ++side) {
    std::size_t k = 0;
    for (std::size_t i = 1; i < n; ++i) {
      const Vec2 pi = side == 0 ? rungs[i].a : rungs[i].b;
      while (k < i && geom::distance(pi, side == 0 ? rungs[k].a : rungs[k].b) > 0.15f) ++k;
      pile = std::max<std::uint64_t>(pile, i - k + 1);
    }
  }
  rep.max_pileup = pile;
  const std::vector<Vec2> A = rail_nodes(column.rail_a), B = rail_nodes(column.rail_b);
  const std::size_t m = std::min(A.size(), B.size());
  double skew_sum = 0.0;
  std::size_t counted = 0;
  std::vector<Vec2> M(m);
  for (std::size_t k = 0; k < m; ++k) M[k] = (A[k] + B[k]) * 0.5f;
  for (std::size_t k = 1; k + 1 < m; ++k) {
    const float wk = geom::distance(A[k], B[k]);
    std::size_t f = 0, g = m - 1;
    for (std::size_t j = k; j-- > 0;)
      if (geom::distance(M[j], M[k]) >= 0.4f * wk) {
        f = j;
        break;
      }
    for (std::size_t j = k + 1; j < m; ++j)
      if (geom::distance(M[j], M[k]) >= 0.4f * wk) {
        g = j;
        break;
      }
    const Vec2 t = unit_or_zero(M[g] - M[f]);
    const Vec2 r = unit_or_zero(B[k] - A[k]);
    if ((t.x == 0.0f && t.y == 0.0f) || (r.x == 0.0f && r.y == 0.0f)) continue;
    if (geom::distance(M[g], M[f]) < 0.25f * wk) continue;
    skew_sum += std::asin(std::min(1.0f, std::abs(geom::dot(r, t)))) * 57.29578f;
    ++counted;
  }
  rep.mean_skew_deg = counted ? static_cast<float>(skew_sum / static_cast<double>(counted)) : 0.0f;
  return rep;
}

bool report_passes(const QualityReport& r, float area) {
  const bool coverage = r.coverage >= 0.98f || (r.coverage >= 0.85f && (1.0f - r.coverage) * area <= 0.3f);
  return coverage && r.spill <= 0.02f && r.crossings == 0 && r.max_pileup <= 40 && r.mean_skew_deg <= 30.0f &&
         r.longest_rung <= 1.6f * r.max_width + 0.3f;
}

std::optional<QualityReport> check_column(const SatinColumn& column, const DistanceField& field, float area,
                                          float max_width) {
  const QualityReport rep = measure_column(column, field, area, max_width);
  if (report_passes(rep, area)) return std::nullopt;
  return rep;
}

}  // namespace satin_convert
