#include "app/document/io/export.h"

#include <fmt/format.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "app/document/canvas/canvas.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/document/incoming/incoming.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/document/io/current_file.h"
#include "engine/tasks.h"
#include "engine/components.h"
#include "engine/input.h"
#include "files/io/design.h"
#include "files/io/machine_export.h"
#include "files/io/stitch_import.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "app/document/stitches/plugin.h"

namespace io {

namespace {

constexpr const char* kExportModalId = "io.export_progress_modal";

// The machine files the import offers, in the order the open dialog lists them.
constexpr const char* kImportExtensions[] = {"dst", "pes", "jef", "vp3", "exp", "xxx", "hus", "tap"};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::shared_ptr<file_dialog::NativeDialogs> dialogs(engine::Ctx& ctx) {
  if (const auto* d = ctx.try_res<file_dialog::Dialogs>(); d && d->native) return d->native;
  return file_dialog::desktop_dialogs();
}

}  // namespace

objects::Vec2 view_center(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::Transform>().with<canvas::MainCamera>();
  if (auto one = q.single()) {
    const engine::Transform& t = std::get<1>(*one);
    return {t.translation.x / canvas::kPixelsPerMm, t.translation.y / canvas::kPixelsPerMm};
  }
  return {0.0f, 0.0f};
}

std::string export_target_path(std::string chosen, std::string_view extension) {
  std::string suffix = std::string(".").append(extension);
  std::string tail = chosen.size() >= suffix.size() ? chosen.substr(chosen.size() - suffix.size()) : std::string();
  std::transform(tail.begin(), tail.end(), tail.begin(), ascii_lower);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), ascii_lower);
  if (tail != suffix) chosen.append(".").append(extension);
  return chosen;
}

namespace {

// The error box also writes its text to standard error, once.
void show_export_failure(const std::shared_ptr<file_dialog::NativeDialogs>& native, const std::string& message) {
  if (message.find("in no hoop") != std::string::npos)
    native->error_box("Can't split the design between hoops", message);
  else
    native->error_box("Export failed", "Export failed: " + message);
}

}  // namespace

namespace {

// Writes the design to `path` as it is now: on the pool from a copy with
// pull compensation on and a pool (the run keeps the job; returns true),
// else at once (failures shown; returns false).
bool start_export(engine::Ctx& ctx, const std::string& path) {
  stitches::settle_stitches(ctx.world());
  const auto* design = ctx.try_res<objects::ObjectList>();
  const auto* hoops = ctx.try_res<hoop::Hoops>();
  const auto* settings = ctx.try_res<stitches::ties::ExportSettings>();
  const auto* sim = ctx.try_res<simulate_modal::SimSettings>();
  const auto* current = ctx.try_res<CurrentFile>();
  const objects::ObjectList empty;
  const std::string label = design_label(current ? current->path : std::nullopt);
  const auto export_settings = settings ? *settings : stitches::ties::ExportSettings{};
  const auto sim_settings = sim ? *sim : simulate_modal::SimSettings{};
  const auto* pool = ctx.try_res<engine::ComputePool>();
  if (export_settings.pull_compensation && pool && ctx.try_res<ExportRun>()) {
    auto job = std::make_shared<ExportJob>();
    std::vector<hoop::HoopFrame> frames;
    if (hoops) frames = hoops->hoops;
    std::optional<engine::LoopWake> wake;
    if (const auto* w = ctx.try_res<engine::LoopWake>()) wake = *w;
    pool->launch([job, path, label, copy = design ? *design : empty, frames = std::move(frames), export_settings,
                  sim_settings, wake] {
      try {
        // On the heap: the compiler cannot follow the wake handle of one on
        // the stack through the exception paths and warns of it.
        const auto progress = std::make_unique<engine::PoolProgress>(job->progress, job->cancel, wake);
        auto prepared = prepare_export(copy, frames, export_settings, sim_settings, *progress);
        if (!prepared)
          job->result.emplace(prepared.error());
        else
          job->result.emplace(write_prepared_export(*prepared, path, label));
      } catch (const std::exception& e) {
        job->result.emplace(base::error(std::string(e.what())));
      }
      job->done = true;
      if (wake) wake->wake();
    });
    auto run = ctx.res_mut<ExportRun>();
    run->job = std::move(job);
    run->path = path;
    return true;
  }
  const auto result = export_machine_files(path, label, design ? *design : empty,
                                           hoops ? std::span(hoops->hoops) : std::span<const hoop::HoopFrame>(),
                                           export_settings, sim_settings);
  if (!result) show_export_failure(dialogs(ctx), result.error().message);
  return false;
}

}  // namespace

namespace {

// Follows the save dialog of the run's export request: false while it is up
// or once the export started (later requests wait), true when it was
// cancelled or the export ended at once.
bool continue_export_pick(engine::Ctx& ctx, ExportRun& run) {
  auto answer = file_dialog::take_pick(kExportKey);
  if (answer.state == file_dialog::PickAnswer::State::Waiting) return false;
  run.picking = false;
  if (answer.state == file_dialog::PickAnswer::State::Cancelled) return false;
  const std::string path = export_target_path(answer.path.string(), run.extension);
  // Stitching still under way on the pool: wait for it over frames with
  // a progress row rather than inside this one.
  if (stitches::start_stitch_wait(ctx.world(), run.stitching)) {
    run.path = path;
    return false;
  }
  return !start_export(ctx, path);
}

}  // namespace

