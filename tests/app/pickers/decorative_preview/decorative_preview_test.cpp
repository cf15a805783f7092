/*
 * Checks the polylines that swatch_lines builds from a pattern's nodes for a 100-point swatch,
 * comparing line count, point counts and coordinates in order.
 */
#include "app/pickers/decorative_preview/decorative_preview.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using objects::PatternNode;
using objects::Vec2;

TEST(DecoSwatch, ChainedFigureFillsTheSwatchCentred) {
  struct Case {
    const char* what;
    std::vector<PatternNode> nodes;
    // Expected polylines in swatch points, with y flipped: at 84 / 30 = 2.8 points per mm, pattern
    // y 0 lands on 92 and y 10 on 92 - 28 = 64, where the next repeat starts, so that point is
    // listed once.
    std::vector<std::vector<Vec2>> lines;
  } const cases[] = {
      // Three repeats 30 mm tall fill 84 of 100 points, centred.
      {"straight line", {{Vec2{0, 0}}, {Vec2{0, 10}}},
       {{Vec2{50, 92}, Vec2{50, 64}, Vec2{50, 36}, Vec2{50, 8}}}},
      // The move into a jump node is not stroked, in every repeat.
      {"jump",
       {{Vec2{0, 0}}, {Vec2{0, 5}, std::nullopt, std::nullopt, true}, {Vec2{0, 10}}},
       {{Vec2{50, 78}, Vec2{50, 64}}, {Vec2{50, 50}, Vec2{50, 36}}, {Vec2{50, 22}, Vec2{50, 8}}}},
      {"one node", {{Vec2{0, 0}}}, {}},
  };
  for (const auto& c : cases) {
    const auto lines = decorative_preview::swatch_lines(c.nodes, 100.0f);
    // Fatal, as the loops below index c.lines by the result's sizes; a mismatch also skips the
    // remaining cases.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].size(), c.lines[i].size()) << c.what << " line " << i;
      for (std::size_t j = 0; j < lines[i].size(); ++j) {
        EXPECT_NEAR(lines[i][j].x, c.lines[i][j].x, 1e-3f) << c.what << " line " << i << " point " << j;
        EXPECT_NEAR(lines[i][j].y, c.lines[i][j].y, 1e-3f) << c.what << " line " << i << " point " << j;
      }
    }
  }
}

}  // namespace
