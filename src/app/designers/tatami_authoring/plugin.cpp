/*
 * Runs the tatami designer's life around its window: opening it, saving from it, taking its keys
 * and loading the pattern library. At startup the library is read from the bundled and the user's
 * folders, and a save that succeeds reads it again. While the window is open, take_window_keys
 * runs before the Update systems, stores the presses in TatamiWindowKeys and clears the keyboard;
 * render_designer_modal spends them later in the same frame. A request to open is handled just
 * ahead of the drawing, so the window shows in the frame that reads it.
 */
#include <utility>

#include "algo/stitches/row_pattern.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/resource/resource.h"
#include "app/designers/tatami_authoring/tatami_authoring.h"
#include "app/pickers/tatami_preview/tatami_preview.h"
#include "app/shell/ui_widgets/pinch.h"
#include "engine/input.h"

namespace tatami_authoring {

namespace fs = std::filesystem;

fs::path bundled_tatami_folder() { return resource::resource_path("assets/tatami"); }
fs::path user_tatami_folder() { return resource::app_data_dir() / "tatami"; }

base::Result<std::string> save_pattern(const objects::TatamiPattern& pattern, tatami::TatamiLibrary& library) {
  // A failed write returns here with the library untouched, so the patterns in memory stay as they
  // were.
  auto written = tatami::write_pattern_file(pattern, user_tatami_folder());
  if (!written.ok()) return written.error();
  // The file is in place: only now does the library change and the notice
  // say so.
  tatami::load_library(library);
  return "Saved to " + written.value().string();
}

void open_designer(TatamiDesignerState& state) {
  // Rows left from an earlier session of the window are kept, so closing and opening again loses
  // no unsaved work.
  if (state.rows.empty()) {
    state.load_pattern(stitches::stagger_pattern(4.0f, 0.5f, 2));
    state.name = "MyTatami";
  }
  state.drag.reset();
  state.error.reset();
  state.notice.reset();
  state.fit_pending = true;
  state.open = true;
}

void show_save_result(TatamiDesignerState& state, const base::Result<std::string>& result) {
  if (result.ok()) {
    state.notice = result.value();
    state.error.reset();
  } else {
    state.error = result.error().message;
    state.notice.reset();
  }
}

const std::vector<stitches::Stitch>& preview_stitches(TatamiPreviewCache& cache, const objects::TatamiPattern& pattern,
                                                      const PreviewSizing& sizing) {
  // Floats are compared exactly: the smallest change of size or spacing sews the strip again. The
  // returned reference points into the cache and shows new contents after the next refill.
  if (!cache.filled || cache.pattern != pattern || cache.spacing_mm != sizing.spacing_mm ||
      cache.width_mm != sizing.width_mm || cache.height_mm != sizing.height_mm) {
    cache.stitches = tatami_preview::preview_rect_stitches(pattern, sizing.spacing_mm, sizing.width_mm, sizing.height_mm);
    cache.pattern = pattern;
    cache.spacing_mm = sizing.spacing_mm;
    cache.width_mm = sizing.width_mm;
    cache.height_mm = sizing.height_mm;
    cache.filled = true;
  }
  return cache.stitches;
}

void refresh_library(engine::Ctx& ctx) {
  if (auto library = ctx.try_res_mut<tatami::TatamiLibrary>()) tatami::load_library(library.get_mut());
}

void handle_open_designer(engine::Ctx& ctx) {
  auto requests = ctx.read<TatamiDesignerRequest>();
  if (requests.empty()) return;
  // Several requests in one frame count as one opening, and none is left to open the window again
  // later.
  requests.clear();
  open_designer(ctx.res_mut<TatamiDesignerState>().get_mut());
}

void take_window_keys(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<TatamiDesignerState>();
  if (!state || !state->open) return;
  auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>();
  auto taken = ctx.try_res_mut<TatamiWindowKeys>();
  if (!keys || !taken) return;
  using engine::KeyCode;
  const auto& k = keys.get();
  // While the name field has the keyboard, the keys are its own.
  if (!(gui::context_ready() && gui::wants_keyboard())) {
    TatamiWindowKeys& t = taken.get_mut();
    // The press is added to what is already stored, and stays until the window's drawing resets
    // it. Unlike the tool letters, Delete and Backspace count with Ctrl, Alt or Super held too.
    t.remove |= k.any_just_pressed({KeyCode::Delete, KeyCode::Backspace});
    const bool blocked = k.any_pressed({KeyCode::ControlLeft, KeyCode::ControlRight, KeyCode::AltLeft,
                                        KeyCode::AltRight, KeyCode::SuperLeft, KeyCode::SuperRight});
    if (!blocked) {
      // If several letters go down in one frame, the last test that matches wins: P and C together
      // give Cut.
      if (k.just_pressed(KeyCode::KeyP)) t.tool = TatamiTool::Pencil;
      if (k.just_pressed(KeyCode::KeyM)) t.tool = TatamiTool::Move;
      if (k.just_pressed(KeyCode::KeyC)) t.tool = TatamiTool::Cut;
    }
  }
  // The editor behind the window takes no key press this frame: a Delete
  // meant for a stitch would otherwise remove the selected object.
  keys.get_mut().clear();
  if (auto logical = ctx.try_res_mut<engine::ButtonInput<engine::LogicalKey>>()) logical.get_mut().clear();
}

void TatamiAuthoringPlugin::build(engine::App& app) {
  // A resource that already exists is kept, so state put in before this plugin is built survives.
  // The order below matters: keys are taken after the input update, or this frame's presses would
  // be missed.
  app.insert_resource_if_absent(TatamiDesignerState{})
      .insert_resource_if_absent(TatamiWindowKeys{})
      .insert_resource_if_absent(TatamiCanvasTouch{})
      .insert_resource_if_absent(TatamiPreviewCache{})
      .insert_resource_if_absent(tatami::TatamiLibrary{})
      .insert_resource_if_absent(tatami_preview::TatamiSwatchCache{})
      .add_message<TatamiDesignerRequest>()
      .add_systems(engine::Schedule::Startup, engine::system("tatami_authoring::refresh_library", &refresh_library))
      .add_systems(engine::Schedule::PreUpdate,
                   engine::system("tatami_authoring::take_window_keys", &take_window_keys)
                       .on_main_thread()
                       .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("tatami_authoring::handle_open_designer", &handle_open_designer),
                                 engine::system("tatami_authoring::render_designer_modal", &render_designer_modal)
                                     .on_main_thread())
                       .in_set(UiSet::Menu));
  ui_widgets::add_touch_gestures(app);
}

}  // namespace tatami_authoring

namespace tatami {

std::size_t load_library(TatamiLibrary& library) {
  // The folder order is part of the result: bundled files are passed first, the user's after them.
  const auto paths = resource::list_files_with_extension(
      {tatami_authoring::bundled_tatami_folder(), tatami_authoring::user_tatami_folder()}, kTatamiExtension);
  return load_library_files(library, paths);
}

}  // namespace tatami
