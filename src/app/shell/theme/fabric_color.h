#pragma once
// The colour of the fabric in the hoop (any colour kind). The hoop plugin
// inserts the default; preferences and the display options replace it.

#include <array>
#include <cstdint>

#include "engine/render_color.h"

namespace theme {

struct FabricColor {
  engine::Color color = engine::Color::hsla(40.0f, 0.41f, 0.93f, 1.0f);
  bool operator==(const FabricColor&) const = default;
};

// The fabric's colour as 8-bit sRGB with alpha: the given resource's, or the
// default one where none is set.
inline std::array<std::uint8_t, 4> fabric_srgba(const FabricColor* fabric) {
  return (fabric ? fabric->color : FabricColor{}.color).to_srgba_u8();
}

}  // namespace theme
