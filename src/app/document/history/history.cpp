/*
 * Decides when a changed document becomes an undo step, and carries out undo and redo. In Update,
 * handle_undo_redo turns requests and keys into at most one step and restores the document; in
 * PostUpdate, save_history_on_interaction gathers the frame's input and compares the document with
 * the history only when commit_due says so. Both work on the shared History resource. commit_due
 * counts frames in it and in CommitState, so it is meant to be called once a frame.
 */
#include "app/document/history/history.h"

#include "app/shell/gui/gui.h"
#include "app/document/pointer/pointer.h"
#include "app/document/reference/plugin.h"
#include "app/shell/ui_widgets/keys.h"
#include "files/history/history.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace history {

namespace {

using engine::KeyCode;

// Lets commit_due tell a shortcut from a modifier pressed by itself: Ctrl alone must not start the
// settle frames.
bool is_modifier(KeyCode k) {
  switch (k) {
    case KeyCode::ShiftLeft:
    case KeyCode::ShiftRight:
    case KeyCode::ControlLeft:
    case KeyCode::ControlRight:
    case KeyCode::AltLeft:
    case KeyCode::AltRight:
    case KeyCode::SuperLeft:
    case KeyCode::SuperRight: return true;
    default: return false;
  }
}

bool ctrl_held(const engine::ButtonInput<KeyCode>& keys) {
  return keys.pressed(KeyCode::ControlLeft) || keys.pressed(KeyCode::ControlRight);
}

}  // namespace

// The touch count and the text field state are updated before the early returns, so they stay in
// step with the frames even when no comparison is made.
bool commit_due(History& history, CommitState& state, const CommitInput& input) {
  // Two frames count, this one and the next: the count goes 2, 1, 0, and is tested before it is
  // lowered.
  if (input.touch_ended) state.touch_end_frames = 2;
  const bool touch_recent = state.touch_end_frames != 0;
  if (state.touch_end_frames != 0) --state.touch_end_frames;
  // Needs last frame's value, so it is worked out before state.text_field is overwritten.
  const bool field_closed = state.text_field && !input.text_field;
  state.text_field = input.text_field;

  // The flag is used up by one frame. Returning before the keys are looked at also keeps the
  // Ctrl+Z press itself from starting settle frames.
  if (history.skip_next_commit) {
    history.skip_next_commit = false;
    history.settle_frames = 0;
    return false;
  }
  if (input.text_field) {
    history.settle_frames = 0;
    return false;
  }
  bool due = touch_recent || input.canvas_release || field_closed;
  if (input.keys) {
    const auto& keys = *input.keys;
    bool non_modifier = false;
    for (KeyCode k : keys.get_just_pressed())
      if (!is_modifier(k)) non_modifier = true;
    // A shortcut's effect may reach the document a frame after the key press, so this frame and
    // the next are both due. A new shortcut starts the count again at 2.
    if ((ctrl_held(keys) && non_modifier) || keys.any_just_pressed({KeyCode::Home, KeyCode::End}))
      history.settle_frames = 2;
    // These keys make only the frame of the press due; holding one down does not repeat it.
    if (keys.any_just_pressed({KeyCode::Delete, KeyCode::Backspace, KeyCode::PageUp, KeyCode::PageDown,
                               KeyCode::ArrowLeft, KeyCode::ArrowRight, KeyCode::ArrowUp, KeyCode::ArrowDown}))
      due = true;
  }
  if (history.settle_frames > 0) {
    --history.settle_frames;
    due = true;
  }
  return due;
}

// Shift decides what Ctrl+Z means, while Ctrl+Y redoes with or without it. letters_taken silences
// only the letters, so a request still gets through.
Step wanted_step(const StepInput& input) {
  bool ctrl = false, shift = false;
  if (input.keys) {
    ctrl = ctrl_held(*input.keys);
    shift = input.keys->pressed(KeyCode::ShiftLeft) || input.keys->pressed(KeyCode::ShiftRight);
  }
  const bool z = !input.letters_taken && ui_widgets::letter_key_pressed(input.logical_pressed, 'z');
  const bool y = !input.letters_taken && ui_widgets::letter_key_pressed(input.logical_pressed, 'y');
  if (input.undo_request || (ctrl && z && !shift)) return Step::Undo;
  if (input.redo_request || (ctrl && y) || (ctrl && shift && z)) return Step::Redo;
  return Step::None;
}

