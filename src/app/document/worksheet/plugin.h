#pragma once
// The worksheet export command: a request asks for a file name in a native
// save dialog and writes the design's worksheet PDF there.

#include <string>
#include <string_view>

#include "app/document/stitches/wait_row.h"
#include "engine/app.h"

namespace worksheet {

// One message asks for one worksheet.
struct WorksheetExportRequest {};

// The chosen path with its extension made "pdf": kept when it already is
// (in any case), else the old extension (after the last dot of the file
// name; a leading dot does not count) is replaced, or ".pdf" appended.
std::string worksheet_target_path(const std::string& chosen);

// Resource: a worksheet waiting for the stitching still under way on the
// pool, to be written to `path` once it ended.
struct WorksheetWait {
  stitches::StitchWait wait;
  std::string path;
  bool picking = false;  // the save dialog is up (under kWorksheetKey)
};
inline constexpr std::string_view kWorksheetKey = "worksheet.save";

// Answers the requests in arrival order; a cancelled dialog leaves later
// requests for the next run. Stitching still under way on the pool is
// waited for over frames, with a progress row and Cancel. A failure is
// written to standard error and shown in a message box.
void handle_worksheet_export(engine::Ctx& ctx);

class WorksheetPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace worksheet
