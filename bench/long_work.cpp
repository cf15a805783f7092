// Work that once froze the window, at growing sizes, so the growth shows:
// - a parallel fill (default underlay) of a 100 mm disc with a 40 mm hole,
//   both drawn as N curved segments (8 arcs is the reference: the same shape
//   with few nodes);
// - SVG import of N shapes (half overlapping discs, half narrow bands) with
//   no option, "Remove overlapping areas", "Narrow shapes to satin columns"
//   and both (and the last two with the satin analysis on the compute
//   pool, as the editor runs it);
// - pull compensation of N stitches of satin-like columns over 100 mm.
// Each case runs once per repetition (they are seconds long when slow); the
// complexity fit prints the growth.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "algo/simulate/fabric.h"
#include "driver_bench.h"
#include "engine/tasks.h"
#include "files/io/svg_import.h"
#include "model/objects/object_list.h"

namespace {

using objects::Subpath;
using objects::Vec2;

Vec2 on_circle_lw(Vec2 c, float r, float a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

// A closed outline of n cubic arcs round c, as traced artwork gives them: a
// circle of radius r with 0.3 mm bumps every 8 arcs (a plain circle when n
// is 8 or without bumps), so that every arc bends.
Subpath curved_circle(Vec2 c, float r, int n, bool bumps = true) {
  const float wave = bumps && n > 8 ? 0.3f : 0.0f, f = static_cast<float>(n) / 8.0f;
  auto at = [&](float a) { return on_circle_lw(c, r + wave * std::sin(f * a), a); };
  auto tangent = [&](float a) {  // d at / da
    const float rr = r + wave * std::sin(f * a), dr = f * wave * std::cos(f * a);
    return Vec2{dr * std::cos(a) - rr * std::sin(a), dr * std::sin(a) + rr * std::cos(a)};
  };
  Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  const float k = 4.0f / 3.0f * std::tan(step / 4.0f);
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i);
    const float a1 = i + 1 == n ? 0.0f : step * static_cast<float>(i + 1);
    const Vec2 p0 = at(a0), p3 = at(a1);
    sp.segments.push_back({p0, p0 + tangent(a0) * k, p3 - tangent(a1) * k, p3});
  }
  sp.closed = true;
  return sp;
}

void BM_CurvedOutlineFill(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = {curved_circle({50, 50}, 50, n), curved_circle({50, 50}, 20, n)};
  objects::StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = 30.0f;
  f.algorithm = p;
  o.stitch_style = f;
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_CurvedOutlineFill)
    ->Arg(8)->Arg(250)->Arg(1000)->Arg(2000)->Arg(4000)
    ->Iterations(1)->UseRealTime()->Complexity()->Unit(benchmark::kMillisecond);

// The same disc and hole as plain circles of n arcs: what the node count
// alone costs (8 arcs against 2,000 should stay within a small factor).
void BM_CircleArcsFill(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = {curved_circle({50, 50}, 50, n, false), curved_circle({50, 50}, 20, n, false)};
  objects::StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = 30.0f;
  f.algorithm = p;
  o.stitch_style = f;
  run_driver_benchmark(state, o);
}
BENCHMARK(BM_CircleArcsFill)->Arg(8)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// n shapes on a 10 mm grid: even ones discs of radius 6 mm (overlapping
// their neighbours), odd ones curved bands 2 mm wide and 8 mm long.
std::string shapes_svg(std::int64_t n) {
  std::string body;
  for (std::int64_t k = 0; k < n; ++k) {
    const double x = static_cast<double>(k % 40) * 10.0, y = static_cast<double>(k / 40) * 10.0;
    if (k % 2 == 0) {
      body += "<circle fill='#2a6' cx='" + std::to_string(x) + "' cy='" + std::to_string(y) + "' r='6'/>";
    } else {
      body += "<path fill='#a26' transform='translate(" + std::to_string(x) + " " + std::to_string(y) +
              ")' d='M-4 -1 Q0 -3 4 -1 L4 1 Q0 -1 -4 1 Z'/>";
    }
  }
  return "<svg xmlns='http://www.w3.org/2000/svg' width='400mm' height='400mm' viewBox='0 0 400 400'>" + body +
         "</svg>";
}

