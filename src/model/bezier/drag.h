#pragma once
// Functions shared by the canvas drags: the axis lock and millimetre step,
// snapping a dragged point to the x and y of neighbouring points, and the
// point of a path nearest to the pointer.

#include <optional>
#include <span>
#include <vector>

#include "model/objects/path.h"

namespace bezier {

enum class Axis : std::uint8_t { X = 0, Y = 1 };

// The axis lock of the running drag (a resource). `origin` is where the
// dragged point was when the drag began; without it nothing is constrained.
struct AxisConstraint {
  std::optional<objects::Vec2> origin;
  std::optional<float> step;  // rounding step of the drag offset (mm)
  std::optional<objects::Vec2> snap_x;  // the point whose x was taken
  std::optional<objects::Vec2> snap_y;  // the point whose y was taken
  std::optional<Axis> axis;
  bool operator==(const AxisConstraint&) const = default;
};

// The pointer position after the axis lock and the step (halves round away
// from the origin).
objects::Vec2 apply_axis_constraint(const AxisConstraint& c, objects::Vec2 p);

struct AlignedSnap {
  objects::Vec2 position;
  std::optional<objects::Vec2> snap_x;
  std::optional<objects::Vec2> snap_y;
};

// Takes the x of the candidate nearest in x and the y of the one nearest in
// y, each within the tolerance (inclusive); ties keep the earlier candidate.
AlignedSnap snap_to_aligned_nodes(objects::Vec2 p, std::span<const objects::Vec2> candidates, float tolerance);

struct PathHit {
  std::size_t subpath = 0;
  std::size_t segment = 0;
  float t = 0.0f;
  bool operator==(const PathHit&) const = default;
};

// The sampled path point nearest to p strictly within the radius (63 inner
// samples a segment, t = i/64); earlier samples win ties.
std::optional<PathHit> nearest_point_on_path(std::span<const objects::Subpath> subpaths, objects::Vec2 p,
                                             float radius);

// The cubic's point at t.
objects::Vec2 cubic_point(const objects::CubicSegment& s, float t);

}  // namespace bezier
