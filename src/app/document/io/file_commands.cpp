#include "app/document/io/file_commands.h"

#include <imgui.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <utility>

#include "app/document/autosave/plugin.h"
#include "app/shell/file_dialog/chooser.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/document/incoming/incoming.h"
#include "app/document/io/design_files.h"
#include "app/document/io/export.h"
#include "app/shell/recent/recent.h"
#include "app/shell/resource/resource.h"
#include "app/document/stitches/plugin.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/tasks.h"
#include "engine/window.h"
#include "files/history/history.h"
#include "files/io/json.h"
#include "files/io/design.h"
#include "files/io/import_design.h"
#include "files/recent/recent_file.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"
#include "model/tools/active_tool.h"

namespace io {

namespace {

namespace fs = std::filesystem;

constexpr const char* kQuitModalId = "io.quit_modal";
constexpr const char* kConfirmModalId = "io.confirm_replace_modal";
constexpr const char* kSaveWaitId = "io.save_wait";
constexpr const char* kOpenRowId = "io.open_row";
constexpr float kDialogWidth = 300.0f;

std::shared_ptr<file_dialog::NativeDialogs> native_dialogs(const engine::World& world) {
  if (const auto* d = world.try_res<file_dialog::Dialogs>(); d && d->native) return d->native;
  return file_dialog::desktop_dialogs();
}

file_dialog::Filter design_filter() { return {kDesignFilterName, {kDesignExtension}}; }

// The path as UTF-8 text, what cannot be converted replaced by U+FFFD.
std::string path_text(const fs::path& p) { return utf8_lossy(p.string()); }

void release_keys(engine::World& world) {
  if (auto keys = world.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys->release_all();
  if (auto keys = world.try_res_mut<engine::ButtonInput<engine::LogicalKey>>()) keys->release_all();
}

bool escape_pressed(const engine::World& world) {
  const auto* keys = world.try_res<engine::ButtonInput<engine::KeyCode>>();
  return keys && keys->just_pressed(engine::KeyCode::Escape);
}

// Draws the three-button dialog shared by the quit dialog and the replace
// confirmation: heading, label, 12 points, "Save", "Don't save", "Cancel".
// Backdrop clicks and Escape count as Cancel.
DialogAnswer three_button_dialog(const char* modal_id, const engine::World& world, const std::string& heading,
                                 const std::string& text) {
  gui::ModalOptions options;
  options.min_width = kDialogWidth;
  options.escape = escape_pressed(world);
  bool should_close = false;
  DialogAnswer answer;
  gui::begin_modal(modal_id, options, &should_close);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kDialogWidth);
  gui::text(gui::TextStyle::Heading, heading);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Dummy({kDialogWidth, 0.0f});
  gui::space(12.0f);
  answer.save = gui::button("Save");
  gui::record_item(modal_id, "Save");
  ImGui::SameLine();
  answer.discard = gui::button("Don't save");
  gui::record_item(modal_id, "Don't save");
  ImGui::SameLine();
  answer.cancel = gui::button("Cancel");
  gui::record_item(modal_id, "Cancel");
  gui::end_modal();
  if (!answer.save && !answer.discard && !answer.cancel && should_close) answer.cancel = true;
  return answer;
}

// Writes the design with the stitches of a serial run: whatever is still
// stale is stitched first (quick once no job is out on the pool).
bool write_to(engine::World& world, const fs::path& path) {
  stitches::settle_stitches(world);
  return static_cast<bool>(save_design_to(world, path));
}

bool save_waiting(const engine::World& world) {
  const auto* wait = world.try_res<SaveWait>();
  return wait && (wait->picking || wait->stitching.waiting || wait->job);
}

// Starts the save dialog under `key`, offering the current file's name.
void request_save_path(engine::World& world, std::string_view key) {
  native_dialogs(world)->request_save(key, design_filter(), default_save_name(world.res<CurrentFile>().path));
  release_keys(world);
}

// A bar with the file under a heading, drawn as its own modal: the row of a
// file operation under way on the pool.
void file_progress_row(const char* id, const char* heading, const std::string& shown, float done,
                       const char* caption) {
  if (!gui::context_ready()) return;
  gui::ModalOptions options;
  options.min_width = 340.0f;
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  gui::begin_modal(id, options, nullptr);
  gui::text(gui::TextStyle::Heading, heading);
  ImGui::TextUnformatted(shown.c_str());
  ImGui::Dummy({340.0f, 0.0f});
  gui::space(10.0f);
  ImGui::ProgressBar(done, {340.0f, 0.0f}, caption);
  gui::end_modal();
}

// Starts the write of the waiting save's snapshot on the pool (waking the
// loop at each step and when it ends).
void launch_save_job(const engine::World& world, SaveWait& wait) {
  auto job = std::make_shared<SaveJob>();
  std::optional<engine::LoopWake> wake;
  if (const auto* w = world.try_res<engine::LoopWake>()) wake = *w;
  launch_on_pool(world, [job, snapshot = wait.snapshot, path = wait.path, wake] {
    try {
      job->result = write_save_snapshot(*snapshot, path, [&](float done) {
        job->progress.store(done, std::memory_order_relaxed);
        if (wake) wake->wake();
      });
    } catch (const std::exception& e) {
      job->result = base::error(e.what());
    }
    job->done.store(true, std::memory_order_release);
  });
  wait.job = std::move(job);
}

}  // namespace

// ----- pure helpers -----

std::optional<std::string> file_name_text(const std::optional<fs::path>& path) {
  if (!path) return std::nullopt;
  const fs::path name = path->filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return path_text(name);
}

std::string window_title(const std::optional<fs::path>& path) {
  return file_name_text(path).value_or("Untitled") + " \u2014 Tolvane";
}

std::string default_save_name(const std::optional<fs::path>& path) {
  return file_name_text(path).value_or("design.tlvds");
}

ConfirmTexts confirm_texts(const PendingReplace& pending) {
  if (std::holds_alternative<PendingNew>(pending))
    return {"New file", "The current design will be lost. Save it first?"};
  const fs::path& path = std::get<PendingOpen>(pending).path;
  const std::string name = file_name_text(path).value_or(path_text(path));
  return {"Open file", "The current design has unsaved changes. Save it before opening \u201c" + name + "\u201d?"};
}

CloseAction close_action(const CloseRequests& requests, bool dialog_open, bool unsaved_work) {
  if (requests.asked <= 0 && requests.signals <= 0) return CloseAction::Ignore;
  const bool insisted = requests.signals > 1 || (requests.signals > 0 && dialog_open);
  if (insisted) return unsaved_work ? CloseAction::KeepCopyAndExit : CloseAction::Exit;
  if (dialog_open) return CloseAction::Ignore;
  return unsaved_work ? CloseAction::Ask : CloseAction::Exit;
}

// ----- operations -----

bool has_unsaved_work(const engine::World& world) {
  if (design_is_empty(world)) return false;
  return has_unsaved_changes(world);
}

SaveNow follow_save_pick(engine::World& world, std::string_view key) {
  auto answer = file_dialog::take_pick(key);
  switch (answer.state) {
    case file_dialog::PickAnswer::State::Waiting: return SaveNow::Picking;
    case file_dialog::PickAnswer::State::Cancelled: return SaveNow::NotSaved;
    case file_dialog::PickAnswer::State::Chosen: break;
  }
  return write_to(world, answer.path) ? SaveNow::Saved : SaveNow::NotSaved;
}

SaveNow save_or_pick(engine::World& world, std::string_view key) {
  insert_design_resources(world);
  if (const auto current = world.res<CurrentFile>().path)
    return write_to(world, *current) ? SaveNow::Saved : SaveNow::NotSaved;
  request_save_path(world, key);
  return follow_save_pick(world, key);
}

void open_or_confirm(engine::Ctx& ctx, fs::path path) {
  if (has_unsaved_work(ctx.world())) {
    ctx.res_mut<ConfirmReplaceDialog>()->pending = PendingOpen{std::move(path)};
    return;
  }
  ctx.write(OpenDesign{std::move(path)});
}

void reset_to_new_design(engine::World& world) {
  insert_design_resources(world);
  {
    auto list = world.res_mut<objects::ObjectList>();
    list.get_mut() = objects::ObjectList{};
  }
  reference::replace_images(world.res_mut<reference::ReferenceImageList>().get_mut(), {});
  {
    auto hoops = world.res_mut<hoop::Hoops>();
    hoops->hoops.clear();
    hoops->active.reset();
  }
  if (auto h = world.try_res_mut<history::History>()) *h = history::History{};
  world.res_mut<CurrentFile>()->path.reset();
  world.res_mut<DesignDirty>()->fingerprint = current_fingerprint(world);
  autosave::clear_recovery(world);
  if (auto tool = world.try_res_mut<tools::ActiveTool>()) *tool = tools::ActiveTool::Select;
}

void write_recent_json(const std::vector<fs::path>& paths) {
  const fs::path file = recent::recent_files_path();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    std::fprintf(stderr, "[recent] could not create %s: %s\n", file.parent_path().string().c_str(),
                 ec.message().c_str());
    return;
  }
  const std::string text = recent::write_recent_files(paths);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) std::fprintf(stderr, "[recent] write failed: %s\n", file.string().c_str());
}

