/*
 * Translates between the records of the design file and the live model records, in both
 * directions. Going to the file, values are copied as they are; coming from it, many numbers are
 * clamped, replaced or dropped so that later code meets usable ranges. Small overloads named live
 * and saved handle points, colours, shapes, fills and gradients, and the public functions build
 * whole objects, text boxes, hoops and generators from them. Objects and motifs call each other in
 * turn, object to style to motif to objects, and loading passes a depth along to end that
 * recursion. The functions keep no state between calls. What the file leaves out, such as text
 * layout and branch routes, is marked for rebuilding.
 */
#include "files/io/convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "model/meander_pattern/pattern.h"
#include "model/objects/style_ranges.h"
#include "model/tatami/pattern.h"

namespace io {

namespace {

// ------------------------------------------------------------ value helpers

// A coordinate or length of the design, kept within the loader's range; a
// value that is not a number becomes 0.
float coordinate(float v) {
  // Tested before the clamp because every comparison with NaN is false, so std::clamp would hand
  // NaN straight through. Infinities need no test: they become plus or minus kMaxCoordinateMm.
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, -kMaxCoordinateMm, kMaxCoordinateMm);
}
// A size (a radius, a width) within the same range, never negative.
float extent(float v) { return std::max(coordinate(v), 0.0f); }
// An angle: a value that is not finite becomes 0.
float finite_angle(float v) { return std::isfinite(v) ? v : 0.0f; }

// Loading clamps both components, while the way back copies them unchanged. The loader also uses
// this for a text box's size and a reference's scale, so negative components stay negative here;
// use extent where a size must not fall below 0.
objects::Vec2 live(Point p) { return {coordinate(p.x), coordinate(p.y)}; }
Point saved(objects::Vec2 p) { return {p.x, p.y}; }
// An absent point stays absent, and a present one is kept however bad its numbers are: a NaN
// component becomes 0 rather than making the whole point disappear.
std::optional<objects::Vec2> live(const std::optional<Point>& p) {
  if (!p) return std::nullopt;
  return live(*p);
}
std::optional<Point> saved(const std::optional<objects::Vec2>& p) {
  if (!p) return std::nullopt;
  return saved(*p);
}
objects::Rgb live(Rgb c) { return {c.r, c.g, c.b}; }
Rgb saved(objects::Rgb c) { return {c.r, c.g, c.b}; }

// The file keeps the palette id signed (-1 marks "no palette entry"), the
// live record unsigned: the 32 bits are carried over unchanged both ways.
objects::ColorSource live(const ColorSource& s) {
  // A stored -1 becomes 4294967295 in the live record, and the cast in saved turns that back into
  // -1, so the mark for no palette entry survives a round trip.
  return {static_cast<std::uint32_t>(s.id), s.name, s.palette};
}
ColorSource saved(const objects::ColorSource& s) {
  return {static_cast<std::int32_t>(s.id), s.name, s.palette};
}
std::optional<objects::ColorSource> live(const std::optional<ColorSource>& s) {
  if (!s) return std::nullopt;
  return live(*s);
}
std::optional<ColorSource> saved(const std::optional<objects::ColorSource>& s) {
  if (!s) return std::nullopt;
  return saved(*s);
}

// An empty slot is carried over as an empty optional instead of being skipped, so the list keeps
// its length and the later slots keep their positions. The saving overload does the same.
std::vector<std::optional<objects::SlotColor>> live(const ColorOverrides& list) {
  std::vector<std::optional<objects::SlotColor>> out;
  out.reserve(list.size());
  for (const auto& slot : list) {
    if (slot) out.push_back(objects::SlotColor{live(slot->color), live(slot->source)});
    else out.emplace_back();
  }
  return out;
}
ColorOverrides saved(const std::vector<std::optional<objects::SlotColor>>& list) {
  ColorOverrides out;
  out.reserve(list.size());
  for (const auto& slot : list) {
    if (slot) out.push_back(SlotColor{saved(slot->color), saved(slot->source)});
    else out.emplace_back();
  }
  return out;
}

// Below a becomes a, above b becomes b; a value that is not a number passes.
float clamp_keep_nan(float v, float a, float b) {
  // NaN fails both comparisons and reaches the last return, which is how it passes. Infinities do
  // compare, so they end up at a or b.
  if (v < a) return a;
  if (v > b) return b;
  return v;
}
// The same, with a value that is not finite replaced by `fallback`.
float clamp_finite(float v, float a, float b, float fallback) {
  // Infinity counts as not finite and takes the fallback, not the nearer bound. With the text
  // size's range of 1 to 120 and fallback 10, a stored 500 gives 120 but an infinite size gives
  // 10.
  return std::isfinite(v) ? clamp_keep_nan(v, a, b) : fallback;
}
// Callers name T explicitly so that plain integer literals convert to it; deduced from a uint32
// value and int bounds, T would be ambiguous. As std::clamp requires, lo must not exceed hi.
template <class T>
T clamp_count(T v, T lo, T hi) {
  return std::clamp(v, lo, hi);
}

// Smallest spacing or step length (mm) a loaded style keeps, so that no file
// can ask the stitch engine for an unbounded number of stitches.
constexpr float kMinStepMm = 0.05f;
// Most repeats and staggers a loaded count keeps.
constexpr std::uint32_t kMaxRepeats = 64;

// There is no upper limit, and whatever fails the test takes the minimum: 0.02, a negative number,
// NaN and infinity all give 0.05, while 3 stays 3.
float positive_step(float v) { return std::isfinite(v) && v >= kMinStepMm ? v : kMinStepMm; }

// Filled by position, as are many records below, so reordering the fields of either record changes
// the meaning of this line without necessarily failing to compile: the two handles have the same
// type.
objects::PatternNode live(const SavedPatternNode& n) {
  return {live(n.p), live(n.h_in), live(n.h_out), n.jump};
}
SavedPatternNode saved(const objects::PatternNode& n) {
  return {saved(n.p), saved(n.h_in), saved(n.h_out), n.jump};
}

objects::NodeProps live(const SavedMetaNodeProps& p) {
  // The enumeration is converted by its number, with no lookup by name. The live and saved
  // enumerations must therefore give the same number to the same meaning; a new value has to be
  // added to both at the same place. The other enumeration casts in these conversions rely on the
  // same rule.
  return {p.width_mm, p.angle_deg, static_cast<objects::NodeInterp>(p.interp)};
}
SavedMetaNodeProps saved(const objects::NodeProps& p) {
  return {p.width_mm, p.angle_deg, static_cast<SavedNodeInterp>(p.interp)};
}

objects::style::Redwork live(const SavedRedwork& r) {
  return {r.enabled, r.join_gap_mm, r.split_at_crossings};
}
SavedRedwork saved(const objects::style::Redwork& r) {
  return {r.enabled, r.join_gap_mm, r.split_at_crossings};
}

// The saved record takes its width before its rows, while the live record built in
// saved_to_tatami_pattern takes rows before width. Keep the two orders apart when adding a field.
SavedTatamiPattern saved(const objects::TatamiPattern& p) { return {p.name, p.width, p.rows}; }
SavedSatinPattern saved(const objects::SatinPattern& p) { return {p.name, p.offsets, p.repeat}; }

// The optional is taken by value so that its rows can be moved on instead of copied. An absent
// pattern stays absent; a present one gets the same normalization as a pattern loaded by itself.
std::optional<objects::TatamiPattern> live_tatami(std::optional<SavedTatamiPattern> p) {
  if (!p) return std::nullopt;
  return saved_to_tatami_pattern(std::move(*p));
}
std::optional<objects::SatinPattern> live_satin(std::optional<SavedSatinPattern> p) {
  if (!p) return std::nullopt;
  return saved_to_satin_pattern(std::move(*p));
}
// Calls f only on a present value and wraps whatever it returns. Callers pass a lambda because an
// overloaded name such as saved cannot be deduced as F. An f that itself returns an optional would
// give an optional inside an optional, so the motif loader, which may return nothing, is called
// under a plain if instead.
template <class T, class F>
auto map_optional(const std::optional<T>& v, F f) -> std::optional<decltype(f(*v))> {
  if (!v) return std::nullopt;
  return f(*v);
}

// ------------------------------------------------------------ shapes

shape::ShapeDef live(const SavedShapeDef& d) {
  shape::ShapeDef out;
  out.center = live(d.center);
  out.rotation = finite_angle(d.rotation);
  std::visit(
      [&out](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        // The final else takes whatever kind is left, here the heart. A new kind needs its own
        // branch before it; without one, it would land in the heart branch, which compiles
        // whenever the new kind happens to have w and h. Out-of-range counts are pulled in rather
        // than refused: a star with 200 points loads with 50, and one with 1 loads with 2.
        if constexpr (std::is_same_v<K, ShapeRectangle>)
          out.kind = shape::kind::Rectangle{extent(k.w), extent(k.h), extent(k.corner_radius)};
        else if constexpr (std::is_same_v<K, ShapeEllipse>)
          out.kind = shape::kind::Ellipse{extent(k.rx), extent(k.ry)};
        else if constexpr (std::is_same_v<K, ShapeStar>)
          // The editor's ranges: 2 to 50 tips, 3 to 50 sides.
          out.kind = shape::kind::Star{clamp_count<std::uint32_t>(k.points, 2, 50), extent(k.inner_r),
                                       extent(k.outer_r)};
        else if constexpr (std::is_same_v<K, ShapeRegularPolygon>)
          out.kind = shape::kind::RegularPolygon{clamp_count<std::uint32_t>(k.sides, 3, 50), extent(k.radius)};
        else
          out.kind = shape::kind::Heart{extent(k.w), extent(k.h)};
      },
      d.kind);
  return out;
}

// Copies the live shape without range checks. The limits are applied on loading, so a shape
// outside them comes back changed after a save and a load.
SavedShapeDef saved(const shape::ShapeDef& d) {
  SavedShapeDef out;
  out.center = saved(d.center);
  out.rotation = d.rotation;
  std::visit(
      [&out](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, shape::kind::Rectangle>)
          out.kind = ShapeRectangle{k.w, k.h, k.corner_radius};
        else if constexpr (std::is_same_v<K, shape::kind::Ellipse>)
          out.kind = ShapeEllipse{k.rx, k.ry};
        else if constexpr (std::is_same_v<K, shape::kind::Star>)
          out.kind = ShapeStar{k.points, k.inner_r, k.outer_r};
        else if constexpr (std::is_same_v<K, shape::kind::RegularPolygon>)
          out.kind = ShapeRegularPolygon{k.sides, k.radius};
        else
          out.kind = ShapeHeart{k.w, k.h};
      },
      d.kind);
  return out;
}

