/*
 * Splits finished fill stitches where they cross guide lines. The guide polylines become one
 * banded list of segments, the region is filled as if there were no guides, and the stitch list is
 * then walked in sewing order, each stitch tested against the segments in the bands it spans. A
 * crossing may still shift the needle written last, so the order of the walk matters.
 */
#include "algo/stitches/fill/cut.h"

#include <algorithm>
#include <cmath>

namespace stitches::fill::cut {

std::size_t CutIndex::band(float y) const { return edges::band_of(y, y_min, y_scale, buckets.size()); }

std::optional<CutIndex> cut_line_index(const std::vector<std::vector<Vec2>>& polylines) {
  CutIndex idx;
  for (const auto& line : polylines) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const Vec2 a = line[i], b = line[i + 1];
      const float dx = b.x - a.x, dy = b.y - a.y;
      if (dx * dx + dy * dy > 1e-12f) idx.segments.push_back({a, b});
    }
  }
  if (idx.segments.empty()) return std::nullopt;
  // Banded exactly like the edge index, open segments and no fill rule.
  edges::EdgeBands bands = edges::EdgeBands::build(idx.segments);
  idx.buckets = std::move(bands.buckets);
  idx.y_min = bands.y_min;
  idx.y_scale = bands.y_scale;
  return idx;
}

std::vector<Stitch> apply_cuts(const std::vector<Stitch>& in, const CutIndex& cuts) {
  if (in.size() < 2) return in;
  std::vector<Stitch> out(in.begin(), in.begin() + 1);
  std::vector<float> ts;
  for (std::size_t i = 1; i < in.size(); ++i) {
    Stitch s = in[i];
    if (s.jump) {
      out.push_back(s);
      continue;
    }
    s.jump = false;
    // The start is the needle last written, not in[i - 1], because the stitch before may have had
    // its end moved onto a line.
    const Vec2 p{out.back().x, out.back().y};
    const Vec2 m{s.x - p.x, s.y - p.y};
    const float f = geom::length(m);
    if (f < 0.000001f) {
      out.push_back(s);
      continue;
    }
    ts.clear();
    const std::size_t lo = cuts.band(std::fmin(p.y, s.y));
    const std::size_t hi = cuts.band(std::fmax(p.y, s.y));
    for (std::size_t b = lo; b <= hi; ++b) {
      for (std::uint32_t si : cuts.buckets[b]) {
        const Segment& seg = cuts.segments[si];
        const Vec2 d = seg.b - seg.a;
        // Solves p + m * t = seg.a + d * w, with t along the stitch and w along the guide. A den
        // near zero means the two are parallel, and no needle is added.
        const float den = m.x * d.y - m.y * d.x;
        if (std::fabs(den) < 1e-12f) continue;
        const float a = seg.a.x - p.x, bb = seg.a.y - p.y;
        const float t = (a * d.y - bb * d.x) / den;
        const float w = (a * m.y - bb * m.x) / den;
        if (t >= 0.0f && t <= 1.0f && w >= 0.0f && w <= 1.0f) ts.push_back(t);
      }
    }
    // The bands give crossings in no set order and may repeat a segment; once sorted, each needs
    // comparing only with the last one kept.
    std::sort(ts.begin(), ts.end());
    std::vector<float> kept;
    for (float t : ts) {
      if (!kept.empty() && (t - kept.back()) * f < 0.5f) continue;
      kept.push_back(t);
    }
    std::optional<Vec2> moved_p;
    std::vector<Vec2> inner;
    Vec2 end{s.x, s.y};
    // On a 4 mm stitch, t = 0.1 lies 0.4 mm from the start and moves it, t = 0.5 adds a needle,
    // and t = 0.95 lies 0.2 mm from the end and moves that.
    for (float t : kept) {
      const Vec2 x{t * s.x + (1.0f - t) * p.x, t * s.y + (1.0f - t) * p.y};
      if (t <= 0.5f && f * t < 0.5f) {
        if (!moved_p) moved_p = x;
      } else if (t > 0.5f && (1.0f - t) * f < 0.5f) {
        end = x;
      } else {
        inner.push_back(x);
      }
    }
    if (moved_p) {
      out.back().x = moved_p->x;
      out.back().y = moved_p->y;
    }
    for (Vec2 x : inner) out.push_back({x.x, x.y, false, false, false});
    s.x = end.x;
    s.y = end.y;
    out.push_back(s);
  }
  return out;
}

std::vector<Run> fill_with_cuts(const Rings& rings, const objects::FillAlgorithm& algorithm,
                                std::optional<float> inset, std::optional<Vec2> centre,
                                const std::vector<Vec2>* guide, std::uint32_t seed,
                                objects::FillRule rule, const std::optional<CutIndex>& cuts,
                                const Hints& hints, bool* capped) {
  std::vector<Stitch> st = fill_region(rings, algorithm, inset, centre, guide, seed, rule, hints, capped);
  if (!cuts || st.size() < 2) return stitches_to_runs(std::move(st), RunKind::Fill);
  return stitches_to_runs(apply_cuts(st, *cuts), RunKind::Fill);
}

}  // namespace stitches::fill::cut
