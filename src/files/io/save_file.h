#pragma once
// The design file's document record and every record that is not part of an
// object: reference images, hoops, branch groups, text boxes, embedded fonts,
// generator parameters and the per-design settings.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "files/io/saved_object.h"
#include "files/io/tolvfont.h"

namespace io {

inline constexpr std::uint32_t kSaveFileVersion = 35;

struct SavedReference {
  std::string path;
  float opacity = 1.0f;
  Point position_mm{};
  Point scale{1.0f, 1.0f};
  float rotation = 0.0f;
  bool visible = true;
  bool above_stitches = false;
  bool operator==(const SavedReference&) const = default;
};

struct SavedHoop {
  std::uint32_t id = 0;
  std::string name = "Hoop Frame";
  float width_mm = 0.0f;
  float height_mm = 0.0f;
  Point center_mm{};
  Rgb color{};
  bool visible = true;
  bool operator==(const SavedHoop&) const = default;
};

struct SavedBranchGroup {
  std::uint32_t id = 0;
  std::string name;
  std::vector<std::uint32_t> member_ids;
  std::optional<Point> entry_point;
  std::optional<Point> exit_point;
  bool expanded = false;
  bool operator==(const SavedBranchGroup&) const = default;
};

enum class SavedBundledFont : std::uint8_t { InterBold, Inter };

// The font of a text box: a built-in typeface, an outline font file or a
// stitch-font file (whose record travels in the document's embedded fonts).
struct SavedFontRef {
  enum class Kind : std::uint8_t { Bundled, File, Custom };
  Kind kind = Kind::Bundled;
  SavedBundledFont bundled = SavedBundledFont::Inter;  // meaningful for Bundled
  std::string path;                                    // meaningful for File and Custom
  bool operator==(const SavedFontRef&) const = default;
};

struct SavedTextBox {
  std::uint32_t id = 0;
  Point rect_origin;
  Point rect_size;
  float rotation = 0.0f;
  std::string text;
  SavedFontRef font;
  float size_mm = 0.0f;
  std::uint8_t align = 0;
  float line_spacing_mm = 0.0f;
  float letter_spacing_mm = 0.0f;
  float pull_comp_mm = 0.0f;
  bool wrap = true;
  Rgb thread_color{0, 0, 0};
  std::optional<ColorSource> thread_color_source;
  bool use_font_colors = true;
  ColorOverrides color_overrides;  // left out of the file when empty
  std::optional<std::uint32_t> guide_id;
  // The list position of the box's first lettering object, lettering
  // counted (0 = front); left out of the file when none.
  std::optional<std::uint32_t> lettering_index;
  bool operator==(const SavedTextBox&) const = default;
};

struct SavedEmbeddedFont {
  std::string ref_path;
  font::TolvFont font;
  bool operator==(const SavedEmbeddedFont&) const = default;
};

enum class CellStitch : std::uint8_t { Satin, Cross, Plus, CrossPlus };

struct QrParams {
  std::string text;
  float module_mm = 0.0f;
  float spacing_mm = 0.0f;
  float pull_comp_mm = 0.0f;
  Rgb dark;
  Rgb light;
  bool stitch_light = false;
  bool foreground_first = false;
  std::uint8_t ec_level = 0;
  CellStitch stitch = CellStitch::Satin;
  std::uint8_t cross_passes = 2;
  bool operator==(const QrParams&) const = default;
};

struct PixelPaletteEntry {
  Rgb source;
  Rgb target;
  bool skip = false;
  bool operator==(const PixelPaletteEntry&) const = default;
};

struct PixelArtParams {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::vector<std::uint8_t> rgba;
  std::uint64_t max_colors = 0;
  std::vector<PixelPaletteEntry> palette;
  std::vector<std::optional<std::uint8_t>> indices;
  float module_mm = 0.0f;
  float spacing_mm = 0.0f;
  float pull_comp_mm = 0.0f;
  bool checkerboard = false;
  CellStitch stitch = CellStitch::Satin;
  std::uint8_t cross_passes = 2;
  bool operator==(const PixelArtParams&) const = default;
};

using GeneratorSource = std::variant<QrParams, PixelArtParams>;

struct GeneratorEntry {
  std::uint32_t id = 0;
  GeneratorSource source;
  bool operator==(const GeneratorEntry&) const = default;
};

enum class TrimAfter : std::uint8_t { Auto, Always, Never };

struct TrimSettings {
  TrimAfter after = TrimAfter::Auto;
  float jump_mm = 0.0f;
  bool operator==(const TrimSettings&) const = default;
};

struct ProjectSettings {
  TieSettings ties;
  TrimSettings trim;
  bool hoop_alignment_marks = false;
  bool operator==(const ProjectSettings&) const = default;
};

struct SaveFile {
  std::uint32_t version = kSaveFileVersion;
  std::optional<std::uint64_t> selected_idx;
  std::vector<SavedObject> objects;
  std::vector<SavedReference> references;
  std::optional<SavedHoop> hoop;  // single frame of earlier versions: read, never written
  std::vector<SavedHoop> hoops;
  std::vector<SavedBranchGroup> branch_groups;
  std::vector<SavedTextBox> text_boxes;
  std::vector<SavedEmbeddedFont> embedded_fonts;
  std::vector<GeneratorEntry> generators;
  ProjectSettings settings;
  bool operator==(const SaveFile&) const = default;
};

// The design's hoop list: "hoops" when it holds a frame, else the legacy
// single "hoop", else none.
std::vector<SavedHoop> effective_hoops(const SaveFile& file);

}  // namespace io
