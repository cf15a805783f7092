#include "algo/stitches/fill/underlay.h"

#include <cmath>

#include "algo/stitches/fill/parallel.h"

namespace stitches::fill {

namespace {

constexpr float kContourStep = 2.5f;
// One ring never gets more stitches than this (a hostile perimeter would
// otherwise exhaust memory).
constexpr std::size_t kMaxRingStitches = 4000000;

}  // namespace

std::vector<Run> contour_underlay(const std::vector<std::vector<Vec2>>& rings, float inset) {
  std::vector<Stitch> st;
  for (const auto& ring : rings) {
    const std::size_t n = ring.size();
    if (n < 3) continue;
    Vec2 sum{0.0f, 0.0f};
    for (Vec2 p : ring) sum += p;
    const Vec2 c = sum / static_cast<float>(n);
    std::vector<Vec2> moved;
    moved.reserve(n);
    for (Vec2 p : ring) {
      const Vec2 d = c - p;
      const float inv = 1.0f / geom::length(d);
      moved.push_back(std::isfinite(inv) && inv > 0.0f ? p + (d * inv) * inset : p);
    }
    st.push_back({moved[0].x, moved[0].y, !st.empty(), false, false});
    const std::size_t ring_start = st.size();
    float acc = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
      const Vec2 a = moved[k];
      const Vec2 b = moved[(k + 1) % n];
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
    st.push_back({moved[0].x, moved[0].y, false, false, false});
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
  return stitches_to_runs(parallel::parallel_fill(rings, s), RunKind::TatamiUnderlay);
}

}  // namespace stitches::fill
