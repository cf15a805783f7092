/*
 * Polls the keyboard in the Update schedule and passes the object list to union_selected when the
 * shortcut is complete. The key test works only on the values given to it, so the system gathers
 * keys, tool and keyboard focus first.
 */
#include "app/drawing/boolean/plugin.h"

#include "algo/boolean/ops.h"
#include "app/shell/gui/gui.h"
#include "model/objects/object_list.h"

namespace boolean {

bool union_shortcut_pressed(const engine::ButtonInput<engine::KeyCode>& keys, tools::ActiveTool tool,
                            bool gui_has_keyboard) {
  using engine::KeyCode;
  if (gui_has_keyboard || tool != tools::ActiveTool::Select) return false;
  // Only Equal needs a fresh press: the modifiers may be held from earlier, and keeping all three
  // down does not unite again.
  return keys.any_pressed({KeyCode::ControlLeft, KeyCode::ControlRight}) &&
         keys.any_pressed({KeyCode::ShiftLeft, KeyCode::ShiftRight}) && keys.just_pressed(KeyCode::Equal);
}

void handle_union_shortcut(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  if (!keys || !tool) return;
  // Without a GUI context the keyboard counts as free, and wants_keyboard is not asked.
  const bool focused = gui::context_ready() && gui::wants_keyboard();
  if (!union_shortcut_pressed(*keys, *tool, focused)) return;
  auto list = ctx.try_res_mut<objects::ObjectList>();
  if (!list) return;
  (void)union_selected(*list);  // marks the design changed whatever the outcome
}

void BooleanPlugin::build(engine::App& app) {
  app.add_systems(engine::Schedule::Update, engine::system("boolean::handle_union_shortcut", &handle_union_shortcut));
}

}  // namespace boolean
