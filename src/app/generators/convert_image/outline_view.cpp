/*
 * Turns traced outlines into screen-space lines and marked pixels, a share per call.
 * build_outline_view resumes at the stored position while the key stays the same and restarts when
 * it differs; a position of SIZE_MAX means finished. Outlines that are empty or outside the pane
 * add nothing, tiny ones set a dot, and the others append thinned points. dot_runs later reads the
 * dots back row by row.
 */
#include "app/generators/convert_image/outline_view.h"

#include <algorithm>
#include <cmath>

namespace convert_image {

bool OutlineView::complete() const { return next == SIZE_MAX; }

namespace {

void restart(OutlineView& v, const OutlineViewKey& key) {
  v.key = key;
  v.next = 0;
  v.points.clear();
  v.starts.assign(1, 0);
  const float w = std::max(key.max_x - key.min_x, 0.0f), h = std::max(key.max_y - key.min_y, 0.0f);
  // A non-finite extent gives no dot grid, and the 16384 cap bounds its allocation and keeps the
  // conversion in range.
  v.width = std::isfinite(w) ? static_cast<std::uint32_t>(std::min(std::ceil(w), 16384.0f)) : 0;
  v.height = std::isfinite(h) ? static_cast<std::uint32_t>(std::min(std::ceil(h), 16384.0f)) : 0;
  v.dots.assign(std::size_t(v.width) * v.height, 0);
}

}  // namespace

bool build_outline_view(OutlineView& v, const TraceResult& trace, const OutlineViewKey& key, std::size_t budget) {
  // A stored position past the trace's outline count cannot belong to this trace, so it also
  // forces a restart.
  if (!(v.key == key) || (v.next != SIZE_MAX && v.next > trace.outlines.size())) restart(v, key);
  if (v.complete()) return true;
  const bool boxed = trace.outline_boxes.size() == trace.outlines.size();
  auto sx = [&](float x) { return key.origin_x + x * key.scale_x; };
  auto sy = [&](float y) { return key.origin_y + y * key.scale_y; };
  std::size_t spent = 0;
  std::size_t i = v.next;
  // The i == v.next test lets one outline through even with a budget of 0, so repeated calls
  // always reach the end.
  for (; i < trace.outlines.size() && (spent < budget || i == v.next); ++i) {
    const std::vector<OutlinePoint>& line = trace.outlines[i];
    spent += 1;
    if (line.empty()) continue;
    const OutlineBox box = boxed ? trace.outline_boxes[i] : outline_box(line);
    // Without stored boxes, finding the box walks the whole line, so that work is charged to the
    // budget too.
    if (!boxed) spent += line.size();
    // The mapping keeps the order of coordinates (positive scales).
    const float x0 = sx(box.min_x), x1 = sx(box.max_x), y0 = sy(box.min_y), y1 = sy(box.max_y);
    if (x1 < key.min_x || x0 > key.max_x || y1 < key.min_y || y0 > key.max_y) continue;
    if (x1 - x0 < 1.0f && y1 - y0 < 1.0f) {
      // Smaller than a screen point: the pixel under its centre.
      const float cx = (x0 + x1) * 0.5f - key.min_x, cy = (y0 + y1) * 0.5f - key.min_y;
      if (cx >= 0.0f && cy >= 0.0f && cx < float(v.width) && cy < float(v.height))
        v.dots[std::size_t(cy) * v.width + std::size_t(cx)] = 1;
      continue;
    }
    spent += line.size();
    const std::size_t first = v.points.size();
    ScreenPoint last{sx(line.front().x), sy(line.front().y)};
    v.points.push_back(last);
    for (std::size_t k = 1; k < line.size(); ++k) {
      const ScreenPoint p{sx(line[k].x), sy(line[k].y)};
      // Kept when a screen point or more from the last kept one, and the
      // outline's last point always (the line closes on the first).
      if (std::max(std::fabs(p.x - last.x), std::fabs(p.y - last.y)) >= 1.0f || k + 1 == line.size()) {
        v.points.push_back(p);
        last = p;
      }
    }
    if (v.points.size() - first < 2)
      v.points.resize(first);
    else
      v.starts.push_back(v.points.size());
  }
  v.next = i >= trace.outlines.size() ? SIZE_MAX : i;
  return v.complete();
}

// Both ends of a run are inclusive: a row 0 1 1 0 1 gives (1, 2) and (4, 4). A row past the grid
// gives none.
std::vector<std::pair<std::uint32_t, std::uint32_t>> dot_runs(const OutlineView& v, std::uint32_t row) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  if (row >= v.height) return runs;
  const std::uint8_t* px = v.dots.data() + std::size_t(row) * v.width;
  for (std::uint32_t x = 0; x < v.width;) {
    if (!px[x]) {
      ++x;
      continue;
    }
    std::uint32_t end = x;
    while (end + 1 < v.width && px[end + 1]) ++end;
    runs.emplace_back(x, end);
    x = end + 1;
  }
  return runs;
}

}  // namespace convert_image
