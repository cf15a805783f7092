#pragma once
// The tatami designer: a window where the user edits a tatami row pattern on
// a row canvas (Pencil, Move, Cut), sees it sewn as thread, reads notes on
// its stitch lengths, and saves it into the user's tatami library; the
// library (built-ins, bundled files, the user's files) is what the side
// panel's tatami picker offers.
//
// The window draws and collects; the edits themselves are the pure
// functions of model/tatami_authoring and the file work is files/tatami.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/ui_widgets/long_touch.h"
#include "base/result.h"
#include "engine/app.h"
#include "files/tatami/library_file.h"
#include "model/stitches/records.h"
#include "model/tatami_authoring/designer.h"

namespace tatami_authoring {

// Opens the designer (sent by Tools ▸ "Design tatami pattern…").
struct TatamiDesignerRequest {};

// The folders the library is read from, in order: the bundled
// "assets/tatami", then the user's "tatami" folder (the only one written).
std::filesystem::path bundled_tatami_folder();
std::filesystem::path user_tatami_folder();

// Writes the pattern into the user's folder and reloads the library: the
// text "Saved to <path>" once the file is in place, else the reason.
base::Result<std::string> save_pattern(const objects::TatamiPattern& pattern, tatami::TatamiLibrary& library);

// A request read this frame: the brick pattern when the designer holds no
// rows; the drag and both messages cleared; the view framed again.
void open_designer(TatamiDesignerState& state);

// The result of a save shown under the save row.
void show_save_result(TatamiDesignerState& state, const base::Result<std::string>& result);

// Draws the stitch-length notes of a pattern: the range, the split note
// when a max stitch length is given, the warnings in the warning colour.
void draw_stitch_length_notes(const objects::TatamiPattern& pattern, std::optional<float> max_stitch_mm);

// The keys the open designer took from this frame's keyboard (nothing
// behind the window sees them): Delete or Backspace, and the tool whose
// letter went down without Ctrl, Alt or Super.
struct TatamiWindowKeys {
  bool remove = false;
  std::optional<TatamiTool> tool;
};

// The row canvas's long touch (a finger held still acts as a right click).
struct TatamiCanvasTouch {
  ui_widgets::LongTouch long_touch;
};

// The preview strip's stitches and what they were filled from: the strip
// fills again only when the pattern or its sizing changed.
struct TatamiPreviewCache {
  objects::TatamiPattern pattern;
  float spacing_mm = 0.0f, width_mm = 0.0f, height_mm = 0.0f;
  std::vector<stitches::Stitch> stitches;
  bool filled = false;
};
// The cached stitches, filled again when any input differs.
const std::vector<stitches::Stitch>& preview_stitches(TatamiPreviewCache& cache, const objects::TatamiPattern& pattern,
                                                      const PreviewSizing& sizing);

// The systems.
void take_window_keys(engine::Ctx& ctx);
void refresh_library(engine::Ctx& ctx);
void handle_open_designer(engine::Ctx& ctx);
void render_designer_modal(engine::Ctx& ctx);

class TatamiAuthoringPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace tatami_authoring

namespace tatami {

// Rebuilds the library from the built-ins, the bundled files and the user's
// files; gives the number of patterns.
std::size_t load_library(TatamiLibrary& library);

}  // namespace tatami
