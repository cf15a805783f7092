#pragma once
// The GUI theme: one warm light color set, the compiled-in Inter fonts, the
// button margin and text styles, and the larger touch layout. The piped
// system configure_gui_theme -> ui_mode::apply_ui_mode_style runs before the
// Menu set every frame.

#include <cstdint>

#include "app/shell/gui/gui.h"

namespace engine {
class Ctx;
}

namespace theme {

// Fills the color set and the visual switches of the theme into `s`
// (every color is replaced together).
void apply_visuals(ImGuiStyle& s);

// The fonts: "Inter" first in the proportional family, "Inter" second in
// the monospace family, and the family "Bold" with "InterBold" alone.
gui::FontDefinitions font_definitions();

// The text styles set once the fonts are live.
gui::TextStyles theme_text_styles();

// The touch layout computed from the base style (never from an already
// enlarged one).
gui::Style touch_style(const gui::Style& base);

// Multiplier of every text size in the touch layout.
inline constexpr float kTouchTextScale = 1.18f;

// The theme stage kept by configure_gui_theme: 0 nothing done, 1 fonts
// requested and colors set, 2 complete.
struct ThemeStage {
  std::uint8_t stage = 0;
};

// One step of the theme for a context: returns whether the theme is
// complete (the system below calls it with its local stage).
bool configure_step(ThemeStage& stage);

}  // namespace theme

// The theme system: true once the theme is complete.
bool configure_gui_theme(engine::Ctx& ctx);
