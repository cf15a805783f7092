/*
 * Generates the stitches of one object and stores them on it as runs, a flat stitch list and color
 * blocks. The style picks a generator that fills a StyleOutput; later steps arrange its runs for
 * the start and end points, add travel inside the shape and guard the result. Blocks and stitches
 * are built last, because the earlier steps add runs and the blocks count points. The rings in the
 * output give those steps the shape to travel in, and its ordered flag tells them that a stroke
 * generator has already applied the endpoints.
 */
#include "algo/stitches/driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/objects/object.h"
#include "algo/stitches/applique.h"
#include "algo/stitches/decorative.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/entry.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/rings.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/motif.h"
#include "algo/stitches/redwork.h"
#include "algo/stitches/run_guard.h"
#include "algo/stitches/satincolumn.h"
#include "algo/stitches/start_end.h"
#include "algo/stitches/stroke.h"
#include "algo/stitches/travel.h"
#include "algo/stitches/widerun.h"
#include "algo/stitches/zigzag.h"

namespace stitches {

namespace {

using objects::StitchStyle;

void append_driver_runs(std::vector<Run>& to, std::vector<Run> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Running and bean stitches along the stroke pieces. bean_repeat_count is
// absent for Running.
void stroke_running(const objects::DesignObject& object, ArcTableCache& cache,
                    const driver::Endpoints& ends, float spacing, float random_fraction,
                    std::optional<std::uint8_t> bean_repeat_count, driver::StyleOutput& out) {
  const stroke::StrokePieces pieces = stroke::stroke_pieces(object, cache, ends.start, ends.end);
  // When set, order_for_endpoints leaves these runs alone; otherwise it applies the points to the
  // finished runs.
  out.ordered = pieces.endpoints_applied;
  std::size_t total = 0;
  for (const stroke::StrokePiece& piece : pieces.pieces) {
    // The object's cap counts the repeated stitches: no more pieces once
    // it is reached.
    if (total >= kMaxObjectStitches) {
      out.capped = true;
      break;
    }
    const ArcData arc = stroke_arc_table(piece, object.id, cache);
    std::vector<Stitch> st =
        resample_running(*arc.table, piece.path.segments, spacing, random_fraction, object.random_seed);
    if (bean_repeat_count) st = bean_repeat(st, *bean_repeat_count, &out.capped);
    if (st.size() >= kMaxRunningStitches) out.capped = true;
    // Counted after any bean repetition and before st is moved away below.
    total += st.size();
    append_driver_runs(out.runs, stitches_to_runs(std::move(st), bean_repeat_count ? RunKind::Bean : RunKind::Running));
  }
}

// Zigzag along the stroke pieces; a piece sewn against the drawn direction
// puts its band on the other side, so its align is negated.
void stroke_zigzag(const objects::DesignObject& object, ArcTableCache& cache,
                   const driver::Endpoints& ends, const StitchStyle::Zigzag& style,
                   driver::StyleOutput& out) {
  const stroke::StrokePieces pieces = stroke::stroke_pieces(object, cache, ends.start, ends.end);
  out.ordered = pieces.endpoints_applied;
  for (const stroke::StrokePiece& piece : pieces.pieces) {
    const ArcData arc = stroke_arc_table(piece, object.id, cache);
    const ZigzagPath path{*arc.table, piece.path.segments, *arc.starts, piece.path.meta_nodes,
                          piece.path.anchor_props, piece.path.closed};
    // The pattern is passed as a pointer into the style, so the settings must not outlive it.
    const ZigzagSettings settings{style.spacing_mm, style.width_mm, style.pull_comp_mm,
                                  style.max_stitch_mm, style.pattern ? &*style.pattern : nullptr,
                                  piece.reversed ? -style.align : style.align};
    append_driver_runs(out.runs, stitches_to_runs(zigzag_entry(path, settings), RunKind::Zigzag));
  }
}

void take_motif_output(MotifOutput motif, driver::StyleOutput& out) {
  out.runs = std::move(motif.runs);
  // Colors stay absent when the motif has none, and build_color_blocks then returns no blocks for
  // the object.
  if (!motif.colors.empty()) out.colors = std::move(motif.colors);
  out.ordered = true;
}

// Runs of one style.
driver::StyleOutput generate_style(const objects::DesignObject& object, ArcTableCache& cache,
                                   const GuidePolylines& guides, const driver::Endpoints& ends,
                                   MotifLimits& limits) {
  driver::StyleOutput out;
  const StitchStyle& style = object.stitch_style;
  if (const auto* running = style.get_if<StitchStyle::Running>()) {
    // Redwork gets the object's start point directly, because generator_endpoints returns an empty
    // pair for it. The bean branch below does the same and differs in its repeat count, which is
    // fixed at 1 here.
    if (running->redwork.enabled) {
      out.runs = redwork_stitches(object, cache, running->spacing_mm, 1, running->random_fraction,
                                  running->redwork.join_gap_mm,
                                  running->redwork.split_at_crossings, object.start_point);
    } else {
      stroke_running(object, cache, ends, running->spacing_mm, running->random_fraction,
                     std::nullopt, out);
    }
  } else if (const auto* bean = style.get_if<StitchStyle::Bean>()) {
    if (bean->redwork.enabled) {
      out.runs = redwork_stitches(object, cache, bean->spacing_mm, bean->repeat_count,
                                  bean->random_fraction, bean->redwork.join_gap_mm,
                                  bean->redwork.split_at_crossings, object.start_point);
    } else {
      stroke_running(object, cache, ends, bean->spacing_mm, bean->random_fraction,
                     bean->repeat_count, out);
    }
  } else if (const auto* zigzag = style.get_if<StitchStyle::Zigzag>()) {
    stroke_zigzag(object, cache, ends, *zigzag, out);
  } else if (const auto* wide = style.get_if<StitchStyle::WideRun>()) {
    WideRunResult r = wide_run_stitches(object, *wide, cache, ends.start, ends.end);
    out.runs = std::move(r.runs);
    out.ordered = r.endpoints_applied;
  } else if (const auto* applique = style.get_if<StitchStyle::Applique>()) {
    out.runs = applique_stitches(object.subpaths, *applique);
  } else if (const auto* decorative = style.get_if<StitchStyle::Decorative>()) {
    out.runs = decorative_stitches(object, *decorative, cache);
  } else if (const auto* fill = style.get_if<StitchStyle::Fill>()) {
    // Pieces that enclose nothing leave the outline here, once for every
    // algorithm, its underlays and the travel inside the shape: spikes that
    // run out and back over themselves, then rings of no area; rings that
    // cross themselves become the region they enclose.
    out.rings =
        fill::region_rings(fill::without_doubled_spikes(flatten_subpaths(object.subpaths)), fill->fill_rule);
    // Kept with the rings because later steps build their edge index from both, and inside must
    // mean the same there as it did for the fill.
    out.fill_rule = fill->fill_rule;
    bool stopped = false;
    out.runs = fill::fill_object_runs(object, *fill, out.rings, guides, &stopped);
    // A fill that reached its stitch cap, or the work limit of its rows,
    // stopped early.
    std::size_t rows = 0;
    // Underlay and travel runs do not count towards this cap; points of Fill runs do.
    for (const Run& r : out.runs) rows += r.kind == RunKind::Fill ? r.points.size() : 0;
    out.capped = stopped || rows >= fill::parallel::kMaxStitches;
  } else if (const auto* satin = style.get_if<StitchStyle::SatinColumn>()) {
    std::vector<Vec2> ring = driver::satin_column_ring(object.subpaths);
    const satincolumn::Rail none;
    // Subpath 0 exists here because generate_object_stitches returns early for an object without
    // any segments. A missing second subpath gives an empty rail.
    const satincolumn::Rail& rail_a = object.subpaths[0].segments;
    const satincolumn::Rail& rail_b = object.subpaths.size() >= 2 ? object.subpaths[1].segments : none;
    const satincolumn::SatinSettings settings{satin->spacing_mm, satin->pull_comp_mm, satin->max_stitch_mm,
                                              satin->short_stitches,
                                              satin->pattern ? &*satin->pattern : nullptr};
    if (!satin->motif) {
      // Fewer than three points enclose nothing, so the rings stay empty and the later steps have
      // no shape to travel in.
      if (ring.size() >= 3) out.rings.push_back(std::move(ring));
      out.runs = satincolumn::satin_column_stitches(rail_a, rail_b, settings, satin->underlay, ends.start,
                                                    ends.end);
    } else {
      std::vector<Run> base;
      if (satin->motif->base_satin) {
        base = satincolumn::satin_column_stitches(rail_a, rail_b, settings, satin->underlay, ends.start,
                                                  ends.end);
        // The base satin's underlay is connected here, with the ring at hand, because out.rings
        // stays empty for a motif and link_inside_shape would have no shape to use.
        if (ring.size() >= 3) travel::connect_underlay_runs(base, {ring}, objects::FillRule::EvenOdd);
      }
      // The object's own thread color and its source go to the motif code along with the runs, as
      // the motif may bring colors of its own.
      const objects::SlotColor own{object.thread_color, object.thread_color_source};
      take_motif_output(motif_run(rail_a, rail_b, *satin->motif, std::move(base), own, limits), out);
    }
  } else if (const auto* motif = style.get_if<StitchStyle::Motif>()) {
    const objects::SlotColor own{object.thread_color, object.thread_color_source};
    take_motif_output(motif_style_stitches(object.id, object.subpaths, motif->width_mm, motif->align,
                                           motif->motif, own, cache, limits),
                      out);
  }
  (void)guides;
  return out;
}

// The longest stitch the style allows, when it sets one.
std::optional<float> style_max_stitch(const StitchStyle& style) {
  // For the satin fill and the satin column a value of zero or less means no limit, so it becomes
  // absent instead of a limit of zero.
  auto positive = [](float v) { return v > 0.0f ? std::optional(v) : std::nullopt; };
  if (const auto* fill = style.get_if<StitchStyle::Fill>()) {
    const objects::FillAlgorithm& a = fill->algorithm;
    if (const auto* p = a.get_if<objects::FillAlgorithm::Parallel>()) return p->max_stitch_mm;
    if (const auto* c = a.get_if<objects::FillAlgorithm::Circular>()) return c->max_stitch_mm;
    if (const auto* sp = a.get_if<objects::FillAlgorithm::Spiral>()) return sp->max_stitch_mm;
    if (const auto* sa = a.get_if<objects::FillAlgorithm::Satin>()) return positive(sa->max_stitch_mm);
    // The remaining fill algorithms give guard_runs no limit.
    return std::nullopt;
  }
  if (const auto* z = style.get_if<StitchStyle::Zigzag>()) return z->max_stitch_mm;
  if (const auto* w = style.get_if<StitchStyle::WideRun>()) return w->max_stitch_mm;
  if (const auto* sc = style.get_if<StitchStyle::SatinColumn>()) return positive(sc->max_stitch_mm);
  return std::nullopt;
}

bool has_gradient(const objects::DesignObject& object) {
  const auto* fill = object.stitch_style.get_if<StitchStyle::Fill>();
  return fill && fill->gradient && fill->gradient->stops.size() >= 2;
}

// Turns a closed contour ring so that it begins at its point nearest to s.
void rotate_ring_to(Run& run, Vec2 s) {
  auto& pts = run.points;
  const std::size_t n = pts.size();
  // A run whose ends lie 0.001 or more apart is not a closed ring and keeps its order, as do runs
  // of fewer than three points.
  if (n < 3 || !(::geom::distance(pts.front(), pts.back()) < 0.001f)) return;
  std::size_t m = 0;
  float best = ::geom::distance(pts[0], s);
  // The last point is left out because it repeats the first.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const float d = ::geom::distance(pts[i], s);
    if (d < best) {
      best = d;
      m = i;
    }
  }
  if (m == 0) return;
  std::vector<Vec2> rotated;
  rotated.reserve(n);
  // The old closing point is dropped and the new first point repeated at the end. A B C D A turned
  // to C becomes C D A B C, so the ring stays closed with the same number of points.
  rotated.insert(rotated.end(), pts.begin() + static_cast<std::ptrdiff_t>(m), pts.end() - 1);
  rotated.insert(rotated.end(), pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(m));
  rotated.push_back(pts[m]);
  pts = std::move(rotated);
}

// Fill: underlay ordering, then travel legs from the start point and to the
// end point inside the shape.
void order_fill(const objects::DesignObject& object, const driver::Endpoints& ends,
                driver::StyleOutput& out) {
  std::vector<Run>& runs = out.runs;
  bool travel_legs = true;
  if (ends.start) {
    std::optional<std::size_t> last_underlay;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (is_underlay(runs[i].kind)) last_underlay = i;
    }
    if (last_underlay) {
      // u is one past the last underlay run, and b counts the leading runs of the same kind as the
      // first, stopping at u. Kinds C, C, U, Fill give u = 3 and b = 2, so the first two runs
      // compete for the start.
      const std::size_t u = *last_underlay + 1;
      std::size_t b = 0;
      while (b < std::min(u, runs.size()) && runs[b].kind == runs[0].kind) ++b;
      std::vector<Run> head(std::make_move_iterator(runs.begin()),
                            std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(b)));
      // The leading group is moved out, arranged by itself and moved back into the same slots, so
      // the runs behind it keep their places. Moved-from runs sit in those slots until the move
      // back.
      pick_nearest_run(head, *ends.start);
      std::move(head.begin(), head.end(), runs.begin());
      if (runs[0].kind == RunKind::ContourUnderlay) rotate_ring_to(runs[0], *ends.start);
    }
  } else if (!ends.end) {
    // With neither point in the pair there are no legs to sew. Fill algorithms that take no
    // endpoints also come here when the object has a start point. It is then applied to the
    // finished runs, unless the fill has a gradient, whose runs must keep their order of color
    // slots.
    travel_legs = false;
    if (has_gradient(object)) {
      orient_underlay_runs(runs, false);
    } else if (object.start_point) {
      apply_start_end_points(runs, object.start_point, std::nullopt);
    } else {
      orient_underlay_runs(runs, false);
    }
  }
  if (!travel_legs) return;

