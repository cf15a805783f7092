// Field tables of design objects, their paths, shapes and stitch styles.

#include <limits>

#include "files/io/fields.h"

namespace io {

// The special members are defaulted here, outside the class. The object type is recursive through
// its data: a stitch style can hold a motif, and a motif holds a list of objects again.
SavedObject::SavedObject() = default;
SavedObject::SavedObject(const SavedObject&) = default;
// The noexcept matters for lists of objects: std::vector moves its elements when it grows only if
// the move cannot throw, and copies them otherwise, with all their segments and points.
SavedObject::SavedObject(SavedObject&&) noexcept = default;
SavedObject& SavedObject::operator=(const SavedObject&) = default;
SavedObject& SavedObject::operator=(SavedObject&&) noexcept = default;
// A declared destructor stops the compiler from adding move operations by itself, so the two moves
// above have to be spelled out.
SavedObject::~SavedObject() = default;
// Compares all members as the class declares them, so a new member takes part by itself. The field
// table kSavedObjectFields does not follow along: a member without a row there is compared but not
// saved.
bool SavedObject::operator==(const SavedObject&) const = default;

using detail::Field;
using detail::field;
using detail::omit_if_empty;
using detail::record_case;
using detail::unit_case;
using detail::VariantCase;
using detail::VariantDesc;

namespace {

// A fixed-length array of n values ("an array of length n"): fewer values
// fail with "invalid length", more with "trailing characters".
template <class ReadAt>
bool read_fixed_array(JsonReader& r, std::size_t n, std::string_view expected, ReadAt read_at) {
  int c;
  if (!r.expect_value(c)) return false;
  // The first character is checked before the array is opened, so a number or an object in this
  // place fails with a message that names the expected array.
  if (c != '[') return r.invalid_type(expected);
  if (!r.begin_array()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    bool has;
    // i == 0 marks the first element, the one that has no comma before it.
    if (!r.next_element(has, i == 0)) return false;
    // i equals the number of values read so far. For a Point given as [1.5], the first pass stores
    // x, the second finds no element, and the message says invalid length 1, expected an array of
    // length 2.
    if (!has)
      return r.fail("invalid length " + std::to_string(i) + ", expected " + std::string(expected));
    // Values go straight to their destination, so a failure at a later index leaves the earlier
    // ones overwritten. The target is usable only after the whole read has returned true.
    if (!read_at(i)) return false;
  }
  // The loop stops after n values without asking for another, which leaves it to end_array to
  // reject a longer array: in [1, 2, 3] read as a Point, the third value is met here.
  return r.end_array();
}

}  // namespace

// A point is a bare pair with no keys, so position carries the meaning: index 0 goes to x and
// index 1 to y. write_json below must keep the same order.
bool read_json(JsonReader& r, Point& v) {
  return read_fixed_array(r, 2, "an array of length 2",
                          [&](std::size_t i) { return read_json(r, i == 0 ? v.x : v.y); });
}

void write_json(JsonWriter& w, const Point& v) {
  w.begin_array();
  w.f32(v.x);
  w.f32(v.y);
  w.end_array();
}

// The last branch takes b without a test because read_fixed_array passes only the indices 0, 1 and
// 2 here. [255, 128, 0] gives r = 255, g = 128 and b = 0.
bool read_json(JsonReader& r, Rgb& v) {
  return read_fixed_array(r, 3, "an array of length 3", [&](std::size_t i) {
    return read_json(r, i == 0 ? v.r : i == 1 ? v.g : v.b);
  });
}

// Each channel goes through the integer writer, so it appears as a number and in the order the
// reader expects.
void write_json(JsonWriter& w, const Rgb& v) {
  w.begin_array();
  w.u64(v.r);
  w.u64(v.g);
  w.u64(v.b);
  w.end_array();
}

namespace {

// Unsigned 64-bit values that count or index, named "usize" in messages.
struct Usize {
  // A codec named per field rather than a read_json overload: an overload for std::uint64_t would
  // apply to each field of that type, while this one gives the "usize" wording only to fields that
  // ask for it. The limit is the type's own maximum, so the full 64-bit range is accepted.
  static bool read(JsonReader& r, std::uint64_t& v) {
    return r.read_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "usize");
  }
  static void write(JsonWriter& w, std::uint64_t v) { w.u64(v); }
};

constexpr Field kColorSourceFields[] = {
    field<&ColorSource::id>("id").required(),
    field<&ColorSource::name>("name").required(),
    field<&ColorSource::palette>("palette").required(),
};

constexpr Field kSlotColorFields[] = {
    field<&SlotColor::color>("color").required(),
    field<&SlotColor::source>("source"),
};

// repeats is a count and so goes through Usize; the other rows use the codec of their member's
// type. No row is required, so a file may give just the settings it needs.
constexpr Field kTieSettingsFields[] = {
    field<&TieSettings::tie_in>("tie_in"),
    field<&TieSettings::tie_off>("tie_off"),
    field<&TieSettings::pattern>("pattern"),
    field<&TieSettings::scale_mm>("scale_mm"),
    field<&TieSettings::repeats, Usize>("repeats"),
};

constexpr Field kSegmentFields[] = {
    field<&SavedSegment::p0>("p0").required(),
    field<&SavedSegment::p1>("p1").required(),
    field<&SavedSegment::p2>("p2").required(),
    field<&SavedSegment::p3>("p3").required(),
};

constexpr Field kMetaNodePropsFields[] = {
    field<&SavedMetaNodeProps::width_mm>("width_mm").required_in_array(),
    field<&SavedMetaNodeProps::angle_deg>("angle_deg"),
    field<&SavedMetaNodeProps::interp>("interp"),
};

// seg_idx is a position in a list of segments, hence Usize. Reordering or removing segments
// changes what a stored index refers to.
constexpr Field kMetaNodeFields[] = {
    field<&SavedMetaNode::seg_idx, Usize>("seg_idx").required(),
    field<&SavedMetaNode::seg_arc_t>("seg_arc_t").required(),
    field<&SavedMetaNode::props>("props").required(),
};

// The same five keys appear in kSavedObjectFields, because an object keeps its main path directly
// in itself and only the further ones in extra_subpaths. A change to how a path is stored has to
// be made in both tables.
constexpr Field kSubpathFields[] = {
    field<&SavedSubpath::segments>("segments").required(),
    field<&SavedSubpath::node_modes>("node_modes"),
    field<&SavedSubpath::meta_nodes>("meta_nodes"),
    field<&SavedSubpath::anchor_props>("anchor_props"),
    field<&SavedSubpath::closed>("closed"),
};

// jump may be missing, so a plain point needs no more than p. serialize_stitch_points writes lists
// of this same record.
constexpr Field kStitchPointFields[] = {
    field<&SavedStitchPoint::p>("p").required(),
    field<&SavedStitchPoint::jump>("jump"),
};

constexpr Field kRectangleFields[] = {
    field<&ShapeRectangle::w>("w").required(),
    field<&ShapeRectangle::h>("h").required(),
    field<&ShapeRectangle::corner_radius>("corner_radius"),
};
constexpr Field kEllipseFields[] = {
    field<&ShapeEllipse::rx>("rx").required(),
    field<&ShapeEllipse::ry>("ry").required(),
};
constexpr Field kStarFields[] = {
    field<&ShapeStar::points>("points").required(),
    field<&ShapeStar::inner_r>("inner_r").required(),
    field<&ShapeStar::outer_r>("outer_r").required(),
};
constexpr Field kRegularPolygonFields[] = {
    field<&ShapeRegularPolygon::sides>("sides").required(),
    field<&ShapeRegularPolygon::radius>("radius").required(),
};
constexpr Field kHeartFields[] = {
    field<&ShapeHeart::w>("w").required(),
    field<&ShapeHeart::h>("h").required(),
};

// Each number is an alternative's index in SavedShapeKind and must equal the row's position, since
// the writer picks the row by v.index(). A new shape needs a field table, an IO_CODEC_RECORD line,
// an alternative in the variant and a row here, the last two at the same position.
constexpr VariantCase kShapeKindCases[] = {
    record_case<SavedShapeKind, 0>("Rectangle"),
    record_case<SavedShapeKind, 1>("Ellipse"),
    record_case<SavedShapeKind, 2>("Star"),
    record_case<SavedShapeKind, 3>("RegularPolygon"),
    record_case<SavedShapeKind, 4>("Heart"),
};
// Only the cases are given, so the descriptor's second member keeps its default. The font and
// generator tables, whose cases are all newtype ones, set that text themselves.
constexpr VariantDesc kShapeKind{kShapeKindCases};

constexpr Field kShapeDefFields[] = {
    field<&SavedShapeDef::kind>("kind").required(),
    field<&SavedShapeDef::center>("center").required(),
    field<&SavedShapeDef::rotation>("rotation").required(),
};

// Only the position is required; a node may come without h_in, h_out and jump. Lists of these
// nodes are also written by serialize_pattern_nodes, which uses the same element codec.
constexpr Field kPatternNodeFields[] = {
    field<&SavedPatternNode::p>("p").required(),
    field<&SavedPatternNode::h_in>("h_in"),
    field<&SavedPatternNode::h_out>("h_out"),
    field<&SavedPatternNode::jump>("jump"),
};

constexpr Field kSatinPatternFields[] = {
    field<&SavedSatinPattern::name>("name"),
    field<&SavedSatinPattern::offsets>("offsets").required(),
    field<&SavedSatinPattern::repeat>("repeat"),
};

// The key "rows" is also written by hand in serialize_tatami_rows. Renaming it here means renaming
// it there, or the two writers would produce different formats.
constexpr Field kTatamiPatternFields[] = {
    field<&SavedTatamiPattern::name>("name"),
    field<&SavedTatamiPattern::width>("width").required(),
    field<&SavedTatamiPattern::rows>("rows").required(),
};

constexpr Field kMeanderPatternFields[] = {
    field<&SavedMeanderPattern::name>("name"),
    field<&SavedMeanderPattern::nodes>("nodes").required(),
    field<&SavedMeanderPattern::row_pitch_mm>("row_pitch_mm").required(),
    field<&SavedMeanderPattern::row_shift>("row_shift"),
    field<&SavedMeanderPattern::flip_alternate>("flip_alternate"),
};

// These are the settings nested under "redwork" in the Running and Bean styles. The Redwork style
// has its own table, kRedworkStyleFields, which holds join_gap_mm and split_at_crossings directly
// and has no enabled switch.
constexpr Field kRedworkFields[] = {
    field<&SavedRedwork::enabled>("enabled"),
    field<&SavedRedwork::join_gap_mm>("join_gap_mm"),
    field<&SavedRedwork::split_at_crossings>("split_at_crossings"),
};

// All of these may be missing, in contrast to the fill underlay below, where each field is
// required.
constexpr Field kSatinUnderlayFields[] = {
    field<&SavedSatinUnderlaySettings::center_walk>("center_walk"),
    field<&SavedSatinUnderlaySettings::edge_run>("edge_run"),
    field<&SavedSatinUnderlaySettings::zigzag>("zigzag"),
    field<&SavedSatinUnderlaySettings::double_zigzag>("double_zigzag"),
    field<&SavedSatinUnderlaySettings::zigzag_spacing_mm>("zigzag_spacing_mm"),
    field<&SavedSatinUnderlaySettings::inset_mm>("inset_mm"),
    field<&SavedSatinUnderlaySettings::run_spacing_mm>("run_spacing_mm"),
};

// The tatami underlay of a fill was once called a zigzag underlay; the old
// names are still read.
constexpr Field kFillUnderlayFields[] = {
    field<&SavedUnderlaySettings::contour>("contour").required(),
    field<&SavedUnderlaySettings::tatami>("tatami").required().alias_of("zigzag"),
    field<&SavedUnderlaySettings::tatami_spacing_mm>("tatami_spacing_mm")
        .required()
        .alias_of("zigzag_spacing_mm"),
    field<&SavedUnderlaySettings::tatami_angle_deg>("tatami_angle_deg")
        .required()
        .alias_of("zigzag_angle_deg"),
    field<&SavedUnderlaySettings::inset_mm>("inset_mm").required(),
};

constexpr Field kGradientStopFields[] = {
    field<&SavedGradientStop::pos>("pos").required(),
    field<&SavedGradientStop::color>("color").required(),
    field<&SavedGradientStop::source>("source"),
};

// Only the stops are required. The table sets no minimum for their number, so an empty list passes
// as far as these rows go, and code that uses a gradient has to handle that case.
constexpr Field kFillGradientFields[] = {
    field<&SavedFillGradient::stops>("stops").required(),
    field<&SavedFillGradient::angle_deg>("angle_deg"),
    field<&SavedFillGradient::shape>("shape"),
    field<&SavedFillGradient::blend>("blend"),
};

// Only spacing_mm and angle_deg must be present. A field added to this table should stay optional
// as well, because a required one would reject each file written without it.
constexpr Field kParallelFields[] = {
    field<&FillParallel::spacing_mm>("spacing_mm").required(),
    field<&FillParallel::angle_deg>("angle_deg").required(),
    field<&FillParallel::stitch_mm>("stitch_mm"),
    field<&FillParallel::min_stitch_mm>("min_stitch_mm"),
    field<&FillParallel::max_stitch_mm>("max_stitch_mm"),
    field<&FillParallel::stagger_fraction>("stagger_fraction"),
    field<&FillParallel::stagger_repeats>("stagger_repeats"),
    field<&FillParallel::random_fraction>("random_fraction"),
    field<&FillParallel::pattern>("pattern"),
    field<&FillParallel::pattern_scale>("pattern_scale"),
    field<&FillParallel::pattern_row_repeat>("pattern_row_repeat"),
    field<&FillParallel::max_link_mm>("max_link_mm"),
};
constexpr Field kCircularFields[] = {
    field<&FillCircular::spacing_mm>("spacing_mm").required(),
    field<&FillCircular::stitch_mm>("stitch_mm"),
    field<&FillCircular::min_stitch_mm>("min_stitch_mm"),
    field<&FillCircular::max_stitch_mm>("max_stitch_mm"),
    field<&FillCircular::seam_offset_deg>("seam_offset_deg"),
};
constexpr Field kSpiralFields[] = {
    field<&FillSpiral::spacing_mm>("spacing_mm").required(),
    field<&FillSpiral::stitch_mm>("stitch_mm"),
    field<&FillSpiral::min_stitch_mm>("min_stitch_mm"),
    field<&FillSpiral::max_stitch_mm>("max_stitch_mm"),
};
constexpr Field kMeanderFields[] = {
    field<&FillMeander::spacing_mm>("spacing_mm").required(),
    field<&FillMeander::stitch_mm>("stitch_mm").required(),
    field<&FillMeander::wiggle>("wiggle").required(),
    field<&FillMeander::pattern>("pattern"),
    field<&FillMeander::pattern_scale>("pattern_scale"),
    field<&FillMeander::angle_deg>("angle_deg"),
    field<&FillMeander::max_link_mm>("max_link_mm"),
};
// This is the satin algorithm inside a Fill style, with all four values required. The SatinColumn
// stitch style is a separate record with its own table and its own optional fields.
constexpr Field kFillSatinFields[] = {
    field<&FillSatin::spacing_mm>("spacing_mm").required(),
    field<&FillSatin::angle_deg>("angle_deg").required(),
    field<&FillSatin::pull_comp_mm>("pull_comp_mm").required(),
    field<&FillSatin::max_stitch_mm>("max_stitch_mm").required(),
};

// As with the shapes, row position and template number must both equal the index in
// SavedFillAlgorithm. The names also feed fill_algorithm_variant_names and
// match_fill_algorithm_variant, so a renamed case changes the file format and both of those at
// once.
constexpr VariantCase kFillAlgorithmCases[] = {
    record_case<SavedFillAlgorithm, 0>("Parallel"),
    record_case<SavedFillAlgorithm, 1>("Circular"),
    record_case<SavedFillAlgorithm, 2>("Spiral"),
    record_case<SavedFillAlgorithm, 3>("Meander"),
    record_case<SavedFillAlgorithm, 4>("Satin"),
};
constexpr VariantDesc kFillAlgorithm{kFillAlgorithmCases};

// The four required fields describe the motif itself, and the same four are kept in a motif file.
// The optional ones say how it is placed. objects leads back to SavedObject, whose style may hold
// a motif again, so nesting has no bound in the types; write_save_file limits it by its depth
// check.
constexpr Field kSatinMotifFields[] = {
    field<&SavedSatinMotif::name>("name").required(),
    field<&SavedSatinMotif::length_mm>("length_mm").required(),
    field<&SavedSatinMotif::width_mm>("width_mm").required(),
    field<&SavedSatinMotif::objects>("objects").required(),
    field<&SavedSatinMotif::length_scale>("length_scale"),
    field<&SavedSatinMotif::spacing_mm>("spacing_mm"),
    field<&SavedSatinMotif::fit>("fit"),
    field<&SavedSatinMotif::flip>("flip"),
    field<&SavedSatinMotif::alternate>("alternate"),
    field<&SavedSatinMotif::base_satin>("base_satin"),
    field<&SavedSatinMotif::color_overrides>("color_overrides"),
};

constexpr Field kRunningFields[] = {
    field<&RunningStyle::spacing_mm>("spacing_mm").required(),
    field<&RunningStyle::random_fraction>("random_fraction"),
    field<&RunningStyle::redwork>("redwork"),
};
// repeat_count must be present here, while the Redwork style below accepts a record without it.
constexpr Field kBeanFields[] = {
    field<&BeanStyle::spacing_mm>("spacing_mm").required(),
    field<&BeanStyle::repeat_count>("repeat_count").required(),
    field<&BeanStyle::random_fraction>("random_fraction"),
    field<&BeanStyle::redwork>("redwork"),
};
constexpr Field kRedworkStyleFields[] = {
    field<&RedworkStyle::spacing_mm>("spacing_mm").required(),
    field<&RedworkStyle::repeat_count>("repeat_count"),
    field<&RedworkStyle::random_fraction>("random_fraction"),
    field<&RedworkStyle::join_gap_mm>("join_gap_mm"),
    field<&RedworkStyle::split_at_crossings>("split_at_crossings"),
};
constexpr Field kZigzagFields[] = {
    field<&ZigzagStyle::spacing_mm>("spacing_mm").required(),
    field<&ZigzagStyle::width_mm>("width_mm").required(),
    field<&ZigzagStyle::pull_comp_mm>("pull_comp_mm"),
    field<&ZigzagStyle::max_stitch_mm>("max_stitch_mm"),
    field<&ZigzagStyle::pattern>("pattern"),
    field<&ZigzagStyle::align>("align"),
};
constexpr Field kWideRunFields[] = {
    field<&WideRunStyle::rows>("rows").required(),
    field<&WideRunStyle::row_spacing_mm>("row_spacing_mm").required(),
    field<&WideRunStyle::stitch_mm>("stitch_mm"),
    field<&WideRunStyle::stagger_fraction>("stagger_fraction"),
    field<&WideRunStyle::stagger_repeats>("stagger_repeats"),
    field<&WideRunStyle::pattern>("pattern"),
    field<&WideRunStyle::pattern_scale>("pattern_scale"),
    field<&WideRunStyle::pattern_row_repeat>("pattern_row_repeat"),
    field<&WideRunStyle::max_stitch_mm>("max_stitch_mm"),
};
// algorithm is a variant of its own, so a fill is read in two steps: the Fill case picks this
// table, and the name found under "algorithm" then picks one of the rows in kFillAlgorithmCases.
constexpr Field kFillStyleFields[] = {
    field<&FillStyle::algorithm>("algorithm").required(),
    field<&FillStyle::inset_mm>("inset_mm").required(),
    field<&FillStyle::use_inset>("use_inset").required(),
    field<&FillStyle::underlay>("underlay"),
    field<&FillStyle::guide_id>("guide_id"),
    field<&FillStyle::cut_guide_ids>("cut_guide_ids"),
    field<&FillStyle::fill_rule>("fill_rule"),
    field<&FillStyle::gradient>("gradient"),
};
// motif is left out of the text when empty, so a satin column without one carries no such key. It
// must stay optional for that text to load again.
constexpr Field kSatinColumnFields[] = {
    field<&SatinColumnStyle::spacing_mm>("spacing_mm").required(),
    field<&SatinColumnStyle::pull_comp_mm>("pull_comp_mm"),
    field<&SatinColumnStyle::max_stitch_mm>("max_stitch_mm"),
    field<&SatinColumnStyle::short_stitches>("short_stitches"),
    field<&SatinColumnStyle::underlay>("underlay"),
    field<&SatinColumnStyle::pattern>("pattern"),
    field<&SatinColumnStyle::motif>("motif").omit_when(&omit_if_empty<&SatinColumnStyle::motif>),
};
constexpr Field kAppliqueFields[] = {
    field<&AppliqueStyle::placement_spacing_mm>("placement_spacing_mm").required(),
    field<&AppliqueStyle::tackdown>("tackdown").required(),
    field<&AppliqueStyle::tackdown_spacing_mm>("tackdown_spacing_mm").required(),
    field<&AppliqueStyle::tackdown_width_mm>("tackdown_width_mm").required(),
    field<&AppliqueStyle::border_spacing_mm>("border_spacing_mm").required(),
    field<&AppliqueStyle::border_width_mm>("border_width_mm").required(),
    field<&AppliqueStyle::border_pull_comp_mm>("border_pull_comp_mm"),
};
// pattern_name is required while pattern_points and pattern are not, so a decorative style can be
// stored by name alone together with its required settings.
constexpr Field kDecorativeFields[] = {
    field<&DecorativeStyle::pattern_name>("pattern_name").required(),
    field<&DecorativeStyle::pattern_points>("pattern_points"),
    field<&DecorativeStyle::pattern>("pattern"),
    field<&DecorativeStyle::interpolate>("interpolate").required(),
    field<&DecorativeStyle::size_mm>("size_mm").required(),
    field<&DecorativeStyle::width_mult>("width_mult").required(),
    field<&DecorativeStyle::curve_step_mm>("curve_step_mm"),
    field<&DecorativeStyle::min_stitch_mm>("min_stitch_mm"),
    field<&DecorativeStyle::flip>("flip"),
    field<&DecorativeStyle::gap_mm>("gap_mm"),
};
// A style without a motif is valid: the key is then omitted on writing and may be missing on
// reading. Code that uses the style has to expect an empty motif.
constexpr Field kMotifStyleFields[] = {
    field<&MotifStyle::width_mm>("width_mm").required(),
    field<&MotifStyle::align>("align"),
    field<&MotifStyle::motif>("motif").omit_when(&omit_if_empty<&MotifStyle::motif>),
};

// Guide, Stop and Manual have no settings, hence unit_case at 6, 7 and 9; giving one of them
// fields means adding a table and turning its row into a record_case. The number must match both
// the row and the alternative in SavedStitchStyle: index 8 is the ninth row, "SatinColumn".
// Inserting a style in the middle shifts each later number, so adding at the end is the smaller
// change.
constexpr VariantCase kStitchStyleCases[] = {
    record_case<SavedStitchStyle, 0>("Running"),
    record_case<SavedStitchStyle, 1>("Bean"),
    record_case<SavedStitchStyle, 2>("Redwork"),
    record_case<SavedStitchStyle, 3>("Zigzag"),
    record_case<SavedStitchStyle, 4>("WideRun"),
    record_case<SavedStitchStyle, 5>("Fill"),
    unit_case<SavedStitchStyle, 6>("Guide"),
    unit_case<SavedStitchStyle, 7>("Stop"),
    record_case<SavedStitchStyle, 8>("SatinColumn"),
    unit_case<SavedStitchStyle, 9>("Manual"),
    record_case<SavedStitchStyle, 10>("Applique"),
    record_case<SavedStitchStyle, 11>("Decorative"),
    record_case<SavedStitchStyle, 12>("Motif"),
};
constexpr VariantDesc kStitchStyle{kStitchStyleCases};

// Five fields are required: id, name, visible, stitch_style and segments. segments is required
// even for an object whose stitches are in manual_points, so its key must be there with an empty
// list if need be. hoop_id is dropped from the text when empty and therefore has to remain
// optional.
constexpr Field kSavedObjectFields[] = {
    field<&SavedObject::id>("id").required(),
    field<&SavedObject::name>("name").required(),
    field<&SavedObject::visible>("visible").required(),
    field<&SavedObject::stitch_style>("stitch_style").required(),
    field<&SavedObject::segments>("segments").required(),
    field<&SavedObject::node_modes>("node_modes"),
    field<&SavedObject::meta_nodes>("meta_nodes"),
    field<&SavedObject::anchor_props>("anchor_props"),
    field<&SavedObject::thread_color>("thread_color"),
    field<&SavedObject::thread_color_source>("thread_color_source"),
    field<&SavedObject::closed>("closed"),
    field<&SavedObject::fill_center>("fill_center"),
    field<&SavedObject::start_point>("start_point"),
    field<&SavedObject::end_point>("end_point"),
    field<&SavedObject::extra_subpaths>("extra_subpaths"),
    field<&SavedObject::manual_points>("manual_points"),
    field<&SavedObject::shape>("shape"),
    field<&SavedObject::random_seed>("random_seed"),
    field<&SavedObject::generator_id>("generator_id"),
    field<&SavedObject::tie_override>("tie_override"),
    field<&SavedObject::force_trim_after>("force_trim_after"),
    field<&SavedObject::hoop_id>("hoop_id").omit_when(&omit_if_empty<&SavedObject::hoop_id>),
};

}  // namespace

