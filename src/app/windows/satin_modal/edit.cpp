// The conversion window's editing model: opening, sections, tracing, the
// knife and rung gestures, previews and the sewing order, undo, convert.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "algo/satin_convert/convert.h"
#include "algo/satin_convert/gradient_color.h"
#include "algo/satin_convert/scanline.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "model/objects/object_list.h"

namespace satin_modal {

namespace {

using satin_convert::rails::AnchoredRung;
using Loop = satin_convert::ring::Ring;
using StitchStyle = objects::StitchStyle;

// Section i takes entry i % 8, so the ninth section (i = 8) gets the first colour again. The knife
// step's fill and the column previews both go through section_colour, which keeps a shape's colour
// the same on both.
constexpr std::array<objects::Rgb, 8> kPalette{{{217, 83, 79},
                                               {63, 143, 196},
                                               {100, 165, 78},
                                               {210, 139, 46},
                                               {142, 95, 181},
                                               {47, 161, 148},
                                               {196, 92, 147},
                                               {135, 119, 63}}};

// Distance from p to the segment a-b; a segment shorter than the limit
// counts as its point a.
float segment_distance(Vec2 p, Vec2 a, Vec2 b, float degenerate) {
  // The limit is compared with the squared length, so a caller's 1e-12 means a segment shorter
  // than 1e-6. The early return also keeps the division by l2 away from zero.
  const Vec2 d = b - a;
  const float l2 = d.x * d.x + d.y * d.y;
  if (l2 <= degenerate) return geom::length(p - a);
  // Clamping t measures to the nearer end once p lies past the segment. For a = (0,0), b = (10,0),
  // p = (13,4), t is 1.3, becomes 1, and the distance is 5 rather than the 4 to the endless line.
  const float t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2, 0.0f, 1.0f);
  return geom::length(p - (a + d * t));
}

// Keeps the order of the rungs, which the rails depend on, and drops the loop indices and serials,
// which belong to the window's own bookkeeping.
std::vector<satin_convert::Rung> rung_points(const std::vector<Rung>& rungs) {
  std::vector<satin_convert::Rung> out;
  out.reserve(rungs.size());
  for (const Rung& r : rungs) out.push_back({r.a, r.b});
  return out;
}

objects::Rgb preview_colour(const SatinConvertState& s, std::size_t i) {
  return s.colour_sections ? section_colour(i) : s.thread_colour;
}

// The column whose rings contain p (non-zero rule), the first one.
std::optional<std::size_t> column_containing(const SatinConvertState& s, Vec2 p) {
  // The result is an index into s.columns. Where columns overlap the lower index wins, and a point
  // outside all of them gives nothing.
  for (std::size_t c = 0; c < s.columns.size(); ++c)
    for (const satin_convert::Span& span : satin_convert::scanline_spans(s.columns[c].shape.outline, p.y, true))
      if (span.x_start <= p.x && p.x <= span.x_end) return c;
  return std::nullopt;
}

// The rails of a column from its rungs, the lines the canvas draws for them
// and the stitched preview, named after its place in the list.
void build_preview(SectionColumn& column, std::size_t i, objects::Rgb colour) {
  // The rails can come out empty. The column still keeps its rungs and gets a preview with a name
  // but no stitches, so it can go on being edited until its rungs give rails again.
  column.rails = satin_convert::rings_and_rails(column.shape, rung_points(column.rungs));
  // A column is rebuilt in place after each rung edit, so the lines of the former rails have to go
  // first.
  column.rail_lines.clear();
  objects::DesignObject preview = objects::new_object(0, "Section " + std::to_string(i + 1));
  if (column.rails) {
    for (const objects::Subpath* rail : {&column.rails->rail_a, &column.rails->rail_b})
      for (std::vector<Vec2>& run : rail_runs(*rail)) column.rail_lines.push_back(std::move(run));
    preview.subpaths = {column.rails->rail_a, column.rails->rail_b};
    preview.stitch_style = satin_convert::converted_satin_style();
    preview.thread_color = colour;
    stitches::ArcTableCache cache;
    const stitches::GuidePolylines guides;
    (void)stitches::generate_object_stitches(preview, cache, guides);
  }
  column.preview = std::move(preview);
}

// Steps for a cubic so that no point of it lies further than `tolerance`
// from the chords: from the size of its second differences.
int flatten_steps(const objects::CubicSegment& c, float tolerance) {
  // A cubic cut into n equal steps strays from its chords by at most 0.75 * bend / n², where bend
  // is the larger second difference of its control points. Solving for n gives the square root
  // below: a bend of 0.4 at tolerance 0.01 gives sqrt(30) = 5.48, so 6 steps.
  const Vec2 d1 = c.p0 - c.p1 * 2.0f + c.p2, d2 = c.p1 - c.p2 * 2.0f + c.p3;
  const float bend = std::max(geom::length(d1), geom::length(d2));
  // No bend means a straight, evenly spaced cubic that one chord covers. The negated comparison
  // also catches NaN, and together with the infinity test it keeps such values out of the cast to
  // int.
  if (!(bend > 0.0f) || !std::isfinite(bend)) return 1;
  return std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75f * bend / tolerance))), 1, 100);
}

}  // namespace

