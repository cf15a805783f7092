#pragma once
// The stitch style of a design object: which kind of stitching sews it and
// every parameter of that kind. A style is self-contained: the library
// patterns it uses (tatami rows, meander tile, satin needle drops, motif,
// decorative figure) are held inside it as copies, so the stitch engine never
// looks anything up in a library. Lengths are millimetres, angles degrees.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/objects/path.h"

namespace objects {

struct DesignObject;

// A thread color with the palette entry it came from, if any.
struct SlotColor {
  Rgb color;
  std::optional<ColorSource> source;
  bool operator==(const SlotColor&) const = default;
};

// One node of a decorative figure or meander tile. Handles are absolute
// points of the pattern's plane; a missing handle stands for a point on the
// chord. `jump`: the piece arriving at this node is a jump.
struct PatternNode {
  Vec2 p;
  std::optional<Vec2> h_in{};
  std::optional<Vec2> h_out{};
  bool jump = false;
  bool operator==(const PatternNode&) const = default;
};

// Needle-drop pattern of a zigzag or satin column: offsets in spacings, used
// in pairs (one per side); `repeat` rungs share each pair (0 counts as 1).
struct SatinPattern {
  std::string name;
  std::vector<float> offsets;
  std::uint32_t repeat = 1;
  bool operator==(const SatinPattern&) const = default;
};

// Row pattern of a parallel fill or wide run: per row, the needle offsets
// (mm) within one repeat of `width` mm; rows are used in turn.
struct TatamiPattern {
  std::string name;
  std::vector<std::vector<float>> rows;
  float width = 0.0f;
  bool operator==(const TatamiPattern&) const = default;
};

// One tile of a meander (pantograph) fill and how its rows repeat.
struct MeanderPattern {
  std::string name;
  std::vector<PatternNode> nodes;
  float row_pitch_mm = 0.0f;   // distance between rows of tiles
  float row_shift = 0.0f;      // sideways shift per row, fraction of the tile
  bool flip_alternate = false; // every other row mirrored
  bool operator==(const MeanderPattern&) const = default;
};

enum class MotifFit : std::uint8_t { Proportional = 0, EvenLength = 1 };

// The motif objects are shared between every style that uses the motif and
// the library entry it came from; nobody changes them in place.
using MotifObjects = std::shared_ptr<const std::vector<DesignObject>>;

// A motif repeated along a satin column or a Motif band, with its placement.
struct SatinMotif {
  std::string name;
  float length_mm = 0.0f;  // the motif's own length
  float width_mm = 0.0f;   // the motif's own width
  MotifObjects objects;
  float length_scale = 1.0f;
  float spacing_mm = 0.0f;
  MotifFit fit = MotifFit::Proportional;
  bool flip = false;
  bool alternate = false;
  bool base_satin = false;
  // Entry i replaces the thread of the motif's color i; none keeps it.
  std::vector<std::optional<SlotColor>> color_overrides;
  // Motif objects compare by identity of the shared list (two styles that
  // hold the same library motif are equal); the other fields by value.
  bool operator==(const SatinMotif&) const = default;
};

enum class FillRule : std::uint8_t { EvenOdd = 0, NonZero = 1 };
enum class GradientShape : std::uint8_t { Linear = 0, Radial = 1 };

struct GradientStop {
  float pos = 0.0f;  // 0..1 along the ramp
  Rgb color;
  std::optional<ColorSource> source;
  bool operator==(const GradientStop&) const = default;
};

// Blend of a fill through several thread colors.
struct FillGradient {
  std::vector<GradientStop> stops;
  float angle_deg = 0.0f;
  GradientShape shape = GradientShape::Linear;
  float blend = 0.0f;  // 0 = hard bands, 1 = fully interleaved
  bool operator==(const FillGradient&) const = default;
};

// The variant records of the fill algorithm and of the stitch style. They
// are reached as FillAlgorithm::Parallel, StitchStyle::Running and so on.
namespace style {

struct Parallel {
  float spacing_mm = 0.3f;
  float angle_deg = 45.0f;
  float stitch_mm = 3.0f;
  std::optional<float> min_stitch_mm;
  std::optional<float> max_stitch_mm;
  float stagger_fraction = 0.5f;
  std::uint32_t stagger_repeats = 2;
  float random_fraction = 0.0f;
  std::optional<TatamiPattern> pattern;
  float pattern_scale = 1.0f;            // 0.1 to 10
  std::uint32_t pattern_row_repeat = 1;  // 1 to 20
  float max_link_mm = 2.0f;
  bool operator==(const Parallel&) const = default;
};

struct Circular {
  float spacing_mm = 0.2f;
  float stitch_mm = 3.0f;
  std::optional<float> min_stitch_mm;
  std::optional<float> max_stitch_mm;
  float seam_offset_deg = 0.0f;
  bool operator==(const Circular&) const = default;
};

struct Spiral {
  float spacing_mm = 0.2f;
  float stitch_mm = 3.0f;
  std::optional<float> min_stitch_mm;
  std::optional<float> max_stitch_mm;
  bool operator==(const Spiral&) const = default;
};

struct Meander {
  float spacing_mm = 2.5f;
  float stitch_mm = 1.5f;
  float wiggle = 0.5f;
  std::optional<MeanderPattern> pattern;
  float pattern_scale = 1.0f;
  float angle_deg = 0.0f;
  float max_link_mm = 25.0f;
  bool operator==(const Meander&) const = default;
};

struct Satin {
  float spacing_mm = 0.35f;
  float angle_deg = 45.0f;
  float pull_comp_mm = 0.0f;
  float max_stitch_mm = 0.0f;  // 0 = no limit
  bool operator==(const Satin&) const = default;
};

}  // namespace style

using FillAlgorithmVariant =
    std::variant<style::Parallel, style::Circular, style::Spiral, style::Meander, style::Satin>;

// How a region is filled, with that algorithm's parameters. Default:
// Parallel with its defaults.
struct FillAlgorithm : FillAlgorithmVariant {
  using Parallel = style::Parallel;
  using Circular = style::Circular;
  using Spiral = style::Spiral;
  using Meander = style::Meander;
  using Satin = style::Satin;
  using FillAlgorithmVariant::FillAlgorithmVariant;
  using FillAlgorithmVariant::operator=;
  // Copying, moving and destroying are compiled once, in the source file,
  // not in every file that copies one: they are large.
  FillAlgorithm();
  FillAlgorithm(const FillAlgorithm&);
  FillAlgorithm(FillAlgorithm&&) noexcept;
  FillAlgorithm& operator=(const FillAlgorithm&);
  FillAlgorithm& operator=(FillAlgorithm&&) noexcept;
  ~FillAlgorithm();

