#pragma once
// Geometry operations on paths shared by the conversion, the editing tools
// and the pattern editors.

#include <optional>

#include "model/objects/path.h"

namespace objects {

// Turns a path around in place: it runs from its former end to its former
// start with the same shape. Each node keeps its mode and anchor data, and
// every meta node stays at the same point of the curve (its list order is
// kept). On an open path of n segments node k takes the data of node n - k;
// on a closed path (n nodes) node k takes the data of node (n - k) mod n, so
// node 0 stays the seam. Node lists shorter than the node count are padded
// with Smooth / empty entries first; entries beyond it are left in place.
void reverse_subpath(Subpath& path);

// Unit tangent direction at a node p with optional neighbours. With both
// neighbours, the direction across the bisector of the two arms (the sign is
// not fixed; callers orient it); with one neighbour, along that arm; with
// none, (1, 0).
Vec2 node_tangent(Vec2 p, std::optional<Vec2> prev, std::optional<Vec2> next);

}  // namespace objects
