/*
 * Turns the UI scale preference into a window scale override, and sets the side panel's visibility
 * when a touch device is turned. For both jobs the decision is made by functions that work on
 * plain values, while apply_ui_scale and follow_orientation fetch the window and settings from the
 * context and write the outcome back. What has to last between frames for the orientation rule
 * sits in a context-local OrientationWatch.
 */
#include "app/shell/ui_mode/touch_layout.h"

#include <cmath>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "engine/ctx.h"
#include "engine/window.h"
#include "model/preferences/editor_settings.h"

namespace ui_mode {

// With a platform factor of 2 and a preference of 1.25 the result is 2.5.
std::optional<float> wanted_scale_override(float platform, float ui_scale) {
  const float factor = std::isfinite(ui_scale) && ui_scale > 0.0f ? ui_scale : 1.0f;
  const float target = factor * platform;
  // The negated test also catches NaN, so an unusable platform factor asks for no override.
  if (!(std::fabs(target - platform) > 0.001f)) return std::nullopt;
  return target;
}

// The two optionals mean different things: an empty result means write nothing, while a result
// holding an empty value means remove the override. The tolerance keeps rounding noise from
// causing a write on every frame.
std::optional<OverrideChange> scale_override_change(std::optional<float> current, float platform, float ui_scale) {
  const std::optional<float> wanted = wanted_scale_override(platform, ui_scale);
  if (!wanted) {
    if (current) return OverrideChange{std::nullopt};
    return std::nullopt;
  }
  if (current && std::fabs(*wanted - *current) <= 0.001f) return std::nullopt;
  return OverrideChange{wanted};
}

void follow_orientation_step(TouchLayout& layout, OrientationWatch& watch, bool touch,
                             std::optional<engine::Vec2> logical_size) {
  // Forgetting the orientation makes the next switch to touch count as a turn, so the panel is set
  // afresh. hint_shown_once survives, so the hint does not return.
  if (!touch) {
    watch.hint_visible = false;
    watch.last_orientation = Orientation::Unknown;
    return;
  }
  if (!logical_size || !(logical_size->x > 0.0f) || !(logical_size->y > 0.0f)) return;
  // A square window counts as landscape.
  const bool portrait = logical_size->y > logical_size->x;
  const Orientation now = portrait ? Orientation::Portrait : Orientation::Landscape;
  // Acting on turns alone leaves a panel the user opened or closed by hand as it is until the next
  // turn.
  if (watch.last_orientation == now) return;
  watch.last_orientation = now;
  layout.panel_visible = !portrait;
  if (portrait) {
    if (!watch.hint_shown_once) {
      watch.hint_shown_once = true;
      watch.hint_visible = true;
    }
  } else {
    watch.hint_visible = false;
  }
}

void apply_ui_scale(engine::Ctx& ctx) {
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  const float ui_scale = settings ? settings->ui_scale : 1.0f;
  auto wins = ctx.query<engine::Window>().with<engine::PrimaryWindow>();
  const auto e = wins.single_entity();
  if (!e) return;
  // Written only on a real change, so the shell applies each new scale once.
  engine::Mut<engine::Window> w = ctx.get_mut<engine::Window>(*e);
  if (!w) return;
  // The product starts from platform_scale rather than the current override, so repeated frames do
  // not multiply the preference in again.
  if (const auto change = scale_override_change(w.get().scale_override, w.get().platform_scale, ui_scale))
    w->scale_override = change->value;
}

namespace {

void draw_hint(OrientationWatch& watch) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The pivot of one half centres the window on the point whatever size it takes.
  ImGui::SetNextWindowPos({vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f}, ImGuiCond_Always,
                          {0.5f, 0.5f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {20.0f, 20.0f});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("ui_mode.landscape_hint", nullptr, flags)) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 360.0f);
    gui::text(gui::TextStyle::Heading, kLandscapeHeading);
    gui::space(8.0f);
    ImGui::TextWrapped("%s", kLandscapeBody);
    ImGui::PopTextWrapPos();
    // An auto-sized window shrinks to its content; this empty item holds the width at 360 even if
    // the wrapped lines end earlier.
    ImGui::Dummy({360.0f, 0.0f});
    gui::space(12.0f);
    if (gui::button(kLandscapeButton)) watch.hint_visible = false;
  }
  // ImGui wants End after Begin even when Begin returned false, hence its place outside the block.
  ImGui::End();
  ImGui::PopStyleVar();
}

}  // namespace

void follow_orientation(engine::Ctx& ctx) {
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  const bool touch = settings && settings->ui_mode == preferences::UiMode::Touch;
  auto* layout_res = ctx.try_res<TouchLayout>();
  if (!layout_res) return;
  OrientationWatch& watch = ctx.local<OrientationWatch>();
  std::optional<engine::Vec2> size;
  {
    auto wins = ctx.query<const engine::Window>().with<engine::PrimaryWindow>();
    if (auto win = wins.single()) {
      const engine::Window& w = std::get<1>(*win);
      const float f = w.scale_factor();
      // Physical pixels over the scale factor give logical points: 2400 pixels at factor 2 are
      // 1200 points.
      if (f > 0.0f) size = engine::Vec2{float(w.physical_width) / f, float(w.physical_height) / f};
    } else if (touch) {
      // In touch mode an unknown window leaves flags and watch alone and draws no hint this frame.
      // Outside touch mode the step below must still run to reset the watch.
      return;
    }
  }
  TouchLayout next = *layout_res;
  follow_orientation_step(next, watch, touch, size);
  ctx.set_if_neq(std::move(next));
  // Drawn after the step, so turning to landscape removes the hint in the same frame.
  if (watch.hint_visible && gui::context_ready()) draw_hint(watch);
}

}  // namespace ui_mode
