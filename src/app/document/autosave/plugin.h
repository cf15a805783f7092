#pragma once
// Autosave and crash recovery: while the design has unsaved changes, a
// recovery copy (byte for byte what a save writes) is kept every 30 s of
// real time (a sleeping editor wakes for it) and at once when the
// application is suspended; at the next
// start a copy left by an editor that is no longer running is offered back
// in the dialog "Recover unsaved work?".

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/gui/areas.h"
#include "app/document/io/design_files.h"
#include "base/result.h"
#include "engine/app.h"
#include "engine/time.h"
#include "files/autosave/recovery.h"

namespace autosave {

// The recovery folder inside the per-user data folder.
std::filesystem::path recovery_dir();

// Removes temporaries of atomic writes that ended processes left in the
// per-user folder and its folders (preferences, presets, recovery, ...).
void remove_stale_temporaries_at_start();

// This editor's own recovery copy, with the lock that marks it as owned by a
// running editor (taken before the first write).
struct Instance {
  RecoveryFiles files;
  std::unique_ptr<FileLock> lock;
  ~Instance();
};

// A recovery write of a heavy design under way on the task pool.
struct RecoveryJob {
  std::atomic<bool> done{false};
  base::Status result;
};

struct AutosaveState {
  engine::Timer timer = engine::Timer::from_seconds(30.0, engine::TimerMode::Repeating);
  // A design resource changed since the last recovery write.
  bool dirty = false;
  // Real time of the last change not yet looked at once the changes
  // stopped (see kSettleDelay).
  std::optional<engine::Duration> changed_at;
  std::shared_ptr<Instance> instance;
  // The last write's failure (none after a success); shown once.
  std::optional<std::string> last_error;
  // The editor is ending cleanly: its copy is gone and none is written.
  bool ended = false;
  // The write under way on the pool, if any; the next is not started before
  // it ended.
  std::shared_ptr<RecoveryJob> job;
};

struct RecoveryPrompt {
  std::optional<std::string> pending;  // the copy on offer
  std::optional<std::string> original_path;
  std::int64_t saved_at = 0;
  bool files_read = false;
  bool resolved = false;
  // The offered copy's files and lock; Restore adopts them as this editor's.
  std::shared_ptr<Orphan> offer;
  // A large copy being prepared on the task pool after Restore: the dialog
  // shows its progress, and the frame that finds it done installs it.
  std::shared_ptr<io::LoadJob> restoring;
};

// What the dialog's buttons asked for this frame.
struct RecoveryAnswer {
  bool restore = false;
  bool discard = false;
};

// Writes the recovery copy when the question of this run is settled, the
// design changed since the last copy and is not empty. A design equal to the
// last saved or opened one needs no copy: its copy is deleted instead.
void write_recovery(engine::World& world);
// Deletes this editor's recovery copy (its design and meta files).
void clear_recovery(engine::World& world);
// A clean end of the editor, whatever the user answered: this editor's copy
// is deleted and none is written from now on.
void end_cleanly(engine::World& world);
// Writes this editor's copy at once, whatever the timer, the change flag or
// the recovery question say (the editor is being ended and nothing may be
// lost); an empty design needs none. Failures are returned, not shown.
base::Status write_recovery_now(engine::World& world);

// The first-run read of the recovery folder (`folder`): the newest copy of
// an ended editor goes on offer, else the question is settled.
void read_recovery_files(RecoveryPrompt& prompt, const std::filesystem::path& folder, std::string_view own_id);
// Applies the answer: Restore installs the copy (and adopts it as this
// editor's copy), Discard deletes it; either settles the question. A copy
// larger than io::kLoadOnPoolAbove is prepared on the task pool first, when
// there is one (`restoring`); finish_restore installs it once done.
void apply_recovery_answer(engine::World& world, const RecoveryAnswer& answer);

// Installs the copy the pool prepared once it is done; true when it was
// (or there was none to wait for).
bool finish_restore(engine::World& world);

// Where the dialog's button was drawn last frame (tests click there).
std::optional<gui::Rect> recovery_button_rect(std::string_view label);

// Takes the outcome of a recovery write that ended on the pool.
void finish_recovery_job(engine::Ctx& ctx);

// How long the design's changes must have stopped before the autosave
// looks whether they left anything to keep.
inline constexpr engine::Duration kSettleDelay = std::chrono::seconds(1);

// How long until the autosave wants a frame, when there is work to keep
// (the design changed since the last copy and the recovery question is
// settled): the timer's next write, or sooner the look at changes that
// stopped (real time `now`).
std::optional<engine::Duration> autosave_wake(const AutosaveState& state, const RecoveryPrompt* prompt,
                                              engine::Duration now);

void track_dirty(engine::Ctx& ctx);
void autosave_tick(engine::Ctx& ctx);
void autosave_on_suspend(engine::Ctx& ctx);
void recovery_modal(engine::Ctx& ctx);

class AutosavePlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace autosave
