#pragma once
// Picking objects on the canvas: what counts as a hit for each kind of
// object, the object under a point, the selection under a point, and the
// objects a selection rectangle catches.

#include <optional>
#include <span>
#include <vector>

#include "model/objects/path.h"

namespace objects {
struct DesignObject;
struct ObjectList;
}  // namespace objects

namespace bezier {

// Visible, and for a guide: shown on the canvas.
bool is_pickable(const objects::ObjectList& list, const objects::DesignObject& o);

// Even-odd inside test over all subpaths (each flattened and treated as
// closed).
bool point_in_object(std::span<const objects::Subpath> subpaths, objects::Vec2 p);

// A satin column by its stitches, a fill by its inside, every object by its
// path within the radius, a manual object by its stitch points and the lines
// between them.
bool object_hit_test(const objects::DesignObject& o, objects::Vec2 p, float radius);

// The first pickable object in list order (the front first) hit at p.
std::optional<std::size_t> pick_object_at(const objects::ObjectList& list, objects::Vec2 p, float radius);

// Some selected object is pickable and hit at p.
bool selection_hit(const objects::ObjectList& list, objects::Vec2 p, float radius);

// Indices in list order of the pickable objects with a control point or a
// manual stitch point inside the rectangle (bounds included), or whose
// outline contains the rectangle's centre.
std::vector<std::size_t> box_hits(const objects::ObjectList& list, objects::Vec2 min, objects::Vec2 max);

}  // namespace bezier