  const FillAlgorithmVariant& as_variant() const { return *this; }
  FillAlgorithmVariant& as_variant() { return *this; }
  template <class T> bool is() const { return std::holds_alternative<T>(as_variant()); }
  template <class T> T* get_if() { return std::get_if<T>(&as_variant()); }
  template <class T> const T* get_if() const { return std::get_if<T>(&as_variant()); }
};
bool operator==(const FillAlgorithm& a, const FillAlgorithm& b);

namespace style {

// Sewing the object's paths as one continuous line (Running and Bean).
struct Redwork {
  bool enabled = false;
  float join_gap_mm = 0.5f;
  bool split_at_crossings = true;
  bool operator==(const Redwork&) const = default;
};

struct Running {
  float spacing_mm = 0.25f;
  float random_fraction = 0.0f;
  Redwork redwork;
  bool operator==(const Running&) const = default;
};

struct Bean {
  float spacing_mm = 0.25f;
  std::uint8_t repeat_count = 2;
  float random_fraction = 0.0f;
  Redwork redwork;
  bool operator==(const Bean&) const = default;
};

struct Zigzag {
  float spacing_mm = 0.35f;
  float width_mm = 3.0f;
  float pull_comp_mm = 0.0f;
  std::optional<float> max_stitch_mm;
  std::optional<SatinPattern> pattern;
  float align = 0.0f;  // -1 (right of the path) .. 1 (left of the path)
  bool operator==(const Zigzag&) const = default;
};

struct WideRun {
  std::uint32_t rows = 5;
  float row_spacing_mm = 0.3f;
  float stitch_mm = 3.0f;
  float stagger_fraction = 0.5f;
  std::uint32_t stagger_repeats = 2;
  std::optional<TatamiPattern> pattern;
  float pattern_scale = 1.0f;            // 0.1 to 10
  std::uint32_t pattern_row_repeat = 1;  // 1 to 20
  std::optional<float> max_stitch_mm;
  bool operator==(const WideRun&) const = default;
};

// Fill underlay.
struct UnderlaySettings {
  bool contour = false;
  bool tatami = true;
  float tatami_spacing_mm = 1.5f;
  float tatami_angle_deg = 90.0f;
  float inset_mm = 1.5f;
  bool operator==(const UnderlaySettings&) const = default;
};

struct Fill {
  FillAlgorithm algorithm;
  float inset_mm = 1.0f;
  bool use_inset = false;
  UnderlaySettings underlay;
  std::optional<std::uint32_t> guide_id;
  std::vector<std::uint32_t> cut_guide_ids;
  FillRule fill_rule = FillRule::EvenOdd;
  std::optional<FillGradient> gradient;
  // Compiled once in the source file, like the style that holds it.
  Fill();
  Fill(const Fill&);
  Fill(Fill&&) noexcept;
  Fill& operator=(const Fill&);
  Fill& operator=(Fill&&) noexcept;
  ~Fill();
  bool operator==(const Fill&) const;
};

struct Guide {
  bool operator==(const Guide&) const = default;
};

struct Stop {
  bool operator==(const Stop&) const = default;
};

struct SatinUnderlaySettings {
  bool center_walk = false;
  bool edge_run = false;
  bool zigzag = false;
  bool double_zigzag = false;
  float zigzag_spacing_mm = 2.5f;
  float inset_mm = 0.7f;
  float run_spacing_mm = 2.5f;
  bool operator==(const SatinUnderlaySettings&) const = default;
};

struct SatinColumn {
  float spacing_mm = 0.35f;
  float pull_comp_mm = 0.0f;
  float max_stitch_mm = 0.0f;  // 0 = no limit
  bool short_stitches = false;
  SatinUnderlaySettings underlay;
  std::optional<SatinPattern> pattern;
  std::optional<SatinMotif> motif;
  bool operator==(const SatinColumn&) const = default;
};

struct Manual {
  bool operator==(const Manual&) const = default;
};

struct Applique {
  float placement_spacing_mm = 2.0f;
  bool tackdown = true;
  float tackdown_spacing_mm = 4.0f;
  float tackdown_width_mm = 1.5f;
  float border_spacing_mm = 0.24f;
  float border_width_mm = 3.0f;
  float border_pull_comp_mm = 0.2f;
  bool operator==(const Applique&) const = default;
};

struct Decorative {
  std::string pattern_name;
  std::vector<PatternNode> pattern;
  bool interpolate = true;
  float size_mm = 5.0f;
  float width_mult = 1.0f;
  float curve_step_mm = 1.0f;
  std::optional<float> min_stitch_mm;
  bool flip = false;
  float gap_mm = 0.0f;
  bool operator==(const Decorative&) const = default;
};

struct Motif {
  float width_mm = 4.0f;
  float align = 0.0f;  // -1 (right of the path) .. 1 (left of the path)
  std::optional<SatinMotif> motif;
  bool operator==(const Motif&) const = default;
};

}  // namespace style

using StitchStyleVariant =
    std::variant<style::Running, style::Bean, style::Zigzag, style::WideRun, style::Fill,
                 style::Guide, style::Stop, style::SatinColumn, style::Manual, style::Applique,
                 style::Decorative, style::Motif>;

// The kind of a style, in the variant's declared order (the tag order).
enum class StitchKind : std::uint8_t {
  Running = 0,
  Bean = 1,
  Zigzag = 2,
  WideRun = 3,
  Fill = 4,
  Guide = 5,
  Stop = 6,
  SatinColumn = 7,
  Manual = 8,
  Applique = 9,
  Decorative = 10,
  Motif = 11,
};
inline constexpr std::size_t kStitchKindCount = 12;

// How one design object is sewn. Default: Running with its defaults.
struct StitchStyle : StitchStyleVariant {
  using Running = style::Running;
  using Bean = style::Bean;
  using Zigzag = style::Zigzag;
  using WideRun = style::WideRun;
  using Fill = style::Fill;
  using Guide = style::Guide;
  using Stop = style::Stop;
  using SatinColumn = style::SatinColumn;
  using Manual = style::Manual;
  using Applique = style::Applique;
  using Decorative = style::Decorative;
  using Motif = style::Motif;
  using StitchStyleVariant::StitchStyleVariant;
  using StitchStyleVariant::operator=;
  // Copying, moving and destroying are compiled once, in the source file,
  // not in every file that copies one: they are large.
  StitchStyle();
  StitchStyle(const StitchStyle&);
  StitchStyle(StitchStyle&&) noexcept;
  StitchStyle& operator=(const StitchStyle&);
  StitchStyle& operator=(StitchStyle&&) noexcept;
  ~StitchStyle();

