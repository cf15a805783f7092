#pragma once
// Motifs: saving selected objects as a motif (a frame over copies of them
// cuts one repeat), the motif library, and placing a library motif's
// objects on the canvas. The two windows are modal; the plugin also loads
// the library at start-up.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/gui/gui.h"
#include "engine/app.h"
#include "files/io/motif_file.h"
#include "model/objects/object.h"

namespace objects {
struct ObjectList;
}

namespace motif_authoring {

// The window requests of Tools ▸ "Import motif…" and "Create motif…".
struct ImportMotifRequest {};
struct CreateMotifRequest {};

struct ImportMotifState {
  std::optional<std::size_t> selected;  // position in the library
  bool open = false;
};

// What the last placement put on the canvas; "Create motif…" on exactly
// these objects takes the motif's name and frame back.
struct LastImportedMotif {
  std::string name;
  std::vector<std::uint32_t> object_ids;  // list order, front first
  float length_mm = 0.0f;
  float width_mm = 0.0f;
};

// The frame's edges as the canvas numbers them.
enum class Edge : std::uint8_t { Left = 0, Right = 1, Bottom = 2, Top = 3, None = 255 };

struct Bounds {
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
};

// The frame values a preview was made for.
struct FrameValues {
  float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
  bool operator==(const FrameValues&) const = default;
};

struct CreateMotifState {
  std::optional<std::pair<gui::Texture, FrameValues>> preview;
  std::vector<objects::DesignObject> objects;  // copies of the selection
  std::string name;
  std::optional<std::string> error;
  Bounds bounds;
  objects::Vec2 view_center;
  // The frame: Left to Right is one repeat, Bottom (rail 1) to Top (rail 2)
  // the column's width. The pairs are not kept ordered.
  float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
  float zoom = 0.0f;  // pixels per mm; 0 or less fits on the next frame
  bool open = false;
  Edge active_edge = Edge::None;
};

// The user's motifs folder: "motifs" in the per-user data folder.
std::filesystem::path user_motifs_dir();
// Reads the bundled and the user's motif files afresh.
void load_library(motif::MotifLibrary& library);

// ---- placing

// Puts copies of the motif's objects at the front of the design, the copy
// of its last object first, each with a fresh id and named "<motif> part
// <n>" by its position in the motif; they become the selection in list
// order. Gives what the placement records.
LastImportedMotif place_motif(objects::ObjectList& list, const objects::SatinMotif& motif);

// "24.0 × 8.5 mm": a library motif's length and width.
std::string size_summary(const objects::SatinMotif& motif);

// ---- creating

// Fills the state from the selection (copies in sewing order, Stop objects
// left out) and opens it; nothing happens when the copies have no point.
void open_create(CreateMotifState& state, const objects::ObjectList& list, const LastImportedMotif& last);

// The motif the frame cuts: the copies moved so that the frame's lower left
// corner is the origin; none when the frame is under 0.1 mm either way.
std::optional<objects::SatinMotif> build_motif(const CreateMotifState& state);

// "2 objects, 1 colour — …": what the motif holds.
std::string contents_caption(const std::vector<objects::DesignObject>& objects);

// Writes the motif into `user_dir`; the written path, or none with `error`
// set. The caller reloads the library and closes the window.
std::optional<std::filesystem::path> save_created_motif(CreateMotifState& state, const motif::MotifLibrary& library,
                                                        const std::filesystem::path& user_dir);

// ---- the frame canvas

// Fits the objects and the frame into a canvas of this size with a margin
// of 28 pixels on every side.
void fit_view(CreateMotifState& state, float width, float height);

// Zooms by `factor` about the screen point (dx, dy) from the canvas centre,
// the design point under it staying there; the zoom stays within 0.05 to
// 5000 pixels per mm.
void zoom_about(CreateMotifState& state, float factor, float dx, float dy);

// The edge a drag starting at `pointer` (pixels from the canvas centre)
// takes: the nearest within 12 pixels, Left, Right, Bottom, Top winning
// ties in that order.
Edge pick_edge(const CreateMotifState& state, float px, float py);

// Systems.
void load_motif_library(engine::Ctx& ctx);
void handle_open_create(engine::Ctx& ctx);
void render_create_modal(engine::Ctx& ctx);
void handle_open_import(engine::Ctx& ctx);
void render_import_modal(engine::Ctx& ctx);

class MotifAuthoringPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace motif_authoring
