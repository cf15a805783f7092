/*
 * Sews a stroke as several side-by-side rows that follow its path. The stroke is first cut into
 * pieces; for each one the stitch positions of a row are worked out as lengths along the path,
 * then turned into points pushed sideways by that row's offset. One row pattern is shared by all
 * pieces, while row numbering and the stitch cap start afresh in each. The finished stitches
 * become runs, appended in piece order.
 */
#include "algo/stitches/widerun.h"

#include <algorithm>
#include <cmath>

#include "model/objects/object.h"
#include "algo/stitches/numeric.h"
#include "algo/stitches/profile.h"
#include "algo/stitches/row_pattern.h"
#include "algo/stitches/stroke.h"
#include "algo/stitches/stitch_guard.h"
#include "algo/stitches/zigzag.h"

namespace stitches {

namespace {

// Positions along one row: the path start, the pattern's offsets inside the
// path, the path end; thinned to 0.2 mm and split at the longest stitch.
std::vector<float> row_positions(const objects::TatamiPattern& pattern, std::uint64_t row, float total,
                                 std::optional<float> split, std::size_t budget) {
  std::vector<float> raw{0.0f};
  for (float o : pattern_row_offsets(pattern, row, 0.0f, total)) {
    // Offsets at or beyond either end are dropped, because both ends are added separately.
    if (0.0f < o && o < total) raw.push_back(o);
  }
  raw.push_back(total);
  std::vector<float> kept;
  kept.reserve(raw.size());
  for (float v : raw) {
    if (kept.empty() || !(std::fabs(v - kept.back()) < 0.2f)) kept.push_back(v);
  }
  // Thinning may have dropped the path end, so the last kept position is moved onto it: with a
  // total of 10, positions 0, 4, 9.9, 10 thin to 0, 4, 9.9 and become 0, 4, 10. A path shorter
  // than 0.2 mm keeps only its start.
  if (kept.size() >= 2) kept.back() = total;
  if (kept.size() > budget) kept.resize(std::max<std::size_t>(budget, 1));
  if (!split || kept.size() < 2) return kept;
  const float m = *split;
  std::vector<float> out{kept.front()};
  for (std::size_t k = 1; k < kept.size(); ++k) {
    const float a = kept[k - 1];
    const float g = kept[k] - a;
    // A gap of 5 with a longest stitch of 2 gives n = 3, so two points are added and each part is
    // about 1.67.
    if (g > m && out.size() < budget) {
      // Splits stop at the budget; the row's own positions always stay.
      const std::size_t n = std::min<std::size_t>(sat_u32(std::ceil(g / m)), budget - out.size() + 1);
      for (std::size_t j = 1; j < n; ++j) {
        out.push_back(a + (static_cast<float>(j) * g) / static_cast<float>(n));
      }
    }
    out.push_back(kept[k]);
  }
  return out;
}

}  // namespace

objects::TatamiPattern wide_run_pattern(const objects::style::WideRun& style) {
  if (style.pattern) {
    return repeat_pattern_rows(scale_row_pattern(*style.pattern, style.pattern_scale),
                               style.pattern_row_repeat);
  }
  return stagger_pattern(style.stitch_mm, style.stagger_fraction, style.stagger_repeats);
}

std::vector<Stitch> wide_run_piece(const WideRunPath& path, const objects::style::WideRun& style,
                                   const objects::TatamiPattern& pattern) {
  std::vector<Stitch> out;
  if (path.table.empty()) return out;
  const float total = table_total(path.table);
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(total >= 0.000001f) || !std::isfinite(total)) return out;
  const std::uint32_t n = std::clamp<std::uint32_t>(style.rows, 1, kMaxWideRunRows);
  // Centres the rows on the path: four rows give mid = 1.5 and offsets of -1.5, -0.5, 0.5 and 1.5
  // spacings.
  const float mid = static_cast<float>(n - 1) * 0.5f;
  const float spacing = std::isfinite(style.row_spacing_mm) ? style.row_spacing_mm : 0.0f;
  std::optional<float> split;
  // Unset, NaN or tiny limits leave split empty, which turns off both splitting steps.
  if (style.max_stitch_mm && *style.max_stitch_mm > 0.05f) split = *style.max_stitch_mm;
  const Profile angles =
      angle_profile_keys(path.anchor_props, path.meta_nodes, path.starts, path.table, path.segments);

  // Checking the cap here also keeps the budget subtraction below from wrapping round.
  for (std::uint32_t i = 0; i < n && out.size() < kMaxWideRunStitches; ++i) {
    const float offset = (static_cast<float>(i) - mid) * spacing;
    std::vector<float> positions =
        row_positions(pattern, i, total, split, kMaxWideRunStitches - out.size());
    // Odd rows run backwards, so each row begins at the path end where the previous one stopped.
    if (i % 2 == 1) std::reverse(positions.begin(), positions.end());
    std::size_t hint = 0;
    for (float s : positions) {
      const auto pd = point_at_length_hinted(path.table, path.segments, s, hint);
      if (!pd) continue;
      // Where the angle profile gives no direction, the row is offset at right angles to the path.
      const Vec2 dir = profile_direction_at(angles, s).value_or(Vec2{-pd->dir.y, pd->dir.x});
      const Vec2 p = pd->point + dir * offset;
      out.push_back({p.x, p.y});
    }
  }
  // Rows bend round curves and step sideways between rows: no stitch of
  // either kind may exceed the longest stitch.
  if (split) out = split_long_stitches(out, *split, false, kMaxWideRunStitches);
  drop_non_finite(out);
  return out;
}

WideRunResult wide_run_stitches(const objects::DesignObject& object,
                                const objects::style::WideRun& style, ArcTableCache& cache,
                                std::optional<Vec2> start, std::optional<Vec2> end) {
  WideRunResult result;
  const stroke::StrokePieces pieces = stroke::stroke_pieces(object, cache, start, end);
  result.endpoints_applied = pieces.endpoints_applied;
  const objects::TatamiPattern pattern = wide_run_pattern(style);
  for (const stroke::StrokePiece& piece : pieces.pieces) {
    const ArcData arc = stroke_arc_table(piece, object.id, cache);
    const WideRunPath path{*arc.table, piece.path.segments, *arc.starts, piece.path.meta_nodes,
                           piece.path.anchor_props};
    std::vector<Run> runs = stitches_to_runs(wide_run_piece(path, style, pattern), RunKind::WideRun);
    result.runs.insert(result.runs.end(), std::make_move_iterator(runs.begin()),
                       std::make_move_iterator(runs.end()));
  }
  return result;
}

}  // namespace stitches
