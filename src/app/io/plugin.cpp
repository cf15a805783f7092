#include "app/io/plugin.h"

#include "app/io/design_files.h"
#include "engine/input.h"

namespace io {

void handle_close_requested(engine::Ctx& ctx) {
  auto requests = ctx.read<engine::WindowCloseRequested>();
  if (requests.empty()) return;
  requests.clear();
  ctx.write(engine::AppExit{0});
}

void IoPlugin::build(engine::App& app) {
  insert_design_resources(app.world());
  app.add_message<engine::WindowCloseRequested>();
  app.add_systems(engine::Schedule::Update, engine::system("io::handle_close_requested", &handle_close_requested));
}

}  // namespace io
