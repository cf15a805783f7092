#include "app/document/autosave/plugin.h"

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "app/shell/gui/ui_set.h"
#include "app/document/io/design_files.h"
#include "engine/input.h"
#include "engine/tasks.h"
#include "engine/timed_redraw.h"
#include "files/disk/disk.h"
#include "files/font/store.h"
#include "files/io/codec.h"
#include "files/io/design.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace autosave {

Instance::~Instance() {
  // A lock file without a copy beside it is of no use to anyone.
  std::error_code ec;
  if (lock && !std::filesystem::exists(files.design(), ec)) {
    const auto path = lock->path();
    lock.reset();
    std::filesystem::remove(path, ec);
  }
}

std::filesystem::path recovery_dir() { return recovery_dir_from(resource::app_data_dir()); }

void remove_stale_temporaries_at_start() {
  const std::filesystem::path root = resource::app_data_dir();
  disk::remove_stale_temporaries(root);
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  for (std::size_t n = 0; !ec && it != std::filesystem::directory_iterator() && n < 256; it.increment(ec), ++n)
    if (it->is_directory(ec) && !it->is_symlink(ec)) disk::remove_stale_temporaries(it->path());
}

namespace {

constexpr const char* kModalId = "autosave.recovery_modal";

// Records a failed write. The first failure of a kind is shown; while it
// persists it is only written to standard error at each attempt.
void note_failure(AutosaveState& state, const std::string& message) {
  const bool first = state.last_error != message;
  state.last_error = message;
  if (first) io::show_message_box("Autosave failed", message);
}

// This editor's instance, made (with its lock) on first use.
Instance& own_instance(AutosaveState& state) {
  if (!state.instance) {
    state.instance = std::make_shared<Instance>();
    state.instance->files = {recovery_dir(), new_instance_id()};
  }
  return *state.instance;
}

}  // namespace