// ------------------------------------------------------------ fills

SavedFillAlgorithm saved(const objects::FillAlgorithm& a) {
  using namespace objects::style;
  // The lambda states its return type because each branch builds a different record; without it
  // the branches would not agree on one type. Patterns are optional and stay absent when the live
  // fill has none.
  return std::visit(
      [](const auto& f) -> SavedFillAlgorithm {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, Parallel>) {
          return FillParallel{f.spacing_mm, f.angle_deg, f.stitch_mm, f.min_stitch_mm,
                              f.max_stitch_mm, f.stagger_fraction, f.stagger_repeats,
                              f.random_fraction, map_optional(f.pattern, [](const auto& p) { return saved(p); }),
                              f.pattern_scale, f.pattern_row_repeat, f.max_link_mm};
        } else if constexpr (std::is_same_v<F, Circular>) {
          return FillCircular{f.spacing_mm, f.stitch_mm, f.min_stitch_mm, f.max_stitch_mm, f.seam_offset_deg};
        } else if constexpr (std::is_same_v<F, Spiral>) {
          return FillSpiral{f.spacing_mm, f.stitch_mm, f.min_stitch_mm, f.max_stitch_mm};
        } else if constexpr (std::is_same_v<F, Meander>) {
          return FillMeander{f.spacing_mm, f.stitch_mm, f.wiggle,
                             map_optional(f.pattern, [](const auto& p) { return meander_pattern_to_saved(p); }),
                             f.pattern_scale, f.angle_deg, f.max_link_mm};
        } else {
          return FillSatin{f.spacing_mm, f.angle_deg, f.pull_comp_mm, f.max_stitch_mm};
        }
      },
      a.as_variant());
}

