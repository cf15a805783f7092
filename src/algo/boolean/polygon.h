#pragma once
// Polygons made from cubic paths and back: flattening subpaths into closed
// rings at a tolerance, resolving an object's rings under its fill rule,
// turning overlay results into straight-segment subpaths with a light
// simplification, and skipping tiny contours. All functions are pure.

#include <cstddef>
#include <vector>

#include "geom/vec2.h"
#include "model/objects/path.h"
#include "model/objects/style.h"

namespace objects {
struct DesignObject;
}

namespace boolean {

// A polygon point in millimetres: the shared point type, so rings hold
// exactly the coordinates the paths they come from and go back to hold.
using Point = geom::Vec2;

// A closed ring; the closing point is not repeated.
using Contour = std::vector<Point>;
// Contours handed to the overlay together.
using ContourSet = std::vector<Contour>;
// An outer boundary followed by its holes (running the other way).
using Shape = std::vector<Contour>;
using ShapeList = std::vector<Shape>;

// Distance within which a flattened path's outline may stray from its
// curve in the object operations.
inline constexpr double kBooleanTolerance = 0.1;

// Appends the end points of the flat pieces of one cubic: the cubic is
// halved (at most 24 levels deep) until both handles lie within `tolerance`
// of the chord together. The start point is not appended.
void flatten_cubic(const objects::CubicSegment& segment, double tolerance, int depth,
                   std::vector<Point>& out);

// One closed ring per subpath that has segments and keeps more than two
// distinct points, in subpath order. Open subpaths are closed by the line
// from their last point back to the first.
ContourSet flatten_to_contours(const std::vector<objects::Subpath>& subpaths, double tolerance);

// The fill rule an object's subpaths enclose area by: its Fill style's rule,
// non-zero for every other style.
objects::FillRule object_fill_rule(const objects::DesignObject& object);

// The object's rings resolved under its fill rule (self-overlaps merged,
// holes kept), as one list: shapes in order, each shape's contours in order.
ContourSet paths_to_polygons(const objects::DesignObject& object, double tolerance);

// 0.05 mm as a float coordinate holds it, so a point exactly that far off a
// line in float coordinates counts as on it.
inline constexpr double kSimplifyTolerance = 0.05f;

// Ramer-Douglas-Peucker over an open chain (at kSimplifyTolerance unless
// another tolerance is given); the first and last points are always kept.
std::vector<Point> simplify_chain(const std::vector<Point>& chain, double tolerance = kSimplifyTolerance);

// One closed subpath of straight segments per usable contour (three or more
// points after simplification, all finite), shapes in order and contours in
// order. Every node is Free with empty anchor properties.
std::vector<objects::Subpath> contours_to_subpaths(ShapeList shapes);

// The shoelace area of a ring (positive when it runs counter-clockwise in
// a y-up frame).
double signed_area(const Contour& contour);

// Position of an iteration over the contours of a shape list.
struct ContourCursor {
  std::size_t shape = 0;
  std::size_t contour = 0;
};

// The next contour with more than two points and an area above 0.05 mm²,
// skipping the others; nullptr at the end.
const Contour* next_significant_contour(const ShapeList& shapes, ContourCursor& cursor);

}  // namespace boolean
