#pragma once
// The meander designer's state and the edits it makes to the tile: undo
// snapshots, the seam between repeated tiles, loading a tile, the repeat
// operations, the row checks and saving into the user's library. Nothing
// here draws; the window (window.cpp) calls these once a frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/meander_pattern/pattern.h"
#include "model/objects/pattern_path.h"

namespace objects {
struct ObjectList;
struct DesignObject;
}

namespace meander_authoring {

using Pattern = objects::MeanderPattern;
using Node = objects::PatternNode;
using objects::Vec2;

inline constexpr std::size_t kMaxUndo = 200;

enum class HistoryRequest : std::uint8_t { None, Undo, Redo };

// What lies under the pointer on the node canvas, and what a drag holds: a
// node (of the tile, or of one of the repeated copies around it) or a handle
// of the selected node.
struct CanvasHit {
  enum class Kind : std::uint8_t { None, Node, Handle };
  Kind kind = Kind::None;
  bool incoming = false;  // Handle: h_in (else h_out)
  bool mirror = false;    // Handle: the node was smooth, the other handle follows
  std::size_t index = 0;
  Vec2 offset;            // the copy the node was hit in; (0, 0) for the tile
  std::int32_t row = 0;
  bool flipped = false;
  bool on_tile() const {
    return kind != Kind::None && !flipped && row == 0 && offset.x == 0.0f && offset.y == 0.0f;
  }
  bool operator==(const CanvasHit&) const = default;
};

// A tile chosen in "Start from", waiting for the user's answer when it would
// replace unsaved edits.
struct StartChoice {
  Pattern pattern;
  std::optional<meander_pattern::UserFile> loaded;  // a tile of the user's library
  std::optional<std::string> notice;
};

// The results of the row and crossing checks, kept with the tile they
// belong to.
struct PatternChecks {
  std::vector<objects::Vec2> problem_points;  // where the tile crosses itself
  std::optional<float> gap;                   // rows closer than 0.5 mm
  bool rows_cross = false;
};

struct MeanderDesignerState {
  bool open = false;
  Pattern pattern;
  Pattern baseline;
  std::optional<std::size_t> selected;
  std::optional<std::size_t> free_node;  // the node Free was last applied to
  CanvasHit drag;
  objects::Vec2 pan;
  float zoom = 0.0f;  // points per mm; 0 fits the tile on the next frame
  bool hide_grid = false;
  float fit_gap = 1.5f;
  std::vector<Pattern> undo_stack;
  std::vector<Pattern> redo_stack;
  std::optional<Pattern> pending_undo;
  std::vector<std::uint32_t> targets;
  bool use_on_selection = false;
  // The user's tile loaded into the designer, with its own file: Delete and
  // "Remove" act on that file, whatever name is typed.
  std::optional<meander_pattern::UserFile> loaded;
  bool remove_old = false;
  bool confirm_delete = false;
  std::optional<StartChoice> pending_replace;
  std::optional<std::string> error;
  std::optional<std::string> notice;
  std::optional<std::pair<Pattern, PatternChecks>> checks_cache;
};

// How the designer was asked to open.
struct MeanderDesignerRequest {
  enum class Mode : std::uint8_t { Design, Edit, New };
  Mode mode = Mode::Design;
};

// Replaces the tile being edited (normalised, ends joined); the history is
// kept, the selection, view and delete confirmation are reset.
void load_pattern(MeanderDesignerState& state, Pattern pattern, std::optional<meander_pattern::UserFile> loaded,
                  std::optional<std::string> notice);

// The designer opened afresh on `pattern`.
void open_designer(MeanderDesignerState& state, Pattern pattern, std::optional<meander_pattern::UserFile> loaded,
                   std::vector<std::uint32_t> targets, std::optional<std::string> notice = std::nullopt);

// Records `before` as one undo step once the edit that changed the tile
// ends (`commit`: no button held and no text field focused); a drag over
// many frames is one step, an edit that ends where it began none.
void push_designer_undo(MeanderDesignerState& state, Pattern before, bool commit);

// Undo or Redo; the typed name stays.
void apply_history(MeanderDesignerState& state, HistoryRequest request);

// Removes the selected node unless it is an end node.
bool remove_selected_node(MeanderDesignerState& state);

using objects::NodeKind;

// The kind the panel shows for the selected node: Free while it is the node
// Free was last applied to, else its handles' kind; none without a selection.
std::optional<NodeKind> selected_kind(const MeanderDesignerState& state);

// The kind change of the selected node: the two ends of the tile are one
// junction, changed through the first node with the second-last node one
// tile to the left as its other neighbour. Choosing the kind the node shows
// changes nothing.
void set_selected_kind(MeanderDesignerState& state, NodeKind kind);

// Mirror in the x axis; mirror left to right (path reversed); the tile
// followed by a copy of `copy` (two nodes or more).
void flip_up_down(std::vector<Node>& nodes);
void mirror_tile(std::vector<Node>& nodes);
void append_tile_copy(Pattern& pattern, std::vector<Node> copy);

// -1 when neighbouring rows cross at `pitch`, otherwise the least distance
// between neighbouring rows, at most `cap`.
float row_distance(const Pattern& pattern, float pitch, float cap);
// The smallest pitch (a multiple of 0.05, at least 0.5) at which the rows
// stay `gap` apart.
float fit_row_pitch(const Pattern& pattern, float gap);
// The checks of the tile being edited, from the cache when the tile did not
// change.
const PatternChecks& check_pattern(MeanderDesignerState& state);
// The one warning line of the checks, if any.
std::optional<std::string> checks_line(const PatternChecks& checks);

// White space trimmed at both ends.
std::string trim_name(std::string_view name);

// Whether the save button may be used: a name, two nodes, 1 mm wide.
bool can_save(const Pattern& pattern);

// Writes the tile under its trimmed name into `user_dir`, replacing the
// user's tile of that name (any ASCII case) and, when `remove_old` is set and
// the name changed, removing the loaded tile's file. Gives the saved tile, or
// sets `error` and gives nothing. The caller reloads the library.
std::optional<Pattern> save_designer_pattern(MeanderDesignerState& state,
                                             const meander_pattern::MeanderLibrary& library,
                                             const std::filesystem::path& user_dir);

// Deletes the loaded user tile's file; sets `notice` or `error`. True when
// a file went (the caller reloads the library).
bool delete_loaded_pattern(MeanderDesignerState& state, const std::filesystem::path& user_dir);

// The fresh tile of "New pattern…": a 10 mm straight line.
Pattern straight_line();

// Opens the designer for a request: the first selected meander fill's own
// tile (or a straight line for "New pattern…"), else the library's first
// tile; the selected meander fills become the targets of the save (not for
// the Tools menu when no fill has a tile). A tile named like one of the
// user's own is loaded as that tile, so Delete and "Remove" can act on it.
void answer_request(MeanderDesignerState& state, MeanderDesignerRequest::Mode mode,
                    const objects::ObjectList& list, const meander_pattern::MeanderLibrary& library);

// A tile made from a design object's line: its first piece, turned so that
// its ends lie on the x axis (the start on the origin), named after the
// object, rows fitted 1.5 mm apart. Refused for a closed path (or one whose
// ends are under 1 mm apart), no line, or a line whose ends meet.
struct ObjectTile {
  Pattern pattern;
  bool first_piece_only = false;  // later pieces were left out
};
base::Result<ObjectTile> pattern_from_object(const objects::DesignObject& object);

inline constexpr const char* kFirstPieceNotice = "Only the first piece of that line was used.";

// "Start from" lines: every object of the design that is not a fill and
// makes a tile, in list order, with the object's name.
struct LineStart {
  std::string label;
  StartChoice choice;
};
std::vector<LineStart> design_line_starts(const objects::ObjectList& list);

// A library tile as a start: the user's own tile (its file kept) or a
// built-in; `label` gains "  (yours)" for the user's own.
StartChoice library_start(const meander_pattern::MeanderLibrary& library, const Pattern& pattern,
                          std::string* label = nullptr);

// The names of the targets that still carry a meander fill, in order.
std::vector<std::string> target_names(const MeanderDesignerState& state, const objects::ObjectList& list);

// Puts the saved tile into every target that still carries a meander fill
// and marks it stale; the list counts as changed when there is a target.
void apply_to_targets(const MeanderDesignerState& state, const Pattern& saved, objects::ObjectList& list);

}  // namespace meander_authoring
