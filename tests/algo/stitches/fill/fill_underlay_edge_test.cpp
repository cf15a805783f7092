// Fill underlay edge cases: the contour underlay's remainder carried along
// the ring, and the angle of the tatami underlay as the fill entry forms it.

#include <gtest/gtest.h>

#include "support/fill_helpers.h"
#include "model/objects/object.h"
#include "algo/stitches/fill/entry.h"
#include "algo/stitches/fill/underlay.h"

namespace {

using namespace fill_test;
using objects::FillAlgorithm;
using objects::FillRule;
using stitches::RunKind;
using Rings = std::vector<std::vector<Vec2>>;

// Stitches fall every 2.5 mm along the ring, the remainder of each edge
// carried into the next; a length that reaches 2.5 exactly sews a stitch.
TEST(ContourUnderlayEdge, RemainderIsCarriedAcrossCorners) {
  struct Case {
    const char* what;
    std::vector<Vec2> ring;
    std::vector<Vec2> want;
  };
  const Case cases[] = {
      {"3 x 1 rectangle", rect_ring(0, 0, 3, 1), {{0, 0}, {2.5f, 0}, {2, 1}, {0, 0.5f}, {0, 0}}},
      {"lengths on the step",
       rect_ring(0, 0, 5, 2.5f),
       {{0, 0}, {2.5f, 0}, {5, 0}, {5, 2.5f}, {2.5f, 2.5f}, {0, 2.5f}, {0, 0}, {0, 0}}},
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, {{0, 0}, {2.5f, 0}, {3.2f, 0.6f}, {1.2f, 2.1f}, {0, 2}, {0, 0}}},
      {"ring shorter than one step", rect_ring(0, 0, 0.5f, 0.5f), {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    const auto runs = stitches::fill::contour_underlay({c.ring}, 0.0f, objects::FillRule::EvenOdd);
    ASSERT_EQ(runs.size(), 1u) << c.what;
    const auto& p = runs[0].points;
    ASSERT_EQ(p.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < p.size(); ++i) {
      EXPECT_NEAR(p[i].x, c.want[i].x, 1e-5f) << c.what << " point " << i;
      EXPECT_NEAR(p[i].y, c.want[i].y, 1e-5f) << c.what << " point " << i;
    }
  }
}

// The tatami underlay runs at its own angle plus the fill's angle for the
// Parallel and Satin algorithms, and at its own angle alone for the others
// (a Meander's angle included).
TEST(TatamiUnderlayEdge, AngleAddsTheFillAngleOnlyForStraightRows) {
  FillAlgorithm::Parallel parallel;
  parallel.angle_deg = 30.0f;
  FillAlgorithm::Satin satin;
  satin.angle_deg = 20.0f;
  FillAlgorithm::Meander meander;
  meander.angle_deg = 30.0f;
  struct Case {
    const char* what;
    FillAlgorithm algorithm;
    float underlay_angle;
    float want_angle;
  };
  const Case cases[] = {
      {"parallel", FillAlgorithm{parallel}, 60.0f, 90.0f},
      {"satin", FillAlgorithm{satin}, 25.0f, 45.0f},
      {"meander", FillAlgorithm{meander}, 60.0f, 60.0f},
      {"circular", FillAlgorithm{FillAlgorithm::Circular{}}, 15.0f, 15.0f},
  };
  const Rings rings{rect_ring(0, 0, 20, 12)};
  for (const Case& c : cases) {
    objects::DesignObject o;
    o.id = 1;
    objects::StitchStyle::Fill f;
    f.algorithm = c.algorithm;
    f.underlay.contour = false;
    f.underlay.tatami = true;
    f.underlay.tatami_spacing_mm = 2.0f;
    f.underlay.tatami_angle_deg = c.underlay_angle;
    f.underlay.inset_mm = 0.5f;
    const auto runs = stitches::fill::fill_object_runs(o, f, rings, {});
    std::vector<stitches::Run> underlay;
    for (const auto& r : runs) {
      if (r.kind == RunKind::TatamiUnderlay) underlay.push_back(r);
    }
    const auto want = stitches::fill::tatami_underlay(rings, 2.0f, c.want_angle, 0.5f, FillRule::EvenOdd);
    ASSERT_FALSE(want.empty()) << c.what;
    EXPECT_EQ(underlay, want) << c.what;
  }
}

}  // namespace
