#pragma once
// The pictures of the toolbar, the shape picker, the playback controls and
// the Panel button: compiled-in SVG text in a 24-unit view box drawn in
// "currentColor". The toolbar and shape pictures are outline drawings
// declared at 128 pixels, the Panel picture at 24; the playback pictures
// are filled and declare no size (their view box gives 24). Before
// rasterising, the colour becomes white, so a panel tints the texture as it
// draws it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/pickers/icons/svg_raster.h"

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

// The name each picture's texture is registered under ("" past the end).
const char* icon_name(std::size_t index);

// The SVG source of picture `index` (below kIconCount).
std::string_view icon_source(std::size_t index);

// The colour rewrite: every "currentColor" becomes "white". Declared sizes
// are kept, so each picture is drawn at the size its source declares.
std::string rewrite_icon_text(std::string_view svg);

// Picture `index`, checked to be UTF-8, rewritten and rasterised at its
// declared size. A source that does not rasterise is a defect of the
// program (fatal).
icons::RgbaImage rasterise_icon(std::size_t index);

}  // namespace tools
