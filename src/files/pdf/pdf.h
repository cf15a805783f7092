#pragma once
// A small PDF writer: pages in millimetres, each page's drawing on one named
// optional-content layer, text in the standard Helvetica faces (referenced by
// name, not embedded, WinAnsi encoded), filled polygons and stroked
// polylines. The document is built in memory and serialised in one pass.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pdf {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

struct Point {
  double x = 0.0;  // millimetres from the page's bottom-left corner
  double y = 0.0;
};

struct Rgb {
  double r = 0.0, g = 0.0, b = 0.0;  // fractions 0 … 1
};

struct FontHandle {
  std::size_t index = 0;
};

struct LayerHandle {
  std::size_t page = 0;
};

class Document {
 public:
  // A document with its first page (width and height in mm) on a layer of
  // that name.
  Document(std::string title, double width_mm, double height_mm, std::string layer_name);

  LayerHandle first_layer() const { return {0}; }
  // One of the standard fonts Helvetica and Helvetica-Bold; others fail.
  base::Result<FontHandle> add_builtin_font(std::string_view name);
  LayerHandle add_page(double width_mm, double height_mm, std::string layer_name);

  void set_fill_color(LayerHandle layer, Rgb c);
  void set_stroke_color(LayerHandle layer, Rgb c);
  void set_line_width(LayerHandle layer, double points);
  // `text` is UTF-8; characters outside WinAnsi are shown as near
  // equivalents ("->" for an arrow) or "?".
  void text(LayerHandle layer, std::string_view text, double size_pt, Point at, FontHandle font);
  // One closed ring, filled with the non-zero winding rule.
  void fill_polygon(LayerHandle layer, const std::vector<Point>& ring);
  void stroke_polyline(LayerHandle layer, const std::vector<Point>& points, bool closed);

  std::size_t page_count() const { return pages_.size(); }
  // The whole file.
  std::string serialise() const;

 private:
  struct Page {
    double width_mm = 0.0, height_mm = 0.0;
    std::string layer;
    std::string content;
  };
  std::string title_;
  std::vector<std::string> fonts_;
  std::vector<Page> pages_;
};

// A UTF-8 text as WinAnsi bytes (invalid sequences become "?").
std::string to_win_ansi(std::string_view utf8);

}  // namespace pdf
