// Fills drawn as icons are: one object of dozens of subpaths and a thousand
// or more segments. A 90 mm badge (a 4 mm band round the edge) holds a grid
// of small glyphs, each its own part of the shape: stars, rings, letters C
// and wavy blobs, their edges cut into short cubic segments as traced art
// has them. The fill's pieces are many and small, so the travel between
// them must cost what the way it finds costs, not what the whole shape
// does: the travel search should take a small share of the fill's time
// (measure it with `perf record` over this bench and compare the samples
// under route::InsideTravel with those of the whole fill).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "driver_bench.h"

namespace {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;

constexpr float kTau = 6.2831853f;

Vec2 polar(Vec2 c, float r, float a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

// A closed polyline, each edge cut into `cuts` straight cubic segments.
Subpath polygon(const std::vector<Vec2>& pts, int cuts) {
  Subpath sp;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    for (int k = 0; k < cuts; ++k) {
      const Vec2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(cuts));
      const Vec2 q = a + (b - a) * (static_cast<float>(k + 1) / static_cast<float>(cuts));
      sp.segments.push_back({p, p + (q - p) * (1.0f / 3.0f), p + (q - p) * (2.0f / 3.0f), q});
    }
  }
  sp.closed = true;
  return sp;
}

// A circle of n cubic segments, each bowed outwards by `bow` (0: arcs).
Subpath round(Vec2 c, float r, int n, float bow) {
  Subpath sp;
  const float step = kTau / static_cast<float>(n);
  const float handle = 4.0f / 3.0f * std::tan(step / 4.0f) * r;
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
    const Vec2 p0 = polar(c, r, a0), p3 = polar(c, r, a1);
    const Vec2 t0{-std::sin(a0), std::cos(a0)}, t1{-std::sin(a1), std::cos(a1)};
    const Vec2 out = Vec2{std::cos(0.5f * (a0 + a1)), std::sin(0.5f * (a0 + a1))} * (bow * 4.0f / 3.0f);
    sp.segments.push_back({p0, p0 + t0 * handle + out, p3 - t1 * handle + out, p3});
  }
  sp.closed = true;
  return sp;
}

// The glyphs, in a cell of side s centred on c.
void add_glyph(std::vector<Subpath>& paths, int kind, Vec2 c, float s) {
  switch (kind % 4) {
    case 0: {  // a five-pointed star
      std::vector<Vec2> pts;
      for (int i = 0; i < 10; ++i) pts.push_back(polar(c, i % 2 == 0 ? 0.45f * s : 0.2f * s, 0.62831853f * static_cast<float>(i)));
      paths.push_back(polygon(pts, 3));
      break;
    }
    case 1:  // a ring
      paths.push_back(round(c, 0.42f * s, 24, 0.0f));
      paths.push_back(round(c, 0.2f * s, 12, 0.0f));
      break;
    case 2: {  // a block letter C
      const float h = 0.45f * s, w = 0.4f * s, t = 0.14f * s;
      paths.push_back(polygon({{c.x - w, c.y - h}, {c.x + w, c.y - h}, {c.x + w, c.y - h + t}, {c.x - w + t, c.y - h + t},
                               {c.x - w + t, c.y + h - t}, {c.x + w, c.y + h - t}, {c.x + w, c.y + h}, {c.x - w, c.y + h}},
                              4));
      break;
    }
    default:  // a blob of bowed segments
      paths.push_back(round(c, 0.4f * s, 32, 0.04f * s));
      break;
  }
}

objects::DesignObject icon(int glyphs) {
  std::vector<Subpath> paths;
  const Vec2 centre{50, 50};
  paths.push_back(round(centre, 45, 64, 0.2f));
  paths.push_back(round(centre, 41, 64, 0.0f));
  int k = 1;
  while (k * k < glyphs) ++k;
  const float s = 56.0f / static_cast<float>(k);
  for (int i = 0; i < glyphs; ++i) {
    const Vec2 c{centre.x - 28.0f + s * (static_cast<float>(i % k) + 0.5f), centre.y - 28.0f + s * (static_cast<float>(i / k) + 0.5f)};
    add_glyph(paths, i, c, s);
  }
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = std::move(paths);
  objects::StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.angle_deg = 45.0f;
  f.algorithm = p;
  o.stitch_style = f;
  return o;
}

void BM_IconOfManySubpaths(benchmark::State& state) {
  objects::DesignObject o = icon(static_cast<int>(state.range(0)));
  std::size_t segments = 0;
  for (const Subpath& sp : o.subpaths) segments += sp.segments.size();
  run_driver_benchmark(state, o);
  state.counters["subpaths"] = static_cast<double>(o.subpaths.size());
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_IconOfManySubpaths)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace
