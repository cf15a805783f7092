// Motif placement along a satin column's rails or a Motif band.

#include "algo/stitches/motif.h"

#include <algorithm>
#include <cmath>

#include "model/objects/object.h"
#include "model/objects/thread_colors.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/motif_warp.h"
#include "algo/stitches/satincolumn.h"
#include "algo/stitches/zigzag.h"

namespace stitches {

namespace {

using objects::StitchStyle;
using objects::Subpath;

// max(v, limit) that gives the limit when v is not a number.
float at_least(float v, float limit) { return v > limit ? v : limit; }

// Both comparisons are false for a number that is not a number, so it passes through unchanged; in
// motif_run the enclosing at_least then turns it into the lower limit.
float clamp_keep_nan(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Subdivision count of one segment: about one piece per step h of its
// control polygon, 1 to 64.
std::uint32_t piece_count(const objects::CubicSegment& s, float h) {
  // The control polygon is never shorter than the curve, so the count errs toward more pieces.
  const float poly = ::geom::distance(s.p0, s.p1) + ::geom::distance(s.p1, s.p2) + ::geom::distance(s.p2, s.p3);
  const float m = std::ceil(poly / h);
  // The negated test also catches a length that is not a number, and the test against 64 comes
  // before the cast because converting an out-of-range float is undefined. A polygon of 1.0 with h
  // 0.3 gives 4 pieces.
  if (!(m >= 1.0f)) return 1;
  return m >= 64.0f ? 64u : static_cast<std::uint32_t>(m);
}

std::vector<std::vector<std::uint32_t>> subdivision_counts(const objects::DesignObject& o, float h) {
  std::vector<std::vector<std::uint32_t>> counts;
  for (const Subpath& sp : o.subpaths) {
    std::vector<std::uint32_t> c;
    for (const objects::CubicSegment& s : sp.segments) c.push_back(piece_count(s, h));
    counts.push_back(std::move(c));
  }
  if (o.stitch_style.is<StitchStyle::SatinColumn>()) {
    // Both rails are split alike: per segment index the largest count.
    std::vector<std::uint32_t> shared;
    // Counts {2, 5} on one rail and {4, 3} on the other become {4, 5} on both. A rail with fewer
    // segments takes only the leading entries.
    for (const auto& c : counts) {
      if (c.size() > shared.size()) shared.resize(c.size(), 0);
      for (std::size_t i = 0; i < c.size(); ++i) shared[i] = std::max(shared[i], c[i]);
    }
    for (auto& c : counts) {
      for (std::size_t i = 0; i < c.size(); ++i) c[i] = shared[i];
    }
  }
  return counts;
}

// The middle of the bounding box of the segment end points and manual
// points; the origin when there are none.
Vec2 object_centre(const objects::DesignObject& o) {
  bool any = false;
  Vec2 lo, hi;
  auto add = [&](Vec2 p) {
    if (!any) {
      lo = hi = p;
      any = true;
    }
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  };
  for (const Subpath& sp : o.subpaths) {
    for (const objects::CubicSegment& s : sp.segments) {
      add(s.p0);
      add(s.p3);
    }
  }
  for (const objects::ManualPoint& m : o.manual_points) add({m.x, m.y});
  if (!any) return {0.0f, 0.0f};
  return (lo + hi) * 0.5f;
}

// A copy of a motif object carried into the frame, with the parameters that
// are measured across the band scaled by the cross scale x_scale.
objects::DesignObject warp_object(const objects::DesignObject& src, const motif::MotifFrame& frame,
                                  float h, float x_scale) {
  objects::DesignObject o = src.clone();
  // Counts are taken from the source because h is a length in the motif's own rectangle, not in
  // the design.
  const auto counts = subdivision_counts(src, h);
  for (std::size_t i = 0; i < o.subpaths.size(); ++i) {
    o.subpaths[i] = motif::warp_subpath(src.subpaths[i], counts[i], frame);
  }
  for (objects::ManualPoint& m : o.manual_points) {
    const Vec2 p = frame.map_point({m.x, m.y});
    m.x = p.x;
    m.y = p.y;
  }
  for (std::optional<Vec2>* p : {&o.fill_center, &o.start_point, &o.end_point}) {
    if (*p) **p = frame.map_point(**p);
  }
  // Measured on the source, since the subpaths of o have already moved and map_angle expects a
  // point in motif space. A fill has one angle for its whole area, so the mapping at the centre
  // stands for all of it.
  const Vec2 centre = object_centre(src);
  StitchStyle& style = o.stitch_style;
  if (auto* fill = style.get_if<StitchStyle::Fill>()) {
    auto turn = [&](float& angle) { angle = frame.map_angle(centre, angle).value_or(angle); };
    if (auto* a = fill->algorithm.get_if<objects::FillAlgorithm::Parallel>()) turn(a->angle_deg);
    if (auto* a = fill->algorithm.get_if<objects::FillAlgorithm::Meander>()) turn(a->angle_deg);
    if (auto* a = fill->algorithm.get_if<objects::FillAlgorithm::Satin>()) turn(a->angle_deg);
    if (fill->gradient) turn(fill->gradient->angle_deg);
  } else if (auto* zigzag = style.get_if<StitchStyle::Zigzag>()) {
    zigzag->width_mm = at_least(zigzag->width_mm * x_scale, 0.1f);
  } else if (auto* applique = style.get_if<StitchStyle::Applique>()) {
    applique->tackdown_width_mm = at_least(applique->tackdown_width_mm * x_scale, 0.1f);
    applique->border_width_mm = at_least(applique->border_width_mm * x_scale, 0.1f);
  }
  o.shape.reset();
  // The cloned runs and stitches follow the unwarped outline, so they are dropped before the copy
  // is stitched anew.
  o.runs.clear();
  o.stitches.clear();
  o.color_blocks.clear();
  return o;
}

// The column of the rungs between the rails, measured as the fit asks.
struct Column {
  motif::MotifColumn column;
  float average_width = 0.0f;
};

// Walks the rungs once to keep the usable ones, then derives the average width, and only then the
// stations, because a proportional fit needs the average first. Gives nothing when the column has
// no usable length or width.
std::optional<Column> build_column(const std::vector<objects::CubicSegment>& rail_a,
                                   const std::vector<objects::CubicSegment>& rail_b, objects::MotifFit fit) {
  const auto rungs = satincolumn::satin_between_rails(rail_a, rail_b, 0.2f);
  Column c;
  std::vector<float> steps;  // steps[i]: from kept rung i to i + 1
  std::vector<float> widths;
  for (const satincolumn::Rung& r : rungs) {
    if (!c.column.rail_a.empty()) {
      const float s = 0.5f * (::geom::distance(r.a, c.column.rail_a.back()) +
                              ::geom::distance(r.b, c.column.rail_b.back()));
      // A rung that hardly advances, or whose distance is not a number, is dropped and the next
      // one is measured from the last kept rung. A step is stored only for a rung that is kept, so
      // widths always has one entry more than steps.
      if (!(s >= 0.00001f)) continue;
      steps.push_back(s);
    }
    c.column.rail_a.push_back(r.a);
    c.column.rail_b.push_back(r.b);
    widths.push_back(::geom::distance(r.a, r.b));
  }
  float total = 0.0f;
  for (const float s : steps) total += s;
  // Fewer than two kept rungs leave the total at 0, so this also guarantees the two stations that
  // MotifFrame requires.
  if (!(total > 0.0001f)) return std::nullopt;
  float area = 0.0f;
  for (std::size_t i = 0; i < steps.size(); ++i) area += (steps[i] * 0.5f) * (widths[i] + widths[i + 1]);
  // The mean is weighted by step length: steps 1 and 3 with widths 2, 4, 4 give area 3 + 12 = 15
  // over 4, so 3.75.
  const float w = area / total;
  if (!(w > 0.0001f)) return std::nullopt;
  c.average_width = w;
  float q = 0.0f;
  c.column.stations.push_back(0.0f);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    float d = steps[i];
    if (fit == objects::MotifFit::Proportional) {
      // Narrow stretches get longer coordinates, so a copy covers less of the design there and
      // keeps its proportions. With average width 4, a step of 1 counts as 2 where the column is 2
      // wide and as 0.5 where it is 8 wide. The floor on the local width keeps a pinched end from
      // stretching the coordinates without bound.
      d = (steps[i] * w) / at_least((widths[i] + widths[i + 1]) * 0.5f, at_least(w * 0.05f, 0.05f));
    }
    q += d;
    c.column.stations.push_back(q);
  }
  // Under the proportional fit this is the sum of the scaled steps and can differ from the length
  // measured above; copies are laid out in these coordinates.
  c.column.total = q;
  return c;
}

void append_runs(MotifOutput& to, MotifOutput from) {
  // Must be read before the colors are appended below. With 2 colors already present, slot 0 of
  // the incoming part becomes slot 2.
  const std::uint64_t offset = to.colors.size();
  for (Run& r : from.runs) {
    if (r.color_slot) *r.color_slot += offset;
    to.runs.push_back(std::move(r));
  }
  to.colors.insert(to.colors.end(), from.colors.begin(), from.colors.end());
}

}  // namespace

objects::SlotColor motif_part_colour(const std::vector<std::optional<objects::SlotColor>>& overrides,
                                     const std::vector<objects::SlotColor>& distinct, std::size_t i) {
  if (i < overrides.size() && overrides[i]) return *overrides[i];
  if (i < distinct.size()) return distinct[i];
  return {};
}

MotifOutput motif_run(const std::vector<objects::CubicSegment>& rail_a,
                      const std::vector<objects::CubicSegment>& rail_b,
                      const objects::SatinMotif& motif, std::vector<Run> base_runs,
                      const objects::SlotColor& own_color, MotifLimits& limits) {
  MotifOutput out;
  if (!base_runs.empty()) {
    // The base takes slot 0 in the object's own color. It is stored before the checks below, so
    // each early return still sews it.
    out.colors.push_back(own_color);
    for (Run& r : base_runs) r.color_slot = 0;
    out.runs = std::move(base_runs);
  }
  if (limits.depth >= kMaxMotifDepth || limits.budget == 0 || !motif.objects) return out;
  const auto column = build_column(rail_a, rail_b, motif.fit);
  if (!column) return out;
  if (!(motif.length_mm > 0.0f) || !(motif.width_mm > 0.0f)) return out;

  const float w = column->average_width;
  const float total = column->column.total;
  // The length at which a copy keeps the motif's proportions at the average width, times the user
  // scale: a 10 by 5 motif in a band 4 wide gives 8 at scale 1.
  const float nominal =
      at_least((motif.length_mm / at_least(motif.width_mm, 0.001f)) * w * clamp_keep_nan(motif.length_scale, 0.1f, 10.0f),
               0.001f);
  const float gap = std::isnan(motif.spacing_mm) ? 0.0f : std::clamp(motif.spacing_mm, 0.0f, 100.0f);
  // Solves count * nominal + (count - 1) * gap = total for the count. Total 50, gap 2 and nominal
  // 8 give 52 / 10 = 5.2, so 5 copies, each then stretched to (50 - 8) / 5 = 8.4.
  const float ratio = std::round((total + gap) / (nominal + gap));
  std::uint32_t count = ratio >= static_cast<float>(kMaxMotifCopies) ? kMaxMotifCopies
                        : ratio >= 1.0f                              ? static_cast<std::uint32_t>(ratio)
                                                                     : 1u;
  // Wide gaps can leave too little room for the rounded count. Total 11, gap 10 and nominal 2
  // round to 2 copies of 0.5 each, under half of nominal, so one copy of length 11 is used
  // instead.
  while (count >= 2 && (total - gap * static_cast<float>(count - 1)) / static_cast<float>(count) < nominal * 0.5f) {
    --count;
  }
  const float copy_len = at_least(
      count >= 2 ? (total - gap * static_cast<float>(count - 1)) / static_cast<float>(count) : total, 0.001f);

  const std::vector<objects::DesignObject>& objects = *motif.objects;
  const std::vector<objects::SlotColor> distinct = objects::distinct_thread_colours(objects);
  // Runs of consecutive sewing objects with the same color number.
  struct Group {
    std::size_t color = 0;
    std::vector<const objects::DesignObject*> members;
  };
  std::vector<Group> groups;
  for (const objects::DesignObject& o : objects) {
    if (!objects::sews_thread(o)) continue;
    std::size_t number = 0;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
      if (distinct[i].color == o.thread_color) {
        number = i;
        break;
      }
    }
    // Colors A, A, B, A make three groups rather than two, so the motif's own sewing order holds
    // even when a color returns.
    if (groups.empty() || groups.back().color != number) groups.push_back({number, {}});
    groups.back().members.push_back(&o);
  }