// Names need to be distinct within one enum only. "Smooth", for example, is the first value of
// SavedNodeMode but the second of SavedNodeInterp, and each type looks only at its own list.
IO_CODEC_ENUM(TiePattern, "BackAndForth", "Star", "Cross", "Triangle", "Zigzag")
IO_CODEC_ENUM(SavedNodeMode, "Smooth", "Free", "Sharp")
IO_CODEC_ENUM(SavedNodeInterp, "Linear", "Smooth", "Ease", "Hold")
IO_CODEC_ENUM(SavedGradientShape, "Linear", "Radial")
IO_CODEC_ENUM(SavedFillRule, "EvenOdd", "NonZero")
IO_CODEC_ENUM(SavedMotifFit, "Proportional", "EvenLength")

IO_CODEC_RECORD(ColorSource, "struct ColorSource", kColorSourceFields)
IO_CODEC_RECORD(SlotColor, "struct SlotColor", kSlotColorFields)
IO_CODEC_RECORD(TieSettings, "struct TieSettings", kTieSettingsFields)
IO_CODEC_RECORD(SavedSegment, "struct SavedSegment", kSegmentFields)
IO_CODEC_RECORD(SavedMetaNodeProps, "struct SavedMetaNodeProps", kMetaNodePropsFields)
IO_CODEC_RECORD(SavedMetaNode, "struct SavedMetaNode", kMetaNodeFields)
IO_CODEC_RECORD(SavedSubpath, "struct SavedSubpath", kSubpathFields)
IO_CODEC_RECORD(SavedStitchPoint, "struct SavedStitchPoint", kStitchPointFields)
IO_CODEC_RECORD(ShapeRectangle, "struct variant SavedShapeKind::Rectangle", kRectangleFields)
IO_CODEC_RECORD(ShapeEllipse, "struct variant SavedShapeKind::Ellipse", kEllipseFields)
IO_CODEC_RECORD(ShapeStar, "struct variant SavedShapeKind::Star", kStarFields)
IO_CODEC_RECORD(ShapeRegularPolygon, "struct variant SavedShapeKind::RegularPolygon",
                kRegularPolygonFields)
