#pragma once
// The millimetre grid and the two axes through the design origin: flat
// segments over a fixed 1000 x 1000 mm square, grid lines at depth -2.0,
// axes at -1.9 (over the grid). Never thinner than a screen pixel.

#include "engine/app.h"

namespace lines {
struct Lines2d;
}
namespace objects {
struct ViewSettings;
}

namespace grid {

inline constexpr float kHalfExtent = 1889.75f;  // 500 mm in canvas pixels
inline constexpr float kGridDepth = -2.0f;
inline constexpr float kAxisDepth = -1.9f;

// Adds the grid lines and axes the view settings ask for. `pixel` is the
// size of a screen pixel in canvas units (0 when unknown): lines thinner
// than a pixel are drawn one pixel wide and faded in proportion.
void add_grid(lines::Lines2d& lines, const objects::ViewSettings& view, float pixel = 0.0f);

void draw_grid(engine::Ctx& ctx);

class GridPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace grid
