/*
 * Builds the running application from an empty engine::App and drives it to its end. run sets up
 * the crash hook, calls assemble in windowed mode, adds the command-line paths as a resource and
 * hands control to the engine. assemble lays the common base first, meaning the window, the GUI
 * sets and the per-frame icon and theme systems, and then walks the constant plugin table from top
 * to bottom. The icon code runs as an ordinary system and uses the IconSet resource to know that
 * it has finished.
 */
#include "app/lib/lib.h"

#include <cstdio>

#include "app/shell/crash/crash.h"
#include "app/shell/gui/widgets.h"
#include "engine/app.h"
#include "engine/gui_plugin.h"
#include "engine/platform_image.h"
#include "engine/render_color.h"
#include "engine/window.h"
#include "app/document/autosave/plugin.h"
#include "app/drawing/bezier/plugin.h"
#include "app/windows/font_authoring/font_authoring.h"
#include "app/windows/font_reconcile/font_reconcile.h"
#include "app/drawing/freehand/plugin.h"
#include "app/document/reference/plugin.h"
#include "app/drawing/boolean/plugin.h"
#include "app/windows/bulk_export/bulk_export.h"
#include "app/document/canvas/canvas.h"
#include "app/document/clipboard/plugin.h"
#include "app/drawing/command_bar/plugin.h"
#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/drawing/grid/grid.h"
#include "app/windows/help/help.h"
#include "app/windows/update_check/update_check.h"
#include "app/shell/hdri/hdri.h"
#include "app/document/history/history.h"
#include "app/drawing/hoop/hoop.h"
#include "app/document/incoming/plugin.h"
#include "app/drawing/live_preview/live_preview.h"
#include "app/shell/lines/lines.h"
#include "app/designers/meander_authoring/meander_authoring.h"
#include "app/drawing/meta/plugin.h"
#include "app/designers/motif_authoring/motif_authoring.h"
#include "app/document/pointer/pointer.h"
#include "app/assembly/io/plugin.h"
#include "app/document/objects/plugin.h"
#include "app/document/palettes/palettes.h"
#include "app/shell/preferences/preferences.h"
#include "app/windows/preferences_modal/preferences_modal.h"
#include "app/drawing/preview/preview.h"
#include "app/document/project_settings/project_settings.h"
#include "app/generators/pixel_art/pixel_art.h"
#include "app/generators/qr/qr.h"
#include "app/generators/convert_image/plugin.h"
#include "app/shell/recent/recent.h"
#include "app/shell/redraw/redraw.h"
#include "app/drawing/ruler/ruler.h"
#include "app/drawing/selection_menu/selection_menu.h"
#include "app/drawing/shape/plugin.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "app/windows/simulate_modal/simulate_modal.h"
#include "app/document/stitches/plugin.h"
#include "app/panel/stitch_presets/plugin.h"
#include "app/pickers/swatch_picker/plugin.h"
#include "app/designers/tatami_authoring/tatami_authoring.h"
#include "app/windows/terms/terms.h"
#include "app/drawing/text_box/plugin.h"
#include "app/shell/theme/theme.h"
#include "app/drawing/tools/toolbar.h"
#include "app/shell/ui_mode/ui_mode.h"
#include "app/assembly/validation/plugin.h"
#include "app/document/worksheet/plugin.h"

// The bytes are defined in another translation unit. The array has no bound here, so sizeof cannot
// give its length and the size comes as a second symbol. Const objects at namespace scope have
// internal linkage by default in C++, so a C++ definition must be declared extern too.
extern const unsigned char tolvane_icon_ico[];
extern const std::size_t tolvane_icon_ico_size;

