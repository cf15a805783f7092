#include "algo/satin_convert/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algo/satin_convert/records.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace satin_convert {
namespace {

using model_ops_test::poly;

objects::DesignObject fill_object(std::vector<objects::Subpath> subpaths) {
  objects::DesignObject o = model_ops_test::object(1, std::move(subpaths));
  o.stitch_style = objects::StitchStyle{objects::StitchStyle::Fill{}};
  return o;
}

objects::Subpath rect(float x, float y, float w, float h) {
  return poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true);
}

TEST(Analyze, LongRectangleBecomesOneColumnWhoseRungsSpanItsWidth) {
  const Analysis a = analyze(fill_object({rect(0, 0, 40, 4)}), 5.0f);
  ASSERT_TRUE(a.converted()) << static_cast<int>(a.verdict.kind);
  ASSERT_EQ(a.columns->size(), 1u);
  const auto A = rail_nodes((*a.columns)[0].rail_a), B = rail_nodes((*a.columns)[0].rail_b);
  ASSERT_EQ(A.size(), B.size());
  ASSERT_GE(A.size(), 10u);
  for (std::size_t k = 0; k < A.size(); ++k) {
    EXPECT_NEAR(geom::distance(A[k], B[k]), 4.0f, 0.05f) << k;
  }
}

}  // namespace
}  // namespace satin_convert
