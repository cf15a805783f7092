#pragma once
// File commands. So far the answer to the window's close request and the
// keyboard shortcut of the preferences (Ctrl+,).

#include "engine/app.h"
#include "engine/input.h"

namespace io {

// Reads the window's close requests. The design cannot have unsaved
// changes yet, so a close request ends the application at once with exit
// status 0.
void handle_close_requested(engine::Ctx& ctx);

// Ctrl+, went down this frame (either Control key held).
bool preferences_shortcut(const engine::ButtonInput<engine::KeyCode>& keys);
// Writes one OpenPreferences when the shortcut went down.
void handle_keyboard_shortcuts(engine::Ctx& ctx);

class IoPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace io
