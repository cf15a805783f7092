/*
 * Chooses swatch colours from the thread and wraps a cairo image surface for drawing. The
 * constructor paints the background, move_to and line_to gather a path in the cairo context,
 * stroke paints and clears it, and image converts the pixels at any point between strokes.
 */
#include "app/pickers/swatch_picker/swatch_canvas.h"

#include <cairo.h>

#include <algorithm>

namespace swatch_picker {

// The weights add up to 1, so the result runs from 0 for black to 1 for white.
double luminance(objects::Rgb c) { return (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255.0; }

objects::Rgb swatch_background(objects::Rgb thread) {
  return luminance(thread) > 0.65 ? objects::Rgb{32, 25, 20} : objects::Rgb{245, 239, 230};
}

objects::Rgb towards(objects::Rgb c, int target, double fraction) {
  auto ch = [&](std::uint8_t v) {
    // The difference is signed, so the same formula darkens and lightens: 100 towards 255 by 0.35
    // is 154.25, stored as 154. Clamping comes before the cast because converting an out-of-range
    // double to a byte is undefined.
    const double r = v + (target - v) * fraction;
    return static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
  };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

struct Canvas::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0, height = 0;
};

Canvas::Canvas(int width, int height, objects::Rgb background) : impl_(std::make_unique<Impl>()) {
  // Sizes below 1 are raised to 1, and width() and height() report the raised values.
  impl_->width = std::max(1, width);
  impl_->height = std::max(1, height);
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, impl_->width, impl_->height);
  impl_->cr = cairo_create(impl_->surface);
  cairo_set_antialias(impl_->cr, CAIRO_ANTIALIAS_GOOD);
  cairo_set_source_rgb(impl_->cr, background.r / 255.0, background.g / 255.0, background.b / 255.0);
  cairo_paint(impl_->cr);
}

Canvas::~Canvas() {
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}

int Canvas::width() const { return impl_->width; }
int Canvas::height() const { return impl_->height; }

void Canvas::move_to(double x, double y) { cairo_move_to(impl_->cr, x, y); }
void Canvas::line_to(double x, double y) { cairo_line_to(impl_->cr, x, y); }

void Canvas::clear_path() { cairo_new_path(impl_->cr); }

// Colour, width, cap and join are set on every call, so no stroke inherits them from the one
// before. The join shows only where a path bends; separate segments are shaped by their round
// caps.
void Canvas::stroke(objects::Rgb colour, double width, Join join) {
  cairo_t* cr = impl_->cr;
  cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, join == Join::Round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
}

object_preview::ColorImage Canvas::image() const {
  // Cairo may still hold pending drawing, which must reach the surface before its memory is read
  // directly. The stride goes along because rows can be longer than the visible pixels.
  cairo_surface_flush(impl_->surface);
  return object_preview::pixmap_to_color_image(cairo_image_surface_get_data(impl_->surface), impl_->width,
                                               impl_->height, cairo_image_surface_get_stride(impl_->surface));
}

}  // namespace swatch_picker
