#include "algo/stitches/fill/circular.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/route.h"

namespace stitches::fill::circular {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kSampleStep = 0.3f;
// Hostile sizes (a tiny spacing over a large shape, a centre far away) would
// ask for billions of samples: a fill stops adding curves past this many.
constexpr std::uint64_t kMaxSamples = 20'000'000;

float stitch_length(const RadialSettings& s) {
  float l = s.stitch_mm;
  if (s.max_stitch_mm && !std::isnan(*s.max_stitch_mm)) l = std::min(l, *s.max_stitch_mm);
  return std::max(l, 0.1f);  // NaN gives 0.1 too
}

float max_radius(const Rings& rings, Vec2 o) {
  float r = 0.0f;
  for (const auto& ring : rings)
    for (Vec2 p : ring) {
      const float d = distance(p, o);
      if (!std::isnan(d)) r = std::max(r, d);
    }
  return r;
}

// The smallest distance from o to the rings' bounding box (0 inside it): no
// curve closer to o than this can reach the region.
float min_radius(const Rings& rings, Vec2 o) {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& ring : rings)
    for (Vec2 p : ring) {
      x0 = std::fmin(x0, p.x);
      y0 = std::fmin(y0, p.y);
      x1 = std::fmax(x1, p.x);
      y1 = std::fmax(y1, p.y);
    }
  if (!(x1 >= x0) || !(y1 >= y0)) return 0.0f;
  const float dx = std::max({x0 - o.x, 0.0f, o.x - x1});
  const float dy = std::max({y0 - o.y, 0.0f, o.y - y1});
  const float d = std::sqrt(dx * dx + dy * dy);
  return std::isfinite(d) ? d : 0.0f;
}

struct Region {
  edges::EdgeIndex index;
  float inset;
  bool usable(Vec2 p) const { return index.contains(p) && (inset <= 0.0f || index.is_clear(p, inset)); }
  Vec2 crossing(Vec2 in, Vec2 out) const { return find_boundary_crossing(index, in, out, inset); }
};

// Keeps every point where the length walked since the last kept point
// reaches l, the first point, and the last unless it falls closer than the
// minimum stitch to the last kept one.
std::vector<Vec2> resample(const std::vector<Vec2>& q, float l, std::optional<float> min_stitch) {
  std::vector<Vec2> row;
  if (q.empty()) return row;
  row.push_back(q[0]);
  float acc = 0.0f;
  bool last_kept = q.size() == 1;
  for (std::size_t j = 1; j < q.size(); ++j) {
    acc += distance(q[j], q[j - 1]);
    last_kept = false;
    if (acc >= l) {
      row.push_back(q[j]);
      acc = 0.0f;
      last_kept = true;
    }
  }
  if (!last_kept && !(min_stitch && distance(q.back(), row.back()) < *min_stitch)) row.push_back(q.back());
  return row;
}

// Stitches land on the curve's samples, so one may run a sample past the
// stitch length; with a maximum set, such a stitch is split evenly.
void cap_row(std::vector<Vec2>& row, std::optional<float> max_stitch) {
  if (!max_stitch || !(*max_stitch >= 0.1f) || row.size() < 2) return;
  const float cap = *max_stitch;
  std::vector<Vec2> out{row.front()};
  for (std::size_t i = 1; i < row.size(); ++i) {
    const Vec2 a = row[i - 1], b = row[i];
    const float d = distance(a, b);
    if (d > cap && std::isfinite(d)) {
      const float pieces = std::ceil(d / cap);
      for (float k = 1.0f; k < pieces; k += 1.0f) out.push_back(geom::lerp(a, b, k / pieces));
    }
    out.push_back(b);
  }
  row = std::move(out);
}

// The inside arcs of one sampled circle.
std::vector<std::vector<Vec2>> circle_arcs(const Region& region, const std::vector<Vec2>& p) {
  const std::size_t n = p.size();
  std::vector<bool> ok(n);
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += (ok[i] = region.usable(p[i])) ? 1 : 0;
  if (count == 0) return {};
  if (count == n) return {p};
  std::size_t s = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!ok[i] && ok[(i + 1) % n]) {
      s = i;
      break;
    }
  std::vector<std::vector<Vec2>> arcs;
  std::vector<Vec2> arc;
  bool open = false;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t v = (s + j) % n;
    if (!ok[v]) continue;  // an arc is closed as soon as its next sample fails
    if (!open) {
      open = true;
      const std::size_t prev = (v + n - 1) % n;
      if (!ok[prev]) arc.push_back(region.crossing(p[v], p[prev]));
    }
    arc.push_back(p[v]);
    const std::size_t next = (v + 1) % n;
    if (!ok[next]) {
      arc.push_back(region.crossing(p[v], p[next]));
      arcs.push_back(std::move(arc));
      arc.clear();
      open = false;
    }
  }
  if (open) arcs.push_back(std::move(arc));
  return arcs;
}

}  // namespace

std::uint32_t circle_point_count(float r) {
  const float v = std::ceil(r * kTwoPi / kSampleStep);
  std::uint32_t n = 0;
  if (v > 0.0f) n = v >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(v);
  if (n < 33) n = 32;
  return std::min<std::uint32_t>(n, 4000);
}

