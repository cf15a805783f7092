#pragma once
// Keyboard moves through the layer order and the branch toggle: Page Up,
// Page Down, Home and End move the primary object with its text-box block
// (on the colour-groups tab, its colour group); Ctrl+B branches the
// selection or dissolves the primary object's branch group. Neither acts
// while a text field has the keyboard.

#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "engine/app.h"
#include "engine/input.h"

namespace objects {
struct ObjectList;
}

namespace tools {

// Applies the layer keys pressed this frame; returns whether the list
// counts as changed. On the references tab the keys belong to the reference
// images, so the objects stay where they are.
bool apply_layer_keys(objects::ObjectList& list, const engine::ButtonInput<engine::KeyCode>& keys,
                      ui_side_panel::LayerPanelTab tab);

// Applies Ctrl+B; returns whether the list counts as changed.
bool apply_branch_key(objects::ObjectList& list, const engine::ButtonInput<engine::KeyCode>& keys);

void handle_layer_reorder(engine::Ctx& ctx);
void handle_branch_shortcut(engine::Ctx& ctx);

}  // namespace tools