void save_history_on_interaction(engine::Ctx& ctx) {
  CommitState& state = ctx.local<CommitState>();
  CommitInput input;
  {
    // The first ending touch counts; later ones wait for the next frame.
    auto touches = ctx.read<engine::TouchInput>();
    while (const engine::TouchInput* t = touches.next()) {
      if (t->phase == engine::TouchPhase::Ended || t->phase == engine::TouchPhase::Canceled) {
        input.touch_ended = true;
        break;
      }
    }
  }
  if (const auto* pointer = ctx.try_res<pointer::CanvasPointer>())
    input.canvas_release = pointer->buttons.just_released(engine::MouseButton::Left);
  input.keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  input.text_field = gui::wants_keyboard();
  auto history_mut = ctx.try_res_mut<History>();
  const auto* list = ctx.try_res<objects::ObjectList>();
  const auto* refs = ctx.try_res<reference::ReferenceImageList>();
  if (!history_mut || !list || !refs) return;
  // commit_due changes the counters in History nearly every frame. Bypassing change detection
  // keeps that from marking the resource as changed; it is marked only for a new baseline or a
  // commit.
  History& history = history_mut.bypass_change_detection();
  // The first document seen becomes the starting point, so its content is not itself an undo step.
  // It must be taken before the first comparison.
  if (!history.baseline) {
    history.baseline = take_snapshot(*list, *refs, history.kept);
    history_mut.set_changed();
  }
  if (!commit_due(history, state, input)) return;
  if (commit_if_changed(history, *list, *refs)) history_mut.set_changed();
}

void handle_undo_redo(engine::Ctx& ctx) {
  StepInput input;
  {
    auto undos = ctx.read<UndoRequest>();
    input.undo_request = !undos.empty();
    // Presence is all that counts: clearing the rest makes several undo requests in one frame a
    // single step.
    undos.clear();
    auto redos = ctx.read<RedoRequest>();
    input.redo_request = !redos.empty();
    redos.clear();
  }
  input.keys = ctx.try_res<engine::ButtonInput<KeyCode>>();
  if (const auto* logical = ctx.try_res<engine::ButtonInput<engine::LogicalKey>>())
    input.logical_pressed = logical->get_just_pressed();
  // While a text field has the keyboard, or a window that keeps its own
  // history is open, Ctrl+Z and Ctrl+Y are theirs; requests still count.
  const auto* held = ctx.try_res<LetterShortcutsHeld>();
  input.letters_taken = (held && held->held) || (gui::context_ready() && gui::wants_keyboard());
  const Step step = wanted_step(input);
  if (step == Step::None) return;
  auto history = ctx.try_res_mut<History>();
  auto list = ctx.try_res_mut<objects::ObjectList>();
  auto refs = ctx.try_res_mut<reference::ReferenceImageList>();
  if (!history || !list || !refs) return;
  History& h = history.bypass_change_detection();
  objects::ObjectList& l = list.bypass_change_detection();
  reference::ReferenceImageList& r = refs.bypass_change_detection();
  const bool done = step == Step::Undo ? undo(h, l, r) : redo(h, l, r);
  // History is marked even when there was nothing to undo or redo; the document's lists are marked
  // only when a step was made, so their watchers do not react to an empty one.
  history.set_changed();
  if (done) {
    // Sprites of records that are gone leave the canvas, and the kept ones
    // carry their record's new position.
    reference::resync_sprites(ctx, r);
    list.set_changed();
    refs.set_changed();
  }
}

// The resources are inserted only if absent, so a document or history set up earlier is kept.
void HistoryPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(History{})
      .insert_resource_if_absent(LetterShortcutsHeld{})
      .insert_resource_if_absent(objects::ObjectList{})
      .insert_resource_if_absent(reference::ReferenceImageList{})
      .add_message<UndoRequest>()
      .add_message<RedoRequest>()
      .add_message<engine::TouchInput>()
      // A restore's sprite changes are in place before the reference images
      // are loaded and placed in the same frame.
      .add_systems(engine::Schedule::Update, engine::system("history::handle_undo_redo", &handle_undo_redo)
                                                 .before("reference::handle_reference_ops"))
      .add_systems(engine::Schedule::PostUpdate,
                   engine::system("history::save_history_on_interaction", &save_history_on_interaction));
}

}  // namespace history
