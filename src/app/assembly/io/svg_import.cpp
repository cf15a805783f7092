/*
 * Imports an SVG file as objects without holding up the window. A request opens a file pick, the
 * picked file's bytes wait in SvgImportPrompt, and the options dialog then turns them into a job
 * kept in SvgImportRun. The job converts into a scratch list of its own, never into the live one,
 * while the dialog system shows progress. Once the job reports that it is done, that system merges
 * the scratch objects into the live list. Worker and dialog meet only in the shared SvgImportJob,
 * through its progress, cancel and done flags.
 */
#include "app/assembly/io/svg_import.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <iterator>
#include <memory>
#include <string_view>

#include "app/generators/convert_image/narrow_row.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/document/io/export.h"
#include "app/document/io/file_commands.h"
#include "base/regular_file.h"
#include "engine/input.h"
#include "engine/tasks.h"
#include "files/io/json.h"
#include "files/io/svg_import.h"
#include "files/svg/svg.h"
#include "model/objects/object_list.h"

namespace io {

namespace {

namespace fs = std::filesystem;

// Both dialogs use this id, the options and the progress bar. They never compete for it, because a
// running job makes the system return before it reaches the options.
constexpr const char* kModalId = "io.svg_import_options_modal";
constexpr float kSvgDialogWidth = 340.0f;
constexpr const char* kOverlapHover =
    "Clip each filled shape by the shapes stacked on top of it, so overlapping regions are stitched once instead of "
    "once per layer.\n\nClipped shapes become polygons \u2014 their curves are flattened \u2014 and shapes hidden "
    "completely are dropped. Outline styles (running / zigzag / satin) are left alone.";

// A `native` set in the Dialogs resource comes first, then the desktop's own. The shared pointer
// keeps the object alive for the length of the call made on it.
std::shared_ptr<file_dialog::NativeDialogs> svg_dialogs(engine::Ctx& ctx) {
  if (const auto* d = ctx.try_res<file_dialog::Dialogs>(); d && d->native) return d->native;
  return file_dialog::desktop_dialogs();
}

// The whole file, refused past the reader's size cap.
base::Result<std::vector<std::uint8_t>> read_svg_file(const fs::path& path) {
  auto bytes = base::read_regular_file(path, svg::kMaxBytes);
  if (!bytes) {
    // Shifting right by 20 turns bytes into whole MiB for the message: 33554432 >> 20 is 32.
    if (bytes.error().kind == base::ReadFailure::TooLarge)
      return base::error(path.string() + ": the file is larger than " + std::to_string(svg::kMaxBytes >> 20) + " MiB");
    return base::error(path.string() + ": " + bytes.error().message);
  }
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

bool svg_escape_pressed(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  return keys && keys->just_pressed(engine::KeyCode::Escape);
}

// For errors met before a job exists, such as an unreadable file.
void failure(engine::Ctx& ctx, const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  svg_dialogs(ctx)->error_box("Import failed", line);
}

// Starts `work` on the test's launcher, else on the task pool (waking the
// loop when it ends), else at once.
void launch_import(engine::Ctx& ctx, std::function<void()> work) {
  if (const auto* custom = ctx.try_res<ImportLaunch>(); custom && custom->launch) return custom->launch(std::move(work));
  const auto* pool = ctx.try_res<engine::ComputePool>();
  // Without a pool the work ends before this call returns, and the dialog system picks up the
  // finished job on its next run.
  if (!pool) return work();
  std::optional<engine::LoopWake> wake;
  if (const auto* w = ctx.try_res<engine::LoopWake>()) wake = *w;
  // The wake handle is copied into the closure, as the resource pointer belongs to this frame. It
  // fires after the work, so the loop finds the job already done when it wakes.
  pool->launch([work = std::move(work), wake] {
    work();
    if (wake) wake->wake();
  });
}

// The running import's row: the file, a moving bar and Cancel. Returns
// whether Cancel was pressed (or Escape, or a click outside).
bool import_progress_modal(engine::Ctx& ctx, const std::string& name, float done) {
  gui::ModalOptions options;
  options.min_width = kSvgDialogWidth;
  options.escape = svg_escape_pressed(ctx);
  bool should_close = false;
  gui::begin_modal(kModalId, options, &should_close);
  gui::text(gui::TextStyle::Heading, "Import SVG");
  ImGui::TextUnformatted(name.c_str());
  ImGui::Dummy({kSvgDialogWidth, 0.0f});
  gui::space(10.0f);
  ImGui::ProgressBar(done, {kSvgDialogWidth, 0.0f}, "Importing\u2026");
  gui::space(14.0f);
  const bool cancel = gui::button("Cancel");
  gui::record_item(kModalId, "Cancel");
  gui::end_modal();
  return cancel || should_close;
}

}  // namespace

// Makes an empty list whose next id lies above the ids in use. With live ids 2 and 9 and next_id 5
// it starts at 10. The largest 32-bit id is passed over, since adding 1 would wrap to 0, and the
// start is never below 1.
objects::ObjectList import_scratch_list(const objects::ObjectList& live) {
  objects::ObjectList scratch;
  std::uint32_t next = std::max<std::uint32_t>(live.next_id, 1);
  for (const auto& o : live.objects)
    if (o.id < std::numeric_limits<std::uint32_t>::max()) next = std::max(next, o.id + 1);
  scratch.next_id = next;
  return scratch;
}

// The live list may have gained objects while the job ran, so ids are compared again. If the
// scratch holds 10 and 11 with next_id 12, and the live list now needs 13, the shift is 3: the
// objects become 13 and 14 and the live next_id 15. Ids that are still free stay as they are. An
// empty scratch changes nothing and returns false.
bool add_imported_objects(objects::ObjectList& live, objects::ObjectList scratch) {
  if (scratch.objects.empty()) return false;
  const objects::ObjectList fresh = import_scratch_list(live);
  std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
  for (const auto& o : scratch.objects) lowest = std::min(lowest, o.id);
  const std::uint32_t shift = lowest < fresh.next_id ? fresh.next_id - lowest : 0;
  for (auto& o : scratch.objects) o.id += shift;
  // Taken after the shift and before the objects are moved out, so the selection names the first
  // imported object by its final id.
  const std::uint32_t first = scratch.objects.front().id;
  live.next_id = std::max(live.next_id, scratch.next_id + shift);
  for (auto& o : scratch.objects) live.objects.push_back(std::move(o));
  live.reset_selection_to(first);
  live.changed = true;
  return true;
}

void handle_import_svg(engine::Ctx& ctx) {
  auto requests = ctx.read<ImportSvgRequest>();
  while (requests.next()) {
    file_dialog::pick_file_for_key(*svg_dialogs(ctx), {"SVG image", {"svg"}}, kImportSvgKey);
    release_held_keys(ctx);
  }
  // Looked up on each run, not just after a request, because the answer to a pick can arrive in a
  // later frame.
  const auto path = file_dialog::take_result(kImportSvgKey);
  if (!path) return;
  auto bytes = read_svg_file(*path);
  if (!bytes) return failure(ctx, "Failed to read SVG file: " + bytes.error().message);
  ctx.world().insert_resource_if_absent(SvgImportPrompt{});
  auto prompt = ctx.res_mut<SvgImportPrompt>();
  // Only the pending file is replaced, so the options chosen for the previous import are offered
  // again.
  prompt->pending =
      PendingSvg{file_name_text(*path).value_or(utf8_lossy(path->string())), std::move(bytes.value())};
}

void svg_import_options_modal(engine::Ctx& ctx) {
  if (const auto* run = ctx.try_res<SvgImportRun>(); run && run->job) {
    // This copy keeps the job alive after the resource lets go of it below.
    const std::shared_ptr<SvgImportJob> job = run->job;
    // The worker sets done last, so once it reads true the error, notes and scratch are complete
    // and no longer written.
    if (job->done.load()) {
      ctx.res_mut<SvgImportRun>()->job.reset();
      // The conversion has written its line to standard error already.
      if (job->error) {
        svg_dialogs(ctx)->error_box("Import failed", *job->error);
      } else if (auto list = ctx.try_res_mut<objects::ObjectList>()) {
        add_imported_objects(*list, std::move(job->scratch));
        // What the import left out, and why.
        if (!job->notes.empty()) {
          std::string text;
          for (const std::string& line : job->notes) text += (text.empty() ? "" : "\n") + line;
          svg_dialogs(ctx)->error_box("Import SVG", text);
        }
      }
      return;
    }
    // Placed after the finished case, so a result is merged even when there is no GUI to draw in.
    if (!gui::context_ready()) return;
    if (import_progress_modal(ctx, run->name, job->progress.load(std::memory_order_relaxed))) {
      job->cancel = true;  // the job stops at its next shape; its result is never read
      // The worker's closure holds its own reference, so dropping this one does not free the job
      // under it.
      ctx.res_mut<SvgImportRun>()->job.reset();
    }
    return;
  }
  const auto* current = ctx.try_res<SvgImportPrompt>();
  if (!current || !current->pending || !gui::context_ready()) return;
  SvgImportPrompt prompt = *current;  // the options as the dialog edits them

  gui::ModalOptions options;
  options.min_width = kSvgDialogWidth;
  options.escape = svg_escape_pressed(ctx);
  bool should_close = false;
  gui::begin_modal(kModalId, options, &should_close);
  gui::text(gui::TextStyle::Heading, "Import SVG");
  ImGui::TextUnformatted(prompt.pending->name.c_str());
  ImGui::Dummy({kSvgDialogWidth, 0.0f});
  gui::space(10.0f);
  gui::checkbox("Remove overlapping areas", &prompt.remove_overlaps);
  gui::record_item(kModalId, "Remove overlapping areas");
  gui::hover_text(kOverlapHover);
  convert_image::narrow_to_satin_row(&prompt.narrow_to_satin, &prompt.max_satin_width_mm);
  gui::space(14.0f);
  const bool import = gui::button("Import");
  gui::record_item(kModalId, "Import");
  ImGui::SameLine();
  const bool cancel = gui::button("Cancel");
  gui::record_item(kModalId, "Cancel");
  gui::end_modal();

  // The resource is taken mutably only when an option differs, so an idle dialog does not mark it
  // changed.
  if (prompt.narrow_to_satin != current->narrow_to_satin ||
      prompt.max_satin_width_mm != current->max_satin_width_mm ||
      prompt.remove_overlaps != current->remove_overlaps) {
    auto res = ctx.res_mut<SvgImportPrompt>();
    res->narrow_to_satin = prompt.narrow_to_satin;
    res->max_satin_width_mm = prompt.max_satin_width_mm;
    res->remove_overlaps = prompt.remove_overlaps;
  }
  if (import) {
    PendingSvg file = std::move(*ctx.res_mut<SvgImportPrompt>()->pending);
    ctx.res_mut<SvgImportPrompt>()->pending.reset();
    // Read here because the worker has no access to the context.
    const objects::Vec2 center = view_center(ctx);
    const auto* list = ctx.try_res<objects::ObjectList>();
    if (!list) return;
    auto job = std::make_shared<SvgImportJob>();
    job->scratch = import_scratch_list(*list);
    *ctx.res_mut<SvgImportRun>() = SvgImportRun{job, file.name};
    SvgImportOptions chosen;
    chosen.max_satin_width_mm = prompt.max_satin_width_mm;
    chosen.narrow_to_satin = prompt.narrow_to_satin;
    chosen.remove_overlaps = prompt.remove_overlaps;
    // The satin analysis of the shapes runs side by side on the compute pool.
    if (const auto* pool = ctx.try_res<engine::ComputePool>()) {
      // Each job refers to `body` by reference, so this relies on run_all returning only after the
      // last job has ended.
      chosen.parallel = [pool](std::size_t tasks, const std::function<void(std::size_t)>& body) {
        std::vector<engine::detail::Fn<void()>> jobs;
        jobs.reserve(tasks);
        for (std::size_t t = 0; t < tasks; ++t) jobs.emplace_back([&body, t] { body(t); });
        pool->run_all(jobs);
      };
    }
    launch_import(ctx, [job, chosen, center, bytes = std::move(file.bytes)]() mutable {
      // The text is a view into the bytes the closure owns, so they must stay untouched until
      // import_svg returns.
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // The import reports how far it is and stops at its next step once
      // Cancel was pressed.
      auto progress = [&job](float done) {
        // Relaxed order is enough, as the number stands alone and publishes no other data.
        job->progress.store(done, std::memory_order_relaxed);
        return !job->cancel.load(std::memory_order_relaxed);
      };
      try {
        const auto result = import_svg(text, job->scratch, SvgCenterOn{center}, chosen, progress);
        if (!result)
          job->error = result.error().message;
        else
          job->notes = result->notes;
      } catch (const std::exception& e) {
        job->error = std::string("Failed to import SVG: ") + e.what();
      }
      job->done = true;
    });
  } else if (cancel || should_close) {
    // Drops the file and so closes the dialog, while the options saved above remain.
    ctx.res_mut<SvgImportPrompt>()->pending.reset();
  }
}

// Finds a control by the label it was recorded under, such as "Import"; "Cancel" is recorded by
// both dialogs.
std::optional<gui::Rect> svg_import_item_rect(std::string_view label) { return gui::item_rect(kModalId, label); }

}  // namespace io
