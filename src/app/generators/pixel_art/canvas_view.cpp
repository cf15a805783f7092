/*
 * Works out the grid's rectangle in one pass: the fitted cell size first, then pinch turned into
 * scroll, scroll into zoom steps, drag into pan, and last a limit on the pan. Cell sizes are in
 * physical pixels, while the pan and the rectangles are in points. An empty cell_px means fitted,
 * and the pan then has no effect. Scroll and pinch too small for a step stay in the view for the
 * next frame, so layout_canvas should run once a frame for a view.
 */
#include "app/generators/pixel_art/canvas_view.h"

#include <algorithm>
#include <cmath>

namespace pixel_art {

namespace {

// Snaps a position in points to a whole physical pixel: 10.3 at scale 2 becomes 10.5.
float round_to_pixel(float v, float p) { return std::round(v * p) / p; }

}  // namespace

gui::Rect layout_canvas(CanvasView& view, const CanvasInput& in) {
  const float p = std::max(in.scale, 0.01f);
  const gui::Rect& area = in.area;
  const std::uint64_t gw = in.grid_w, gh = in.grid_h;
  if (gw != view.grid_w || gh != view.grid_h) {
    view.grid_w = gw;
    view.grid_h = gh;
    view.fit();
  }
  const float inner_w = std::max(area.width() - 16.0f, 0.0f), inner_h = std::max(area.height() - 16.0f, 0.0f);
  const float W = static_cast<float>(std::max<std::uint64_t>(gw, 1)), H = static_cast<float>(std::max<std::uint64_t>(gh, 1));
  float F = std::max(std::min(inner_w * p / W, inner_h * p / H), 0.0f);
  // A whole number of pixels keeps the fitted cells equally wide: 7.8 becomes 7. Below one pixel
  // the fraction has to stay.
  if (F >= 1.0f) F = std::floor(F);
  const float cx = area.centre_x(), cy = area.centre_y();
  const float gx = W * F / p, gy = H * F / p;
  const float tx = round_to_pixel(cx - gx / 2, p), ty = round_to_pixel(cy - gy / 2, p);

  const std::optional<ui_widgets::PinchGesture>& pinch = in.pinch;
  if (pinch) {
    if (pinch->pan_delta.x != 0.0f || pinch->pan_delta.y != 0.0f) {
      if (!view.cell_px) view.cell_px = F;
      view.pan_x += pinch->pan_delta.x;
      view.pan_y += pinch->pan_delta.y;
    }
    // Zoom is summed as a logarithm, and 0.22 of it makes one 40-point step: a pinch to 1.25 times
    // gives 0.223, so one step.
    float m = std::log(std::max(pinch->zoom, 0.001f)) + view.pinch_acc;
    while (std::fabs(m) >= 0.22f) {
      const float sign = m > 0 ? 1.0f : -1.0f;
      m -= 0.22f * sign;
      view.scroll_acc += 40.0f * sign;
    }
    view.pinch_acc = m;
  } else {
    view.pinch_acc = 0.0f;
  }
  if (in.hovered) view.scroll_acc += in.wheel_points;

  for (int guard = 0; guard < 1000; ++guard) {
    const float U = view.cell_px.value_or(F);
    float Xx = tx, Xy = ty;
    if (view.cell_px) {
      Xx = round_to_pixel(cx + view.pan_x - W * U / p / 2, p);
      Xy = round_to_pixel(cy + view.pan_y - H * U / p / 2, p);
    }
    float zoom_in = 0, zoom_out = 0;
    if (U > 1.0f) {
      zoom_in = std::min(std::max(std::round(1.25f * U), U + 1), std::max(U, 128.0f));
      zoom_out = std::max(1.0f, std::min(std::round(U / 1.25f), U - 1));
    } else if (U == 1.0f) {
      zoom_in = 2.0f;
      zoom_out = std::max(1.0f / 1.5f, std::min(F, 1.0f));
    } else {
      zoom_in = std::min(1.5f * U, 1.0f);
      zoom_out = std::max(U / 1.5f, std::min({F, 1.0f, U}));
    }
    if (std::fabs(view.scroll_acc) < 40.0f) break;
    const bool zoom_in_step = view.scroll_acc > 0;
    view.scroll_acc -= zoom_in_step ? 40.0f : -40.0f;
    const float candidate = zoom_in_step ? zoom_in : zoom_out;
    // At a zoom limit the step is still used up, so scroll does not pile up there.
    if (candidate == U) continue;
    float ax = cx, ay = cy;
    if (pinch) {
      ax = pinch->centre.x, ay = pinch->centre.y;
    } else if (in.hovered && in.pointer) {
      ax = in.pointer->x, ay = in.pointer->y;
    }
    // Keeps the grid point under the anchor in place. With 10 cells, scale 1, centre 100 and
    // anchor 70, going from 10 to 13 pixels moves the left edge from 50 to 44, so the pan is 9.
    const float u = U / p, v = candidate / p;
    view.pan_x = W * v / 2 + (ax - (ax - Xx) / u * v) - cx;
    view.pan_y = H * v / 2 + (ay - (ay - Xy) / u * v) - cy;
    view.cell_px = candidate;
  }

  if (in.dragged && (in.middle_down || ((in.space || in.primary_pans) && in.primary_down))) {
    if (!view.cell_px) view.cell_px = F;
    view.pan_x += in.pointer_delta.x;
    view.pan_y += in.pointer_delta.y;
  }

  if (!view.cell_px) return {tx, ty, tx + gx, ty + gy};
  const float sx = W * *view.cell_px / p, sy = H * *view.cell_px / p;
  // Leaves at least 32 points of a large enough grid in view; the floor of 0 keeps the clamp's
  // bounds in order.
  const float lx = std::max((area.width() + sx) / 2 - 32.0f, 0.0f), ly = std::max((area.height() + sy) / 2 - 32.0f, 0.0f);
  view.pan_x = std::clamp(view.pan_x, -lx, lx);
  view.pan_y = std::clamp(view.pan_y, -ly, ly);
  const float x = round_to_pixel(cx + view.pan_x - sx / 2, p), y = round_to_pixel(cy + view.pan_y - sy / 2, p);
  return {x, y, x + sx, y + sy};
}

}  // namespace pixel_art
