#pragma once
// Stitch treatments for machine output: the tiny-stitch filter, tie-in and
// tie-off figures around thread cuts, and the export options that switch
// them.

#include <vector>

#include "model/project_settings/settings.h"
#include "model/stitches/records.h"

namespace stitches::ties {

// Export options chosen in the Export submenu; they live for the whole run
// and are never saved.
struct ExportSettings {
  float min_stitch_mm = 0.25f;
  bool pull_compensation = false;
  bool filter_tiny_stitches = true;
  bool operator==(const ExportSettings&) const = default;
};

// Drops sewn stitches shorter than min_mm, merging each into the next one.
// The list is cut into pieces at every jump stitch after the first; pieces of
// one or two stitches, piece starts and ends, and stop-flagged stitches are
// never removed. Fewer than two stitches or min_mm <= 0 return a copy.
std::vector<Stitch> filter_short_stitches(const std::vector<Stitch>& stitches, float min_mm);

// The stitches of one tie figure at `origin`, laid along the unit direction
// `dir`, sized to at most scale_mm and to three quarters of `room_mm` over
// the pattern's extent, repeated `repeats` times. Ends at the origin. Empty
// when repeats is 0 or the size would be negligible.
std::vector<Stitch> tie_stitches(Vec2 origin, Vec2 dir, float room_mm,
                                 const project_settings::TieSettings& ties);

// Adds tie-ins after the first stitch of every piece (the list cut at its
// jumps) that follows a cut, and tie-offs after the last stitch of every
// piece that a cut follows. The first piece is cut before when
// trimmed_before, the last cut after when trimmed_after; between pieces a
// jump longer than jump_mm is a cut. Pieces of one stitch or only of travel
// stitches are left as they are.
std::vector<Stitch> apply_ties(const std::vector<Stitch>& stitches,
                               const project_settings::TieSettings& ties, bool trimmed_before,
                               bool trimmed_after, float jump_mm);

}  // namespace stitches::ties