objects::FillAlgorithm live(SavedFillAlgorithm a) {
  using namespace objects::style;
  // The visitor takes a non-const reference because a is this function's own copy, so patterns can
  // be moved out of it.
  return std::visit(
      [](auto& f) -> objects::FillAlgorithm {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, FillParallel>) {
          Parallel p;
          // Lengths and angles are taken over raw here. The caller, saved_to_stitch_style, runs
          // clamp_style_ranges on the finished style, so code that calls this function from
          // elsewhere has to do the same.
          p.spacing_mm = f.spacing_mm;
          p.angle_deg = f.angle_deg;
          p.stitch_mm = f.stitch_mm;
          p.min_stitch_mm = f.min_stitch_mm;
          p.max_stitch_mm = f.max_stitch_mm;
          p.stagger_fraction = f.stagger_fraction;
          // Only the upper end is held here: 1000 becomes 64, while 0 stays 0 at this point.
          p.stagger_repeats = std::min(f.stagger_repeats, kMaxRepeats);
          p.random_fraction = f.random_fraction;
          p.pattern = live_tatami(std::move(f.pattern));
          p.pattern_scale = f.pattern_scale;
          // Both ends are held, unlike the stagger count above: a stored 0 becomes 1 and 50
          // becomes 20.
          p.pattern_row_repeat = clamp_count<std::uint32_t>(f.pattern_row_repeat, 1, 20);
          p.max_link_mm = f.max_link_mm;
          return p;
        } else if constexpr (std::is_same_v<F, FillCircular>) {
          return Circular{f.spacing_mm, f.stitch_mm, f.min_stitch_mm, f.max_stitch_mm, f.seam_offset_deg};
        } else if constexpr (std::is_same_v<F, FillSpiral>) {
          return Spiral{f.spacing_mm, f.stitch_mm, f.min_stitch_mm, f.max_stitch_mm};
        } else if constexpr (std::is_same_v<F, FillMeander>) {
          Meander m;
          m.spacing_mm = f.spacing_mm;
          m.stitch_mm = f.stitch_mm;
          m.wiggle = f.wiggle;
          if (f.pattern) m.pattern = saved_to_meander_pattern(std::move(*f.pattern));
          m.pattern_scale = f.pattern_scale;
          m.angle_deg = f.angle_deg;
          m.max_link_mm = f.max_link_mm;
          return m;
        } else {
          return Satin{f.spacing_mm, f.angle_deg, f.pull_comp_mm, f.max_stitch_mm};
        }
      },
      a);
}

std::optional<objects::FillGradient> live(std::optional<SavedFillGradient> g) {
  // A gradient needs two stops to run between. With none or one, the whole gradient is dropped
  // along with its angle, shape and blend, and the fill loads as one without a gradient.
  if (!g || g->stops.size() < 2) return std::nullopt;
  objects::FillGradient out;
  out.stops.reserve(g->stops.size());
  // Positions are clamped before the sort, so several stops can end up equal: -0.5 and 0 both sort
  // as the start, 1.4 and 1 as the end. The stable sort then keeps such stops in file order. NaN
  // survives this clamp, which is why the comparison below cannot be a plain less-than.
  for (const auto& s : g->stops)
    out.stops.push_back({clamp_keep_nan(s.pos, 0.0f, 1.0f), live(s.color), live(s.source)});
  // Stable, by the total order of floats (so a NaN position sorts to an end).
  std::stable_sort(out.stops.begin(), out.stops.end(), [](const auto& a, const auto& b) {
    // Turns the float's bits into an integer that sorts like the number. Bits of a non-negative
    // float already rise with its value and are left alone. For a negative one, the shift gives a
    // mask of 31 ones that flips everything but the sign, so larger magnitudes sort lower. A NaN
    // with the sign bit clear lands after 1.0, one with it set before 0. Comparing NaN with
    // less-than would break the strict weak ordering that std::stable_sort requires.
    auto key = [](float f) {
      // The bits are copied with memcpy because reading a float through an integer pointer is
      // undefined behaviour.
      std::int32_t i;
      std::memcpy(&i, &f, sizeof i);
      return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
    };
    return key(a.pos) < key(b.pos);
  });
  out.angle_deg = g->angle_deg;
  out.shape = static_cast<objects::GradientShape>(g->shape);
  out.blend = g->blend;
  return out;
}

SavedFillGradient saved(const objects::FillGradient& g) {
  SavedFillGradient out;
  for (const auto& s : g.stops) out.stops.push_back({s.pos, saved(s.color), saved(s.source)});
  out.angle_deg = g.angle_deg;
  out.shape = static_cast<SavedGradientShape>(g.shape);
  out.blend = g.blend;
  return out;
}

}  // namespace

// ================================================================ live to saved

SavedSubpath subpath_to_saved(const objects::Subpath& s) {
  // Writes the path as it stands, without matching the number of node modes to the number of
  // anchor properties; saved_to_subpath fills up missing anchor properties when the path is read.
  SavedSubpath out;
  out.segments.reserve(s.segments.size());
  for (const auto& c : s.segments) out.segments.push_back({saved(c.p0), saved(c.p1), saved(c.p2), saved(c.p3)});
  out.node_modes.reserve(s.node_modes.size());
  for (auto m : s.node_modes) out.node_modes.push_back(static_cast<SavedNodeMode>(m));
  out.meta_nodes.reserve(s.meta_nodes.size());
  for (const auto& m : s.meta_nodes) out.meta_nodes.push_back({m.seg_idx, m.seg_arc_t, saved(m.props)});
  out.anchor_props.reserve(s.anchor_props.size());
  for (const auto& p : s.anchor_props) out.anchor_props.push_back(saved(p));
  out.closed = s.closed;
  return out;
}

SavedPatternNode pattern_node_to_saved(const objects::PatternNode& n) { return saved(n); }

SavedMeanderPattern meander_pattern_to_saved(const objects::MeanderPattern& p) {
  SavedMeanderPattern out;
  out.name = p.name;
  for (const auto& n : p.nodes) out.nodes.push_back(saved(n));
  out.row_pitch_mm = p.row_pitch_mm;
  out.row_shift = p.row_shift;
  out.flip_alternate = p.flip_alternate;
  return out;
}

SavedSatinMotif satin_motif_to_saved(const objects::SatinMotif& m) {
  SavedSatinMotif out;
  out.name = m.name;
  out.length_mm = m.length_mm;
  out.width_mm = m.width_mm;
  // A motif without an object list is saved with an empty one, and loading always makes a list, so
  // null comes back as an empty list. This call closes the recursion from motif to objects to
  // style to motif. No depth limit applies on this side, while loading cuts motifs off at
  // kMaxMotifDepth.
  if (m.objects) out.objects = objects_to_saved(*m.objects);
  out.length_scale = m.length_scale;
  out.spacing_mm = m.spacing_mm;
  out.fit = static_cast<SavedMotifFit>(m.fit);
  out.flip = m.flip;
  out.alternate = m.alternate;
  out.base_satin = m.base_satin;
  out.color_overrides = saved(m.color_overrides);
  return out;
}

