// Cost of the shape-to-satin conversion as shapes grow. The raster follows
// the shape's longer side at about 512 cells, refined for thin shapes, and
// never exceeds 500,000 cells, so the distance field and the whole analysis
// level off once the cap is reached instead of growing with the size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "algo/satin_convert/convert.h"
#include "algo/satin_convert/raster.h"
#include "model/objects/object.h"

namespace {

using objects::Vec2;

satin_convert::Polygon bar(float length, float width) { return {{0, 0}, {length, 0}, {length, width}, {0, width}}; }

objects::DesignObject bar_object(float length, float width) {
  objects::DesignObject o;
  o.stitch_style = objects::StitchStyle{objects::StitchStyle::Fill{}};
  objects::Subpath sp;
  const auto pts = bar(length, width);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    sp.segments.push_back({a, a + (b - a) / 3.0f, a + (b - a) * (2.0f / 3.0f), b});
  }
  sp.closed = true;
  o.subpaths.push_back(sp);
  return o;
}

// A square shape of growing side: the grid is about 512 cells on a side
// whatever the side (the cell grows with it), so the cost stays level from
// 16 mm on; a square beyond 256 mm would pass the 500,000-cell cap with
// 0.5 mm cells and is refused at once.
void BM_DistanceFieldSquare(benchmark::State& state) {
  const float side = static_cast<float>(state.range(0));
  const std::vector<satin_convert::Polygon> polys{bar(side, side)};
  for (auto _ : state) {
    auto field = satin_convert::rasterize_distance(polys);
    benchmark::DoNotOptimize(field);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DistanceFieldSquare)->RangeMultiplier(4)->Range(4, 256)->Unit(benchmark::kMillisecond);

// A 3 mm bar of growing length converted into one column: short bars get
// fine cells (512 along the bar), long ones 0.5 mm cells halved for the
// bar's width, so the raster grows with the length beyond 256 mm (never past
// 500,000 cells), and so do the cross-sections, rungs and sewn stitches that
// the quality check measures.
void BM_AnalyzeBar(benchmark::State& state) {
  const objects::DesignObject o = bar_object(static_cast<float>(state.range(0)), 3.0f);
  for (auto _ : state) {
    auto a = satin_convert::analyze(o, 5.0f);
    benchmark::DoNotOptimize(a);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AnalyzeBar)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A row of n short columns: every start is tried up to 64 columns (the
// search grows with the cube of the count there), one tour from the longest
// column above it (growing with the square).
void BM_OrderColumns(benchmark::State& state) {
  std::vector<satin_convert::SatinColumn> row;
  for (std::int64_t k = 0; k < state.range(0); ++k) {
    const float x = static_cast<float>(k % 50) * 6.0f, y = static_cast<float>(k / 50) * 6.0f;
    satin_convert::SatinColumn c;
    c.rail_a.segments.push_back({{x, y}, {x + 1, y}, {x + 2, y}, {x + 3, y}});
    c.rail_b.segments.push_back({{x, y + 1}, {x + 1, y + 1}, {x + 2, y + 1}, {x + 3, y + 1}});
    row.push_back(c);
  }
  for (auto _ : state) {
    auto cols = row;
    satin_convert::order_columns(cols);
    benchmark::DoNotOptimize(cols);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OrderColumns)->RangeMultiplier(2)->Range(16, 4096)->Unit(benchmark::kMillisecond);

}  // namespace