IO_CODEC_RECORD(ShapeHeart, "struct variant SavedShapeKind::Heart", kHeartFields)
IO_CODEC_RECORD(SavedShapeDef, "struct SavedShapeDef", kShapeDefFields)
IO_CODEC_RECORD(SavedPatternNode, "struct SavedPatternNode", kPatternNodeFields)
IO_CODEC_RECORD(SavedSatinPattern, "struct SavedSatinPattern", kSatinPatternFields)
IO_CODEC_RECORD(SavedTatamiPattern, "struct SavedTatamiPattern", kTatamiPatternFields)
IO_CODEC_RECORD(SavedMeanderPattern, "struct SavedMeanderPattern", kMeanderPatternFields)
IO_CODEC_RECORD(SavedRedwork, "struct SavedRedwork", kRedworkFields)
IO_CODEC_RECORD(SavedSatinUnderlaySettings, "struct SavedSatinUnderlaySettings",
                kSatinUnderlayFields)
IO_CODEC_RECORD(SavedUnderlaySettings, "struct SavedUnderlaySettings", kFillUnderlayFields)
IO_CODEC_RECORD(SavedGradientStop, "struct SavedGradientStop", kGradientStopFields)
IO_CODEC_RECORD(SavedFillGradient, "struct SavedFillGradient", kFillGradientFields)
IO_CODEC_RECORD(FillParallel, "struct variant SavedFillAlgorithm::Parallel", kParallelFields)
IO_CODEC_RECORD(FillCircular, "struct variant SavedFillAlgorithm::Circular", kCircularFields)
IO_CODEC_RECORD(FillSpiral, "struct variant SavedFillAlgorithm::Spiral", kSpiralFields)
IO_CODEC_RECORD(FillMeander, "struct variant SavedFillAlgorithm::Meander", kMeanderFields)
IO_CODEC_RECORD(FillSatin, "struct variant SavedFillAlgorithm::Satin", kFillSatinFields)
IO_CODEC_RECORD(SavedSatinMotif, "struct SavedSatinMotif", kSatinMotifFields)
IO_CODEC_RECORD(RunningStyle, "struct variant SavedStitchStyle::Running", kRunningFields)
IO_CODEC_RECORD(BeanStyle, "struct variant SavedStitchStyle::Bean", kBeanFields)
IO_CODEC_RECORD(RedworkStyle, "struct variant SavedStitchStyle::Redwork", kRedworkStyleFields)
IO_CODEC_RECORD(ZigzagStyle, "struct variant SavedStitchStyle::Zigzag", kZigzagFields)
IO_CODEC_RECORD(WideRunStyle, "struct variant SavedStitchStyle::WideRun", kWideRunFields)
IO_CODEC_RECORD(FillStyle, "struct variant SavedStitchStyle::Fill", kFillStyleFields)
IO_CODEC_RECORD(SatinColumnStyle, "struct variant SavedStitchStyle::SatinColumn",
                kSatinColumnFields)
