/*
 * Plain value records nest into one tree: an object holds its path, its flags and one stitch
 * style, and the chosen style decides which settings exist. A satin column or motif style may
 * carry a motif, which itself holds a list of objects, so the types are recursive. That cycle
 * fixes the order of declarations: the object is named before the motif, completed last, and the
 * motif's comparison is defined after it. Equality goes by value through the whole tree, so floats
 * compare exactly and a NaN makes a record unequal to its own copy.
 */
#pragma once
// Saved forms of design objects and their stitch styles: the plain records
// that the design file, stitch-font glyphs, satin motifs and the undo history
// hold. Every default member value below is the value a reader gives a key
// that the file leaves out.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geom/vec2.h"

namespace io {

// A point or vector in millimetres (or a pair of plain factors for a scale).
using Point = geom::Vec2;

// A thread color: red, green, blue.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The palette entry a color was picked from.
struct ColorSource {
  std::int32_t id = 0;
  std::string name;
  std::string palette;
  bool operator==(const ColorSource&) const = default;
};

// A color that replaces one color slot of a stitch font or a motif.
struct SlotColor {
  Rgb color;
  // Takes part in equality: two slots with the same color but different palette entries are not
  // equal.
  std::optional<ColorSource> source;
  bool operator==(const SlotColor&) const = default;
};

// One entry per color slot: none keeps the slot's own color.
using ColorOverrides = std::vector<std::optional<SlotColor>>;

enum class TiePattern : std::uint8_t { BackAndForth, Star, Cross, Triangle, Zigzag };

// Serves both as the design-wide setting and as one object's override. An override that holds
// exactly these defaults still differs from having no override.
struct TieSettings {
  bool tie_in = true;
  bool tie_off = true;
  TiePattern pattern = TiePattern::BackAndForth;
  float scale_mm = 0.4f;
  std::uint64_t repeats = 2;
  bool operator==(const TieSettings&) const = default;
};

// One cubic Bezier segment.
struct SavedSegment {
  // Each segment holds all four points itself, so where two segments join, the joint is held
  // twice: as p3 of one and p0 of the next. Nothing here keeps the two equal.
  Point p0, p1, p2, p3;
  bool operator==(const SavedSegment&) const = default;
};

enum class SavedNodeMode : std::uint8_t { Smooth, Free, Sharp };
enum class SavedNodeInterp : std::uint8_t { Linear, Smooth, Ease, Hold };

// Shared by meta nodes and anchors. An absent width or angle is a state of its own, not the same
// as 0.
struct SavedMetaNodeProps {
  std::optional<float> width_mm;
  std::optional<float> angle_deg;
  SavedNodeInterp interp = SavedNodeInterp::Linear;
  bool operator==(const SavedMetaNodeProps&) const = default;
};

struct SavedMetaNode {
  // A position, not a pointer: inserting or removing an earlier segment makes the same number mean
  // another segment.
  std::uint64_t seg_idx = 0;
  float seg_arc_t = 0.0f;
  SavedMetaNodeProps props;
  bool operator==(const SavedMetaNode&) const = default;
};

// Carries the same five path fields as SavedObject, which keeps one path in itself and the others
// in extra_subpaths. A field added to one path form is not carried by the other unless it is added
// there too.
struct SavedSubpath {
  std::vector<SavedSegment> segments;
  std::vector<SavedNodeMode> node_modes;
  std::vector<SavedMetaNode> meta_nodes;
  std::vector<SavedMetaNodeProps> anchor_props;
  bool closed = false;
  bool operator==(const SavedSubpath&) const = default;
};

// One hand-placed stitch point.
struct SavedStitchPoint {
  Point p;
  bool jump = false;
  bool operator==(const SavedStitchPoint&) const = default;
};

// Parametric shapes.
struct ShapeRectangle {
  float w = 0.0f, h = 0.0f, corner_radius = 0.0f;
  bool operator==(const ShapeRectangle&) const = default;
};
struct ShapeEllipse {
  float rx = 0.0f, ry = 0.0f;
  bool operator==(const ShapeEllipse&) const = default;
};
struct ShapeStar {
  std::uint32_t points = 0;
  float inner_r = 0.0f, outer_r = 0.0f;
  bool operator==(const ShapeStar&) const = default;
};
struct ShapeRegularPolygon {
  std::uint32_t sides = 0;
  float radius = 0.0f;
  bool operator==(const ShapeRegularPolygon&) const = default;
};
struct ShapeHeart {
  float w = 0.0f, h = 0.0f;
  bool operator==(const ShapeHeart&) const = default;
};
using SavedShapeKind =
    std::variant<ShapeRectangle, ShapeEllipse, ShapeStar, ShapeRegularPolygon, ShapeHeart>;

struct SavedShapeDef {
  // A default-made definition holds the first alternative, a rectangle of zero size, so the kind
  // must be set for any other shape.
  SavedShapeKind kind;
  Point center;
  float rotation = 0.0f;  // radians
  bool operator==(const SavedShapeDef&) const = default;
};

// A node of a decorative stitch or meander tile.
struct SavedPatternNode {
  Point p;
  std::optional<Point> h_in;
  std::optional<Point> h_out;
  bool jump = false;
  bool operator==(const SavedPatternNode&) const = default;
};

struct SavedSatinPattern {
  std::string name;
  std::vector<float> offsets;
  std::uint32_t repeat = 1;
  bool operator==(const SavedSatinPattern&) const = default;
};

struct SavedTatamiPattern {
  std::string name;
  float width = 0.0f;
  // Each row has its own length: rows of 3 and 5 values fit in one pattern, so code that walks
  // them must ask every row for its size.
  std::vector<std::vector<float>> rows;
  bool operator==(const SavedTatamiPattern&) const = default;
};

struct SavedMeanderPattern {
  std::string name;
  std::vector<SavedPatternNode> nodes;
  float row_pitch_mm = 0.0f;
  float row_shift = 0.0f;
  bool flip_alternate = false;
  bool operator==(const SavedMeanderPattern&) const = default;
};

// Off by default, yet the other two fields already hold working values: a file that only sets
// enabled gets a 0.5 mm join gap and splitting at crossings.
struct SavedRedwork {
  bool enabled = false;
  float join_gap_mm = 0.5f;
  bool split_at_crossings = true;
  bool operator==(const SavedRedwork&) const = default;
};

// The four kinds are separate flags, not a choice, so several can be on together. Spacings and
// inset keep their values while the flags are off.
struct SavedSatinUnderlaySettings {
  bool center_walk = false;
  bool edge_run = false;
  bool zigzag = false;
  bool double_zigzag = false;
  float zigzag_spacing_mm = 2.5f;
  float inset_mm = 0.7f;
  float run_spacing_mm = 2.5f;
  bool operator==(const SavedSatinUnderlaySettings&) const = default;
};

// Fill underlay; the defaults are what a fill without an underlay key gets.
struct SavedUnderlaySettings {
  bool contour = false;
  bool tatami = false;
  float tatami_spacing_mm = 2.5f;
  float tatami_angle_deg = 90.0f;
  float inset_mm = 1.5f;
  bool operator==(const SavedUnderlaySettings&) const = default;
};

enum class SavedGradientShape : std::uint8_t { Linear, Radial };
// The rules differ where loops overlap. For two nested loops drawn in the same direction, a point
// in the inner one has winding number 2: EvenOdd leaves it empty, NonZero fills it.
enum class SavedFillRule : std::uint8_t { EvenOdd, NonZero };
enum class SavedMotifFit : std::uint8_t { Proportional, EvenLength };

struct SavedGradientStop {
  float pos = 0.0f;
  Rgb color;
  std::optional<ColorSource> source;
  bool operator==(const SavedGradientStop&) const = default;
};

struct SavedFillGradient {
  // Kept in the order given; nothing here sorts the stops by pos. A gradient with an empty list is
  // still present and differs from no gradient.
  std::vector<SavedGradientStop> stops;
  float angle_deg = 0.0f;
  SavedGradientShape shape = SavedGradientShape::Linear;
  float blend = 1.0f;
  bool operator==(const SavedFillGradient&) const = default;
};

// Fill algorithms.
struct FillParallel {
  float spacing_mm = 0.0f;
  float angle_deg = 0.0f;
  float stitch_mm = 3.0f;
  // Absent means that no limit is stored, which differs from a stored limit of 0.
  std::optional<float> min_stitch_mm{};
  std::optional<float> max_stitch_mm{};
  float stagger_fraction = 0.0f;
  std::uint32_t stagger_repeats = 2;
  float random_fraction = 0.0f;
  std::optional<SavedTatamiPattern> pattern{};
  float pattern_scale = 1.0f;
  std::uint32_t pattern_row_repeat = 1;
  float max_link_mm = 2.0f;
  bool operator==(const FillParallel&) const = default;
};
struct FillCircular {
  float spacing_mm = 0.0f;
  float stitch_mm = 3.0f;
  std::optional<float> min_stitch_mm{};
  std::optional<float> max_stitch_mm{};
  float seam_offset_deg = 0.0f;
  bool operator==(const FillCircular&) const = default;
};
struct FillSpiral {
  float spacing_mm = 0.0f;
  float stitch_mm = 3.0f;
  std::optional<float> min_stitch_mm{};
  std::optional<float> max_stitch_mm{};
  bool operator==(const FillSpiral&) const = default;
};
struct FillMeander {
  float spacing_mm = 0.0f;
  // Defaults to 0, unlike the 3 mm of the parallel, circular and spiral fills, so a default must
  // not be copied from one algorithm to another.
  float stitch_mm = 0.0f;
  float wiggle = 0.0f;
  std::optional<SavedMeanderPattern> pattern{};
  float pattern_scale = 1.0f;
  float angle_deg = 0.0f;
  // A much longer default than the 2 mm of the parallel fill, though the field has the same name.
  float max_link_mm = 25.0f;
  bool operator==(const FillMeander&) const = default;
};
struct FillSatin {
  float spacing_mm = 0.0f;
  float angle_deg = 0.0f;
  float pull_comp_mm = 0.0f;
  // A plain number here, so it cannot tell "not given" from 0 as the optional limits of the other
  // fills can.
  float max_stitch_mm = 0.0f;
  bool operator==(const FillSatin&) const = default;
};
using SavedFillAlgorithm = std::variant<FillParallel, FillCircular, FillSpiral, FillMeander, FillSatin>;

// Only the name is needed for now: a vector member may be declared with an incomplete element
// type, provided the type is complete before the vector is used.
struct SavedObject;

// A motif repeated along a satin column or a Motif stroke, carried whole.
struct SavedSatinMotif {
  std::string name;
  float length_mm = 0.0f;
  float width_mm = 0.0f;
  // The vector keeps its elements outside the record. Holding an object directly would make the
  // type contain itself and have no finite size.
  std::vector<SavedObject> objects;
  float length_scale = 1.0f;
  float spacing_mm = 0.0f;
  SavedMotifFit fit = SavedMotifFit::Proportional;
  bool flip = false;
  bool alternate = false;
  bool base_satin = false;
  ColorOverrides color_overrides;
  // Only declared here, because comparing the lists needs the complete SavedObject.
  bool operator==(const SavedSatinMotif&) const;
};

// Stitch-style variants.
struct RunningStyle {
  float spacing_mm = 0.0f;
  float random_fraction = 0.0f;
  SavedRedwork redwork{};
  bool operator==(const RunningStyle&) const = default;
};
struct BeanStyle {
  float spacing_mm = 0.0f;
  std::uint8_t repeat_count = 0;
  float random_fraction = 0.0f;
  SavedRedwork redwork{};
  bool operator==(const BeanStyle&) const = default;
};
// Read only: files of earlier versions; the writer keeps redwork inside Running or Bean.
struct RedworkStyle {
  // The fields lie flat here instead of in a SavedRedwork, but join gap and crossings have the
  // same defaults, so leaving them out gives equal values in both forms. It remains a variant
  // alternative, so every visitor must still handle it.
  float spacing_mm = 0.0f;
  std::uint8_t repeat_count = 1;
  float random_fraction = 0.0f;
  float join_gap_mm = 0.5f;
  bool split_at_crossings = true;
  bool operator==(const RedworkStyle&) const = default;
};
struct ZigzagStyle {
  float spacing_mm = 0.0f;
  float width_mm = 0.0f;
  float pull_comp_mm = 0.0f;
  std::optional<float> max_stitch_mm{};
  std::optional<SavedSatinPattern> pattern{};
  float align = 0.0f;
  bool operator==(const ZigzagStyle&) const = default;
};
struct WideRunStyle {
  std::uint32_t rows = 0;
  float row_spacing_mm = 0.0f;
  float stitch_mm = 3.0f;
  float stagger_fraction = 0.0f;
  // The stagger and pattern fields have the same defaults as those of FillParallel.
  std::uint32_t stagger_repeats = 2;
  std::optional<SavedTatamiPattern> pattern{};
  float pattern_scale = 1.0f;
  std::uint32_t pattern_row_repeat = 1;
  std::optional<float> max_stitch_mm{};
  bool operator==(const WideRunStyle&) const = default;
};
struct FillStyle {
  SavedFillAlgorithm algorithm;
  float inset_mm = 0.0f;
  // The switch is separate from the distance, so inset_mm can hold a value while this is off.
  bool use_inset = false;
  SavedUnderlaySettings underlay{};
  std::optional<std::uint32_t> guide_id;
  std::vector<std::uint32_t> cut_guide_ids;
  SavedFillRule fill_rule = SavedFillRule::EvenOdd;
  std::optional<SavedFillGradient> gradient;
  bool operator==(const FillStyle&) const = default;
};
// Holds no data: being the active alternative is the whole message, and two such styles are equal.
struct GuideStyle {
  bool operator==(const GuideStyle&) const = default;
};
struct StopStyle {
  bool operator==(const StopStyle&) const = default;
};
struct SatinColumnStyle {
  float spacing_mm = 0.0f;
  float pull_comp_mm = 0.0f;
  float max_stitch_mm = 0.0f;
  bool short_stitches = false;
  SavedSatinUnderlaySettings underlay{};
  std::optional<SavedSatinPattern> pattern{};
  std::optional<SavedSatinMotif> motif{};
  bool operator==(const SatinColumnStyle&) const = default;
};
// Empty as well; the hand-placed stitches are in SavedObject::manual_points.
struct ManualStyle {
  bool operator==(const ManualStyle&) const = default;
};
struct AppliqueStyle {
  float placement_spacing_mm = 0.0f;
  bool tackdown = false;
  float tackdown_spacing_mm = 0.0f;
  float tackdown_width_mm = 0.0f;
  float border_spacing_mm = 0.0f;
  float border_width_mm = 0.0f;
  float border_pull_comp_mm = 0.0f;
  bool operator==(const AppliqueStyle&) const = default;
};
struct DecorativeStyle {
  std::string pattern_name;
  // Bare points without handles or jumps; the nodes in pattern can carry both. Both lists count in
  // equality.
  std::vector<Point> pattern_points;
  std::vector<SavedPatternNode> pattern{};
  bool interpolate = false;
  float size_mm = 0.0f;
  float width_mult = 0.0f;
  float curve_step_mm = 1.0f;
  std::optional<float> min_stitch_mm{};
  bool flip = false;
  float gap_mm = 0.0f;
  bool operator==(const DecorativeStyle&) const = default;
};
struct MotifStyle {
  float width_mm = 0.0f;
  float align = 0.0f;
  std::optional<SavedSatinMotif> motif{};
  bool operator==(const MotifStyle&) const = default;
};

// The 13 variants in their declared order.
using SavedStitchStyle =
    std::variant<RunningStyle, BeanStyle, RedworkStyle, ZigzagStyle, WideRunStyle, FillStyle,
                 GuideStyle, StopStyle, SatinColumnStyle, ManualStyle, AppliqueStyle,
                 DecorativeStyle, MotifStyle>;

// A fixed value, so objects read without a seed all get the same one. Changing it changes what
// such files read as.
inline constexpr std::uint32_t kDefaultRandomSeed = 0x9E3779B9u;

struct SavedObject {
  std::uint32_t id = 0;
  std::string name;
  bool visible = true;
  // Default-made, this is a RunningStyle, the first alternative. Reordering the variant would
  // change that default.
  SavedStitchStyle stitch_style;
  std::vector<SavedSegment> segments;
  std::vector<SavedNodeMode> node_modes;
  std::vector<SavedMetaNode> meta_nodes;
  std::vector<SavedMetaNodeProps> anchor_props;
  // Set explicitly, since a plain Rgb would start as black.
  Rgb thread_color{200, 60, 60};
  std::optional<ColorSource> thread_color_source;
  bool closed = false;
  std::optional<Point> fill_center;
  std::optional<Point> start_point;
  std::optional<Point> end_point;
  std::vector<SavedSubpath> extra_subpaths;
  std::vector<SavedStitchPoint> manual_points;
  std::optional<SavedShapeDef> shape;
  std::uint32_t random_seed = kDefaultRandomSeed;
  // An id is held rather than a pointer, so copying an object copies the link, and nothing here
  // checks that its target exists. Absent differs from 0, as 0 can be stored.
  std::optional<std::uint32_t> generator_id;
  std::optional<TieSettings> tie_override;
  bool force_trim_after = false;
  std::optional<std::uint32_t> hoop_id;
  // Copying, moving and destroying are compiled once, in the source file,
  // not in every file that copies one: they are large.
  SavedObject();
  SavedObject(const SavedObject&);
  // Being noexcept lets a growing vector move its objects; otherwise it would copy each one with
  // all its lists.
  SavedObject(SavedObject&&) noexcept;
  SavedObject& operator=(const SavedObject&);
  SavedObject& operator=(SavedObject&&) noexcept;
  ~SavedObject();
  bool operator==(const SavedObject&) const;
};

// Written out by hand, so a new member of the motif must be added here or two different motifs
// compare equal. It recurses through objects, and inline lets several source files include the
// definition.
inline bool SavedSatinMotif::operator==(const SavedSatinMotif& o) const {
  return name == o.name && length_mm == o.length_mm && width_mm == o.width_mm &&
         objects == o.objects && length_scale == o.length_scale && spacing_mm == o.spacing_mm &&
         fit == o.fit && flip == o.flip && alternate == o.alternate && base_satin == o.base_satin &&
         color_overrides == o.color_overrides;
}

}  // namespace io
