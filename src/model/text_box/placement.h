#pragma once
// Whether a new text box waits to be placed on the canvas (a resource):
// state 0 when none does.

#include <cstdint>

namespace text_box {

struct TextBoxPlacement {
  std::uint32_t state = 0;
  bool operator==(const TextBoxPlacement&) const = default;
};

}  // namespace text_box
