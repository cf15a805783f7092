#pragma once
// The outline of a parametric shape: one closed path of cubic segments built
// from the shape's kind and parameters, turned by its rotation and moved to
// its centre. Every shape object's first subpath is rebuilt from it.

#include "model/objects/path.h"
#include "model/shape/shape_def.h"

namespace shape {

// The circle constant for quarter arcs drawn as cubics.
inline constexpr float kKappa = 0.5522848f;

// The closed outline of `kind` about `center`, turned by `rotation` radians.
// One node mode and one (empty, Linear) anchor entry per node; no meta
// nodes. Never fails; parameters are used as they stand.
objects::Subpath shape_outline_segments(const ShapeKind& kind, objects::Vec2 center, float rotation);

// The outline of a whole record.
inline objects::Subpath shape_outline(const ShapeDef& s) {
  return shape_outline_segments(s.kind, s.center, s.rotation);
}

}  // namespace shape
