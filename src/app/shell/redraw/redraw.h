#pragma once
// Frame pacing: the reactive update mode (no timed wake-ups: an idle editor
// sleeps until something changes), frames for half a second after the last
// user input, and the vsync preference applied to the main window.

#include <optional>

#include "engine/app.h"
#include "engine/time.h"
#include "engine/window.h"

namespace redraw {

// How long frames keep coming after the last input.
inline constexpr engine::Duration kKeepDrawing = std::chrono::milliseconds(500);

// Local state of keep_drawing_after_input: the real time of the last input.
struct LastInput {
  std::optional<engine::Duration> at;
};

// One frame's decision: records `now` when `input_count` > 0 and returns
// whether a redraw request is written (less than 0.5 s since the last
// input; a clock reading earlier than it counts as zero elapsed).
bool keep_drawing(LastInput& state, engine::Duration now, std::size_t input_count);

// The present mode the preference asks for.
engine::PresentMode wanted_present_mode(bool vsync);

// The update-mode settings the plugin inserts.
engine::UpdateModeSettings update_mode_settings();

// Systems.
void keep_drawing_after_input(engine::Ctx& ctx);
void apply_vsync_preference(engine::Ctx& ctx);

class RedrawPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace redraw
