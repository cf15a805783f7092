#pragma once
// The toolbar's pictures: small drawings in a 24 x 24 box made of stroked
// lines and arcs (outline icons) or filled polygons, rasterised into white
// pixels on transparent so that a panel tints them as it draws them.

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

inline constexpr std::size_t kIconCount = 20;

// Entry indices, in the order of the icon table.
enum IconIndex : std::uint8_t {
  kIconSelect = 0,
  kIconPan,
  kIconPen,
  kIconEdit,
  kIconMeta,
  kIconSatinColumn,
  kIconRuler,
  kIconText,
  kIconManual,
  kIconShapeAdd,
  kIconShapeRect,
  kIconShapeEllipse,
  kIconShapeStar,
  kIconShapePolygon,
  kIconShapeHeart,
  kIconStepBack,
  kIconStepForward,
  kIconSidePanel,
  kIconPlay,
  kIconPause,
};

// The name each picture's texture is registered under.
const char* icon_name(std::size_t index);
// Its pixel size: 128 for the toolbar's outline pictures, 24 for the others.
int icon_pixels(std::size_t index);

struct IconImage {
  int size = 0;                     // square side in pixels
  std::vector<std::uint8_t> rgba;   // straight RGBA, white with coverage in alpha
};

// Rasterises picture `index` (below kIconCount) at its pixel size.
IconImage rasterise_icon(std::size_t index);

}  // namespace tools
