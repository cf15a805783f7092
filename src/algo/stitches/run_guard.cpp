#include "algo/stitches/run_guard.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/numeric.h"

namespace stitches {

namespace {

// Stitches within this factor of the maximum count as within it: needle
// positions accumulated in floats land a rounding error beyond it.
constexpr float kSlack = 1.001f;

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Splitting a to b into n pieces gives pieces within the maximum: far from
// the origin the floats between a and b may be too coarse for that.
bool splits_evenly(Vec2 a, Vec2 b, std::size_t n, float max) {
  Vec2 prev = a;
  for (std::size_t j = 1; j <= n; ++j) {
    const Vec2 q = j == n ? b : ::geom::lerp(a, b, static_cast<float>(j) / static_cast<float>(n));
    if (::geom::distance(prev, q) > max * kSlack) return false;
    prev = q;
  }
  return true;
}

// Removes non-finite points, and the runs they leave empty.
bool drop_non_finite_points(std::vector<Run>& runs) {
  bool dropped = false;
  std::vector<Run> kept;
  kept.reserve(runs.size());
  for (Run& run : runs) {
    const std::size_t before = run.points.size();
    std::erase_if(run.points, [](Vec2 p) { return !finite(p); });
    if (run.points.size() == before) {
      kept.push_back(std::move(run));
      continue;
    }
    dropped = true;
    if (!run.points.empty()) {
      kept.push_back(std::move(run));
    } else if (!kept.empty()) {
      kept.back().stop_after = kept.back().stop_after || run.stop_after;
      kept.back().connected = kept.back().connected && run.connected;
    }
  }
  runs = std::move(kept);
  return dropped;
}

}  // namespace

bool guard_runs(std::vector<Run>& runs, std::optional<float> max_mm) {
  bool changed = drop_non_finite_points(runs);
  if (!max_mm || !(*max_mm > 0.001f) || !std::isfinite(*max_mm)) return changed;
  const float max = *max_mm;
  // The pieces a stitch from a to b is split into: 1 when it is within the
  // maximum, 0 when it cannot be split (the needle jumps there instead).
  // A stitch whose squared length lies well below the square of the
  // allowance is within it, its root not taken (most stitches of a run).
  const float well_within = (max * kSlack) * (max * kSlack) * 0.999f;
  const auto pieces = [max, well_within](Vec2 a, Vec2 b) -> std::size_t {
    const Vec2 w = a - b;
    if (w.x * w.x + w.y * w.y < well_within) return 1;
    const float d = ::geom::distance(a, b);
    if (!(d > max * kSlack)) return 1;
    const std::size_t n = sat_u32(std::ceil(d / max));
    if (n > kMaxSplitPieces || !splits_evenly(a, b, n, max)) return 0;
    return n;
  };
  std::vector<Run> out;
  out.reserve(runs.size());
  std::size_t total = 0;
  bool full = false;  // the object's stitch budget is spent: the rest is not sewn
  for (std::size_t k = 0; k < runs.size() && !full; ++k) {
    Run& run = runs[k];
    // The needle before this run's first point, when that stitch is sewn.
    std::optional<Vec2> prev;
    if (!out.empty() && out.back().connected && !out.back().points.empty()) {
      prev = out.back().points.back();
    }
    // Points of this run once split, counted first so that its first piece
    // is allocated once at its final size.
    std::size_t added = 0;
    bool whole = true;  // no stitch of the run is split or cut
    {
      std::optional<Vec2> q = prev;
      for (Vec2 p : run.points) {
        if (q) {
          const std::size_t n = pieces(*q, p);
          whole = whole && n == 1;
          added += std::max<std::size_t>(n, 1) - 1;
        }
        q = p;
      }
    }
    Run piece;
    piece.color_slot = run.color_slot;
    piece.kind = run.kind;
    if (whole) {
      // Nothing to split: the run goes on as it is, its stitches not
      // measured again.
      total += run.points.size();
      piece.points = std::move(run.points);
      piece.connected = run.connected;
      piece.stop_after = run.stop_after;
      out.push_back(std::move(piece));
      continue;
    }
    const std::size_t room = kMaxObjectStitches - std::min(total, kMaxObjectStitches);
    piece.points.reserve(run.points.size() + std::min(added, room));
    for (Vec2 p : run.points) {
      if (prev) {
        const std::size_t n = pieces(*prev, p);
        if (n == 0) {
          // Not sewn: the run ends here and the needle jumps on.
          changed = true;
          if (!piece.points.empty()) {
            out.push_back(std::move(piece));
            piece = Run{};
            piece.color_slot = run.color_slot;
            piece.kind = run.kind;
          } else if (!out.empty()) {
            out.back().connected = false;
          }
        } else if (n > 1 && total + n > kMaxObjectStitches) {
          // The object has all the stitches it may hold: it ends here.
          changed = true;
          full = true;
          break;
        } else {
          for (std::size_t j = 1; j < n; ++j) {
            piece.points.push_back(::geom::lerp(*prev, p, static_cast<float>(j) / static_cast<float>(n)));
          }
          total += n - 1;
        }
      }
      piece.points.push_back(p);
      ++total;
      prev = p;
    }
    piece.connected = run.connected && !full;
    piece.stop_after = run.stop_after;
    if (!piece.points.empty() || !full) out.push_back(std::move(piece));
  }
  runs = std::move(out);
  return changed;
}

}  // namespace stitches
