// Reading SVG drawings: one long path and many styled shapes, growing, so
// the complexity fit shows the reader's work per input byte stays linear.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "algo/satin_convert/convert.h"
#include "files/io/svg_import.h"
#include "files/svg/svg.h"

namespace {

std::string long_path(std::int64_t commands) {
  std::string d = "M0 0";
  for (std::int64_t k = 0; k < commands; ++k) d += k % 3 == 0 ? " c1 2 3 4 5 6" : k % 3 == 1 ? " l2-1" : " a4 4 0 0 1 3 3";
  return "<svg xmlns='http://www.w3.org/2000/svg'><path d='" + d + "'/></svg>";
}

std::string many_shapes(std::int64_t count) {
  std::string body = "<style>.a{fill:#12ab34}.b{stroke:navy;stroke-width:2}</style>";
  for (std::int64_t k = 0; k < count; ++k) {
    const std::string x = std::to_string(k % 100 * 12), y = std::to_string(k / 100 * 12);
    body += "<g transform='translate(" + x + " " + y + ")'><rect class='a b' width='10' height='8' rx='2'/>"
            "<circle class='b' cx='5' cy='4' r='3'/></g>";
  }
  return "<svg xmlns='http://www.w3.org/2000/svg'>" + body + "</svg>";
}

void BM_ParseLongPath(benchmark::State& state) {
  const std::string text = long_path(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(svg::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseLongPath)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

void BM_ImportManyShapes(benchmark::State& state) {
  const std::string text = many_shapes(state.range(0));
  for (auto _ : state) {
    objects::ObjectList list;
    benchmark::DoNotOptimize(io::import_svg(text, list, io::SvgCenterOn{}, {}));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportManyShapes)->RangeMultiplier(4)->Range(1 << 6, 1 << 12)->Complexity(benchmark::oN);

// One path of n dashes (3 x 1 mm bars 5 mm apart, 100 to a row), imported
// with the narrow shapes turned into satin columns: one object of n
// sections, so the sewing order of n columns is part of the import.
std::string dashes(std::int64_t count) {
  std::string d;
  for (std::int64_t k = 0; k < count; ++k) {
    const double x = static_cast<double>(k % 100) * 18.9, y = static_cast<double>(k / 100) * 18.9;
    d += 'M';
    d += std::to_string(x);
    d += ' ';
    d += std::to_string(y);
    d += "h11.34v3.78h-11.34z";
  }
  return "<svg xmlns='http://www.w3.org/2000/svg'><path fill='black' d='" + d + "'/></svg>";
}

// Imports the drawing with narrow shapes turned into satin columns, once
// per iteration.
void import_narrowed(benchmark::State& state, const std::string& text) {
  io::SvgImportOptions options;
  options.narrow_to_satin = true;
  options.max_satin_width_mm = 5.0f;
  for (auto _ : state) {
    objects::ObjectList list;
    benchmark::DoNotOptimize(io::import_svg(text, list, io::SvgCenterOn{}, options));
  }
}

void BM_ImportDashesNarrowed(benchmark::State& state) {
  import_narrowed(state, dashes(state.range(0)));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportDashesNarrowed)->RangeMultiplier(2)->Range(625, 5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 43 KB drawing of one shape placed 1,000 times by <use> (ten times on
// each of 100 spots), imported with narrow shapes turned into satin columns;
// and, for comparison, its objects imported plain and each analysed for
// satin columns on its own, as the import once did.
std::string uses_drawing() {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/hostile/svg_1000_paths_narrow_to_satin_slow.svg",
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void BM_ImportUsesEachAnalysedAlone(benchmark::State& state) {
  const std::string text = uses_drawing();
  for (auto _ : state) {
    objects::ObjectList list;
    benchmark::DoNotOptimize(io::import_svg(text, list, io::SvgCenterOn{}, {}));
    for (const objects::DesignObject& o : list.objects) benchmark::DoNotOptimize(satin_convert::analyze(o, 5.0f));
  }
}
BENCHMARK(BM_ImportUsesEachAnalysedAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportUsesNarrowed(benchmark::State& state) { import_narrowed(state, uses_drawing()); }
BENCHMARK(BM_ImportUsesNarrowed)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
