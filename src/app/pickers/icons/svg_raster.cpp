/*
 * Parses SVG text into paths, replays each into a cairo context and passes the finished surface to
 * the pixmap converter, which undoes cairo's premultiplied alpha. Paths are painted in the order
 * the parser lists them, each under its own transform and with its fill before its stroke, so
 * later paint covers earlier paint. A parse error or an oversized drawing returns before any
 * surface is made. The text replacement is a separate step that callers run on the SVG text
 * beforehand.
 */
#include "app/pickers/icons/svg_raster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "files/svg/svg.h"

namespace icons {

namespace {

void trace(cairo_t* cr, const std::vector<svg::Command>& commands) {
  // Tracks the pen in the path's own coordinates, because a quadratic needs its start point to be
  // turned into a cubic.
  svg::Point current;
  for (const svg::Command& c : commands) {
    switch (c.verb) {
      case svg::Verb::Move:
        cairo_move_to(cr, c.p[0].x, c.p[0].y);
        current = c.p[0];
        break;
      case svg::Verb::Line:
        cairo_line_to(cr, c.p[0].x, c.p[0].y);
        current = c.p[0];
        break;
      case svg::Verb::Quad: {
        // The same curve as a cubic: control points two thirds of the way
        // from each end towards the quadratic's control point.
        const svg::Point q = c.p[0], e = c.p[1];
        // With x values of 0 for the start, 3 for the control point and 6 for the end, the cubic's
        // control points land at 2 and 4.
        cairo_curve_to(cr, current.x + (q.x - current.x) * 2.0 / 3.0, current.y + (q.y - current.y) * 2.0 / 3.0,
                       e.x + (q.x - e.x) * 2.0 / 3.0, e.y + (q.y - e.y) * 2.0 / 3.0, e.x, e.y);
        current = e;
        break;
      }
      case svg::Verb::Cubic:
        cairo_curve_to(cr, c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y);
        current = c.p[2];
        break;
      case svg::Verb::Close: {
        cairo_close_path(cr);
        double x = 0.0, y = 0.0;
        // Closing moves the pen back to the start of the subpath, so a quadratic that follows must
        // begin there; cairo reports that point in the same coordinates.
        cairo_get_current_point(cr, &x, &y);
        current = {x, y};
        break;
      }
    }
  }
}

cairo_line_cap_t cap_of(svg::LineCap c) {
  switch (c) {
    case svg::LineCap::Round: return CAIRO_LINE_CAP_ROUND;
    case svg::LineCap::Square: return CAIRO_LINE_CAP_SQUARE;
    case svg::LineCap::Butt: break;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t join_of(svg::LineJoin j) {
  switch (j) {
    case svg::LineJoin::Round: return CAIRO_LINE_JOIN_ROUND;
    case svg::LineJoin::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case svg::LineJoin::Miter: break;
  }
  return CAIRO_LINE_JOIN_MITER;
}

void set_colour(cairo_t* cr, const objects::Rgb& c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

}  // namespace

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string s(text);
  // An empty pattern matches at every position, so the loop below would never end.
  if (from.empty()) return s;
  // Resuming after the inserted text keeps a replacement that contains the pattern from being
  // replaced again: "a" to "aa" turns "aba" into "aabaa".
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

base::Result<RgbaImage> rasterise_svg(std::string_view text) {
  auto parsed = svg::parse(text);
  if (!parsed) return parsed.error();
  const svg::Drawing& d = parsed.value();
  if (!std::isfinite(d.width) || !std::isfinite(d.height) || d.width > kMaxRasterSide ||
      d.height > kMaxRasterSide)
    return base::error("the drawing is larger than " + std::to_string(kMaxRasterSide) + " pixels a side");
  // The small tolerance stops rounding noise from adding a pixel: 24.0000000001 stays 24, while
  // 24.2 becomes 25. A zero size becomes 1.
  const int width = std::max(1, static_cast<int>(std::ceil(d.width - 1e-9)));
  const int height = std::max(1, static_cast<int>(std::ceil(d.height - 1e-9)));

  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return base::error("no memory for the picture");
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> owner(cairo_create(surface.get()), &cairo_destroy);
  cairo_t* cr = owner.get();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  for (const svg::DrawnPath& p : d.paths) {
    const svg::Matrix& m = p.transform;
    // Written as a negated test so that a NaN determinant is skipped too. A matrix that can't be
    // inverted would put the context in an error state, and every later path would be lost.
    if (!(std::abs(m.determinant()) > 1e-12)) continue;  // collapses to nothing
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.e, m.f);
    cairo_set_matrix(cr, &cm);
    cairo_new_path(cr);
    trace(cr, p.commands);
    if (p.fill) {
      cairo_set_fill_rule(cr, p.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      set_colour(cr, *p.fill);
      // Keeps the path, since the stroke below uses the same outline.
      cairo_fill_preserve(cr);
    }
    if (p.stroke && p.stroke_width > 0.0) {
      cairo_set_line_width(cr, p.stroke_width);
      cairo_set_line_cap(cr, cap_of(p.line_cap));
      cairo_set_line_join(cr, join_of(p.line_join));
      set_colour(cr, *p.stroke);
      cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
  }
  // Pending drawing must reach the pixel memory before it is read directly.
  cairo_surface_flush(surface.get());

  return object_preview::pixmap_to_color_image(cairo_image_surface_get_data(surface.get()), width, height,
                                               cairo_image_surface_get_stride(surface.get()));
}

}  // namespace icons