void remember_recent_file(engine::World& world, const fs::path& path) {
  world.insert_resource_if_absent(recent::RecentFiles{});
  auto list = world.res_mut<recent::RecentFiles>();
  recent::remember(list->paths, path);
  write_recent_json(list->paths);
}

void report_failure(const std::string& title, const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  show_message_box(title, line);
}

// ----- systems -----

namespace {

// The replace confirmation's "go on": the waiting action is carried out.
void carry_out(engine::Ctx& ctx, PendingReplace pending) {
  if (auto* open = std::get_if<PendingOpen>(&pending))
    ctx.write(OpenDesign{std::move(open->path)});
  else
    reset_to_new_design(ctx.world());
}

// A clean quit, whatever the user answered: this editor's recovery copy goes
// with it.
void exit_cleanly(engine::Ctx& ctx) {
  autosave::end_cleanly(ctx.world());
  ctx.res_mut<QuitDialog>()->open = false;
  ctx.write(engine::AppExit{0});
}

void after_saving(engine::Ctx& ctx, AfterSave after) {
  switch (after) {
    case AfterSave::Remember:
      if (const auto path = ctx.res<CurrentFile>().path) remember_recent_file(ctx.world(), *path);
      return;
    case AfterSave::Quit: exit_cleanly(ctx); return;
    case AfterSave::Replace:
      if (ctx.res<ConfirmReplaceDialog>().pending) {
        PendingReplace pending = std::move(*ctx.res_mut<ConfirmReplaceDialog>()->pending);
        ctx.res_mut<ConfirmReplaceDialog>()->pending.reset();
        carry_out(ctx, std::move(pending));
      }
      return;
  }
}

// Whether the waiting save's snapshot is written on the pool.
bool write_on_pool(const engine::World& world, const SaveWait& wait) {
  return wait.snapshot && wait.snapshot->weight > wait.pool_above && world.contains_resource<engine::ComputePool>();
}

// Writes the waiting save's snapshot in the frame and lets the wait go.
bool write_waiting_now(engine::World& world, SaveWait& wait) {
  const auto snapshot = std::move(wait.snapshot);
  wait.snapshot.reset();
  return static_cast<bool>(
      finish_save(world, wait.path, write_save_snapshot(*snapshot, wait.path), snapshot->report));
}

enum class SaveStart : std::uint8_t { Written, Waiting, NotWritten };

// Writes the design to `path` for a command: the design taken as it is
// now, then the write; with stitching still under way on the pool, or a
// heavy design written on the pool, the save goes on over frames and does
// `after` once written (handle_save_wait). What is written at once is left
// to the caller to follow up.
SaveStart save_to(engine::Ctx& ctx, const fs::path& path, AfterSave after) {
  engine::World& world = ctx.world();
  if (!world.contains_resource<SaveWait>()) return write_to(world, path) ? SaveStart::Written : SaveStart::NotWritten;
  SaveWait& wait = world.res_mut<SaveWait>().bypass_change_detection();
  // The design as it is now is what the save writes.
  wait.snapshot = std::make_shared<const SaveSnapshot>(take_save_snapshot(world));
  wait.path = path;
  wait.after = after;
  if (stitches::start_stitch_wait(world, wait.stitching)) return SaveStart::Waiting;
  if (write_on_pool(world, wait)) {
    launch_save_job(world, wait);
    return SaveStart::Waiting;
  }
  return write_waiting_now(world, wait) ? SaveStart::Written : SaveStart::NotWritten;
}

// The save dialog's answer for a command: Waiting while it is up (the
// wait remembers `after`), then the save to the chosen path.
SaveStart follow_command_pick(engine::Ctx& ctx, AfterSave after) {
  auto answer = file_dialog::take_pick(kSaveKey);
  auto* wait = ctx.world().contains_resource<SaveWait>()
                   ? &ctx.res_mut<SaveWait>().bypass_change_detection()
                   : nullptr;
  if (wait) wait->picking = answer.state == file_dialog::PickAnswer::State::Waiting;
  switch (answer.state) {
    case file_dialog::PickAnswer::State::Waiting:
      if (!wait) {
        // Nothing could wait for the answer: the pick is dropped.
        file_dialog::cancel_pick(kSaveKey);
        return SaveStart::NotWritten;
      }
      wait->after = after;
      return SaveStart::Waiting;
    case file_dialog::PickAnswer::State::Cancelled: return SaveStart::NotWritten;
    case file_dialog::PickAnswer::State::Chosen: break;
  }
  return save_to(ctx, answer.path, after);
}

// A save asked for by a command: the current file's path, or the save
// dialog's answer when `ask` or there is none (which may come in a later
// frame: Waiting), then save_to.
SaveStart start_save(engine::Ctx& ctx, bool ask, AfterSave after) {
  engine::World& world = ctx.world();
  insert_design_resources(world);
  const std::optional<fs::path> current = world.res<CurrentFile>().path;
  if (current && !ask) {
    release_keys(world);
    return save_to(ctx, *current, after);
  }
  request_save_path(world, kSaveKey);
  return follow_command_pick(ctx, after);
}

template <class Request, bool kAsk>
void handle_save_requests(engine::Ctx& ctx) {
  auto reader = ctx.read<Request>();
  while (!save_waiting(ctx.world()) && reader.next())
    if (start_save(ctx, kAsk, AfterSave::Remember) == SaveStart::Written) after_saving(ctx, AfterSave::Remember);
}

}  // namespace

