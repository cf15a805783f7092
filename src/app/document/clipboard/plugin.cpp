/*
 * Turns key presses into copy and paste messages and answers those messages on the document. The
 * shortcut system only writes messages, so a request written by other code takes the same path
 * through handle_clipboard_ops, which works on the clipboard, the object list and the reference
 * images. The two are chained in that order, so the keys of a frame are read before its requests
 * are answered.
 */
#include "app/document/clipboard/plugin.h"

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/document/pointer/pointer.h"
#include "model/clipboard/clipboard.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"
#include "model/tools/active_tool.h"

namespace clipboard {

using engine::KeyCode;

ShortcutRequests clipboard_shortcuts(const engine::ButtonInput<KeyCode>& keys, bool text_focus) {
  ShortcutRequests out;
  if (text_focus) return out;
  if (!keys.pressed(KeyCode::ControlLeft) && !keys.pressed(KeyCode::ControlRight)) return out;
  out.copy = keys.just_pressed(KeyCode::KeyC);
  out.paste = keys.just_pressed(KeyCode::KeyV);
  // Derived from paste, so Alt matters only together with V: Ctrl+Alt+C is a plain copy.
  out.in_place = out.paste && (keys.pressed(KeyCode::AltLeft) || keys.pressed(KeyCode::AltRight));
  return out;
}

void handle_clipboard_shortcuts(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  if (!keys) return;
  const ShortcutRequests r = clipboard_shortcuts(*keys, gui::context_ready() && gui::wants_keyboard());
  if (r.copy) ctx.write(CopyRequest{});
  if (r.paste) ctx.write(PasteRequest{r.in_place});
}

void handle_clipboard_ops(engine::Ctx& ctx) {
  auto copies = ctx.read<CopyRequest>();
  const bool copy_wanted = !copies.empty();
  // Copies count only as present or absent: three requests in one frame still make one copy.
  copies.clear();
  auto pastes = ctx.read<PasteRequest>();
  if (!copy_wanted && pastes.empty()) return;
  auto board = ctx.try_res_mut<Clipboard>();
  auto list = ctx.try_res_mut<objects::ObjectList>();
  auto refs = ctx.try_res_mut<reference::ReferenceImageList>();
  if (!board || !list || !refs) {
    // Marks the pastes as read, so they do not fire in a later frame when the resources exist.
    pastes.clear();
    return;
  }
  // Copying comes before the pastes, so a paste asked for in the same frame gets the new content.
  if (copy_wanted) {
    const tools::ActiveTool* tool = ctx.try_res<tools::ActiveTool>();
    copy(*board, list.get(), refs.get(), tool ? *tool : tools::ActiveTool::Select);
  }
  std::optional<objects::Vec2> pointer;
  if (const auto* p = ctx.try_res<pointer::CanvasPointer>(); p && p->world)
    pointer = objects::Vec2{p->world->x, p->world->y};
  // Unlike copies, each paste request is answered: two requests paste twice.
  while (const PasteRequest* request = pastes.next()) {
    if (!board.get().has_content()) continue;
    // The paste writes past change detection and the flags are set by hand below, so the reference
    // images count as changed only when the paste reports it.
    const bool refs_changed =
        paste(board.get(), list.bypass_change_detection(), refs.bypass_change_detection(), request->in_place, pointer);
    list.set_changed();
    if (refs_changed) refs.set_changed();
  }
}

void ClipboardPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Clipboard{})
      .insert_resource_if_absent(objects::ObjectList{})
      .insert_resource_if_absent(reference::ReferenceImageList{})
      .add_message<CopyRequest>()
      .add_message<PasteRequest>()
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("clipboard::handle_clipboard_shortcuts", &handle_clipboard_shortcuts),
                                 engine::system("clipboard::handle_clipboard_ops", &handle_clipboard_ops))
                       .in_set(UiSet::Menu));
}

}  // namespace clipboard
