// The order in which the assembled editor runs the side panel and the
// viewport panels within one frame: it is also their order of drawing and
// of taking pointer input.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/lib/lib.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "app/assembly/validation/plugin.h"
#include "engine/app.h"
#include "model/objects/object_list.h"
#include "model/validation/validation.h"

namespace {

TEST(PanelOrder, ChecksSidePanelThenViewportPanels) {
  engine::App app;
  lib::assemble(app, lib::Mode::Headless);
  const auto order = app.system_order(engine::Schedule::Update);
  const auto at = [&](const char* name) {
    const auto it = std::find(order.begin(), order.end(), name);
    EXPECT_NE(it, order.end()) << name;
    return it - order.begin();
  };
  const char* chain[] = {"validation::run_validation",          "ui_side_panel::render_side_panel",
                         "ui_viewport::render_viewport_overlay", "ui_viewport::render_rulers",
                         "ui_viewport::render_node_mode_panel",  "ui_viewport::render_node_coord_panel",
                         "ui_viewport::render_meta_mode_panel",  "ui_viewport::debug_z_overlay"};
  for (std::size_t i = 1; i < std::size(chain); ++i) EXPECT_LT(at(chain[i - 1]), at(chain[i])) << chain[i];
  // The overlays read the area the bottom panels leave free.
  EXPECT_LT(at("palettes::render_palette_panel"), at("ui_viewport::render_viewport_overlay"));
}

TEST(PanelOrder, ResourcesAlreadyThereKeepTheirValues) {
  engine::App app;
  validation::ValidationResults results;
  results.design_stitches = 42;
  app.insert_resource(results);
  app.insert_resource(ui_side_panel::LayerPanelTab::Hoop);
  app.add_plugin<validation::ValidationPlugin>();
  EXPECT_EQ(app.world().res<validation::ValidationResults>().design_stitches, 42u);
  EXPECT_EQ(app.world().res<ui_side_panel::LayerPanelTab>(), ui_side_panel::LayerPanelTab::Hoop);
}

}  // namespace
