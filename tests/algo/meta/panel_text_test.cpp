/*
 * Checks the header texts of the panel and the angle across a path, which comes from the path
 * direction at a node or meta node.
 */
#include "algo/meta/panel_text.h"

#include <gtest/gtest.h>

#include "support/model_fixtures.h"

namespace {

TEST(MetaPanelText, Headers) {
  objects::MetaNode m;
  m.seg_idx = 1;
  m.seg_arc_t = 0.375f;
  EXPECT_EQ(meta::meta_node_header(m), "Seg 2  37.5%");
  m.seg_idx = 0;
  // A fraction of 1 stays on its own segment as 100.0% and does not roll over to the next one.
  m.seg_arc_t = 1.0f;
  EXPECT_EQ(meta::meta_node_header(m), "Seg 1  100.0%");
  EXPECT_EQ(meta::anchor_header(2, 5), "Anchor 3 / 5");
}

TEST(MetaPanelText, PathNormalAngle) {
  struct Case {
    const char* what;
    objects::Vec2 a, b;
    float want;
  };
  // The normal is the direction plus 90 degrees; right to left gives 270, reported as -90.
  const Case cases[] = {
      {"left to right", {0, 0}, {10, 0}, 90.0f},
      {"right to left", {10, 0}, {0, 0}, -90.0f},
      {"upwards (+y)", {0, 0}, {0, 10}, 180.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto sp = model_ops_test::poly({c.a, c.b}, false);
    EXPECT_NEAR(meta::node_normal_angle(sp, 0), c.want, 0.01f);
    EXPECT_NEAR(meta::node_normal_angle(sp, 1), c.want, 0.01f);  // the last node: the total length
    objects::MetaNode m;
    m.seg_arc_t = 0.5f;
    EXPECT_NEAR(meta::meta_node_normal_angle(sp, m), c.want, 0.01f);
  }
  // Without segments there is no direction to turn, so 90 is the fallback.
  EXPECT_EQ(meta::node_normal_angle(objects::Subpath{}, 0), 90.0f);
}

}  // namespace