SavedStitchStyle stitch_style_to_saved(const objects::StitchStyle& s) {
  using namespace objects::style;
  return std::visit(
      [](const auto& v) -> SavedStitchStyle {
        using V = std::decay_t<decltype(v)>;
        // Redwork is written inside the Running and Bean records. This function never produces a
        // RedworkStyle, which saved_to_stitch_style nevertheless accepts and turns into one of
        // these two.
        if constexpr (std::is_same_v<V, Running>) {
          return RunningStyle{v.spacing_mm, v.random_fraction, saved(v.redwork)};
        } else if constexpr (std::is_same_v<V, Bean>) {
          return BeanStyle{v.spacing_mm, v.repeat_count, v.random_fraction, saved(v.redwork)};
        } else if constexpr (std::is_same_v<V, Zigzag>) {
          return ZigzagStyle{v.spacing_mm, v.width_mm, v.pull_comp_mm, v.max_stitch_mm,
                             map_optional(v.pattern, [](const auto& p) { return saved(p); }), v.align};
        } else if constexpr (std::is_same_v<V, WideRun>) {
          return WideRunStyle{v.rows, v.row_spacing_mm, v.stitch_mm, v.stagger_fraction, v.stagger_repeats,
                              map_optional(v.pattern, [](const auto& p) { return saved(p); }),
                              v.pattern_scale, v.pattern_row_repeat, v.max_stitch_mm};
        } else if constexpr (std::is_same_v<V, Fill>) {
          FillStyle f;
          f.algorithm = saved(v.algorithm);
          f.inset_mm = v.inset_mm;
          f.use_inset = v.use_inset;
          f.underlay = {v.underlay.contour, v.underlay.tatami, v.underlay.tatami_spacing_mm,
                        v.underlay.tatami_angle_deg, v.underlay.inset_mm};
          f.guide_id = v.guide_id;
          f.cut_guide_ids = v.cut_guide_ids;
          f.fill_rule = static_cast<SavedFillRule>(v.fill_rule);
          f.gradient = map_optional(v.gradient, [](const auto& g) { return saved(g); });
          return f;
        } else if constexpr (std::is_same_v<V, Guide>) {
          return GuideStyle{};
        } else if constexpr (std::is_same_v<V, Stop>) {
          return StopStyle{};
        } else if constexpr (std::is_same_v<V, SatinColumn>) {
          SatinColumnStyle c;
          c.spacing_mm = v.spacing_mm;
          c.pull_comp_mm = v.pull_comp_mm;
          c.max_stitch_mm = v.max_stitch_mm;
          c.short_stitches = v.short_stitches;
          const auto& u = v.underlay;
          c.underlay = {u.center_walk,       u.edge_run, u.zigzag,         u.double_zigzag,
                        u.zigzag_spacing_mm, u.inset_mm, u.run_spacing_mm};
          c.pattern = map_optional(v.pattern, [](const auto& p) { return saved(p); });
          c.motif = map_optional(v.motif, [](const auto& m) { return satin_motif_to_saved(m); });
          return c;
        } else if constexpr (std::is_same_v<V, Manual>) {
          // The style carries no data of its own: the stitches of a manual object are written by
          // object_to_saved into manual_points.
          return ManualStyle{};
        } else if constexpr (std::is_same_v<V, Applique>) {
          return AppliqueStyle{v.placement_spacing_mm, v.tackdown,       v.tackdown_spacing_mm,
                               v.tackdown_width_mm,    v.border_spacing_mm, v.border_width_mm,
                               v.border_pull_comp_mm};
        } else if constexpr (std::is_same_v<V, Decorative>) {
          DecorativeStyle d;
          d.pattern_name = v.pattern_name;
          // The nodes go whole into `pattern` and as bare points into
          // `pattern_points`, for readers that know only the points.
          for (const auto& n : v.pattern) {
            // The two lists must stay in step, one entry in each per node. The bare points lose
            // the curve handles and the jump flag, which is why loading prefers the full nodes
            // when there are any.
            d.pattern.push_back(saved(n));
            d.pattern_points.push_back(saved(n.p));
          }
          d.interpolate = v.interpolate;
          d.size_mm = v.size_mm;
          d.width_mult = v.width_mult;
          d.curve_step_mm = v.curve_step_mm;
          d.min_stitch_mm = v.min_stitch_mm;
          d.flip = v.flip;
          d.gap_mm = v.gap_mm;
          return d;
        } else {
          return MotifStyle{v.width_mm, v.align,
                            map_optional(v.motif, [](const auto& m) { return satin_motif_to_saved(m); })};
        }
      },
      s.as_variant());
}

SavedObject object_to_saved(const objects::DesignObject& o) {
  SavedObject out;
  out.id = o.id;
  out.name = o.name;
  out.visible = o.visible;
  out.stitch_style = stitch_style_to_saved(o.stitch_style);
  // The first subpath is spread over the object's own fields, and the others go to extra_subpaths:
  // an object with three paths has one in its fields and two in the list. An object with no path
  // leaves the segments empty, which loading reads as no main path.
  if (!o.subpaths.empty()) {
    SavedSubpath main = subpath_to_saved(o.subpaths.front());
    out.segments = std::move(main.segments);
    out.node_modes = std::move(main.node_modes);
    out.meta_nodes = std::move(main.meta_nodes);
    out.anchor_props = std::move(main.anchor_props);
    out.closed = main.closed;
    for (std::size_t i = 1; i < o.subpaths.size(); ++i)
      out.extra_subpaths.push_back(subpath_to_saved(o.subpaths[i]));
  }
  out.thread_color = saved(o.thread_color);
  out.thread_color_source = saved(o.thread_color_source);
  out.fill_center = saved(o.fill_center);
  out.start_point = saved(o.start_point);
  out.end_point = saved(o.end_point);
  out.manual_points.reserve(o.manual_points.size());
  for (const auto& p : o.manual_points) out.manual_points.push_back({{p.x, p.y}, p.jump});
  out.shape = map_optional(o.shape, [](const auto& d) { return saved(d); });
  out.random_seed = o.random_seed;
  out.generator_id = o.generator_id;
  // An absent override stays absent instead of being written with default values, so loading can
  // tell an object without its own ties from one whose ties happen to equal the defaults.
  out.tie_override = map_optional(o.tie_override, [](const project_settings::TieSettings& t) {
    return TieSettings{t.tie_in, t.tie_off, static_cast<TiePattern>(t.pattern), t.scale_mm, t.repeats};
  });
  out.force_trim_after = o.force_trim_after;
  out.hoop_id = o.hoop_id;
  return out;
}

std::vector<SavedObject> objects_to_saved(const std::vector<objects::DesignObject>& list) {
  std::vector<SavedObject> out;
  out.reserve(list.size());
  for (const auto& o : list) out.push_back(object_to_saved(o));
  return out;
}