void handle_save_wait(engine::Ctx& ctx) {
  if (!save_waiting(ctx.world())) return;
  if (ctx.res<SaveWait>().picking) {
    const AfterSave after = ctx.res<SaveWait>().after;
    if (follow_command_pick(ctx, after) == SaveStart::Written) after_saving(ctx, after);
    return;
  }
  SaveWait& wait = ctx.res_mut<SaveWait>().bypass_change_detection();
  const std::string shown = path_text(wait.path);
  const AfterSave after = wait.after;
  if (wait.stitching.waiting) {
    const auto step = stitches::step_stitch_wait(ctx.world(), wait.stitching, kSaveWaitId, "Save", shown);
    if (step == stitches::WaitStep::Cancelled) wait.snapshot.reset();
    if (step != stitches::WaitStep::Ready) return;
    if (write_on_pool(ctx.world(), wait)) {
      launch_save_job(ctx.world(), wait);
      file_progress_row(kSaveWaitId, "Save", shown, 0.0f, "Saving\u2026");
      return;
    }
    if (write_waiting_now(ctx.world(), wait)) after_saving(ctx, after);
    return;
  }
  const std::shared_ptr<SaveJob> job = wait.job;
  if (!job->done.load(std::memory_order_acquire)) {
    file_progress_row(kSaveWaitId, "Save", shown, job->progress.load(std::memory_order_relaxed), "Saving\u2026");
    return;
  }
  const auto snapshot = std::move(wait.snapshot);
  wait.snapshot.reset();
  wait.job.reset();
  // The frame after the write shows what it changed (the title names the
  // file): the loop is not otherwise woken once the job has ended.
  ctx.write(engine::RequestRedraw{});
  if (finish_save(ctx.world(), wait.path, job->result, snapshot->report)) after_saving(ctx, after);
}