  orient_underlay_runs(runs, ends.start.has_value());
  // Without rings the index stays empty and the travel context gets a null pointer for it. The
  // context points at the index, the grid and the rings, so all three must outlive it.
  std::optional<edges::EdgeIndex> index;
  if (!out.rings.empty()) index = edges::EdgeIndex::from_rings(out.rings, out.fill_rule);
  travel::TravelGrid grid;
  const travel::TravelContext ctx{index ? &*index : nullptr, &grid, &out.rings};
  // A start within 0.5 mm of the first stitch needs no leg of its own.
  if (ends.start && !runs.empty() && !runs.front().points.empty() &&
      ::geom::distance(runs.front().points.front(), *ends.start) > 0.5f) {
    const Vec2 s = *ends.start;
    const Vec2 first = runs.front().points.front();
    Run lead;
    // The leg takes the slot of the run it leads to. Without one, build_color_blocks would count
    // it as slot 0.
    lead.color_slot = runs.front().color_slot;
    lead.points.push_back(s);
    const auto way = travel::travel_points(s, travel::travel_in_shape(ctx, s, first), first);
    // The first point of the next run is not added here, since that run begins with it. The tail
    // below must add its end point itself because no run follows it.
    lead.points.insert(lead.points.end(), way.begin(), way.end());
    lead.connected = true;
    lead.kind = RunKind::Travel;
    runs.insert(runs.begin(), std::move(lead));
  }
  // An end point outside the shape is met on the outline nearest it: no
  // needle goes outside the shape.
  std::optional<Vec2> end_at = ends.end;
  // Without an index there is no shape to test against and the end point is used as given.
  if (end_at && index && !index->contains(*end_at)) {
    const auto outline = fill::boundary::Boundary::build(out.rings, &*index);
    const Vec2 given = *end_at;
    // Starting at infinity lets the first ring with points win. If no ring has points, the given
    // end point stays.
    float nearest = std::numeric_limits<float>::infinity();
    for (const auto& ring : outline.rings) {
      if (ring.points.empty()) continue;
      const Vec2 q = ring.nearest(given).second;
      if (const float d = ::geom::distance(q, given); d < nearest) {
        nearest = d;
        end_at = q;
      }
    }
  }
  if (end_at && !runs.empty() && !runs.back().points.empty() &&
      ::geom::distance(runs.back().points.back(), *end_at) > 0.5f) {
    const Vec2 e = *end_at;
    const Vec2 last = runs.back().points.back();
    Run tail;
    tail.color_slot = runs.back().color_slot;
    tail.points = travel::travel_points(last, travel::travel_in_shape(ctx, last, e), e);
    tail.points.push_back(e);
    tail.kind = RunKind::Travel;
    // Set before the push, while back() is still the run that the tail continues. The tail itself
    // is not marked, as nothing comes after it.
    runs.back().connected = true;
    runs.push_back(std::move(tail));
  }
}

}  // namespace

