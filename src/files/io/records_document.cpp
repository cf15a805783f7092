// Field tables of the design document and the records beside the objects:
// reference images, hoops, branch groups, text boxes, embedded fonts,
// generators and project settings.

#include <limits>

#include "files/io/fields.h"

namespace io {

using detail::CaseKind;
using detail::Field;
using detail::field;
using detail::newtype_case;
using detail::omit_if_empty;
using detail::VariantCase;
using detail::VariantDesc;

namespace {

// The selected object's position in the object list: null or a "usize".
struct OptionalIndex {
  // Peeking at the first character picks the branch without consuming it: "n" can only begin null,
  // and anything else goes to the number reader, which reports bad input under the name "usize".
  // On a failed read v may already hold a value, so callers must go by the returned bool and not
  // by whether v is set.
  static bool read(JsonReader& r, std::optional<std::uint64_t>& v) {
    if (r.peek() == 'n') {
      // Drops an index left from earlier use of the record, so that null means "nothing selected"
      // even when v was set before.
      v.reset();
      return r.read_null();
    }
    // The optional must hold a value before *v can be bound to the reader's output parameter.
    v.emplace();
    return r.read_unsigned(*v, std::numeric_limits<std::uint64_t>::max(), "usize");
  }
  // The mirror of read. Index 0 is written as the number 0 and an empty optional as null, so
  // selecting the first object stays distinct from selecting none.
  static void write(JsonWriter& w, const std::optional<std::uint64_t>& v) {
    if (v)
      w.u64(*v);
    else
      w.null();
  }
};

// Each row ties a member to its key in the file. Renaming the member leaves the format alone,
// while changing the quoted key changes which files can be read.
constexpr Field kReferenceFields[] = {
    field<&SavedReference::path>("path").required(),
    field<&SavedReference::opacity>("opacity").required(),
    field<&SavedReference::position_mm>("position_mm").required(),
    field<&SavedReference::scale>("scale"),
    field<&SavedReference::rotation>("rotation"),
    field<&SavedReference::visible>("visible").required(),
    field<&SavedReference::above_stitches>("above_stitches"),
};

constexpr Field kHoopFields[] = {
    field<&SavedHoop::id>("id"),
    field<&SavedHoop::name>("name"),
    field<&SavedHoop::width_mm>("width_mm").required(),
    field<&SavedHoop::height_mm>("height_mm").required(),
    field<&SavedHoop::center_mm>("center_mm"),
    field<&SavedHoop::color>("color").required(),
    field<&SavedHoop::visible>("visible").required(),
};

constexpr Field kBranchGroupFields[] = {
    field<&SavedBranchGroup::id>("id").required(),
    field<&SavedBranchGroup::name>("name").required(),
    field<&SavedBranchGroup::member_ids>("member_ids").required(),
    field<&SavedBranchGroup::entry_point>("entry_point").required_in_array(),
    field<&SavedBranchGroup::exit_point>("exit_point").required_in_array(),
    field<&SavedBranchGroup::expanded>("expanded").required(),
};

// Font reference: each case carries a value (a typeface name or a path).
bool read_bundled_font(JsonReader& r, void* p) {
  // p is the SavedFontRef that read_json passes on as an untyped pointer. The cast is unchecked,
  // so the functions in kFontRefCases must be used with that type alone.
  auto& f = *static_cast<SavedFontRef*>(p);
  f.kind = SavedFontRef::Kind::Bundled;
  // Bundled fonts do not use path. Clearing it keeps a reused record from carrying the path of an
  // earlier File or Custom font.
  f.path.clear();
  return read_json(r, f.bundled);
}
bool read_file_font(JsonReader& r, void* p) {
  auto& f = *static_cast<SavedFontRef*>(p);
  // File and Custom store their text in the same member, so kind alone tells them apart and has to
  // be set by each reader.
  f.kind = SavedFontRef::Kind::File;
  return r.read_string(f.path, "a string");
}
bool read_custom_font(JsonReader& r, void* p) {
  auto& f = *static_cast<SavedFontRef*>(p);
  f.kind = SavedFontRef::Kind::Custom;
  return r.read_string(f.path, "a string");
}
// Writes the value only. The case name comes from the table row, which is why write_font_path
// below can serve both File and Custom.
void write_bundled_font(JsonWriter& w, const void* p) {
  write_json(w, static_cast<const SavedFontRef*>(p)->bundled);
}
void write_font_path(JsonWriter& w, const void* p) {
  w.string(static_cast<const SavedFontRef*>(p)->path);
}

// The rows must follow the order of the values of SavedFontRef::Kind, because write_json turns
// kind into a number and uses it as the case index. A row moved without its enumerator would write
// one kind of font under another's name.
constexpr VariantCase kFontRefCases[] = {
    {"Bundled", CaseKind::Newtype, &read_bundled_font, &write_bundled_font},
    {"File", CaseKind::Newtype, &read_file_font, &write_font_path},
    {"Custom", CaseKind::Newtype, &read_custom_font, &write_font_path},
};
constexpr VariantDesc kFontRef{kFontRefCases, "newtype variant"};

// color_overrides and lettering_index are left out of the text when empty, so neither may be
// marked required: a text box written without them would then fail to load.
constexpr Field kTextBoxFields[] = {
    field<&SavedTextBox::id>("id").required(),
    field<&SavedTextBox::rect_origin>("rect_origin").required(),
    field<&SavedTextBox::rect_size>("rect_size").required(),
    field<&SavedTextBox::rotation>("rotation"),
    field<&SavedTextBox::text>("text").required(),
    field<&SavedTextBox::font>("font").required(),
    field<&SavedTextBox::size_mm>("size_mm").required(),
    field<&SavedTextBox::align>("align"),
    field<&SavedTextBox::line_spacing_mm>("line_spacing_mm"),
    field<&SavedTextBox::letter_spacing_mm>("letter_spacing_mm"),
    field<&SavedTextBox::pull_comp_mm>("pull_comp_mm"),
    field<&SavedTextBox::wrap>("wrap"),
    field<&SavedTextBox::thread_color>("thread_color"),
    field<&SavedTextBox::thread_color_source>("thread_color_source"),
    field<&SavedTextBox::use_font_colors>("use_font_colors"),
    field<&SavedTextBox::color_overrides>("color_overrides")
        .omit_when(&omit_if_empty<&SavedTextBox::color_overrides>),
    field<&SavedTextBox::guide_id>("guide_id"),
    field<&SavedTextBox::lettering_index>("lettering_index")
        .omit_when(&omit_if_empty<&SavedTextBox::lettering_index>),
};

constexpr Field kEmbeddedFontFields[] = {
    field<&SavedEmbeddedFont::ref_path>("ref_path").required(),
    field<&SavedEmbeddedFont::font>("font").required(),
};

// Only stitch and cross_passes may be missing here, and the same two fields are the optional ones
// in kPixelArtFields.
constexpr Field kQrFields[] = {
    field<&QrParams::text>("text").required(),
    field<&QrParams::module_mm>("module_mm").required(),
    field<&QrParams::spacing_mm>("spacing_mm").required(),
    field<&QrParams::pull_comp_mm>("pull_comp_mm").required(),
    field<&QrParams::dark>("dark").required(),
    field<&QrParams::light>("light").required(),
    field<&QrParams::stitch_light>("stitch_light").required(),
    field<&QrParams::foreground_first>("foreground_first").required(),
    field<&QrParams::ec_level>("ec_level").required(),
    field<&QrParams::stitch>("stitch"),
    field<&QrParams::cross_passes>("cross_passes"),
};

constexpr Field kPixelPaletteFields[] = {
    field<&PixelPaletteEntry::source>("source").required(),
    field<&PixelPaletteEntry::target>("target").required(),
    field<&PixelPaletteEntry::skip>("skip").required(),
};

constexpr Field kPixelArtFields[] = {
    field<&PixelArtParams::w>("w").required(),
    field<&PixelArtParams::h>("h").required(),
    field<&PixelArtParams::rgba>("rgba").required(),
    field<&PixelArtParams::max_colors>("max_colors").required(),
    field<&PixelArtParams::palette>("palette").required(),
    field<&PixelArtParams::indices>("indices").required(),
    field<&PixelArtParams::module_mm>("module_mm").required(),
    field<&PixelArtParams::spacing_mm>("spacing_mm").required(),
    field<&PixelArtParams::pull_comp_mm>("pull_comp_mm").required(),
    field<&PixelArtParams::checkerboard>("checkerboard").required(),
    field<&PixelArtParams::stitch>("stitch"),
    field<&PixelArtParams::cross_passes>("cross_passes"),
};

// The template number is the alternative's index in GeneratorSource and must equal the row's
// position, since write_json below passes v.index() as the case. Index 1, for example, picks the
// second row and writes "PixelArt". A new generator goes at the end of both the variant and this
// table.
constexpr VariantCase kGeneratorCases[] = {
    newtype_case<GeneratorSource, 0>("Qr"),
    newtype_case<GeneratorSource, 1>("PixelArt"),
};
constexpr VariantDesc kGenerator{kGeneratorCases, "newtype variant"};

constexpr Field kGeneratorEntryFields[] = {
    field<&GeneratorEntry::id>("id").required(),
    field<&GeneratorEntry::source>("source").required(),
};

constexpr Field kTrimFields[] = {
    field<&TrimSettings::after>("after"),
    field<&TrimSettings::jump_mm>("jump_mm"),
};

// Nothing here is required, so a settings object may name just the values it needs, down to an
// empty object.
constexpr Field kProjectSettingsFields[] = {
    field<&ProjectSettings::ties>("ties"),
    field<&ProjectSettings::trim>("trim"),
    field<&ProjectSettings::hoop_alignment_marks>("hoop_alignment_marks"),
};

// selected_idx goes through OptionalIndex to get its null handling. hoop is read but never
// written: a file that has only that key needs effective_hoops to carry its hoop over into hoops,
// or the next save holds no hoop at all.
constexpr Field kSaveFileFields[] = {
    field<&SaveFile::version>("version").required(),
    field<&SaveFile::selected_idx, OptionalIndex>("selected_idx").required_in_array(),
    field<&SaveFile::objects>("objects").required(),
    field<&SaveFile::references>("references"),
    field<&SaveFile::hoop>("hoop").never_written(),
    field<&SaveFile::hoops>("hoops"),
    field<&SaveFile::branch_groups>("branch_groups"),
    field<&SaveFile::text_boxes>("text_boxes"),
    field<&SaveFile::embedded_fonts>("embedded_fonts"),
    field<&SaveFile::generators>("generators"),
    field<&SaveFile::settings>("settings"),
};

}  // namespace

// The names are bound to the enumerators by position only. Swapping two of them, or adding an
// enumerator in the middle without its name, would change the meaning of stored files without a
// compile error.
IO_CODEC_ENUM(SavedBundledFont, "InterBold", "Inter")
IO_CODEC_ENUM(CellStitch, "Satin", "Cross", "Plus", "CrossPlus")
IO_CODEC_ENUM(TrimAfter, "Auto", "Always", "Never")

IO_CODEC_RECORD(SavedReference, "struct SavedReference", kReferenceFields)
IO_CODEC_RECORD(SavedHoop, "struct SavedHoop", kHoopFields)
IO_CODEC_RECORD(SavedBranchGroup, "struct SavedBranchGroup", kBranchGroupFields)
IO_CODEC_RECORD(SavedTextBox, "struct SavedTextBox", kTextBoxFields)
IO_CODEC_RECORD(SavedEmbeddedFont, "struct SavedEmbeddedFont", kEmbeddedFontFields)
IO_CODEC_RECORD(QrParams, "struct QrParams", kQrFields)
IO_CODEC_RECORD(PixelPaletteEntry, "struct PixelPaletteEntry", kPixelPaletteFields)
IO_CODEC_RECORD(PixelArtParams, "struct PixelArtParams", kPixelArtFields)
IO_CODEC_RECORD(GeneratorEntry, "struct GeneratorEntry", kGeneratorEntryFields)
IO_CODEC_RECORD(TrimSettings, "struct TrimSettings", kTrimFields)
IO_CODEC_RECORD(ProjectSettings, "struct ProjectSettings", kProjectSettingsFields)
IO_CODEC_RECORD(SaveFile, "struct SaveFile", kSaveFileFields)

bool read_json(JsonReader& r, SavedFontRef& v) { return detail::read_variant(r, kFontRef, &v); }
// Unlike the std-style index() used for GeneratorSource, the case number here comes from the kind
// member, so kind must agree with the member that holds the value.
void write_json(JsonWriter& w, const SavedFontRef& v) {
  detail::write_variant(w, kFontRef, static_cast<std::size_t>(v.kind), &v);
}

bool read_json(JsonReader& r, GeneratorSource& v) {
  return detail::read_variant(r, kGenerator, &v);
}
void write_json(JsonWriter& w, const GeneratorSource& v) {
  detail::write_variant(w, kGenerator, v.index(), &v);
}

// Builds the whole text in memory and touches no file, so a caller can keep the previous file
// untouched when an error comes back. The nesting depth is known only once everything is written;
// the check therefore comes last, and a depth equal to kJsonDepthLimit already fails.
base::Result<std::string> write_save_file(const SaveFile& file) {
  std::string out;
  // A plain object takes about two kilobytes, a stitch point under 64 bytes
  // and a segment under 256: reserving that much spares the regrowth (and
  // the copy) of a large text; room reserved and never written costs nothing.
  std::size_t estimate = 4096;
  for (const SavedObject& o : file.objects) {
    // Extra subpaths hold segments of their own, which take as much text as those of the main
    // path.
    std::size_t segments = o.segments.size();
    for (const SavedSubpath& sp : o.extra_subpaths) segments += sp.segments.size();
    // An object with 100 manual points, 10 segments and one extra subpath of 6 segments adds 2048
    // + 6400 + 4096 = 12544 bytes, which brings the starting 4096 to 16640.
    estimate += 2048 + 64 * o.manual_points.size() + 256 * segments;
  }
  // The figure is a hint and not a limit. Only objects are counted, so large references or
  // embedded fonts can still make the text grow past it.
  reserve_text(out, estimate);
  JsonWriter w(out);
  write_json(w, file);
  // Never write a file that cannot be read back.
  if (w.max_depth() >= kJsonDepthLimit)
    return base::error("recursion limit exceeded: the design nests too deeply to be read back");
  return out;
}

// Parses only and does not judge the version. Callers run check_save_file_version on the result
// before using the design.
ReadResult<SaveFile> read_save_file(std::string_view text) { return read_json_text<SaveFile>(text); }

// Versions equal to or below kSaveFileVersion pass; only a newer one fails, with both numbers in
// the message.
base::Status check_save_file_version(const SaveFile& file) {
  if (file.version <= kSaveFileVersion) return {};
  return base::error("Cannot open design: file format v" + std::to_string(file.version) +
                     " is newer than supported v" + std::to_string(kSaveFileVersion));
}

// The list wins: once hoops has an entry, the single hoop is ignored even if it is set. With
// neither present the result is empty, so callers must not take a first element for granted. The
// hoops are returned as copies, and changing them does not change the file record.
std::vector<SavedHoop> effective_hoops(const SaveFile& file) {
  if (!file.hoops.empty()) return file.hoops;
  if (file.hoop) return {*file.hoop};
  return {};
}

}  // namespace io
