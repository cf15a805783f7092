// The underlay of fills imported from clip art, whose shapes come in pieces
// a little apart (two squares 1.95 and 2.58 mm apart, an icon's panes 3 mm
// apart, a flag's bands 1.67 mm apart at 20 mm): every underlay stitch (its
// runs, the links between them and the travel to the fill's rows) stays
// within 0.3 mm of its region, sampled along the stitch, so no link sews
// across the gap between two pieces, and the underlay jumps no more often
// than it moves between pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/edge_index.h"
#include "files/io/svg_import.h"
#include "model/objects/bounds.h"
#include "support/shape_measure.h"

namespace {

using objects::StitchStyle;
using objects::Vec2;
using stitches::RunKind;

std::string fill_fixture(const std::string& name) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/fills/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

// The drawing imported with default options, its larger side scaled to
// `size_mm`, every object stitched.
objects::ObjectList import_at(const std::string& text, float size_mm) {
  objects::ObjectList probe;
  EXPECT_TRUE(io::import_svg(text, probe, io::SvgTransform{}, {}));
  objects::Bounds box{1e30f, 1e30f, -1e30f, -1e30f};
  for (const auto& o : probe.objects)
    for (const auto& sp : o.subpaths)
      for (const auto& seg : sp.segments) objects::extend_by_segment(seg, box);
  const float side = std::fmax(box.max_x - box.min_x, box.max_y - box.min_y);
  const float scale = side > 0.0f ? size_mm / side : 1.0f;
  objects::ObjectList list;
  const auto r = io::import_svg(text, list, io::SvgTransform{{0.0f, 0.0f}, {scale, scale}, 0.0f, {}}, {});
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  stitches::ArcTableCache cache;
  for (auto& o : list.objects) stitches::generate_object_stitches(o, cache, {});
  return list;
}

struct UnderlayMeasure {
  float worst_outside = 0.0f;  // mm, the farthest an underlay stitch strays
  std::size_t underlay_runs = 0;
  std::size_t jumps = 0;  // jumps between the first underlay stitch and the fill's first
};

// The underlay is everything the object sews before its first fill row: its
// runs, the travel between them and the travel on to the rows, and the
// stitch that reaches the first row.
UnderlayMeasure measure_underlay(const objects::DesignObject& o) {
  const auto* fill = o.stitch_style.get_if<StitchStyle::Fill>();
  UnderlayMeasure m;
  if (!fill) return m;
  const auto shape = stitches::edges::EdgeIndex::from_rings(stitches::flatten_subpaths(o.subpaths), fill->fill_rule);
  std::vector<stitches::Stitch> st;
  for (const stitches::Run& r : o.runs) {
    if (r.kind == RunKind::ContourUnderlay || r.kind == RunKind::TatamiUnderlay) ++m.underlay_runs;
  }
  const std::vector<stitches::Stitch> all = stitches::runs_to_stitches(o.runs);
  std::size_t fill_first = 0;
  for (const stitches::Run& r : o.runs) {
    if (r.kind == RunKind::Fill) break;
    fill_first += r.points.size();
  }
  for (std::size_t i = 1; i <= fill_first && i < all.size(); ++i) {
    if (all[i].jump) {
      ++m.jumps;
      continue;
    }
    const Vec2 a{all[i - 1].x, all[i - 1].y}, b{all[i].x, all[i].y};
    m.worst_outside = std::fmax(m.worst_outside, shape_test::outside_by(shape, a, b));
  }
  return m;
}

struct Case {
  const char* file;
  float size_mm;
  // The most separate pieces of one object: the underlay jumps once into
  // each piece after the first, and at most once more to where the rows
  // begin.
  std::size_t pieces;
};

TEST(SvgFillUnderlay, NoUnderlayStitchStraysAcrossAGap) {
  const Case cases[] = {
      {"two_squares_gap_1.95mm.svg", 80.0f, 2},
      {"two_squares_gap_2.58mm.svg", 80.0f, 2},
      {"panes_3mm_gap.svg", 80.0f, 3},
      {"flag_bands.svg", 20.0f, 3},
      // One piece round a round hole: the underlay's links there go round
      // the hole inside the shape, never across it.
      {"slow_underlay_links_b.svg", 80.0f, 1},
  };
  for (const Case& c : cases) {
    const objects::ObjectList list = import_at(fill_fixture(c.file), c.size_mm);
    std::size_t fills = 0;
    for (const auto& o : list.objects) {
      const UnderlayMeasure m = measure_underlay(o);
      if (m.underlay_runs == 0) continue;
      ++fills;
      EXPECT_LE(m.worst_outside, 0.3f) << c.file << " object " << o.id;
      EXPECT_LE(m.jumps, c.pieces) << c.file << " object " << o.id;
    }
    EXPECT_GT(fills, 0u) << c.file;
  }
}

}  // namespace
