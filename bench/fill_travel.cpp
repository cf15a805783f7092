// Travel between the pieces of parallel fills. The line-art outline drawn as
// one filled shape (tests/fixtures/fills/lineart_outline_travel.svg, 80 mm):
// its fill's travel and jumps as counters, laying each stretch of outline
// once. The ring of bowed segments round a hole at 2,000 and 4,000 segments:
// the parallel fill should grow with the outline, no faster. The two clip-art
// files whose stitching linked underlay runs and searched for travel inside
// the shape far longer than their size asks, stitched whole.

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/rings.h"
#include "bench_shapes.h"
#include "driver_bench.h"
#include "files/io/svg_import.h"

namespace {

using objects::Vec2;
using Rings = std::vector<std::vector<Vec2>>;

using bench_shapes::import_sized;

void BM_LineartOutlineTravel(benchmark::State& state) {
  const objects::ObjectList list = import_sized("lineart_outline_travel.svg", 80.0f);
  const objects::DesignObject& o = list.objects.front();
  const auto& f = *o.stitch_style.get_if<objects::StitchStyle::Fill>();
  const Rings rings = stitches::fill::sewable_rings(
      stitches::fill::without_doubled_spikes(stitches::flatten_subpaths(o.subpaths)), f.fill_rule);
  std::vector<stitches::Stitch> st;
  for (auto _ : state) {
    st = stitches::fill::fill_region(rings, f.algorithm, std::nullopt, std::nullopt, nullptr, o.random_seed,
                                     f.fill_rule, {});
    benchmark::DoNotOptimize(st.data());
  }
  double travel = 0.0, jumps = 0.0;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) jumps += 1.0;
    if (st[i].travel || st[i - 1].travel) travel += std::hypot(st[i].x - st[i - 1].x, st[i].y - st[i - 1].y);
  }
  state.counters["travel_mm"] = travel;
  state.counters["jumps"] = jumps;
  state.counters["stitches"] = static_cast<double>(st.size());
}
BENCHMARK(BM_LineartOutlineTravel)->Unit(benchmark::kMillisecond);

// A ring of n cubic segments round c, each bowed outwards by `bow` at its
// middle with sharp nodes between them, sampled 6 points a segment, round a
// circular hole.
Rings bowed_ring_with_hole(int n) {
  const Vec2 c{40, 40};
  const float r = 35.0f, bow = 0.3f;
  std::vector<Vec2> pts;
  const float step = 6.2831853f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1), am = 0.5f * (a0 + a1);
    const Vec2 p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    const Vec2 out = Vec2{std::cos(am), std::sin(am)} * (bow * 4.0f / 3.0f);
    const Vec2 p1 = p0 + (p3 - p0) * (1.0f / 3.0f) + out, p2 = p0 + (p3 - p0) * (2.0f / 3.0f) + out;
    for (int k = 0; k < 6; ++k) {
      const float t = static_cast<float>(k) / 6.0f, s = 1.0f - t;
      pts.push_back(p0 * (s * s * s) + p1 * (3.0f * s * s * t) + p2 * (3.0f * s * t * t) + p3 * (t * t * t));
    }
  }
  std::vector<Vec2> hole;
  for (int i = 96; i-- > 0;) {
    const float a = 6.2831853f * static_cast<float>(i) / 96.0f;
    hole.push_back({c.x + 12.0f * std::cos(a), c.y + 12.0f * std::sin(a)});
  }
  return {pts, hole};
}

void BM_BowedRingParallel(benchmark::State& state) {
  const Rings rings = bowed_ring_with_hole(static_cast<int>(state.range(0)));
  stitches::fill::parallel::ParallelSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 30.0f;
  s.stagger_fraction = 0.5f;
  s.stagger_repeats = 2;
  std::size_t jumps = 0, count = 0;
  for (auto _ : state) {
    const auto st = stitches::fill::parallel::parallel_fill(rings, s);
    count = st.size();
    jumps = 0;
    for (const auto& p : st) jumps += p.jump ? 1 : 0;
    benchmark::DoNotOptimize(st.data());
  }
  state.SetComplexityN(state.range(0));
  state.counters["stitches"] = static_cast<double>(count);
  state.counters["jumps"] = static_cast<double>(jumps);
}
BENCHMARK(BM_BowedRingParallel)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

// Whole-object stitching of the two slow clip-art files at 80 mm (every
// object, underlay and links included).
void BM_SlowUnderlayLinks(benchmark::State& state) {
  objects::ObjectList list =
      import_sized(state.range(0) == 0 ? "slow_underlay_links_a.svg" : "slow_underlay_links_b.svg", 80.0f);
  stitches::ArcTableCache cache;
  std::size_t count = 0;
  for (auto _ : state) {
    count = 0;
    for (auto& o : list.objects) {
      stitches::generate_object_stitches(o, cache, {});
      count += o.stitches.size();
    }
    benchmark::DoNotOptimize(count);
  }
  state.counters["stitches"] = static_cast<double>(count);
}
BENCHMARK(BM_SlowUnderlayLinks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
