#pragma once
// Undo and redo in the editor: the commit check that runs after every
// editing system of a frame and turns a changed document into an undo step
// when an interaction has just ended, and the system that answers the undo
// and redo requests and shortcuts. The decisions are pure functions of the
// frame's input, so they are tested without a window.

#include <cstdint>
#include <span>

#include "app/document/history/requests.h"
#include "engine/app.h"
#include "engine/input.h"

namespace history {

struct History;

// What of a frame's input the commit check looks at.
struct CommitInput {
  bool touch_ended = false;    // a touch ended or was cancelled this frame
  bool canvas_release = false; // the canvas pointer's left button went up
  bool text_field = false;     // a text field has the keyboard this frame
  const engine::ButtonInput<engine::KeyCode>* keys = nullptr;
};

// What the commit check keeps from one frame to the next.
struct CommitState {
  std::uint8_t touch_end_frames = 0;  // frames in which an ended touch still counts
  bool text_field = false;            // a text field had the keyboard last frame
};

// Whether a comparison is due this frame; updates the history's settle
// frames and the state kept between frames, and clears skip_next_commit
// (no comparison in the frame of an undo or redo). While a text field has
// the keyboard nothing is compared (its keys, Backspace and the arrows
// among them, edit the text); the frame it lets go of the keyboard is due,
// so a typed text is one step however many keys it took.
bool commit_due(History& history, CommitState& state, const CommitInput& input);

enum class Step : std::uint8_t { None, Undo, Redo };

struct StepInput {
  bool undo_request = false;
  bool redo_request = false;
  // Letters belong to a text field (or a dialog) that has the keyboard.
  bool letters_taken = false;
  const engine::ButtonInput<engine::KeyCode>* keys = nullptr;
  std::span<const engine::LogicalKey> logical_pressed;
};

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo; requests always count;
// undo wins when both are asked for.
Step wanted_step(const StepInput& input);

// Set while a window that keeps the letter shortcuts for itself is open:
// the image conversion wizard, the satin conversion dialog, the pixel-art
// editor or the meander designer. Ctrl+Z and Ctrl+Y are then that
// window's; undo and redo asked for from the menus, the command bar or a
// two-finger tap still reach the design.
struct LetterShortcutsHeld {
  bool held = false;
  bool operator==(const LetterShortcutsHeld&) const = default;
};

// Update system, before handle_undo_redo: holds the letter shortcuts while
// any of the windows whose states are given (resources with an `open`
// flag) is open. Those windows sit above this area, so the editor's
// assembly names them.
template <class State>
bool window_open(const engine::Ctx& ctx) {
  const State* s = ctx.try_res<State>();
  return s && s->open;
}
template <class... WindowState>
void hold_letter_shortcuts(engine::Ctx& ctx) {
  ctx.set_if_neq(LetterShortcutsHeld{(window_open<WindowState>(ctx) || ...)});
}

// Post-update system: commits the document when an interaction ended.
void save_history_on_interaction(engine::Ctx& ctx);
// Update system: answers the requests and the shortcuts, one step a frame.
void handle_undo_redo(engine::Ctx& ctx);

class HistoryPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace history
