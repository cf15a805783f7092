#pragma once
// The side panel's icon textures: one slot per built-in icon, filled once
// the GUI context exists, and read by the rows, buttons, section cells,
// kind tiles and pickers. A slot that is still empty draws no icon.

#include <array>
#include <string_view>

#include "app/shell/gui/gui.h"
#include "app/panel/ui_side_panel/icon_raster.h"

namespace engine {
class Ctx;
}

namespace ui_side_panel {

struct StitchStyleIcons {
  std::array<gui::Texture, kIconCount> slots;
  // The texture of a named icon; nullptr while its slot is empty (or for a
  // name that is no icon).
  const gui::Texture* get(std::string_view name) const;
};

// Rasterises every icon into its slot, replacing what was there. A source
// that does not rasterise is a defect of the program (fatal).
void load_stitch_icons(StitchStyleIcons& icons);

// The update system: loads the icons in the first frame with a GUI pass
// open; does nothing once the first slot holds a texture.
void setup_stitch_icons(engine::Ctx& ctx);

// Makes `icons` the set that draw_icon and the other drawing helpers read
// while this scope lives (they draw their stand-ins without one). Scopes
// nest; the GUI runs on one thread.
class IconsInUse {
 public:
  explicit IconsInUse(const StitchStyleIcons* icons);
  ~IconsInUse();
  IconsInUse(const IconsInUse&) = delete;
  IconsInUse& operator=(const IconsInUse&) = delete;

 private:
  const StitchStyleIcons* previous_;
};

// The named icon's texture of the set in use; nullptr without one.
const gui::Texture* icon_texture(std::string_view name);

// Draws `tex` scaled to fit a square of `side` centred at `c` (aspect kept),
// multiplied by `tint`, into the current window's draw list.
void draw_icon_texture(const gui::Texture& tex, ImVec2 c, float side, ImU32 tint);

}  // namespace ui_side_panel
