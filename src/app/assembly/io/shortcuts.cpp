/*
 * Turns one frame of keyboard state into edits of the object list, a tool change and file-command
 * requests. The system handle_keyboard_shortcuts gathers the resources and hands them to
 * apply_shortcuts, which touches no engine context, then publishes the outcome as change marks and
 * messages. Within a frame the order is Escape, arrow nudging, Ctrl combinations, then tool keys,
 * and an early return cuts off the later groups. NudgeRepeat carries the countdown of a held arrow
 * from one frame to the next.
 */
#include "app/assembly/io/shortcuts.h"

#include "app/shell/gui/gui.h"
#include "app/document/io/file_commands.h"
#include "app/windows/preferences_modal/preferences_modal.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "engine/time.h"
#include "engine/timed_redraw.h"
#include "model/objects/translate.h"
#include "model/shape/placement.h"
#include "model/text_box/placement.h"
#include "model/tools/available.h"

namespace io {

namespace {

using engine::KeyCode;

bool either(const engine::ButtonInput<KeyCode>& keys, KeyCode a, KeyCode b) {
  return keys.pressed(a) || keys.pressed(b);
}

bool any_arrow_pressed(const engine::ButtonInput<KeyCode>& keys) {
  return keys.just_pressed(KeyCode::ArrowLeft) || keys.just_pressed(KeyCode::ArrowRight) ||
         keys.just_pressed(KeyCode::ArrowUp) || keys.just_pressed(KeyCode::ArrowDown);
}

// A key pressed and let go within one frame (a tap during a slow frame)
// counts as pressed in that frame.
bool down(const engine::ButtonInput<KeyCode>& keys, KeyCode k) { return keys.pressed(k) || keys.just_pressed(k); }

// Opposite keys cancel: with Right and Left both down the result is 1 - 1 = 0, which the repeat
// logic treats like no arrow at all.
int axis(const engine::ButtonInput<KeyCode>& keys, KeyCode plus, KeyCode minus) {
  return (down(keys, plus) ? 1 : 0) - (down(keys, minus) ? 1 : 0);
}

// Moves node `node` of the subpath by (dx, dy) with its handles: p0, p1 of
// the segment it starts and p2, p3 of the one it ends (for node 0 of a
// closed subpath, the last segment).
void move_node(objects::Subpath& sp, std::size_t node, float dx, float dy) {
  auto& segs = sp.segments;
  const objects::Vec2 d{dx, dy};
  // An open subpath of 3 segments has nodes 0 to 3. Node 1 moves segs[1].p0 and p1 here and
  // segs[0].p2 and p3 below; node 3 starts no segment, so just segs[2].p2 and p3 move.
  if (node < segs.size()) {
    segs[node].p0 = segs[node].p0 + d;
    segs[node].p1 = segs[node].p1 + d;
  }
  if (node > 0 && node - 1 < segs.size()) {
    segs[node - 1].p2 = segs[node - 1].p2 + d;
    segs[node - 1].p3 = segs[node - 1].p3 + d;
  } else if (node == 0 && sp.closed) {
    // In a closed subpath of 4 segments, node 0 also ends segs[3]. back() needs at least one
    // segment, which nudge checks before it calls.
    segs.back().p2 = segs.back().p2 + d;
    segs.back().p3 = segs.back().p3 + d;
  }
}

void nudge(ShortcutTargets& t, float dx, float dy) {
  objects::ObjectList& list = t.list;
  if (t.tool == tools::ActiveTool::Select) {
    for (std::size_t i : objects::selected_indices(list)) {
      objects::translate(list.objects[i], dx, dy);
      list.objects[i].stale = true;
    }
    t.list_modified = true;
  } else if (t.tool == tools::ActiveTool::Edit) {
    if (list.node_selection.empty() || list.selected.empty() || list.objects.empty()) return;
    objects::DesignObject* primary = list.primary();
    if (!primary) return;
    for (const auto& [sub, node] : list.node_selection) {
      // An entry of the node selection is skipped when the primary object has no such subpath, so
      // a bad index never reaches the vector.
      if (sub >= primary->subpaths.size() || primary->subpaths[sub].segments.empty()) continue;
      move_node(primary->subpaths[sub], static_cast<std::size_t>(node), dx, dy);
    }
    primary->stale = true;
    list.changed = true;
    t.list_modified = true;
  }
}

}  // namespace

ShortcutRequests apply_shortcuts(const engine::ButtonInput<KeyCode>& keys, const ShortcutContext& context,
                                 NudgeRepeat& repeat, ShortcutTargets& t) {
  ShortcutRequests out;
  if (context.text_focus) return out;
  const bool ctrl = either(keys, KeyCode::ControlLeft, KeyCode::ControlRight);
  const bool shift = either(keys, KeyCode::ShiftLeft, KeyCode::ShiftRight);
  const float step = shift ? kFineNudgeStepMm : kNudgeStepMm;
  objects::ObjectList& list = t.list;

  // Escape comes before the tool keys, so an available tool's key pressed in the same frame still
  // wins over the reset to Select.
  if (keys.just_pressed(KeyCode::Escape)) {
    list.pending_new_bezier = false;
    list.pending_new_satin = false;
    list.pending_new_manual = false;
    list.reset_selection_to(0);
    list.selected.clear();
    t.list_modified = true;
    t.placement_reset = true;
    t.tool = tools::ActiveTool::Select;
  }

  // Direction and repeat.
  const int dx = ctrl ? 0 : axis(keys, KeyCode::ArrowRight, KeyCode::ArrowLeft);
  // Ctrl zeroes both axes, so pressing it while an arrow is held also ends the repeat.
  const int dy = ctrl ? 0 : axis(keys, KeyCode::ArrowUp, KeyCode::ArrowDown);
  const bool zero = dx == 0 && dy == 0;
  bool move = false;
  if (any_arrow_pressed(keys)) {
    if (zero) {
      repeat.active = false;
    } else {
      move = true;
      repeat.active = true;
      repeat.elapsed = 0.0f;
      repeat.length = kFirstRepeatSeconds;
    }
  } else if (zero) {
    repeat.active = false;
  } else if (repeat.active) {
    repeat.elapsed += context.dt;
    // A held arrow moves on the press, again after 0.35 s, then about every 0.05 s. The countdown
    // restarts from zero and drops the overshoot, so one frame of 0.2 s gives one step, not four.
    if (repeat.elapsed >= repeat.length) {
      move = true;
      repeat.elapsed = 0.0f;
      repeat.length = kRepeatSeconds;
    }
  }
  if (move) nudge(t, step * static_cast<float>(dx), step * static_cast<float>(dy));

  if (ctrl) {
    if (keys.just_pressed(KeyCode::KeyN)) out.new_design = true;
    if (keys.just_pressed(KeyCode::KeyS)) (shift ? out.save_as : out.save) = true;
    if (keys.just_pressed(KeyCode::KeyO)) out.load = true;
    if (keys.just_pressed(KeyCode::Comma)) out.preferences = true;
    if (keys.just_pressed(KeyCode::KeyA)) {
      // The old selection is replaced by the visible objects in list order; hidden ones stay out.
      list.selected.clear();
      for (const auto& o : list.objects)
        if (o.visible) list.selected.push_back(o.id);
      t.list_modified = true;
    }
    // Without this return a combination would also act as a tool key: Ctrl+N would pick Edit as
    // well as ask for a new design.
    return out;
  }
  // On the References tab only the tool keys are off; Escape, nudging and the Ctrl combinations
  // have already been handled above.
  if (context.references_tab) return out;

  using T = tools::ActiveTool;
  const tools::Availability available = tools::available_tools(list);
  constexpr std::pair<KeyCode, T> kToolKeys[] = {
      {KeyCode::KeyV, T::Select}, {KeyCode::KeyH, T::Pan},         {KeyCode::KeyB, T::Pen},
      {KeyCode::KeyN, T::Edit},   {KeyCode::KeyM, T::Meta},        {KeyCode::KeyC, T::SatinColumn},
      {KeyCode::KeyR, T::Ruler},
  };
  // The tool's enum value is its index into the availability table. If V and R are pressed in one
  // frame, the later row wins and the tool becomes Ruler, provided it is available.
  for (const auto& [key, tool] : kToolKeys)
    if (keys.just_pressed(key) && available[static_cast<std::size_t>(tool)]) t.tool = tool;
  return out;
}

void handle_keyboard_shortcuts(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  if (!keys || !ctx.contains_resource<objects::ObjectList>()) return;
  ShortcutContext context;
  context.dt = ctx.res<engine::Time>().delta_secs();
  // The GUI is asked about focus only once its context exists.
  context.text_focus = gui::context_ready() && gui::wants_keyboard();
  if (const auto* tab = ctx.try_res<ui_side_panel::LayerPanelTab>())
    context.references_tab = *tab == ui_side_panel::LayerPanelTab::References;

  // The list is marked changed only when a shortcut changed it.
  auto list_mut = ctx.res_mut<objects::ObjectList>();
  objects::ObjectList& list = list_mut.bypass_change_detection();
  // A local copy that apply_shortcuts may change freely. It is written back below only when the
  // resource exists, and set_if_neq leaves an equal value alone.
  tools::ActiveTool tool = tools::ActiveTool::Select;
  if (const auto* t = ctx.try_res<tools::ActiveTool>()) tool = *t;
  ShortcutTargets targets{list, tool};
  NudgeRepeat& repeat = ctx.local<NudgeRepeat>();
  const ShortcutRequests requests = apply_shortcuts(*keys, context, repeat, targets);
  // A held arrow key repeats without further input: the sleeping loop is
  // woken when the next repeat falls due.
  if (repeat.active)
    ctx.write(engine::RequestRedrawAfter{engine::from_secs(std::max(0.0f, repeat.length - repeat.elapsed))});

  if (targets.list_modified) list_mut.set_changed();
  if (ctx.try_res<tools::ActiveTool>()) ctx.set_if_neq(tool);
  if (targets.placement_reset) {
    ctx.set_if_neq(text_box::TextBoxPlacement{});
    ctx.set_if_neq(shape::SelectedShapeKind{});
    ctx.set_if_neq(shape::ShapePlacement{});
  }
  if (requests.new_design) ctx.write(NewRequest{});
  if (requests.save) ctx.write(SaveRequest{});
  if (requests.save_as) ctx.write(SaveAsRequest{});
  if (requests.load) ctx.write(LoadRequest{});
  if (requests.preferences) ctx.write(preferences_modal::OpenPreferences{});
}

}  // namespace io
