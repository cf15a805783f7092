#include "algo/satin_convert/convert.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "algo/satin_convert/cut.h"
#include "algo/satin_convert/quality.h"
#include "algo/satin_convert/rails.h"
#include "algo/satin_convert/ring.h"
#include "algo/satin_convert/skeleton.h"
#include "base/fatal.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"

namespace satin_convert {

namespace {

// The share of the raster's inside cells that the quadrilaterals between
// consecutive rungs of the column cover; `inside` is the raster's count of
// inside cells. `covered` is scratch, as large as the raster.
float coverage_of(const SatinColumn& column, const Raster& raster, std::uint64_t inside,
                  std::vector<std::uint8_t>& covered) {
  if (column.rail_a.segments.empty() || column.rail_b.segments.empty()) return 0.0f;
  const std::vector<Vec2> A = rail_nodes(column.rail_a), B = rail_nodes(column.rail_b);
  const std::size_t n = std::min(A.size(), B.size());
  covered.assign(raster.inside.size(), 0);
  for (std::size_t k = 0; k + 1 < n; ++k) mark_quad(raster, A[k], A[k + 1], B[k + 1], B[k], covered, nullptr);
  // Only inside cells are ever marked, each once.
  std::uint64_t hit = 0;
  for (const std::uint8_t c : covered) hit += c;
  return inside ? static_cast<float>(static_cast<double>(hit) / static_cast<double>(inside)) : 0.0f;
}

// The longest rung between the column's rail nodes (+inf without rails).
float longest_rung_of(const SatinColumn& column) {
  if (column.rail_a.segments.empty() || column.rail_b.segments.empty())
    return std::numeric_limits<float>::infinity();
  const std::vector<Vec2> A = rail_nodes(column.rail_a), B = rail_nodes(column.rail_b);
  const std::size_t n = std::min(A.size(), B.size());
  float longest = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const float l = geom::distance(A[k], B[k]);
    if (l > longest) longest = l;
  }
  return longest;
}

struct ChosenColumn {
  ColumnEnds ends;
  SatinColumn column;
};

// The candidate columns of the field, scored and the best chosen: a later
// candidate replaces the best when it covers clearly more of the shape
// (by 0.02), or about as much (within 0.02) with a shorter longest rung.
// A coverage is worked out only when the choice depends on it: a lone
// candidate needs none, and one no shorter than the best cannot win
// against a best within 0.02 of full coverage. The choice is the same as
// scoring every candidate.
std::optional<ChosenColumn> choose_column(const DistanceField& field, float taper_floor) {
  const std::vector<ring::Ring> rings = ring::rings_of_section(field.outline);
  const std::vector<Chain> chains = skeleton_chains(field.raster, field.distance);
  const rails::ColumnContext ctx{&rings, &field.outline, &field.raster, &field.distance};
  std::vector<ColumnEnds> candidates;
  for (const Chain& chain : chains)
    if (auto ends = rails::chain_column_ends(chain, ctx, taper_floor)) candidates.push_back(*ends);
  if (auto axis = axis_chain(field.raster, field.distance))
    if (auto ends = rails::chain_column_ends(*axis, ctx, taper_floor)) candidates.push_back(*ends);
  std::optional<ChosenColumn> best;
  float best_longest = 0.0f;
  std::optional<float> best_coverage;
  std::optional<std::uint64_t> inside_cells;
  std::vector<std::uint8_t> covered;
  auto coverage = [&](const SatinColumn& column) {
    if (!inside_cells) {
      std::uint64_t n = 0;
      for (const std::uint8_t c : field.raster.inside) n += c ? 1 : 0;
      inside_cells = n;
    }
    return coverage_of(column, field.raster, *inside_cells, covered);
  };
  for (const ColumnEnds& c : candidates) {
    auto column = rings_and_rails(field, {c.start, c.end});
    if (!column) continue;
    const float longest = longest_rung_of(*column);
    if (!best) {
      best = ChosenColumn{c, std::move(*column)};
      best_longest = longest;
      best_coverage.reset();
      continue;
    }
    if (!best_coverage) best_coverage = coverage(best->column);
    const float bc = *best_coverage;
    // Coverage lies in [0, 1].
    std::optional<float> cov;
    bool replace = false;
    if (longest < best_longest) {
      // Clearly more is also about as much.
      if (bc - 0.02f <= 0.0f) {
        replace = true;
      } else {
        cov = coverage(*column);
        replace = *cov > bc + 0.02f || *cov >= bc - 0.02f;
      }
    } else if (!(bc + 0.02f >= 1.0f)) {
      cov = coverage(*column);
      replace = *cov > bc + 0.02f;
    }
    if (replace) {
      best = ChosenColumn{c, std::move(*column)};
      best_longest = longest;
      best_coverage = cov;
    }
  }
  return best;
}

}  // namespace