namespace {

// Gives each plugin type a plain function with the signature of FeaturePlugin::add, so that the
// table can hold unrelated types as simple pointers and stay constexpr.
template <class P>
void add(engine::App& app) {
  app.add_plugin<P>();
}

// Modules not built yet keep their place with an empty entry.
constexpr lib::FeaturePlugin kFeaturePlugins[] = {
    {"tools::ToolsPlugin", &add<tools::ToolsPlugin>},
    {"pointer::PointerPlugin", &add<pointer::PointerPlugin>},
    {"canvas::CanvasPlugin", &add<canvas::CanvasPlugin>},
    {"ruler::RulerPlugin", &add<ruler::RulerPlugin>},
    {"grid::GridPlugin", &add<grid::GridPlugin>},
    {"objects::ObjectsPlugin", &add<objects::ObjectsPlugin>},
    {"io::IoPlugin", &add<io::IoPlugin>},
    {"terms::TermsPlugin", &add<terms::TermsPlugin>},
    {"help::HelpPlugin", &add<help::HelpPlugin>},
    {"update_check::UpdateCheckPlugin", &add<update_check::UpdateCheckPlugin>},
    {"convert_image::ConvertImagePlugin", &add<convert_image::ConvertImagePlugin>},
    {"bezier::BezierPlugin", &add<bezier::BezierPlugin>},
    {"freehand::FreehandPlugin", &add<freehand::FreehandPlugin>},
    {"live_preview::LivePreviewPlugin", &add<live_preview::LivePreviewPlugin>},
    {"stitches::StitchPlugin", &add<stitches::StitchPlugin>},
    {"preview::PreviewPlugin", &add<preview::PreviewPlugin>},
    {"validation::ValidationPlugin", &add<validation::ValidationPlugin>},
    {"meta::MetaPlugin", &add<meta::MetaPlugin>},
    {"reference::ReferencePlugin", &add<reference::ReferencePlugin>},
    {"hoop::HoopPlugin", &add<hoop::HoopPlugin>},
    {"history::HistoryPlugin", &add<history::HistoryPlugin>},
    {"palettes::PalettesPlugin", &add<palettes::PalettesPlugin>},
    {"stitch_presets::StitchPresetsPlugin", &add<stitch_presets::StitchPresetsPlugin>},
    {"preferences::PreferencesPlugin", &add<preferences::PreferencesPlugin>},
    {"recent::RecentFilesPlugin", &add<recent::RecentFilesPlugin>},
    {"lines::LinesPlugin", &add<lines::LinesPlugin>},
    {"hdri::HdriPlugin", &add<hdri::HdriPlugin>},
    {"boolean::BooleanPlugin", &add<boolean::BooleanPlugin>},
    {"selection_menu::SelectionMenuPlugin", &add<selection_menu::SelectionMenuPlugin>},
    {"text_box::TextBoxPlugin", &add<text_box::TextBoxPlugin>},
    {"shape::ShapePlugin", &add<shape::ShapePlugin>},
    {"swatch_picker::SwatchPickerPlugin", &add<swatch_picker::SwatchPickerPlugin>},
    {"font_authoring::FontAuthoringPlugin", &add<font_authoring::FontAuthoringPlugin>},
    {"font_reconcile::FontReconcilePlugin", &add<font_reconcile::FontReconcilePlugin>},
    {"decorative_authoring::DecorativeAuthoringPlugin", &add<decorative_authoring::DecorativeAuthoringPlugin>},
    {"motif_authoring::MotifAuthoringPlugin", &add<motif_authoring::MotifAuthoringPlugin>},
    {"tatami_authoring::TatamiAuthoringPlugin", &add<tatami_authoring::TatamiAuthoringPlugin>},
    {"meander_authoring::MeanderAuthoringPlugin", &add<meander_authoring::MeanderAuthoringPlugin>},
    {"clipboard::ClipboardPlugin", &add<clipboard::ClipboardPlugin>},
    {"command_bar::CommandBarPlugin", &add<command_bar::CommandBarPlugin>},
    {"worksheet::WorksheetPlugin", &add<worksheet::WorksheetPlugin>},
    {"simulate_modal::SimulateModalPlugin", &add<simulate_modal::SimulateModalPlugin>},
    {"satin_modal::SatinConvertPlugin", &add<satin_modal::SatinConvertPlugin>},
    {"qr::QrPlugin", &add<qr::QrPlugin>},
    {"pixel_art::PixelArtPlugin", &add<pixel_art::PixelArtPlugin>},
    {"bulk_export::BulkExportPlugin", &add<bulk_export::BulkExportPlugin>},
    {"project_settings::ProjectSettingsPlugin", &add<project_settings::ProjectSettingsPlugin>},
    {"preferences_modal::PreferencesModalPlugin", &add<preferences_modal::PreferencesModalPlugin>},
    {"autosave::AutosavePlugin", &add<autosave::AutosavePlugin>},
    {"incoming::IncomingPlugin", &add<incoming::IncomingPlugin>},
    {"redraw::RedrawPlugin", &add<redraw::RedrawPlugin>},
};

// The engine must not close the window by itself here, because the close request is answered in
// the io module. Once the window is really gone, exit_when_all_closed ends the run.
engine::WindowSettings window_settings() {
  engine::WindowSettings s;
  s.primary.title = "Tolvane";
  s.primary.logical_size = engine::Vec2{1280, 720};
  s.primary.scale_override.reset();
  s.primary.present_mode = engine::PresentMode::AutoNoVsync;
  s.close_when_requested = false;  // io::handle_close_requested decides
  s.exit_when_all_closed = true;
  return s;
}

}  // namespace

