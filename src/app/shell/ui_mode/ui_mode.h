#pragma once
// The layout style that follows the layout mode of the editor settings:
// the base style (captured once the theme is complete) or the touch style
// computed from it.

#include <memory>

#include "app/shell/gui/gui.h"
#include "model/preferences/editor_settings.h"

namespace engine {
class Ctx;
}

namespace ui_mode {

struct AppliedStyle {
  std::shared_ptr<const gui::Style> base;
  bool touch_applied = false;
};

// The key of the touch-layout flag in the GUI memory.
ImGuiID large_controls_key();
// The touch-layout flag; false while absent.
bool large_controls_flag();

// One step for a context: `theme_complete` is the theme system's result.
void apply_step(AppliedStyle& applied, bool theme_complete, const preferences::EditorSettings& settings);

// The system (second half of the piped theme system).
void apply_ui_mode_style(engine::Ctx& ctx, bool theme_complete);

}  // namespace ui_mode
