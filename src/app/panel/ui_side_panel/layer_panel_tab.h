#pragma once
// The layer panel's tab under the side panel's own names.

#include "app/shell/ui_mode/layer_panel_tab.h"

namespace ui_side_panel {

using ui_mode::kTabLabels;
using ui_mode::LayerPanelTab;
using ui_mode::TabLabel;

}  // namespace ui_side_panel
