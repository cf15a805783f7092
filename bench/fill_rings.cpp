// The rings a fill sews, judged and resolved before any fill sees them.
// Telling whether a ring crosses itself follows its edges (one sweep), so
// the ring of 4,000 bowed segments should cost about twice the ring of
// 2,000, and a scribble of 3,000 random corners, crossing itself some
// 300,000 times, should be judged in milliseconds: a bound on its area
// decides before any overlay. Resolving a scribble into the region its
// fill rule gives is the overlay's work and is measured beside it, with
// the parallel fill of the bowed ring and of the scribbled design (one
// layer of rows, where it once sewed 43).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/rings.h"
#include "driver_bench.h"
#include "files/io/design.h"

namespace {

using objects::Subpath;
using objects::Vec2;
using Rings = std::vector<std::vector<Vec2>>;

// A circle of n cubic segments about c, each bowed outwards by `bow` at
// its middle, with sharp nodes between them; bow 0 gives straight edges.
Subpath bowed_ring(Vec2 c, float r, int n, float bow) {
  Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  const auto at = [&](float a) { return Vec2{c.x + r * std::cos(a), c.y + r * std::sin(a)}; };
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i);
    const float a1 = i + 1 == n ? 0.0f : step * static_cast<float>(i + 1);
    const Vec2 p0 = at(a0), p3 = at(a1);
    const float am = 0.5f * (a0 + (i + 1 == n ? 6.2831853f : a1));
    const Vec2 out = Vec2{std::cos(am), std::sin(am)} * (bow * 4.0f / 3.0f);
    sp.segments.push_back({p0, p0 + (p3 - p0) * (1.0f / 3.0f) + out, p0 + (p3 - p0) * (2.0f / 3.0f) + out, p3});
  }
  sp.closed = true;
  sp.node_modes.assign(sp.node_count(), objects::NodeMode::Sharp);
  return sp;
}

std::vector<Subpath> bowed_with_hole(int n) { return {bowed_ring({40, 40}, 35, n, 0.3f), bowed_ring({40, 40}, 12, 16, 0.0f)}; }

// n random corners in 50 x 50 mm, one ring.
std::vector<Vec2> scribble(int n) {
  std::vector<Vec2> pts;
  std::uint32_t s = 2654435769u;
  const auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return 50.0f * static_cast<float>(s >> 8) / 16777216.0f;
  };
  for (int i = 0; i < n; ++i) pts.push_back({next(), next()});
  return pts;
}

template <class F>
void run_rings(benchmark::State& state, const Rings& rings, objects::FillRule rule, F&& f) {
  std::size_t kept = 0;
  for (auto _ : state) {
    const Rings out = f(rings, rule);
    kept = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  std::size_t points = 0;
  for (const auto& r : rings) points += r.size();
  state.counters["points"] = static_cast<double>(points);
  state.counters["rings_out"] = static_cast<double>(kept);
  state.SetComplexityN(static_cast<std::int64_t>(points));
}

void BM_SewableRingsBowed(benchmark::State& state) {
  run_rings(state, stitches::fill::without_doubled_spikes(stitches::flatten_subpaths(bowed_with_hole(static_cast<int>(state.range(0))))),
            objects::FillRule::NonZero, stitches::fill::sewable_rings);
}
BENCHMARK(BM_SewableRingsBowed)->Arg(2000)->Arg(3000)->Arg(3500)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RegionRingsBowed(benchmark::State& state) {
  run_rings(state, stitches::flatten_subpaths(bowed_with_hole(static_cast<int>(state.range(0)))),
            objects::FillRule::NonZero, stitches::fill::region_rings);
}
BENCHMARK(BM_RegionRingsBowed)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_SewableRingsScribble(benchmark::State& state) {
  run_rings(state, {scribble(static_cast<int>(state.range(0)))}, objects::FillRule::EvenOdd,
            stitches::fill::sewable_rings);
}
BENCHMARK(BM_SewableRingsScribble)->Arg(100)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_RegionRingsScribble(benchmark::State& state) {
  run_rings(state, {scribble(static_cast<int>(state.range(0)))}, objects::FillRule::EvenOdd,
            stitches::fill::region_rings);
}
BENCHMARK(BM_RegionRingsScribble)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The default parallel fill, no underlay.
void BM_ParallelFillBowed(benchmark::State& state) {
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = bowed_with_hole(static_cast<int>(state.range(0)));
  o.stitch_style = objects::StitchStyle::Fill{};
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_ParallelFillBowed)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The default parallel fill of a scribble of n corners, even-odd: one layer
// over a region that parts into more lobes the more corners it has (3,000
// of them at 300 corners, some 15,000 at 1,000), each a piece for the fill
// to reach. Finding the ring a way along the outline follows costs what the
// way reaches, not the number of pieces, so that 1,000 corners (three times
// the stitches) take seconds at most, where they once took half a minute.
void BM_ParallelFillScribble(benchmark::State& state) {
  objects::DesignObject o;
  o.id = 1;
  Subpath sp;
  const std::vector<Vec2> pts = scribble(static_cast<int>(state.range(0)));
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    sp.segments.push_back({a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b});
  }
  sp.closed = true;
  o.subpaths = {sp};
  objects::StitchStyle::Fill fill;
  fill.fill_rule = objects::FillRule::EvenOdd;
  o.stitch_style = fill;
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_ParallelFillScribble)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same fill at 250, 500 and 1,000 corners, its time fitted against the
// stitches it sews: a check that a link keeps to the shape, and the choice
// of the ring a way along the outline follows, should cost what they pass
// near, not the outline's edges across the whole shape (which grow with
// the square of the corners, the stitches about as the corners do).
void BM_ParallelFillScribbleByStitches(benchmark::State& state) {
  BM_ParallelFillScribble(state);
  state.SetComplexityN(static_cast<std::int64_t>(state.counters["stitches"]));
}
BENCHMARK(BM_ParallelFillScribbleByStitches)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The hostile design's scribbled fill, as saved: parallel rows 0.3 mm
// apart over a tatami underlay, even-odd. Counts its thread.
void BM_ScribbledDesignFill(benchmark::State& state) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/hostile/design_fill_scribbled_ring_100_points.tlvds",
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = io::parse_save_file(text.str());
  if (!parsed) {
    state.SkipWithError("the design does not read");
    return;
  }
  objects::DesignObject o = io::rebuild_objects(std::move(parsed.value())).design.objects.front();
  run_driver_benchmark(state, o);
  double thread = 0.0;
  for (std::size_t i = 1; i < o.stitches.size(); ++i)
    if (!o.stitches[i].jump)
      thread += std::hypot(o.stitches[i].x - o.stitches[i - 1].x, o.stitches[i].y - o.stitches[i - 1].y);
  state.counters["thread_m"] = thread / 1000.0;
}
BENCHMARK(BM_ScribbledDesignFill)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