// The ids of the letters' objects and the layout flag are not written. saved_to_text_box sets both
// afresh, so a change to what layout depends on needs no change here unless it adds a stored
// field.
std::vector<SavedTextBox> text_boxes_to_saved(const std::vector<text_box::TextBox>& boxes) {
  std::vector<SavedTextBox> out;
  out.reserve(boxes.size());
  for (const auto& t : boxes) {
    SavedTextBox s;
    s.id = t.id;
    s.rect_origin = saved(t.rect_origin);
    s.rect_size = saved(t.rect_size);
    s.rotation = t.rotation;
    s.text = t.text;
    // File and custom fonts share the path field, and the kind alone tells them apart, so the kind
    // has to be set in each branch. The last branch takes any remaining font type.
    std::visit(
        [&s](const auto& f) {
          using F = std::decay_t<decltype(f)>;
          if constexpr (std::is_same_v<F, text_box::font::Bundled>) {
            s.font.kind = SavedFontRef::Kind::Bundled;
            s.font.bundled = f.bold ? SavedBundledFont::InterBold : SavedBundledFont::Inter;
          } else if constexpr (std::is_same_v<F, text_box::font::File>) {
            s.font.kind = SavedFontRef::Kind::File;
            s.font.path = f.path;
          } else {
            s.font.kind = SavedFontRef::Kind::Custom;
            s.font.path = f.path;
          }
        },
        t.font);
    s.size_mm = t.size_mm;
    s.align = static_cast<std::uint8_t>(t.align);
    s.line_spacing_mm = t.line_spacing_mm;
    s.letter_spacing_mm = t.letter_spacing_mm;
    s.pull_comp_mm = t.pull_comp_mm;
    s.wrap = t.wrap;
    s.thread_color = saved(t.thread_color);
    s.thread_color_source = saved(t.thread_color_source);
    s.use_font_colors = t.use_font_colors;
    s.color_overrides = saved(t.color_overrides);
    s.guide_id = t.guide_id;
    s.lettering_index = t.lettering_index;
    out.push_back(std::move(s));
  }
  return out;
}

// The name is not written: saved_to_reference derives it from the path again. A name that differs
// from the one the path gives is therefore not kept by the file.
SavedReference reference_to_saved(const reference::ReferenceImage& r) {
  return {r.path, r.opacity, saved(r.position_mm), saved(r.scale), r.rotation, r.visible, r.above_stitches};
}

SavedHoop hoop_to_saved(const hoop::HoopFrame& h) {
  return {h.id, h.name, h.width_mm, h.height_mm, saved(h.center_mm), {h.color[0], h.color[1], h.color[2]},
          h.visible};
}

SavedBranchGroup branch_group_to_saved(const objects::BranchGroup& g) {
  return {g.id, g.name, g.member_ids, saved(g.entry_point), saved(g.exit_point), g.expanded};
}

GeneratorEntry generator_to_saved(const objects::GeneratorEntry& e) {
  GeneratorEntry out;
  out.id = e.id;
  // A source that is not a QR code is taken to be pixel art. With a third kind in the variant,
  // std::get would throw std::bad_variant_access here, so a new generator needs its own branch.
  if (const auto* q = std::get_if<qr::QrParams>(&e.source)) {
    out.source = QrParams{q->text,      q->module_mm,   q->spacing_mm,       q->pull_comp_mm,
                          saved(q->dark), saved(q->light), q->stitch_light,  q->foreground_first,
                          q->ec_level,  static_cast<CellStitch>(q->stitch), q->cross_passes};
  } else {
    const auto& p = std::get<pixel_art::PixelArtParams>(e.source);
    PixelArtParams s;
    s.w = p.w;
    s.h = p.h;
    s.rgba = p.rgba;
    s.max_colors = p.max_colors;
    for (const auto& entry : p.palette) s.palette.push_back({saved(entry.source), saved(entry.target), entry.skip});
    s.indices = p.indices;
    s.module_mm = p.module_mm;
    s.spacing_mm = p.spacing_mm;
    s.pull_comp_mm = p.pull_comp_mm;
    s.checkerboard = p.checkerboard;
    s.stitch = static_cast<CellStitch>(p.stitch);
    s.cross_passes = p.cross_passes;
    out.source = std::move(s);
  }
  return out;
}

ProjectSettings settings_to_saved(const project_settings::ProjectSettings& s) {
  ProjectSettings out;
  out.ties = {s.ties.tie_in, s.ties.tie_off, static_cast<TiePattern>(s.ties.pattern), s.ties.scale_mm,
              s.ties.repeats};
  out.trim = {static_cast<TrimAfter>(s.trim.after), s.trim.jump_mm};
  out.hoop_alignment_marks = s.hoop_alignment_marks;
  return out;
}

// ================================================================ saved to live

std::optional<objects::Subpath> saved_to_subpath(SavedSubpath s) {
  // Besides dropping paths that draw nothing, this return protects the subtraction below: the size
  // is unsigned, so 0 minus 1 would wrap to a huge index.
  if (s.segments.empty()) return std::nullopt;
  objects::Subpath out;
  out.segments.reserve(s.segments.size());
  for (const auto& c : s.segments) out.segments.push_back({live(c.p0), live(c.p1), live(c.p2), live(c.p3)});
  out.node_modes.reserve(s.node_modes.size());
  for (auto m : s.node_modes) out.node_modes.push_back(static_cast<objects::NodeMode>(m));
  // Meta nodes stay on a segment of this path at a place along it.
  const std::uint64_t last_segment = s.segments.size() - 1;
  out.meta_nodes.reserve(s.meta_nodes.size());
  for (const auto& m : s.meta_nodes) {
    // Out-of-range meta nodes are moved, not dropped. On a path of four segments, a node stored at
    // segment 9 and place 1.4 ends up on segment 3 at place 1. A NaN place becomes 0, since the
    // clamp would let it through.
    const float t = std::isnan(m.seg_arc_t) ? 0.0f : std::clamp(m.seg_arc_t, 0.0f, 1.0f);
    out.meta_nodes.push_back({std::min(m.seg_idx, last_segment), t, live(m.props)});
  }
  // Every node mode gets an anchor property at the same index: with five modes and two stored
  // properties, three default ones are added. A list longer than the modes is kept whole, so the
  // larger of the two sizes is reserved.
  out.anchor_props.reserve(std::max(s.anchor_props.size(), s.node_modes.size()));
  for (const auto& p : s.anchor_props) out.anchor_props.push_back(live(p));
  while (out.anchor_props.size() < out.node_modes.size()) out.anchor_props.emplace_back();
  out.closed = s.closed;
  return out;
}

objects::SatinPattern saved_to_satin_pattern(SavedSatinPattern p) {
  objects::SatinPattern out;
  out.name = std::move(p.name);
  // A pattern keeps its first 32 offsets and loses the rest. Offsets beyond 20 either way are
  // pulled in to that limit, but one that is not finite becomes 0, so an infinite offset does not
  // turn into a full swing of 20.
  const std::size_t n = std::min<std::size_t>(p.offsets.size(), 32);
  out.offsets.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.offsets.push_back(std::isfinite(p.offsets[i]) ? std::clamp(p.offsets[i], -20.0f, 20.0f) : 0.0f);
  out.repeat = clamp_count<std::uint32_t>(p.repeat, 1, 8);
  return out;
}

