/*
 * Turns one fill object into an ordered list of runs. Guide ids are resolved to polylines,
 * underlay runs are collected, and the top rows are filled, split on the cut lines and, with a
 * gradient of two or more stops, recoloured. The rows stay in their own list until the end so that
 * the gradient does not recut the underlay.
 */
#include "algo/stitches/fill/entry.h"

#include "model/objects/object.h"
#include "algo/stitches/fill/cut.h"
#include "algo/stitches/fill/gradient.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/underlay.h"

namespace stitches::fill {

std::vector<Run> fill_object_runs(const objects::DesignObject& object,
                                  const objects::StitchStyle::Fill& style,
                                  const std::vector<std::vector<Vec2>>& rings,
                                  const GuideTable& guides, bool* capped) {
  const objects::FillAlgorithm& algorithm = style.algorithm;
  const auto* parallel = algorithm.get_if<objects::FillAlgorithm::Parallel>();
  const auto* satin = algorithm.get_if<objects::FillAlgorithm::Satin>();

  Hints hints;
  // With other algorithms the hints keep their defaults, and the object's start and end points are
  // not passed on.
  if (parallel || satin) hints = {object.start_point, object.end_point};

  const std::vector<Vec2>* guide = nullptr;
  if (style.guide_id) {
    // An id absent from the table leaves guide null, and the fill still goes ahead.
    if (auto it = guides.find(*style.guide_id); it != guides.end()) guide = &it->second;
  }
  std::vector<std::vector<Vec2>> cut_lines;
  for (std::uint32_t id : style.cut_guide_ids) {
    if (auto it = guides.find(id); it != guides.end()) cut_lines.push_back(it->second);
  }
  const std::optional<cut::CutIndex> cuts = cut::cut_line_index(cut_lines);

  std::vector<Run> runs;
  const auto& ul = style.underlay;
  if (ul.contour) {
    auto r = contour_underlay(rings, ul.inset_mm, style.fill_rule);
    runs.insert(runs.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
  }
  if (ul.tatami) {
    // The tatami angle is relative to the rows: rows at 30 degrees and a setting of 90 give 120.
    // Other algorithms count from 0.
    const float base = parallel ? parallel->angle_deg : satin ? satin->angle_deg : 0.0f;
    auto r = tatami_underlay(rings, ul.tatami_spacing_mm, ul.tatami_angle_deg + base, ul.inset_mm,
                             style.fill_rule);
    runs.insert(runs.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
  }
  // This switch governs the top rows alone; the underlay above uses ul.inset_mm.
  const std::optional<float> inset = style.use_inset ? std::optional(style.inset_mm) : std::nullopt;
  std::vector<Run> rows = cut::fill_with_cuts(rings, algorithm, inset, object.fill_center, guide,
                                              object.random_seed, style.fill_rule, cuts, hints, capped);
  if (style.gradient && style.gradient->stops.size() >= 2) {
    // The underlay is sewn in the first stop's color; the rows are recut
    // into one band of runs per stop.
    for (Run& r : runs) r.color_slot = 0;
    const bool radial = style.gradient->shape == objects::GradientShape::Radial;
    const RowFrame frame = row_frame(style.gradient->angle_deg, radial, algorithm, rings,
                                     radial_centre(rings, object.fill_center));
    // Comes after the cuts, so needles added on cut lines are given a stop too.
    rows = gradient::gradient_fill(std::move(rows), *style.gradient, frame);
  }
  runs.insert(runs.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  return runs;
}

}  // namespace stitches::fill
