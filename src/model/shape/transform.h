#pragma once
// Scaling and rotating a parametric shape together with its object, so that
// the outline rebuilt from the shape matches the transformed path.

#include <optional>

#include "model/shape/shape_def.h"

namespace shape {

// The shape scaled by (sx, sy) about `anchor`: the parameters follow the
// factors and the centre moves like a point. Nothing when the shape cannot
// follow: a negative factor (a mirror), or unequal factors on a shape that
// cannot stretch that way (a turned rectangle, ellipse or heart; any star or
// polygon); the object then keeps its path as a plain path.
std::optional<ShapeDef> scaled_shape(const ShapeDef& s, objects::Vec2 anchor, float sx, float sy);

// The shape turned by `radians` about `centre`.
ShapeDef rotated_shape(const ShapeDef& s, objects::Vec2 centre, float radians);

}  // namespace shape
