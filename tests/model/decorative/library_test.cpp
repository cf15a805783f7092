/*
 * Checks laying copies of a pattern end to end and shifting one end node so that both ends share
 * the same x. Whole node lists are compared, so handles and jump flags are covered along with
 * positions. The aligning cases also ask ends_aligned() about the result, and the last table pins
 * the tolerance of that check.
 */
#include "model/decorative/library.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using objects::PatternNode;
using objects::Vec2;
using DecoOpt = std::optional<Vec2>;

// Handles are absolute points, so they must shift together with their node.
PatternNode deco_node(float x, float y, DecoOpt h_in = std::nullopt, DecoOpt h_out = std::nullopt,
                      bool jump = false) {
  return {{x, y}, h_in, h_out, jump};
}

TEST(DecoChain, FigureLaidEndToEnd) {
  // Each copy is offset by last node minus first node and leaves out its own first node, which
  // would repeat the previous copy's last. Two nodes laid three times therefore give 2 + 1 + 1 = 4
  // nodes.
  struct Case {
    const char* what;
    std::vector<PatternNode> nodes;
    std::vector<PatternNode> chain;
  } const cases[] = {
      {"rising figure repeats at (4, 10) and (8, 20)",
       {deco_node(0, 0), deco_node(4, 10)},
       {deco_node(0, 0), deco_node(4, 10), deco_node(8, 20), deco_node(12, 30)}},
      {"handles and jumps go with each copy",
       {deco_node(0, 0, std::nullopt, Vec2{1, 1}), deco_node(2, 5, Vec2{2, 4}, std::nullopt, true), deco_node(0, 10)},
       {deco_node(0, 0, std::nullopt, Vec2{1, 1}), deco_node(2, 5, Vec2{2, 4}, std::nullopt, true), deco_node(0, 10),
        deco_node(2, 15, Vec2{2, 14}, std::nullopt, true), deco_node(0, 20),
        deco_node(2, 25, Vec2{2, 24}, std::nullopt, true), deco_node(0, 30)}},
      {"one node stays as it is", {deco_node(3, 3)}, {deco_node(3, 3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(decorative::chain_pattern(c.nodes, 3), c.chain) << c.what;
}

TEST(DecoChain, AligningTheEnds) {
  using Align = void (*)(std::vector<PatternNode>&);
  // Only x changes when aligning: moving the first node from x = 2 to 5 takes its handles from 1
  // and 3 to 4 and 6, while every y stays. Fewer than two nodes are left as they are and do not
  // count as aligned.
  struct Case {
    const char* what;
    Align align;
    std::vector<PatternNode> nodes;
    std::vector<PatternNode> after;
    bool aligned;
  } const cases[] = {
      {"first onto last moves the first node and its handles by 3", &decorative::align_first_to_last,
       {deco_node(2, 0, Vec2{1, -1}, Vec2{3, 1}), deco_node(4, 5), deco_node(5, 10)},
       {deco_node(5, 0, Vec2{4, -1}, Vec2{6, 1}), deco_node(4, 5), deco_node(5, 10)}, true},
      {"last onto first", &decorative::align_last_to_first,
       {deco_node(2, 0), deco_node(5, 10, Vec2{5, 9}, std::nullopt)},
       {deco_node(2, 0), deco_node(2, 10, Vec2{2, 9}, std::nullopt)}, true},
      {"one node is left alone", &decorative::align_first_to_last, {deco_node(2, 0)}, {deco_node(2, 0)}, false},
      {"no nodes", &decorative::align_last_to_first, {}, {}, false},
  };
  for (const auto& c : cases) {
    // The align functions edit in place, so they get a copy of the constant case.
    auto nodes = c.nodes;
    c.align(nodes);
    EXPECT_EQ(nodes, c.after) << c.what;
    EXPECT_EQ(decorative::ends_aligned(nodes), c.aligned) << c.what;
  }
}

TEST(DecoChain, EndsCountAsAlignedBelowTheTolerance) {
  // The first node sits at x = 0, so last_x is the gap itself. The limit is exclusive, as 0.001
  // already fails, and the sign of the gap does not matter.
  struct Case {
    float last_x;
    bool aligned;
  } const cases[] = {{0.0f, true}, {0.0005f, true}, {0.001f, false}, {-0.002f, false}};
  for (const auto& c : cases)
    EXPECT_EQ(decorative::ends_aligned({deco_node(0, 0), deco_node(c.last_x, 10)}), c.aligned) << c.last_x;
}

}  // namespace
