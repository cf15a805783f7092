#include "app/assembly/validation/plugin.h"

#include <cstdlib>

#include "app/shell/gui/ui_set.h"
#include "app/drawing/ui_viewport/debug_z.h"
#include "app/drawing/ui_viewport/meta_mode_panel.h"
#include "model/objects/resources.h"
#include "model/objects/object_list.h"
#include "app/drawing/ui_viewport/node_coord_panel.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "app/panel/ui_side_panel/requests.h"
#include "app/panel/ui_side_panel/side_panel.h"
#include "app/panel/ui_side_panel/stitch_icons.h"
#include "app/drawing/ui_viewport/node_mode_panel.h"
#include "app/drawing/ui_viewport/overlay.h"
#include "app/drawing/ui_viewport/rulers.h"
#include "model/validation/validation.h"

namespace validation {

void run_validation(engine::Ctx& ctx) {
  if (!ctx.is_changed<objects::ObjectList>()) return;
  const auto* list = ctx.try_res<objects::ObjectList>();
  if (!list) return;
  const ValidationResults results = compute_results(*list);
  // Rebuilt, not updated: the resource counts as changed after every run.
  if (auto out = ctx.try_res_mut<ValidationResults>()) *out = results;
}

void ValidationPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(ValidationResults{});
  // The side panel: its tab, its section bodies (other modules may have
  // supplied some already) and its system.
  app.insert_resource_if_absent(ui_side_panel::LayerPanelTab::Stitches);
  app.insert_resource_if_absent(ui_side_panel::SectionBodies{});
  app.add_message<ui_side_panel::ConvertFillToSatinRequest>().add_message<ui_side_panel::ConvertReferenceRequest>();
  ui_side_panel::install_builtin_sections(app.world().res_mut<ui_side_panel::SectionBodies>().bypass_change_detection());
  // The panel's icons are rasterised once, in the first frame with a GUI
  // pass, before any panel draws.
  app.insert_resource_if_absent(ui_side_panel::StitchStyleIcons{});
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_side_panel::setup_stitch_icons", ui_side_panel::setup_stitch_icons)
                      .before(UiSet::Menu));
  if (ui_viewport::depth_debug_requested(std::getenv("TOLVANE_DEPTH_DEBUG")))
    if (auto view = app.world().try_res_mut<objects::ViewSettings>()) view->depth_debug = true;
  // One sequence: the checks are counted before the side panel shows them;
  // the viewport panels are laid out after the side panel, the toolbar and
  // the bottom panels have taken their space, in a fixed order that is also
  // their order of drawing and of taking pointer input. The meta-mode and
  // node-coordinate panels stack on the view-mode switch the overlay lays
  // out earlier in the frame.
  app.add_systems(
      engine::Schedule::Update,
      engine::chain(
          engine::system("validation::run_validation", run_validation),
          engine::system("ui_side_panel::render_side_panel", ui_side_panel::render_side_panel)
              .in_set(UiSet::SidePanels),
          engine::system("ui_viewport::render_viewport_overlay", ui_viewport::render_viewport_overlay)
              .after("palettes::render_palette_panel")
              .after(UiSet::Bottom),
          engine::system("ui_viewport::render_rulers", ui_viewport::render_rulers),
          engine::system("ui_viewport::render_node_mode_panel", ui_viewport::render_node_mode_panel),
          engine::system("ui_viewport::render_node_coord_panel", ui_viewport::render_node_coord_panel),
          engine::system("ui_viewport::render_meta_mode_panel", ui_viewport::render_meta_mode_panel),
          engine::system("ui_viewport::debug_z_overlay", ui_viewport::debug_z_overlay)));
}

}  // namespace validation