void svg_import_case(benchmark::State& state, bool overlaps, bool satin, bool pool = false) {
  const std::string text = shapes_svg(state.range(0));
  io::SvgImportOptions options;
  options.remove_overlaps = overlaps;
  options.narrow_to_satin = satin;
  options.max_satin_width_mm = 3.0f;
  // As the editor imports: the satin analysis side by side on the compute
  // pool (one thread per hardware thread).
  const engine::ComputePool compute;
  if (pool) {
    options.parallel = [&compute](std::size_t tasks, const std::function<void(std::size_t)>& body) {
      std::vector<engine::detail::Fn<void()>> jobs;
      jobs.reserve(tasks);
      for (std::size_t t = 0; t < tasks; ++t) jobs.emplace_back([&body, t] { body(t); });
      compute.run_all(jobs);
    };
  }
  std::size_t objects = 0;
  for (auto _ : state) {
    objects::ObjectList list;
    benchmark::DoNotOptimize(io::import_svg(text, list, io::SvgCenterOn{}, options));
    objects = list.objects.size();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.SetComplexityN(state.range(0));
}

void BM_SvgImportPlain(benchmark::State& state) { svg_import_case(state, false, false); }
void BM_SvgImportOverlaps(benchmark::State& state) { svg_import_case(state, true, false); }
void BM_SvgImportSatin(benchmark::State& state) { svg_import_case(state, false, true); }
void BM_SvgImportBoth(benchmark::State& state) { svg_import_case(state, true, true); }
void BM_SvgImportSatinPool(benchmark::State& state) { svg_import_case(state, false, true, true); }
void BM_SvgImportBothPool(benchmark::State& state) { svg_import_case(state, true, true, true); }
BENCHMARK(BM_SvgImportPlain)->Arg(400)->Arg(1600)->Iterations(1)->UseRealTime()->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgImportOverlaps)->Arg(400)->Arg(1600)->Iterations(1)->UseRealTime()->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgImportSatin)->Arg(400)->Arg(1600)->Iterations(1)->UseRealTime()->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgImportBoth)->Arg(400)->Arg(1600)->Iterations(1)->UseRealTime()->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgImportSatinPool)->Arg(400)->Arg(1600)->Iterations(1)->UseRealTime()->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgImportBothPool)->Arg(400)->Arg(1600)->Iterations(1)->UseRealTime()->Complexity()->Unit(benchmark::kMillisecond);

// n stitches of fill rows, as a large design sews them: 20 x 20 mm patches
// of rows 0.4 mm apart with 3 mm stitches, patch after patch over a 200 mm
// square, the next layer over the last shifted by 1 mm (a 320k-stitch
// design covers the square about nine times).
void BM_PullCompensate(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Vec2> points;
  std::vector<std::uint8_t> sewn;
  points.reserve(n);
  sewn.reserve(n);
  std::size_t patch = 0;
  while (points.size() < n) {
    const float layer = static_cast<float>(patch / 100);
    const float x0 = static_cast<float>(patch % 10) * 20.0f + layer, y0 = static_cast<float>(patch / 10 % 10) * 20.0f + layer;
    for (int row = 0; row < 50 && points.size() < n; ++row) {
      const bool back = row % 2 == 1;
      for (int k = 0; k <= 6 && points.size() < n; ++k) {
        const float x = back ? 20.0f - static_cast<float>(k) * 20.0f / 6.0f : static_cast<float>(k) * 20.0f / 6.0f;
        points.push_back({x0 + x, y0 + static_cast<float>(row) * 0.4f});
        sewn.push_back(!(row == 0 && k == 0));
      }
    }
    ++patch;
  }
  const simulate_modal::SimSettings settings;
  for (auto _ : state) benchmark::DoNotOptimize(simulate::pull_compensate(points, sewn, settings));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PullCompensate)
    ->Arg(10000)->Arg(100000)->Arg(320000)
    ->Iterations(1)->UseRealTime()->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
