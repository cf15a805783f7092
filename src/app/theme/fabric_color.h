#pragma once
// The colour of the fabric in the hoop (any colour kind). The hoop plugin
// inserts the default; preferences and the display options replace it.

#include "engine/render_color.h"

namespace theme {

struct FabricColor {
  engine::Color color = engine::Color::hsla(40.0f, 0.41f, 0.93f, 1.0f);
  bool operator==(const FabricColor&) const = default;
};

}  // namespace theme
