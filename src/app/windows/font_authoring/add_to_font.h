#pragma once
// "Add to font": the selected objects become one glyph (a letter in one of
// four positional forms) or one join of a stitch font in the user's
// library. The window draws the state below and reports what was clicked;
// the functions here open the dialog from the selection, keep the colour
// slots in step with the chosen font and carry out "Done".

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/windows/font_authoring/font_authoring.h"
#include "base/result.h"
#include "engine/math.h"
#include "files/io/tolvfont.h"
#include "model/objects/object.h"

namespace objects {
struct ObjectList;
}

namespace font_authoring {

// The font the new glyph goes into: a listed library file or a new font.
struct FontTarget {
  enum class Kind : std::uint8_t { Existing, NewFont };
  Kind kind = Kind::NewFont;
  std::size_t index = 0;  // into font_files, for Existing
  bool operator==(const FontTarget&) const = default;
  static FontTarget existing(std::size_t i) { return {Kind::Existing, i}; }
  static FontTarget new_font() { return {Kind::NewFont, 0}; }
};

// One colour slot of the font being edited: an entry of the target font's
// palette, or a piece colour the font does not have yet.
struct SlotRow {
  std::optional<std::size_t> from_palette;  // none: a new colour
  std::string name;
  std::optional<objects::ColorSource> source;
  objects::Rgb color;
  bool operator==(const SlotRow&) const = default;
};

// The row a piece colour uses.
struct SlotLink {
  objects::Rgb color;
  std::size_t row = 0;
  bool operator==(const SlotLink&) const = default;
};

// Guide being dragged on the canvas.
inline constexpr std::uint8_t kGuideLeft = 0;
inline constexpr std::uint8_t kGuideRight = 1;
inline constexpr std::uint8_t kGuideBaseline = 2;
inline constexpr std::uint8_t kNoGuide = 255;

struct AddToFontState {
  bool open = false;
  FontTarget target;
  std::vector<std::filesystem::path> font_files;        // as listed at opening
  std::optional<std::filesystem::path> last_font_path;  // written by the last save
  std::string new_font_name = "MyFont";
  float em_mm = 10.0f;
  std::vector<objects::DesignObject> pieces;  // copies of the selection, in list order
  std::array<float, 4> bounds{};              // min x, min y, max x, max y
  float left_bound = 0.0f;
  float right_bound = 0.0f;
  float baseline_y = 0.0f;
  std::string character;  // at most one character
  bool is_join = false;
  font::GlyphForm form = font::GlyphForm::Isolated;
  std::string entry_class;
  std::string exit_class;
  std::string after;
  std::string join_from;
  std::string join_to;
  std::vector<bool> detached;  // one per piece; missing entries count as false
  bool colour_font = false;
  bool font_has_palette = false;
  std::vector<SlotRow> slot_rows;
  std::vector<SlotLink> slot_map;
  std::optional<FontTarget> slots_built_for;  // none forces a rebuild
  std::optional<std::string> error;
  engine::Vec2 pan{0.0f, 0.0f};
  float zoom = 0.0f;  // screen points per mm; 0 or less fits on the next frame
  std::optional<std::size_t> hovered_piece;
  std::uint8_t drag_guide = kNoGuide;
};

// Two spellings of one path ("/" or "\", a trailing separator) count as one.
bool same_font_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Opens the dialog on the selected objects of `design`, in list order, over
// the library files `font_files`, prefilled from `last` when the selection
// is exactly the objects of the last glyph import. False (nothing changed)
// when no selected object exists.
bool open_add_to_font(AddToFontState& state, const objects::ObjectList& design, const LastImportedGlyph& last,
                      std::vector<std::filesystem::path> font_files);

// The text of the "Character" field after an edit: its first character
// alone (a whole UTF-8 sequence), or empty.
std::string first_character(std::string_view text);

// Whether "Done" can build its record: a join needs both classes (trimmed)
// non-empty; a letter a character and the right guide right of the left.
bool done_enabled(const AddToFontState& state);

// Whether pieces can be marked as separate: a letter with an entry or exit
// class.
bool marking_enabled(const AddToFontState& state);

// Names of the pieces marked as separate, in piece order.
std::vector<std::string> marked_piece_names(const AddToFontState& state);

// Whether the colour-slot rows were built for another target than the
// chosen one.
bool slots_need_rebuild(const AddToFontState& state);
// Rebuilds the slot rows for the chosen target from its `palette` (empty for
// a new font) and the pieces' colours, walked in sewing order (last piece
// first); sets "Colour font" from the result.
void rebuild_slot_rows(AddToFontState& state, const std::vector<font::FontColor>& palette);
// Exchanges two slot rows; every piece colour stays with its slot.
void move_slot_row(AddToFontState& state, std::size_t a, std::size_t b);

// The pieces as saved objects with the left guide and the baseline moved to
// the origin; start and end points kept only with `keep_endpoints`.
std::vector<io::SavedObject> pieces_to_saved_objects(const AddToFontState& state, bool keep_endpoints);

// The glyph or join "Done" would save (colour slots not yet assigned).
std::variant<font::Glyph, font::JoinGlyph> build_record(const AddToFontState& state);

// Makes the font's palette the slot rows, in row order, renumbers the
// existing glyphs' and joins' slots to follow their colours, and gives the
// slot of each piece colour (0 when no link has it).
std::vector<std::uint16_t> assign_color_slots(const std::vector<SlotRow>& rows, const std::vector<SlotLink>& links,
                                              font::TolvFont& font, const std::vector<objects::Rgb>& colours);

// Puts the record into the font: a glyph replaces the one with the same
// character, form and alternate class, a join the one with the same
// classes; otherwise it is appended. Given slots become its colour slots.
void insert_into_font(font::TolvFont& font, std::variant<font::Glyph, font::JoinGlyph> record,
                      std::optional<std::vector<std::uint16_t>> slots);

// The folders "Done" works with.
struct FontFolders {
  std::filesystem::path bundled;  // the resource fonts folder, never written
  std::filesystem::path user;     // the per-user fonts folder
};

// The file a new font named `typed_name` is written to: the name trimmed
// must be a safe file name, and no library file may already use its stem
// (letter case aside), so that a new font never replaces another. The
// error is the text shown in red.
base::Result<std::filesystem::path> new_font_file(const FontFolders& folders, std::string_view typed_name);

// Carries out "Done": builds the record, loads or creates the target font,
// assigns the colour slots, inserts the record and writes the font (a font
// of the resource folder goes to the user folder under its stem). On
// success the dialog closes and remembers the file; on failure nothing is
// written, `error` says why and the dialog stays open. True when written.
bool save_add_to_font(AddToFontState& state, const FontFolders& folders);

// The canvas's view: glyph point (x, y) is drawn at
// (centre.x + (x - pan.x) * zoom, centre.y - (y - pan.y) * zoom).
struct GlyphView {
  engine::Vec2 centre;
  engine::Vec2 pan;
  float zoom = 1.0f;
  engine::Vec2 to_screen(float x, float y) const {
    return {centre.x + (x - pan.x) * zoom, centre.y - (y - pan.y) * zoom};
  }
  engine::Vec2 to_glyph(engine::Vec2 s) const {
    return {(s.x - centre.x) / zoom + pan.x, pan.y - (s.y - centre.y) / zoom};
  }
};

inline constexpr float kMinGlyphZoom = 0.05f;
inline constexpr float kMaxGlyphZoom = 5000.0f;

// The first fit of the bounds into a canvas of this size, 24 points of
// margin on each side: sets pan and zoom.
void fit_glyph_view(AddToFontState& state, float width, float height);
// Zoom by `factor` (clamped to the zoom range) keeping the glyph point at
// screen `at` in place, after panning by `pan_delta` screen points.
void zoom_glyph_view(AddToFontState& state, engine::Vec2 centre, engine::Vec2 at, float factor,
                     engine::Vec2 pan_delta = {0.0f, 0.0f});

// Screen points of a piece: its stitches when it has at least two, else the
// start and end of every segment, pair by pair.
std::vector<engine::Vec2> piece_screen_points(const objects::DesignObject& piece, const GlyphView& view);
// The piece nearest to the pointer within `reach` points (the earlier one
// on a tie), measured to the lines between consecutive points of each list.
// The reaches grow threefold with large controls.
std::optional<std::size_t> piece_at(const std::vector<std::vector<engine::Vec2>>& points, engine::Vec2 pointer,
                                    float reach = 6.0f);
// The guide a drag starting at `pointer` grabs: the nearest within `reach`
// points, left before right before baseline on a tie; kNoGuide otherwise.
std::uint8_t guide_at(const AddToFontState& state, const GlyphView& view, engine::Vec2 pointer, float reach = 12.0f);
// Moves the grabbed guide to the pointer.
void drag_guide_to(AddToFontState& state, const GlyphView& view, engine::Vec2 pointer);
// Flips piece i's separate mark, growing the flags to one per piece.
void toggle_separate_mark(AddToFontState& state, std::size_t piece);
// "Auto-fit": the guides on the bounds.
void auto_fit_guides(AddToFontState& state);

// The systems, chained before the glyph import's in the Menu set.
void handle_open_add_to_font(engine::Ctx& ctx);
void render_add_to_font_modal(engine::Ctx& ctx);
// Inserts the dialog's state and the system that keeps the editor's keys
// while it is open; the plugin chains the two systems above.
void add_add_to_font(engine::App& app);

}  // namespace font_authoring
