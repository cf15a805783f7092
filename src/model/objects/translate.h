#pragma once
// Moving one object's geometry by an offset.

namespace objects {

struct DesignObject;

// Adds (dx, dy) to every point of the object: all segment points of all
// subpaths, the fill centre, the start and end points, the parametric
// shape's centre, the manual stitch points and the points of its cached runs
// and stitches. Meta nodes sit at fractions along segments and move with
// them.
void translate(DesignObject& object, float dx, float dy);

}  // namespace objects
