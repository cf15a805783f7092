#include "algo/satin_convert/quality.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/satincolumn.h"

namespace satin_convert {

namespace {

bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  const float d1 = geom::cross(b - a, p - a), d2 = geom::cross(c - b, p - b), d3 = geom::cross(a - c, p - c);
  const bool neg = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
  const bool pos = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
  return !(neg && pos);
}

std::uint64_t cell_index(float v, float origin, float cell, std::uint64_t count) {
  const double r = std::round(static_cast<double>((v - origin) / cell));
  if (!(r > 0.0)) return 0;
  if (r >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::uint64_t>(r);
}

}  // namespace

void mark_quad(const Raster& raster, Vec2 a0, Vec2 a1, Vec2 b1, Vec2 b0, std::vector<std::uint8_t>& grid_inside,
               std::vector<std::uint8_t>* grid_outside) {
  const float min_x = std::min({a0.x, a1.x, b1.x, b0.x}), max_x = std::max({a0.x, a1.x, b1.x, b0.x});
  const float min_y = std::min({a0.y, a1.y, b1.y, b0.y}), max_y = std::max({a0.y, a1.y, b1.y, b0.y});
  const std::uint64_t c0 = cell_index(min_x, raster.origin.x, raster.cell, raster.width);
  const std::uint64_t c1 = cell_index(max_x, raster.origin.x, raster.cell, raster.width);
  const std::uint64_t r0 = cell_index(min_y, raster.origin.y, raster.cell, raster.height);
  const std::uint64_t r1 = cell_index(max_y, raster.origin.y, raster.cell, raster.height);
  for (std::uint64_t r = r0; r <= r1; ++r)
    for (std::uint64_t c = c0; c <= c1; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * raster.width + c);
      std::vector<std::uint8_t>* target = raster.inside[i] ? &grid_inside : grid_outside;
      if (!target || (*target)[i]) continue;
      const Vec2 p = raster.position(c, r);
      if (in_triangle(p, a0, a1, b1) || in_triangle(p, a0, b1, b0)) (*target)[i] = 1;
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
  for (std::uint64_t r = 0; r < h; ++r)
    for (std::uint64_t c = 0; c < w; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * w + c);
      const auto ci = static_cast<std::int64_t>(c), ri = static_cast<std::int64_t>(r);
      const bool around[4] = {inside_at(ci - 1, ri), inside_at(ci + 1, ri), inside_at(ci, ri + 1), inside_at(ci, ri - 1)};
      if (raster.inside[i]) {
        ++N;
        all_hit += hit_in[i];
        if (around[0] && around[1] && around[2] && around[3]) {
          ++I;
          Ic += hit_in[i];
        }
      } else if (!(around[0] || around[1] || around[2] || around[3])) {
        S += hit_out[i];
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