// Turns a rail into polylines for drawing. Segments that join end to end share one run and a gap
// starts another, so the canvas draws no line across the gap.
std::vector<std::vector<Vec2>> rail_runs(const objects::Subpath& rail) {
  constexpr float kJoin = 1e-4f, kTolerance = 0.01f;
  std::vector<std::vector<Vec2>> runs;
  for (std::size_t i = 0; i < rail.segments.size(); ++i) {
    const objects::CubicSegment& c = rail.segments[i];
    // A new run starts with its segment's own p0. A joined segment adds its points from k = 1 on,
    // because its p0 is already there as the last point of the segment before. A NaN distance
    // fails the comparison and so counts as a gap.
    if (i == 0 || !(geom::length(c.p0 - rail.segments[i - 1].p3) <= kJoin)) runs.push_back({c.p0});
    const int n = flatten_steps(c, kTolerance);
    for (int k = 1; k <= n; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(n), u = 1.0f - t;
      runs.back().push_back(c.p0 * (u * u * u) + c.p1 * (3.0f * u * u * t) + c.p2 * (3.0f * u * t * t) +
                            c.p3 * (t * t * t));
    }
  }
  std::erase_if(runs, [](const std::vector<Vec2>& r) { return r.size() < 2; });
  return runs;
}

objects::Rgb section_colour(std::size_t i) { return kPalette[i % kPalette.size()]; }

