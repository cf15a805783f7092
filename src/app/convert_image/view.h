#pragma once
// How the picture lies in the preview: `view_pan` is the source point at the
// pane's centre and `view_zoom` the screen points per source pixel, so a
// source point p shows at centre + (p − pan) · zoom. Wheel and two-finger
// zoom keep the point under the pointer (or between the fingers) in place;
// a drag on the Prepare step chooses the crop.

#include <string>
#include <utility>

#include "app/convert_image/state.h"

namespace convert_image {

inline constexpr float kMinViewZoom = 0.02f;
inline constexpr float kMaxViewZoom = 64.0f;

// When no zoom is set yet: the whole picture fitted into a pane of this
// size with a 12-point margin, centred.
void fit_view(ConvertImageState& state, float pane_width, float pane_height);
// Wheel: `delta` points of scroll (up positive) at `q`, the pointer's offset
// from the pane's centre in screen points.
void wheel_zoom(ConvertImageState& state, std::pair<float, float> q, float delta);
// One frame of a two-finger gesture: zoom `factor`, centre moved by
// `moved` (screen points), centre now at `q` from the pane's centre.
void pinch_zoom(ConvertImageState& state, float factor, std::pair<float, float> moved, std::pair<float, float> q);
// A drag that moved the pointer by `moved` screen points.
void drag_pan(ConvertImageState& state, std::pair<float, float> moved);

// A crop dragged from `start` to `end` (source pixels). A rectangle of 4
// source pixels or less along either side is ignored (false); otherwise it
// becomes the crop, the finished size keeps its millimetres per source pixel
// (never below 1 mm) and a new grid falls due.
bool finish_crop_drag(ConvertImageState& state, std::pair<float, float> start, std::pair<float, float> end,
                      Instant now);

// The one-line hint under the preview naming the step's pointer gestures.
std::string footer_hint(WizardStep step);

}  // namespace convert_image
