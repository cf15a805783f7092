/*
 * Relates three coordinate spaces, screen points, source pixels and working-grid pixels, and turns
 * pointer gestures into changes of the wizard state. The gesture functions alter pan and zoom and
 * do nothing until fit_view has set a zoom above 0. A crop drag instead edits the crop and
 * finished size and arms the regrid. Conversions between picture and grid go through
 * grid_source_rect, so both directions use the same cut rectangle. Colour picking reads the
 * working grid, and a picked colour passes a limit and duplicate check before add_palette_colour
 * gets it.
 */
#include "app/generators/convert_image/view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "app/shell/ui_widgets/keys.h"

namespace convert_image {

void fit_view(ConvertImageState& s, float pane_width, float pane_height) {
  // A zoom above 0 is kept, so calling this every frame does not undo the user's zooming; setting
  // view_zoom back to 0 asks for a new fit.
  if (s.view_zoom > 0.0f) return;
  const float sw = std::max<float>(float(s.has_source ? s.source->width : 0), 1.0f);
  const float sh = std::max<float>(float(s.has_source ? s.source->height : 0), 1.0f);
  // The tighter side decides: a 1000 × 500 picture in an 824 × 624 pane gives min(0.8, 1.2) = 0.8.
  // A pane under 24 points gives a negative ratio, which the clamp raises to kMinViewZoom, so the
  // divisions by the zoom stay valid.
  s.view_zoom = std::clamp(std::min((pane_width - 24.0f) / sw, (pane_height - 24.0f) / sh), kMinViewZoom, kMaxViewZoom);
  s.view_pan = {sw / 2.0f, sh / 2.0f};
}

namespace {

// Zoom to `z1` keeping the source point at `q` from the centre in place.
void zoom_about(ConvertImageState& s, float z1, std::pair<float, float> q) {
  const float z = s.view_zoom;
  // The source point at q is pan + q / zoom, so the pan takes up the difference: from zoom 1 to 2
  // with q = 100 it moves by 50. The old zoom must be read before it is overwritten.
  s.view_pan.first += q.first / z - q.first / z1;
  s.view_pan.second += q.second / z - q.second / z1;
  s.view_zoom = z1;
}

}  // namespace

void wheel_zoom(ConvertImageState& s, std::pair<float, float> q, float delta) {
  if (delta == 0.0f || !(s.view_zoom > 0.0f)) return;
  // The exponential makes equal scrolls equal ratios: 100 points zoom by about 1.16, and −100
  // points take that back. Clamping before zoom_about keeps the pan still once a limit is reached.
  zoom_about(s, std::clamp(s.view_zoom * std::exp(0.0015f * delta), kMinViewZoom, kMaxViewZoom), q);
}

void pinch_zoom(ConvertImageState& s, float factor, std::pair<float, float> moved, std::pair<float, float> q) {
  // std::clamp passes NaN through, so a factor that is not finite has to stop here or it would
  // stay in the zoom and pan.
  if (!(s.view_zoom > 0.0f) || !std::isfinite(factor)) return;
  // The move is applied at the old zoom and before zooming, because q is the centre after the
  // move: the source point that has arrived there is the one to hold.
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
  float x0 = std::min(start.first, end.first), y0 = std::min(start.second, end.second);
  float x1 = std::max(start.first, end.first), y1 = std::max(start.second, end.second);
  // The grid only ever holds the picture's own pixels, so a rectangle
  // dragged past its edges is cut there: the finished size then follows
  // what is sewn, and the design keeps the picture's proportions.
  if (s.has_source && s.source) {
    x0 = std::max(x0, 0.0f);
    y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, float(s.source->width));
    y1 = std::min(y1, float(s.source->height));
  }
  const CropRect d{x0, y0, x1 - x0, y1 - y0};
  // A rectangle dragged wholly beside the picture comes out of the cut with a negative side (120
  // to 150 on a picture 100 wide gives −20) and is refused here too, as is NaN.
  if (!(d.width > 4.0f && d.height > 4.0f)) return false;
  // Taken from the old crop and size, so both ratios must be read before those are overwritten.
  // 100 mm over a 400 pixel crop is 0.25 mm a pixel, and a new crop 200 wide becomes 50 mm.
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

namespace {

// Float to whole pixels as the resampling converts them: NaN and negatives
// give 0, too large saturates.
std::uint32_t whole_pixels(float v) {
  if (!(v > 0.0f)) return 0;
  // As a float this constant is 2^32, so anything below it fits the cast that follows; converting
  // a larger value would be undefined.
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return std::uint32_t(v);
}

}  // namespace

CropRect covered_crop(std::uint32_t width, std::uint32_t height, const CropRect& crop) {
  // An empty picture must leave here, since width - 1 below would wrap around.
  if (width == 0 || height == 0) return crop;
  const std::uint32_t x = std::min(whole_pixels(crop.x), width - 1);
  const std::uint32_t y = std::min(whole_pixels(crop.y), height - 1);
  const float w = crop.width >= 1.0f ? crop.width : 1.0f;
  const float h = crop.height >= 1.0f ? crop.height : 1.0f;
  // The corner is truncated but the size rounded. On a picture 100 wide, x = 90.7 and width 20.4
  // become 90 and 20, and the size is then cut to the 10 pixels left. As x is at most width - 1,
  // at least one pixel remains.
  const std::uint32_t cw = std::max<std::uint32_t>(1, std::min(whole_pixels(std::round(w)), width - x));
  const std::uint32_t ch = std::max<std::uint32_t>(1, std::min(whole_pixels(std::round(h)), height - y));
  return {float(x), float(y), float(cw), float(ch)};
}

CropRect grid_source_rect(const ConvertImageState& s) {
  if (s.work.width == 0 || s.work.height == 0 || !s.has_source) return s.crop;
  return covered_crop(s.source->width, s.source->height, s.grid_crop);
}

std::pair<float, float> working_to_source(const ConvertImageState& s, std::pair<float, float> w) {
  const CropRect r = grid_source_rect(s);
  if (s.work.width == 0 || s.work.height == 0) return {r.x, r.y};
  return {r.x + w.first * r.width / float(s.work.width), r.y + w.second * r.height / float(s.work.height)};
}

std::pair<float, float> source_to_working(const ConvertImageState& s, std::pair<float, float> p) {
  const CropRect r = grid_source_rect(s);
  if (!(r.width > 0.0f && r.height > 0.0f)) return {0.0f, 0.0f};
  return {(p.first - r.x) * float(s.work.width) / r.width, (p.second - r.y) * float(s.work.height) / r.height};
}

int pick_radius(const ConvertImageState& s, float pixels_per_point) {
  float g = s.view_zoom * pixels_per_point;
  const CropRect r = grid_source_rect(s);
  if (r.width > 0.0f && s.work.width > 0) g *= float(s.work.width) / r.width;
  if (!(g > 0.0f)) return 0;
  const float k = std::floor(0.5f / g);
  if (k == 0.0f || !std::isfinite(k)) return 0;
  return int(std::min(k, 2.0f));
}

std::optional<Rgb> pick_colour_at(const RgbaImage& work, std::int64_t x, std::int64_t y, int radius) {
  const std::int64_t w = work.width, h = work.height;
  if (x < 0 || y < 0 || x >= w || y >= h || work.pixels.size() < std::size_t(w * h * 4)) return std::nullopt;
  // A radius of at most 2 bounds the window to 25 pixels, the size of the median's array below.
  radius = std::clamp(radius, 0, 2);
  std::vector<Rgb> found;
  found.reserve(25);
  for (std::int64_t j = y - radius; j <= y + radius; ++j) {
    for (std::int64_t i = x - radius; i <= x + radius; ++i) {
      if (i < 0 || j < 0 || i >= w || j >= h) continue;
      const std::uint8_t* p = &work.pixels[std::size_t(j * w + i) * 4];
      if (p[3] >= 128) found.push_back({p[0], p[1], p[2]});
    }
  }
  if (found.empty()) return std::nullopt;
  std::array<int, 3> median{};
  for (int c = 0; c < 3; ++c) {
    std::array<std::uint8_t, 25> values{};
    for (std::size_t k = 0; k < found.size(); ++k) values[k] = found[k][std::size_t(c)];
    std::sort(values.begin(), values.begin() + std::ptrdiff_t(found.size()));
    // Just the filled front part is sorted. An even count takes the upper middle: of four values,
    // the third smallest.
    median[std::size_t(c)] = values[found.size() / 2];
  }
  const auto distance = [&](const Rgb& v) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += (v[std::size_t(c)] - median[std::size_t(c)]) * (v[std::size_t(c)] - median[std::size_t(c)]);
    return d;
  };
  // The medians of the channels can form a colour no pixel has, hence the search for the nearest
  // real one. The strict comparison keeps the earliest pixel on a tie.
  const Rgb* best = &found.front();
  for (const Rgb& v : found)
    if (distance(v) < distance(*best)) best = &v;
  return *best;
}

bool add_picked_colour(ConvertImageState& s, Rgb colour, Instant now) {
  // add_palette_colour returns nothing, so both refusals are tested here first to let the result
  // tell whether a colour was added.
  if (s.palette.size() >= kMaxPickedColours) return false;
  if (std::find(s.palette.begin(), s.palette.end(), colour) != s.palette.end()) return false;
  add_palette_colour(s, colour, now);
  return true;
}

}  // namespace convert_image