std::vector<std::vector<Vec2>> circular_rows(const Rings& rings, const RadialSettings& s) {
  if (!(s.spacing_mm > 0.0f)) return {};
  const float l = stitch_length(s);
  const Vec2 o = radial_centre(rings, s.centre);
  const float big_r = max_radius(rings, o);
  if (0.5f * s.spacing_mm > big_r) return {};
  const Region region{edges::EdgeIndex::from_rings(rings, s.fill_rule), s.inset};
  const float r_end = big_r + 0.000001f;
  const float near = min_radius(rings, o);
  const float seam = s.seam_offset_deg * kDegToRad;
  std::vector<std::vector<Vec2>> rows;
  std::uint64_t samples = 0;
  float r = 0.5f * s.spacing_mm;
  for (std::uint32_t k = 0; r <= r_end; ++k) {
    // Circles that cannot reach the region's bounding box give nothing.
    if (r + kSampleStep >= near) {
      const std::uint32_t n = circle_point_count(r);
      samples += n;
      if (samples > kMaxSamples) break;
      std::vector<Vec2> p(n);
      const float nf = static_cast<float>(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        const float a = (static_cast<float>(i) / nf) * kTwoPi + static_cast<float>(k) * seam;
        p[i] = {o.x + r * std::cos(a), o.y + r * std::sin(a)};
      }
      for (const auto& arc : circle_arcs(region, p)) {
        auto row = resample(arc, l, s.min_stitch_mm);
        cap_row(row, s.max_stitch_mm);
        if (!row.empty()) rows.push_back(std::move(row));
      }
    }
    const float next = r + s.spacing_mm;
    if (!(next > r)) break;  // the radius stopped growing in f32
    r = next;
  }
  return rows;
}

std::vector<Stitch> circular_fill(const Rings& rings, const RadialSettings& s) {
  return route::route_rows(edges::EdgeIndex::from_rings(rings, s.fill_rule), rings, circular_rows(rings, s),
                           stitch_length(s));
}

std::vector<std::vector<Vec2>> spiral_rows(const Rings& rings, const RadialSettings& s) {
  if (!(s.spacing_mm > 0.0f)) return {};
  const float l = stitch_length(s);
  const Vec2 o = radial_centre(rings, s.centre);
  const float big_r = max_radius(rings, o);
  if (!(big_r > 0.0f)) return {};
  const Region region{edges::EdgeIndex::from_rings(rings, s.fill_rule), s.inset};
  const float b = s.spacing_mm / kTwoPi;
  const float theta_max = big_r / b;
  // Turns that stay closer to the centre than the region's bounding box are
  // only walked, not tested.
  const float near = min_radius(rings, o) - kSampleStep;
  auto keep = [&](const std::vector<Vec2>& row, Vec2 p) {
    return !(s.min_stitch_mm && !row.empty() && distance(p, row.back()) < *s.min_stitch_mm);
  };
  std::vector<std::vector<Vec2>> rows;
  std::vector<Vec2> row;
  bool inside = region.usable(o);
  if (inside) row.push_back(o);
  float acc = 0.0f;
  Vec2 prev = o;
  float theta = 0.0f;
  auto at = [&](float t) { return Vec2{o.x + b * t * std::cos(t), o.y + b * t * std::sin(t)}; };
  float prev_theta = 0.0f;
  bool prev_known = true;
  for (std::uint64_t sample = 0; sample < kMaxSamples; ++sample) {
    const float next = theta + kSampleStep / std::max(b * theta, 0.5f);
    if (!(next > theta)) break;  // the angle stopped growing in f32
    theta = next;
    if (theta > theta_max) break;
    if (b * theta < near) {
      // Still short of the region: nothing is sewn, the point is only needed
      // as the previous one when the spiral reaches the region.
      if (inside) {
        const Vec2 p = at(theta);
        const Vec2 q = region.crossing(prev, p);
        if (keep(row, q)) row.push_back(q);
        rows.push_back(std::move(row));
        row.clear();
        acc = 0.0f;
        inside = false;
      }
      prev_theta = theta;
      prev_known = false;
      continue;
    }
    if (!prev_known) prev = at(prev_theta);
    prev_known = true;
    const Vec2 p = at(theta);
    const bool ok = region.usable(p);
    if (!inside && ok) {
      row.push_back(region.crossing(p, prev));
      acc = 0.0f;
    } else if (inside && !ok) {
      const Vec2 q = region.crossing(prev, p);
      if (keep(row, q)) row.push_back(q);
      rows.push_back(std::move(row));
      row.clear();
      acc = 0.0f;
    } else if (inside && ok) {
      acc += distance(p, prev);
      if (acc >= l) {
        if (keep(row, p)) row.push_back(p);
        acc = 0.0f;
      }
    }
    inside = ok;
    prev = p;
  }
  if (!row.empty()) rows.push_back(std::move(row));
  for (auto& r : rows) cap_row(r, s.max_stitch_mm);
  return rows;
}

std::vector<Stitch> spiral_fill(const Rings& rings, const RadialSettings& s) {
  return route::route_rows(edges::EdgeIndex::from_rings(rings, s.fill_rule), rings, spiral_rows(rings, s),
                           stitch_length(s));
}

}  // namespace stitches::fill::circular