namespace {

// Waits for a recovery write still under way on the pool, so that nothing
// it does lands after what comes next (a newer copy, or its deletion).
void wait_for_job(AutosaveState& state) {
  if (!state.job) return;
  while (!state.job->done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

void clear_recovery(engine::World& world) {
  auto* state = world.try_res<AutosaveState>();
  if (!state || !state->instance) return;
  wait_for_job(world.res_mut<AutosaveState>().bypass_change_detection());
  clear_copy(state->instance->files);
}

void end_cleanly(engine::World& world) {
  if (auto state = world.try_res_mut<AutosaveState>()) state->ended = true;
  clear_recovery(world);
}

namespace {

// Writes a snapshot as the copy, or deletes the copy when the snapshot is
// the design as last saved or opened (`saved`): what the editor's frame asks
// of a recovery write, done wherever it runs.
base::Status write_snapshot_copy(const io::SaveFile& file, std::optional<std::uint64_t> saved,
                                 const RecoveryFiles& files, const RecoveryMeta& meta) {
  auto bytes = io::write_save_file(file);
  if (!bytes) return base::error("Serialize failed: " + bytes.error().message);
  if (saved && io::save_file_fingerprint(file, bytes.value()) == saved) {
    clear_copy(files);
    return {};
  }
  if (auto fits = io::check_writable_design(bytes.value()); !fits)
    return base::error("[autosave] write failed: " + fits.error().message);
  return write_copy(files, bytes.value(), meta);
}

// This editor's copy files, with the lock taken before the first write.
const RecoveryFiles& locked_files(AutosaveState& state) {
  Instance& instance = own_instance(state);
  if (!instance.lock) {
    std::error_code ec;
    std::filesystem::create_directories(instance.files.folder, ec);
    instance.lock = FileLock::try_acquire(instance.files.lock());
  }
  return instance.files;
}

RecoveryMeta copy_meta(const engine::World& world) {
  RecoveryMeta meta;
  if (const auto* file = world.try_res<io::CurrentFile>(); file && file->path) meta.original_path = file->path->string();
  meta.saved_at = now_seconds();
  return meta;
}

// Writes the design as this editor's copy (taking the lock first) and marks
// the state clean. A failure is on standard error already when this returns.
base::Status write_own_copy(engine::World& world, AutosaveState& state) {
  wait_for_job(state);
  auto bytes = io::design_to_json(world.res<objects::ObjectList>(), world.res<reference::ReferenceImageList>(),
                                   world.res<hoop::Hoops>(), world.res<font::FontStore>());
  if (!bytes) return base::error(bytes.error().message);
  if (auto fits = io::check_writable_design(bytes.value()); !fits)
    return base::error("[autosave] write failed: " + fits.error().message);
  auto written = write_copy(locked_files(state), bytes.value(), copy_meta(world));
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return written;
  }
  state.last_error.reset();
  state.dirty = false;
  return {};
}

}  // namespace

namespace {

// A design equal to the one last saved or opened needs no copy: its copy is
// deleted and the state is clean. Returns whether that was so.
bool clean_when_saved(engine::World& world, AutosaveState& state) {
  const auto* saved = world.try_res<io::DesignDirty>();
  if (!saved || !saved->fingerprint || io::current_fingerprint(world) != saved->fingerprint) return false;
  if (state.instance) clear_copy(state.instance->files);
  state.dirty = false;
  return true;
}

}  // namespace

void write_recovery(engine::World& world) {
  const auto* prompt = world.try_res<RecoveryPrompt>();
  auto state_mut = world.try_res_mut<AutosaveState>();
  if (!prompt || !state_mut || !prompt->resolved) return;
  AutosaveState& state = state_mut.get_mut();
  if (state.ended || !state.dirty || state.job) return;
  if (io::design_is_empty(world)) return;
  std::optional<std::uint64_t> saved;
  if (const auto* dirty = world.try_res<io::DesignDirty>()) saved = dirty->fingerprint;
  // The design as it is now. A heavy one is written on the pool.
  auto snapshot = std::make_shared<const io::SaveSnapshot>(io::take_save_snapshot(world));
  if (snapshot->weight > io::kSaveOnPoolAbove && world.contains_resource<engine::ComputePool>()) {
    auto job = std::make_shared<RecoveryJob>();
    state.job = job;
    state.dirty = false;
    io::launch_on_pool(world, [job, snapshot, saved, files = locked_files(state), meta = copy_meta(world)] {
      try {
        job->result = write_snapshot_copy(io::save_file_of(*snapshot), saved, files, meta);
      } catch (const std::exception& e) {
        job->result = base::error(std::string("[autosave] write failed: ") + e.what());
      }
      job->done.store(true, std::memory_order_release);
    });
    return;
  }
  // Equal to the design as last saved or opened: nothing to recover.
  if (saved && io::save_file_fingerprint(io::save_file_of(*snapshot)) == saved) {
    if (state.instance) clear_copy(state.instance->files);
    state.dirty = false;
    return;
  }
  if (auto written = write_own_copy(world, state); !written) note_failure(state, written.error().message);
}

void finish_recovery_job(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<AutosaveState>();
  if (!state || !state->job || !state->job->done.load(std::memory_order_acquire)) return;
  auto mut = ctx.res_mut<AutosaveState>();
  const std::shared_ptr<RecoveryJob> job = std::move(mut->job);
  mut->job.reset();
  if (job->result) {
    mut->last_error.reset();
    return;
  }
  std::fprintf(stderr, "%s\n", job->result.error().message.c_str());
  // Not written: the next tick tries again.
  mut->dirty = true;
  note_failure(mut.get_mut(), job->result.error().message);
}

base::Status write_recovery_now(engine::World& world) {
  world.insert_resource_if_absent(AutosaveState{});
  if (io::design_is_empty(world)) return {};
  return write_own_copy(world, world.res_mut<AutosaveState>().get_mut());
}

void track_dirty(engine::Ctx& ctx) {
  if (ctx.is_changed<objects::ObjectList>() || ctx.is_changed<reference::ReferenceImageList>() ||
      ctx.is_changed<hoop::Hoops>()) {
    auto state = ctx.res_mut<AutosaveState>();
    state->dirty = true;
    const auto* real = ctx.try_res<engine::RealTime>();
    state->changed_at = real ? real->elapsed : engine::Duration::zero();
  }
}

void autosave_tick(engine::Ctx& ctx) {
  // Real time, not the capped frame time: an editor that slept through the
  // period writes at its next frame.
  const auto* time = ctx.try_res<engine::RealTime>();
  if (!time) return;
  auto state = ctx.res_mut<AutosaveState>();
  state->timer.tick(time->delta);
  if (state.get().timer.just_finished()) write_recovery(ctx.world());
  // Changes that only brought the design back to its saved state (or made
  // it empty), or that the design's own upkeep made (stitches filled in
  // after opening), are settled once the changes have stopped for a
  // moment, so that an editor at rest is not woken for nothing.
  // An empty design has nothing to keep.
  const auto* prompt = ctx.try_res<RecoveryPrompt>();
  if (state.get().dirty && io::design_is_empty(ctx.world())) {
    state->dirty = false;
    state->changed_at.reset();
  }
  if (state.get().dirty && state.get().changed_at && prompt && prompt->resolved &&
      time->elapsed - *state.get().changed_at >= kSettleDelay) {
    AutosaveState& s = state.get_mut();
    s.changed_at.reset();
    clean_when_saved(ctx.world(), s);
  }
  // A sleeping editor with work to keep wakes when the write falls due.
  if (const auto wake = autosave_wake(state.get(), prompt, time->elapsed)) ctx.write(engine::RequestRedrawAfter{*wake});
}

std::optional<engine::Duration> autosave_wake(const AutosaveState& state, const RecoveryPrompt* prompt,
                                              engine::Duration now) {
  if (state.ended || !state.dirty || !prompt || !prompt->resolved) return std::nullopt;
  engine::Duration wake = state.timer.remaining();
  if (state.changed_at) {
    const engine::Duration since = now > *state.changed_at ? now - *state.changed_at : engine::Duration::zero();
    wake = std::min(wake, since >= kSettleDelay ? engine::Duration::zero() : kSettleDelay - since);
  }
  return wake;
}

void autosave_on_suspend(engine::Ctx& ctx) {
  auto reader = ctx.read<engine::AppLifecycle>();
  while (const engine::AppLifecycle* event = reader.next()) {
    if (*event != engine::AppLifecycle::WillSuspend && *event != engine::AppLifecycle::Suspended) continue;
    write_recovery(ctx.world());
    ctx.res_mut<AutosaveState>()->timer.reset();
    break;
  }
}

void read_recovery_files(RecoveryPrompt& prompt, const std::filesystem::path& folder, std::string_view own_id) {
  prompt.files_read = true;
  auto orphan = find_orphan(folder, own_id);
  if (!orphan) {
    prompt.resolved = true;
    return;
  }
  prompt.pending = std::move(orphan->bytes);
  prompt.original_path = orphan->meta ? orphan->meta->original_path : std::nullopt;
  prompt.saved_at = orphan->meta ? orphan->meta->saved_at : 0;
  prompt.offer = std::make_shared<Orphan>(std::move(*orphan));
}

namespace {

// After an accepted restore: the copy's original file is the current one,
// and the copy becomes this editor's own: the next write replaces it and a
// save deletes it.
void adopt_restored(engine::World& world, const std::optional<std::string>& original,
                    const std::shared_ptr<Orphan>& offer) {
  world.res_mut<io::CurrentFile>()->path =
      original ? std::optional<std::filesystem::path>(*original) : std::nullopt;
  if (offer) {
    auto state = world.res_mut<AutosaveState>();
    auto instance = std::make_shared<Instance>();
    instance->files = offer->files;
    instance->lock = std::move(offer->lock);
    state->instance = std::move(instance);
  }
}

}  // namespace

void apply_recovery_answer(engine::World& world, const RecoveryAnswer& answer) {
  if (!answer.restore && !answer.discard) return;
  auto prompt = world.res_mut<RecoveryPrompt>();
  std::optional<std::string> bytes = std::move(prompt->pending);
  prompt->pending.reset();
  if (answer.discard) {
    std::shared_ptr<Orphan> offer = std::move(prompt->offer);
    prompt->offer.reset();
    prompt->original_path.reset();
    if (offer) clear_copy(offer->files);
    prompt->resolved = true;
    return;
  }
  if (bytes && bytes->size() > io::kLoadOnPoolAbove && world.contains_resource<engine::ComputePool>()) {
    // The question stays open (and the dialog shows the progress) until the
    // prepared copy is installed.
    auto job = std::make_shared<io::LoadJob>();
    prompt->restoring = job;
    io::launch_on_pool(world, [job, text = std::move(*bytes), folders = io::library_font_folders()] {
      try {
        auto prepared = io::prepare_design(text);
        if (prepared)
          job->opened = io::open_prepared(std::move(prepared.value()), folders);
        else
          job->opened = prepared.error();
      } catch (const std::exception& e) {
        job->read_failure = e.what();
      }
      job->progress.store(1.0f, std::memory_order_relaxed);
      job->done.store(true, std::memory_order_release);
    });
    return;
  }
  std::shared_ptr<Orphan> offer = std::move(prompt->offer);
  prompt->offer.reset();
  const std::optional<std::string> original = prompt->original_path;
  auto applied = io::apply_design_text(world, bytes ? *bytes : std::string());
  world.res_mut<RecoveryPrompt>()->resolved = true;
  if (!applied) return;
  adopt_restored(world, original, offer);
}

bool finish_restore(engine::World& world) {
  auto prompt = world.res_mut<RecoveryPrompt>();
  const std::shared_ptr<io::LoadJob> job = prompt->restoring;
  if (!job) return true;
  if (!job->done.load(std::memory_order_acquire)) return false;
  prompt->restoring.reset();
  std::shared_ptr<Orphan> offer = std::move(prompt->offer);
  prompt->offer.reset();
  const std::optional<std::string> original = prompt->original_path;
  prompt->resolved = true;
  auto opened = job->read_failure ? base::Result<io::OpenedDesign, io::LoadError>(io::LoadError{
                                        io::LoadError::Kind::Parse, *job->read_failure, *job->read_failure})
                                  : std::move(job->opened);
  if (!io::install_opened_design(world, std::move(opened))) return true;
  adopt_restored(world, original, offer);
  return true;
}

void recovery_modal(engine::Ctx& ctx) {
  {
    auto prompt = ctx.res_mut<RecoveryPrompt>();
    if (!prompt.get().files_read) {
      remove_stale_temporaries_at_start();
      auto state = ctx.res_mut<AutosaveState>();
      read_recovery_files(prompt.get_mut(), recovery_dir(), own_instance(state.get_mut()).files.id);
    }
    if (prompt.get().restoring) {
      if (finish_restore(ctx.world())) return;
    } else if (!prompt.get().pending) {
      return;
    }
  }
  if (!gui::context_ready()) return;
  // The normal window is drawn once before the dialog: a window that first
  // appears later in the frame than the dialog would lie over it.
  bool& window_drawn = ctx.local<bool>();
  if (!window_drawn) {
    window_drawn = true;
    gui::request_repaint();
    return;
  }
  const RecoveryPrompt& prompt = ctx.res<RecoveryPrompt>();
  const std::string label =
      "Tolvane found work from a previous session that wasn't saved" + from_text(prompt.original_path) + ".";
  const std::string when = last_autosaved_line(now_seconds(), prompt.saved_at);

  // The house modal, like every other dialog: drawn over the normal window
  // (menu bar, toolbar and panels stay in place, dimmed) and ended only by
  // its two buttons.
  constexpr float kWidth = 340.0f;
  gui::ModalOptions options;
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = kWidth;
  gui::begin_modal(kModalId, options, nullptr);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWidth);
  gui::text(gui::TextStyle::Heading, "Recover unsaved work?");
  gui::space(6.0f);
  ImGui::TextWrapped("%s", label.c_str());
  ImGui::TextWrapped("%s", when.c_str());
  ImGui::PopTextWrapPos();
  gui::space(12.0f);
  RecoveryAnswer answer;
  if (const auto& job = prompt.restoring) {
    // Restoring a large copy: its progress in place of the buttons.
    ImGui::ProgressBar(job->progress.load(std::memory_order_relaxed), {kWidth, 0.0f}, "Restoring\u2026");
    gui::end_modal();
    return;
  }
  answer.restore = gui::button("Restore");
  gui::record_item(kModalId, "Restore");
  ImGui::SameLine();
  answer.discard = gui::button("Discard");
  gui::record_item(kModalId, "Discard");
  gui::end_modal();
  apply_recovery_answer(ctx.world(), answer);
}

std::optional<gui::Rect> recovery_button_rect(std::string_view label) { return gui::item_rect(kModalId, label); }

void AutosavePlugin::build(engine::App& app) {
  app.insert_resource_if_absent(AutosaveState{});
  app.insert_resource_if_absent(RecoveryPrompt{});
  app.add_message<engine::AppLifecycle>();
  app.add_systems(engine::Schedule::Update, engine::system("autosave::recovery_modal", &recovery_modal)
                                                .in_set(UiSet::Menu));
  app.add_message<engine::RequestRedrawAfter>();
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("autosave::track_dirty", &track_dirty),
                                engine::system("autosave::autosave_tick", &autosave_tick)));
  app.add_systems(engine::Schedule::Update,
                  engine::system("autosave::finish_recovery_job", &finish_recovery_job).on_main_thread());
  app.add_systems(engine::Schedule::Update, engine::system("autosave::autosave_on_suspend", &autosave_on_suspend));
}

}  // namespace autosave
