#pragma once
// The pictures of the toolbar and a few other buttons as GUI textures,
// made once the GUI is up. Until then every entry is empty and the panels
// show text labels instead.

#include <array>

#include "app/shell/gui/gui.h"
#include "app/drawing/tools/icon_art.h"
#include "engine/app.h"

namespace tools {

struct ActiveToolIcons {
  std::array<gui::Texture, kIconCount> icons;
  bool operator==(const ActiveToolIcons&) const = default;
};

// Fills every entry in one frame, once the GUI context exists; later frames
// only look at entry 0.
void setup_icons(engine::Ctx& ctx);

}  // namespace tools
