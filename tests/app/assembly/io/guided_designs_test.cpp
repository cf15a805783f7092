// The guided fills of designs found by fuzzing (scribbled, closed and
// spiral guides, two rings, a rectangle 1.6 m across), opened as the editor
// opens them and measured as the guided fill tables measure a fill: no
// needle off the region, no row crossing a row, the region covered, no bare
// patch, no travel lying on sewn rows away from the outline, and the first
// and last stitches by the start and end points (an end point outside the
// shape: on the outline nearest it).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "algo/shape/regenerate.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/rings.h"
#include "algo/stitches/regen.h"
#include "app/document/io/design_files.h"
#include "engine/app.h"
#include "model/objects/object_list.h"
#include "support/guided_measure.h"
#include "support/travel_measure.h"

namespace guided_designs {

namespace fs = std::filesystem;
using namespace fill_test;
using Rings = std::vector<std::vector<Vec2>>;

struct Case {
  const char* file;
  float covered = 0.97f;       // share of the region within 0.3 mm of thread
  float largest_bare = 1.0f;   // mm²
  float raster = 0.1f;         // of the coverage measure, mm
};

// The distance from p to the nearest point of the rings' edges.
float to_outline(const Rings& rings, Vec2 p) {
  float best = std::numeric_limits<float>::infinity();
  for (const auto& r : rings)
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Vec2 a = r[i], b = r[(i + 1) % r.size()];
      const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
      const float t = l2 > 0.0f ? std::fmax(0.0f, std::fmin(1.0f, ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2)) : 0.0f;
      best = std::fmin(best, dist(p, Vec2{a.x + t * dx, a.y + t * dy}));
    }
  return best;
}

// A design's first object, a guided fill, filled as the editor's stitching
// fills it.
struct Filled {
  Rings rings;
  objects::FillRule rule = objects::FillRule::NonZero;
  float spacing = 0.0f;
  std::optional<Vec2> start, end;
  std::vector<Stitch> st;
};

void fill_design(const char* file, Filled& f) {
  engine::App app;
  io::insert_design_resources(app.world());
  ASSERT_TRUE(io::open_design(app.world(), fs::path(TOLVANE_SOURCE_DIR) / "tests/fixtures/hostile" / file).ok())
      << file;
  auto& list = *app.world().res_mut<objects::ObjectList>();
  shape::regenerate_dirty_shapes(list);
  stitches::ArcTableCache cache;
  const stitches::GuidePolylines guides = stitches::sample_guide_polylines(list, cache);
  const objects::DesignObject& o = list.objects[0];
  const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
  ASSERT_TRUE(fill && fill->guide_id) << file;
  const auto* parallel = fill->algorithm.get_if<objects::FillAlgorithm::Parallel>();
  ASSERT_TRUE(parallel) << file;
  // The region and guide the editor's stitching hands the fill.
  f.rule = fill->fill_rule;
  f.spacing = parallel->spacing_mm;
  f.start = o.start_point;
  f.end = o.end_point;
  f.rings = stitches::fill::region_rings(
      stitches::fill::without_doubled_spikes(stitches::flatten_subpaths(o.subpaths)), fill->fill_rule);
  const std::optional<float> inset = fill->use_inset ? std::optional(fill->inset_mm) : std::nullopt;
  f.st = stitches::fill::fill_region(f.rings, fill->algorithm, inset, o.fill_center, &guides.at(*fill->guide_id),
                                     o.random_seed, fill->fill_rule, {o.start_point, o.end_point});
  ASSERT_FALSE(f.st.empty()) << file;
}

