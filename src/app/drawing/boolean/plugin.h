#pragma once
// The boolean module's plugin: the keyboard shortcut that unites the
// selected objects (Ctrl+Shift+Equal under the Select tool). The operations
// themselves are in boolean/ops.h.

#include "engine/app.h"
#include "engine/input.h"
#include "model/tools/active_tool.h"

namespace boolean {

// Ctrl (either) and Shift (either) held and the physical Equal key pressed
// this frame, with the Select tool active and no text field focused.
bool union_shortcut_pressed(const engine::ButtonInput<engine::KeyCode>& keys, tools::ActiveTool tool,
                            bool gui_has_keyboard);

// Update system: unites the selected objects on the shortcut.
void handle_union_shortcut(engine::Ctx& ctx);

class BooleanPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace boolean
