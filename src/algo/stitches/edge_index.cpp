#include "algo/stitches/edge_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/stitches/numeric.h"

namespace stitches::edges {

std::size_t band_of(float y, float y_min, float y_scale, std::size_t bucket_count) {
  if (bucket_count == 0) return 0;
  const std::int64_t v = sat_i64((y - y_min) * y_scale);
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(bucket_count) - 1));
}

EdgeBands EdgeBands::build(const std::vector<Edge>& edges) {
  EdgeBands out;
  float y_min = std::numeric_limits<float>::infinity();
  float y_max = -std::numeric_limits<float>::infinity();
  for (const Edge& e : edges) {
    y_min = std::fmin(y_min, std::fmin(e.a.y, e.b.y));
    y_max = std::fmax(y_max, std::fmax(e.a.y, e.b.y));
  }
  const std::size_t b = std::clamp<std::size_t>(edges.size() / 4, 1, 4096);
  out.y_min = y_min;
  out.y_scale = static_cast<float>(b) / std::fmax(y_max - y_min, 0.000001f);
  out.buckets.assign(b, {});
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    const std::size_t lo = out.band(std::fmin(e.a.y, e.b.y));
    const std::size_t hi = out.band(std::fmax(e.a.y, e.b.y));
    for (std::size_t k = lo; k <= hi; ++k) out.buckets[k].push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

EdgeIndex EdgeIndex::from_rings(const std::vector<std::vector<Vec2>>& rings, FillRule rule) {
  EdgeIndex idx;
  idx.fill_rule = rule;
  for (const auto& ring : rings) {
    const std::size_t n = ring.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) idx.edges.push_back({ring[i], ring[(i + 1) % n]});
  }
  EdgeBands bands = EdgeBands::build(idx.edges);
  idx.buckets = std::move(bands.buckets);
  idx.y_min = bands.y_min;
  idx.y_scale = bands.y_scale;
  return idx;
}

std::size_t EdgeIndex::band(float y) const { return band_of(y, y_min, y_scale, buckets.size()); }

bool EdgeIndex::contains(Vec2 p) const {
  if (buckets.empty()) return false;
  std::uint32_t crossings = 0;
  std::int32_t winding = 0;
  for (std::uint32_t i : buckets[band(p.y)]) {
    const Edge& e = edges[i];
    std::int32_t dir;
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

bool EdgeIndex::crosses(Vec2 p, Vec2 q) const {
  if (buckets.empty()) return false;
  constexpr float kEps = 0.0001f;
  const Vec2 d = q - p;
  const float dl = ::geom::length(d);
  if (!(dl > kEps) || !std::isfinite(dl)) return false;
  const std::size_t lo = band(std::fmin(p.y, q.y));
  const std::size_t hi = band(std::fmax(p.y, q.y));
  for (std::size_t k = lo; k <= hi; ++k) {
    for (std::uint32_t i : buckets[k]) {
      const Edge& e = edges[i];
      const Vec2 f = e.b - e.a;
      const float fl = ::geom::length(f);
      if (!(fl > kEps)) continue;
      const float s1 = ::geom::cross(f, p - e.a) / fl;
      const float s2 = ::geom::cross(f, q - e.a) / fl;
      if (!(s1 * s2 < 0.0f) || !(std::fabs(s1) > kEps) || !(std::fabs(s2) > kEps)) continue;
      const float s3 = ::geom::cross(d, e.a - p) / dl;
      const float s4 = ::geom::cross(d, e.b - p) / dl;
      if (s3 * s4 < 0.0f && std::fabs(s3) > kEps && std::fabs(s4) > kEps) return true;
    }
  }
  return false;
}

bool EdgeIndex::is_clear(Vec2 p, float r) const {
  if (r <= 0.0f || buckets.empty()) return true;
  const std::size_t lo = band(p.y - r);
  const std::size_t hi = band(p.y + r);
  if (lo > hi) return true;
  const float r2 = r * r;
  for (std::size_t k = lo; k <= hi; ++k) {
    for (std::uint32_t i : buckets[k]) {
      const Edge& e = edges[i];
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
      if (r2 > ex * ex + ey * ey) return false;
    }
  }
  return true;
}

}  // namespace stitches::edges
