#pragma once
// The image tracer's building blocks: bit images, 4-connected labelling, the outline
// walk along pixel edges, staircase and vertex reduction, corners, smoothing,
// splice points and the cubic fit, and the SVG number text. Coordinates are
// working pixels: pixel (x, y) covers the square (x, y)-(x + 1, y + 1), y
// grows downwards.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace convert_image::tracer {

struct IPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const IPoint&, const IPoint&) = default;
};

struct DPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const DPoint&, const DPoint&) = default;
};

// Bounding rectangle, left/top inclusive, right/bottom exclusive; empty
// while left = right and top = bottom.
struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return left == right && top == bottom; }
  void add(std::int32_t x, std::int32_t y);
  void add(const Rect& other);
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A grid of bits packed 32 to a word, row-major; outside reads as unset.
class BitImage {
 public:
  BitImage() = default;
  BitImage(std::int32_t width, std::int32_t height);
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  bool get(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
    return (words_[i >> 5] >> (i & 31)) & 1u;
  }
  void set(std::int32_t x, std::int32_t y, bool on = true);
  bool all_set() const;
  // Every bit flipped (bits beyond the last pixel stay clear).
  BitImage negative() const;
  // Indices y × width + x of the set pixels, in row-major order.
  std::vector<std::uint32_t> set_pixels() const;

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint32_t> words_;
};

// Set pixels as half-open runs [first, second) of x per row, rows in order:
// the tracer's region images, whose cost follows their outlines rather
// than the area of their bounding rectangle.
struct RowRuns {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::size_t> row_begin;  // height + 1 offsets into runs
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;

  bool get(std::int32_t x, std::int32_t y) const;
  static RowRuns of(const BitImage& image);
  // The pixels given (each once) inside `rect`, in its coordinates.
  static RowRuns of(const std::vector<IPoint>& points, const Rect& rect);
};

// Clusters stored back to back: cluster k owns points[begin, begin + count),
// in the order its pixels joined it.
struct ClusterSpan {
  std::size_t begin = 0;
  std::size_t count = 0;
  Rect rect;
};

struct ClusterList {
  std::vector<IPoint> points;
  std::vector<ClusterSpan> clusters;
  Rect bounds;  // of every set pixel, kept or not
};

// Scratch grids for labelling, reused across calls on grids of one size.
struct LabelScratch {
  std::vector<std::uint32_t> label;
  std::vector<std::uint32_t> next;
};

// 4-connected labelling scanning rows from the top, each from the left: a
// pixel joins its upper or left neighbour's cluster; where both differ the
// smaller cluster is merged into the larger (left into upper on equal
// counts). Clusters come in the order of their first pixel; only those of at
// least `min_points` points are listed. Labels are 32-bit, so any grid that
// fits in memory is labelled.
ClusterList label_clusters(const BitImage& image, std::uint64_t min_points = 1);
// The same over the set pixels given by index in row-major order.
ClusterList label_set_pixels(const BitImage& image, std::span<const std::uint32_t> set_pixels,
                             std::uint64_t min_points, LabelScratch& scratch);

// The bits of one cluster over its own rectangle.
BitImage cluster_image(const IPoint* points, std::size_t count, const Rect& rect);

// Closed walk along pixel edges: the start, every corner, the start again.
// Outer boundaries (hole = false) run clockwise on screen, holes counter-
// clockwise. Empty when the walk gets stuck (no possible move, or more steps
// than the image has pixel edges).
std::vector<IPoint> walk_outline(const BitImage& image, bool hole);
std::vector<IPoint> remove_staircase(const std::vector<IPoint>& walked, bool hole);
std::vector<IPoint> reduce_penalties(const std::vector<IPoint>& outline);

// Signed turn at the middle point from a to b to c, in (−π, π]; positive
// for a clockwise turn on screen; not a number for a zero-length edge.
double turn_at(const DPoint& a, const DPoint& b, const DPoint& c);
// Turn from the direction of u to that of v.
double turn_between(const DPoint& u, const DPoint& v);

// One flag per distinct point of a closed outline (last point = first).
std::vector<bool> find_corners(const std::vector<DPoint>& closed, double threshold_rad);

struct SmoothedOutline {
  std::vector<DPoint> points;  // closed
  std::vector<bool> corners;   // one per distinct point
};
SmoothedOutline smooth_outline(const std::vector<DPoint>& closed, std::vector<bool> corners,
                               double length_threshold, std::uint64_t max_iterations);

std::vector<bool> find_splice_points(const std::vector<DPoint>& closed, double splice_threshold_rad);

struct Cubic {
  DPoint p0, c1, c2, p3;
};

Cubic least_squares_cubic(const std::vector<DPoint>& points, const std::vector<double>& params,
                          const DPoint& t1, const DPoint& t2);
std::vector<Cubic> fit_cubics(const std::vector<DPoint>& points, const DPoint& t1, const DPoint& t2);
// The two control points of one section's cubic (first 100 points fitted,
// S-bends straightened).
std::pair<DPoint, DPoint> section_cubic(const std::vector<DPoint>& section);

// A closed run of cubics: start, then control, control, end per cubic.
using Spline = std::vector<DPoint>;

// Spline of one smoothed closed outline; empty when it has fewer than two
// distinct points.
Spline outline_spline(const std::vector<DPoint>& closed, double splice_threshold_rad);

// The region's closed splines, outer boundary first, then its holes.
std::vector<Spline> trace_outlines(const RowRuns& image, double corner_threshold_rad, double length_threshold_px,
                                   std::uint64_t max_iterations, double splice_threshold_rad);
std::vector<Spline> trace_outlines(const BitImage& image, double corner_threshold_rad, double length_threshold_px,
                                   std::uint64_t max_iterations, double splice_threshold_rad);

// Fixed-point text: with a precision, that many decimals then trailing
// zeros and point cut ("-0" kept); without, the shortest text that reads
// back as the same value. Non-finite values print as 0.
std::string format_coordinate(double value, std::optional<int> precision = std::nullopt);

// "M x y " then "C x1 y1 x2 y2 x3 y3 " per cubic and, when closed, "Z ";
// empty for fewer than four points.
std::string spline_path_data(const Spline& spline, bool close, const DPoint& offset, std::optional<int> precision);

}  // namespace convert_image::tracer