namespace driver {

// Tells which styles take the endpoints while they generate. Redwork, applique, decorative, motif
// and the fill algorithms other than Parallel and Satin get an empty pair, whatever points the
// object has. The generator and the ordering step both work from this one result, so a style added
// here must really use the points.
Endpoints generator_endpoints(const objects::DesignObject& object) {
  const StitchStyle& style = object.stitch_style;
  bool uses = false;
  if (const auto* r = style.get_if<StitchStyle::Running>()) {
    uses = !r->redwork.enabled;
  } else if (const auto* b = style.get_if<StitchStyle::Bean>()) {
    uses = !b->redwork.enabled;
  } else if (style.is<StitchStyle::Zigzag>() || style.is<StitchStyle::WideRun>() ||
             style.is<StitchStyle::SatinColumn>()) {
    uses = true;
  } else if (const auto* f = style.get_if<StitchStyle::Fill>()) {
    uses = f->algorithm.is<objects::FillAlgorithm::Parallel>() ||
           f->algorithm.is<objects::FillAlgorithm::Satin>();
  }
  if (!uses) return {};
  return {object.start_point, object.end_point};
}

std::vector<Vec2> satin_column_ring(const std::vector<objects::Subpath>& subpaths) {
  std::vector<Vec2> ring;
  if (!subpaths.empty() && !subpaths[0].segments.empty()) {
    ring = flatten_segments(subpaths[0].segments);
    ring.push_back(subpaths[0].segments.back().p3);
  }
  if (subpaths.size() >= 2 && !subpaths[1].segments.empty()) {
    std::vector<Vec2> b = flatten_segments(subpaths[1].segments);
    b.push_back(subpaths[1].segments.back().p3);
    // The second rail is added backwards so that the outline goes up one rail and down the other
    // instead of crossing itself. Rails a1 a2 and b1 b2 give a1 a2 b2 b1.
    ring.insert(ring.end(), b.rbegin(), b.rend());
  }
  return ring;
}

void order_for_endpoints(const objects::DesignObject& object, const Endpoints& ends,
                         StyleOutput& out) {
  const StitchStyle& style = object.stitch_style;
  const auto* satin = style.get_if<StitchStyle::SatinColumn>();
  // Motif runs keep the order in which the motif code returned them.
  if (style.is<StitchStyle::Motif>() || (satin && satin->motif)) return;
  if (style.is<StitchStyle::Applique>()) {
    // Applique takes neither the start nor the end point.
    orient_underlay_runs(out.runs, false);
    return;
  }
  if (satin) {
    // The satin generator was given the endpoints and has built its runs around them, so the
    // underlay is turned here just when both are absent.
    if (!ends.start && !ends.end) orient_underlay_runs(out.runs, false);
    return;
  }
  if (style.is<StitchStyle::Fill>()) {
    order_fill(object, ends, out);
    return;
  }
  const bool stroke_style = style.is<StitchStyle::Running>() || style.is<StitchStyle::Bean>() ||
                            style.is<StitchStyle::Zigzag>() || style.is<StitchStyle::WideRun>();
  // Applying the points a second time could undo the order the generator chose.
  if (stroke_style && out.ordered) return;
  // Decorative runs, redwork and strokes whose endpoints were not applied come here. The start is
  // read from the object, because ends is empty for the first two; for the same reason their end
  // point has no effect.
  if (object.start_point || ends.end) {
    apply_start_end_points(out.runs, object.start_point, ends.end);
  } else {
    orient_underlay_runs(out.runs, false);
  }
}

void link_inside_shape(StyleOutput& out) {
  // Underlay comes first and for all styles. The bridges below join fill runs that share a color
  // slot.
  travel::connect_underlay_runs(out.runs, out.rings, out.fill_rule);
  if (out.rings.empty()) return;
  std::vector<Run>& runs = out.runs;
  // Bridges need slots on both runs, so without any slot the edge index is not built at all.
  if (std::none_of(runs.begin(), runs.end(), [](const Run& r) { return r.color_slot.has_value(); })) {
    return;
  }
  const edges::EdgeIndex index = edges::EdgeIndex::from_rings(out.rings, out.fill_rule);
  travel::TravelGrid grid;
  // Bridges go into a new list (inserting each into the old one would be
  // quadratic in the runs).
  std::vector<Run> linked;
  linked.reserve(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i + 1 < runs.size()) {
      const Run& a = runs[i];
      const Run& b = runs[i + 1];
      // A bridge needs two neighboring fill runs of the same slot, not yet connected and at most 3
      // mm apart. Across different slots it would put travel into a color change.
      const bool qualifies = a.kind == RunKind::Fill && b.kind == RunKind::Fill && a.color_slot &&
                             b.color_slot && *a.color_slot == *b.color_slot && !a.connected &&
                             !a.points.empty() && !b.points.empty() &&
                             ::geom::distance(a.points.back(), b.points.front()) <= 3.0f;
      if (qualifies) {
        const Vec2 from = a.points.back();
        const Vec2 to = b.points.front();
        // Without a route the two runs stay separate and unconnected.
        if (const auto route = travel::travel_route(index, grid, out.rings, from, to)) {
          // Flag and slot are handled before the run is moved into the new list. Runs F1 and F2
          // become F1, bridge, F2, with F1 and the bridge both marked connected. F2 is still in
          // place for the next turn, where it may start a bridge of its own.
          runs[i].connected = true;
          Run bridge;
          bridge.color_slot = runs[i].color_slot;
          bridge.points = travel::travel_points(from, *route, to);
          bridge.connected = true;
          bridge.kind = RunKind::Travel;
          linked.push_back(std::move(runs[i]));
          linked.push_back(std::move(bridge));
          // Skips the plain move below, which would add the moved-from run a second time.
          continue;
        }
      }
    }
    linked.push_back(std::move(runs[i]));
  }
  runs = std::move(linked);
}