void handle_save(engine::Ctx& ctx) { handle_save_requests<SaveRequest, false>(ctx); }

void handle_save_as(engine::Ctx& ctx) { handle_save_requests<SaveAsRequest, true>(ctx); }

void handle_load(engine::Ctx& ctx) {
  auto reader = ctx.read<LoadRequest>();
  while (reader.next()) {
    file_dialog::pick_file_for_key(*native_dialogs(ctx.world()), design_filter(), kOpenKey);
    release_keys(ctx.world());
  }
  if (auto path = file_dialog::take_result(kOpenKey)) open_or_confirm(ctx, std::move(*path));
}

void handle_open_recent(engine::Ctx& ctx) {
  auto reader = ctx.read<recent::OpenRecentRequest>();
  while (const auto* request = reader.next()) open_or_confirm(ctx, request->path);
}

void handle_incoming_files(engine::Ctx& ctx) {
  auto reader = ctx.read<incoming::OpenIncomingFile>();
  while (const auto* file = reader.next())
    if (incoming::classify_file(file->path) == incoming::FileClass::Design) open_or_confirm(ctx, file->path);
}

void handle_new(engine::Ctx& ctx) {
  auto reader = ctx.read<NewRequest>();
  while (reader.next()) {
    if (has_unsaved_work(ctx.world()))
      ctx.res_mut<ConfirmReplaceDialog>()->pending = PendingNew{};
    else
      reset_to_new_design(ctx.world());
  }
}

