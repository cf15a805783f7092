#pragma once
// The meander designer window: a modal in which the user draws one meander
// tile on a node canvas, sees its rows repeat with warnings and a swatch,
// and saves it into the user's library. The plugin also loads the library
// at start-up; the side panel's meander picker lists it.

#include <filesystem>

#include "app/designers/meander_authoring/designer.h"
#include "engine/app.h"

namespace meander_authoring {

// The user's meanders folder: "meanders" in the per-user data folder.
std::filesystem::path user_meanders_dir();

// Rebuilds the library from the built-ins, the bundled tile files and the
// user's folder.
void reload_library(meander_pattern::MeanderLibrary& library);

// The keys the window took this frame, before the editor behind it saw them.
struct MeanderWindowKeys {
  HistoryRequest history = HistoryRequest::None;
  bool delete_node = false;
};

// Systems.
void load_meander_library(engine::Ctx& ctx);
void take_window_keys(engine::Ctx& ctx);
void handle_open_designer(engine::Ctx& ctx);
void render_designer(engine::Ctx& ctx);

class MeanderAuthoringPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace meander_authoring
