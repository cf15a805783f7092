#pragma once
// The region a filled object covers, as closed polygons, and its split into
// sections: connected pieces, each an outer contour with its holes.

#include <vector>

#include "algo/boolean/overlay.h"
#include "algo/satin_convert/records.h"

namespace objects {
struct DesignObject;
}

namespace satin_convert {

// The outer contour and the holes of one connected piece, as the overlay
// gives them (holes run the other way, so signed areas add up).
using Section = std::vector<Polygon>;

// The object's paths flattened within 0.01 mm and resolved under its fill
// rule (non-zero for every style but Fill); contours of fewer than 3 points
// are dropped. Outer contours and holes in one flat list.
std::vector<Polygon> outline_union(const objects::DesignObject& object);

// The region of the polygons (non-zero rule) combined with the cut polygons
// by the overlay rule (Subject: regrouped into pieces; Difference: the cuts
// taken away), split into its pieces; pieces of 0.05 mm² or less are
// dropped.
std::vector<Section> cut_sections(const std::vector<Polygon>& polygons, const std::vector<Polygon>& cuts,
                                  boolean::OverlayRule rule);

// Measures of a section in 32-bit floats: the closed length of all its
// polygons, the absolute sum of their signed areas, and 2 A / P (0 when
// P is not positive).
float section_perimeter(const Section& section);
float section_area(const Section& section);
float section_mean_width(const Section& section);

}  // namespace satin_convert