IO_CODEC_RECORD(AppliqueStyle, "struct variant SavedStitchStyle::Applique", kAppliqueFields)
IO_CODEC_RECORD(DecorativeStyle, "struct variant SavedStitchStyle::Decorative",
                kDecorativeFields)
IO_CODEC_RECORD(MotifStyle, "struct variant SavedStitchStyle::Motif", kMotifStyleFields)
IO_CODEC_RECORD(SavedObject, "struct SavedObject", kSavedObjectFields)

bool read_json(JsonReader& r, SavedShapeKind& v) { return detail::read_variant(r, kShapeKind, &v); }
// The index of the alternative held by v chooses the row, and that row's writer handles the value
// behind the pointer.
void write_json(JsonWriter& w, const SavedShapeKind& v) {
  detail::write_variant(w, kShapeKind, v.index(), &v);
}

// The name in the text decides which alternative v ends up with, whatever it held before. &v is
// passed on untyped, so the compiler cannot notice a descriptor that belongs to another variant;
// each pair of functions here must name the table of its own type.
bool read_json(JsonReader& r, SavedFillAlgorithm& v) {
  return detail::read_variant(r, kFillAlgorithm, &v);
}
void write_json(JsonWriter& w, const SavedFillAlgorithm& v) {
  detail::write_variant(w, kFillAlgorithm, v.index(), &v);
}

