// Fills whose outlines have many nodes, as traced artwork gives them: a 60 mm
// circle drawn as 8 arcs, as 1,000 and as 10,000 straight segments, and a
// 100 mm plate with 500 small holes next to the plain plate. The cost should
// follow the stitches, not the nodes: the segment circles stay within a
// small factor of the arc circle. A ring of many short segments, each bowed
// outwards with sharp nodes between them (a comb of spikes far narrower
// than the underlay's inset), around a hole: its contour underlay should
// cost about what the plain ring's does, growing with the segments no
// faster than they. A figure-eight of as many segments, whose two lobes
// run opposite ways, should cost about what the circle of its segments
// does: judging what its outline encloses follows the nodes.
// The edge count that the underlay's inset begins with
// is measured on the ring's own outline points, beside a sort of those
// points in the same run: it should cost a small multiple of that sort.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "algo/boolean/overlay.h"
#include "algo/stitches/arc_table.h"
#include "bench_shapes.h"
#include "driver_bench.h"

namespace {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;

CubicSegment straight(Vec2 a, Vec2 b) { return {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b}; }

using bench_shapes::on_circle;

// A closed circle of n cubic arcs (curved) or n straight segments.
Subpath circle(Vec2 c, float r, int n, bool arcs) {
  Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  const float handle = 4.0f / 3.0f * std::tan(step / 4.0f) * r;
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i);
    const float a1 = i + 1 == n ? 0.0f : step * static_cast<float>(i + 1);
    const Vec2 p0 = on_circle(c, r, a0), p3 = on_circle(c, r, a1);
    if (arcs) {
      const Vec2 t0{-std::sin(a0), std::cos(a0)}, t1{-std::sin(a1), std::cos(a1)};
      sp.segments.push_back({p0, p0 + t0 * handle, p3 - t1 * handle, p3});
    } else {
      sp.segments.push_back(straight(p0, p3));
    }
  }
  sp.closed = true;
  return sp;
}

Subpath square(float x0, float y0, float side) {
  const Vec2 a{x0, y0}, b{x0 + side, y0}, c{x0 + side, y0 + side}, d{x0, y0 + side};
  Subpath sp;
  sp.segments = {straight(a, b), straight(b, c), straight(c, d), straight(d, a)};
  sp.closed = true;
  return sp;
}

objects::DesignObject fill_object(std::vector<Subpath> subpaths, bool contour = true, bool tatami = true) {
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = std::move(subpaths);
  objects::StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = 30.0f;
  f.algorithm = p;
  f.underlay.contour = contour;
  f.underlay.tatami = tatami;
  o.stitch_style = f;
  return o;
}

void BM_CircleOf8Arcs(benchmark::State& state) {
  objects::DesignObject o = fill_object({circle({30, 30}, 30, 8, true)});
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_CircleOf8Arcs)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_CircleOfSegments(benchmark::State& state) {
  objects::DesignObject o = fill_object({circle({30, 30}, 30, static_cast<int>(state.range(0)), false)});
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_CircleOfSegments)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

using bench_shapes::bowed_circle;

void BM_BowedRingWithHole(benchmark::State& state) {
  objects::DesignObject o = fill_object(
      {bowed_circle({40, 40}, 35, static_cast<int>(state.range(0)), 0.3f), circle({40, 40}, 12, 8, true)});
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_BowedRingWithHole)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

// The ring of 2,000 segments without underlay (0) and with contour underlay
// alone (1): the underlay should cost about what the plain fill does.
void BM_BowedRingUnderlay(benchmark::State& state) {
  objects::DesignObject o =
      fill_object({bowed_circle({40, 40}, 35, 2000, 0.3f), circle({40, 40}, 12, 8, true)}, state.range(0) == 1, false);
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_BowedRingUnderlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The ring of 2,000 segments in a meander fill: the maze parts into many
// loops in the bumps along the outline, each linked to the next.
void BM_BowedRingMeander(benchmark::State& state) {
  objects::DesignObject o =
      fill_object({bowed_circle({40, 40}, 35, 2000, 0.3f), circle({40, 40}, 12, 8, true)}, false, false);
  objects::StitchStyle::Fill f = *o.stitch_style.get_if<objects::StitchStyle::Fill>();
  f.algorithm = objects::FillAlgorithm::Meander{};
  o.stitch_style = f;
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_BowedRingMeander)->Arg(2000)->Unit(benchmark::kMillisecond);

// The ring of n segments as the fill flattens it.
boolean::ContourSet bowed_ring_points(int n) {
  boolean::ContourSet set;
  for (const auto& ring :
       stitches::flatten_subpaths({bowed_circle({40, 40}, 35, n, 0.3f), circle({40, 40}, 12, 8, true)})) {
    boolean::Contour c;
    c.reserve(ring.size());
    for (const Vec2 p : ring) c.push_back({p.x, p.y});
    set.push_back(std::move(c));
  }
  return set;
}

void set_points_counter(benchmark::State& state, const boolean::ContourSet& set) {
  std::size_t points = 0;
  for (const auto& c : set) points += c.size();
  state.counters["points"] = static_cast<double>(points);
  state.SetComplexityN(static_cast<std::int64_t>(points));
}

void BM_RingEdgeCount(benchmark::State& state) {
  const boolean::ContourSet set = bowed_ring_points(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    boolean::ContourSet out = boolean::collapse_repeated_edges(set, objects::FillRule::NonZero);
    benchmark::DoNotOptimize(out.data());
  }
  set_points_counter(state, set);
}
BENCHMARK(BM_RingEdgeCount)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The yardstick for the edge count: the same points copied and sorted.
void BM_RingPointSort(benchmark::State& state) {
  const boolean::ContourSet set = bowed_ring_points(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<boolean::Point> points;
    for (const auto& c : set) points.insert(points.end(), c.begin(), c.end());
    std::sort(points.begin(), points.end(),
              [](const boolean::Point& a, const boolean::Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    benchmark::DoNotOptimize(points.data());
  }
  set_points_counter(state, set);
}
BENCHMARK(BM_RingPointSort)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_PlateWithHoles(benchmark::State& state) {
  std::vector<Subpath> paths{square(0, 0, 100)};
  const int holes = static_cast<int>(state.range(0));
  for (int i = 0; i < holes; ++i) {
    const float x = 4.0f + 4.0f * static_cast<float>(i % 24), y = 4.0f + 4.0f * static_cast<float>(i / 24);
    paths.push_back(circle({x, y}, 0.8f, 8, true));
  }
  objects::DesignObject o = fill_object(std::move(paths));
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_PlateWithHoles)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

// A figure-eight (a lemniscate about 60 mm wide) of n straight segments.
Subpath figure_eight(Vec2 c, float r, int n) {
  Subpath sp;
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const float d = 1.0f + std::sin(t) * std::sin(t);
    pts.push_back({c.x + r * std::cos(t) / d, c.y + r * std::sin(t) * std::cos(t) / d});
  }
  for (int i = 0; i < n; ++i) sp.segments.push_back(straight(pts[i], pts[(i + 1) % n]));
  sp.closed = true;
  return sp;
}

void BM_FigureEightOfSegments(benchmark::State& state) {
  objects::DesignObject o = fill_object({figure_eight({30, 30}, 30, static_cast<int>(state.range(0)))});
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_FigureEightOfSegments)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
