#pragma once
// Small pictures of an object's stitches: its polylines with their thread
// colours, fitted into a canvas and stroked one path per colour.

#include <cstddef>
#include <span>
#include <vector>

#include "app/pickers/object_preview/pixmap.h"
#include "model/objects/object.h"

namespace swatch_picker {
class Canvas;
}

namespace object_preview {

struct PreviewRun {
  std::vector<objects::Vec2> points;
  objects::Rgb color;
};

// The object's stitches cut at jumps (a jump stitch starts the next
// polyline, stitch 0 never cuts); without stitches, its flattened subpaths,
// each segment once (a segment given again, either way round, is left out
// and cuts the polyline there).
std::vector<std::vector<objects::Vec2>> object_polylines(const objects::DesignObject& object);

// The object's polylines cut at jumps and colour-block boundaries, each in
// its block's colour (stitches past the last block stay in it). Without
// stitches or colour blocks every polyline takes `fallback`.
std::vector<PreviewRun> collect_preview_runs(const objects::DesignObject& object, objects::Rgb fallback);

// The most segments one picture strokes: a picture of more shows every
// n-th, so that no object costs the frame more than these.
inline constexpr std::size_t kMaxThumbnailSegments = 16384;

// A point of a picture, in pixels from its top left.
struct PixelPoint {
  double x = 0.0;
  double y = 0.0;
};

// What a picture of the runs strokes in one colour: polylines in pixels.
struct ThumbnailPath {
  objects::Rgb color;
  std::vector<std::vector<PixelPoint>> lines;
};

// The runs fitted into a width x height picture with `margin` pixels on
// every side, keeping proportions and centring, design y up: one path per
// distinct colour (in order of first appearance). A segment lying where one
// of its colour already lies, to an eighth of a pixel either way round, is
// given once, and past kMaxThumbnailSegments distinct segments every n-th
// is given, each as a line of its own. Nothing when the runs hold no point;
// a colour of lone points has no lines.
std::vector<ThumbnailPath> thumbnail_paths(std::span<const PreviewRun> runs, int width, int height, float margin);

// Strokes the runs' thumbnail_paths into the canvas, `stroke` pixels wide
// with round caps and joins.
void paint_stitch_thumbnail(swatch_picker::Canvas& canvas, std::span<const PreviewRun> runs, float margin,
                            float stroke);

// The object's picture at width x height pixels: its runs stroked `stroke`
// pixels wide with a 6 pixel margin, over the swatch background chosen by
// its thread colour.
ColorImage object_swatch_image(const objects::DesignObject& object, int width, int height, float stroke);

}  // namespace object_preview
