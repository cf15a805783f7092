/*
 * Checks the conversion of a drawn object into pattern nodes, taken from its subpaths or from its
 * manual points. Every case compares the complete node list. Expected nodes are written as
 * position, in handle, out handle and jump, with trailing fields left at their defaults.
 */
#include "model/decorative/object_nodes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/model_fixtures.h"

namespace object_nodes_test {
namespace {

using objects::PatternNode;
using objects::Vec2;
using Nodes = std::vector<PatternNode>;

objects::Subpath curve_then_line() {
  // A curved segment with both handles off the chord, then a straight one.
  objects::Subpath s;
  // (1, 2) becomes the out handle of the node at (0, 0) and (3, 2) the in handle of the node at
  // (4, 0). The straight segment adds no handles, so (8, 0) has none.
  s.segments = {{Vec2{0, 0}, Vec2{1, 2}, Vec2{3, 2}, Vec2{4, 0}}, model_ops_test::line(Vec2{4, 0}, Vec2{8, 0})};
  return s;
}

TEST(ObjectToPatternNodes, WorkedObjects) {
  struct Case {
    const char* what;
    std::vector<objects::Subpath> subpaths;
    // When present, these replace the subpaths entirely: no node from the path in that case
    // appears in the result.
    std::vector<objects::ManualPoint> manual;
    Nodes expected;
  };
  // The path returns to (0, 0), yet three nodes are expected, not four.
  auto tri = model_ops_test::poly({{0, 0}, {4, 0}, {2, 3}}, true);
  const Case cases[] = {
      {"straight segments give corners", {model_ops_test::poly({{0, 0}, {5, 0}, {5, 5}}, false)}, {},
       {{Vec2{0, 0}}, {Vec2{5, 0}}, {Vec2{5, 5}}}},
      {"handles off the chord are kept, those on it dropped", {curve_then_line()}, {},
       {{Vec2{0, 0}, std::nullopt, Vec2{1, 2}}, {Vec2{4, 0}, Vec2{3, 2}, std::nullopt}, {Vec2{8, 0}}}},
      {"a closed path does not repeat its closing point", {tri}, {},
       {{Vec2{0, 0}}, {Vec2{4, 0}}, {Vec2{2, 3}}}},
      {"a second subpath starts with a jump",
       {model_ops_test::poly({{0, 0}, {1, 0}}, false), model_ops_test::poly({{5, 5}, {6, 5}}, false)},
       {},
       {{Vec2{0, 0}}, {Vec2{1, 0}}, {Vec2{5, 5}, std::nullopt, std::nullopt, true}, {Vec2{6, 5}}}},
      {"manual points win over the subpaths, jumps kept",
       {model_ops_test::poly({{0, 0}, {1, 0}}, false)},
       {{1, 1, false}, {2, 1, true}},
       {{Vec2{1, 1}}, {Vec2{2, 1}, std::nullopt, std::nullopt, true}}},
      {"nothing", {}, {}, {}},
  };
  for (const auto& c : cases) {
    auto o = model_ops_test::object(1, c.subpaths);
    o.manual_points = c.manual;
    EXPECT_EQ(decorative::object_to_pattern_nodes(o), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace object_nodes_test
