#pragma once
// Where sewing of an object begins and ends: reordering and, for reversible
// kinds, reversing runs for the start and end points, and turning the
// underlay round when that shortens the step into the top stitching.

#include <optional>
#include <vector>

#include "model/stitches/records.h"

namespace stitches {

// May reverse the last block of underlay runs (the runs of one kind just
// before the first top-stitching run) when that brings its end nearer the
// top stitching by more than 0.001 mm. Nothing changes when the block begins
// the list and the start is pinned.
void orient_underlay_runs(std::vector<Run>& runs, bool start_pinned);

// Reorders (and reverses where the kind allows) the underlay span and then
// the top-stitching span so that sewing begins near start and ends near end.
void apply_start_end_points(std::vector<Run>& runs, std::optional<Vec2> start,
                            std::optional<Vec2> end);

// Rotates the list so that the run that can be entered nearest to the cursor
// comes first (reversed when entering at its last point is nearer and its
// kind allows it). Returns where that run ends.
std::optional<Vec2> pick_nearest_run(std::vector<Run>& runs, Vec2 cursor);

}  // namespace stitches