void expect_sewn_well(const Case& c) {
  Filled f;
  ASSERT_NO_FATAL_FAILURE(fill_design(c.file, f));
  const Rings& rings = f.rings;
  const auto& st = f.st;

  const Measured m = measure_fill(rings, f.rule, st, c.raster);
  EXPECT_EQ(m.outside, 0u) << c.file;
  EXPECT_EQ(m.crossings, 0u) << c.file;
  EXPECT_GE(m.covered, c.covered) << c.file;
  EXPECT_LE(m.largest_bare, c.largest_bare) << c.file;
  const TravelMeasure t = measure_travel(rings, f.rule, st, f.spacing, 0.0f);
  EXPECT_EQ(t.exposed_mm, 0.0f) << c.file << ": near " << t.worst.x << ", " << t.worst.y;

  const auto index = stitches::edges::EdgeIndex::from_rings(rings, f.rule);
  // A point inside: the first (last) stitch within 3 mm of the row end
  // nearest it, which lies on the outline; a point outside: on the outline
  // nearest it.
  auto near_point = [&](Vec2 p, Vec2 stitch, const char* which) {
    const float reach = to_outline(rings, p) + (index.contains(p) ? 3.0f : 0.5f);
    EXPECT_LE(dist(p, stitch), reach) << c.file << ": the " << which << " stitch";
  };
  if (f.start) near_point(*f.start, pos(st.front()), "first");
  if (f.end) near_point(*f.end, pos(st.back()), "last");
}

// Under a guide scribbled over itself the rows close into nests of rings
// here and there; the needle, done with one nest or row, entered the next
// nest's first ring by one straight sewn link millimetres long, across rows
// sewn before and rows still to come. Over the 1.6 m rectangle, row 0 under
// the scribbled part of its guide breaks into many short pieces and loops,
// and the short sewn steps between them lay under rows still to come. No
// row of these designs crosses a row.
TEST(GuidedDesigns, FuzzedGuidedDesignsSewNoRowAcrossARow) {
  for (const char* file : {"design_guided_scribbled_guide_13s.tlvds", "design_guided_two_rings_8s.tlvds",
                           "design_guided_spiral_guide_3s.tlvds", "design_guided_closed_guide_end_point_hang.tlvds",
                           "design_guided_huge_rect_623_node_guide_hang.tlvds"}) {
    Filled f;
    ASSERT_NO_FATAL_FAILURE(fill_design(file, f));
    EXPECT_EQ(sewn_over_sewn(f.st, 1, 0.2f, false).count, 0u) << file;
  }
}

// Under the three-turn spiral guide the level line through the tip by the
// guide's inner end is sewn whole: no travel leaves the tip over sewn rows.
// Round the closed guide, rows parted only at the guide's seam inside the
// shape are sewn whole: no travel leaves or reaches the seam over sewn rows.
// In the two rings, the many nests left by the scribbled guide are sewn in
// passing by the rows beside them, none left by travel from inside.
TEST(GuidedDesigns, SpiralClosedGuideAndTwoRingsDesignsSewWithinTheBounds) {
  for (const char* file : {"design_guided_spiral_guide_3s.tlvds", "design_guided_closed_guide_end_point_hang.tlvds",
                           "design_guided_two_rings_8s.tlvds"})
    expect_sewn_well({file});
}

// Under the scribbled guide the rows, 0.14 mm apart, end inside the shape
// at sharp tips where the guide folds and crosses itself, the rows' tips
// stacked in narrow wedges; travel leaving such a tip back beside the row
// just sewn lies on no sewn row past the needle hole.
TEST(GuidedDesigns, ScribbledGuideDesignSewsWithinTheBounds) {
  expect_sewn_well({"design_guided_scribbled_guide_13s.tlvds"});
}

// Over the 1.6 m rectangle, rows 2.4 mm apart end inside the shape at
// tips where rows of the scribbled guide meet, some sewn through a needle
// hole that an earlier row's tip was sewn through; travel leaving them lies
// on no sewn row past the needle hole. Rows that far apart leave lanes
// between them bare by design: only where the rows run is measured.
TEST(GuidedDesigns, HugeRectangleDesignSewsWithinTheBounds) {
  expect_sewn_well(
      {"design_guided_huge_rect_623_node_guide_hang.tlvds", 0.0f, std::numeric_limits<float>::infinity(), 1.0f});
}

}  // namespace guided_designs
