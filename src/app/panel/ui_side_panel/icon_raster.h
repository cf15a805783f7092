#pragma once
// The built-in monochrome icons of the side panel. The icons are
// compiled-in SVG text drawn in a 24-unit view box with "currentColor";
// before rasterising (app/icons), their declared 24-unit size is tripled and
// the colour becomes white, so a reader tints the texture when it draws it.
// Nothing here touches the GUI: the pixels are uploaded by the icon system.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/pickers/icons/svg_raster.h"
#include "base/result.h"

namespace ui_side_panel {

inline constexpr std::size_t kIconCount = 48;

// The icon names, in the order the icon system fills its slots.
extern const std::array<std::string_view, kIconCount> kIconNames;

// The slot of a named icon; none for an unknown name.
std::optional<std::size_t> icon_index(std::string_view name);

// The SVG source of icon `index` (below kIconCount).
std::string_view icon_source(std::size_t index);

// The size and colour rewrite: width="24" height="24" becomes
// width="72" height="72", then any remaining width="24" and height="24"
// become "72", then currentColor becomes white (each step replaces every
// occurrence).
std::string rewrite_icon_text(std::string_view svg);

using RgbaImage = icons::RgbaImage;

// Icon `index`, rewritten and rasterised.
base::Result<RgbaImage> rasterise_icon(std::size_t index);

}  // namespace ui_side_panel
