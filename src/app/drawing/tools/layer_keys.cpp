/*
 * Turns Page Up, Page Down, Home, End and Ctrl+B into edits of the object list. The two handlers
 * fetch the resources, give way when the GUI wants the keyboard, and run the matching apply
 * function on the list with change detection bypassed. A true result then marks the list as
 * changed, so frames without a key press do not count as edits.
 */
#include "app/drawing/tools/layer_keys.h"

#include <algorithm>

#include "app/shell/gui/gui.h"
#include "model/branching/branching.h"
#include "model/color_groups/color_groups.h"
#include "model/objects/object_list.h"

namespace tools {

namespace {

using engine::KeyCode;

// The object the keys move: the primary object, else the first object of
// the selected text box.
std::optional<std::size_t> target_index(const objects::ObjectList& list) {
  // A selected id that index_of does not find falls through to the text box instead of ending the
  // search.
  if (!list.selected.empty())
    if (auto i = list.index_of(list.selected.front())) return i;
  // Without this test an unset editing_text_box could match objects that belong to no text box.
  if (list.editing_text_box)
    for (std::size_t i = 0; i < list.objects.size(); ++i)
      if (list.objects[i].text_box_id == list.editing_text_box) return i;
  return std::nullopt;
}

// Takes object i's text-box block out and puts it at the front or the back.
void move_block_to_end(objects::ObjectList& list, std::size_t i, bool front) {
  const std::vector<std::size_t> block = objects::text_box_members(list.objects, i);
  // With objects A B C D and block {1, 2}, moved is B C and rest is A D: the front gives B C A D,
  // the back A D B C. Both parts keep their inner order.
  std::vector<objects::DesignObject> moved, rest;
  for (std::size_t k = 0; k < list.objects.size(); ++k) {
    if (std::find(block.begin(), block.end(), k) != block.end())
      moved.push_back(std::move(list.objects[k]));
    else
      rest.push_back(std::move(list.objects[k]));
  }
  list.objects.clear();
  auto& first = front ? moved : rest;
  auto& second = front ? rest : moved;
  for (auto& o : first) list.objects.push_back(std::move(o));
  for (auto& o : second) list.objects.push_back(std::move(o));
  list.changed = true;
}

}  // namespace

bool apply_layer_keys(objects::ObjectList& list, const engine::ButtonInput<KeyCode>& keys,
                      ui_side_panel::LayerPanelTab tab) {
  using Tab = ui_side_panel::LayerPanelTab;
  if (tab == Tab::References) return false;
  // The position in this array also picks the entry of kDirections below, so both must keep the
  // same order. When two of the keys go down in one frame, the earlier entry wins.
  constexpr KeyCode kOrder[] = {KeyCode::PageUp, KeyCode::PageDown, KeyCode::Home, KeyCode::End};
  const auto* pressed = std::find_if(std::begin(kOrder), std::end(kOrder), [&](KeyCode k) { return keys.just_pressed(k); });
  if (pressed == std::end(kOrder)) return false;
  const auto target = target_index(list);
  if (!target) return false;
  if (tab == Tab::Colours) {
    using D = color_groups::MoveDirection;
    constexpr D kDirections[] = {D::Earlier, D::Later, D::ToFront, D::ToBack};
    const D direction = kDirections[pressed - std::begin(kOrder)];
    if (auto ids = color_groups::move_color_group(list, list.objects[*target].id, direction)) {
      list.selected = std::move(*ids);
      list.node_selection.clear();
      list.changed = true;
    }
    return true;
  }
  switch (*pressed) {
    case KeyCode::PageUp: list.move_layer_earlier(*target); break;
    case KeyCode::PageDown: list.move_layer_later(*target); break;
    case KeyCode::Home: move_block_to_end(list, *target, true); break;
    default: move_block_to_end(list, *target, false); break;
  }
  return true;
}

bool apply_branch_key(objects::ObjectList& list, const engine::ButtonInput<KeyCode>& keys) {
  const bool ctrl = keys.pressed(KeyCode::ControlLeft) || keys.pressed(KeyCode::ControlRight);
  if (!ctrl || !keys.just_pressed(KeyCode::KeyB)) return false;
  // Looking for a group comes first, so a selection that already has one is dissolved and never
  // branched again by the same press.
  if (const auto group = branching::find_selected_branch_group(list)) {
    branching::unbranch_group(list, *group);
    return true;
  }
  if (list.selected.size() < 2 || branching::branch_blocker(list)) return false;
  // The ids are copied so that the argument does not alias the list being edited.
  const std::vector<std::uint32_t> ids = list.selected;
  branching::branch_selected(list, ids);
  return true;
}

void handle_layer_reorder(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  auto list = ctx.try_res_mut<objects::ObjectList>();
  if (!keys || !list) return;
  if (gui::context_ready() && gui::wants_keyboard()) return;
  const auto* tab = ctx.try_res<ui_side_panel::LayerPanelTab>();
  if (apply_layer_keys(list.bypass_change_detection(), *keys, tab ? *tab : ui_side_panel::LayerPanelTab::Stitches))
    list.set_changed();
}

void handle_branch_shortcut(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  auto list = ctx.try_res_mut<objects::ObjectList>();
  if (!keys || !list) return;
  if (gui::context_ready() && gui::wants_keyboard()) return;
  if (apply_branch_key(list.bypass_change_detection(), *keys)) list.set_changed();
}

}  // namespace tools
