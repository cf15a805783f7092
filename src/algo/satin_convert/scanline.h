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

// Where one edge from a to b crosses the line at y, and its direction (+1
// upward, -1 downward); dir 0 when the edge does not count (the same rule as
// above: edges count on [lower y, upper y)).
struct Crossing {
  float x = 0.0f;
  int dir = 0;
};
Crossing edge_crossing(objects::Vec2 a, objects::Vec2 b, float y);

// The inside spans between crossings given in edge order (they are sorted
// here, stably, by x), as scanline_spans makes them. Callers that look edges
// up in an index pass the crossings of the edges the line can meet, in the
// polygons' edge order, and get exactly the spans of a full scan.
std::vector<Span> spans_from_crossings(std::vector<Crossing> crossings, bool non_zero);

}  // namespace satin_convert
