#pragma once
// Bounding boxes of objects and of the selection.

#include <optional>
#include <utility>

#include "model/objects/path.h"

namespace objects {

struct DesignObject;
struct ObjectList;

// An axis-aligned box in millimetres.
struct Bounds {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  bool operator==(const Bounds&) const = default;
};

// The box of every control point (handles included) of every segment and of
// every manual stitch point: (minimum corner, maximum corner). Nothing when
// the object has no such point.
std::optional<std::pair<Vec2, Vec2>> design_bounds(const DesignObject& object);

// Widens [lo, hi] per axis to the exact extent of the cubic (its extrema,
// not its handles).
void extend_by_segment(const CubicSegment& segment, Bounds& box);

// The exact box of the selected objects' curves and manual stitch points
// (visible or not, any style). Nothing when no selected object has one.
std::optional<Bounds> selection_bounds(const ObjectList& list);

}  // namespace objects
