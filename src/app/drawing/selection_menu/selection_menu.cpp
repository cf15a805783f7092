/*
 * Carries queued selection commands over to the object list. The Update system takes the messages
 * in order, hands each to the switch, and flags the list as changed only when the switch returns
 * true, because it works on the list with change detection bypassed. The two select commands edit
 * the selection fields directly; the others forward to the combine, boolean, mirror and branching
 * code.
 */
#include "app/drawing/selection_menu/selection_menu.h"

#include "algo/boolean/ops.h"
#include "model/branching/branching.h"
#include "model/objects/combine.h"
#include "model/objects/mirror.h"
#include "model/objects/object_list.h"

namespace selection_menu {

bool perform_selection_action(objects::ObjectList& list, SelectionAction action) {
  switch (action) {
    case SelectionAction::SelectAll:
      list.selected.clear();
      for (const objects::DesignObject& o : list.objects)
        if (o.visible) list.selected.push_back(o.id);
      list.node_selection.clear();
      list.meta_selection.reset();
      break;
    case SelectionAction::DeselectAll:
      list.selected.clear();
      list.node_selection.clear();
      list.meta_selection.reset();
      // Select All leaves these three alone; a handle drag in progress, the chosen gradient stop
      // and the manual points are let go only here.
      list.shape_handle_drag.reset();
      list.selected_gradient_stop.reset();
      list.selected_manual_points.clear();
      break;
    case SelectionAction::Combine: objects::combine_selected(list); break;
    case SelectionAction::BreakApart: (void)objects::break_apart_selected(list); break;
    case SelectionAction::Union: (void)boolean::union_selected(list); break;
    case SelectionAction::Difference: (void)boolean::difference_selected(list); break;
    case SelectionAction::Intersect: (void)boolean::intersect_selected(list); break;
    case SelectionAction::MirrorHorizontal: objects::mirror_selected(list, true, false); break;
    case SelectionAction::MirrorVertical: objects::mirror_selected(list, false, true); break;
    case SelectionAction::Branch: {
      // The menus offer Branch only when it is allowed; a message that
      // arrives anyway must not make a group of fewer than two objects or of
      // several threads.
      if (branching::branch_blocker(list)) break;
      // A copy, because branch_selected also gets the list itself, and a reference into
      // list.selected would follow any change made to it there.
      const std::vector<std::uint32_t> ids = list.selected;
      branching::branch_selected(list, ids);
      break;
    }
    case SelectionAction::Unbranch: {
      const auto group = branching::find_selected_branch_group(list);
      if (!group) return false;
      branching::unbranch_group(list, *group);
      break;
    }
  }
  return true;
}

void handle_selection_action(engine::Ctx& ctx) {
  auto reader = ctx.read<SelectionAction>();
  if (reader.empty()) return;
  auto list = ctx.try_res_mut<objects::ObjectList>();
  if (!list) {
    // Without a list the messages are discarded, so they are not carried out late once a list
    // exists.
    reader.clear();
    return;
  }
  // Each message is judged on its own: an Unbranch that finds no group followed by a Union flags
  // the list once, for the Union.
  while (const SelectionAction* action = reader.next())
    if (perform_selection_action(list.bypass_change_detection(), *action)) list.set_changed();
}

void SelectionMenuPlugin::build(engine::App& app) {
  app.add_message<SelectionAction>();
  app.add_systems(engine::Schedule::Update,
                  engine::system("selection_menu::handle_selection_action", &handle_selection_action));
}

}  // namespace selection_menu