// Fills the state for the first selected object. Every refusal comes before the first write, so a
// false return leaves s as it was.
bool open_for_primary(SatinConvertState& s, const objects::ObjectList& list) {
  if (list.selected.empty()) return false;
  const auto at = list.index_of(list.selected.front());
  if (!at) return false;
  const objects::DesignObject& o = list.objects[*at];
  // These three styles are refused whatever their shape; an object of another style goes on to the
  // geometry test below.
  if (o.stitch_style.is<StitchStyle::Guide>() || o.stitch_style.is<StitchStyle::SatinColumn>() ||
      o.stitch_style.is<StitchStyle::Manual>())
    return false;
  if (std::none_of(o.subpaths.begin(), o.subpaths.end(), [](const auto& sp) { return !sp.segments.empty(); }))
    return false;
  s.outline = satin_convert::outline_union(o);
  s.bounds.reset();
  for (const Ring& ring : s.outline)
    for (const Vec2 p : ring) {
      // The box starts from the first point, so the min and max below compare real coordinates.
      // With no points it stays empty, and both the pan below and the canvas's fit have a branch
      // for that.
      if (!s.bounds) s.bounds = Bounds{p.x, p.y, p.x, p.y};
      s.bounds->min_x = std::min(s.bounds->min_x, p.x);
      s.bounds->min_y = std::min(s.bounds->min_y, p.y);
      s.bounds->max_x = std::max(s.bounds->max_x, p.x);
      s.bounds->max_y = std::max(s.bounds->max_y, p.y);
    }
  // A trace left from an earlier opening is dropped here, or its columns would land in the new
  // object's window.
  s.stop_trace();
  // The id is kept rather than the index, and apply_conversion looks it up again, since the list
  // may change while the window is open.
  s.target = o.id;
  s.source_name = o.name;
  s.thread_colour = o.thread_color;
  // A gradient fill has no single colour, so the one halfway along its stops stands for the
  // thread. With fewer than two stops the object's own thread colour stays.
  if (const auto* fill = o.stitch_style.get_if<StitchStyle::Fill>())
    if (fill->gradient && fill->gradient->stops.size() >= 2)
      s.thread_colour = satin_convert::gradient_color_at(fill->gradient->stops, 0.5f);
  s.rung_step = false;
  s.sections.clear();
  s.cuts.clear();
  s.columns.clear();
  // The revision is counted up and not set back to a start value, so a mesh cached for earlier
  // columns does not match the new ones by chance.
  ++s.preview_revision;
  s.ordered_rails.clear();
  s.knife_line.reset();
  s.rung_drag.reset();
  // Drawn rungs count from 1 because 0 marks the end rungs placed by tracing, which undo must not
  // take.
  s.next_rung_serial = 1;
  s.taper_floor_mm = 0.4f;
  // The sections are worked out by the next drawn frame, not here.
  s.sections_dirty = true;
  s.colour_sections = true;
  s.show_rails = true;
  s.show_sewing_order = true;
  // A first guess for the layout; the renderer replaces it with the measured height after its
  // first frame.
  s.header_height = 96.0f;
  // Zero asks the canvas to fit the shape, since the canvas size is not known yet.
  s.zoom = 0.0f;
  s.pan = s.bounds ? Vec2{(s.bounds->min_x + s.bounds->max_x) / 2.0f, (s.bounds->min_y + s.bounds->max_y) / 2.0f}
                   : Vec2{};
  s.open = true;
  return true;
}

// Each cut is widened into a thin rectangle and subtracted from the outline, so the pieces on its
// two sides come apart. An empty outline has no sections.
std::vector<satin_convert::Section> compute_sections(const std::vector<Ring>& outline,
                                                     const std::vector<KnifeCut>& cuts) {
  if (outline.empty()) return {};
  std::vector<satin_convert::Polygon> quads;
  for (const KnifeCut& c : cuts) {
    const double dx = static_cast<double>(c.end.x) - c.start.x, dy = static_cast<double>(c.end.y) - c.start.y;
    const double len = std::hypot(dx, dy);
    // A cut without a finite, positive length has no direction to widen across, and dividing by
    // its length would spoil the corners.
    if (!(len > 0.0) || !std::isfinite(len)) continue;
    const double ux = dx / len, uy = dy / len;
    // Each end is pushed out by 0.4 so that a cut drawn just up to the edge still goes through it.
    // A cut from (0,0) to (10,0) runs from x = -0.4 to 10.4 and is 0.04 wide, from y = -0.02 to
    // 0.02.
    const double sx = c.start.x - 0.4 * ux, sy = c.start.y - 0.4 * uy;
    const double ex = c.end.x + 0.4 * ux, ey = c.end.y + 0.4 * uy;
    const double nx = -0.02 * uy, ny = 0.02 * ux;
    std::array<std::array<double, 2>, 4> q{{{sx + nx, sy + ny}, {ex + nx, ey + ny}, {ex - nx, ey - ny}, {sx - nx, sy - ny}}};
    double area = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& a = q[i];
      const auto& b = q[(i + 1) % 4];
      area += a[0] * b[1] - b[0] * a[1];
    }
    // The sum above is twice the signed area. A negative one means the corners run clockwise, and
    // reversing them gives every quad the same positive winding. The cut from (0,0) to (10,0) sums
    // to -0.864 and is reversed.
    if (area < 0.0) std::reverse(q.begin(), q.end());
    satin_convert::Polygon poly;
    for (const auto& p : q) poly.push_back({static_cast<float>(p[0]), static_cast<float>(p[1])});
    quads.push_back(std::move(poly));
  }
  // Without a usable cut every separate piece of the outline (an outer
  // contour with its holes) is a section of its own, as the automatic
  // conversion splits it: one section of all pieces would be traced into a
  // single column and the other pieces lost on Convert.
  if (quads.empty()) return satin_convert::cut_sections(outline, {}, boolean::OverlayRule::Subject);
  return satin_convert::cut_sections(outline, quads, boolean::OverlayRule::Difference);
}

