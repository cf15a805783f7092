#pragma once
// The one scanline primitive: which stretches of a horizontal line lie inside
// a set of closed polygons.

#include <vector>

#include "model/objects/path.h"

namespace satin_convert {

// One inside stretch of a scan line, x_end - x_start > 1e-6.
struct Span {
  float x_start = 0.0f;
  float x_end = 0.0f;
  bool operator==(const Span&) const = default;
};

// Each polygon is closed implicitly (its last point joins its first); its
// orientation does not matter and it may cross itself; polygons with fewer
// than 2 points are ignored. `non_zero` picks the non-zero winding rule, else
// even-odd. Edges count on [lower y, upper y), so a vertex the line passes
// through counts once, a touching local minimum twice and a touching local
// maximum not at all. A span is emitted between every two consecutive
// crossings that bound an inside stretch (touching spans are not merged);
// spans of 1e-6 or less are dropped. Returns the spans in increasing x.
std::vector<Span> scanline_spans(const std::vector<std::vector<objects::Vec2>>& polygons, float y,
                                 bool non_zero);

}  // namespace satin_convert
