/*
 * Loads the stitch presets from the application data folder into a resource when the plugin is
 * built, and adds the system that draws the stitch style window.
 */
#include "app/stitch_presets/plugin.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/gui/ui_set.h"
#include "app/resource/resource.h"
#include "app/ui_side_panel/stitch_style_editor.h"
#include "files/stitch_presets/presets.h"

namespace stitch_presets {

void StitchPresetsPlugin::build(engine::App& app) {
  std::vector<std::string> warnings;
  app.insert_resource(load_presets(presets_path(resource::app_data_dir()), warnings));
  // Warnings do not stop the build: whatever load_presets returned is already inserted as the
  // resource.
  for (const std::string& w : warnings) std::fprintf(stderr, "[warning] %s\n", w.c_str());
  // The editor's own window until the side panel hosts it.
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_side_panel::render_stitch_style_window", &ui_side_panel::render_stitch_style_window)
                      .in_set(UiSet::SidePanels));
}

}  // namespace stitch_presets
