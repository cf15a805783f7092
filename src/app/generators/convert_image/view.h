#pragma once
// How the picture lies in the preview: `view_pan` is the source point at the
// pane's centre and `view_zoom` the screen points per source pixel, so a
// source point p shows at centre + (p − pan) · zoom. Wheel and two-finger
// zoom keep the point under the pointer (or between the fingers) in place;
// a drag on the Prepare step chooses the crop.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/generators/convert_image/state.h"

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

// A crop dragged from `start` to `end` (source pixels), cut at the
// picture's edges. A rectangle of 4 source pixels or less along either side
// is ignored (false); otherwise it
// becomes the crop, the finished size keeps its millimetres per source pixel
// (never below 1 mm) and a new grid falls due.
bool finish_crop_drag(ConvertImageState& state, std::pair<float, float> start, std::pair<float, float> end,
                      Instant now);

// The one-line hint under the preview naming the step's pointer gestures.
std::string footer_hint(WizardStep step);

// The part of the picture (source pixels) that the working grid covers: the
// crop it was built from cut to the picture the way the resampling cuts it
// (x and y raised to 0 and kept inside the picture, the size rounded, at
// least 1 and at most what is left of the picture), so a crop dragged beyond
// the picture maps exactly onto the grid. A crop edited since keeps the
// shown grid in place until its own grid lands. Before any grid exists: the
// crop.
CropRect grid_source_rect(const ConvertImageState& state);
// The same cut for a picture of `width` × `height` pixels (both above 0).
CropRect covered_crop(std::uint32_t width, std::uint32_t height, const CropRect& crop);

// Working pixels ↔ source pixels through grid_source_rect(). With an empty
// grid every point maps to the rectangle's corner (and working (0, 0)).
std::pair<float, float> working_to_source(const ConvertImageState& state, std::pair<float, float> w);
std::pair<float, float> source_to_working(const ConvertImageState& state, std::pair<float, float> p);

// The colour pick's window radius in working pixels: 0, 1 or 2 as a working
// pixel shows at more than half, at most half, or at most a quarter of a
// physical pixel (`view_zoom` points per source pixel, `pixels_per_point`).
int pick_radius(const ConvertImageState& state, float pixels_per_point);
// The colour taken off the working picture at cell (`x`, `y`): of the
// pixels of the (2r + 1)² window inside the grid with alpha at least 128,
// the first (row by row) nearest to the per-channel median, so the result is
// always a colour of the picture. Nothing outside the grid or when no pixel
// of the window is opaque enough.
std::optional<Rgb> pick_colour_at(const RgbaImage& work, std::int64_t x, std::int64_t y, int radius);
// Most colours a click on the picture adds to the palette.
inline constexpr std::size_t kMaxPickedColours = 24;
// A clicked colour joins the palette unless it is there already or the
// palette holds kMaxPickedColours; true when it was added.
bool add_picked_colour(ConvertImageState& state, Rgb colour, Instant now);

}  // namespace convert_image
