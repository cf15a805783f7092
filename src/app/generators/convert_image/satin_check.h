#pragma once
// Which traced regions would become satin columns at "Create stitches" with
// narrow shapes turned into satin: the objects that creation would make are
// rebuilt from the traced SVG, trimmed as creation trims them, and each fill
// is run through the automatic satin conversion. Nothing touches the design;
// the function is pure and may run on any thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "algo/convert_image/types.h"

namespace convert_image {

enum class SatinClass : std::uint8_t {
  Converts = 0,      // becomes a satin column
  StaysNarrow = 1,   // narrow enough, but no good column: stays a fill
  OutsideWidth = 2,  // too wide, too thin or not a fill: not converted
};

// One rung of a converting region, in working-grid pixels; `dark` when the
// region's thread is dark (the rung is then drawn light).
struct RungLine {
  float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
  std::uint8_t dark = 0;
};

// Pixels [start, end) of one row of the working grid.
struct PixelRun {
  std::uint32_t row = 0, start = 0, end = 0;
  friend bool operator==(const PixelRun&, const PixelRun&) = default;
};

struct SatinCheckJob {
  std::string svg;                          // the trace, in working-grid pixels
  std::vector<ConvertRole> roles;           // per traced layer
  std::vector<std::uint8_t> layer_colours;  // per traced layer: its colour index
  std::vector<Rgb> thread_colours;          // per colour
  std::vector<std::int32_t> layer_map;      // per working pixel: its layer or -1
  std::uint64_t key = 0;
  std::uint64_t width = 0, height = 0;      // working grid
  float width_mm = 0.0f, height_mm = 0.0f;  // finished size
  float satin_max_width_mm = 5.0f;
  bool remove_overlaps = false;
};

struct SatinCheckResult {
  std::vector<RungLine> rung_lines;
  std::vector<PixelRun> kept_runs;  // pixels of the StaysNarrow layers, row-major
  std::map<std::uint32_t, SatinClass> classes;  // analysed layers only
  std::uint64_t key = 0;
  std::uint64_t converted = 0;
  std::uint64_t kept = 0;
  // The import gave objects, but not one per traced layer: nothing else is set.
  bool mismatch = false;
};

// Spacing of the rungs drawn over converting regions (mm).
inline constexpr float kPreviewRungSpacingMm = 0.6f;

SatinCheckResult satin_check(const SatinCheckJob& job);

}  // namespace convert_image
