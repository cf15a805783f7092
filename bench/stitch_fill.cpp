// Parallel and circular fills of a 100 x 100 mm square with a hole, a spiral
// fill of a 200 mm circle, and a 300 mm satin column: time per generation,
// stitches per second and, for the radial fills, the jumps the router left.
// Guided rows over outlines of growing node counts (up to 5,000 points),
// satin, meander and pantograph fills of the same square with a hole, and a
// satin fill of two thousand columns, guided rows over a large rectangle
// under smooth and drawn guides, and parallel and circular fills over lines
// of lettering. The circular fill of a star at growing
// sizes shows how its time grows with its stitches.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "algo/stitches/fill/circular.h"
#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/meander.h"
#include "algo/stitches/fill/pantograph.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/satin.h"
#include "algo/stitches/satincolumn.h"

namespace {

using objects::Vec2;

std::vector<Vec2> rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::vector<Vec2> circle(Vec2 c, float r, int n) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

void BM_ParallelFillSquareWithHole(benchmark::State& state) {
  const std::vector<std::vector<Vec2>> rings{rect(0, 0, 100, 100), circle({50, 50}, 20, 400)};
  stitches::fill::parallel::ParallelSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 45.0f;
  s.stitch_mm = 3.0f;
  s.stagger_fraction = 0.5f;
  s.stagger_repeats = 2;
  std::size_t count = 0;
  for (auto _ : state) {
    auto st = stitches::fill::parallel::parallel_fill(rings, s);
    count += st.size();
    benchmark::DoNotOptimize(st.data());
  }
  state.counters["stitches_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParallelFillSquareWithHole)->Unit(benchmark::kMillisecond);

template <bool Spiral>
void radial_fill(benchmark::State& state, const std::vector<std::vector<Vec2>>& rings) {
  stitches::fill::circular::RadialSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  std::size_t count = 0, jumps = 0;
  for (auto _ : state) {
    auto st = Spiral ? stitches::fill::circular::spiral_fill(rings, s)
                     : stitches::fill::circular::circular_fill(rings, s);
    count += st.size();
    jumps = 0;
    for (const auto& p : st) jumps += p.jump ? 1 : 0;
    benchmark::DoNotOptimize(st.data());
  }
  state.counters["stitches_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.counters["jumps"] = static_cast<double>(jumps);
}

void BM_CircularFillSquareWithHole(benchmark::State& state) {
  radial_fill<false>(state, {rect(0, 0, 100, 100), circle({50, 50}, 20, 400)});
}
BENCHMARK(BM_CircularFillSquareWithHole)->Unit(benchmark::kMillisecond);

void BM_SpiralFillCircle200mm(benchmark::State& state) { radial_fill<true>(state, {circle({0, 0}, 100, 1000)}); }
BENCHMARK(BM_SpiralFillCircle200mm)->Unit(benchmark::kMillisecond);

// A five-pointed star scaled by the argument (tips 14 mm from the centre at
// 1): four times the size is sixteen times the area and about sixteen times
// the stitches. The time per stitch (ns_per_stitch) stays flat when the
// row router's work grows linearly with the rows.
void BM_CircularFillStarGrowth(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float a = 0.62831853f * static_cast<float>(i) + 1.5707963f;
    const float r = (i % 2 == 0 ? 14.0f : 6.0f) * scale;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  stitches::fill::circular::RadialSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  std::size_t count = 0, last = 0;
  for (auto _ : state) {
    auto st = stitches::fill::circular::circular_fill({star}, s);
    count += st.size();
    last = st.size();
    benchmark::DoNotOptimize(st.data());
  }
  state.counters["stitches"] = static_cast<double>(last);
  state.counters["ns_per_stitch"] =
      benchmark::Counter(static_cast<double>(count) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CircularFillStarGrowth)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// A 100 mm disc whose outline waves gently, with n points.
std::vector<Vec2> wavy_disc(int n) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const float r = 50.0f + 2.0f * std::sin(12.0f * a);
    pts.push_back({50.0f + r * std::cos(a), 50.0f + r * std::sin(a)});
  }
  return pts;
}

template <class F>
void count_stitches(benchmark::State& state, F&& fill) {
  std::size_t count = 0, jumps = 0;
  for (auto _ : state) {
    auto st = fill();
    count += st.size();
    jumps = 0;
    for (const auto& p : st) jumps += p.jump ? 1 : 0;
    benchmark::DoNotOptimize(st.data());
  }
  state.counters["stitches_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.counters["jumps"] = static_cast<double>(jumps);
}

// Parallel rows on small connected shapes whose pieces the fill links: a
// five-pointed star (28 mm), a block letter E (18 x 26 mm) and a 40 x 20 mm
// comb with five slots (argument 0, 1, 2).
void BM_ParallelFillSmallShapes(benchmark::State& state) {
  std::vector<Vec2> ring;
  if (state.range(0) == 0) {
    for (int i = 0; i < 10; ++i) {
      const float a = 0.62831853f * static_cast<float>(i) + 1.5707963f;
      const float r = i % 2 == 0 ? 14.0f : 6.0f;
      ring.push_back({15.0f + r * std::cos(a), 15.0f + r * std::sin(a)});
    }
  } else if (state.range(0) == 1) {
    ring = {{2, 2}, {20, 2}, {20, 6}, {7, 6}, {7, 13}, {17, 13}, {17, 17}, {7, 17}, {7, 24}, {20, 24}, {20, 28}, {2, 28}};
  } else {
    ring = {{0, 0}, {40, 0}, {40, 20}};
    for (int t = 4; t >= 0; --t) {
      const float x = 8.0f * static_cast<float>(t);
      for (Vec2 p : {Vec2{x + 5.0f, 20}, Vec2{x + 5.0f, 6}, Vec2{x + 3.0f, 6}, Vec2{x + 3.0f, 20}}) ring.push_back(p);
    }
    ring.push_back({0, 20});
  }
  stitches::fill::parallel::ParallelSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 45.0f;
  s.stitch_mm = 3.0f;
  count_stitches(state, [&] { return stitches::fill::parallel::parallel_fill({ring}, s); });
}
BENCHMARK(BM_ParallelFillSmallShapes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Lettering: n letters in lines of 16, one fill over all of them as a text
// box's lettering is: block letters E (9 x 13 mm, 2 mm strokes) and O (the
// same box with a 5 x 9 mm counter) side by side, lines 16 mm apart. Every
// letter is its own piece, and the arms of each E are pieces the fill links
// inside the letter; the time should grow with the letters, not with
// letters times links.
std::vector<std::vector<Vec2>> lettering(int n) {
  std::vector<std::vector<Vec2>> rings;
  for (int i = 0; i < n; ++i) {
    const float x = 11.0f * static_cast<float>(i % 16), y = -16.0f * static_cast<float>(i / 16);
    if (i % 2 == 0) {
      const std::vector<Vec2> e{{0, 0}, {9, 0}, {9, 2}, {2, 2}, {2, 5.5f}, {7, 5.5f}, {7, 7.5f}, {2, 7.5f}, {2, 11}, {9, 11}, {9, 13}, {0, 13}};
      std::vector<Vec2> ring;
      for (Vec2 p : e) ring.push_back({x + p.x, y + p.y});
      rings.push_back(ring);
    } else {
      rings.push_back(rect(x, y, x + 9, y + 13));
      rings.push_back(rect(x + 2, y + 2, x + 7, y + 11));
    }
  }
  return rings;
}

void BM_ParallelFillLettering(benchmark::State& state) {
  const auto rings = lettering(static_cast<int>(state.range(0)));
  stitches::fill::parallel::ParallelSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 45.0f;
  s.stitch_mm = 3.0f;
  count_stitches(state, [&] { return stitches::fill::parallel::parallel_fill(rings, s); });
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParallelFillLettering)->Arg(64)->Arg(512)->Arg(4096)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_CircularFillLettering(benchmark::State& state) {
  const auto rings = lettering(static_cast<int>(state.range(0)));
  stitches::fill::circular::RadialSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  count_stitches(state, [&] { return stitches::fill::circular::circular_fill(rings, s); });
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CircularFillLettering)->Arg(64)->Arg(512)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Rows following a curved guide, clipped by outlines of 500 to 5,000
// points: each level line is clipped against the whole outline, so the
// time grows with the node count times the levels.
void BM_GuidedFillOutlineNodes(benchmark::State& state) {
  const std::vector<std::vector<Vec2>> rings{wavy_disc(static_cast<int>(state.range(0)))};
  std::vector<Vec2> guide;
  for (int i = 0; i < 400; ++i) {
    const float t = static_cast<float>(i) / 399.0f;
    guide.push_back({100.0f * t, 50.0f + 8.0f * std::sin(3.0f * t)});
  }
  stitches::fill::guided::GuidedSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  s.stagger_fraction = 0.5f;
  s.stagger_repeats = 2;
  count_stitches(state, [&] { return stitches::fill::guided::guided_fill(rings, guide, s); });
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GuidedFillOutlineNodes)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);

// Guided rows over a 300 x 200 mm rectangle under one sine period of
// amplitude 30 mm: the wave as 400 smooth samples (argument 0), or drawn as a
// polyline of 21 or 61 nodes and sampled at 400 points evenly spaced along
// it, as guides are handed to the fill (argument: the node count).
// A drawn guide as the editor hands it to the fill: 400 points evenly
// spaced along it.
std::vector<Vec2> sampled_400(const std::vector<Vec2>& drawn) {
  std::vector<float> at{0.0f};
  for (std::size_t i = 1; i < drawn.size(); ++i) at.push_back(at.back() + std::hypot(drawn[i].x - drawn[i - 1].x, drawn[i].y - drawn[i - 1].y));
  std::vector<Vec2> guide;
  std::size_t seg = 1;
  for (int i = 0; i < 400; ++i) {
    const float len = at.back() * static_cast<float>(i) / 399.0f;
    while (seg + 1 < drawn.size() && at[seg] < len) ++seg;
    const float f = std::clamp((len - at[seg - 1]) / (at[seg] - at[seg - 1]), 0.0f, 1.0f);
    guide.push_back(drawn[seg - 1] + (drawn[seg] - drawn[seg - 1]) * f);
  }
  return guide;
}

void BM_GuidedFillLargeRectangle(benchmark::State& state) {
  const std::vector<std::vector<Vec2>> rings{rect(0, 0, 300, 200)};
  const int nodes = static_cast<int>(state.range(0));
  auto wave = [](float f) { return Vec2{-5.0f + 310.0f * f, 100.0f + 30.0f * std::sin(6.2831853f * f)}; };
  std::vector<Vec2> drawn;
  const int n = nodes > 1 ? nodes : 400;
  for (int i = 0; i < n; ++i) drawn.push_back(wave(static_cast<float>(i) / static_cast<float>(n - 1)));
  const std::vector<Vec2> guide = nodes > 1 ? sampled_400(drawn) : drawn;
  stitches::fill::guided::GuidedSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  // A shape of this size is sewn whole: capped stays 0.
  bool capped = false;
  count_stitches(state, [&] { return stitches::fill::guided::guided_fill(rings, guide, s, &capped); });
  state.counters["capped"] = capped ? 1.0 : 0.0;
}
BENCHMARK(BM_GuidedFillLargeRectangle)->Arg(0)->Arg(21)->Arg(61)->Unit(benchmark::kMillisecond);

// Guides that bend more than any offset of them can follow, and outlines
// drawn with many arcs, at 0.4 mm rows, each as the editor hands it to the
// fill (the guide sampled at 400 points, each arc flattened into 100): a
// zigzag of 221 nodes with a 1 mm period and 1.5 mm amplitude, a wave of
// 1,000 nodes each moved up to 0.2 mm, a spiral of four turns and a
// trochoid crossing itself four times over a 100 x 60 mm rectangle; discs
// of r 50 mm drawn with 400 and 200 arcs; the rectangle under a plain
// 21-node wave, the measure the others' time per stitch is held to; and
// two rings that cancel under the even-odd rule under a zigzag; a smooth
// wave that zigzags densely over 8 % of its length. The
// rows alone (BM_GuidedRows) against the whole fill (BM_GuidedFillGuide)
// show which stage the time goes to.
struct GuidedCase {
  std::vector<std::vector<Vec2>> rings;
  std::vector<Vec2> guide;
};

GuidedCase guided_case(int which) {
  const std::vector<std::vector<Vec2>> box{rect(0, 0, 100, 60)};
  std::vector<Vec2> drawn;
  switch (which) {
    case 0:  // zigzag
      for (int i = 0; i < 221; ++i) drawn.push_back({-5.0f + 0.5f * static_cast<float>(i), 30.0f + (i % 2 ? 1.5f : -1.5f)});
      return {box, sampled_400(drawn)};
    case 1: {  // jittery wave
      std::uint32_t x = 2463534242u;
      for (int i = 0; i < 1000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const float f = static_cast<float>(i) / 999.0f;
        const float jitter = 0.4f * (static_cast<float>(x % 10001u) / 10000.0f - 0.5f);
        drawn.push_back({-5.0f + 110.0f * f, 30.0f + 15.0f * std::sin(6.2831853f * f) + jitter});
      }
      return {box, sampled_400(drawn)};
    }
    case 2:  // spiral
      for (int i = 0; i < 400; ++i) {
        const float f = static_cast<float>(i) / 399.0f, a = 4.0f * 6.2831853f * f, r = 2.0f + 26.0f * f;
        drawn.push_back({50.0f + r * std::cos(a), 30.0f + r * std::sin(a)});
      }
      return {box, sampled_400(drawn)};
    case 3:  // trochoid
      for (int i = 0; i < 400; ++i) {
        const float t = 4.0f * 6.2831853f * static_cast<float>(i) / 399.0f;
        drawn.push_back({-5.0f + 4.377f * t - 10.0f * std::sin(t), 30.0f - 10.0f * std::cos(t)});
      }
      return {box, sampled_400(drawn)};
    case 4:  // the disc of 400 arcs
    case 5: {  // of 200
      const int points = which == 4 ? 40000 : 20000;
      for (int i = 0; i < 400; ++i) {
        const float f = static_cast<float>(i) / 399.0f;
        drawn.push_back({-5.0f + 110.0f * f, 50.0f + 10.0f * std::sin(6.2831853f * f)});
      }
      return {{circle({50, 50}, 50, points)}, drawn};
    }
    case 6:  // plain wave
      for (int i = 0; i < 21; ++i) {
        const float f = static_cast<float>(i) / 20.0f;
        drawn.push_back({-5.0f + 110.0f * f, 30.0f + 15.0f * std::sin(6.2831853f * f)});
      }
      return {box, sampled_400(drawn)};
    case 8:  // the large rectangle under 400 samples of its wave
      for (int i = 0; i < 400; ++i) {
        const float f = static_cast<float>(i) / 399.0f;
        drawn.push_back({-5.0f + 310.0f * f, 100.0f + 30.0f * std::sin(6.2831853f * f)});
      }
      return {{rect(0, 0, 300, 200)}, drawn};
    case 9:  // the wavy disc of 5,000 points
      for (int i = 0; i < 400; ++i) {
        const float t = static_cast<float>(i) / 399.0f;
        drawn.push_back({100.0f * t, 50.0f + 8.0f * std::sin(3.0f * t)});
      }
      return {{wavy_disc(5000)}, drawn};
    case 10:  // a smooth wave zigzagging densely over 8 % of its length
      for (int i = 0; i < 400; ++i) {
        const float f = static_cast<float>(i) / 399.0f;
        const bool zig = f > 0.46f && f < 0.54f;
        drawn.push_back({-5.0f + 110.0f * f,
                         30.0f + 15.0f * std::sin(6.2831853f * f) + (zig ? (i % 2 ? 1.5f : -1.5f) : 0.0f)});
      }
      return {box, drawn};
    default: {  // rings cancelling under even-odd
      for (int i = 0; i < 1671; ++i) drawn.push_back({-5.0f + 0.066f * static_cast<float>(i), 30.0f + (i % 2 ? 1.5f : -1.5f)});
      return {{rect(0, 0, 100, 60), rect(0, 0, 100, 60)}, drawn};
    }
  }
}

stitches::fill::guided::GuidedSettings guided_case_settings() {
  stitches::fill::guided::GuidedSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  return s;
}

void BM_GuidedFillGuide(benchmark::State& state, int which) {
  const GuidedCase c = guided_case(which);
  const auto s = guided_case_settings();
  count_stitches(state, [&] { return stitches::fill::guided::guided_fill(c.rings, c.guide, s); });
}

void BM_GuidedRows(benchmark::State& state, int which) {
  const GuidedCase c = guided_case(which);
  const auto s = guided_case_settings();
  std::size_t points = 0;
  for (auto _ : state) {
    auto rows = stitches::fill::guided::guided_rows(c.rings, c.guide, s);
    for (const auto& r : rows) points += r.points.size();
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["row_points"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kAvgIterations);
}

#define GUIDED_CASE(name, which)                                                             \
  BENCHMARK_CAPTURE(BM_GuidedFillGuide, name, which)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_GuidedRows, name, which)->Unit(benchmark::kMillisecond)
GUIDED_CASE(zigzag, 0);
GUIDED_CASE(jittery_wave, 1);
GUIDED_CASE(spiral, 2);
GUIDED_CASE(trochoid, 3);
GUIDED_CASE(disc_400_arcs, 4);
GUIDED_CASE(disc_200_arcs, 5);
GUIDED_CASE(plain_wave, 6);
GUIDED_CASE(empty_even_odd, 7);
GUIDED_CASE(large_rectangle, 8);
GUIDED_CASE(outline_nodes_5000, 9);
GUIDED_CASE(wave_with_zigzag_stretch, 10);
#undef GUIDED_CASE

void BM_SatinFillSquareWithHole(benchmark::State& state) {
  const std::vector<std::vector<Vec2>> rings{rect(0, 0, 100, 100), circle({50, 50}, 20, 400)};
  stitches::fill::satin::SatinSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 30.0f;
  s.max_stitch_mm = 7.0f;
  count_stitches(state, [&] { return stitches::fill::satin::satin_fill(rings, s); });
}
BENCHMARK(BM_SatinFillSquareWithHole)->Unit(benchmark::kMillisecond);

// A 2 mm spine with teeth beside it on bridges: every bridge forks, so the
// fill has 2n + 1 columns, each fork one level deeper in the sewing walk.
void BM_SatinFillComb(benchmark::State& state) {
  const int teeth = static_cast<int>(state.range(0));
  const float h = 4.0f + 2.6f * static_cast<float>(teeth);
  std::vector<std::vector<Vec2>> rings{rect(0, 0, 2, h)};
  for (int j = 0; j < teeth; ++j) {
    const float y = 2.0f + 2.6f * static_cast<float>(j);
    rings.push_back({{-3, y - 0.6f}, {0.5f, y - 0.6f}, {0.5f, y}, {-1, y}, {-1, y + 1.5f}, {-3, y + 1.5f}});
  }
  stitches::fill::satin::SatinSettings s;
  s.spacing_mm = 0.3f;
  s.angle_deg = 0.0f;
  s.fill_rule = objects::FillRule::NonZero;
  s.hints.start = Vec2{1, 0};
  count_stitches(state, [&] { return stitches::fill::satin::satin_fill(rings, s); });
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SatinFillComb)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMillisecond);

// A 100 mm square with a 12 x 12 lattice of square holes: every row of holes
// cuts the passes into thirteen columns between two bars, and without hints
// up to sixteen starts are tried.
void BM_SatinFillLattice(benchmark::State& state) {
  std::vector<std::vector<Vec2>> rings{rect(0, 0, 100, 100)};
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      const float x = 4.0f + 8.0f * static_cast<float>(i), y = 4.0f + 8.0f * static_cast<float>(j);
      rings.push_back({{x, y}, {x, y + 5}, {x + 5, y + 5}, {x + 5, y}});
    }
  stitches::fill::satin::SatinSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 0.0f;
  count_stitches(state, [&] { return stitches::fill::satin::satin_fill(rings, s); });
}
BENCHMARK(BM_SatinFillLattice)->Unit(benchmark::kMillisecond);

void BM_MeanderFillSquareWithHole(benchmark::State& state) {
  const std::vector<std::vector<Vec2>> rings{rect(0, 0, 100, 100), circle({50, 50}, 20, 400)};
  stitches::fill::meander::MeanderSettings s;
  s.spacing_mm = 1.5f;
  s.stitch_mm = 2.0f;
  s.wiggle = static_cast<float>(state.range(0)) / 100.0f;
  s.seed = 12345;
  count_stitches(state, [&] { return stitches::fill::meander::meander_fill(rings, objects::FillRule::EvenOdd, s); });
}
BENCHMARK(BM_MeanderFillSquareWithHole)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PantographFillSquareWithHole(benchmark::State& state) {
  const std::vector<std::vector<Vec2>> rings{rect(0, 0, 100, 100), circle({50, 50}, 20, 400)};
  objects::MeanderPattern pattern;
  objects::PatternNode a{{0, 0}}, b{{5, 2}}, c{{10, 0}};
  a.h_out = Vec2{2, 3};
  b.h_in = Vec2{3, 2};
  b.h_out = Vec2{7, 2};
  c.h_in = Vec2{8, -3};
  pattern.nodes = {a, b, c};
  pattern.row_pitch_mm = 2.5f;
  pattern.row_shift = 0.5f;
  stitches::fill::pantograph::PantographSettings s;
  s.angle_deg = 15.0f;
  s.stitch_mm = 2.0f;
  count_stitches(state,
                 [&] { return stitches::fill::pantograph::pantograph_fill(rings, objects::FillRule::EvenOdd, pattern, s); });
}
BENCHMARK(BM_PantographFillSquareWithHole)->Unit(benchmark::kMillisecond);

void BM_SatinColumn300mm(benchmark::State& state) {
  // A gently waving column 300 mm long and 4 mm wide, 30 segments per rail.
  std::vector<objects::CubicSegment> a, b;
  for (int i = 0; i < 30; ++i) {
    const float x0 = 10.0f * static_cast<float>(i), x1 = x0 + 10.0f;
    const float y0 = 3.0f * std::sin(0.3f * static_cast<float>(i)), y1 = 3.0f * std::sin(0.3f * static_cast<float>(i + 1));
    a.push_back({{x0, y0}, {x0 + 3.3f, y0}, {x1 - 3.3f, y1}, {x1, y1}});
    b.push_back({{x0, y0 + 4}, {x0 + 3.3f, y0 + 4}, {x1 - 3.3f, y1 + 4}, {x1, y1 + 4}});
  }
  stitches::satincolumn::SatinSettings s;
  s.spacing_mm = 0.4f;
  s.pull_comp_mm = 0.2f;
  s.max_stitch_mm = 7.0f;
  s.short_stitches = true;
  stitches::satincolumn::UnderlaySettings u;
  u.center_walk = true;
  u.zigzag = true;
  std::size_t count = 0;
  for (auto _ : state) {
    auto runs = stitches::satincolumn::satin_column_stitches(a, b, s, u, Vec2{0, 2}, Vec2{300, 2});
    for (const auto& r : runs) count += r.points.size();
    benchmark::DoNotOptimize(runs.data());
  }
  state.counters["stitches_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SatinColumn300mm)->Unit(benchmark::kMillisecond);

// The default meander on a 70 mm ring of n scallops (each 0.3 mm high,
// sampled at 6 points, sharp nodes between them) with a round hole: the
// lanes along the outline and the joints between loops should cost about
// what the outline has, not its square.
void BM_MeanderFillScallopedRing(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Vec2> ring;
  for (int i = 0; i < n * 6; ++i) {
    const float t = static_cast<float>(i) / 6.0f;
    const float a = 6.2831853f * t / static_cast<float>(n);
    const float r = 35.0f + 0.3f * std::sin(3.1415927f * (t - std::floor(t)));
    ring.push_back({40.0f + r * std::cos(a), 40.0f + r * std::sin(a)});
  }
  const std::vector<std::vector<Vec2>> rings{ring, circle({40, 40}, 12, 96)};
  const stitches::fill::meander::MeanderSettings s;
  count_stitches(state, [&] { return stitches::fill::meander::meander_fill(rings, objects::FillRule::EvenOdd, s); });
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MeanderFillScallopedRing)->Arg(500)->Arg(2000)->Arg(8000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Circular and spiral fills whose pieces the router tours (argument 0: a
// five-pointed star, 1: a block letter E, 2: a 40 x 20 mm comb with five
// slots, 3: a 300 x 200 mm rectangle): the jumps it leaves where no way
// under rings still to come exists.
std::vector<std::vector<Vec2>> toured_shape(std::int64_t which) {
  if (which == 0) {
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
      const float a = 0.62831853f * static_cast<float>(i) + 1.5707963f;
      const float r = i % 2 == 0 ? 14.0f : 6.0f;
      star.push_back({15 + r * std::cos(a), 15 + r * std::sin(a)});
    }
    return {star};
  }
  if (which == 1)
    return {{{2, 2}, {20, 2}, {20, 6}, {7, 6}, {7, 13}, {17, 13}, {17, 17}, {7, 17}, {7, 24}, {20, 24}, {20, 28}, {2, 28}}};
  if (which == 2) {
    std::vector<Vec2> comb{{0, 0}, {40, 0}, {40, 20}};
    for (int t = 4; t >= 0; --t) {
      const float x = 8.0f * static_cast<float>(t);
      for (const Vec2 p : {Vec2{x + 5.0f, 20}, Vec2{x + 5.0f, 6}, Vec2{x + 3.0f, 6}, Vec2{x + 3.0f, 20}}) comb.push_back(p);
    }
    comb.push_back({0, 20});
    return {comb};
  }
  return {rect(0, 0, 300, 200)};
}

void BM_CircularFillToured(benchmark::State& state) { radial_fill<false>(state, toured_shape(state.range(0))); }
BENCHMARK(BM_CircularFillToured)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_SpiralFillToured(benchmark::State& state) { radial_fill<true>(state, toured_shape(state.range(0))); }
BENCHMARK(BM_SpiralFillToured)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
