#pragma once
// The export and stitch-file import commands: requests, the systems that
// answer them with native dialogs, and the pure steps they take.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/stitches/wait_row.h"
#include "app/shell/ui_widgets/keys.h"
#include "base/result.h"
#include "engine/ctx.h"
#include "model/objects/path.h"

namespace io {

// Export of the design to one machine format (a row of MACHINE_FORMATS).
struct ExportRequest {
  std::string extension;
  std::string label;
};

// Import of a machine stitch file chosen in an open dialog.
struct ImportStitchFileRequest {};

// The dialog-result key of the stitch-file import.
inline constexpr std::string_view kImportStitchFileKey = "io.import-stitch-file";

// The chosen name with ".{extension}" appended unless it already ends in it
// (in any case).
std::string export_target_path(std::string chosen, std::string_view extension);

// An export with pull compensation, written on the task pool from a copy of
// the design: the fabric simulation is too slow for a frame.
struct ExportJob {
  std::atomic<float> progress{0.0f};  // of the pull compensation, 0 to 1
  std::atomic<bool> cancel{false};    // stops the compensation; nothing is written then
  std::atomic<bool> done{false};
  std::optional<base::Result<std::vector<std::string>>> result;  // written before `done`
};

// Resource: the export under way, shown with a progress row and Cancel.
// While `stitching` waits, the export to `path` starts once the stitching
// on the pool has ended.
struct ExportRun {
  std::shared_ptr<ExportJob> job;
  std::string path;
  stitches::StitchWait stitching;
  // The save dialog is up (under kExportKey) for a file of `extension`.
  bool picking = false;
  std::string extension;
};
inline constexpr std::string_view kExportKey = "io.export";

// Asks for a file name per request and writes the design in that format
// (with pull compensation on and a compute pool, on the pool; further
// requests wait until it ended); shows failures. A cancelled dialog leaves
// later requests for the next run. Stitching still under way on the pool is
// waited for first, over frames, with a progress row.
void handle_export(engine::Ctx& ctx);

// The "Export" row while an export runs on the pool, with Cancel (which
// writes nothing); its failure is shown once it ended. The row while it
// waits for stitching is handle_export's.
void export_progress_modal(engine::Ctx& ctx);

// Imports the machine files handed over by the platform and the one chosen
// in the open dialog, as Manual objects centred on the view.
void handle_import_stitch_file(engine::Ctx& ctx);

// The design point at the centre of the canvas view (mm): the translation
// of the one entity carrying the main camera; the origin when there is
// none or more than one.
objects::Vec2 view_center(engine::Ctx& ctx);

// Lets go of every held key after a native dialog (shared with the windows).
using ui_widgets::release_held_keys;

}  // namespace io
