// Guided fills from designs that once froze the editor for seconds or did
// not end: a ring under a scribbled guide at fine rows, two rings at fine
// rows, a spiral guide, a closed guide with an end point, and a rectangle
// 1.6 m across under a 623-node guide. Each design is opened as the editor
// opens it; for every guided fill object the time of its rows alone
// (guided_rows, on the outline and guide the stitch driver hands the fill)
// and of the whole object's regeneration through the stitch driver are
// reported, the slowest object's in each, with its stitches and whether it
// was capped. A hoop-sized design's fill should take well under a second,
// and the huge rectangle (128,000 stitches) within about a second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "algo/shape/regenerate.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/rings.h"
#include "algo/stitches/regen.h"
#include "files/io/design.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"

namespace {

std::optional<objects::ObjectList> load_guided(const char* name) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/hostile/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = io::parse_save_file(text.str());
  if (!parsed) return std::nullopt;
  objects::ObjectList list;
  list.apply_design(io::rebuild_objects(std::move(parsed.value())).design);
  shape::regenerate_dirty_shapes(list);
  return list;
}

template <class F>
double seconds_of(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The settings the fill entry hands a guided fill of this style.
stitches::fill::guided::GuidedSettings guided_settings(const objects::FillAlgorithm::Parallel& p,
                                                       objects::FillRule rule) {
  stitches::fill::guided::GuidedSettings g;
  g.spacing_mm = p.spacing_mm;
  g.stitch_mm = p.stitch_mm;
  g.min_stitch_mm = p.min_stitch_mm;
  g.max_stitch_mm = p.max_stitch_mm;
  g.stagger_fraction = p.stagger_fraction;
  g.stagger_repeats = p.stagger_repeats;
  g.max_link_mm = p.max_link_mm;
  g.fill_rule = rule;
  return g;
}

void BM_GuidedFixture(benchmark::State& state, const char* name) {
  const auto design = load_guided(name);
  if (!design) {
    state.SkipWithError("the design did not load");
    return;
  }
  stitches::ArcTableCache cache;
  const stitches::GuidePolylines guides = stitches::sample_guide_polylines(*design, cache);
  double rows_s = 0.0, fill_s = 0.0, stitch_count = 0.0, capped = 0.0, objects = 0.0;
  for (auto _ : state) {
    rows_s = fill_s = stitch_count = capped = objects = 0.0;
    for (const objects::DesignObject& o : design->objects) {
      const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
      if (!fill || !fill->guide_id) continue;
      const auto* p = fill->algorithm.get_if<objects::FillAlgorithm::Parallel>();
      const auto guide = guides.find(*fill->guide_id);
      if (!p || guide == guides.end()) continue;
      ++objects;
      // The rows alone, on the outline as the driver prepares it.
      const auto rings = stitches::fill::sewable_rings(
          stitches::fill::without_doubled_spikes(stitches::flatten_subpaths(o.subpaths)), fill->fill_rule);
      std::size_t row_points = 0;
      const double r = seconds_of([&] {
        const auto rows = stitches::fill::guided::guided_rows(rings, guide->second, guided_settings(*p, fill->fill_rule));
        for (const auto& row : rows) row_points += row.points.size();
      });
      benchmark::DoNotOptimize(row_points);
      // The whole object through the stitch driver.
      objects::DesignObject copy = o;
      stitches::GenerationReport report;
      const double f = seconds_of([&] { report = stitches::generate_object_stitches(copy, cache, guides); });
      if (f > fill_s) {
        fill_s = f;
        stitch_count = static_cast<double>(copy.stitches.size());
        capped = report.capped ? 1.0 : 0.0;
      }
      rows_s = std::max(rows_s, r);
    }
  }
  if (objects == 0.0) state.SkipWithError("the design holds no guided fill");
  state.counters["rows_s"] = rows_s;
  state.counters["fill_s"] = fill_s;
  state.counters["stitches"] = stitch_count;
  state.counters["capped"] = capped;
}

#define GUIDED_FIXTURE(label, file) \
  BENCHMARK_CAPTURE(BM_GuidedFixture, label, file)->Unit(benchmark::kMillisecond)->Iterations(1)
GUIDED_FIXTURE(scribbled_guide, "design_guided_scribbled_guide_13s.tlvds");
GUIDED_FIXTURE(two_rings, "design_guided_two_rings_8s.tlvds");
GUIDED_FIXTURE(spiral_guide, "design_guided_spiral_guide_3s.tlvds");
GUIDED_FIXTURE(closed_guide_end_point, "design_guided_closed_guide_end_point_hang.tlvds");
GUIDED_FIXTURE(huge_rectangle, "design_guided_huge_rect_623_node_guide_hang.tlvds");
#undef GUIDED_FIXTURE

}  // namespace
