#pragma once
// Where the pixel-art window puts its grid of cells inside a canvas area:
// fitted with whole-pixel cells, or zoomed (wheel, pinch) and panned (middle
// button, Space or primary drag, two fingers) by the user. Pure: the frame's
// pointer and gesture facts come in, the view is updated and the grid's
// rectangle comes out.

#include <cstdint>
#include <optional>

#include "app/shell/gui/areas.h"
#include "app/shell/ui_widgets/pinch.h"
#include "model/pixel_art/state.h"

namespace pixel_art {

struct CanvasInput {
  float scale = 1.0f;  // physical pixels per point, at least 0.01
  gui::Rect area;      // the rectangle allocated for the canvas
  bool hovered = false;
  bool dragged = false;
  std::optional<engine::Vec2> pointer;  // hover position
  float wheel_points = 0.0f;            // vertical scroll this frame
  std::optional<ui_widgets::PinchGesture> pinch;
  bool middle_down = false;
  bool primary_down = false;
  bool space = false;
  bool primary_pans = false;  // the Stitch step: a primary drag pans
  engine::Vec2 pointer_delta;
  std::uint64_t grid_w = 0;
  std::uint64_t grid_h = 0;
};

// The grid's rectangle this frame; one cell is width / grid_w points wide.
gui::Rect layout_canvas(CanvasView& view, const CanvasInput& in);

}  // namespace pixel_art
