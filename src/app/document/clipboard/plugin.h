#pragma once
// Copy and paste in the editor: the request messages, the Ctrl+C, Ctrl+V
// and Ctrl+Alt+V shortcuts and the system that answers the requests with
// the clipboard's copy and paste.

#include "engine/app.h"
#include "engine/input.h"

namespace clipboard {

struct CopyRequest {};
struct PasteRequest {
  bool in_place = false;
};

// What the shortcuts ask for this frame (nothing while a text field has the
// keyboard): Ctrl+C a copy, Ctrl+V a paste, with Alt a paste in place.
struct ShortcutRequests {
  bool copy = false;
  bool paste = false;
  bool in_place = false;
};
ShortcutRequests clipboard_shortcuts(const engine::ButtonInput<engine::KeyCode>& keys, bool text_focus);

void handle_clipboard_shortcuts(engine::Ctx& ctx);
void handle_clipboard_ops(engine::Ctx& ctx);

class ClipboardPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace clipboard
