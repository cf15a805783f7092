/*
 * Looks up icon slots by name and turns an icon's SVG text into pixels at the enlarged size.
 */
#include "app/panel/ui_side_panel/icon_raster.h"

namespace ui_side_panel {

std::optional<std::size_t> icon_index(std::string_view name) {
  for (std::size_t i = 0; i < kIconNames.size(); ++i)
    if (kIconNames[i] == name) return i;
  return std::nullopt;
}

std::string rewrite_icon_text(std::string_view svg) {
  // The view box stays 24 units, so a 72-pixel size scales the drawing; other declared sizes, such
  // as 128, pass through unchanged.
  std::string s = icons::replace_all(svg, "width=\"24\" height=\"24\"", "width=\"72\" height=\"72\"");
  s = icons::replace_all(s, "width=\"24\"", "width=\"72\"");
  s = icons::replace_all(s, "height=\"24\"", "height=\"72\"");
  return icons::replace_all(s, "currentColor", "white");
}

base::Result<RgbaImage> rasterise_icon(std::size_t index) {
  return icons::rasterise_svg(rewrite_icon_text(icon_source(index)));
}

}  // namespace ui_side_panel
