#pragma once
// The parametric shape of an object made with the shape tool: a kind with its
// parameters, a centre and a rotation. The object's outline is rebuilt from
// it whenever the parameters change.

#include <cstdint>
#include <variant>

#include "model/objects/path.h"

namespace shape {

namespace kind {
struct Rectangle {
  float w = 0.0f;  // full width, mm
  float h = 0.0f;  // full height, mm
  float corner_radius = 0.0f;
  bool operator==(const Rectangle&) const = default;
};
struct Ellipse {
  float rx = 0.0f;  // semi-axis along local x
  float ry = 0.0f;  // semi-axis along local y
  bool operator==(const Ellipse&) const = default;
};
struct Star {
  std::uint32_t points = 0;  // number of tips
  float inner_r = 0.0f;
  float outer_r = 0.0f;
  bool operator==(const Star&) const = default;
};
struct RegularPolygon {
  std::uint32_t sides = 0;
  float radius = 0.0f;
  bool operator==(const RegularPolygon&) const = default;
};
struct Heart {
  float w = 0.0f;
  float h = 0.0f;
  bool operator==(const Heart&) const = default;
};
}  // namespace kind

// The kinds in their declared (and saved) order.
using ShapeKind =
    std::variant<kind::Rectangle, kind::Ellipse, kind::Star, kind::RegularPolygon, kind::Heart>;

struct ShapeDef {
  ShapeKind kind;
  objects::Vec2 center;
  float rotation = 0.0f;  // radians; positive turns +x toward +y
  bool operator==(const ShapeDef&) const = default;
};

}  // namespace shape