// Goes from ICO bytes to directory, chosen image, RGBA pixels and native window, and stops at the
// first step that fails. The IconSet check comes first because the system is called every frame
// and must cost next to nothing once the icon is done.
void set_window_icon_from(engine::World& world, std::span<const std::uint8_t> ico) {
  if (world.contains_resource<IconSet>()) return;
  const auto window = engine::primary_window(world);
  // Without a primary window nothing is marked as done, so a later frame tries again when the
  // window exists.
  if (!window) return;
  auto dir = engine::read_ico_directory(ico);
  if (!dir) {
    std::fprintf(stderr, "[icon] ico parse failed: %s\n", dir.error().message.c_str());
    return;
  }
  const auto& images = *dir;
  if (images.empty()) {
    std::fprintf(stderr, "[icon] ico is empty\n");
    return;
  }
  // The first image is the fallback, and the first one 64 pixels wide is preferred. With widths
  // 16, 32, 64 and 256 the third is taken; with 16 and 32 alone it is the 16. The pointer refers
  // into dir, which has to outlive the decoding below.
  const engine::IcoImage* chosen = &images.front();
  for (const auto& img : images) {
    if (img.width == 64) {
      chosen = &img;
      break;
    }
  }
  auto rgba = engine::decode_ico_image(*chosen);
  if (!rgba) {
    std::fprintf(stderr, "[icon] ico decode failed: %s\n", rgba.error().message.c_str());
    return;
  }
  const engine::RgbaImage& icon = *rgba;
  // The pixels are checked before the shell is asked for anything, so a bad image is reported as
  // such and not as a window problem.
  if (auto err = engine::validate_icon(icon)) {
    std::fprintf(stderr, "[icon] building the icon from RGBA pixels failed: %s\n", err->c_str());
    return;
  }
  const auto* shell = world.try_res<engine::WindowShellRef>();
  // The order of the tests matters: the resource must exist before its shell pointer is read, and
  // the pointer must be set before the window is looked up through it.
  if (!shell || !shell->shell || !shell->shell->has_native_window(*window)) {
    std::fprintf(stderr, "[icon] the window shell has no native window for entity %u (generation %u)\n",
                 window->index, window->generation);
  } else if (auto err = shell->shell->set_icon(*window, icon)) {
    std::fprintf(stderr, "[icon] setting the icon failed: %s\n", err->c_str());
  } else {
    std::fprintf(stderr, "[icon] set %ux%u icon ok\n", icon.width, icon.height);
  }
  // Reached after success, after a missing native window and after a refused icon alike. Each of
  // these counts as the one attempt, so its message is printed once and not every frame.
  world.insert_resource(IconSet{});
}

