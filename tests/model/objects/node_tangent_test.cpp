#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "model/objects/path_ops.h"

namespace objects {
namespace {

struct Case {
  const char* name;
  Vec2 p;
  std::optional<Vec2> prev, next;
  Vec2 expected;
};

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
const float kHalfRoot2 = std::sqrt(0.5f);

const Case kCases[] = {
    {"no neighbours", {3, 4}, std::nullopt, std::nullopt, {1, 0}},
    {"only prev", {3, 0}, Vec2{0, 0}, std::nullopt, {1, 0}},
    {"only prev, diagonal", {1, 1}, Vec2{0, 0}, std::nullopt, {kHalfRoot2, kHalfRoot2}},
    {"only prev on the node", {2, 2}, Vec2{2, 2}, std::nullopt, {1, 0}},
    {"only next", {0, 0}, std::nullopt, Vec2{0, -5}, {0, -1}},
    {"only next on the node", {0, 0}, std::nullopt, Vec2{0, 0}, {1, 0}},
    {"only next not a number", {0, 0}, std::nullopt, Vec2{kNan, 1}, {1, 0}},
    // Neighbours in line through p: the direction towards next.
    {"straight line", {1, 0}, Vec2{0, 0}, Vec2{3, 0}, {1, 0}},
    {"straight line backwards", {1, 0}, Vec2{3, 0}, Vec2{0, 0}, {-1, 0}},
    // A right-angle corner: the tangent is across the bisector.
    {"right angle", {0, 0}, Vec2{-1, 0}, Vec2{0, 1}, {-kHalfRoot2, -kHalfRoot2}},
    // A symmetric peak: the bisector points down, the tangent is horizontal.
    {"peak", {0, 1}, Vec2{-1, 0}, Vec2{1, 0}, {1, 0}},
    // A neighbour on the node falls back to (-1, 0) / (1, 0).
    {"prev on the node", {0, 0}, Vec2{0, 0}, Vec2{0, 1}, {-kHalfRoot2, -kHalfRoot2}},
    {"both on the node", {0, 0}, Vec2{0, 0}, Vec2{0, 0}, {1, 0}},
};

TEST(NodeTangent, Cases) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Vec2 t = node_tangent(c.p, c.prev, c.next);
    EXPECT_NEAR(t.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(t.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(length(t), 1.0f, 1e-6f);
  }
}

}  // namespace
}  // namespace objects
