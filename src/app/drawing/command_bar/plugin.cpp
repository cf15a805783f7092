/*
 * Registers the command bar with the app: its two request messages, the resources it reads and the
 * systems that run on each update.
 */
#include "app/drawing/command_bar/plugin.h"

#include "app/drawing/command_bar/command_bar.h"
#include "app/drawing/command_bar/icons.h"
#include "app/drawing/command_bar/requests.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/ui_mode/touch_layout.h"

namespace command_bar {

void CommandBarPlugin::build(engine::App& app) {
  app.add_message<DeleteRequest>().add_message<DuplicateRequest>();
  // A value inserted earlier by other code is kept.
  app.insert_resource_if_absent(ui_mode::TouchLayout{});
  app.insert_resource_if_absent(CommandBarIcons{});
  // The orientation is settled before the menu set runs, while the bar itself comes after the
  // bottom set.
  app.add_systems(engine::Schedule::Update,
                  engine::system("ui_mode::follow_orientation", ui_mode::follow_orientation).before(UiSet::Menu));
  app.add_systems(engine::Schedule::Update, engine::system("ui_mode::apply_ui_scale", ui_mode::apply_ui_scale));
  app.add_systems(engine::Schedule::Update,
                  engine::system("command_bar::render_command_bar", render_command_bar).after(UiSet::Bottom));
}

}  // namespace command_bar