// The form registered as a system, which can take nothing but the world; the bytes are therefore
// bound here.
void set_window_icon(engine::World& world) {
  set_window_icon_from(world, std::span<const std::uint8_t>(tolvane_icon_ico, tolvane_icon_ico_size));
}

namespace lib {

// The span views the constant table, so it stays valid for the whole run and nothing is copied.
std::span<const FeaturePlugin> feature_plugins() { return kFeaturePlugins; }

// Order matters throughout: the window comes before the GUI toolkit, the set order before the
// systems placed against it, and the feature plugins come last so that they can build on all of
// it. The result lets a caller compare what was added with the table.
std::vector<std::string> assemble(engine::App& app, Mode mode) {
  // The second argument is true for a headless run, the one difference between the modes in the
  // window setup.
  app.add_plugin(engine::WindowPlugin(window_settings(), mode == Mode::Headless));
  app.insert_resource(engine::ClearColor{engine::Color::hsla(40.0f, 0.41f, 0.93f, 1.0f)});
  // Menu runs before SidePanels and SidePanels before Bottom in each update. Systems here and in
  // the feature plugins place themselves by these sets and rely on that order.
  app.chain_sets(engine::Schedule::Update, {UiSet::Menu, UiSet::SidePanels, UiSet::Bottom});
  app.add_plugin<engine::GuiPlugin>();
  app.add_systems(engine::Schedule::Update, engine::system("set_window_icon", &set_window_icon));
  // The style has to be settled before the first widgets of the frame are drawn in UiSet::Menu.
  // The name given here is also what the resize-grip system below refers to, so both strings must
  // change together.
  app.add_systems(engine::Schedule::Update,
                  engine::pipe("configure_gui_theme", &configure_gui_theme, &ui_mode::apply_ui_mode_style)
                      .before(UiSet::Menu));
  // The lambda only adapts a function without parameters to the signature of a system.
  app.add_systems(engine::Schedule::Update,
                  engine::system("gui::grab_resize_grips", [](engine::Ctx&) { gui::grab_resize_grips(); })
                      .after("configure_gui_theme")
                      .before(UiSet::Menu));
  // The window's frames never wait for a slow object's stitches; headless
  // runs (tests driving frames) stitch everything inside the frame.
  // Nor for a picture or a lighting map to be decoded.
  if (mode == Mode::Windowed) {
    // These go in before the feature plugins are added, so a plugin's build can already find them.
    app.insert_resource(stitches::RestitchBudget{});
    app.insert_resource(reference::DecodeOnPool{});
    app.insert_resource(hdri::DecodeOnPool{});
  }
  std::vector<std::string> added;
  for (const auto& p : feature_plugins()) {
    // An entry without a function is passed over and is missing from the result too, so an index
    // into the returned names need not match an index into the table.
    if (!p.add) continue;
    p.add(app);
    added.emplace_back(p.name);
  }
  return added;
}

// The hook goes in before the application is built, so that a crash during assembly is covered as
// well.
int run(int argc, char** argv) {
  crash::set_thread_name("main");
  crash::install_crash_hook();
  {
    // The inner block destroys the application, with its plugins and resources, before the
    // function returns.
    engine::App app;
    assemble(app, Mode::Windowed);
    // The files the platform hands over: the command-line arguments.
    incoming::PlatformFiles files;
    // Starts at 1 because argv[0] is the program's own name. With no arguments the list stays
    // empty, and the resource is inserted all the same.
    for (int i = 1; i < argc; ++i) files.paths.emplace_back(argv[i]);
    app.insert_resource(std::move(files));
    app.run();  // the runner's status does not reach the process
  }
  return 0;
}

}  // namespace lib
