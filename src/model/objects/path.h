#pragma once
// Geometry records shared by the design model, the stitch engine and the
// design file: points, cubic segments, subpaths with their per-node data,
// and thread-color records.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geom/vec2.h"

namespace objects {

// Points are the shared plane type.
using geom::Vec2;
using geom::cross;
using geom::distance;
using geom::dot;
using geom::length;

// Thread color as three bytes.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  constexpr bool operator==(const Rgb&) const = default;
};

// Where a thread color was picked from: equal when all three fields are.
struct ColorSource {
  std::uint32_t id = 0;
  std::string name;
  std::string palette;
  bool operator==(const ColorSource&) const = default;
};

struct CubicSegment {
  Vec2 p0, p1, p2, p3;
  bool operator==(const CubicSegment&) const = default;
};

enum class NodeMode : std::uint8_t { Smooth = 0, Free = 1, Sharp = 2 };
enum class NodeInterp : std::uint8_t { Linear = 0, Smooth = 1, Ease = 2, Hold = 3 };

struct NodeProps {
  std::optional<float> width_mm;
  std::optional<float> angle_deg;
  NodeInterp interp = NodeInterp::Linear;
  bool operator==(const NodeProps&) const = default;
};

// A width or angle control point placed along a segment; seg_arc_t is the
// fraction (0..1) of that segment's arc length.
struct MetaNode {
  std::uint64_t seg_idx = 0;
  float seg_arc_t = 0.0f;
  NodeProps props;
  bool operator==(const MetaNode&) const = default;
};

// One open or closed path of cubic segments. An open path of n segments has
// n + 1 nodes; a closed path of n segments has n nodes (its last segment ends
// on node 0). node_modes and anchor_props hold one entry per node; shorter
// lists read as Smooth with empty properties for the missing nodes.
struct Subpath {
  std::vector<CubicSegment> segments;
  std::vector<NodeMode> node_modes;
  std::vector<MetaNode> meta_nodes;
  std::vector<NodeProps> anchor_props;
  bool closed = false;
  bool operator==(const Subpath&) const = default;

  // Number of nodes: segments for a closed path, segments + 1 for an open one
  // (0 for a path without segments).
  std::size_t node_count() const;
  // The mode of node i (Smooth when the list is short).
  NodeMode node_mode(std::size_t i) const;
  // The anchor properties of node i (empty when the list is short).
  NodeProps anchor(std::size_t i) const;
  // Cuts or pads node_modes (with Smooth) and anchor_props (with empty
  // properties) to exactly one entry per node.
  void normalize_node_arrays();
  // Moves node `index` by (dx, dy) together with both of its handles (node 0
  // of a closed path also moves the closing end of the last segment). Index
  // n of a closed path of n segments names node 0 as well; larger indices
  // and paths without segments are left unchanged.
  void move_node(std::size_t index, float dx, float dy);
};

// Independent deep copy (records are values; kept for symmetry with the
// object operations that name it).
inline Subpath clone_subpath(const Subpath& s) { return s; }

}  // namespace objects