void confirm_replace_modal(engine::Ctx& ctx) {
  const auto* dialog = ctx.try_res<ConfirmReplaceDialog>();
  // While its save waits for stitching, the wait's row shows instead.
  if (!dialog || !dialog->pending || !gui::context_ready() || save_waiting(ctx.world())) return;
  const ConfirmTexts texts = confirm_texts(*dialog->pending);
  const DialogAnswer answer = three_button_dialog(kConfirmModalId, ctx.world(), texts.heading, texts.text);
  bool go_on = answer.discard;
  if (answer.save) {
    const SaveStart saved = start_save(ctx, false, AfterSave::Replace);
    if (saved == SaveStart::Waiting) return;
    go_on = saved == SaveStart::Written;
  }
  if (go_on) {
    PendingReplace pending = std::move(*ctx.res_mut<ConfirmReplaceDialog>()->pending);
    ctx.res_mut<ConfirmReplaceDialog>()->pending.reset();
    carry_out(ctx, std::move(pending));
  } else if (answer.cancel) {
    ctx.res_mut<ConfirmReplaceDialog>()->pending.reset();
  }
}

namespace {

// The reader's failure as the Open command shows it: its line names the
// file; the command's own prefix replaces the reader's.
std::string read_failure_line(const LoadError& e) {
  std::string line = e.message;
  constexpr std::string_view kOpenPrefix = "Open failed: ";
  if (line.rfind(kOpenPrefix, 0) == 0) line.erase(0, kOpenPrefix.size());
  return line;
}

// Reads the design file and prepares its document: what an open does before
// the editor changes.
void read_and_open(const fs::path& path, const std::vector<fs::path>& font_folders, LoadJob& job) {
  auto text = read_design_file(path);
  job.progress.store(0.3f, std::memory_order_relaxed);
  if (!text) {
    job.read_failure = read_failure_line(text.error());
    return;
  }
  if (!is_utf8(text.value())) {
    job.read_failure = path_text(path) + ": stream did not contain valid UTF-8";
    return;
  }
  auto prepared = prepare_design(text.value());
  job.progress.store(0.7f, std::memory_order_relaxed);
  if (!prepared) {
    job.opened = prepared.error();
    return;
  }
  job.opened = open_prepared(std::move(prepared.value()), font_folders);
}

// The end of an open in the frame: a file that could not be read is
// reported and leaves the recent list; a refused document is shown; an
// accepted one is installed, and becomes the current, saved file.
void finish_open(engine::World& world, const fs::path& path, LoadJob& job) {
  if (job.read_failure) {
    report_failure("Read failed", "Read failed: " + *job.read_failure);
    world.insert_resource_if_absent(recent::RecentFiles{});
    auto recent_list = world.res_mut<recent::RecentFiles>();
    if (recent::forget(recent_list.bypass_change_detection().paths, path) > 0) {
      recent_list.set_changed();
      write_recent_json(recent_list->paths);
    }
    return;
  }
  auto print = install_opened_design(world, std::move(job.opened));
  if (!print) return;
  remember_recent_file(world, path);
  world.res_mut<CurrentFile>()->path = path;
  world.res_mut<DesignDirty>()->fingerprint = print.value();
}


}  // namespace