  const float big = std::max(motif.length_mm, motif.width_mm);
  // A sixteenth of the motif's larger side: for an 8 mm motif a curve is cut about every 0.5 mm,
  // fine enough to bend with the column.
  const float h = at_least(big * 0.0625f, 0.02f);
  const float x_scale = w / motif.width_mm;
  ArcTableCache cache;
  const GuidePolylines no_guides;
  // Raised while the copies are stitched, since limits is handed on to generate_object_stitches,
  // and lowered again at the end. A return added in between would leave the depth wrong for the
  // caller's later work.
  ++limits.depth;
  // Below the deepest level a motif-carrying object without a base sews
  // nothing: its copies are not even made.
  auto sews_nothing = [&](const objects::DesignObject& o) {
    if (limits.depth < kMaxMotifDepth) return false;
    if (const auto* m = o.stitch_style.get_if<StitchStyle::Motif>()) return m->motif && !m->motif->base_satin;
    if (const auto* c = o.stitch_style.get_if<StitchStyle::SatinColumn>()) return c->motif && !c->motif->base_satin;
    return false;
  };
  for (const Group& group : groups) {
    const objects::SlotColor color = motif_part_colour(motif.color_overrides, distinct, group.color);
    // A color equal to the last one shares its slot, so a first group in the object's own color
    // joins the base satin in slot 0.
    if (out.colors.empty() || !(out.colors.back() == color)) out.colors.push_back(color);
    const std::uint64_t slot = out.colors.size() - 1;
    // Copies are the inner loop, so one group is sewn along the whole band before the next group
    // starts.
    for (std::uint32_t k = 0; k < count && limits.budget > 0; ++k) {
      // With 5 copies of 8.4 and gap 2 the starts are 0, 10.4, 20.8, 31.2 and 41.6, and the last
      // copy ends at 50. Alternation inverts the flip of odd copies only. The frame refers to the
      // local column and must not outlive it.
      const motif::MotifFrame frame{column->column, static_cast<float>(k) * (gap + copy_len), copy_len,
                                    motif.length_mm, motif.width_mm,
                                    motif.flip != (motif.alternate && k % 2 == 1)};
      for (const objects::DesignObject* src : group.members) {
        if (limits.budget == 0) break;
        if (sews_nothing(*src)) continue;
        objects::DesignObject copy = warp_object(*src, frame, h, x_scale);
        generate_object_stitches(copy, cache, no_guides, limits);
        const std::uint64_t cost = copy.stitches.size() + kMotifCopyCost;
        // The charge applies even when the copy yields no runs, and it stops at 0 because the
        // unsigned budget would otherwise wrap to a huge value. The budget is checked before a
        // copy, so the last one may overrun it.
        limits.budget = cost >= limits.budget ? 0 : limits.budget - cost;
        if (copy.runs.empty()) continue;
        // Overwrites slots set while stitching the copy, so a nested motif sews entirely in this
        // group's color.
        for (Run& r : copy.runs) r.color_slot = slot;
        copy.runs.back().connected = false;
        out.runs.insert(out.runs.end(), std::make_move_iterator(copy.runs.begin()),
                        std::make_move_iterator(copy.runs.end()));
      }
    }
  }
  --limits.depth;
  return out;
}

