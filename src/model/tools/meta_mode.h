#pragma once
// What a press of the Meta tool places: meta nodes and the rest (Nodes),
// the thread start point (Start) or the thread end point (End).

#include <cstdint>

namespace tools {

enum class MetaMode : std::uint8_t { Nodes = 0, Start = 1, End = 2 };

}  // namespace tools