// Builds one column from one section, with a rung across each end. A section that cannot be
// rasterized gives nothing. One without ends to find still gives a column, just without rungs, so
// that they can be drawn by hand.
std::optional<SectionColumn> trace_section(const satin_convert::Section& rings, float taper_floor) {
  auto field = satin_convert::rasterize_distance(rings);
  if (!field) return std::nullopt;
  SectionColumn column;
  column.shape = std::move(*field);
  if (const auto ends = satin_convert::build_columns(column.shape, taper_floor)) {
    for (const satin_convert::Rung& r : {ends->start, ends->end}) {
      // The loop of each end is recorded along with its point, so that dragging the handle later
      // slides it along that same contour.
      const auto la = nearest_loop(column.shape.outline, r.a);
      const auto lb = nearest_loop(column.shape.outline, r.b);
      if (!la || !lb) continue;
      // Serial 0 marks a traced rung as opposed to a drawn one.
      column.rungs.push_back({r.a, r.b, la->first, lb->first, 0});
    }
  }
  return column;
}

// The index counts the loops that rings_of_section makes from these rings, so it is valid just
// with the same rings. On a tie the lower index wins; without loops the result is empty.
std::optional<std::pair<std::size_t, float>> nearest_loop(const std::vector<Ring>& rings, Vec2 p) {
  const std::vector<Loop> loops = satin_convert::ring::rings_of_section(rings);
  std::optional<std::pair<std::size_t, float>> best;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const float d = loops[i].closest_position(p).second;
    if (!best || d < best->second) best = std::pair{i, d};
  }
  return best;
}

// Projects p onto the given loop, however far away it is. A loop index out of range gives nothing.
std::optional<Vec2> snap_to_loop(const std::vector<Ring>& rings, std::size_t loop, Vec2 p) {
  const std::vector<Loop> loops = satin_convert::ring::rings_of_section(rings);
  if (loop >= loops.size()) return std::nullopt;
  return loops[loop].point_at(loops[loop].closest_position(p).first);
}

// Tries the rung at place k in a copy and lets pair_rails decide: if the rungs still pair up into
// rails, the place is good. The caller's list is not touched.
bool insert_keeps_order(const std::vector<AnchoredRung>& rungs, const AnchoredRung& added, std::size_t k,
                        const std::vector<Loop>& loops) {
  std::vector<AnchoredRung> trial = rungs;
  trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(std::min(k, trial.size())), added);
  return satin_convert::rails::pair_rails(trial, loops).has_value();
}

// Turns the stroke to the nearest multiple of 15 degrees and keeps its length. From (0,0) to
// (10,2) the angle is 11.3 degrees, which rounds to 15, and the end becomes about (9.85, 2.64).
Vec2 snapped_end(Vec2 start, Vec2 p) {
  const Vec2 d = p - start;
  const float len = geom::length(d);
  // Too short a stroke has no dependable angle, so the point is returned unchanged; NaN takes the
  // same way out.
  if (!(len >= 1e-6f)) return p;
  const double step = std::numbers::pi / 12.0;
  const double angle = std::round(std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)) / step) * step;
  return start + Vec2{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))} * len;
}

void begin_cut(SatinConvertState& s, Vec2 p) { s.knife_line = std::pair{p, p}; }

