// Linking a fill's underlay: the runs of its contour and tatami underlay
// are joined by travel inside the shape where one connected piece holds
// both ends, by a jump between separate pieces. The links should cost what
// the underlay has (runs and the outline near them), not a search over the
// whole shape for every run.
//
// Two clip-art icons (imported with their larger side at 80 mm, every
// object stitched with the styles the importer gives), whose underlay ends
// far from where the rows begin or falls into pieces; the ring of n bowed
// segments round a hole, stitched with contour underlay alone and with both
// underlays, at 2,000 and 4,000 segments; and that ring's contour underlay
// alone. Compare with the same source built on an older tree, run in turn;
// 4,000 segments should cost at most about twice 2,000.

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/underlay.h"
#include "driver_bench.h"
#include "files/io/svg_import.h"
#include "model/objects/bounds.h"

namespace {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;

std::string fill_fixture(const std::string& name) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/fills/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The drawing imported with default options, its larger side at size_mm.
objects::ObjectList import_at(const std::string& text, float size_mm) {
  objects::ObjectList probe;
  (void)io::import_svg(text, probe, io::SvgTransform{}, {});
  objects::Bounds box{1e30f, 1e30f, -1e30f, -1e30f};
  for (const auto& o : probe.objects)
    for (const auto& sp : o.subpaths)
      for (const auto& seg : sp.segments) objects::extend_by_segment(seg, box);
  const float side = std::fmax(box.max_x - box.min_x, box.max_y - box.min_y);
  const float scale = side > 0.0f ? size_mm / side : 1.0f;
  objects::ObjectList list;
  (void)io::import_svg(text, list, io::SvgTransform{{0.0f, 0.0f}, {scale, scale}, 0.0f, {}}, {});
  return list;
}

void stitch_icon(benchmark::State& state, const char* file) {
  objects::ObjectList list = import_at(fill_fixture(file), 80.0f);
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

void BM_UnderlayLinksIconA(benchmark::State& state) { stitch_icon(state, "slow_underlay_links_a.svg"); }
BENCHMARK(BM_UnderlayLinksIconA)->Unit(benchmark::kMillisecond);

void BM_UnderlayLinksIconB(benchmark::State& state) { stitch_icon(state, "slow_underlay_links_b.svg"); }
BENCHMARK(BM_UnderlayLinksIconB)->Unit(benchmark::kMillisecond);

Vec2 on_circle(Vec2 c, float r, float a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

// A circle of n cubic arcs.
Subpath circle(Vec2 c, float r, int n) {
  Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  const float handle = 4.0f / 3.0f * std::tan(step / 4.0f) * r;
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i);
    const float a1 = i + 1 == n ? 0.0f : step * static_cast<float>(i + 1);
    const Vec2 p0 = on_circle(c, r, a0), p3 = on_circle(c, r, a1);
    const Vec2 t0{-std::sin(a0), std::cos(a0)}, t1{-std::sin(a1), std::cos(a1)};
    sp.segments.push_back({p0, p0 + t0 * handle, p3 - t1 * handle, p3});
  }
  sp.closed = true;
  return sp;
}

// A circle of n segments, each bowed outwards by `bow` at its middle, with
// sharp nodes between them.
Subpath bowed_circle(Vec2 c, float r, int n, float bow) {
  Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i);
    const float a1 = i + 1 == n ? 0.0f : step * static_cast<float>(i + 1);
    const Vec2 p0 = on_circle(c, r, a0), p3 = on_circle(c, r, a1);
    const float am = 0.5f * (a0 + (i + 1 == n ? 6.2831853f : a1));
    const Vec2 out = Vec2{std::cos(am), std::sin(am)} * (bow * 4.0f / 3.0f);
    sp.segments.push_back({p0, p0 + (p3 - p0) * (1.0f / 3.0f) + out, p0 + (p3 - p0) * (2.0f / 3.0f) + out, p3});
  }
  sp.closed = true;
  sp.node_modes.assign(sp.node_count(), objects::NodeMode::Sharp);
  return sp;
}

// The bowed ring round a hole; range(0) segments, range(1) 1 for the
// tatami underlay besides the contour underlay.
void BM_UnderlayLinksBowedRing(benchmark::State& state) {
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = {bowed_circle({40, 40}, 35, static_cast<int>(state.range(0)), 0.3f), circle({40, 40}, 12, 8)};
  objects::StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = 30.0f;
  f.algorithm = p;
  f.underlay.contour = true;
  f.underlay.tatami = state.range(1) == 1;
  o.stitch_style = f;
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_UnderlayLinksBowedRing)
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({2000, 1})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond);

// The contour underlay alone of the ring of range(0) bowed segments round
// its hole, flattened as the fill flattens it.
void BM_ContourUnderlayBowedRing(benchmark::State& state) {
  const auto rings = stitches::flatten_subpaths(
      {bowed_circle({40, 40}, 35, static_cast<int>(state.range(0)), 0.3f), circle({40, 40}, 12, 8)});
  std::size_t points = 0;
  for (const auto& r : rings) points += r.size();
  for (auto _ : state) {
    auto runs = stitches::fill::contour_underlay(rings, 1.5f, objects::FillRule::EvenOdd);
    benchmark::DoNotOptimize(runs.data());
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ContourUnderlayBowedRing)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
