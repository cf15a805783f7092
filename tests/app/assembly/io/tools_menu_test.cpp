// The Tools menu as the assembled editor draws it, without a window: its
// entries in order, with a separator exactly between the groups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/assembly/io/menu_bar.h"
#include "app/shell/gui/widgets.h"
#include "support/gui_driver.h"

namespace {

TEST(ToolsMenu, SeparatorsStandBetweenTheGroupsOnly) {
  // Each inner list is one group; a separator stands between two groups.
  const std::vector<std::vector<std::string>> groups = {
      {"Add to font\u2026", "Import glyph\u2026"},
      {"Create decorative stitch\u2026", "Import decorative stitch\u2026"},
      {"Create motif\u2026", "Import motif\u2026"},
      {"Design tatami pattern\u2026", "Design meander pattern\u2026"},
      {"Generate QR code\u2026", "Generate pixel art\u2026"},
      {"Simulate stitch-out\u2026"},
  };
  gui_test::Driver e;
  const auto title = gui::item_rect(io::kMenuBarScope, "Tools");
  ASSERT_TRUE(title);
  e.click(title->centre_x(), title->centre_y());
  e.frame();
  // Entries of one group follow each other at one spacing; an entry after a
  // separator lies lower by the separator's own height and spacing.
  std::optional<gui::Rect> last;
  std::optional<float> plain_gap;
  struct Gap {
    std::string below;
    float gap;
    bool after_separator;
  };
  std::vector<Gap> gaps;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t i = 0; i < groups[g].size(); ++i) {
      const auto at = gui::item_rect(io::kMenuBarScope, groups[g][i]);
      ASSERT_TRUE(at) << groups[g][i];
      if (last) {
        const float gap = at->min_y - last->max_y;
        ASSERT_GT(at->min_y, last->min_y) << groups[g][i] << " is not below the entry before it";
        gaps.push_back({groups[g][i], gap, i == 0});
        if (i != 0) plain_gap = gap;
      }
      last = at;
    }
  }
  ASSERT_TRUE(plain_gap);
  for (const Gap& gap : gaps) {
    if (gap.after_separator)
      EXPECT_GT(gap.gap, *plain_gap + 4.0f) << "no separator above " << gap.below;
    else
      EXPECT_NEAR(gap.gap, *plain_gap, 0.5f) << "a separator above " << gap.below;
  }
}

}  // namespace
