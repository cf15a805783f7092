#pragma once
#include <cstdint>

namespace bezier {

// Which point of segment `index` a handle or marker stands for: p0 (a node),
// p3 of the last segment of an open path (its end node), p1 (the out control
// point of node `index`) or p2 (the in control point of node `index` + 1).
enum class HandleKind : std::uint8_t { Node = 0, EndNode = 1, ControlOut = 2, ControlIn = 3 };

}  // namespace bezier