objects::TatamiPattern saved_to_tatami_pattern(SavedTatamiPattern p) {
  // The live record takes its rows before its width, the reverse of the saved one. Normalization
  // needs both in place, so it follows the construction.
  objects::TatamiPattern out{std::move(p.name), std::move(p.rows), p.width};
  tatami::normalize_pattern(out);
  return out;
}

objects::PatternNode saved_to_pattern_node(const SavedPatternNode& n) { return live(n); }

objects::MeanderPattern saved_to_meander_pattern(SavedMeanderPattern p) {
  objects::MeanderPattern out;
  out.name = std::move(p.name);
  out.nodes.reserve(p.nodes.size());
  for (const auto& n : p.nodes) out.nodes.push_back(live(n));
  out.row_pitch_mm = p.row_pitch_mm;
  out.row_shift = p.row_shift;
  out.flip_alternate = p.flip_alternate;
  // Runs last because it works on the finished pattern; fields set after it would escape
  // normalization.
  meander_pattern::normalize_pattern(out);
  return out;
}

std::optional<objects::SatinMotif> saved_to_satin_motif(SavedSatinMotif m, int motif_depth) {
  // Returns before the nested objects are converted, which is what ends the recursion on motifs
  // inside motifs. The object that held the motif still loads, with its style but without the
  // motif.
  if (motif_depth >= kMaxMotifDepth) return std::nullopt;
  objects::SatinMotif out;
  out.name = std::move(m.name);
  out.color_overrides = live(m.color_overrides);
  // The depth grows only here, once per motif level; the style and object functions pass it on
  // unchanged. The list is const behind a shared pointer, so copies of the motif can share it and
  // must not change it in place.
  out.objects = std::make_shared<const std::vector<objects::DesignObject>>(
      saved_objects_to_objects(m.objects, motif_depth + 1));
  // Length and width always come out finite and above zero: 0 or a negative number becomes 0.01,
  // and NaN or infinity becomes 1.
  out.length_mm = std::isfinite(m.length_mm) ? std::max(m.length_mm, 0.01f) : 1.0f;
  out.width_mm = std::isfinite(m.width_mm) ? std::max(m.width_mm, 0.01f) : 1.0f;
  out.length_scale = m.length_scale;
  out.spacing_mm = m.spacing_mm;
  out.fit = static_cast<objects::MotifFit>(m.fit);
  out.flip = m.flip;
  out.alternate = m.alternate;
  out.base_satin = m.base_satin;
  return out;
}

objects::StitchStyle saved_to_stitch_style(SavedStitchStyle s, int motif_depth) {
  using namespace objects::style;
  // The visitor works on this function's own copy of the style, so names, patterns and motifs are
  // moved out of it. The result is kept in a variable rather than returned from the visit, because
  // the range step after it must cover whatever branch was taken.
  objects::StitchStyle style = std::visit(
      [motif_depth](auto& v) -> objects::StitchStyle {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, RunningStyle>) {
          return Running{v.spacing_mm, v.random_fraction, live(v.redwork)};
        } else if constexpr (std::is_same_v<V, BeanStyle>) {
          // The count is capped before it is narrowed to eight bits. Narrowed first, 300 would
          // wrap to 44 and look like a valid count; capped first, it becomes 64.
          return Bean{v.spacing_mm,
                      static_cast<std::uint8_t>(std::min<std::uint32_t>(v.repeat_count, kMaxRepeats)),
                      v.random_fraction, live(v.redwork)};
        } else if constexpr (std::is_same_v<V, RedworkStyle>) {
          // Redwork is an option of Running and Bean in the live model.
          const Redwork redwork{true, v.join_gap_mm, v.split_at_crossings};
          // A count of 0 or 1 means a single pass and gives a Running style; from 2 up it gives a
          // Bean with that count, capped as above. Both carry the redwork option switched on.
          if (v.repeat_count <= 1) return Running{v.spacing_mm, v.random_fraction, redwork};
          return Bean{v.spacing_mm,
                      static_cast<std::uint8_t>(std::min<std::uint32_t>(v.repeat_count, kMaxRepeats)),
                      v.random_fraction, redwork};
        } else if constexpr (std::is_same_v<V, ZigzagStyle>) {
          return Zigzag{v.spacing_mm, v.width_mm, v.pull_comp_mm, v.max_stitch_mm, live_satin(std::move(v.pattern)),
                        v.align};
        } else if constexpr (std::is_same_v<V, WideRunStyle>) {
          WideRun w;
          // At least one row is kept, so a stored 0 loads as 1, and 500 loads as 64.
          w.rows = clamp_count<std::uint32_t>(v.rows, 1, 64);
          w.row_spacing_mm = v.row_spacing_mm;
          w.stitch_mm = v.stitch_mm;
          w.stagger_fraction = v.stagger_fraction;
          w.stagger_repeats = std::min(v.stagger_repeats, kMaxRepeats);
          w.pattern = live_tatami(std::move(v.pattern));
          w.pattern_scale = v.pattern_scale;
          w.pattern_row_repeat = clamp_count<std::uint32_t>(v.pattern_row_repeat, 1, 20);
          w.max_stitch_mm = v.max_stitch_mm;
          return w;
        } else if constexpr (std::is_same_v<V, FillStyle>) {
          Fill f;
          f.algorithm = live(std::move(v.algorithm));
          f.inset_mm = v.inset_mm;
          f.use_inset = v.use_inset;
          f.underlay = {v.underlay.contour, v.underlay.tatami, v.underlay.tatami_spacing_mm,
                        v.underlay.tatami_angle_deg, v.underlay.inset_mm};
          f.guide_id = v.guide_id;
          f.cut_guide_ids = std::move(v.cut_guide_ids);
          f.fill_rule = static_cast<objects::FillRule>(v.fill_rule);
          f.gradient = live(std::move(v.gradient));
          return f;
        } else if constexpr (std::is_same_v<V, GuideStyle>) {
          return Guide{};
        } else if constexpr (std::is_same_v<V, StopStyle>) {
          return Stop{};
        } else if constexpr (std::is_same_v<V, SatinColumnStyle>) {
          SatinColumn c;
          c.spacing_mm = v.spacing_mm;
          c.pull_comp_mm = v.pull_comp_mm;
          c.max_stitch_mm = v.max_stitch_mm;
          c.short_stitches = v.short_stitches;
          const auto& u = v.underlay;
          c.underlay = {u.center_walk, u.edge_run, u.zigzag, u.double_zigzag, u.zigzag_spacing_mm, u.inset_mm,
                        u.run_spacing_mm};
          c.pattern = live_satin(std::move(v.pattern));
          // Called under an if because the loader may return nothing when the depth limit is
          // reached; the column then keeps its other settings and has no motif. The depth is
          // passed on as received, since the motif loader itself adds the level.
          if (v.motif) c.motif = saved_to_satin_motif(std::move(*v.motif), motif_depth);
          return c;
        } else if constexpr (std::is_same_v<V, ManualStyle>) {
          return Manual{};
        } else if constexpr (std::is_same_v<V, AppliqueStyle>) {
          return Applique{v.placement_spacing_mm, v.tackdown,         v.tackdown_spacing_mm,
                          v.tackdown_width_mm,    v.border_spacing_mm, v.border_width_mm,
                          v.border_pull_comp_mm};
        } else if constexpr (std::is_same_v<V, DecorativeStyle>) {
          Decorative d;
          d.pattern_name = std::move(v.pattern_name);
          // The full nodes win and the bare points are then ignored. Files written by
          // stitch_style_to_saved hold both lists, so reading the two together would load each
          // node twice.
          if (!v.pattern.empty()) {
            for (const auto& n : v.pattern) d.pattern.push_back(live(n));
          } else {
            // Files that know only the points: corner nodes at those points.
            for (const auto& p : v.pattern_points) d.pattern.push_back({live(p), std::nullopt, std::nullopt, false});
          }
          d.interpolate = v.interpolate;
          d.size_mm = v.size_mm;
          d.width_mult = v.width_mult;
          d.curve_step_mm = v.curve_step_mm;
          d.min_stitch_mm = v.min_stitch_mm;
          d.flip = v.flip;
          d.gap_mm = v.gap_mm;
          return d;
        } else {
          Motif m;
          m.width_mm = v.width_mm;
          m.align = v.align;
          if (v.motif) m.motif = saved_to_satin_motif(std::move(*v.motif), motif_depth);
          return m;
        }
      },
      s);
  // Every length within the range the editor offers for it.
  objects::clamp_style_ranges(style);
  return style;
}

