/*
 * Wires file handling into the app: it sets up the design resources, registers the messages for
 * export, import and incoming files, and schedules the systems that answer them. Two small
 * handlers live here as well, one turning a window close request into an exit and one opening the
 * preferences from the keyboard.
 */
#include "app/io/plugin.h"

#include "algo/stitches/ties.h"
#include "app/file_dialog/native.h"
#include "app/gui/ui_set.h"
#include "app/incoming/incoming.h"
#include "app/io/current_file.h"
#include "app/io/design_files.h"
#include "app/io/export.h"
#include "app/preferences_modal/preferences_modal.h"
#include "engine/input.h"

namespace io {

void handle_close_requested(engine::Ctx& ctx) {
  auto requests = ctx.read<engine::WindowCloseRequested>();
  if (requests.empty()) return;
  // Several close requests in one frame lead to a single exit message.
  requests.clear();
  ctx.write(engine::AppExit{0});
}

bool preferences_shortcut(const engine::ButtonInput<engine::KeyCode>& keys) {
  // The comma must go down in this frame while either Ctrl key is held, so holding the keys does
  // not reopen the preferences every frame.
  return keys.just_pressed(engine::KeyCode::Comma) &&
         keys.any_pressed({engine::KeyCode::ControlLeft, engine::KeyCode::ControlRight});
}

void handle_keyboard_shortcuts(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  if (keys && preferences_shortcut(*keys)) ctx.write(preferences_modal::OpenPreferences{});
}

void IoPlugin::build(engine::App& app) {
  insert_design_resources(app.world());
  app.add_message<engine::WindowCloseRequested>();
  app.add_message<preferences_modal::OpenPreferences>();
  app.add_systems(engine::Schedule::Update, engine::system("io::handle_close_requested", &handle_close_requested));
  // Resources that are already present are kept, so values set up before this plugin is built
  // survive.
  app.insert_resource_if_absent(stitches::ties::ExportSettings{})
      .insert_resource_if_absent(file_dialog::Dialogs{})
      .insert_resource_if_absent(CurrentFile{})
      .add_message<ExportRequest>()
      .add_message<ImportStitchFileRequest>()
      .add_message<incoming::OpenIncomingFile>()
      .add_systems(engine::Schedule::Update,
                   engine::system("io::handle_export", &handle_export).in_set(UiSet::Menu).on_main_thread())
      .add_systems(engine::Schedule::Update, engine::system("io::handle_import_stitch_file", &handle_import_stitch_file)
                                                 .in_set(UiSet::Menu)
                                                 .on_main_thread());
  app.add_systems(engine::Schedule::Update,
                  engine::system("io::handle_keyboard_shortcuts", &handle_keyboard_shortcuts));
}

}  // namespace io
