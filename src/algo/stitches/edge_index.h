#pragma once
// The edge index: a shape's ring edges sorted into horizontal bands, answering
// "is this point inside" (by the fill rule) and "is this point clear of every
// edge by a radius" with a scan of one or a few bands.

#include <cstdint>
#include <vector>

#include "algo/satin_convert/scanline.h"
#include "model/objects/path.h"
#include "model/objects/style.h"

namespace stitches::edges {

using objects::FillRule;
using objects::Vec2;

struct Edge {
  Vec2 a;
  Vec2 b;
};

// Squared distance from p to the edge, as the clearance test measures it:
// p is clear of the edge by r when r * r > edge_distance2(e, p) is false.
float edge_distance2(const Edge& e, Vec2 p);

// The band of y among bucket_count horizontal bands starting at y_min,
// y_scale bands per mm: truncated toward zero and clamped to the bands (NaN
// gives band 0).
std::size_t band_of(float y, float y_min, float y_scale, std::size_t bucket_count);

// Edges sorted into horizontal bands by y: about four edges a band, 1 to 4096
// bands; bucket k lists every edge whose y-range touches band k. Shared by
// every structure that looks edges up by y.
struct EdgeBands {
  std::vector<std::vector<std::uint32_t>> buckets;
  float y_min = 0.0f;
  float y_scale = 1.0f;

  static EdgeBands build(const std::vector<Edge>& edges);
  std::size_t band(float y) const { return band_of(y, y_min, y_scale, buckets.size()); }
};

// Edges sorted into square cells by their bounding boxes, for questions
// about a small disc: an edge that comes near a point is listed in the cell
// of that near point. Edges that are not finite, or whose box covers more
// than a few rows of cells, are kept aside in `wide` and always looked at.
struct EdgeCells {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float inv_size = 1.0f;  // cells per mm
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::vector<std::uint32_t> starts;  // columns * rows + 1 offsets into ids
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> wide;
  bool built = false;

  static EdgeCells build(const std::vector<Edge>& edges);
};

struct EdgeIndex {
  std::vector<Edge> edges;
  std::vector<std::vector<std::uint32_t>> buckets;
  float y_min = 0.0f;
  float y_scale = 1.0f;
  FillRule fill_rule = FillRule::EvenOdd;
  EdgeCells cells;  // when built, answers is_clear without scanning whole bands

  // Every ring with at least two points contributes its edges, the closing
  // edge from the last point back to the first included. Users that ask
  // few clearance questions (the fills' rows) may leave the cells out.
  static EdgeIndex from_rings(const std::vector<std::vector<Vec2>>& rings, FillRule rule,
                              bool with_cells = true);

  // Inside by the fill rule (a crossing counts only strictly to the right).
  bool contains(Vec2 p) const;
  // No edge passes closer than r (a distance of exactly r is clear). The
  // answer is that of a scan over the bands of y - r .. y + r; the cells
  // make its cost follow the edges near p, not the edges of those bands.
  bool is_clear(Vec2 p, float r) const;
  // The band of a y value, clamped to the buckets.
  std::size_t band(float y) const;
  // The straight line from p to q crosses an edge properly: each passes
  // from one side of the other to the other side by more than 0.0001 mm
  // (touching an edge, or ending on it, is no crossing).
  bool crosses(Vec2 p, Vec2 q) const;
  // Appends to `out` the edges that may come within a cell of the line
  // from p to q (those listed in the cells along it, a cell to spare on
  // each side, and the wide ones): every edge that meets the line is among
  // them, some more than once. False, with nothing appended, when the index
  // has no cells.
  bool edges_along(Vec2 p, Vec2 q, std::vector<std::uint32_t>& out) const;
  // As crosses, counting only edges that bound the region there: an edge
  // with the inside on both sides of the crossing (where rings overlap
  // under the non-zero rule) is passed through.
  bool crosses_boundary(Vec2 p, Vec2 q) const;
  // The inside spans of the line at y by the fill rule, exactly as
  // satin_convert::scanline_spans gives them for the same rings: only the
  // edges of y's band are crossed (in ring order), so the cost follows the
  // band, not the node count.
  std::vector<satin_convert::Span> scanline_spans(float y) const;

 private:
  // Whether some edge crosses p-q properly and counts(t) holds for the
  // crossing at t along p-q.
  template <class Counts>
  bool any_crossing(Vec2 p, Vec2 q, Counts&& counts) const;
  // Calls f(edge id) for the edges listed in the cells along the line
  // from p to q (see edges_along) until f returns true; true if it did.
  template <class F>
  bool any_along(Vec2 p, Vec2 q, F&& f) const;
};

}  // namespace stitches::edges
