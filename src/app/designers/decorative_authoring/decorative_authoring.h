#pragma once
// Decorative stitches: the library read from the bundled and the user's
// stitch files, the window in which the user draws a stitch node by node
// and saves it into the user's folder, and the window that places a
// stitch file into the design as a new object.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "files/io/deco_file.h"
#include "model/decorative/library.h"

namespace objects {
struct ObjectList;
}

namespace decorative {

// The stitch files to offer: the bundled "assets/decoratives" files, then
// the user's "decoratives" folder; a user file whose stem matches a bundled
// one (letter case ignored) takes its place.
std::vector<std::filesystem::path> library_folders();

// The user's decoratives folder in the per-user data folder.
std::filesystem::path user_decoratives_dir();

// The library of these files in order; a file that cannot be read or gives
// fewer than two nodes is left out without a word.
DecoLibrary library_of_files(const std::vector<std::filesystem::path>& files);

// Reloads the library from library_folders().
void load_library(DecoLibrary& library);

}  // namespace decorative

namespace decorative_authoring {

using objects::PatternNode;
using objects::Vec2;

// What a pointer on the pattern canvas aims at (also the drag in progress).
enum class TargetKind : std::uint8_t { Node = 0, Handle = 1, None = 2 };
enum class HandleSide : std::uint8_t { Out = 0, In = 1 };
struct PatternTarget {
  TargetKind kind = TargetKind::None;
  HandleSide side = HandleSide::Out;
  bool mirror = false;  // dragging the handle turns the opposite one with it
  std::size_t index = 0;
  bool operator==(const PatternTarget&) const = default;
};

struct CreateDecorativeState {
  bool open = false;
  std::vector<PatternNode> nodes;
  std::string name;
  std::optional<std::size_t> selected;
  std::optional<std::size_t> free_node;  // the node Free was last applied to
  std::optional<std::string> error;
  PatternTarget drag;
  Vec2 pan;
  float zoom = 0.0f;  // points per mm; 0 fits the figure on the next frame
  // Whether finishing under `replace_checked_for` replaces the user's stitch
  // of that name in another letter case; the folder is read again only when
  // the name changes.
  std::optional<std::string> replace_checked_for;
  bool save_replaces = false;
};

struct ImportDecorativeState {
  bool open = false;
  std::vector<std::filesystem::path> files;
  std::optional<std::size_t> selected;
  std::optional<decorative::TolvDeco> pattern;
  std::optional<std::string> error;
  // The picked file's size and change time when it last failed to read: it
  // is read again only once it changed, not every frame.
  std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> failed_stamp;
};

struct CreateDecorativeRequest {};
struct ImportDecorativeRequest {};

// The window opened afresh: the single selected object's nodes when they
// are two or more, else a straight 10 mm line; named "MyStitch".
void open_create(CreateDecorativeState& state, const objects::ObjectList& list);

// Removes the selected node when more than two remain; the selection moves
// to the node that followed (or the new last node). True when one went.
bool delete_selected_node(CreateDecorativeState& state);

// Whether Done may be used: a name, two nodes or more, the ends lined up.
bool can_finish(const CreateDecorativeState& state);

// Writes the stitch into `user_dir`; sets `error` and gives nothing on
// failure. The caller reloads the library and closes the window.
std::optional<std::filesystem::path> save_creation(CreateDecorativeState& state,
                                                   const std::filesystem::path& user_dir);

// Reads the picked file when nothing is read yet: a file that failed is
// tried again only once its size or change time differs.
void read_picked_file(ImportDecorativeState& state);

// The new object for a stitch file: an editable path (Running) when a node
// has a handle and the runs give a path, else manual stitches. Inserted at
// the front of the list with the next id, made the only selection, marked
// for stitching.
void import_pattern(const decorative::TolvDeco& file, objects::ObjectList& list);

// The canvas hit test: within `radius` points of the pointer, the selected
// node's handles (3 points preferred) or the nearest node.
PatternTarget pattern_target_at(const std::vector<PatternNode>& nodes, std::optional<std::size_t> selected,
                                std::optional<std::size_t> free_node, Vec2 centre, Vec2 pan, float zoom,
                                std::optional<Vec2> pointer, float scale);

// Limits of the canvas zoom by wheel and pinch, in points per mm.
inline constexpr float kMinCanvasZoom = 0.05f;
inline constexpr float kMaxCanvasZoom = 5000.0f;

// Fits the view to the node points (handles ignored) with a 24-point
// margin: the zoom of the tighter side (each extent at least 0.001 mm, the
// zoom at least 0.001), centred on their box.
void fit_view(CreateDecorativeState& state, float width, float height);

// Zooms by `factor` (within 0.05 to 5000 points per mm) keeping the pattern
// point under the screen point `at` in place; `centre` is the canvas centre.
void zoom_about(CreateDecorativeState& state, Vec2 centre, float factor, Vec2 at);

// Moves what the drag holds to pattern point `at`: a node with its handles,
// or a handle (the opposite one turned to stay in line when the drag
// mirrors and `alt` is not held).
void drag_to(std::vector<PatternNode>& nodes, const PatternTarget& drag, Vec2 at, bool alt);

// Systems.
void refresh_library(engine::Ctx& ctx);
void handle_open_create_decorative(engine::Ctx& ctx);
void render_create_decorative_modal(engine::Ctx& ctx);
void handle_open_import_decorative(engine::Ctx& ctx);
void render_import_decorative_modal(engine::Ctx& ctx);

class DecorativeAuthoringPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace decorative_authoring
