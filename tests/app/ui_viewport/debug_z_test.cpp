#include "app/ui_viewport/debug_z.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DepthWindow, RowsAndTheirOrder) {
  const auto rows = ui_viewport::depth_rows({{3, 0.000003f}, {-1, -0.000001f}, {3, 0.5f}},
                                            {{4, 0.5f}, {9, 0.25f}, {2, std::nanf("")}, {7, 0.75f}, {5, 0.5f}});
  // Keys ascend (signed), equal keys keep their order; "→" is U+2192.
  EXPECT_EQ(rows.lines, (std::vector<std::string>{"  key=-1 \xE2\x86\x92 z=-0.000001",
                                                  "  key=3 \xE2\x86\x92 z=0.000003",
                                                  "  key=3 \xE2\x86\x92 z=0.500000"}));
  // z descends, equal z keep their order, a z that is not a number goes last.
  ASSERT_EQ(rows.fills.size(), 5u);
  EXPECT_EQ(rows.fills[0], "  id=7 \xE2\x86\x92 z=0.750000");
  EXPECT_EQ(rows.fills[1], "  id=4 \xE2\x86\x92 z=0.500000");
  EXPECT_EQ(rows.fills[2], "  id=5 \xE2\x86\x92 z=0.500000");
  EXPECT_EQ(rows.fills[3], "  id=9 \xE2\x86\x92 z=0.250000");
  EXPECT_EQ(rows.fills[4].substr(0, 7), "  id=2 ");

  const auto none = ui_viewport::depth_rows({}, {});
  EXPECT_TRUE(none.lines.empty());
  EXPECT_TRUE(none.fills.empty());
}

TEST(DepthWindow, EnvironmentSwitch) {
  EXPECT_TRUE(ui_viewport::depth_debug_requested("1"));
  for (const char* v : {static_cast<const char*>(nullptr), "", "0", "yes", "11"})
    EXPECT_FALSE(ui_viewport::depth_debug_requested(v)) << (v ? v : "null");
}

}  // namespace
