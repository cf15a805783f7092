/*
 * Checks how a satin column is measured against its shape and which measurements are accepted. The
 * first test edits a passing report by hand, so the limits are tried without geometry; the others
 * measure real rails on a rasterized shape.
 */
#include "algo/satin_convert/quality.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "algo/satin_convert/rails.h"

namespace satin_convert {
namespace {

// A baseline within the limits, so a case that changes one value fails because of that value
// alone.
QualityReport good() {
  QualityReport r;
  r.max_width = 4.0f;
  r.longest_rung = 4.0f;
  r.max_pileup = 2;
  r.coverage = 1.0f;
  return r;
}

TEST(QualityPassRule, EachLimit) {
  struct Case {
    const char* what;
    void (*change)(QualityReport&);
    // The area sets how strict coverage is: 0.9 passes for area 1 but fails for area 100.
    float area;
    bool pass;
  };
  // With a width of 4 the longest rung may reach 1.6 * 4 + 0.3 = 6.7, that value included, so 6.8
  // fails. A NaN coverage must fail too, although it compares false with any limit.
  const std::vector<Case> cases{
      {"clean", [](QualityReport&) {}, 100.0f, true},
      {"small shape, coverage 0.8", [](QualityReport& r) { r.coverage = 0.8f; }, 1.0f, false},
      {"small shape, coverage 0.9", [](QualityReport& r) { r.coverage = 0.9f; }, 1.0f, true},
      {"large shape, coverage 0.9", [](QualityReport& r) { r.coverage = 0.9f; }, 100.0f, false},
      {"spill", [](QualityReport& r) { r.spill = 0.03f; }, 100.0f, false},
      {"one crossing", [](QualityReport& r) { r.crossings = 1; }, 100.0f, false},
      {"pile-up 41", [](QualityReport& r) { r.max_pileup = 41; }, 100.0f, false},
      {"skew 31", [](QualityReport& r) { r.mean_skew_deg = 31.0f; }, 100.0f, false},
      {"longest exactly 1.6 W + 0.3", [](QualityReport& r) { r.longest_rung = 1.6f * 4.0f + 0.3f; }, 100.0f, true},
      {"longest beyond", [](QualityReport& r) { r.longest_rung = 6.8f; }, 100.0f, false},
      {"NaN coverage", [](QualityReport& r) { r.coverage = std::nanf(""); }, 100.0f, false},
  };
  for (const Case& c : cases) {
    QualityReport r = good();
    c.change(r);
    EXPECT_EQ(report_passes(r, c.area), c.pass) << c.what;
  }
}

TEST(MeasureColumn, StraightStripCoversItsShape) {
  const std::vector<Polygon> polys{{{0, 0}, {40, 0}, {40, 4}, {0, 4}}};
  const DistanceField f = *rasterize_distance(polys);
  SatinColumn col{rails::polyline_to_subpath({{0, 0}, {40, 0}}), rails::polyline_to_subpath({{0, 4}, {40, 4}})};
  const QualityReport r = measure_column(col, f, 160.0f, 4.0f);
  EXPECT_GE(r.coverage, 0.98f);
  EXPECT_LE(r.spill, 0.02f);
  EXPECT_EQ(r.crossings, 0u);
  EXPECT_NEAR(r.longest_rung, 4.0f, 1e-3f);
  // check_column returns nothing for a column that passes and the report for one that fails. The
  // 160 is the strip's area, 40 * 4.
  EXPECT_FALSE(check_column(col, f, 160.0f, 4.0f));
  // Rails that swap sides halfway make the stitches cross.
  SatinColumn crossed{rails::polyline_to_subpath({{0, 0}, {20, 0}, {40, 4}}),
                      rails::polyline_to_subpath({{0, 4}, {20, 4}, {40, 0}})};
  const auto bad = check_column(crossed, f, 160.0f, 4.0f);
  ASSERT_TRUE(bad);
  // Either sign of the swapped rails is enough: a counted crossing or coverage below 0.98.
  EXPECT_GT(bad->crossings + static_cast<std::uint64_t>(bad->coverage < 0.98f), 0u);
}

TEST(MeasureColumn, ASingleStitchRungCoversNothing) {
  const DistanceField f = *rasterize_distance({{{0, 0}, {10, 0}, {10, 4}, {0, 4}}});
  // Both rungs lie at x = 5, so no area is swept between them and coverage is exactly 0.
  SatinColumn col{rails::polyline_to_subpath({{5, 0}, {5, 0}}), rails::polyline_to_subpath({{5, 4}, {5, 4}})};
  const QualityReport r = measure_column(col, f, 40.0f, 4.0f);
  EXPECT_EQ(r.coverage, 0.0f);
  EXPECT_FALSE(report_passes(r, 40.0f));
}

}  // namespace
}  // namespace satin_convert
