#pragma once
// The traced outlines as the Stitching step's pane can show them at its
// pan and zoom: outlines outside the pane are left out, those smaller than
// a screen point become marked points of the pane, the rest are thinned to
// points at least one screen point apart. Built a share at a time, so a
// trace of millions of outlines costs every frame a bounded amount, and kept
// while the view stays as it is.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "algo/convert_image/trace_job.h"

namespace convert_image {

// Where working pixels land on the screen (screen = origin + working ·
// scale) and the pane's rectangle there.
struct OutlineViewKey {
  std::uint64_t trace = 0;  // generation of the trace shown
  float origin_x = 0.0f, origin_y = 0.0f, scale_x = 0.0f, scale_y = 0.0f;
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
  bool operator==(const OutlineViewKey&) const = default;
};

struct ScreenPoint {
  float x = 0.0f, y = 0.0f;
};

struct OutlineView {
  OutlineViewKey key;
  std::size_t next = 0;  // the first outline not yet looked at
  // Thinned closed outlines: line i holds points [starts[i], starts[i + 1]).
  std::vector<ScreenPoint> points;
  std::vector<std::size_t> starts{0};
  // Pane pixels (row by row from the pane's corner) holding an outline
  // smaller than a screen point.
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> dots;
  bool complete() const;
  std::size_t lines() const { return starts.size() - 1; }
};

// Starts afresh when the key differs, then looks at further outlines of the
// trace until about `budget` outline points were looked at (an outline
// counts one besides its points; one is always taken). Returns whether the
// view is complete.
bool build_outline_view(OutlineView& view, const TraceResult& trace, const OutlineViewKey& key, std::size_t budget);

// The marked pane pixels of one row as runs [first, last] of columns.
std::vector<std::pair<std::uint32_t, std::uint32_t>> dot_runs(const OutlineView& view, std::uint32_t row);

}  // namespace convert_image
