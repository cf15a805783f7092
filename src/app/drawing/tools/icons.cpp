/*
 * Rasterises each picture and uploads it as a texture under its icon name; a filled entry 0 marks
 * the whole job as done.
 */
#include "app/drawing/tools/icons.h"

namespace tools {

void setup_icons(engine::Ctx& ctx) {
  const auto* have = ctx.try_res<ActiveToolIcons>();
  if (!have || have->icons[0] || !gui::context_ready()) return;
  auto out = ctx.try_res_mut<ActiveToolIcons>();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const icons::RgbaImage img = rasterise_icon(i);
    out->icons[i] = gui::Texture::create(icon_name(i), img.width, img.height, img.rgba);
  }
}

}  // namespace tools
