/*
 * Switches the GUI between its base style and a touch style when the settings' layout mode
 * changes, and publishes the mode as a flag in the GUI memory for large_controls_flag to read.
 */
#include "app/shell/ui_mode/ui_mode.h"

#include "engine/ctx.h"
#include "app/shell/theme/theme.h"

namespace ui_mode {

ImGuiID large_controls_key() { return gui::id("ui_mode.large_controls"); }

bool large_controls_flag() {
  const bool* flag = gui::memory().get<bool>(large_controls_key());
  return flag && *flag;
}

void apply_step(AppliedStyle& applied, bool theme_complete, const preferences::EditorSettings& settings) {
  if (!theme_complete || !gui::context_ready()) return;
  // Captured before any touch style is set. Both styles are derived from this copy, so switching
  // back and forth never enlarges twice.
  if (!applied.base) applied.base = std::make_shared<const gui::Style>(gui::style());
  const bool touch = settings.ui_mode == preferences::UiMode::Touch;
  // touch_applied starts false, so without touch mode nothing is written and the flag stays
  // absent.
  if (touch == applied.touch_applied) return;
  gui::memory().insert(large_controls_key(), touch);
  gui::set_style(touch ? theme::touch_style(*applied.base) : *applied.base);
  applied.touch_applied = touch;
}

void apply_ui_mode_style(engine::Ctx& ctx, bool theme_complete) {
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  apply_step(ctx.local<AppliedStyle>(), theme_complete, settings ? *settings : preferences::EditorSettings{});
}

}  // namespace ui_mode
