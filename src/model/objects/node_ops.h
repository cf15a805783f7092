#pragma once
// Edits of a path node by node: smoothing a node's handles, deleting a node,
// and moving the selected nodes along their normals.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/objects/path.h"

namespace objects {

struct ObjectList;

// Lines up node i's handles through the node (their lengths kept; a handle
// collapsed onto the node takes the other one's length, or a third of the
// mean distance to the neighbours). The node's mode is not changed. Nothing
// for a path without segments or an index that names no node.
void smooth_node(Subpath& path, std::size_t i);

// Removes node k; the two segments around it become one that keeps the
// neighbours' outer handles. Node modes, anchor data and meta nodes stay on
// their nodes and segments; a path left with too few nodes is emptied.
// Short node lists are padded first; an index that names no node does
// nothing.
void delete_node(Subpath& path, std::size_t k);

// Removes every listed node in one pass, with the same result as deleting
// them one by one from the highest index down. Repeated indices and indices
// that name no node are skipped.
void delete_nodes(Subpath& path, std::span<const std::size_t> ks);

// Splits segment i at t (clamped to [0, 1]) by de Casteljau: the two new
// segments trace the old one. The new node i + 1 is Smooth with empty
// properties; node lists shorter than the node count are padded first.
// Meta nodes keep their place along the curve (arc-length fractions from
// 100 chords). An index past the segment list does nothing.
void split_segment(Subpath& path, std::size_t i, float t);

// The position of node k (k below node_count()).
Vec2 node_position(const Subpath& path, std::size_t k);

// The outward normal of one selected node.
struct NodeNormal {
  std::uint64_t subpath = 0;
  std::uint64_t node = 0;
  Vec2 normal;
  bool operator==(const NodeNormal&) const = default;
};

// The selected nodes' normals on the primary object at list position
// `object`.
struct NodeNormals {
  std::size_t object = 0;
  std::vector<NodeNormal> entries;
};

// Unit normals of the primary object's selected nodes, turned a quarter
// turn counter-clockwise from the node tangent and, on closed subpaths,
// pointing out of the area. Nothing when no entry could be made.
std::optional<NodeNormals> selected_node_normals(const ObjectList& list);

// Moves each listed node with both its handles by distance · normal; marks
// the object stale. Sets `changed` for any non-zero distance.
void offset_selected_nodes(ObjectList& list, const NodeNormals& normals, float distance);

// The two above: negative distances move inwards, positive outwards.
void inset_selected_nodes(ObjectList& list, float distance);

// 64 samples per segment (65 for the first); the last point is dropped when
// it repeats the first. Empty for no segments.
std::vector<Vec2> flatten_segments_fine(const std::vector<CubicSegment>& segments);

}  // namespace objects
