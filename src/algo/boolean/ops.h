#pragma once
// Union, difference and intersection of the selected objects' areas. The
// result replaces the objects it was made from (difference keeps its
// cutter) as one new object of straight closed subpaths.

#include <cstdint>
#include <variant>

namespace objects {
struct ObjectList;
}

namespace boolean {

enum class BooleanError : std::uint8_t {
  TooFewObjects,  // fewer than two ids selected, or too few of them name objects
  NoPaths,        // no input polygons
  EmptyResult,    // the result has no usable contour
};

// The list position of the new object, or why nothing was done. A failed
// operation leaves the design untouched.
using BooleanOutcome = std::variant<std::uint64_t, BooleanError>;

// "Union": the area of all selected objects, in the front-most one's place,
// with the primary object's style and color.
BooleanOutcome union_selected(objects::ObjectList& list);
// "Difference": the other selected objects' area minus the front-most
// object's (the cutter, which stays), in the place of the second one, whose
// style and color it takes.
BooleanOutcome difference_selected(objects::ObjectList& list);
// "Intersection": the area all selected objects share, in the front-most
// one's place, with the primary object's style and color.
BooleanOutcome intersect_selected(objects::ObjectList& list);

}  // namespace boolean
