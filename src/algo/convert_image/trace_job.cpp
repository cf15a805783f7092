/*
 * Traces a grid of colour labels into an SVG picture, flattened outlines and a map from pixel to
 * layer. trace_to_svg runs trace_labels and posts the result, tagged with the job's generation, to
 * a TraceInbox whose list is guarded by a mutex. trace_labels gets its regions from
 * prepare_regions, largest first, may extend each one beneath those drawn later through
 * OverlapGrowth, and then fits splines to the pixels. A region's position in that list is its
 * drawing order, its key in the owner map and its index in the layer table, so the list must not
 * be reordered once the owners are filled in.
 */
#include "algo/convert_image/trace_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <numbers>

#include "algo/convert_image/tracer.h"
#include "base/version.h"

namespace convert_image {

using tracer::DPoint;
using tracer::IPoint;
using tracer::Rect;

// Smoothing 50 at 10 pixels per millimetre gives s = 0.5: corners at 55 degrees, a length of 10 *
// 4.5 / 10 = 4.5 pixels and splices at 45 degrees.
TraceSettings trace_settings(double smoothing, double overlap_mm, double px_per_mm) {
  double s = smoothing / 100.0;
  // NaN needs its own test because clamp would hand it through.
  s = std::isnan(s) ? 0.0 : std::clamp(s, 0.0, 1.0);
  TraceSettings t;
  t.corner_threshold_deg = 20.0 + 70.0 * s;
  // Never below one pixel, however coarse the grid.
  t.length_threshold_px = std::max(1.0, px_per_mm * (1.0 + 7.0 * s) / 10.0);
  t.splice_threshold_deg = 20.0 + 50.0 * s;
  t.max_iterations = 10;
  t.overlap_px = static_cast<float>(std::max(overlap_mm, 0.0) * px_per_mm);
  return t;
}

double px_per_mm(std::uint32_t work_width, float width_mm) {
  // The negated comparison also catches a NaN width; such input gives one pixel per millimetre
  // instead of a division by zero.
  if (work_width == 0 || !(width_mm > 1e-4f)) return 1.0;
  return static_cast<double>(work_width) / static_cast<double>(width_mm);
}

std::uint64_t speckle_area(float smallest_feature_mm, double px_per_mm) {
  // A feature of 0.5 mm at 10 pixels per millimetre has a side of 5 pixels and an area of 25.
  const float f = smallest_feature_mm * static_cast<float>(px_per_mm);
  const float side = f > 0.0f ? f : 0.0f;  // negatives and NaN give 0
  const float area = std::round(side * side);
  // The bound is 2 to the 64th, the first value that does not fit; converting a float that large
  // to an integer would be undefined.
  if (area >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(area);
}

void TraceInbox::post(std::uint64_t generation, TraceResult result) {
  const std::lock_guard lock(mutex);
  results.emplace_back(generation, std::move(result));
}

std::vector<std::pair<std::uint64_t, TraceResult>> TraceInbox::take() {
  const std::lock_guard lock(mutex);
  // Swapping in an empty list under the lock hands each posted result out once.
  return std::exchange(results, {});
}

namespace {

// One connected region of one colour: a run of the shared point list.
struct Region {
  // An index rather than a pointer, because the point list may reallocate while further colours
  // are added.
  std::size_t begin = 0;
  std::size_t count = 0;
  Rect rect;
  std::uint8_t colour = 0;
};

struct Regions {
  std::vector<IPoint> points;
  std::vector<Region> list;           // in drawing order, largest first
  std::vector<std::int32_t> owner;    // region per pixel, or −1
};

// Buckets the pixels by colour, finds each colour's connected clusters, sorts all clusters by size
// and records which one owns each pixel.
Regions prepare_regions(const TraceJob& job) {
  const std::uint32_t w = job.width, h = job.height;
  const std::size_t n = std::size_t(w) * h;
  Regions out;

  // Pixels of every traced colour, bucketed by colour in row-major order, so
  // each colour's pass touches only its own pixels.
  const std::size_t colours = std::min<std::size_t>(job.colours.size(), 256);
  std::vector<std::size_t> first(colours + 1, 0);
  // The counting and filling passes must use this same test, or the buckets would not match their
  // offsets.
  auto traced = [&](const PixelLabel& l) {
    return l.present != 0 && l.colour < colours && job.colours[l.colour].skip == 0;
  };
  for (std::size_t p = 0; p < n; ++p) {
    if (traced(job.labels[p])) ++first[job.labels[p].colour + 1];
  }
  for (std::size_t k = 0; k < colours; ++k) first[k + 1] += first[k];
  std::vector<std::uint32_t> pixels(first.back());
  {
    // The write positions advance in a copy, since `first` is still needed as the bucket bounds.
    std::vector<std::size_t> fill(first.begin(), first.end() - 1);
    for (std::size_t p = 0; p < n; ++p) {
      if (traced(job.labels[p])) pixels[fill[job.labels[p].colour]++] = static_cast<std::uint32_t>(p);
    }
  }

  tracer::BitImage mask(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
  tracer::LabelScratch scratch;
  const std::uint64_t min_points = std::max<std::uint64_t>(job.speckle_area, 1);
  for (std::size_t k = 0; k < colours; ++k) {
    const std::span<const std::uint32_t> own(pixels.data() + first[k], first[k + 1] - first[k]);
    if (own.empty()) continue;
    for (const std::uint32_t p : own) mask.set(static_cast<std::int32_t>(p % w), static_cast<std::int32_t>(p / w));
    tracer::ClusterList clusters = tracer::label_set_pixels(mask, own, min_points, scratch);
    // One mask serves every colour. Clearing just the pixels that were set costs less than wiping
    // the grid, and leaving them would join this colour to the next.
    for (const std::uint32_t p : own) {
      mask.set(static_cast<std::int32_t>(p % w), static_cast<std::int32_t>(p / w), false);
    }
    const std::size_t base = out.points.size();
    out.points.insert(out.points.end(), clusters.points.begin(), clusters.points.end());
    for (const tracer::ClusterSpan& c : clusters.clusters) {
      // Cluster spans count from the start of their own list, so they shift by the points already
      // stored: a span at 20 with 100 points before it begins at 120.
      out.list.push_back({base + c.begin, c.count, c.rect, static_cast<std::uint8_t>(k)});
    }
  }
  // Drawing large regions first leaves small ones visible on top; equal sizes stay in colour
  // order.
  std::stable_sort(out.list.begin(), out.list.end(),
                   [](const Region& a, const Region& b) { return a.count > b.count; });
  // Pixels that end up in no listed region keep -1.
  out.owner.assign(n, -1);
  for (std::size_t i = 0; i < out.list.size(); ++i) {
    const Region& r = out.list[i];
    for (std::size_t k = 0; k < r.count; ++k) {
      const IPoint p = out.points[r.begin + k];
      out.owner[std::size_t(p.y) * w + std::size_t(p.x)] = static_cast<std::int32_t>(i);
    }
  }
  return out;
}

// Pixels of regions drawn after region i lying within `radius` of region
// i's own pixels, reached through such pixels, in the order a breadth-first
// spread from the region meets them.
class OverlapGrowth {
 public:
  // Visits are stamped with the region index, which is never -1, so the grid needs no clearing
  // between regions. Each index can be grown only once per object, as a second call would find its
  // pixels already stamped.
  OverlapGrowth(std::uint32_t width, std::uint32_t height, float radius)
      : w_(width), h_(height), r2_(radius * radius),
        visited_(std::size_t(width) * height, -1), origin_(std::size_t(width) * height, 0) {}

  // The queue is both the work list and the result. The region's own pixels only start the spread
  // and are not returned.
  std::vector<std::uint32_t> grow(const Regions& regions, std::int32_t i) {
    std::vector<std::uint32_t> queue;
    const Region& r = regions.list[std::size_t(i)];
    for (std::size_t k = 0; k < r.count; ++k) {
      const IPoint s = regions.points[r.begin + k];
      spread(regions.owner, i, s.x, s.y, std::uint32_t(s.y) * w_ + std::uint32_t(s.x), std::uint32_t(s.y) * w_ + std::uint32_t(s.x), queue);
    }
    // Walks by index because spread appends to the queue, which may move its storage.
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const std::uint32_t q = queue[head];
      // The starting pixel is carried along, so distance is measured from the region and not from
      // the previous step.
      const std::uint32_t o = origin_[q];
      spread(regions.owner, i, static_cast<std::int32_t>(o % w_), static_cast<std::int32_t>(o / w_), q, o, queue);
    }
    return queue;
  }

 private:
  // Visits the 4 neighbours of pixel `at` (left, right, up, down), measuring
  // from (ox, oy), the region pixel `origin` the spread started from.
  void spread(const std::vector<std::int32_t>& owner, std::int32_t i, std::int32_t ox, std::int32_t oy,
              std::uint32_t at, std::uint32_t origin, std::vector<std::uint32_t>& queue) {
    const std::uint32_t x = at % w_, y = at / w_;
    auto take = [&](std::uint32_t nx, std::uint32_t ny) {
      const std::uint32_t n = ny * w_ + nx;
      // Only regions drawn later may be entered, as they will cover the overlap; the region itself
      // and those beneath it are refused.
      if (visited_[n] == i || owner[n] == -1 || owner[n] <= i) return;
      // Widened to signed 64 bits first, so a step to the left or up gives a negative difference
      // instead of wrapping.
      const float dx = static_cast<float>(std::int64_t(nx) - ox);
      const float dy = static_cast<float>(std::int64_t(ny) - oy);
      // With a radius of 2 the limit is 4: two pixels straight across pass with 4, while two
      // across and one down fail with 5.
      if (!(dx * dx + dy * dy <= r2_)) return;
      visited_[n] = i;
      origin_[n] = origin;
      queue.push_back(n);
    };
    if (x > 0) take(x - 1, y);
    if (x + 1 < w_) take(x + 1, y);
    if (y > 0) take(x, y - 1);
    if (y + 1 < h_) take(x, y + 1);
  }

  std::uint32_t w_, h_;
  float r2_;
  // The last region whose growth took each pixel.
  std::vector<std::int32_t> visited_;
  // Meaningful only for pixels stamped by the region now growing.
  std::vector<std::uint32_t> origin_;
};

void append_hex(std::string& out, const Rgb& c) {
  // Exactly fits '#', six digits and the terminating zero.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c[0], c[1], c[2]);
  out += buf;
}

// A spline holds a start point and then three points per cubic, and must not be empty. Each cubic
// becomes 8 chords, so 4 points give 1 + 8 = 9.
std::vector<OutlinePoint> flatten(const tracer::Spline& s) {
  std::vector<OutlinePoint> line;
  line.reserve(1 + 8 * (s.size() / 3));
  line.push_back({static_cast<float>(s[0].x), static_cast<float>(s[0].y)});
  for (std::size_t i = 1; i + 2 < s.size(); i += 3) {
    const DPoint p0 = s[i - 1], c1 = s[i], c2 = s[i + 1], p3 = s[i + 2];
    // Starts at 1 because the previous piece already added the shared point; at k = 8 the weights
    // are 0, 0, 0 and 1, so the piece ends exactly on p3.
    for (int k = 1; k <= 8; ++k) {
      const double t = k / 8.0, u = 1.0 - t;
      const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
      line.push_back({static_cast<float>(b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p3.x),
                      static_cast<float>(b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p3.y)});
    }
  }
  return line;
}

}  // namespace

OutlineBox outline_box(const std::vector<OutlinePoint>& outline) {
  if (outline.empty()) return {};
  // Starting from the first point rather than zero keeps the origin out of boxes that do not
  // contain it.
  OutlineBox b{outline.front().x, outline.front().y, outline.front().x, outline.front().y};
  for (const OutlinePoint& p : outline) {
    b.min_x = std::min(b.min_x, p.x);
    b.min_y = std::min(b.min_y, p.y);
    b.max_x = std::max(b.max_x, p.x);
    b.max_y = std::max(b.max_y, p.y);
  }
  return b;
}

TraceResult trace_labels(const TraceJob& job) {
  TraceResult result;
  const std::size_t n = std::size_t(job.width) * job.height;
  // An empty grid, or fewer labels than pixels, returns a result with no SVG text at all.
  if (n == 0 || job.labels.size() < n) return result;

  Regions regions = prepare_regions(job);
  const double corner = job.settings.corner_threshold_deg * std::numbers::pi / 180.0;
  const double splice = job.settings.splice_threshold_deg * std::numbers::pi / 180.0;
  // The growth grids take two entries per pixel, so they are allocated only when an overlap is
  // wanted.
  std::unique_ptr<OverlapGrowth> growth;
  if (job.settings.overlap_px >= 0.5f) {
    growth = std::make_unique<OverlapGrowth>(job.width, job.height, job.settings.overlap_px);
  }

  std::string paths;
  // Regions that yield no outline keep -1, so region and layer numbers can differ.
  std::vector<std::int32_t> layer_of(regions.list.size(), -1);
  std::vector<IPoint> grown_points;
  for (std::size_t i = 0; i < regions.list.size(); ++i) {
    const Region& region = regions.list[i];
    Rect rect = region.rect;
    grown_points.clear();
    if (growth) {
      for (const std::uint32_t p : growth->grow(regions, static_cast<std::int32_t>(i))) {
        const IPoint q{static_cast<std::int32_t>(p % job.width), static_cast<std::int32_t>(p / job.width)};
        grown_points.push_back(q);
        // The box must widen with the grown pixels, because the runs are built relative to it.
        rect.add(q.x, q.y);
      }
    }
    // A lone pixel's outline always reduces to a point: no layer.
    if (region.count == 1 && grown_points.empty()) continue;
    grown_points.insert(grown_points.end(), regions.points.begin() + std::ptrdiff_t(region.begin),
                        regions.points.begin() + std::ptrdiff_t(region.begin + region.count));
    std::vector<tracer::Spline> splines =
        tracer::trace_outlines(tracer::RowRuns::of(grown_points, rect), corner, job.settings.length_threshold_px,
                               job.settings.max_iterations, splice);
    if (splines.empty()) continue;
    for (tracer::Spline& s : splines) {
      for (DPoint& p : s) {
        // The splines come back relative to the box corner; this moves them to grid coordinates,
        // which the outlines and the translation below rely on.
        p.x += rect.left;
        p.y += rect.top;
      }
    }
    // Read before the push, so it is the index of the layer about to be added.
    layer_of[i] = static_cast<std::int32_t>(result.layers.size());
    result.layers.push_back({region.count, region.colour});

    const DPoint at = splines.front().front();
    // Path data is written relative to the first spline's start and the transform puts it back: a
    // start at (12, 7) gives an offset of (-12, -7) and translate(12,7). All splines of the region
    // share the offset.
    const DPoint offset{-at.x, -at.y};
    paths += "<path d=\"";
    for (const tracer::Spline& s : splines) paths += tracer::spline_path_data(s, true, offset, 2);
    paths += "\" fill=\"";
    append_hex(paths, job.colours[region.colour].thread);
    paths += "\" transform=\"translate(";
    paths += tracer::format_coordinate(at.x);
    paths += ',';
    paths += tracer::format_coordinate(at.y);
    paths += ")\"/>\n";
    for (const tracer::Spline& s : splines) {
      // One outline and one box per spline, pushed in pairs so their indices match; a layer with
      // holes therefore adds several.
      result.outlines.push_back(flatten(s));
      result.outline_boxes.push_back(outline_box(result.outlines.back()));
    }
  }

  result.layer_map.assign(n, -1);
  for (std::size_t p = 0; p < n; ++p) {
    const std::int32_t o = regions.owner[p];
    // Overlap growth does not change the owners, so a pixel maps to the layer of its own region
    // and not to one extended beneath it.
    if (o >= 0) result.layer_map[p] = layer_of[std::size_t(o)];
  }

  std::string& svg = result.svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<!-- Generator: Tolvane image tracer ";
  svg += base::kProgramVersion;
  svg += " -->\n";
  svg += "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  svg += std::to_string(job.width);
  svg += "\" height=\"";
  svg += std::to_string(job.height);
  svg += "\">\n";
  svg += paths;
  svg += "</svg>\n";
  return result;
}

// Takes the job by value, so the thread running it has its own labels and colours and can drop
// them early.
void trace_to_svg(TraceJob job) {
  TraceResult result;
  try {
    result = trace_labels(job);
  } catch (const std::exception&) {
    // A grid too large for memory still answers, with nothing traced: the
    // wizard waits for exactly one result per job.
    result = TraceResult{};
  }
  // Free the job's copies before the hand-over.
  job.labels = {};
  job.colours = {};
  // The generation travels with the result so that the receiver can tell which job it answers;
  // without an inbox the result is dropped.
  if (job.inbox) job.inbox->post(job.generation, std::move(result));
}

}  // namespace convert_image
