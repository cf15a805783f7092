/*
 * Reorders and turns finished runs in place so that sewing starts and ends near given points. The
 * work rests on a cursor, the place where the previous run ended: pick_nearest brings the best run
 * to the front and returns its end as the next cursor. apply_start_end_points carries that cursor
 * from the underlay into the top stitching, while orient_underlay_runs looks only at the last
 * underlay block.
 */
#include "algo/stitches/start_end.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace stitches {

namespace {

void reverse_points(Run& r) { std::reverse(r.points.begin(), r.points.end()); }

// Rotation keeps the cyclic order: choosing B from A, B, C gives B, C, A. Runs without points are
// passed over; when no run has points the order stays as it is and nothing is returned, so callers
// keep their old cursor.
std::optional<Vec2> pick_nearest(std::span<Run> runs, Vec2 cursor) {
  float best = 3.4028235e38f;
  std::size_t chosen = 0;
  bool flip = false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    if (r.points.empty()) continue;
    float d = ::geom::distance(r.points.front(), cursor);
    if (best > d) {
      chosen = i;
      flip = false;
      best = d;
    }
    if (is_reversible(r.kind)) {
      d = ::geom::distance(r.points.back(), cursor);
      if (best > d) {
        chosen = i;
        flip = true;
        best = d;
      }
    }
  }
  if (runs.empty()) return std::nullopt;
  if (flip) reverse_points(runs[chosen]);
  std::rotate(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(chosen), runs.end());
  if (runs.front().points.empty()) return std::nullopt;
  return runs.front().points.back();
}

// The span from the first to the last run of one class (underlay or top).
std::optional<std::pair<std::size_t, std::size_t>> class_span(const std::vector<Run>& runs,
                                                              bool underlay) {
  std::optional<std::size_t> first, last;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (is_underlay(runs[i].kind) != underlay) continue;
    if (!first) first = i;
    last = i;
  }
  if (!first) return std::nullopt;
  return std::make_pair(*first, *last + 1);
}

}  // namespace

std::optional<Vec2> pick_nearest_run(std::vector<Run>& runs, Vec2 cursor) {
  return pick_nearest(std::span<Run>(runs), cursor);
}

// Compares the step into the block plus the step out to the top stitching for both directions.
// With 1 in and 8 out now, against 5 in and 1 out when turned, 9 exceeds 6 and the block is
// turned. Both the order of the runs and the points in each are reversed, so the old first point
// becomes the block's end.
void orient_underlay_runs(std::vector<Run>& runs, bool start_pinned) {
  std::size_t i = 0;
  while (i < runs.size() && is_underlay(runs[i].kind)) ++i;
  if (i == 0 || i == runs.size()) return;
  const Run& top = runs[i];
  if (top.points.empty()) return;
  const Vec2 t0 = top.points.front();
  std::size_t s = i - 1;
  while (s > 0 && runs[s - 1].kind == runs[i - 1].kind) --s;
  if (runs[s].points.empty() || runs[i - 1].points.empty()) return;
  if (start_pinned && s == 0) return;
  const Vec2 b0 = runs[s].points.front();
  const Vec2 e1 = runs[i - 1].points.back();
  float in = 0.0f, in_reversed = 0.0f;
  if (s > 0 && !runs[s - 1].points.empty()) {
    const Vec2 p = runs[s - 1].points.back();
    in = ::geom::distance(p, b0);
    in_reversed = ::geom::distance(p, e1);
  }
  const float current = ::geom::distance(e1, t0) + in;
  const float reversed = ::geom::distance(b0, t0) + in_reversed;
  if (current > reversed + 0.001f) {
    std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(s),
                 runs.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t k = s; k < i; ++k) reverse_points(runs[k]);
  }
}

void apply_start_end_points(std::vector<Run>& runs, std::optional<Vec2> start,
                            std::optional<Vec2> end) {
  std::optional<Vec2> cursor = start;
  for (int pass = 0; pass < 2; ++pass) {
    const bool underlay_pass = pass == 0;
    const auto range = class_span(runs, underlay_pass);
    if (!range) continue;
    std::span<Run> span(runs.data() + range->first, range->second - range->first);
    const std::size_t c = span.size();
    const bool any_points =
        std::any_of(span.begin(), span.end(), [](const Run& r) { return !r.points.empty(); });
    // Only top stitching is arranged for the end point. A single top run with a start given is
    // left to the start, since one run cannot be ordered for both.
    const bool end_aware = !underlay_pass && end && (c > 1 || !start) && any_points;
    if (!end_aware) {
      if (cursor) {
        if (auto r = pick_nearest(span, *cursor)) cursor = r;
      } else if (!span.front().points.empty()) {
        cursor = span.front().points.back();
      }
      continue;
    }
    // The run that can end nearest the end point goes last.
    const Vec2 e = *end;
    std::optional<std::size_t> k;
    float best = 0.0f;
    for (std::size_t j = 0; j < c; ++j) {
      const Run& r = span[j];
      if (r.points.empty()) continue;
      float d = ::geom::distance(r.points.back(), e);
      if (is_reversible(r.kind)) {
        const float df = ::geom::distance(r.points.front(), e);
        // A NaN distance at one end yields to the other end; a run with no usable distance is
        // skipped.
        if (std::isnan(d) || df < d) d = df;
      }
      if (std::isnan(d)) continue;
      if (!k || d < best) {
        k = j;
        best = d;
      }
    }
    // Reached when every distance was NaN; any_points guarantees that the search finds a run.
    if (!k) k = static_cast<std::size_t>(
        std::find_if(span.begin(), span.end(), [](const Run& r) { return !r.points.empty(); }) -
        span.begin());
    Run& last = span[*k];
    if (is_reversible(last.kind) && ::geom::distance(last.points.back(), e) > ::geom::distance(last.points.front(), e)) {
      reverse_points(last);
    }
    // Moves run k to the back and keeps the rest in order: A, B, C, D with k = 1 becomes A, C, D,
    // B. The loop below works on the first c - 1 runs only, so this one stays last.
    std::rotate(span.begin() + static_cast<std::ptrdiff_t>(*k),
                span.begin() + static_cast<std::ptrdiff_t>(*k) + 1, span.end());
    if (c > 1 && start) {
      for (std::size_t j = 0; j + 1 < c; ++j) {
        if (!cursor) break;
        if (auto r = pick_nearest(span.subspan(j, c - 1 - j), *cursor)) cursor = r;
      }
    }
  }
}

}  // namespace stitches
