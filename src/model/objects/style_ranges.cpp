/*
 * Brings the numeric parameters of a stitch style into their allowed ranges, in place.
 * clamp_style_ranges visits the alternative the style holds and passes its fields one by one to a
 * keep overload, together with a range and, for plain floats, the default from a freshly built
 * record. A fill holds a second variant, and a motif may be absent, so each has its own helper.
 * Fields that are not passed to keep stay unchanged, and the kind of the style never changes.
 */
#include "model/objects/style_ranges.h"

#include <optional>
#include <type_traits>
#include <variant>

#include "model/objects/style.h"

namespace objects {

namespace {

namespace R = style_range;

// The field within its range, a value that is not a number back to the
// default (an optional length that is off stays off).
void keep(float& v, R::Range r, float fallback) { v = r.clamp(v, fallback); }
// An optional length has no default number to return to, so the lower end of the range serves as
// the fallback. An empty one is not given a value.
void keep(std::optional<float>& v, R::Range r) {
  if (v) *v = r.clamp(*v, r.lo);
}

// Adjusts only the placement of the motif. Its name, own size and shared object list are left
// alone, so the style still compares equal by list identity.
void keep_motif(std::optional<SatinMotif>& m) {
  if (!m) return;
  const SatinMotif d;
  keep(m->length_scale, R::kMotifLengthScale, d.length_scale);
  keep(m->spacing_mm, R::kMotifSpacing, d.spacing_mm);
}

void keep_fill(FillAlgorithm& algorithm) {
  using namespace style;
  // The lambda takes a reference, so the changes land in the caller's algorithm and not in a copy.
  std::visit(
      [](auto& f) {
        using F = std::decay_t<decltype(f)>;
        // Fallbacks come from the same record type, so they follow the struct's defaults: a
        // spacing that is not a number becomes 0.3 in Parallel, 0.2 in Spiral and 2.5 in Meander.
        const F d{};
        // The chain must be if constexpr: the lambda is compiled once per algorithm, and a plain
        // if would fail where a record lacks a field, as Spiral lacks wiggle.
        if constexpr (std::is_same_v<F, Parallel>) {
          keep(f.spacing_mm, R::kFillSpacing, d.spacing_mm);
          keep(f.stitch_mm, R::kStitchLength, d.stitch_mm);
          keep(f.min_stitch_mm, R::kMinStitch);
          keep(f.max_stitch_mm, R::kMaxStitch);
          keep(f.random_fraction, R::kFraction, d.random_fraction);
          keep(f.pattern_scale, R::kPatternScale, d.pattern_scale);
          keep(f.max_link_mm, R::kMaxLink, d.max_link_mm);
        } else if constexpr (std::is_same_v<F, Circular> || std::is_same_v<F, Spiral>) {
          keep(f.spacing_mm, R::kFillSpacing, d.spacing_mm);
          keep(f.stitch_mm, R::kStitchLength, d.stitch_mm);
          keep(f.min_stitch_mm, R::kMinStitch);
          keep(f.max_stitch_mm, R::kMaxStitch);
        } else if constexpr (std::is_same_v<F, Meander>) {
          keep(f.spacing_mm, R::kMeanderSpacing, d.spacing_mm);
          keep(f.stitch_mm, R::kMeanderStitch, d.stitch_mm);
          keep(f.wiggle, R::kFraction, d.wiggle);
          keep(f.pattern_scale, R::kMeanderScale, d.pattern_scale);
          keep(f.max_link_mm, R::kMeanderMaxLink, d.max_link_mm);
        } else {
          // An algorithm added to the variant without its own branch stops the build here instead
          // of being treated as Satin.
          static_assert(std::is_same_v<F, Satin>);
          keep(f.spacing_mm, R::kSatinSpacing, d.spacing_mm);
          keep(f.pull_comp_mm, R::kPullComp, d.pull_comp_mm);
          // Satin writes "no limit" as 0, not as an empty optional, so this is the overload with a
          // default, and that default is 0.
          keep(f.max_stitch_mm, R::kSatinMaxStitch, d.max_stitch_mm);
        }
      },
      algorithm.as_variant());
}

}  // namespace

void clamp_style_ranges(StitchStyle& style) {
  using namespace style;
  std::visit(
      [](auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Running> || std::is_same_v<V, Bean>) {
          const V d{};
          keep(v.spacing_mm, R::kRunSpacing, d.spacing_mm);
          keep(v.random_fraction, R::kFraction, d.random_fraction);
          keep(v.redwork.join_gap_mm, R::kJoinGap, d.redwork.join_gap_mm);
        } else if constexpr (std::is_same_v<V, Zigzag>) {
          const Zigzag d;
          keep(v.spacing_mm, R::kZigzagSpacing, d.spacing_mm);
          keep(v.width_mm, R::kZigzagWidth, d.width_mm);
          keep(v.pull_comp_mm, R::kPullComp, d.pull_comp_mm);
          keep(v.max_stitch_mm, R::kZigzagMaxStitch);
          keep(v.align, R::kAlign, d.align);
        } else if constexpr (std::is_same_v<V, WideRun>) {
          const WideRun d;
          keep(v.row_spacing_mm, R::kWideRunRowSpacing, d.row_spacing_mm);
          keep(v.stitch_mm, R::kStitchLength, d.stitch_mm);
          keep(v.pattern_scale, R::kPatternScale, d.pattern_scale);
          keep(v.max_stitch_mm, R::kMaxStitch);
        } else if constexpr (std::is_same_v<V, Fill>) {
          const UnderlaySettings du;
          const Fill d;
          // The algorithm is a variant inside this one and needs its own visit.
          keep_fill(v.algorithm);
          keep(v.inset_mm, R::kInset, d.inset_mm);
          keep(v.underlay.inset_mm, R::kInset, du.inset_mm);
          keep(v.underlay.tatami_spacing_mm, R::kUnderlaySpacing, du.tatami_spacing_mm);
          // A missing gradient stays missing. The fallback is the record's own 0, hard bands, and
          // not the 1 that default_fill_gradient sets.
          if (v.gradient) keep(v.gradient->blend, R::kFraction, FillGradient{}.blend);
        } else if constexpr (std::is_same_v<V, SatinColumn>) {
          const SatinColumn d;
          keep(v.spacing_mm, R::kSatinSpacing, d.spacing_mm);
          keep(v.pull_comp_mm, R::kPullComp, d.pull_comp_mm);
          keep(v.max_stitch_mm, R::kSatinMaxStitch, d.max_stitch_mm);
          // Underlay lengths are kept in range even while their switches are off, so turning one
          // on later finds a usable value.
          keep(v.underlay.inset_mm, R::kInset, d.underlay.inset_mm);
          keep(v.underlay.run_spacing_mm, R::kUnderlaySpacing, d.underlay.run_spacing_mm);
          keep(v.underlay.zigzag_spacing_mm, R::kUnderlaySpacing, d.underlay.zigzag_spacing_mm);
          keep_motif(v.motif);
        } else if constexpr (std::is_same_v<V, Applique>) {
          const Applique d;
          keep(v.placement_spacing_mm, R::kPlacementSpacing, d.placement_spacing_mm);
          keep(v.tackdown_spacing_mm, R::kTackdownSpacing, d.tackdown_spacing_mm);
          keep(v.tackdown_width_mm, R::kTackdownWidth, d.tackdown_width_mm);
          keep(v.border_spacing_mm, R::kBorderSpacing, d.border_spacing_mm);
          keep(v.border_width_mm, R::kBorderWidth, d.border_width_mm);
          // Shares its range with the other pull compensations but falls back to 0.2, where theirs
          // is 0.
          keep(v.border_pull_comp_mm, R::kPullComp, d.border_pull_comp_mm);
        } else if constexpr (std::is_same_v<V, Decorative>) {
          const Decorative d;
          keep(v.size_mm, R::kDecorativeSize, d.size_mm);
          keep(v.width_mult, R::kDecorativeWidth, d.width_mult);
          keep(v.gap_mm, R::kDecorativeGap, d.gap_mm);
          keep(v.curve_step_mm, R::kCurveStep, d.curve_step_mm);
          keep(v.min_stitch_mm, R::kMinStitch);
        } else if constexpr (std::is_same_v<V, Motif>) {
          const Motif d;
          // This is the width of the band, held by the style itself; the placed motif is optional
          // and is handled separately below.
          keep(v.width_mm, R::kMotifWidth, d.width_mm);
          keep(v.align, R::kAlign, d.align);
          keep_motif(v.motif);
        }
        // Guide, Stop and Manual carry no lengths.
      },
      style.as_variant());
}

}  // namespace objects
