#pragma once
// The polygon overlay: one boolean operation on a subject and a clip set of
// closed contours, under one fill rule for both. Results are shapes: an
// outer boundary followed by its holes, which run the other way; rings are
// closed without a repeated closing point.

#include "algo/boolean/polygon.h"
#include "model/objects/style.h"

namespace boolean {

enum class OverlayRule : unsigned char {
  Subject,     // the subject alone, its self-overlaps resolved
  Union,       // subject or clip
  Intersect,   // subject and clip
  Difference,  // subject minus clip
};

ShapeList overlay(const ContourSet& subject, const ContourSet& clip, OverlayRule rule,
                  objects::FillRule fill_rule);

// The contours again when no edge comes three times or more (either way);
// else as few closed paths as wind round every point the same under the
// fill rule (copies of an edge add up, an edge and its reverse cancel), so
// that a path drawn over its own curve hundreds of times costs the overlay,
// the inset and a tessellator what one copy costs.
ContourSet collapse_repeated_edges(const ContourSet& rings, objects::FillRule fill_rule);

// The region of the contours (under the fill rule) shrunk by `inset`: every
// outline moves inward and every hole grows by that distance, corners that
// turn into the region rounded within `arc_tolerance`. Parts narrower than
// twice the inset vanish, and a region may split. Outlines come back
// counter-clockwise (y up) and holes clockwise; the order is the library's.
ContourSet inset_region(const ContourSet& region, double inset, objects::FillRule fill_rule,
                        double arc_tolerance);

}  // namespace boolean
