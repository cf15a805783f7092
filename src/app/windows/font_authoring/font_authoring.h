#pragma once
// Stitch-font authoring in the editor. "Import glyph…" opens a dialog that
// picks a font of the library and one of its glyphs or joins, previews it and
// places its objects on the canvas as ordinary design objects; what was
// placed is remembered (LastImportedGlyph) so that a later "Add to font" on
// the same objects can start from the glyph's settings.
//
// The dialog draws and reports what was clicked; the functions below apply
// it to the state and the design.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "files/io/tolvfont.h"

namespace objects {
struct ObjectList;
}

namespace font_authoring {

// Menu requests; neither carries data.
struct ImportGlyphRequest {};
struct AddToFontRequest {};

// A glyph (index into the font's glyphs) or a join (index into its joins).
struct GlyphPick {
  enum class Kind : std::uint8_t { Letter, Join };
  Kind kind = Kind::Letter;
  std::size_t index = 0;
  bool operator==(const GlyphPick&) const = default;
};

struct ImportGlyphState {
  std::optional<std::size_t> selected_font;  // into font_files
  std::optional<GlyphPick> picked;
  std::vector<std::filesystem::path> font_files;  // as listed when the dialog opened
  std::optional<font::TolvFont> font;             // the chosen file, once loaded
  std::optional<std::string> error;               // the last loading error
  bool open = false;
};

// What the last glyph import placed. Every import that places a glyph or a
// join replaces the whole record; nothing else clears it.
struct LastImportedGlyph {
  std::vector<std::uint32_t> object_ids;    // in the glyph's object order
  std::vector<std::uint32_t> detached_ids;  // those the glyph marks as separate pieces
  std::optional<std::filesystem::path> font_path;
  std::optional<std::string> entry_class;
  std::optional<std::string> exit_class;
  std::optional<std::string> after;
  std::optional<std::pair<std::string, std::string>> join;  // from, to
  std::optional<char32_t> character;                        // none for a join
  float advance = 0.0f;                                     // right minus left bound, mm; 0 for a join
  font::GlyphForm form = font::GlyphForm::Isolated;
  bool operator==(const LastImportedGlyph&) const = default;
};

// "Isolated", "Word start", "Mid-word", "Word end".
const char* form_name(font::GlyphForm form);
// The character, ".ini"/".med"/".fin" for a positional form, "/" and the
// class it follows for an alternate: "a", "a.ini", "a.ini/o".
std::string glyph_label(const font::Glyph& glyph);
// The glyph button's hover text; empty when it has none.
std::string glyph_hover(const font::Glyph& glyph);

// A fresh dialog over these library files, nothing chosen.
void open_import_glyph(ImportGlyphState& state, std::vector<std::filesystem::path> font_files);
// Choosing another font forgets the loaded font and the pick; the error
// stays until a load replaces it. Choosing the selected one changes nothing.
void choose_font(ImportGlyphState& state, std::size_t index);
// Reads the chosen file when it is not loaded yet: the font, or the error
// (tried again on the next call).
void load_chosen_font(ImportGlyphState& state);
// The pick, when it names a glyph or join of the loaded font.
bool pick_is_valid(const ImportGlyphState& state);

// Places the picked glyph's or join's objects at the front of the design,
// named "{label} glyph {k}", coloured from the font's palette where their
// slot has an entry, selected, and records them in `last`. False (nothing
// changed) when nothing valid is picked.
bool import_picked(const ImportGlyphState& state, objects::ObjectList& design, LastImportedGlyph& last);

// Draws a glyph's objects into the dialog: an area as wide as the space left
// and 220 points high in the fabric colour, every path segment as a straight
// line from its first to its last point in the object's thread colour, and
// the guides at x = 0 (light blue), x = right bound (light green) and y = 0
// (yellow), all fitted with 24 points of margin.
void paint_glyph_preview(const std::vector<io::SavedObject>& objects, float right_bound,
                         const std::array<std::uint8_t, 4>& fabric);

// What the dialog's buttons asked for this frame.
struct ImportAnswer {
  std::optional<std::size_t> choose_font;
  std::optional<GlyphPick> pick;
  bool import = false;
  bool cancel = false;
};

// The systems, run chained in the Menu set.
void handle_open_import_glyph(engine::Ctx& ctx);
void render_import_glyph_modal(engine::Ctx& ctx);

class FontAuthoringPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace font_authoring
