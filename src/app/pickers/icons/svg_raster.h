#pragma once
// Turns the text of an SVG document into straight-alpha RGBA pixels at the
// document's own size. The built-in monochrome icons of the toolbar and of
// the side panel are drawn in "currentColor"; their owners rewrite that to
// white before rasterising, so a reader tints the texture when it draws it.
// Nothing here touches the GUI.

#include <string>
#include <string_view>

#include "app/pickers/object_preview/pixmap.h"
#include "base/result.h"

namespace icons {

using RgbaImage = object_preview::ColorImage;

// The largest side the rasteriser draws.
inline constexpr int kMaxRasterSide = 4096;

// Draws the document at its own size (its root width and height, else its
// view box), scale 1, anti-aliased, onto a transparent image. Errors: the
// SVG reader's, and a size that is not finite or above kMaxRasterSide.
base::Result<RgbaImage> rasterise_svg(std::string_view svg);

// `text` with every occurrence of `from` (not empty) replaced by `to`,
// scanning on after each replacement.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace icons