void move_cut(SatinConvertState& s, Vec2 p, bool shift) {
  if (!s.knife_line) return;
  s.knife_line->second = shift ? snapped_end(s.knife_line->first, p) : p;
}

// The stroke is copied and cleared first, so it disappears from the canvas whether or not it
// becomes a cut. A stroke below kShortestStroke, such as a slip of the hand, and one over the
// limit of cuts are dropped quietly.
void end_cut(SatinConvertState& s) {
  const auto line = s.knife_line;
  s.knife_line.reset();
  if (!line) return;
  if (!(geom::length(line->second - line->first) >= kShortestStroke)) return;
  if (s.cuts.size() >= kMaxCuts) return;
  s.cuts.push_back({line->first, line->second});
  s.sections_dirty = true;
}

// The radius is in design units like p, so the caller converts it from pixels. The nearest cut
// within it goes, and on a tie the earlier one.
void remove_cut_near(SatinConvertState& s, Vec2 p, float radius) {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < s.cuts.size(); ++i) {
    const float d = segment_distance(p, s.cuts[i].start, s.cuts[i].end, 1e-12f);
    if (d <= radius && (!best || d < best_d)) {
      best = i;
      best_d = d;
    }
  }
  if (!best) return;
  s.cuts.erase(s.cuts.begin() + static_cast<std::ptrdiff_t>(*best));
  s.sections_dirty = true;
}

// Decides what the drag is for: the nearest rung end within the radius is grabbed, and without one
// a new rung starts at p. A stroke therefore cannot begin within the radius of a handle.
void begin_rung_gesture(SatinConvertState& s, Vec2 p, float radius) {
  std::optional<HandleDrag> best;
  float best_d = 0.0f;
  for (std::size_t c = 0; c < s.columns.size(); ++c)
    for (std::size_t r = 0; r < s.columns[c].rungs.size(); ++r)
      for (const RungEnd end : {RungEnd::A, RungEnd::B}) {
        const Rung& rung = s.columns[c].rungs[r];
        const float d = geom::length(p - (end == RungEnd::A ? rung.a : rung.b));
        if (d <= radius && (!best || d < best_d)) {
          best = HandleDrag{c, r, end};
          best_d = d;
        }
      }
  if (best)
    s.rung_drag = *best;
  else
    s.rung_drag = StrokeDrag{p, p};
}

void move_rung_gesture(SatinConvertState& s, Vec2 p, bool shift) {
  if (!s.rung_drag) return;
  if (auto* stroke = std::get_if<StrokeDrag>(&*s.rung_drag)) {
    stroke->end = shift ? snapped_end(stroke->start, p) : p;
    return;
  }
  const HandleDrag h = std::get<HandleDrag>(*s.rung_drag);
  // The drag holds plain indices, so they are checked again in case the columns changed since the
  // grab.
  if (h.column >= s.columns.size() || h.rung >= s.columns[h.column].rungs.size()) return;
  SectionColumn& column = s.columns[h.column];
  Rung& rung = column.rungs[h.rung];
  // The end keeps to the loop it was on, so it cannot jump from the outer contour to a hole that
  // happens to be nearer the pointer.
  const std::uint64_t loop = h.end == RungEnd::A ? rung.loop_a : rung.loop_b;
  const auto q = snap_to_loop(column.shape.outline, static_cast<std::size_t>(loop), p);
  Vec2& point = h.end == RungEnd::A ? rung.a : rung.b;
  // Stitching the column anew is the costly part, so a move that leaves the point where it was
  // stops here.
  if (!q || *q == point) return;
  // Nothing refuses a move that breaks the order of the rungs. If the rebuild then finds no rails,
  // the column drops out of the sewing order until an end is moved back.
  point = *q;
  s.rebuild_column_preview(h.column);
  s.reorder_columns();
}

