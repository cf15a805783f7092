#pragma once
// The small pictures of real stitches that the pattern pickers show: their
// background by the thread's lightness, a canvas that strokes the stitches
// anti-aliased, and the result as a straight-alpha image.

#include <memory>

#include "app/pickers/object_preview/pixmap.h"
#include "model/objects/style.h"

namespace swatch_picker {

// (0.299 r + 0.587 g + 0.114 b) / 255.
double luminance(objects::Rgb c);
// (32, 25, 20) behind a light thread (luminance above 0.65), else
// (245, 239, 230).
objects::Rgb swatch_background(objects::Rgb thread);
// Each channel moved `fraction` of the way towards `target`, truncated.
objects::Rgb towards(objects::Rgb c, int target, double fraction);

enum class Join : unsigned char { Miter, Round };

class Canvas {
 public:
  // An opaque width x height picture in the background colour.
  Canvas(int width, int height, objects::Rgb background);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const;
  int height() const;

  void move_to(double x, double y);
  void line_to(double x, double y);
  // Drops the path built so far without drawing it.
  void clear_path();
  // Strokes the path built so far with round caps, then starts a new one.
  void stroke(objects::Rgb colour, double width, Join join = Join::Miter);
  object_preview::ColorImage image() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace swatch_picker
