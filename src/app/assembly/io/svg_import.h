#pragma once
// The SVG import command: the request opens a native open dialog, the
// chosen file waits in `SvgImportPrompt`, and the "Import SVG" options
// dialog hands its bytes to the conversion, centred on the view.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/gui/areas.h"
#include "engine/ctx.h"
#include "model/objects/object_list.h"

namespace io {

// Asks for an SVG file to import (the menu bar writes it).
struct ImportSvgRequest {};

// The dialog-result key of the SVG import.
inline constexpr std::string_view kImportSvgKey = "io.import-svg";

// A file read and waiting for the options dialog.
struct PendingSvg {
  std::string name;  // the file's name as the dialog shows it
  std::vector<std::uint8_t> bytes;
  bool operator==(const PendingSvg&) const = default;
};

// The waiting file and the dialog's options, which keep their values from
// one import to the next for the rest of the run.
struct SvgImportPrompt {
  std::optional<PendingSvg> pending;
  bool narrow_to_satin = false;
  float max_satin_width_mm = 5.0f;
  bool remove_overlaps = false;
  bool operator==(const SvgImportPrompt&) const = default;
};

// One import running on the task pool: it converts into a list of its own,
// so the design stays as it was until the result is added in one step.
struct SvgImportJob {
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::atomic<float> progress{0.0f};  // the fraction done, rising
  objects::ObjectList scratch;        // written by the job until `done`
  std::optional<std::string> error;   // likewise
  std::vector<std::string> notes;     // what the import left out, likewise
};

// Resource: the import under way, shown in the "Import SVG" dialog.
struct SvgImportRun {
  std::shared_ptr<SvgImportJob> job;
  std::string name;
};

// Resource: starts import work in place of the task pool (tests hold the
// work back with it).
struct ImportLaunch {
  std::function<void(std::function<void()>)> launch;
};

// An empty list for an import into `live` to convert into: new ids start
// above every id in use.
objects::ObjectList import_scratch_list(const objects::ObjectList& live);

// Adds a finished import's objects after the design's own (sewn first),
// renumbered above the ids in use should the design have gained ids
// meanwhile, and selects the first alone. Returns whether anything was added.
bool add_imported_objects(objects::ObjectList& live, objects::ObjectList scratch);

// Answers ImportSvgRequest with the open dialog and reads the chosen file
// into the prompt. A file that cannot be read is reported and leaves the
// prompt as it was.
void handle_import_svg(engine::Ctx& ctx);

// The "Import SVG" dialog while a file waits: "Import" starts the
// conversion on the task pool, and the dialog shows a progress row until it
// ends and its objects are added; "Cancel", Escape or a click outside drop
// the file, or stop the conversion and add nothing.
void svg_import_options_modal(engine::Ctx& ctx);

// Where the dialog's items were drawn last frame ("Import", "Cancel",
// "Remove overlapping areas").
std::optional<gui::Rect> svg_import_item_rect(std::string_view label);

}  // namespace io