bool read_json(JsonReader& r, SavedStitchStyle& v) {
  return detail::read_variant(r, kStitchStyle, &v);
}
// Writing goes by position and reading by name. A wrong row order in kStitchStyleCases would
// therefore show up as a style saved under another style's name.
void write_json(JsonWriter& w, const SavedStitchStyle& v) {
  detail::write_variant(w, kStitchStyle, v.index(), &v);
}

namespace {

// Collects the names in table order, so a name's position in the result is the index of its
// alternative. The views point at string literals in the constant tables, which live as long as
// the program, so no text has to be copied.
std::vector<std::string_view> case_names(const VariantDesc& d) {
  std::vector<std::string_view> names;
  for (const auto& c : d.cases) names.push_back(c.name);
  return names;
}

}  // namespace

// The list is built on the first call and kept, so the returned reference stays valid for the rest
// of the program. C++ makes the initialization of a local static safe across threads. Entry 8, for
// instance, is "SatinColumn", the style with variant index 8.
const std::vector<std::string_view>& stitch_style_variant_names() {
  static const std::vector<std::string_view> names = case_names(kStitchStyle);
  return names;
}

// Works like the list of stitch styles. Entry 4 is "Satin", which names a fill algorithm and does
// not occur among the stitch styles.
const std::vector<std::string_view>& fill_algorithm_variant_names() {
  static const std::vector<std::string_view> names = case_names(kFillAlgorithm);
  return names;
}