std::optional<ColumnEnds> build_columns(const DistanceField& field, float taper_floor) {
  auto chosen = choose_column(field, taper_floor);
  if (!chosen) return std::nullopt;
  return chosen->ends;
}

void order_columns(std::vector<SatinColumn>& columns) {
  const std::size_t n = columns.size();
  if (n < 2) return;
  std::vector<Vec2> S(n), E(n);
  std::vector<float> L(n, 0.0f);
  for (std::size_t k = 0; k < n; ++k) {
    const auto& ra = columns[k].rail_a.segments;
    const auto& rb = columns[k].rail_b.segments;
    const Vec2 a0 = ra.empty() ? Vec2{} : ra.front().p0, a1 = ra.empty() ? Vec2{} : ra.back().p3;
    const Vec2 b0 = rb.empty() ? Vec2{} : rb.front().p0, b1 = rb.empty() ? Vec2{} : rb.back().p3;
    S[k] = (a0 + b0) * 0.5f;
    E[k] = (a1 + b1) * 0.5f;
    for (const auto& seg : ra) L[k] += geom::distance(seg.p0, seg.p3);
  }
  using Tour = std::vector<std::pair<std::size_t, bool>>;
  std::optional<Tour> best;
  float best_total = 0.0f, best_first = 0.0f;
  std::vector<std::uint8_t> visited(n);
  // Every start is tried while the count is small; beyond it the search
  // would grow with the cube of the count, so only the tour from the longest
  // column (the first on equal lengths) is built.
  std::vector<std::size_t> starts;
  if (n <= kExactTourColumns) {
    for (std::size_t s = 0; s < n; ++s) starts.push_back(s);
  } else {
    std::size_t longest = 0;
    for (std::size_t k = 1; k < n; ++k)
      if (L[k] > L[longest]) longest = k;
    starts.push_back(longest);
  }
  const bool both_ways = n <= kExactTourColumns;
  for (const std::size_t s : starts)
    for (const bool reversed : {false, true}) {
      if (reversed && !both_ways) continue;
      std::fill(visited.begin(), visited.end(), 0);
      visited[s] = 1;
      Tour tour{{s, reversed}};
      float total = 0.0f;
      Vec2 cursor = reversed ? S[s] : E[s];
      while (tour.size() < n) {
        std::optional<std::pair<std::size_t, bool>> cand;
        float cand_d = 0.0f;
        for (std::size_t l = 0; l < n; ++l) {
          if (visited[l]) continue;
          const float ds = geom::distance(cursor, S[l]);
          if (!cand || ds < cand_d) {
            cand = std::pair{l, false};
            cand_d = ds;
          }
          const float de = geom::distance(cursor, E[l]);
          if (de < cand_d) {
            cand = std::pair{l, true};
            cand_d = de;
          }
        }
        if (!cand) base::fatal("fewer columns used than there are");
        visited[cand->first] = 1;
        tour.push_back(*cand);
        total += cand_d;
        cursor = cand->second ? S[cand->first] : E[cand->first];
      }
      if (!best || total < best_total - 0.05f || (total <= best_total + 0.05f && L[s] > best_first)) {
        best = std::move(tour);
        best_total = total;
        best_first = L[s];
      }
    }
  if (!best) base::fatal("at least one start");
  std::vector<std::optional<SatinColumn>> taken(n);
  for (std::size_t k = 0; k < n; ++k) taken[k] = std::move(columns[k]);
  columns.clear();
  for (const auto& [k, rev] : *best) {
    if (!taken[k]) base::fatal("each column is placed once");
    SatinColumn c = std::move(*taken[k]);
    taken[k].reset();
    if (rev) {
      objects::reverse_subpath(c.rail_a);
      objects::reverse_subpath(c.rail_b);
    }
    columns.push_back(std::move(c));
  }
}