  const StitchStyleVariant& as_variant() const { return *this; }
  StitchStyleVariant& as_variant() { return *this; }
  template <class T> bool is() const { return std::holds_alternative<T>(as_variant()); }
  template <class T> T* get_if() { return std::get_if<T>(&as_variant()); }
  template <class T> const T* get_if() const { return std::get_if<T>(&as_variant()); }

  // A copy that owns everything the style holds; only a motif's object list
  // is shared (its reference count goes up).
  StitchStyle clone() const { return *this; }

  StitchKind kind() const { return static_cast<StitchKind>(index()); }
  // The display name of this style's kind ("Running", "Satin column", ...).
  std::string_view kind_name() const;
};
bool operator==(const StitchStyle& a, const StitchStyle& b);

// Display name of a kind: "Running", "Bean", "Zigzag", "Wide run", "Fill",
// "Guide", "Stop", "Satin column", "Manual", "Appliqué", "Decorative", "Motif".
std::string_view kind_name(StitchKind kind);

// The default style of a kind, as the kind picker writes it.
StitchStyle default_style(StitchKind kind);

// The kind picker's switch: the whole style becomes the new kind's default;
// only a Zigzag turning into a Motif carries its width_mm and align over.
StitchStyle switch_kind(const StitchStyle& current, StitchKind kind);

// Which fill algorithm a Fill uses, in the declared order.
enum class FillKind : std::uint8_t { Parallel = 0, Circular = 1, Spiral = 2, Meander = 3, Satin = 4 };

FillKind fill_kind(const FillAlgorithm& a);
FillAlgorithm default_fill_algorithm(FillKind kind);

// The fill-type picker's switch: only the algorithm is replaced (with the new
// kind's defaults); choosing Meander also turns both underlay switches off.
void switch_fill_algorithm(style::Fill& fill, FillKind kind);

// The gradient that turning the blend on creates: the object's color at 0,
// white at 1, angle = the fill's angle + 90 for Parallel and Satin fills,
// else 90; Linear; blend 1.
FillGradient default_fill_gradient(const style::Fill& fill, Rgb thread_color,
                                   const std::optional<ColorSource>& thread_source);

}  // namespace objects

namespace stitches {
// The engine's names for the records the styles hold.
using MotifPlacement = objects::SatinMotif;
namespace satin_pattern {
using SatinPattern = objects::SatinPattern;
}
}  // namespace stitches