// Looks the name up in the table that read_json also uses, so the names accepted here cannot drift
// from those in the files. The number is the variant index and fits the list from
// stitch_style_variant_names; callers must check the result before using it, since a name may
// match no case.
base::Result<std::size_t> match_stitch_style_variant(std::string_view name) {
  return detail::match_case(kStitchStyle, name);
}

// Fill algorithms have their own set of names: "Satin" belongs to this table, while "SatinColumn"
// has to be looked up among the stitch styles.
base::Result<std::size_t> match_fill_algorithm_variant(std::string_view name) {
  return detail::match_case(kFillAlgorithm, name);
}

// Writes one key and its list into an object that the caller has already opened and will close.
// Calling it outside an object would give invalid JSON. The points go through the same codec as in
// a saved object, so both forms stay alike when kStitchPointFields changes.
void serialize_stitch_points(JsonWriter& w, std::string_view key,
                             const std::vector<SavedStitchPoint>& points) {
  w.key(key);
  write_json(w, points);
}

// The key comes from the caller because the function is not tied to one record. To be read back as
// a SavedMeanderPattern the list has to be under "nodes".
void serialize_pattern_nodes(JsonWriter& w, std::string_view key,
                             const std::vector<SavedPatternNode>& nodes) {
  w.key(key);
  write_json(w, nodes);
}

// Takes no key, unlike the two functions above: the name is fixed to match kTatamiPatternFields.
// Each inner list becomes an array of its own, so rows may differ in length and keep their order.
void serialize_tatami_rows(JsonWriter& w, const std::vector<std::vector<float>>& rows) {
  w.key("rows");
  write_json(w, rows);
}

}  // namespace io
