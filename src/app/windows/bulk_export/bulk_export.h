#pragma once
// Bulk export: one dialog that writes the design to several machine formats
// at once, under one base name in one folder, and shows a result per format.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "algo/stitches/ties.h"
#include "app/document/stitches/wait_row.h"
#include "engine/app.h"
#include "files/io/machine_export.h"
#include "geom/vec2.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/simulate_modal/sim_settings.h"

namespace bulk_export {

// Opens the dialog. Any number in one frame count as one.
struct BulkExportRequest {};

struct ExportRow {
  std::string label;                 // file name(s) written
  std::optional<std::string> error;  // none when written
  bool operator==(const ExportRow&) const = default;
};

struct BulkExportState {
  std::vector<bool> formats = {true, true, false, false, false, false, false, false};
  std::string file_name;
  std::optional<std::filesystem::path> folder;
  std::optional<std::vector<ExportRow>> results;  // present: the results view
  bool open = false;
  bool operator==(const BulkExportState&) const = default;
};

inline constexpr std::string_view kFolderKey = "bulk-export.folder";

// The base name of every file: the trimmed name without one machine-format
// extension ("rose.PES" -> "rose", "rose.png" stays).
std::string export_stem(std::string_view file_name);

// The extensions of the ticked formats, in table order.
std::vector<std::string> ticked_extensions(const std::vector<bool>& formats);

// Why the stem cannot name a file, or none.
std::optional<std::string> stem_error(std::string_view stem);

// The stem of the open design's file name, or "design".
std::string default_file_name(const std::optional<std::filesystem::path>& current);

// What a request does to the state: eight ticks, a name and folder from the
// open design when none is set, back to the form, open.
void open_dialog(BulkExportState& state, const std::optional<std::filesystem::path>& current);

// The preview lines under the form: ("Writes rose.pes, rose.dst", and the
// overwrite warning when targets exist), or the reason "Export" is disabled.
struct FormStatus {
  std::optional<std::string> error;    // invalid name (error colour)
  std::optional<std::string> warning;  // nothing ticked (warning colour)
  std::optional<std::string> writes;   // "Writes ..." (muted)
  std::optional<std::string> overwrite;  // "k existing file(s) will be overwritten"
  bool can_export = false;
};
FormStatus form_status(const BulkExportState& state);

// "Wrote {} of {} file{}."
std::string summary(const std::vector<ExportRow>& rows);

// Writes every ticked format into the folder, each file labelled `label`
// (the design's name, whatever the base name of the files); a failure does
// not stop the others. Returns one row per ticked format (none when no
// folder is set).
std::vector<ExportRow> run_export(const BulkExportState& state, std::string_view label,
                                  const objects::ObjectList& design,
                                  std::span<const hoop::HoopFrame> hoops,
                                  const stitches::ties::ExportSettings& settings,
                                  const simulate_modal::SimSettings& sim = {});

// One row per ticked format from an export prepared once: the preparation's
// failure on every row, else each format written (or its failure).
std::vector<ExportRow> write_formats(const BulkExportState& state, std::string_view label,
                                     const base::Result<io::PreparedExport>& prepared);

// A bulk export on the task pool, working from a copy of the design: the
// pull compensation once, then every ticked format.
struct BulkExportJob {
  std::atomic<float> progress{0.0f};  // of the pull compensation, 0 to 1
  std::atomic<bool> cancel{false};    // stops the compensation; nothing is written then
  std::atomic<bool> done{false};
  std::vector<ExportRow> rows;  // written before `done`
  bool cancelled = false;       // written before `done`
};

// Resource: the bulk export under way. While `stitching` waits, the export
// starts once the stitching on the pool has ended (the dialog shows the
// shared "Stitching… k of n" row, its Cancel recorded under kStitchWaitId).
struct BulkExportRun {
  std::shared_ptr<BulkExportJob> job;
  stitches::StitchWait stitching;
  bool compensating = false;
};

inline constexpr std::string_view kStitchWaitId = "bulk_export.stitching_wait";

// Where the dialog drew a button or field last frame (minimum and maximum
// corner, logical pixels): "Export", "Cancel", "Choose…", "Select all",
// "Select none", "Done", "Export again", "File name", or a format's caption.
std::optional<std::pair<geom::Vec2, geom::Vec2>> item_rect(std::string_view label);

void handle_open(engine::Ctx& ctx);
void render_modal(engine::Ctx& ctx);

class BulkExportPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace bulk_export
