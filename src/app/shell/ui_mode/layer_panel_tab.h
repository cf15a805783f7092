#pragma once
// The tab the layer panel shows (a resource), with the tab labels in strip
// order. Tools and the reference images look at it as well as the panel.

#include <cstdint>

namespace ui_mode {

enum class LayerPanelTab : std::uint8_t { Stitches = 0, Colours = 1, Guides = 2, References = 3, Hoop = 4 };

struct TabLabel {
  LayerPanelTab tab;
  const char* label;
};

inline constexpr TabLabel kTabLabels[] = {
    {LayerPanelTab::Stitches, "Stitches"}, {LayerPanelTab::Colours, "Colours"}, {LayerPanelTab::Guides, "Guides"},
    {LayerPanelTab::References, "References"}, {LayerPanelTab::Hoop, "Hoop"},
};

}  // namespace ui_mode
