#pragma once
// Plain vector records shared by the engine's components and input records.
// The 2-D vector is the one point type every layer shares.

#include "geom/vec2.h"

namespace engine {

using Vec2 = geom::Vec2;

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend constexpr bool operator==(Vec3, Vec3) = default;
  friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
};

}  // namespace engine
