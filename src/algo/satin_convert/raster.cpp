#include "algo/satin_convert/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/satin_convert/scanline.h"
#include "algo/stitches/edge_index.h"

namespace satin_convert {

namespace {

// Nearest integer (halves away from zero), negative or NaN taken as 0,
// limited to hi.
std::uint64_t clamped_round(float v, std::uint64_t hi) {
  const double r = std::round(static_cast<double>(v));
  if (!(r > 0.0)) return 0;
  if (r >= static_cast<double>(hi)) return hi;
  return static_cast<std::uint64_t>(r);
}

// A grid dimension: ceil(extent / cell) + 3, saturating.
std::uint64_t grid_count(float extent, float cell) {
  const double n = std::ceil(static_cast<double>(extent) / static_cast<double>(cell)) + 3.0;
  if (!(n > 0.0)) return 0;
  if (n >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(n);
}

// One-dimensional squared distance transform (lower envelope of parabolas)
// of f[0..n) into d, with scratch buffers v (the parabolas' places), h (their
// heights f[v] + v * v, kept so that each is summed once) and z (the
// breaks between them).
void squared_1d(const double* f, std::size_t n, double* d, std::vector<std::size_t>& v, std::vector<double>& h,
                std::vector<double>& z) {
  // Every entry is written before it is read.
  if (v.size() < n) v.resize(n);
  if (h.size() < n) h.resize(n);
  if (z.size() < n + 1) z.resize(n + 1);
  std::size_t k = 0;
  v[0] = 0;
  h[0] = f[0];
  z[0] = -std::numeric_limits<double>::infinity();
  z[1] = std::numeric_limits<double>::infinity();
  for (std::size_t q = 1; q < n; ++q) {
    const double dq = static_cast<double>(q);
    const double fq = f[q] + dq * dq;
    double s = 0.0;
    while (true) {
      s = (fq - h[k]) / (2.0 * (dq - static_cast<double>(v[k])));
      if (s <= z[k] && k > 0) {
        --k;
        continue;
      }
      break;
    }
    ++k;
    v[k] = q;
    h[k] = fq;
    z[k] = s;
    z[k + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (std::size_t q = 0; q < n; ++q) {
    while (z[k + 1] < static_cast<double>(q)) ++k;
    const double dq = static_cast<double>(q) - static_cast<double>(v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

}  // namespace

std::size_t Raster::nearest_cell(Vec2 p) const {
  const std::uint64_t col = clamped_round((p.x - origin.x) / cell, width - 1);
  const std::uint64_t row = clamped_round((p.y - origin.y) / cell, height - 1);
  return static_cast<std::size_t>(row * width + col);
}

float DistanceField::largest() const {
  float d = 0.0f;
  for (float v : distance)
    if (v > d) d = v;
  return d;
}

std::optional<Raster> rasterize(const std::vector<Polygon>& polygons, float cell) {
  if (!(cell > 0.0f) || !std::isfinite(cell) || polygons.empty()) return std::nullopt;
  constexpr float inf = std::numeric_limits<float>::infinity();
  float min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  for (const Polygon& poly : polygons)
    for (const Vec2 p : poly) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      min_x = std::min(min_x, p.x);
      min_y = std::min(min_y, p.y);
      max_x = std::max(max_x, p.x);
      max_y = std::max(max_y, p.y);
    }
  if (!(min_x <= max_x)) return std::nullopt;
  Raster r;
  r.cell = cell;
  r.origin = {min_x - 2.0f * cell, min_y - 2.0f * cell};
  r.width = grid_count(max_x - r.origin.x, cell);
  r.height = grid_count(max_y - r.origin.y, cell);
  if (r.width < 5 || r.height < 5) return std::nullopt;
  if (r.width > kMaxRasterCells || r.height > kMaxRasterCells || r.width * r.height > kMaxRasterCells)
    return std::nullopt;
  r.inside.assign(static_cast<std::size_t>(r.width * r.height), 0);
  bool any = false;
  // The edges sorted into bands by y give each row exactly the spans of a
  // full scan while crossing only the edges near the row.
  const auto index = stitches::edges::EdgeIndex::from_rings(polygons, objects::FillRule::NonZero, false);
  for (std::uint64_t row = 0; row < r.height; ++row) {
    const float y = r.origin.y + static_cast<float>(row) * cell;
    for (const Span& s : index.scanline_spans(y)) {
      const double c0 = std::max(0.0, std::ceil(static_cast<double>((s.x_start - r.origin.x) / cell)));
      const double c1 = std::min(static_cast<double>(r.width - 1),
                                 std::floor(static_cast<double>((s.x_end - r.origin.x) / cell)));
      if (!(c0 <= c1)) continue;
      const auto first = static_cast<std::size_t>(c0), last = static_cast<std::size_t>(c1);
      std::uint8_t* line = r.inside.data() + row * r.width;
      std::fill(line + first, line + last + 1, std::uint8_t{1});
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return r;
}

std::vector<float> distance_transform(const Raster& raster) {
  const std::size_t w = static_cast<std::size_t>(raster.width), h = static_cast<std::size_t>(raster.height);
  std::vector<double> grid(w * h);
  std::vector<double> d(std::max(w, h));
  std::vector<std::size_t> v;
  std::vector<double> heights, z;
  if (w > 0 && h > 0) {
    // Along the columns, where the cells are only inside (far, 1e12) or
    // outside (0), the lower envelope of parabolas is the squared distance
    // to the nearest outside cell of the column (the far value throughout
    // a column without one): the grid is far smaller than 1e6 cells a
    // side, so a far parabola is never the lowest where an outside one
    // exists, and these sums of integers are exact in double. Two sweeps
    // over the rows find it for all columns at once.
    constexpr double kFar = 1e12;
    // Per column, the rows since the last outside cell met (kNoGap: none
    // yet); the upward sweep keeps its counts in `up`, the downward one
    // takes the smaller and writes its square.
    constexpr std::uint32_t kNoGap = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> up(w * h), run(w, kNoGap);
    for (std::size_t row = 0; row < h; ++row) {
      const std::uint8_t* inside = raster.inside.data() + row * w;
      std::uint32_t* counts = up.data() + row * w;
      for (std::size_t col = 0; col < w; ++col) {
        const std::uint32_t r = run[col];
        run[col] = inside[col] ? r + (r != kNoGap ? 1u : 0u) : 0u;
        counts[col] = run[col];
      }
    }
    std::fill(run.begin(), run.end(), kNoGap);
    for (std::size_t row = h; row-- > 0;) {
      const std::uint8_t* inside = raster.inside.data() + row * w;
      const std::uint32_t* counts = up.data() + row * w;
      double* line = grid.data() + row * w;
      for (std::size_t col = 0; col < w; ++col) {
        const std::uint32_t r = run[col];
        run[col] = inside[col] ? r + (r != kNoGap ? 1u : 0u) : 0u;
        const std::uint32_t gap = std::min(counts[col], run[col]);
        const double g = static_cast<double>(gap);
        line[col] = gap == kNoGap ? kFar : g * g;
      }
    }
    // Along the rows, only the stretch from the outside cell before the
    // first inside one to the outside cell after the last: an outside cell
    // is its own nearest, and beyond the stretch's ends no cell is nearer to
    // one within it than its end cells.
    for (std::size_t row = 0; row < h; ++row) {
      double* line = grid.data() + row * w;
      std::size_t lo = 0, hi = w;
      while (lo < w && line[lo] == 0.0) ++lo;
      if (lo == w) continue;
      while (line[hi - 1] == 0.0) --hi;
      const std::size_t from = lo > 0 ? lo - 1 : 0, to = hi < w ? hi + 1 : w;
      squared_1d(line + from, to - from, d.data(), v, heights, z);
      std::copy(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(to - from), line + from);
    }
  }
  // Outside cells (0) stay 0: the root is taken for the others alone.
  std::vector<float> out(grid.size(), 0.0f);
  const double cell = static_cast<double>(raster.cell);
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (grid[i] > 0.0) out[i] = static_cast<float>(std::sqrt(grid[i]) * cell);
  return out;
}

std::optional<DistanceField> rasterize_distance(const std::vector<Polygon>& polygons) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  float min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  for (const Polygon& poly : polygons)
    for (const Vec2 p : poly) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      min_x = std::min(min_x, p.x);
      min_y = std::min(min_y, p.y);
      max_x = std::max(max_x, p.x);
      max_y = std::max(max_y, p.y);
    }
  if (!(min_x <= max_x)) return std::nullopt;
  const float extent = std::max(max_x - min_x, max_y - min_y);
  float cell = std::min(0.5f, std::max(0.02f, std::max(extent, 0.0001f) / 512.0f));
  auto raster = rasterize(polygons, cell);
  if (!raster) return std::nullopt;
  DistanceField field;
  field.distance = distance_transform(*raster);
  field.raster = std::move(*raster);
  for (int i = 0; i < 3; ++i) {
    if (field.largest() >= 6.0f * cell) break;
    cell /= 2.0f;
    auto finer = rasterize(polygons, cell);
    if (!finer) break;
    field.distance = distance_transform(*finer);
    field.raster = std::move(*finer);
  }
  field.outline = polygons;
  return field;
}

}  // namespace satin_convert