std::vector<ColorBlock> build_color_blocks(const objects::DesignObject& object,
                                             const StyleOutput& out) {
  std::vector<ColorBlock> blocks;
  const auto* fill = object.stitch_style.get_if<StitchStyle::Fill>();
  const bool gradient = fill && fill->gradient && fill->gradient->stops.size() >= 2;
  // An object sewn in its single thread color has no blocks; an empty list stands for that.
  if (!gradient && !out.colors) return blocks;
  std::uint64_t total = 0;
  for (const Run& run : out.runs) {
    // Empty runs are passed over so that they cannot open a block of zero stitches.
    if (run.points.empty()) continue;
    objects::Rgb color;
    std::optional<objects::ColorSource> source;
    // A run without a slot counts as slot 0.
    const std::uint64_t slot = run.color_slot.value_or(0);
    if (gradient) {
      const auto& stops = fill->gradient->stops;
      // A slot past the last stop uses the last one: slot 5 with three stops takes stop 2.
      const auto& stop = stops[std::min<std::uint64_t>(slot, stops.size() - 1)];
      color = stop.color;
      source = stop.source;
    } else {
      if (slot >= out.colors->size()) break;
      color = (*out.colors)[slot].color;
      source = (*out.colors)[slot].source;
    }
    const std::uint64_t count = run.points.size();
    // Merges neighbors with the same color and source. Runs of 10 and 5 points in one color and 8
    // in another give a block at 0 with 15 stitches and a block at 15 with 8. A color that returns
    // later opens a new block, since blocks follow the sewing order.
    if (!blocks.empty() && blocks.back().color == color && blocks.back().source == source) {
      blocks.back().stitch_count += count;
    } else {
      blocks.push_back({source, total, count, color});
    }
    total += count;
  }
  return blocks;
}

}  // namespace driver

