#pragma once
// Fits a hand-drawn polyline (design millimetres) with cubic Bezier segments
// that stay within a distance tolerance of every point, keeping sharp turns
// of the hand as corner nodes; and appends such a fit to a subpath, closing
// it when its ends meet.

#include <optional>
#include <span>
#include <vector>

#include "model/objects/path.h"

namespace freehand {

struct FitResult {
  std::vector<objects::CubicSegment> segments;  // consecutive segments share end points
  std::vector<objects::NodeMode> node_modes;    // one per node, empty without segments
};

// Least-squares cubics with fixed end tangents, chord-length parameters
// refined by Newton steps, split at the worst point until every point lies
// within `tolerance`; turns of more than 65 degrees over `corner_window` of
// arc length become Free nodes between independently fitted spans. Both
// lengths are raised to at least 1e-4. Fewer than two distinct points give
// an empty result.
// `start_tangent` and `end_tangent`, when given, replace the directions
// taken from the first and last two points (the end tangent points from the
// last point back into the curve).
FitResult fit_bezier(std::span<const objects::Vec2> points, float tolerance, float corner_window,
                     std::optional<objects::Vec2> start_tangent = std::nullopt,
                     std::optional<objects::Vec2> end_tangent = std::nullopt);

// Appends the fit to the end of `path` (its last node is the fit's first
// node); an open path of at least two segments whose end lies nearer than
// `close_distance` to its start is closed exactly on the start.
void append_fitted_segments(objects::Subpath& path, const FitResult& fit, float close_distance);

// Fits a stroke and appends it to `path` as append_fitted_segments does, so
// that every point stays within `tolerance` of the result even when the
// path closes: a stroke whose last point lies nearer than `close_distance`
// to the path's start is made to end exactly there, and when the turn at
// that seam is no corner the fit ends (and, for a new path, starts) along
// one common direction, so lining up the seam's handles moves nothing.
// Returns whether segments were appended.
bool fit_and_append(objects::Subpath& path, std::span<const objects::Vec2> points, float tolerance,
                    float corner_window, float close_distance);

}  // namespace freehand
