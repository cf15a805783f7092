/*
 * Maps a local point into world space; z is scaled and shifted but untouched by the rotation.
 */
#include "engine/components.h"

#include <cmath>

namespace engine {

Vec3 Transform::transform_point(Vec3 p) const {
  float x = p.x * scale.x, y = p.y * scale.y, z = p.z * scale.z;
  float c = std::cos(rotation), s = std::sin(rotation);
  return Vec3{c * x - s * y + translation.x, s * x + c * y + translation.y, z + translation.z};
}

}  // namespace engine