// Serves both the project's ties and an object's override, so the two get the same limits. A
// repeat count of 0 becomes 1 and 25 becomes 10; a scale that is too small or not finite becomes
// 0.05.
project_settings::TieSettings saved_to_ties(const TieSettings& t) {
  project_settings::TieSettings out;
  out.tie_in = t.tie_in;
  out.tie_off = t.tie_off;
  out.pattern = static_cast<project_settings::TiePattern>(t.pattern);
  out.scale_mm = positive_step(t.scale_mm);
  out.repeats = std::clamp<std::uint64_t>(t.repeats, 1, 10);
  return out;
}

objects::DesignObject saved_to_object(SavedObject o, int motif_depth) {
  objects::DesignObject out;
  out.name = std::move(o.name);
  out.visible = o.visible;
  out.id = o.id;
  out.stitch_style = saved_to_stitch_style(std::move(o.stitch_style), motif_depth);
  std::vector<objects::Subpath> paths;
  // Gathers the object's own path fields into a subpath again, the reverse of object_to_saved, so
  // that the main path passes the same checks as the extra ones. The values are given by position
  // and must follow the field order of SavedSubpath.
  SavedSubpath main{std::move(o.segments), std::move(o.node_modes), std::move(o.meta_nodes),
                    std::move(o.anchor_props), o.closed};
  // The main path goes first, so it is again the front subpath. If it has no segments it is
  // dropped, and the first extra path that has some moves to the front.
  if (auto p = saved_to_subpath(std::move(main))) paths.push_back(std::move(*p));
  for (auto& extra : o.extra_subpaths)
    if (auto p = saved_to_subpath(std::move(extra))) paths.push_back(std::move(*p));
  out.subpaths = std::move(paths);
  out.thread_color = live(o.thread_color);
  out.thread_color_source = live(o.thread_color_source);
  out.random_seed = o.random_seed;
  out.tie_override = map_optional(o.tie_override, [](const TieSettings& t) { return saved_to_ties(t); });
  out.force_trim_after = o.force_trim_after;
  out.hoop_id = o.hoop_id;
  out.generator_id = o.generator_id;
  out.fill_center = live(o.fill_center);
  out.start_point = live(o.start_point);
  out.end_point = live(o.end_point);
  out.manual_points.reserve(o.manual_points.size());
  for (const auto& p : o.manual_points) out.manual_points.push_back({coordinate(p.p.x), coordinate(p.p.y), p.jump});
  out.shape = map_optional(o.shape, [](const SavedShapeDef& d) { return live(d); });
  // Stays after the last field is filled in, because it receives the finished object; a newly
  // stored field belongs above this call.
  objects::prepare_loaded_object(out);
  return out;
}

std::vector<objects::DesignObject> saved_objects_to_objects(const std::vector<SavedObject>& list, int motif_depth) {
  std::vector<objects::DesignObject> out;
  out.reserve(list.size());
  // saved_to_object takes its argument by value, so each record is copied here and the moves
  // inside it empty that copy. The caller's list stays intact.
  for (const auto& o : list) out.push_back(saved_to_object(o, motif_depth));
  return out;
}

text_box::TextBox saved_to_text_box(SavedTextBox t) {
  text_box::TextBox out;
  out.id = t.id;
  out.rect_origin = live(t.rect_origin);
  out.rect_size = live(t.rect_size);
  out.rotation = finite_angle(t.rotation);
  out.text = std::move(t.text);
  switch (t.font.kind) {
    case SavedFontRef::Kind::Bundled:
      // Only the bold value is tested, so anything else in the bundled field loads as the regular
      // face.
      out.font = text_box::font::Bundled{t.font.bundled == SavedBundledFont::InterBold};
      break;
    case SavedFontRef::Kind::File:
      out.font = text_box::font::File{std::move(t.font.path)};
      break;
    case SavedFontRef::Kind::Custom:
      out.font = text_box::font::Custom{std::move(t.font.path)};
      break;
  }
  // The text box section's ranges: a size or spacing beyond them would lay
  // out letters metres wide, or none at all.
  out.size_mm = clamp_finite(t.size_mm, 1.0f, 120.0f, 10.0f);
  // Capped before the cast, so a stored 7 becomes 2 instead of an enumeration value with no
  // meaning.
  out.align = static_cast<text_box::TextAlign>(std::min<std::uint8_t>(t.align, 2));
  // The two spacings and the pull compensation fall back to 0 when they are not finite, whereas
  // the size falls back to 10. Negative spacings within the range are kept.
  out.line_spacing_mm = clamp_finite(t.line_spacing_mm, -5.0f, 20.0f, 0.0f);
  out.letter_spacing_mm = clamp_finite(t.letter_spacing_mm, -3.0f, 10.0f, 0.0f);
  out.pull_comp_mm = clamp_finite(t.pull_comp_mm, 0.0f, 1.0f, 0.0f);
  out.wrap = t.wrap;
  out.thread_color = live(t.thread_color);
  out.thread_color_source = live(t.thread_color_source);
  out.use_font_colors = t.use_font_colors;
  out.color_overrides = live(t.color_overrides);
  out.guide_id = t.guide_id;
  out.lettering_index = t.lettering_index;
  // The box starts without laid-out letters, and the flag asks for a new layout. Clearing the ids
  // without setting the flag would leave a box that has text but shows nothing.
  out.object_ids.clear();
  out.needs_layout = true;
  return out;
}