// A handle drag was already applied while it moved, so this has work to do just for a stroke: find
// its column, snap both ends to the edge and insert it where the rungs keep their order.
void end_rung_gesture(SatinConvertState& s) {
  const auto drag = s.rung_drag;
  s.rung_drag.reset();
  if (!drag) return;
  const auto* stroke = std::get_if<StrokeDrag>(&*drag);
  if (!stroke) return;
  const Vec2 a0 = stroke->start, b0 = stroke->end;
  if (!(geom::length(b0 - a0) >= kShortestStroke) || s.columns.empty()) return;
  // The middle of the stroke picks the column, because its ends are often drawn beyond the edge.
  const auto c = column_containing(s, (a0 + b0) * 0.5f);
  if (!c) return;
  SectionColumn& column = s.columns[*c];
  if (column.rungs.size() >= kMaxRungs) return;
  const std::vector<Ring>& rings = column.shape.outline;
  const auto la = nearest_loop(rings, a0);
  const auto lb = nearest_loop(rings, b0);
  if (!la || !lb) return;
  const auto A = snap_to_loop(rings, la->first, a0);
  const auto B = snap_to_loop(rings, lb->first, b0);
  // Tested again after snapping: a stroke that was long enough may still have both ends pulled to
  // nearly the same point of the edge.
  if (!A || !B || !(geom::length(*B - *A) >= kShortestStroke)) return;
  const std::vector<Loop> loops = satin_convert::ring::rings_of_section(rings);
  const auto added = satin_convert::rails::anchor_rungs({{*A, *B}}, loops);
  if (!added || added->size() != 1) return;
  const std::size_t n = column.rungs.size();
  std::optional<std::size_t> index;
  // With fewer than two rungs there is no order to keep yet, so the new one goes at the end.
  if (n < 2) {
    index = n;
  } else {
    const auto existing = satin_convert::rails::anchor_rungs(rung_points(column.rungs), loops);
    if (!existing) return;
    // The places are tried from before the first rung to after the last, and the first that still
    // pairs is taken; with 2 rungs, k runs over 0, 1 and 2. If none fits, the stroke is dropped.
    for (std::size_t k = 0; k <= n && !index; ++k)
      if (insert_keeps_order(*existing, added->front(), k, loops)) index = k;
  }
  if (!index) return;
  column.rungs.insert(column.rungs.begin() + static_cast<std::ptrdiff_t>(*index),
                      Rung{*A, *B, la->first, lb->first, s.next_rung_serial});
  // Growing serials let undo find the newest drawn rung in whichever column it is.
  ++s.next_rung_serial;
  s.rebuild_column_preview(*c);
  s.reorder_columns();
}

void remove_rung_near(SatinConvertState& s, Vec2 p, float radius) {
  std::optional<std::pair<std::size_t, std::size_t>> best;
  float best_d = 0.0f;
  for (std::size_t c = 0; c < s.columns.size(); ++c)
    for (std::size_t r = 0; r < s.columns[c].rungs.size(); ++r) {
      const Rung& rung = s.columns[c].rungs[r];
      const float d = segment_distance(p, rung.a, rung.b, 1e-12f);
      if (d <= radius && (!best || d < best_d)) {
        best = std::pair{c, r};
        best_d = d;
      }
    }
  if (!best) return;
  auto& rungs = s.columns[best->first].rungs;
  // If the nearest rung is the first or last of its column nothing is removed, and the next
  // nearest is not tried instead. The column thus keeps its two ends.
  if (best->second == 0 || best->second + 1 == rungs.size()) return;
  rungs.erase(rungs.begin() + static_cast<std::ptrdiff_t>(best->second));
  s.rebuild_column_preview(best->first);
  s.reorder_columns();
}

