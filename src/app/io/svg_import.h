#pragma once
// The SVG import command: the request opens a native open dialog, the
// chosen file waits in `SvgImportPrompt`, and the "Import SVG" options
// dialog hands its bytes to the conversion, centred on the view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/gui/areas.h"
#include "engine/ctx.h"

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

// Answers ImportSvgRequest with the open dialog and reads the chosen file
// into the prompt. A file that cannot be read is reported and leaves the
// prompt as it was.
void handle_import_svg(engine::Ctx& ctx);

// The "Import SVG" dialog while a file waits: "Import" converts it,
// "Cancel", Escape or a click outside drop it.
void svg_import_options_modal(engine::Ctx& ctx);

// Where the dialog's items were drawn last frame ("Import", "Cancel",
// "Remove overlapping areas").
std::optional<gui::Rect> svg_import_item_rect(std::string_view label);

}  // namespace io