MotifOutput motif_style_stitches(std::uint32_t object_id, const std::vector<objects::Subpath>& subpaths,
                                 float width_mm, float align,
                                 const std::optional<objects::SatinMotif>& motif,
                                 const objects::SlotColor& own_color, ArcTableCache& cache,
                                 MotifLimits& limits) {
  MotifOutput out;
  const float w = at_least(width_mm, 0.1f);
  for (std::size_t i = 0; i < subpaths.size(); ++i) {
    const Subpath& sp = subpaths[i];
    if (sp.segments.empty()) continue;
    const ArcData arc = arc_table_cache_get(cache, object_id, i, sp.segments);
    const ZigzagPath path{*arc.table, sp.segments, *arc.starts, sp.meta_nodes, sp.anchor_props, sp.closed};
    auto band = [&] {
      // Spacing, width and alignment match the zigzag_along_path call below, so the base satin
      // fills the same band that the copies are laid in.
      const ZigzagSettings settings{0.35f, w, 0.0f, std::nullopt, nullptr, align};
      return stitches_to_runs(zigzag_entry(path, settings), RunKind::Zigzag);
    };
    MotifOutput part;
    if (!motif) {
      part.runs = band();
    } else {
      const bool placed = limits.depth < kMaxMotifDepth && limits.budget > 0;
      // With the depth or budget used up only a base satin is left to sew; without one the subpath
      // is skipped before its edges are computed.
      if (!placed && !motif->base_satin) continue;
      const auto edges = zigzag::zigzag_along_path(path, 0.35f, w, align);
      if (!edges) continue;
      std::vector<Run> base;
      if (motif->base_satin) base = band();
      part = motif_run(edges->first, edges->second, *motif, std::move(base), own_color, limits);
    }
    // Each subpath brings its own color list, so the same color can appear again under a later
    // slot.
    append_runs(out, std::move(part));
  }
  return out;
}

}  // namespace stitches
