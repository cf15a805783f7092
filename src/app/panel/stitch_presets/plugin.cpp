/*
 * Wires the stitch presets into the application: loads them from the application data folder into
 * an app resource, then gives the side panel the function that draws their editor. Load warnings
 * go to stderr and do not stop the build.
 */
#include "app/panel/stitch_presets/plugin.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/gui/ui_set.h"
#include "app/shell/resource/resource.h"
#include "app/panel/ui_side_panel/side_panel.h"
#include "app/panel/ui_side_panel/stitch_style_editor.h"
#include "files/stitch_presets/presets.h"

namespace stitch_presets {

void StitchPresetsPlugin::build(engine::App& app) {
  std::vector<std::string> warnings;
  // The load reports through `warnings`, so the printing loop has to follow it.
  app.insert_resource(load_presets(presets_path(resource::app_data_dir()), warnings));
  for (const std::string& w : warnings) std::fprintf(stderr, "[warning] %s\n", w.c_str());
  // The editor is the body of the side panel's "Stitch style" section.
  ui_side_panel::register_section_body(app, ui_side_panel::PropertySection::StitchStyle,
                                       &ui_side_panel::stitch_style_section);
}

}  // namespace stitch_presets
