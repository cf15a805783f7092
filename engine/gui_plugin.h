#pragma once
// The GUI toolkit's plugin: one GUI pass per frame (see engine/gui.h).
// In headless mode the context exists without any renderer: the font atlas
// is built and draw data is produced but never drawn.

#include "engine/app.h"

namespace engine {

// Resource: present when the GUI plugin was added; destroys the context
// with the app.
struct GuiEnabled {
  GuiEnabled() = default;
  GuiEnabled(GuiEnabled&& o) noexcept : owner(o.owner) { o.owner = false; }
  GuiEnabled& operator=(GuiEnabled&& o) noexcept;
  ~GuiEnabled();
  bool owner = true;
};

class GuiPlugin final : public Plugin {
 public:
  void build(App& app) override;
};

// The PostUpdate system that closes the pass; other PostUpdate systems that
// still ask the GUI about this frame order themselves before it.
void end_gui_pass(Ctx& ctx);

}  // namespace engine
