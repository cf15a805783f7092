#include "app/shell/redraw/redraw.h"

#include "engine/input.h"
#include "model/preferences/editor_settings.h"

namespace redraw {

bool keep_drawing(LastInput& state, engine::Duration now, std::size_t input_count) {
  if (input_count > 0) state.at = now;
  if (!state.at) return false;
  const engine::Duration elapsed = now > *state.at ? now - *state.at : engine::Duration::zero();
  return elapsed < kKeepDrawing;
}

engine::PresentMode wanted_present_mode(bool vsync) {
  return vsync ? engine::PresentMode::AutoVsync : engine::PresentMode::AutoNoVsync;
}

engine::UpdateModeSettings update_mode_settings() {
  engine::UpdateModeSettings s;
  // No timed wake-ups: an idle editor sleeps until input, a job's end, a
  // signal or a timed request (an autosave falling due, a tooltip's delay).
  s.focused = engine::UpdateMode{std::nullopt, true, true, true};
  s.unfocused = engine::UpdateMode{std::nullopt, true, true, false};
  return s;
}

namespace {

// Counts this system's unread messages of one kind and marks them read;
// other readers keep their own cursors.
template <class M>
std::size_t take(engine::Ctx& ctx) {
  auto reader = ctx.read<M>();
  const std::size_t n = reader.len();
  reader.clear();
  return n;
}

}  // namespace

void keep_drawing_after_input(engine::Ctx& ctx) {
  const auto* real = ctx.try_res<engine::RealTime>();
  const engine::Duration now = real ? real->elapsed : engine::Duration::zero();
  std::size_t count = 0;
  count += take<engine::KeyboardInput>(ctx);
  count += take<engine::MouseButtonInput>(ctx);
  count += take<engine::MouseWheel>(ctx);
  count += take<engine::CursorMoved>(ctx);
  count += take<engine::TouchInput>(ctx);
  count += take<engine::FileDragAndDrop>(ctx);
  count += take<engine::WindowResized>(ctx);
  if (keep_drawing(ctx.local<LastInput>(), now, count)) ctx.write(engine::RequestRedraw{});
}

void apply_vsync_preference(engine::Ctx& ctx) {
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  const engine::PresentMode want = wanted_present_mode(settings ? settings->vsync : preferences::EditorSettings{}.vsync);
  auto window = ctx.query<engine::Window>().with<engine::PrimaryWindow>();
  const auto e = window.single_entity();
  if (!e) return;
  // Reached for writing only on a real change, so the shell reconfigures
  // the surface only then.
  engine::Mut<engine::Window> w = ctx.get_mut<engine::Window>(*e);
  if (w && w.get().present_mode != want) w->present_mode = want;
}

void RedrawPlugin::build(engine::App& app) {
  app.insert_resource(update_mode_settings());
  app.add_systems(engine::Schedule::Update, engine::system("redraw::apply_vsync_preference", &apply_vsync_preference));
  app.add_systems(engine::Schedule::Last,
                  engine::system("redraw::keep_drawing_after_input", &keep_drawing_after_input));
}

}  // namespace redraw
