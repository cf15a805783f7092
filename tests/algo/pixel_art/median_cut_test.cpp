#include "algo/pixel_art/median_cut.h"

#include <gtest/gtest.h>

#include <vector>

namespace pixel_art {
namespace {

struct MedianCutCase {
  const char* name;
  std::vector<Rgb> colours;
  std::size_t n;
  std::vector<Rgb> expected;
};

TEST(MedianCutPalette, Table) {
  const MedianCutCase cases[] = {
      {"two clusters on red give their means", {{0, 0, 0}, {10, 0, 0}, {200, 0, 0}, {210, 0, 0}}, 2, {{5, 0, 0}, {205, 0, 0}}},
      {"n covering the list returns it unchanged, repeats kept", {{9, 9, 9}, {1, 2, 3}, {9, 9, 9}}, 3, {{9, 9, 9}, {1, 2, 3}, {9, 9, 9}}},
      {"an empty list gives an empty palette", {}, 4, {}},
      {"one colour asked: the truncated mean of all", {{1, 0, 0}, {2, 0, 0}}, 1, {{1, 0, 0}}},
      {"the widest channel is split, green here", {{0, 0, 0}, {5, 100, 0}, {0, 200, 0}, {5, 0, 0}}, 2, {{2, 0, 0}, {2, 150, 0}}},
      {"equal ranges split red before green", {{0, 50, 0}, {50, 0, 0}, {0, 0, 0}, {50, 50, 0}}, 2, {{0, 25, 0}, {50, 25, 0}}},
      {"identical colours stop the splitting early", {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}, 2, {{7, 7, 7}, {7, 7, 7}}},
      // Three boxes: the first split gives [low, high]; the low box is wider,
      // so the high box (the last) moves into its place and the low halves
      // follow it.
      {"a split box is replaced by the last box and its halves appended",
       {{0, 0, 0}, {100, 0, 0}, {240, 0, 0}, {250, 0, 0}},
       3,
       {{245, 0, 0}, {0, 0, 0}, {100, 0, 0}}},
      // (10, 0, 5) and (10, 0, 1) tie on red; kept in order, the 5 lands in
      // the lower half.
      {"the sort keeps the order of equal values",
       {{10, 0, 5}, {10, 0, 1}, {0, 0, 0}, {20, 0, 0}},
       2,
       {{5, 0, 2}, {15, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(median_cut_palette(c.colours, c.n), c.expected);
  }
}

TEST(MedianCutPalette, TheInputIsLeftAsItWas) {
  const std::vector<Rgb> colours{{200, 0, 0}, {0, 0, 0}, {100, 0, 0}};
  const auto copy = colours;
  (void)median_cut_palette(colours, 2);
  EXPECT_EQ(colours, copy);
}

}  // namespace
}  // namespace pixel_art
