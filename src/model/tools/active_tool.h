#pragma once
// The tool that canvas input goes to (a resource).

#include <cstdint>

namespace tools {

enum class ActiveTool : std::uint8_t {
  Select = 0,
  Pan = 1,
  Pen = 2,
  Edit = 3,
  Meta = 4,
  SatinColumn = 5,
  Shape = 6,
  Ruler = 7,
};

}  // namespace tools