// Works on its arguments alone and touches no window state, so it can run on another thread.
std::vector<SectionColumn> trace_columns(const std::vector<satin_convert::Section>& sections, float taper_floor,
                                         objects::Rgb colour, const std::function<bool(std::size_t)>& go_on) {
  std::vector<SectionColumn> columns;
  for (std::size_t k = 0; k < sections.size(); ++k) {
    if (auto column = trace_section(sections[k], taper_floor)) {
      // Columns are numbered by their place in the result, not by section. If the second of three
      // sections fails, the third becomes column 1 and is named "Section 2".
      build_preview(*column, columns.size(), colour);
      columns.push_back(std::move(*column));
    }
    // Asked after every section, failed ones included, so the progress count reaches the total.
    // Stopping keeps the columns made so far.
    if (go_on && !go_on(k + 1)) break;
  }
  return columns;
}

// The trace done at once, on the calling thread. Every preview comes back in the plain thread
// colour, so recolour_previews has to follow.
void SatinConvertState::seed_columns() {
  stop_trace();
  sections = compute_sections(outline, cuts);
  next_rung_serial = 1;
  rung_drag.reset();
  columns = trace_columns(sections, taper_floor_mm, thread_colour, {});
  recolour_previews(*this);
  reorder_columns();
}

// Starts tracing without waiting for it; take_trace collects the result in a later frame. The old
// columns go right away, so nothing can be edited that the trace is about to replace.
void SatinConvertState::start_trace(const TraceLauncher& launch) {
  if (!launch) {
    seed_columns();
    return;
  }
  next_rung_serial = 1;
  rung_drag.reset();
  columns.clear();
  ++preview_revision;
  ordered_rails.clear();
  if (tracing && !tracing->finished.load(std::memory_order_acquire)) {
    // One trace at a time: the running one stops after its section and
    // the new one starts when it has ended.
    tracing->cancel.store(true, std::memory_order_relaxed);
    // The pointer to the running trace is kept so that take_trace notices its end. Several calls
    // in between, as from a slider being dragged, lead to one restart, which reads the taper floor
    // as it is then.
    trace_again = true;
    return;
  }
  stop_trace();
  sections = compute_sections(outline, cuts);
  // The job and the window share this object, so it outlives whichever lets go first.
  auto work = std::make_shared<TraceWork>();
  work->total = sections.size();
  tracing = work;
  // The job gets copies of the sections and settings, so the window may change its own while the
  // trace runs.
  launch([work, sections = sections, taper = taper_floor_mm, colour = thread_colour] {
    work->columns = trace_columns(sections, taper, colour, [&work](std::size_t done) {
      work->done.store(done, std::memory_order_relaxed);
      return !work->cancel.load(std::memory_order_relaxed);
    });
    // The release store comes after the columns are written and pairs with the acquire load in
    // take_trace, which makes them visible to the reader. The progress count needs no such order.
    work->finished.store(true, std::memory_order_release);
  });
}

// Called each frame; true means that new columns have just landed.
bool SatinConvertState::take_trace(const TraceLauncher& launch) {
  if (!tracing || !tracing->finished.load(std::memory_order_acquire)) return false;
  const std::shared_ptr<TraceWork> work = std::move(tracing);
  tracing.reset();
  // The finished columns belong to outdated settings, so they are discarded and a fresh trace is
  // launched.
  if (trace_again) {
    trace_again = false;
    start_trace(launch);
    return false;
  }
  columns = std::move(work->columns);
  // The colour switch may have been flipped while the trace ran, so the colours are set from the
  // state as it is now.
  recolour_previews(*this);
  reorder_columns();
  return true;
}

// Cancels without waiting. The job stops after its current section, and its result goes away with
// the last reference to it.
void SatinConvertState::stop_trace() {
  if (tracing) tracing->cancel.store(true, std::memory_order_relaxed);
  tracing.reset();
  trace_again = false;
}

namespace {

// The column and rung of the newest drawn rung.
std::optional<std::pair<std::size_t, std::size_t>> newest_drawn_rung(const SatinConvertState& s) {
  std::optional<std::pair<std::size_t, std::size_t>> best;
  // Starting from 0 with a strict comparison leaves out the traced rungs, whose serial is 0.
  std::uint32_t serial = 0;
  for (std::size_t c = 0; c < s.columns.size(); ++c)
    for (std::size_t r = 0; r < s.columns[c].rungs.size(); ++r)
      if (s.columns[c].rungs[r].serial > serial) {
        serial = s.columns[c].rungs[r].serial;
        best = std::pair{c, r};
      }
  return best;
}

}  // namespace

