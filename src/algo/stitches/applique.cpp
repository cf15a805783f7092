/*
 * Computes arc-length data once per subpath that has segments, then reads it in separate loops for
 * the placement, tack-down and border passes. Each pass collects its runs in its own vector, so
 * the stops can be decided once it is known which passes produced anything. Only then are the
 * vectors joined in sewing order.
 */
#include "algo/stitches/applique.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/stroke.h"
#include "algo/stitches/stitch_guard.h"
#include "algo/stitches/zigzag.h"

namespace stitches {

namespace {

// The applique's placement line never varies: its seed is fixed.
constexpr std::uint32_t kPlacementSeed = 0x9e3779b9u;

// Takes `from` by value and empties it by moving its runs, so callers pass a temporary or
// std::move a vector they no longer need.
void append(std::vector<Run>& to, std::vector<Run> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

std::vector<Run> applique_stitches(const std::vector<objects::Subpath>& subpaths,
                                   const objects::style::Applique& style) {
  struct Path {
    // Borrowed from the caller's `subpaths`, which outlives this local list.
    const objects::Subpath* subpath;
    ArcData arc;
  };
  std::vector<Path> paths;
  for (const objects::Subpath& sp : subpaths) {
    if (!sp.segments.empty()) paths.push_back({&sp, compute_arc_data(sp.segments)});
  }
  if (paths.empty()) return {};

  std::vector<Run> placement, tackdown, border;
  for (const Path& p : paths) {
    // std::fmax returns the other operand when one is NaN, so a NaN spacing becomes 0.05 mm, as
    // does zero or a negative one.
    std::vector<Stitch> line = resample_running(*p.arc.table, p.subpath->segments,
                                                std::fmax(style.placement_spacing_mm, 0.05f), 0.0f,
                                                kPlacementSeed);
    drop_non_finite(line);
    append(placement, stitches_to_runs(std::move(line), RunKind::AppliquePlacement));
  }
  if (style.tackdown) {
    for (const Path& p : paths) {
      // The tack-down ignores the outline's width and angle overrides.
      const ZigzagPath zp{*p.arc.table, p.subpath->segments, *p.arc.starts, {}, {}, p.subpath->closed};
      ZigzagSettings zs;
      // A setting of 0.1 mm is raised to 0.2 here, while the border below accepts 0.1 as it is.
      zs.spacing_mm = std::fmax(style.tackdown_spacing_mm, 0.2f);
      zs.width_mm = style.tackdown_width_mm;
      zs.pull_comp_mm = 0.0f;
      append(tackdown, stitches_to_runs(zigzag_entry(zp, zs), RunKind::AppliqueTackdown));
    }
  }
  for (const Path& p : paths) {
    const ZigzagPath zp{*p.arc.table, p.subpath->segments, *p.arc.starts, p.subpath->meta_nodes,
                        p.subpath->anchor_props, p.subpath->closed};
    ZigzagSettings zs;
    zs.spacing_mm = std::fmax(style.border_spacing_mm, 0.1f);
    zs.width_mm = style.border_width_mm;
    zs.pull_comp_mm = style.border_pull_comp_mm;
    append(border, stitches_to_runs(zigzag_entry(zp, zs), RunKind::AppliqueBorder));
  }

  // The machine stops after the placement pass and after the tack-down pass,
  // whenever another pass follows.
  if (!placement.empty() && (!tackdown.empty() || !border.empty())) placement.back().stop_after = true;
  // Only the pass's last run carries the flag: with two paths of one run each, the machine stops
  // after the second, not between them.
  if (!tackdown.empty() && !border.empty()) tackdown.back().stop_after = true;

  // The flags must be set before this point, because the pass vectors are moved from here on.
  std::vector<Run> runs = std::move(placement);
  append(runs, std::move(tackdown));
  append(runs, std::move(border));
  return runs;
}

}  // namespace stitches