reference::ReferenceImage saved_to_reference(SavedReference r) {
  reference::ReferenceImage out;
  // Must come before the next line: the path is moved away there, and the name would then be
  // derived from a moved-from string.
  out.name = reference::display_name_for(r.path);
  out.path = std::move(r.path);
  out.opacity = clamp_finite(r.opacity, 0.0f, 1.0f, 1.0f);
  out.position_mm = live(r.position_mm);
  out.scale = live(r.scale);
  out.rotation = finite_angle(r.rotation);
  out.visible = r.visible;
  out.above_stitches = r.above_stitches;
  return out;
}

hoop::HoopFrame saved_to_hoop(SavedHoop h) {
  hoop::HoopFrame out;
  out.id = h.id;
  out.name = std::move(h.name);
  // A negative or NaN size becomes 0 instead of rejecting the hoop, so code that divides by a
  // hoop's size has to expect 0.
  out.width_mm = extent(h.width_mm);
  out.height_mm = extent(h.height_mm);
  out.center_mm = live(h.center_mm);
  out.color = {h.color.r, h.color.g, h.color.b};
  out.visible = h.visible;
  return out;
}

objects::BranchGroup saved_to_branch_group(SavedBranchGroup g) {
  objects::BranchGroup out;
  out.id = g.id;
  out.name = std::move(g.name);
  out.member_ids = std::move(g.member_ids);
  out.entry_point = live(g.entry_point);
  out.exit_point = live(g.exit_point);
  out.expanded = g.expanded;
  out.stale = true;  // the file does not store the route; it is rebuilt
  return out;
}

objects::GeneratorEntry saved_to_generator(GeneratorEntry e) {
  objects::GeneratorEntry out;
  out.id = e.id;
  // Keeps at least one pass: 0 becomes 1 and 200 becomes 64. Both kinds of generator use it.
  auto passes = [](std::uint8_t p) { return std::clamp<std::uint8_t>(p, 1, kMaxRepeats); };
  if (auto* q = std::get_if<QrParams>(&e.source)) {
    qr::QrParams p;
    p.text = std::move(q->text);
    p.module_mm = positive_step(q->module_mm);
    p.spacing_mm = positive_step(q->spacing_mm);
    p.pull_comp_mm = q->pull_comp_mm;
    p.dark = live(q->dark);
    p.light = live(q->light);
    p.stitch_light = q->stitch_light;
    p.foreground_first = q->foreground_first;
    p.ec_level = q->ec_level;  // read as saved: the QR window shows a level past High as Medium
    p.stitch = static_cast<pixel_art::CellStitch>(q->stitch);
    p.cross_passes = passes(q->cross_passes);
    out.source = std::move(p);
  } else {
    auto& s = std::get<PixelArtParams>(e.source);
    pixel_art::PixelArtParams p;
    // The sides are cut down here, but s.w stays as stored, because the file's cells are still
    // laid out in rows of the original width.
    p.w = std::min(s.w, kMaxPixelArtSide);
    p.h = std::min(s.h, kMaxPixelArtSide);
    // Every array is read by cell; a picture cut down to its size limit
    // keeps its top-left cells. The entry holds the cells the file gives
    // and no more (the generator window pads a short record when it opens
    // it), so that a design's memory follows its file size.
    const std::size_t given = std::max((s.rgba.size() + 3) / 4, s.indices.size());
    // Widened before multiplying so that the product is not computed in 32 bits.
    const std::size_t cells = std::size_t{p.w} * p.h;
    // The cells of the kept columns that come before the end of what is given.
    const std::size_t held =
        s.w == 0 ? 0 : std::min(cells, given / s.w * p.w + std::min<std::size_t>(given % s.w, p.w));
    // For a picture 10 wide cut to 4, with 25 cells given, two full rows keep 4 cells each and the
    // part row of 5 keeps 4, so held is 12. A stored width of 0 gives no cells, which avoids the
    // division by zero and means the loop below never runs. Cells start as zero bytes with no
    // index.
    p.rgba.assign(held * 4, 0);
    p.indices.assign(held, std::nullopt);
    for (std::size_t to = 0; to < held; ++to) {
      // Turns a cell's place in the kept picture into its place in the stored one, both row by
      // row. With widths 4 and 10, cell 5 is row 1, column 1, and is read from cell 11. When
      // nothing was cut, the two numbers are equal.
      const std::size_t from = to / p.w * s.w + to % p.w;
      // Each byte is checked on its own, since the colour data may end in the middle of a cell or
      // before the indices do. Missing bytes stay 0.
      for (std::size_t c = 0; c < 4; ++c)
        if (from * 4 + c < s.rgba.size()) p.rgba[to * 4 + c] = s.rgba[from * 4 + c];
      if (from < s.indices.size()) p.indices[to] = s.indices[from];
    }
    // Entries past the first 256 are dropped, which can leave cells pointing at nothing; the loop
    // after this one handles those.
    const std::size_t palette = std::min<std::size_t>(s.palette.size(), 256);
    for (std::size_t i = 0; i < palette; ++i)
      p.palette.push_back({live(s.palette[i].source), live(s.palette[i].target), s.palette[i].skip});
    // Has to follow the filling of the palette, since it compares with the size actually kept. A
    // cell whose index has no entry loses its index instead of being pointed at another colour, so
    // later lookups stay within the palette.
    for (auto& index : p.indices)
      if (index && *index >= p.palette.size()) index.reset();
    // Kept from 1 to 256, the same upper limit as the palette: 0 becomes 1 and 1000 becomes 256.
    p.max_colors = std::clamp<std::uint64_t>(s.max_colors, 1, 256);
    p.module_mm = positive_step(s.module_mm);
    p.spacing_mm = positive_step(s.spacing_mm);
    p.pull_comp_mm = s.pull_comp_mm;
    p.checkerboard = s.checkerboard;
    p.stitch = static_cast<pixel_art::CellStitch>(s.stitch);
    p.cross_passes = passes(s.cross_passes);
    out.source = std::move(p);
  }
  return out;
}

project_settings::ProjectSettings saved_to_settings(const ProjectSettings& s) {
  project_settings::ProjectSettings out;
  // Goes through the shared tie loader, so the project's ties are held to the same limits as an
  // object's own.
  out.ties = saved_to_ties(s.ties);
  out.trim = {static_cast<project_settings::TrimAfter>(s.trim.after), s.trim.jump_mm};
  out.hoop_alignment_marks = s.hoop_alignment_marks;
  return out;
}

}  // namespace io
