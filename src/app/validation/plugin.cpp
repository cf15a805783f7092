#include "app/validation/plugin.h"

#include "app/gui/ui_set.h"
#include "model/objects/object_list.h"
#include "app/ui_viewport/node_coord_panel.h"
#include "app/ui_side_panel/layer_panel_tab.h"
#include "app/ui_side_panel/side_panel.h"
#include "app/ui_side_panel/stitch_icons.h"
#include "app/ui_viewport/node_mode_panel.h"
#include "app/ui_viewport/overlay.h"
#include "app/ui_viewport/rulers.h"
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
  ui_side_panel::install_builtin_sections(app.world().res_mut<ui_side_panel::SectionBodies>().bypass_change_detection());
  // The panel's icons are rasterised once, in the first frame with a GUI
  // pass, before any panel draws.
  app.insert_resource_if_absent(ui_side_panel::StitchStyleIcons{});
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_side_panel::setup_stitch_icons", ui_side_panel::setup_stitch_icons)
                      .before(UiSet::Menu));
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_side_panel::render_side_panel", ui_side_panel::render_side_panel)
                      .in_set(UiSet::SidePanels));
  app.add_systems(engine::Schedule::Update, engine::system("validation::run_validation", run_validation));
  // Viewport overlay panels draw after the bottom panel.
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_viewport::render_node_mode_panel", ui_viewport::render_node_mode_panel)
                      .after(UiSet::Bottom));
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_viewport::render_node_coord_panel", ui_viewport::render_node_coord_panel)
                      .after(UiSet::Bottom));
  // The rulers read the canvas area the panels leave free.
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_viewport::render_rulers", ui_viewport::render_rulers).after(UiSet::Bottom));
  // The floating panels over the canvas: display options, view-mode switch,
  // playback bar.
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_viewport::render_viewport_overlay", ui_viewport::render_viewport_overlay)
                      .after(UiSet::Bottom));
}

}  // namespace validation
