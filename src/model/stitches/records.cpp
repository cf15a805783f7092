/*
 * Converts between runs of needle points and one flat stitch list. Going flat, the link between
 * two runs is stored on the first stitch of the later one; going back, the jump flags decide where
 * runs begin.
 */
#include "model/stitches/records.h"

#include <utility>

namespace stitches {

std::vector<Stitch> runs_to_stitches(const std::vector<Run>& runs) {
  std::size_t total = 0;
  for (const Run& r : runs) total += r.points.size();
  std::vector<Stitch> out;
  out.reserve(total);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& run = runs[k];
    const bool travel = run.kind == RunKind::Travel;
    for (std::size_t j = 0; j < run.points.size(); ++j) {
      Stitch s;
      s.x = run.points[j].x;
      s.y = run.points[j].y;
      s.travel = travel;
      // The previous run decides both flags, so the opening stitch of the first run gets neither.
      if (j == 0 && k > 0) {
        s.jump = !runs[k - 1].connected;
        s.stop = runs[k - 1].stop_after;
      }
      out.push_back(s);
    }
  }
  return out;
}

std::vector<Run> stitches_to_runs(std::vector<Stitch> stitches, RunKind kind) {
  std::vector<Run> runs;
  for (const Stitch& s : stitches) {
    // The first stitch opens a run even when it carries no jump flag.
    if (s.jump || runs.empty()) {
      Run r;
      r.kind = kind;
      runs.push_back(std::move(r));
    }
    runs.back().points.push_back({s.x, s.y});
  }
  // Every opened run received its opening point, so none is empty.
  return runs;
}

}  // namespace stitches
