/*
 * Keeps the preview's zoom and pan as arithmetic on the state, without drawing. A zoom of zero or
 * less means not fitted yet: fit_view sets it then, and the wheel, pinch and drag functions do
 * nothing until it has. Their movements come in screen points and are divided by the zoom to give
 * source pixels. The crop drag comes in source pixels already.
 */
#include "app/convert_image/view.h"

#include <algorithm>
#include <cmath>

#include "app/ui_widgets/keys.h"

namespace convert_image {

void fit_view(ConvertImageState& s, float pane_width, float pane_height) {
  if (s.view_zoom > 0.0f) return;
  // The floor of 1 keeps the divisions below valid without a source.
  const float sw = std::max<float>(float(s.has_source ? s.source->width : 0), 1.0f);
  const float sh = std::max<float>(float(s.has_source ? s.source->height : 0), 1.0f);
  // An 800 x 600 picture in a 424 x 324 pane gives min(400/800, 300/600) = 0.5. The clamp also
  // makes the negative fit of a pane under 24 points positive.
  s.view_zoom = std::clamp(std::min((pane_width - 24.0f) / sw, (pane_height - 24.0f) / sh), kMinViewZoom, kMaxViewZoom);
  s.view_pan = {sw / 2.0f, sh / 2.0f};
}

namespace {

// Zoom to `z1` keeping the source point at `q` from the centre in place.
void zoom_about(ConvertImageState& s, float z1, std::pair<float, float> q) {
  const float z = s.view_zoom;
  // At q = 100, going from zoom 1 to 2 moves the pan by 100 - 50 = 50.
  s.view_pan.first += q.first / z - q.first / z1;
  s.view_pan.second += q.second / z - q.second / z1;
  s.view_zoom = z1;
}

}  // namespace

void wheel_zoom(ConvertImageState& s, std::pair<float, float> q, float delta) {
  if (delta == 0.0f || !(s.view_zoom > 0.0f)) return;
  zoom_about(s, std::clamp(s.view_zoom * std::exp(0.0015f * delta), kMinViewZoom, kMaxViewZoom), q);
}

void pinch_zoom(ConvertImageState& s, float factor, std::pair<float, float> moved, std::pair<float, float> q) {
  if (!(s.view_zoom > 0.0f) || !std::isfinite(factor)) return;
  // The pan uses the old zoom, so it comes before zoom_about.
  s.view_pan.first -= moved.first / s.view_zoom;
  s.view_pan.second -= moved.second / s.view_zoom;
  zoom_about(s, std::clamp(s.view_zoom * factor, kMinViewZoom, kMaxViewZoom), q);
}

void drag_pan(ConvertImageState& s, std::pair<float, float> moved) {
  if (!(s.view_zoom > 0.0f)) return;
  s.view_pan.first -= moved.first / s.view_zoom;
  s.view_pan.second -= moved.second / s.view_zoom;
}

bool finish_crop_drag(ConvertImageState& s, std::pair<float, float> start, std::pair<float, float> end, Instant now) {
  const CropRect d{std::min(start.first, end.first), std::min(start.second, end.second),
                   std::abs(end.first - start.first), std::abs(end.second - start.second)};
  // Written as a negation so that NaN is rejected too.
  if (!(d.width > 4.0f && d.height > 4.0f)) return false;
  // Needs the old crop: 100 mm over 400 pixels is 0.25, so a 200-pixel crop becomes 50 mm.
  const float rx = s.crop.width > 0.0f ? s.width_mm / s.crop.width : 1.0f;
  const float ry = s.crop.height > 0.0f ? s.height_mm / s.crop.height : 1.0f;
  s.width_mm = std::max(d.width * rx, 1.0f);
  s.height_mm = std::max(d.height * ry, 1.0f);
  s.crop = d;
  s.regrid_due = now;
  return true;
}

std::string footer_hint(WizardStep step) {
  switch (step) {
    case WizardStep::Prepare:
      return "Drag to crop \u00b7 scroll to zoom \u00b7 middle- or right-drag to pan";
    case WizardStep::Colours:
      return "Click to take a colour off the image \u00b7 scroll to zoom \u00b7 drag to pan";
    case WizardStep::Refine:
      return "Drag to brush \u00b7 scroll to zoom \u00b7 middle- or right-drag to pan \u00b7 " +
             ui_widgets::shortcut_text(ui_widgets::kShortcutPlain, "Z", "+") + " to undo";
    case WizardStep::Stitching:
      return "Click a region to set how it is sewn \u00b7 scroll to zoom \u00b7 drag to pan";
  }
  return {};
}

}  // namespace convert_image
