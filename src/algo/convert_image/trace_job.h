#pragma once
// The trace job: the labelled working grid split into connected regions per
// colour, each traced into closed cubic splines and written as one filled
// SVG path, with a layer list, an owner map and flattened outlines. It runs
// on a worker thread and posts exactly one result into a shared inbox.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "algo/convert_image/types.h"

namespace convert_image {

struct TraceSettings {
  double corner_threshold_deg = 48.0;
  double length_threshold_px = 1.0;
  double splice_threshold_deg = 40.0;
  std::uint64_t max_iterations = 10;
  float overlap_px = 0.0f;
};

// The wizard's smoothing (0..100) and overlap in millimetres turned into
// tracer settings at `px_per_mm` working pixels a millimetre.
TraceSettings trace_settings(double smoothing, double overlap_mm, double px_per_mm);

// Working pixels a finished millimetre: 1 when the finished width is not
// usable.
double px_per_mm(std::uint32_t work_width, float width_mm);

// Pixel count of the smallest region worth sewing: the square of the
// smallest feature in pixels, rounded, saturated.
std::uint64_t speckle_area(float smallest_feature_mm, double px_per_mm);

struct TracedLayer {
  std::uint64_t area_px = 0;
  std::uint8_t colour = 0;
  friend bool operator==(const TracedLayer&, const TracedLayer&) = default;
};

struct OutlinePoint {
  float x = 0.0f;
  float y = 0.0f;
};

// The bounds of one flattened outline, in working pixels.
struct OutlineBox {
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
};

struct TraceResult {
  std::string svg;
  std::vector<TracedLayer> layers;
  std::vector<std::int32_t> layer_map;
  std::vector<std::vector<OutlinePoint>> outlines;
  std::vector<OutlineBox> outline_boxes;  // one per outline
};

// The bounds of a flattened outline (all zero for an empty one).
OutlineBox outline_box(const std::vector<OutlinePoint>& outline);

// Results of trace jobs, shared between the wizard and its workers. Workers
// only append; the wizard takes everything.
struct TraceInbox {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, TraceResult>> results;

  void post(std::uint64_t generation, TraceResult result);
  std::vector<std::pair<std::uint64_t, TraceResult>> take();
};

struct TraceJob {
  std::vector<PixelLabel> labels;
  std::vector<ColourEntry> colours;
  std::shared_ptr<TraceInbox> inbox;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t speckle_area = 0;
  TraceSettings settings;
  std::uint64_t generation = 0;
};

// The whole trace, without posting.
TraceResult trace_labels(const TraceJob& job);

// Body of a trace worker: traces the job and posts exactly one result (an
// empty one if anything failed) tagged with the job's generation.
void trace_to_svg(TraceJob job);

}  // namespace convert_image