void handle_open_design(engine::Ctx& ctx) {
  engine::World& world = ctx.world();
  insert_design_resources(world);
  world.insert_resource_if_absent(OpenRun{});
  // Requests wait in order behind an open under way.
  std::vector<fs::path> requests = std::move(world.res_mut<OpenRun>().bypass_change_detection().queued);
  for (const auto& request : ctx.read<OpenDesign>()) requests.push_back(request.path);
  OpenRun& run = world.res_mut<OpenRun>().bypass_change_detection();
  run.queued.clear();
  if (run.job) {
    if (!run.job->done.load(std::memory_order_acquire)) {
      file_progress_row(kOpenRowId, "Open", path_text(run.path), run.job->progress.load(std::memory_order_relaxed),
                        "Opening\u2026");
      run.queued = std::move(requests);
      return;
    }
    const std::shared_ptr<LoadJob> job = std::move(run.job);
    run.job.reset();
    finish_open(world, run.path, *job);
  }
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const fs::path& path = requests[i];
    OpenRun& open = world.res_mut<OpenRun>().bypass_change_detection();
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > open.pool_above && world.contains_resource<engine::ComputePool>()) {
      // A large file is read and opened on the pool; the requests after it
      // wait for it.
      open.path = path;
      open.job = std::make_shared<LoadJob>();
      open.queued.assign(requests.begin() + std::ptrdiff_t(i) + 1, requests.end());
      launch_on_pool(world, [job = open.job, path, folders = library_font_folders()] {
        try {
          read_and_open(path, folders, *job);
        } catch (const std::exception& e) {
          job->read_failure = path_text(path) + ": " + e.what();
        }
        job->progress.store(1.0f, std::memory_order_relaxed);
        job->done.store(true, std::memory_order_release);
      });
      file_progress_row(kOpenRowId, "Open", path_text(path), 0.0f, "Opening\u2026");
      return;
    }
    LoadJob job;
    read_and_open(path, library_font_folders(), job);
    finish_open(world, path, job);
  }
}

void handle_import_design(engine::Ctx& ctx) {
  auto reader = ctx.read<ImportDesignRequest>();
  while (reader.next()) {
    file_dialog::pick_file_for_key(*native_dialogs(ctx.world()), design_filter(), kImportDesignKey);
    release_keys(ctx.world());
  }
  const auto path = file_dialog::take_result(kImportDesignKey);
  if (!path) return;
  engine::World& world = ctx.world();
  insert_design_resources(world);
  auto text = read_design_file(*path);
  if (!text) {
    std::string why = text.error().message;
    constexpr std::string_view kOpenPrefix = "Open failed: ";
    if (why.rfind(kOpenPrefix, 0) == 0) why.erase(0, kOpenPrefix.size());
    report_failure("Read failed", "Read failed: " + why);
    return;
  }
  auto parsed = parse_save_file(text.value());
  if (!parsed) {
    const bool newer = parsed.error().kind == LoadError::Kind::NewerVersion;
    show_message_box(newer ? "Unsupported file" : "Import failed", parsed.error().user_text);
    return;
  }
  // The merge works on copies so that a refused document changes nothing.
  objects::ObjectList list = world.res<objects::ObjectList>();
  font::FontStore fonts = world.res<font::FontStore>();
  font_reconcile::FontReconcile reconcile = world.res<font_reconcile::FontReconcile>();
  auto merged = import_design(std::move(parsed.value()), list, fonts, reconcile, library_font_folders());
  if (!merged) {
    show_message_box("Unsupported file", merged.error().user_text);
    return;
  }
  // Every design the editor writes must open again.
  if (auto fits = check_objects_fit(list, 1.0); !fits) {
    const std::string message = "Import refused: " + fits.error().message + ".";
    std::fprintf(stderr, "%s\n", message.c_str());
    show_message_box("Import failed", message);
    return;
  }
  world.res_mut<objects::ObjectList>().get_mut() = std::move(list);
  world.res_mut<font::FontStore>().get_mut() = std::move(fonts);
  world.res_mut<font_reconcile::FontReconcile>().get_mut() = std::move(reconcile);
}

