// Fills as they reach the machine: two rings, one with a parallel fill and
// one with a circular fill (stitches 3 mm, no underlay), stitched by the
// engine and written as DST, then read back by the independent record
// decoder. The export splits only moves over 12.1 mm, so a link sewn over
// the rows or a thread run along the outline would show as a sewn move far
// longer than a stitch: none is longer than 4 mm.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "files/io/machine_export.h"
#include "support/dst_decode.h"
#include "support/export_fixtures.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"

namespace {

namespace fs = std::filesystem;

objects::DesignObject fill_ring(std::uint32_t id, objects::Vec2 c, objects::FillAlgorithm algorithm) {
  objects::DesignObject o = objects::new_object(id, "ring");
  objects::StitchStyle::Fill fill;
  fill.algorithm = std::move(algorithm);
  fill.underlay.contour = false;
  fill.underlay.tatami = false;
  o.stitch_style = fill;
  o.subpaths = {fill_test::closed_path(fill_test::circle(c, 30, 240, false)),
                fill_test::closed_path(fill_test::circle(c, 12, 120, true))};
  return o;
}

TEST(FillExport, RingsSewNoMoveLongerThanAStitch) {
  // Rows 0.4 mm apart at 45 degrees: the parallel fill of this ring once
  // sewed an 18 mm link from the outer edge to the hole's edge over its rows.
  objects::style::Parallel parallel;
  parallel.spacing_mm = 0.4f;
  parallel.angle_deg = 45.0f;
  parallel.stitch_mm = 3.0f;
  objects::style::Circular circular;
  circular.spacing_mm = 0.4f;
  circular.stitch_mm = 3.0f;
  std::vector<objects::DesignObject> objects{fill_ring(1, {-40, 0}, parallel), fill_ring(2, {40, 0}, circular)};
  stitches::ArcTableCache cache;
  for (auto& o : objects) {
    stitches::generate_object_stitches(o, cache, {});
    ASSERT_GT(o.stitches.size(), 100u);
  }
  const objects::ObjectList design = export_test::in_sewing_order(std::move(objects));

  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "fill_export";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "rings.dst").string();
  const auto written = io::export_machine_files(path, "rings", design, {}, {});
  ASSERT_TRUE(written) << written.error().message;

  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), 512u);
  const std::vector<dst_test::Rec> recs = dst_test::decode_dst_body(bytes, 512, "dst");
  std::size_t sewn = 0, long_moves = 0;
  double longest = 0.0;
  for (std::size_t i = 1; i < recs.size(); ++i) {
    if (recs[i].kind != 'S') continue;
    ++sewn;
    const double d = std::hypot(recs[i].x - recs[i - 1].x, recs[i].y - recs[i - 1].y) / 10.0;  // mm
    longest = std::max(longest, d);
    long_moves += d > 4.0 ? 1 : 0;
  }
  EXPECT_GT(sewn, 1000u);
  EXPECT_EQ(long_moves, 0u) << "longest sewn move " << longest << " mm";
  fs::remove_all(dir);
}

}  // namespace
