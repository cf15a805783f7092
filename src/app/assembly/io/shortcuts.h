#pragma once
// The editor's global keyboard shortcuts: the file commands, preferences,
// select all, Escape, the one-letter tool keys and nudging the selection
// with the arrow keys (with key repeat).

#include "engine/ctx.h"
#include "engine/input.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace io {

// Nudge step and repeat timing.
inline constexpr float kNudgeStepMm = 1.0f;
inline constexpr float kFineNudgeStepMm = 0.1f;
inline constexpr float kFirstRepeatSeconds = 0.35f;
inline constexpr float kRepeatSeconds = 0.05f;

// The arrow-key repeat, kept by the shortcut system between frames.
struct NudgeRepeat {
  bool active = false;
  float elapsed = 0.0f;  // of the countdown
  float length = 0.0f;   // the countdown's length
};

// The requests the keys wrote this frame.
struct ShortcutRequests {
  bool new_design = false;
  bool save = false;
  bool save_as = false;
  bool load = false;
  bool preferences = false;
  bool operator==(const ShortcutRequests&) const = default;
};

// What the shortcuts read besides the keys.
struct ShortcutContext {
  float dt = 0.0f;               // the frame's time step in seconds
  bool text_focus = false;       // a GUI text field holds the keyboard
  bool references_tab = false;   // the layer panel shows "References"
};

// What the shortcuts change besides the requests.
struct ShortcutTargets {
  objects::ObjectList& list;
  tools::ActiveTool& tool;
  bool list_modified = false;    // set when the list was changed
  bool placement_reset = false;  // Escape: text-box placement back to idle
};

// One frame of the shortcuts (pure: keys and context in, changes out).
ShortcutRequests apply_shortcuts(const engine::ButtonInput<engine::KeyCode>& keys, const ShortcutContext& context,
                                 NudgeRepeat& repeat, ShortcutTargets& targets);

// The system: reads the keyboard, writes the request messages and the
// resources the shortcuts change.
void handle_keyboard_shortcuts(engine::Ctx& ctx);

}  // namespace io
