/*
 * Wires the file commands into the app by registering, in this order, their resources, their
 * message types and the systems that use both. A menu click or a key writes a request message, and
 * a handler further down the same chain reads it. Work that outlasts a frame is carried in
 * resources instead: the SVG handler, for instance, stores the chosen file in SvgImportPrompt, and
 * the options dialog just after it in the chain draws from that resource until the user decides. A
 * new request therefore needs its message type registered here and its handler placed after its
 * writers.
 */
#include "app/assembly/io/plugin.h"

#include "algo/stitches/ties.h"
#include "app/windows/bulk_export/bulk_export.h"
#include "app/document/canvas/canvas.h"
#include "app/document/clipboard/plugin.h"
#include "app/designers/meander_authoring/designer.h"
#include "app/document/history/history.h"
#include "app/generators/convert_image/state.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "model/pixel_art/state.h"
#include "app/assembly/io/menu_bar.h"
#include "app/document/project_settings/project_settings.h"
#include "app/drawing/selection_menu/selection_menu.h"
#include "app/windows/simulate_modal/simulate_modal.h"
#include "app/document/worksheet/plugin.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/gui/ui_set.h"
#include "app/document/incoming/incoming.h"
#include "app/document/io/current_file.h"
#include "app/document/io/design_files.h"
#include "app/document/io/export.h"
#include "app/document/io/file_commands.h"
#include "app/assembly/io/shortcuts.h"
#include "app/assembly/io/svg_import.h"
#include "app/windows/preferences_modal/preferences_modal.h"
#include "app/shell/recent/recent.h"
#include "app/shell/window_message/window_message.h"

#include "app/shell/file_dialog/chooser.h"
#include "engine/timed_redraw.h"
#include "engine/input.h"
#include "engine/window.h"

namespace io {

// Sets up without overriding what is there: the two window plugins are added only when the app
// lacks them, and the resources listed below go in only when absent. A caller can therefore put
// its own versions in first and build this plugin afterwards. No command is carried out in here;
// the registered systems do that later, in the Update schedule.
void IoPlugin::build(engine::App& app) {
  // The systems find the design through resources, and some give up quietly when one is missing:
  // without an objects::ObjectList the shortcuts return at once, and the SVG import lets go of the
  // chosen file.
  insert_design_resources(app.world());
  // Messages that no desktop box can show are drawn in the window.
  if (!app.has_plugin<window_message::WindowMessagePlugin>()) app.add_plugin<window_message::WindowMessagePlugin>();
  // File picks without a desktop helper are drawn in the window.
  if (!app.has_plugin<file_dialog::FileChooserPlugin>()) app.add_plugin<file_dialog::FileChooserPlugin>();
  // A value that exists already is kept, such as a Dialogs whose `native` was set beforehand,
  // which the SVG import uses in place of the desktop's dialogs. SvgImportRun has to be present
  // because the SVG options dialog writes it through res_mut with no check, whereas
  // SvgImportPrompt is inserted by its own handler if it is absent. With no job and no pending
  // file in them, neither SVG dialog shows.
  app.insert_resource_if_absent(stitches::ties::ExportSettings{})
      .insert_resource_if_absent(file_dialog::Dialogs{})
      .insert_resource_if_absent(ConfirmReplaceDialog{})
      .insert_resource_if_absent(QuitDialog{})
      .insert_resource_if_absent(SaveWait{})
      .insert_resource_if_absent(OpenRun{})
      .insert_resource_if_absent(SvgImportPrompt{})
      .insert_resource_if_absent(SvgImportRun{})
      .insert_resource_if_absent(ExportRun{})
      .insert_resource_if_absent(recent::RecentFiles{});
  // Types that belong to other modules are registered here too, so that the writers in this chain
  // do not depend on those modules having been added to the app. From the keyboard, for example,
  // come OpenPreferences on Ctrl and comma, and RequestRedrawAfter while a held arrow key waits to
  // repeat.
  app.add_message<SaveRequest>()
      .add_message<SaveAsRequest>()
      .add_message<LoadRequest>()
      .add_message<NewRequest>()
      .add_message<OpenDesign>()
      .add_message<ImportSvgRequest>()
      .add_message<ImportDesignRequest>()
      .add_message<ImportStitchFileRequest>()
      .add_message<ExportRequest>()
      .add_message<recent::OpenRecentRequest>()
      .add_message<incoming::OpenIncomingFile>()
      .add_message<preferences_modal::OpenPreferences>()
      .add_message<engine::WindowCloseRequested>()
      // What the menu bar writes for other modules.
      .add_message<history::UndoRequest>()
      .add_message<history::RedoRequest>()
      .add_message<engine::RequestRedrawAfter>()
      .add_message<clipboard::CopyRequest>()
      .add_message<clipboard::PasteRequest>()
      .add_message<selection_menu::SelectionAction>()
      .add_message<canvas::ZoomRequest>()
      .add_message<bulk_export::BulkExportRequest>()
      .add_message<project_settings::OpenProjectSettings>()
      .add_message<worksheet::WorksheetExportRequest>()
      .add_message<simulate_modal::SimulateStitchOutRequest>();

  // One chain: the shortcuts write requests first, the handlers read them
  // later in the same frame; every writer of OpenDesign runs before the
  // system that opens; the dialogs run after what opens them. The menu bar
  // takes its place at the front.
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("io::render_menu_bar", &render_menu_bar),
                                engine::system("io::handle_keyboard_shortcuts", &handle_keyboard_shortcuts),
                                engine::system("io::handle_save_wait", &handle_save_wait).on_main_thread(),
                                engine::system("io::handle_save", &handle_save).on_main_thread(),
                                engine::system("io::handle_save_as", &handle_save_as).on_main_thread(),
                                engine::system("io::handle_load", &handle_load).on_main_thread(),
                                engine::system("io::handle_open_recent", &handle_open_recent),
                                engine::system("io::handle_incoming_files", &handle_incoming_files),
                                engine::system("io::handle_new", &handle_new),
                                engine::system("io::confirm_replace_modal", &confirm_replace_modal).on_main_thread(),
                                engine::system("io::handle_open_design", &handle_open_design).on_main_thread(),
                                engine::system("io::handle_import_svg", &handle_import_svg).on_main_thread(),
                                engine::system("io::svg_import_options_modal", &svg_import_options_modal)
                                    .on_main_thread(),
                                engine::system("io::handle_import_design", &handle_import_design).on_main_thread(),
                                engine::system("io::handle_import_stitch_file", &handle_import_stitch_file)
                                    .on_main_thread(),
                                engine::system("io::handle_export", &handle_export).on_main_thread(),
                                engine::system("io::export_progress_modal", &export_progress_modal).on_main_thread(),
                                engine::system("io::handle_close_requested", &handle_close_requested),
                                engine::system("io::quit_modal", &quit_modal).on_main_thread())
                      .in_set(UiSet::Menu));
  // Ctrl+Z and Ctrl+Y belong to these windows while they are open.
  app.add_systems(engine::Schedule::Update,
                  engine::system("history::hold_letter_shortcuts",
                                 &history::hold_letter_shortcuts<
                                     convert_image::ConvertImageState, satin_modal::SatinConvertState,
                                     pixel_art::PixelArtState, meander_authoring::MeanderDesignerState>)
                      .before("history::handle_undo_redo"));
  // After the menu bar and the dialogs, so that a save or an open shows in
  // the title in its own frame.
  app.add_systems(engine::Schedule::Update,
                  engine::system("io::update_window_title", &update_window_title).after(UiSet::Menu));
}

}  // namespace io
