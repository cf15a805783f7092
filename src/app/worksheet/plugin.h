#pragma once
// The worksheet export command: a request asks for a file name in a native
// save dialog and writes the design's worksheet PDF there.

#include <string>

#include "engine/app.h"

namespace worksheet {

// One message asks for one worksheet.
struct WorksheetExportRequest {};

// The chosen path with its extension made "pdf": kept when it already is
// (in any case), else the old extension (after the last dot of the file
// name; a leading dot does not count) is replaced, or ".pdf" appended.
std::string worksheet_target_path(const std::string& chosen);

// Answers the requests in arrival order; a cancelled dialog leaves later
// requests for the next run. A failure is written to standard error and
// shown in a message box.
void handle_worksheet_export(engine::Ctx& ctx);

class WorksheetPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace worksheet