Analysis analyze(const objects::DesignObject& object, float widest) {
  if (!object.stitch_style.is<objects::StitchStyle::Fill>()) return Analysis::rejected(VerdictKind::NotFilled);
  bool any_segment = false;
  for (const auto& sp : object.subpaths) any_segment |= !sp.segments.empty();
  if (!any_segment) return Analysis::rejected(VerdictKind::NotFilled);
  const std::vector<Polygon> polygons = outline_union(object);
  if (polygons.empty()) return Analysis::rejected(VerdictKind::NoColumn);
  const std::vector<Section> sections = cut_sections(polygons, {}, boolean::OverlayRule::Subject);
  if (sections.empty()) return Analysis::rejected(VerdictKind::NoColumn);
  for (const Section& s : sections)
    if (section_mean_width(s) > widest) return Analysis::rejected(VerdictKind::TooWide);
  std::vector<SatinColumn> columns;
  columns.reserve(sections.size());
  for (const Section& section : sections) {
    const auto field = rasterize_distance(section);
    if (!field) {
      if (!(section_perimeter(section) > 0.0f) || section_mean_width(section) < 0.5f)
        return Analysis::rejected(VerdictKind::TooNarrow);
      return Analysis::rejected(VerdictKind::NoColumn);
    }
    const float D = field->largest();
    if (2.0f * D > widest) return Analysis::rejected(VerdictKind::TooWide);
    if (2.0f * D < 0.5f) return Analysis::rejected(VerdictKind::TooNarrow);
    // The chosen candidate's rails are those built from its end rungs.
    auto column = choose_column(*field, kAutoTaperFloor);
    if (!column) return Analysis::rejected(VerdictKind::NoColumn);
    if (auto report = check_column(column->column, *field, section_area(section), 2.0f * D))
      return Analysis::rejected(VerdictKind::PoorQuality, report);
    columns.push_back(std::move(column->column));
  }
  order_columns(columns);
  return Analysis::converted_to(std::move(columns));
}

objects::StitchStyle converted_satin_style() {
  objects::StitchStyle::SatinColumn s;
  s.spacing_mm = 0.35f;
  s.pull_comp_mm = 0.0f;
  s.max_stitch_mm = 0.0f;
  s.short_stitches = false;
  s.underlay.center_walk = false;
  s.underlay.edge_run = false;
  s.underlay.zigzag = false;
  s.underlay.double_zigzag = false;
  s.underlay.zigzag_spacing_mm = 2.5f;
  s.underlay.inset_mm = 0.7f;
  s.underlay.run_spacing_mm = 2.5f;
  s.pattern.reset();
  s.motif.reset();
  return objects::StitchStyle{s};
}

std::size_t apply_to_object(objects::ObjectList& list, std::size_t index, std::vector<SatinColumn> columns) {
  if (index >= list.objects.size() || columns.empty()) return 0;
  const std::size_t m = columns.size();
  objects::DesignObject& o = list.objects[index];
  const std::string name = o.name;
  const objects::Rgb color = o.thread_color;
  const std::optional<objects::ColorSource> source = o.thread_color_source;
  const bool visible = o.visible;
  std::vector<std::uint32_t> selection{o.id};
  o.subpaths = {std::move(columns[0].rail_a), std::move(columns[0].rail_b)};
  o.stitch_style = converted_satin_style();
  o.manual_points.clear();
  o.fill_center.reset();
  o.start_point.reset();
  o.shape.reset();
  o.shape_dirty = false;
  o.stale = true;
  if (m > 1) o.name = name + " 1";
  // The design is sewn from the end of the list toward its start, so the
  // columns go in last first: [column m, ..., column 2, the object itself]
  // at the object's old place, and column 1 is sewn first.
  std::vector<objects::DesignObject> added;
  added.reserve(m - 1);
  for (std::size_t k = 1; k < m; ++k) {
    objects::DesignObject n;
    n.id = list.take_id();
    n.name = name + " " + std::to_string(k + 1);
    n.subpaths = {std::move(columns[k].rail_a), std::move(columns[k].rail_b)};
    n.stitch_style = converted_satin_style();
    n.visible = visible;
    n.thread_color = color;
    n.thread_color_source = source;
    n.random_seed = 0x9E3779B9u;
    n.stale = true;
    selection.push_back(n.id);
    added.push_back(std::move(n));
  }
  list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(index),
                      std::make_move_iterator(added.rbegin()), std::make_move_iterator(added.rend()));
  list.reset_selection_to(selection.front());
  list.selected = std::move(selection);
  list.changed = true;
  return m;
}

}  // namespace satin_convert