void handle_close_requested(engine::Ctx& ctx) {
  CloseRequests requests;
  for (const engine::WindowCloseRequested& r : ctx.read<engine::WindowCloseRequested>())
    ++(r.source == engine::CloseSource::Signal ? requests.signals : requests.asked);
  if (requests == CloseRequests{}) return;
  ctx.world().insert_resource_if_absent(QuitDialog{});
  const bool open = ctx.res<QuitDialog>().open;
  // The unsaved-work test computes a fingerprint: only when it matters.
  const bool matters = !open || requests.signals > 0;
  switch (close_action(requests, open, matters && has_unsaved_work(ctx.world()))) {
    case CloseAction::Ignore: return;
    case CloseAction::Ask: ctx.res_mut<QuitDialog>()->open = true; return;
    case CloseAction::Exit: exit_cleanly(ctx); return;
    case CloseAction::KeepCopyAndExit: {
      if (auto kept = autosave::write_recovery_now(ctx.world()); !kept) {
        // Nothing may be lost: the editor stays, and the quit dialog with it.
        show_message_box("Autosave failed", kept.error().message);
        ctx.res_mut<QuitDialog>()->open = true;
        return;
      }
      ctx.res_mut<QuitDialog>()->open = false;
      ctx.write(engine::AppExit{0});
      return;
    }
  }
}

void quit_modal(engine::Ctx& ctx) {
  const auto* dialog = ctx.try_res<QuitDialog>();
  // While its save waits for stitching, the wait's row shows instead.
  if (!dialog || !dialog->open || !gui::context_ready() || save_waiting(ctx.world())) return;
  const DialogAnswer answer = three_button_dialog(kQuitModalId, ctx.world(), "Quit Tolvane",
                                                  "You have unsaved changes. Save before quitting?");
  if (answer.save) {
    if (start_save(ctx, false, AfterSave::Quit) == SaveStart::Written) exit_cleanly(ctx);
  } else if (answer.discard) {
    exit_cleanly(ctx);
  } else if (answer.cancel) {
    ctx.res_mut<QuitDialog>()->open = false;
  }
}

void update_window_title(engine::Ctx& ctx) {
  // A change waits while there is no primary window yet (the window shell
  // spawns it when the main loop starts).
  bool& pending = ctx.local<bool>();
  if (ctx.is_changed<CurrentFile>()) {
    // The design's folder is one of the file chooser's places.
    const auto& path = ctx.res<CurrentFile>().path;
    file_dialog::set_design_folder(path ? std::optional<fs::path>(path->parent_path()) : std::nullopt);
  }
  pending = pending || ctx.is_changed<CurrentFile>();
  if (!pending) return;
  const auto window = engine::primary_window(ctx.world());
  if (!window) return;
  pending = false;
  const std::string title = window_title(ctx.res<CurrentFile>().path);
  auto w = ctx.world().get_mut<engine::Window>(*window);
  if (w && w.get().title != title) w->title = title;
}

std::optional<gui::Rect> quit_button_rect(std::string_view label) { return gui::item_rect(kQuitModalId, label); }

std::optional<gui::Rect> confirm_button_rect(std::string_view label) {
  return gui::item_rect(kConfirmModalId, label);
}

}  // namespace io
