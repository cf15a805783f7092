#include "app/document/worksheet/plugin.h"

#include <cstdio>
#include <filesystem>
#include <span>

#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/ui_set.h"
#include "app/document/io/export.h"
#include "files/io/sewing_runs.h"
#include "files/worksheet/worksheet.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "app/document/stitches/plugin.h"

namespace worksheet {

std::string worksheet_target_path(const std::string& chosen) {
  std::filesystem::path path(chosen);
  std::string ext = path.extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == ".pdf") return chosen;
  path.replace_extension("pdf");
  return path.string();
}

namespace {

void write_worksheet(engine::Ctx& ctx, const std::string& path) {
  stitches::settle_stitches(ctx.world());
  const auto* design = ctx.try_res<objects::ObjectList>();
  const auto* hoops = ctx.try_res<hoop::Hoops>();
  const objects::ObjectList empty;
  const auto runs = io::collect_sewing_runs(design ? *design : empty);
  const auto st = build_worksheet_pdf(path, summarize_runs(runs), runs,
                                      hoops ? std::span(hoops->hoops) : std::span<const hoop::HoopFrame>());
  if (st) return;
  // The error box also writes its text to standard error.
  const auto* d = ctx.try_res<file_dialog::Dialogs>();
  const auto native = d && d->native ? d->native : file_dialog::desktop_dialogs();
  native->error_box("Worksheet export failed", "Worksheet export failed: " + st.error().message);
}

// Follows the save dialog: false while it is up, once it was cancelled, or
// while the write waits for stitching (later requests wait); true once the
// worksheet was written.
bool follow_pick(engine::Ctx& ctx, WorksheetWait* wait) {
  auto answer = file_dialog::take_pick(kWorksheetKey);
  if (answer.state == file_dialog::PickAnswer::State::Waiting) {
    if (wait) return false;
    // Nothing waits over frames without the resource.
    file_dialog::cancel_pick(kWorksheetKey);
    return false;
  }
  if (wait) wait->picking = false;
  if (answer.state == file_dialog::PickAnswer::State::Cancelled) return false;
  const std::string path = worksheet_target_path(answer.path.string());
  // Stitching still under way on the pool: wait for it over frames.
  if (wait && stitches::start_stitch_wait(ctx.world(), wait->wait)) {
    wait->path = path;
    return false;
  }
  write_worksheet(ctx, path);
  return true;
}

}  // namespace

void handle_worksheet_export(engine::Ctx& ctx) {
  if (const auto* w = ctx.try_res<WorksheetWait>(); w && w->wait.waiting) {
    WorksheetWait& wait = ctx.res_mut<WorksheetWait>().bypass_change_detection();
    switch (stitches::step_stitch_wait(ctx.world(), wait.wait, "worksheet.stitching_wait", "Export Worksheet")) {
      case stitches::WaitStep::Waiting: return;  // later requests wait for this one
      case stitches::WaitStep::Cancelled: break;  // nothing is written
      case stitches::WaitStep::Ready: write_worksheet(ctx, wait.path); break;
    }
  }
  auto* wait = ctx.try_res<WorksheetWait>() ? &ctx.res_mut<WorksheetWait>().bypass_change_detection() : nullptr;
  if (wait && wait->picking && !follow_pick(ctx, wait)) return;  // later requests wait for this one
  auto reader = ctx.read<WorksheetExportRequest>();
  while (reader.next()) {
    const auto* d = ctx.try_res<file_dialog::Dialogs>();
    const auto native = d && d->native ? d->native : file_dialog::desktop_dialogs();
    native->request_save(kWorksheetKey, {"PDF document", {"pdf"}}, "worksheet.pdf");
    io::release_held_keys(ctx);
    if (wait) wait->picking = true;
    if (!follow_pick(ctx, wait)) return;  // later requests wait for this one
  }
}

void WorksheetPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(WorksheetWait{});
  app.add_message<WorksheetExportRequest>().add_systems(
      engine::Schedule::Update,
      engine::system("worksheet::handle_worksheet_export", &handle_worksheet_export).on_main_thread().in_set(UiSet::Menu));
}

}  // namespace worksheet