void handle_export(engine::Ctx& ctx) {
  if (const auto* run = ctx.try_res<ExportRun>()) {
    // One export at a time: later requests wait for it.
    if (run->job) return;
    if (run->stitching.waiting) {
      ExportRun& r = ctx.res_mut<ExportRun>().bypass_change_detection();
      switch (stitches::step_stitch_wait(ctx.world(), r.stitching, kExportModalId, "Export", r.path)) {
        case stitches::WaitStep::Waiting: return;
        case stitches::WaitStep::Cancelled: break;  // nothing is written
        case stitches::WaitStep::Ready:
          if (start_export(ctx, std::string(r.path))) return;
          break;
      }
    }
  }
  ExportRun* run = ctx.try_res<ExportRun>() ? &ctx.res_mut<ExportRun>().bypass_change_detection() : nullptr;
  if (run && run->picking) {
    // The save dialog of an earlier request is up; later requests wait.
    if (!continue_export_pick(ctx, *run)) return;
  }
  auto reader = ctx.read<ExportRequest>();
  while (const ExportRequest* request = reader.next()) {
    dialogs(ctx)->request_save(kExportKey, {fmt::format("{} embroidery file", request->label), {request->extension}},
                               fmt::format("design.{}", request->extension));
    release_held_keys(ctx);
    if (!run) {
      // Without a run nothing waits over frames: only an answer given at
      // once is written.
      auto answer = file_dialog::take_pick(kExportKey);
      if (answer.state != file_dialog::PickAnswer::State::Chosen) {
        file_dialog::cancel_pick(kExportKey);
        return;  // later requests wait for the next run
      }
      start_export(ctx, export_target_path(answer.path.string(), request->extension));
      continue;
    }
    run->picking = true;
    run->extension = request->extension;
    if (!continue_export_pick(ctx, *run)) return;  // later requests wait for this one
  }
}

void export_progress_modal(engine::Ctx& ctx) {
  const auto* run = ctx.try_res<ExportRun>();
  if (!run || !run->job) return;
  const std::shared_ptr<ExportJob> job = run->job;
  if (job->done.load()) {
    ctx.res_mut<ExportRun>()->job.reset();
    // A cancelled export wrote nothing and says nothing more.
    if (job->result && !*job->result && job->result->error().message != kExportCancelled)
      show_export_failure(dialogs(ctx), job->result->error().message);
    return;
  }
  if (!gui::context_ready()) return;
  gui::ModalOptions options;
  options.min_width = 340.0f;
  bool should_close = false;
  gui::begin_modal(kExportModalId, options, &should_close);
  gui::text(gui::TextStyle::Heading, "Export");
  ImGui::TextUnformatted(run->path.c_str());
  gui::space(10.0f);
  ImGui::ProgressBar(job->progress.load(std::memory_order_relaxed), {340.0f, 0.0f},
                     "Compensating for fabric pull…");
  gui::space(14.0f);
  const bool cancel = gui::button("Cancel");
  gui::record_item(kExportModalId, "Cancel");
  gui::end_modal();
  if (cancel || should_close) job->cancel = true;  // the job ends without writing
}

void handle_import_stitch_file(engine::Ctx& ctx) {
  auto requests = ctx.read<ImportStitchFileRequest>();
  if (!requests.empty()) {
    requests.clear();
    file_dialog::pick_file_for_key(*dialogs(ctx),
                                   {"Embroidery files", {std::begin(kImportExtensions), std::end(kImportExtensions)}},
                                   kImportStitchFileKey);
    release_held_keys(ctx);
  }
  // Machine files handed over by the platform come first, then the pick.
  std::vector<std::string> paths;
  for (const incoming::OpenIncomingFile& f : ctx.read<incoming::OpenIncomingFile>())
    if (incoming::classify_file(f.path) == incoming::FileClass::MachineFile) paths.push_back(f.path.string());
  if (auto picked = file_dialog::take_result(kImportStitchFileKey)) paths.push_back(picked->string());
  if (paths.empty()) return;

  auto design = ctx.try_res_mut<objects::ObjectList>();
  if (!design) return;
  for (const std::string& path : paths) {
    const objects::Vec2 center = view_center(ctx);
    auto file = read_stitch_file(path);
    if (!file) {
      std::fprintf(stderr, "%s\n", file.error().message.c_str());
      dialogs(ctx)->error_box("Import failed", file.error().message);
      continue;
    }
    const std::uint32_t next_id_before = design->next_id;
    const std::vector<std::uint32_t> selected_before = design->selected;
    const std::size_t count_before = design->objects.size();
    add_imported_objects(*design, std::move(file->blocks), center);
    // Every design the editor writes must open again.
    if (auto fits = check_objects_fit(*design, kImportDesignShare); !fits) {
      design->objects.resize(count_before);
      design->next_id = next_id_before;
      design->selected = selected_before;
      const std::string message = "Import refused: " + fits.error().message + ".";
      std::fprintf(stderr, "%s\n", message.c_str());
      dialogs(ctx)->error_box("Import failed", message);
      continue;
    }
    // A damaged file brings in what could be read, and says so.
    if (!file->warning.empty()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), file->warning.c_str());
      dialogs(ctx)->error_box("Import incomplete", path + ": " + file->warning);
    }
  }
}

}  // namespace io