GenerationReport generate_object_stitches(objects::DesignObject& object, ArcTableCache& cache,
                                          const GuidePolylines& guides) {
  // Starts from fresh limits on every call. The other overload works on the caller's object, so
  // what one call leaves in it is there for the next.
  MotifLimits limits;
  return generate_object_stitches(object, cache, guides, limits);
}

GenerationReport generate_object_stitches(objects::DesignObject& object, ArcTableCache& cache,
                                          const GuidePolylines& guides, MotifLimits& limits) {
  // Cleared before the early returns below, which would otherwise leave blocks from an earlier
  // generation on the object.
  object.color_blocks.clear();
  const StitchStyle& style = object.stitch_style;
  if (style.is<StitchStyle::Guide>() || style.is<StitchStyle::Stop>()) {
    object.runs.clear();
    object.stitches.clear();
    return {};
  }
  if (style.is<StitchStyle::Manual>()) {
    std::vector<Stitch> manual;
    manual.reserve(object.manual_points.size());
    for (const objects::ManualPoint& p : object.manual_points) manual.push_back({p.x, p.y, p.jump});
    // The runs are made from a copy, as manual is still needed for the flat list. Manual points
    // skip ordering, linking and the guard, so they are sewn as entered.
    object.runs = stitches_to_runs(manual, RunKind::Manual);
    object.stitches = std::move(manual);
    return {};
  }
  // One subpath with segments is enough to go on; generators must still cope with empty ones
  // beside it.
  const bool any_segments = std::any_of(object.subpaths.begin(), object.subpaths.end(),
                                        [](const objects::Subpath& s) { return !s.segments.empty(); });
  if (!any_segments) {
    object.runs.clear();
    object.stitches.clear();
    return {};
  }
  const driver::Endpoints ends = driver::generator_endpoints(object);
  driver::StyleOutput out = generate_style(object, cache, guides, ends, limits);
  driver::order_for_endpoints(object, ends, out);
  driver::link_inside_shape(out);
  GenerationReport report;
  // The guard runs after linking so that the added travel and bridges pass through it as well,
  // under the style's longest stitch if there is one.
  report.guarded = guard_runs(out.runs, style_max_stitch(style));
  report.capped = out.capped;
  // Blocks and stitches both read out.runs, so they must be built before the runs are moved to the
  // object, and after the guard so that they describe the same final runs.
  object.color_blocks = driver::build_color_blocks(object, out);
  object.stitches = runs_to_stitches(out.runs);
  object.runs = std::move(out.runs);
  return report;
}

}  // namespace stitches