// Each step takes back its own edits: the last cut while cutting, the
// newest drawn rung while setting rungs (the cuts stay, as "Back" keeps
// them).
void SatinConvertState::undo_last() {
  if (!rung_step) {
    if (!cuts.empty()) {
      cuts.pop_back();
      sections_dirty = true;
    }
    return;
  }
  const auto newest = newest_drawn_rung(*this);
  // A column keeps at least two rungs, which it needs to have rails. can_undo tests the same
  // limit, so the button is grey when this would do nothing.
  if (!newest || columns[newest->first].rungs.size() < 3) return;
  auto& rungs = columns[newest->first].rungs;
  rungs.erase(rungs.begin() + static_cast<std::ptrdiff_t>(newest->second));
  rebuild_column_preview(newest->first);
  reorder_columns();
}

bool can_undo(const SatinConvertState& s) {
  if (!s.rung_step) return !s.cuts.empty();
  const auto newest = newest_drawn_rung(s);
  return newest && s.columns[newest->first].rungs.size() > 2;
}

// The revision tells the canvas's mesh cache that the stitches changed.
void SatinConvertState::rebuild_column_preview(std::size_t i) {
  if (i >= columns.size()) return;
  build_preview(columns[i], i, preview_colour(*this, i));
  ++preview_revision;
}

// The rails are copied and the copy is sorted, so columns keeps its order and the indices held by
// drags, names and colours stay valid. Columns without rails are left out, and ordered_rails is
// exactly what the conversion receives.
void SatinConvertState::reorder_columns() {
  std::vector<RailPair> rails;
  for (const SectionColumn& c : columns)
    if (c.rails) rails.push_back(*c.rails);
  satin_convert::order_columns(rails);
  ordered_rails = std::move(rails);
}

void enter_rung_step(SatinConvertState& s) {
  s.rung_step = true;
  s.seed_columns();
  // The sections were just computed from the current cuts, so the next frame need not do it again.
  s.sections_dirty = false;
}

void begin_rung_step(SatinConvertState& s, const TraceLauncher& launch) {
  s.rung_step = true;
  s.start_trace(launch);
  s.sections_dirty = false;
}

// The cuts stay while the rungs go. The running trace is stopped as well, or its columns would
// turn up in the knife step.
void back_to_knife(SatinConvertState& s) {
  s.stop_trace();
  s.rung_step = false;
  s.columns.clear();
  ++s.preview_revision;
  s.ordered_rails.clear();
  s.rung_drag.reset();
  s.sections_dirty = true;
}

// Changes just the colour of the finished previews, without stitching them anew. The mesh has the
// colours baked in, hence the new revision.
void recolour_previews(SatinConvertState& s) {
  for (std::size_t i = 0; i < s.columns.size(); ++i) s.columns[i].preview.thread_color = preview_colour(s, i);
  ++s.preview_revision;
}

// Returns 0 without touching the list when no target is set or the object no longer exists.
std::size_t apply_conversion(const SatinConvertState& s, objects::ObjectList& list) {
  if (!s.target) return 0;
  const auto at = list.index_of(*s.target);
  if (!at) return 0;
  return satin_convert::apply_to_object(list, *at, s.ordered_rails);
}

// Releases the bulky contents, including the thread mesh, and stops the trace. ordered_rails is
// emptied too, so a conversion has to be applied before this call.
void close_window(SatinConvertState& s) {
  s.stop_trace();
  s.open = false;
  s.knife_line.reset();
  s.rung_drag.reset();
  s.columns.clear();
  ++s.preview_revision;
  s.thread_mesh = ThreadMeshCache{};
  s.ordered_rails.clear();
  s.sections.clear();
  s.outline.clear();
  s.cuts.clear();
}

}  // namespace satin_modal
