#pragma once
// Centre lines of a section: the inside mask thinned to one-cell lines,
// short side branches pruned, the lines read as a graph and turned into
// chains (polylines along the middle of the strokes), and a straight axis
// chain through the deepest point for shapes without a usable skeleton.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/satin_convert/raster.h"

namespace satin_convert {

// An ordered list of points along the middle of a stroke.
using Chain = std::vector<Vec2>;

struct SkeletonNode {
  Vec2 position;                   // mean of its cells' positions
  std::vector<std::size_t> cells;  // the first is the node's seed cell
};

struct SkeletonEdge {
  std::vector<std::size_t> cells;  // strictly between the two nodes
  std::size_t from = 0;
  std::size_t to = 0;
};

struct SkeletonGraph {
  std::vector<SkeletonNode> nodes;
  std::vector<SkeletonEdge> edges;
};

struct Arm {
  Vec2 direction;
  float length = 0.0f;
  std::vector<Vec2> polyline;
};

struct Neighbour {
  bool in_grid = false;
  std::size_t index = 0;
};

// The 8 neighbours of a cell in the fixed order (col-1,row+1), (col,row+1),
// (col+1,row+1), (col-1,row), (col+1,row), (col-1,row-1), (col,row-1),
// (col+1,row-1).
std::array<Neighbour, 8> cell_neighbours(std::uint64_t w, std::uint64_t h, std::size_t index);

// Zhang-Suen thinning of the mask in place (border cells never removed).
void thin_mask(std::vector<std::uint8_t>& mask, std::uint64_t w, std::uint64_t h);

// Nodes (set cells whose set-neighbour count is not 2, joined 8-connected)
// and the edges traced between them.
SkeletonGraph skeleton_graph(const std::vector<std::uint8_t>& mask, const Raster& raster);

// Per node, its non-loop edges in increasing number.
std::vector<std::vector<std::size_t>> adjacency(const SkeletonGraph& graph);

// from-node position, the edge's cell positions, to-node position.
std::vector<Vec2> edge_polyline(const SkeletonEdge& edge, const std::vector<SkeletonNode>& nodes, const Raster& raster);

Arm trace_arm(const SkeletonGraph& graph, const std::vector<std::vector<std::size_t>>& adj, const Raster& raster,
              std::size_t v, std::size_t e);

// Removes short side branches from a thinned mask in place (at most 64).
void prune_spurs(std::vector<std::uint8_t>& mask, const Raster& raster, const std::vector<float>& distance);

float polyline_length(const std::vector<Vec2>& points);
// The point at arc length r along the polyline (its last point beyond the
// end, (0, 0) for an empty one).
Vec2 point_along(const std::vector<Vec2>& points, float r);

bool chain_is_long_enough(const Raster& raster, const std::vector<float>& distance, const Chain& chain);
void sort_chains_by_length(std::vector<Chain>& chains);

// The chains along the section's strokes, longest first; the axis chain
// when the skeleton gives none; possibly empty.
std::vector<Chain> skeleton_chains(const Raster& raster, const std::vector<float>& distance);

// A straight chain through the deepest cell along the direction in which
// the shape is narrowest across, or none for an empty or tiny shape.
std::optional<Chain> axis_chain(const Raster& raster, const std::vector<float>& distance);

// The point at arc length t from a cumulative-length table (t clamped to
// [0, total]).
Vec2 point_at_arc_length(const std::vector<Vec2>& points, const std::vector<float>& cumulative, float t);

// c[0] = 0, c[i] = c[i-1] + |p[i] - p[i-1]|.
std::vector<float> cumulative_lengths(const std::vector<Vec2>& points);

}  // namespace satin_convert
