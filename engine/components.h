#pragma once
// Components used across the program: a 2D transform with depth and the
// visibility switch. There is no parent/child hierarchy, so an entity's
// transform is also its global placement.

#include "engine/math.h"

namespace engine {

// Translation in world units (z orders drawing: larger z is drawn on top),
// rotation in radians about the z axis, and scale per axis.
struct Transform {
  Vec3 translation{};
  float rotation = 0.0f;
  Vec3 scale{1.0f, 1.0f, 1.0f};

  static constexpr Transform from_xyz(float x, float y, float z) {
    return Transform{Vec3{x, y, z}, 0.0f, Vec3{1.0f, 1.0f, 1.0f}};
  }
  friend constexpr bool operator==(const Transform&, const Transform&) = default;

  // Maps a point from the entity's local space into world space (scale,
  // then rotation about z, then translation).
  Vec3 transform_point(Vec3 local) const;
};

// Whether an entity is drawn. Without a hierarchy, Inherited behaves as
// Visible.
enum class Visibility : unsigned char { Inherited, Visible, Hidden };

inline bool is_visible(Visibility v) { return v != Visibility::Hidden; }

}  // namespace engine
