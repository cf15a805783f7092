#include "algo/stitches/fill/underlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/boolean/overlay.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/parallel.h"

namespace stitches::fill {

namespace {

constexpr float kContourStep = 2.5f;
// One ring never gets more stitches than this (a hostile perimeter would
// otherwise exhaust memory).
constexpr std::size_t kMaxRingStitches = 4000000;
// How closely the rounded corners of an inset ring follow a true arc, mm.
constexpr double kArcTolerance = 0.005;

}  // namespace

namespace {

// Sews one closed ring: its first point (a jump unless it begins the list),
// then a stitch every 2.5 mm along the ring, across corners, and the first
// point again.
void sew_ring(const std::vector<Vec2>& ring, std::vector<Stitch>& st) {
  const std::size_t n = ring.size();
  st.push_back({ring[0].x, ring[0].y, !st.empty(), false, false});
  const std::size_t ring_start = st.size();
  float acc = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const Vec2 a = ring[k];
    const Vec2 b = ring[(k + 1) % n];
    const float e = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    acc = acc + e;
    while (acc >= kContourStep && st.size() - ring_start < kMaxRingStitches) {
      const float next = acc - kContourStep;
      if (next == acc) break;  // too long to step through
      acc = next;
      const float g = acc / e;
      const Vec2 p = a * g + b * (1.0f - g);
      st.push_back({p.x, p.y, false, false, false});
    }
  }
  st.push_back({ring[0].x, ring[0].y, false, false, false});
}

float signed_area(const std::vector<Vec2>& ring) {
  double sum = 0.0;
  const std::size_t n = ring.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Vec2 a = ring[k];
    const Vec2 b = ring[(k + 1) % n];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(sum * 0.5);
}

// The input ring an inset ring came from: the ring nearest to most of up to
// 16 of its points (the earlier ring on a tie).
std::size_t source_ring(const boundary::Boundary& outline, const std::vector<Vec2>& ring) {
  std::vector<std::size_t> votes(outline.rings.size(), 0);
  const std::size_t samples = std::min<std::size_t>(ring.size(), 16);
  for (std::size_t k = 0; k < samples; ++k) {
    const Vec2 q = ring[k * ring.size() / samples];
    std::size_t best = 0;
    float best_d = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < outline.rings.size(); ++i) {
      const auto& r = outline.rings[i];
      if (r.points.size() < 3 || !(boundary::box_distance(r.bounds, q) < best_d)) continue;
      const float d = ::geom::distance(q, r.nearest(q).second);
      if (d < best_d) {
        best_d = d;
        best = i;
      }
    }
    ++votes[best];
  }
  return static_cast<std::size_t>(std::max_element(votes.begin(), votes.end()) - votes.begin());
}

// Index of the ring point nearest to q (the first on a tie).
std::size_t nearest_point(const std::vector<Vec2>& ring, Vec2 q) {
  std::size_t best = 0;
  float best_d = ::geom::distance(ring[0], q);
  for (std::size_t k = 1; k < ring.size(); ++k) {
    const float d = ::geom::distance(ring[k], q);
    if (d < best_d) {
      best_d = d;
      best = k;
    }
  }
  return best;
}

// The region shrunk by the inset, as rings grouped by the input ring each
// came from (input order), each running the way its input ring runs and
// beginning at its point nearest to that ring's first point.
std::vector<std::vector<Vec2>> inset_rings(const std::vector<std::vector<Vec2>>& rings, float inset,
                                           objects::FillRule rule) {
  boolean::ContourSet region;
  for (const auto& ring : rings) {
    if (ring.size() < 3) continue;
    boolean::Contour c;
    c.reserve(ring.size());
    for (Vec2 p : ring) c.push_back({p.x, p.y});
    region.push_back(std::move(c));
  }
  const boolean::ContourSet shrunk = boolean::inset_region(region, inset, rule, kArcTolerance);
  if (shrunk.empty()) return {};
  const boundary::Boundary outline = boundary::Boundary::build(rings);

  struct Placed {
    std::size_t source;
    float distance;  // from the source ring's first point
    std::vector<Vec2> ring;
  };
  std::vector<Placed> placed;
  placed.reserve(shrunk.size());
  for (const boolean::Contour& c : shrunk) {
    std::vector<Vec2> ring;
    ring.reserve(c.size());
    for (const boolean::Point& p : c) ring.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    const std::size_t src = source_ring(outline, ring);
    const std::vector<Vec2>& from = rings[src];
    if ((signed_area(ring) > 0.0f) != (signed_area(from) > 0.0f)) std::reverse(ring.begin(), ring.end());
    const std::size_t m = nearest_point(ring, from[0]);
    std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(m), ring.end());
    const float d = ::geom::distance(ring[0], from[0]);
    placed.push_back({src, d, std::move(ring)});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.source != b.source ? a.source < b.source : a.distance < b.distance;
  });
  std::vector<std::vector<Vec2>> out;
  out.reserve(placed.size());
  for (Placed& p : placed) out.push_back(std::move(p.ring));
  return out;
}


}  // namespace

std::vector<Run> contour_underlay(const std::vector<std::vector<Vec2>>& rings, float inset,
                                  objects::FillRule rule) {
  std::vector<Stitch> st;
  if (inset > 0.0f && std::isfinite(inset)) {
    for (const auto& ring : inset_rings(rings, inset, rule)) sew_ring(ring, st);
  } else {
    // No inset (or none that could be sewn inside): the rings themselves.
    for (const auto& ring : rings) {
      if (ring.size() >= 3) sew_ring(ring, st);
    }
  }
  return stitches_to_runs(std::move(st), RunKind::ContourUnderlay);
}

std::vector<Run> tatami_underlay(const std::vector<std::vector<Vec2>>& rings, float spacing,
                                 float angle_deg, float inset, objects::FillRule rule) {
  parallel::ParallelSettings s;
  s.spacing_mm = spacing;
  s.angle_deg = angle_deg;
  s.inset = inset;
  s.stitch_mm = 3.0f;
  s.min_stitch_mm = 0.5f;
  s.max_stitch_mm = 12.0f;
  s.stagger_fraction = 0.5f;
  s.stagger_repeats = 2;
  s.random_fraction = 0.0f;
  s.seed = 0x9E3779B9u;
  s.fill_rule = rule;
  s.pattern_scale = 1.0f;
  s.pattern_row_repeat = 1;
  s.max_link_mm = 2.0f;
  // The parallel fill sews no link that strays more than 0.25 mm from the
  // region: a link that would leave it (across the gap between two pieces
  // of the shape) travels inside or is a jump, and the stitch after a jump
  // begins a new run, which the driver reaches by travel inside the shape.
  std::vector<Stitch> st = parallel::parallel_fill(rings, s);
  return stitches_to_runs(std::move(st), RunKind::TatamiUnderlay);
}

}  // namespace stitches::fill
