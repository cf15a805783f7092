/*
 * Fills the icon resource with rasterised textures once the GUI context exists; a filled first
 * slot marks the set as loaded, so later calls return early.
 */
#include "app/tools/icons.h"

namespace tools {

void setup_icons(engine::Ctx& ctx) {
  const auto* have = ctx.try_res<ActiveToolIcons>();
  if (!have || have->icons[0] || !gui::context_ready()) return;
  auto icons = ctx.try_res_mut<ActiveToolIcons>();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const IconImage img = rasterise_icon(i);
    icons->icons[i] = gui::Texture::create(icon_name(i), img.size, img.size, img.rgba);
  }
}

}  // namespace tools
