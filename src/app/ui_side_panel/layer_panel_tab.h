#pragma once
// The tab the layer panel shows (a resource).

#include <cstdint>

namespace ui_side_panel {

enum class LayerPanelTab : std::uint8_t { Stitches = 0, Colors = 1, Guides = 2, References = 3 };

}  // namespace ui_side_panel
