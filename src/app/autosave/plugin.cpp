#include "app/autosave/plugin.h"

#include <imgui.h>

#include <cstdio>
#include <system_error>

#include "app/gui/gui.h"
#include "app/gui/widgets.h"
#include "app/resource/resource.h"
#include "app/gui/ui_set.h"
#include "app/io/design_files.h"
#include "engine/input.h"
#include "engine/timed_redraw.h"
#include "files/disk/disk.h"
#include "files/font/store.h"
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

void clear_recovery(engine::World& world) {
  auto* state = world.try_res<AutosaveState>();
  if (!state || !state->instance) return;
  clear_copy(state->instance->files);
}

void end_cleanly(engine::World& world) {
  if (auto state = world.try_res_mut<AutosaveState>()) state->ended = true;
  clear_recovery(world);
}

namespace {

// Writes the design as this editor's copy (taking the lock first) and marks
// the state clean. A failure is on standard error already when this returns.
base::Status write_own_copy(engine::World& world, AutosaveState& state) {
  auto bytes = io::design_to_json(world.res<objects::ObjectList>(), world.res<reference::ReferenceImageList>(),
                                   world.res<hoop::Hoops>(), world.res<font::FontStore>());
  if (!bytes) return base::error(bytes.error().message);
  if (auto fits = io::check_writable_design(bytes.value()); !fits)
    return base::error("[autosave] write failed: " + fits.error().message);
  Instance& instance = own_instance(state);
  if (!instance.lock) {
    std::error_code ec;
    std::filesystem::create_directories(instance.files.folder, ec);
    instance.lock = FileLock::try_acquire(instance.files.lock());
  }
  RecoveryMeta meta;
  if (const auto* file = world.try_res<io::CurrentFile>(); file && file->path) meta.original_path = file->path->string();
  meta.saved_at = now_seconds();
  auto written = write_copy(instance.files, bytes.value(), meta);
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
  if (state.ended || !state.dirty) return;
  if (io::design_is_empty(world)) return;
  if (clean_when_saved(world, state)) return;
  if (auto written = write_own_copy(world, state); !written) note_failure(state, written.error().message);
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

void apply_recovery_answer(engine::World& world, const RecoveryAnswer& answer) {
  if (!answer.restore && !answer.discard) return;
  auto prompt = world.res_mut<RecoveryPrompt>();
  std::optional<std::string> bytes = std::move(prompt->pending);
  prompt->pending.reset();
  std::shared_ptr<Orphan> offer = std::move(prompt->offer);
  prompt->offer.reset();
  if (answer.discard) {
    prompt->original_path.reset();
    if (offer) clear_copy(offer->files);
    prompt->resolved = true;
    return;
  }
  const std::optional<std::string> original = prompt->original_path;
  auto applied = io::apply_design_text(world, bytes ? *bytes : std::string());
  world.res_mut<RecoveryPrompt>()->resolved = true;
  if (!applied) return;
  world.res_mut<io::CurrentFile>()->path =
      original ? std::optional<std::filesystem::path>(*original) : std::nullopt;
  // The restored copy becomes this editor's own: the next write replaces it
  // and a save deletes it.
  if (offer) {
    auto state = world.res_mut<AutosaveState>();
    auto instance = std::make_shared<Instance>();
    instance->files = offer->files;
    instance->lock = std::move(offer->lock);
    state->instance = std::move(instance);
  }
}

void recovery_modal(engine::Ctx& ctx) {
  {
    auto prompt = ctx.res_mut<RecoveryPrompt>();
    if (!prompt.get().files_read) {
      remove_stale_temporaries_at_start();
      auto state = ctx.res_mut<AutosaveState>();
      read_recovery_files(prompt.get_mut(), recovery_dir(), own_instance(state.get_mut()).files.id);
    }
    if (!prompt.get().pending) return;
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
  app.add_systems(engine::Schedule::Update, engine::system("autosave::autosave_on_suspend", &autosave_on_suspend));
}

}  // namespace autosave
