#pragma once
// The file commands: new, open, save, save as, import design, open recent,
// designs handed over by the platform, the unsaved-work confirmation, the
// close request with its quit dialog and the window title. Requests are
// messages; the systems below answer them in one chain (see plugin.cpp), so
// a request is carried out in the frame it is written.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/shell/gui/areas.h"
#include "app/document/io/design_files.h"
#include "app/document/stitches/wait_row.h"
#include "engine/ctx.h"

namespace engine {
class World;
}

namespace io {

// ----- requests -----
struct SaveRequest {};
struct SaveAsRequest {};
struct LoadRequest {};
struct NewRequest {};
struct ImportDesignRequest {};
// Opens the design at the path (whoever asked: Open, Open Recent, a handed
// over file, the replace confirmation).
struct OpenDesign {
  std::filesystem::path path;
};

// ----- state -----
// The quit dialog is shown while `open`.
struct QuitDialog {
  bool open = false;
  bool operator==(const QuitDialog&) const = default;
};

// The action that waits for the answer to the unsaved-work question.
struct PendingNew {
  bool operator==(const PendingNew&) const = default;
};
struct PendingOpen {
  std::filesystem::path path;
  bool operator==(const PendingOpen&) const = default;
};
using PendingReplace = std::variant<PendingNew, PendingOpen>;

struct ConfirmReplaceDialog {
  std::optional<PendingReplace> pending;
  bool operator==(const ConfirmReplaceDialog&) const = default;
};

// What a save does once it has written: the recent list takes the file (Save,
// Save As), the editor quits (the quit dialog's Save), or the action waiting
// in the replace confirmation is carried out (its Save).
enum class AfterSave : std::uint8_t { Remember, Quit, Replace };

// A design write under way on the task pool: the share done so far, and its
// outcome once `done` is set.
struct SaveJob {
  std::atomic<float> progress{0.0f};
  std::atomic<bool> done{false};
  SaveWrite result = std::optional<std::uint64_t>{};
};

// Resource: a save under way over frames. The design is taken when the save
// is asked for (`snapshot`): what is written is the design as it was then,
// whatever is edited meanwhile. It first waits for stitching still under way
// on the pool, then a heavy one is written on the pool (`job`); once written,
// `after` is done. The quit dialog and the replace confirmation stay hidden
// meanwhile and show again when Cancel stops the wait.
struct SaveWait {
  stitches::StitchWait stitching;
  std::filesystem::path path;
  AfterSave after = AfterSave::Remember;
  std::shared_ptr<const SaveSnapshot> snapshot;
  std::shared_ptr<SaveJob> job;
  std::uint64_t pool_above = kSaveOnPoolAbove;
  // The save dialog is up (under kSaveKey): `after` waits for its answer.
  bool picking = false;
};

// Resource: an open of a large design under way: its file is read and
// prepared on the pool (`job`) while a row shows the progress; the frame
// that finds it done installs it.
struct OpenRun {
  std::filesystem::path path;
  std::shared_ptr<LoadJob> job;
  // Opens asked for meanwhile, carried out in order once it ended.
  std::vector<std::filesystem::path> queued;
  std::uint64_t pool_above = kLoadOnPoolAbove;
};

// Dialog-result keys and the design-file filter.
inline constexpr std::string_view kOpenKey = "io.open";
inline constexpr std::string_view kSaveKey = "io.save";
inline constexpr std::string_view kImportDesignKey = "io.import-design";
inline constexpr const char* kDesignFilterName = "Tolvane design";
inline constexpr const char* kDesignExtension = "tlvds";

// ----- pure helpers -----
// The name the title and the dialogs show for a path: its final component
// (invalid characters replaced), or none when it has none.
std::optional<std::string> file_name_text(const std::optional<std::filesystem::path>& path);
// "{name} — Tolvane", "Untitled" for a design without a file.
std::string window_title(const std::optional<std::filesystem::path>& path);
// The name the save dialog proposes: the current file's name, else
// "design.tlvds".
std::string default_save_name(const std::optional<std::filesystem::path>& path);

// The close requests of one frame, by where they came from.
struct CloseRequests {
  int asked = 0;    // the window's close button, the platform's quit
  int signals = 0;  // termination signals (SIGTERM, SIGINT)
  bool operator==(const CloseRequests&) const = default;
};
// What the close requests of a frame do.
enum class CloseAction : std::uint8_t {
  Ignore,           // nothing arrived, or the quit dialog already asks
  Exit,             // a clean quit: this editor's recovery copy goes
  Ask,              // the quit dialog opens
  KeepCopyAndExit,  // the recovery copy is written, then the editor ends
};
// Any number of requests in a frame count as one, and a request while the
// quit dialog is open is ignored, except for signals: a termination signal
// while the dialog is open, or a second one in the same frame, ends the
// editor at once, its unsaved work kept in the recovery copy (the sender is
// not waiting for a dialog; a logout or a service manager ends the process
// soon after anyway).
CloseAction close_action(const CloseRequests& requests, bool dialog_open, bool unsaved_work);

// Heading and text of the replace confirmation for the waiting action.
struct ConfirmTexts {
  std::string heading;
  std::string text;
};
ConfirmTexts confirm_texts(const PendingReplace& pending);

// ----- operations on the editor's resources -----
// Whether the design holds work that is in no file: never for a design
// without objects, text boxes and reference images; otherwise when no
// fingerprint is stored, it differs, or it cannot be computed.
bool has_unsaved_work(const engine::World& world);

// A save outside the file commands: the design is written to its file at
// once, or, when it has none, the save dialog starts under `key` and
// follow_save_pick writes to the chosen path once it is answered. On
// success the design counts as saved and its recovery copy is gone.
// Failures are shown; the recent list is left to the caller. Stitching
// still under way on the pool is waited for inside the call; the commands
// wait over frames instead (SaveWait).
enum class SaveNow : std::uint8_t { Saved, Picking, NotSaved };
SaveNow save_or_pick(engine::World& world, std::string_view key);
// Called each frame while a save_or_pick waits: Picking until the dialog
// has answered, then the write's outcome (NotSaved for a cancel).
SaveNow follow_save_pick(engine::World& world, std::string_view key);

// Either writes one OpenDesign for the path at once, or, with unsaved work,
// leaves it waiting in the replace confirmation (dropping what waited).
void open_or_confirm(engine::Ctx& ctx, std::filesystem::path path);

// The empty, unnamed design: objects, reference images, hoops and history
// cleared, no file, the empty design's fingerprint stored, the recovery
// copy deleted, the Select tool.
void reset_to_new_design(engine::World& world);

// Puts the path first in the recent list (at most ten, no duplicates) and
// writes recent.json.
void remember_recent_file(engine::World& world, const std::filesystem::path& path);
// Writes recent.json from the entries; failures go to standard error.
void write_recent_json(const std::vector<std::filesystem::path>& paths);

// Shows a failure the user must see: one line on standard error and the
// same text in a message box titled `title`.
void report_failure(const std::string& title, const std::string& line);

// ----- systems -----
// Save, Save As and the dialogs' Save take the design when the path is
// known and write it at once, or, with stitching still under way on the pool
// or a heavy design, over frames: this system shows the wait's row (Cancel
// writes nothing) until no stitching job is out, then the write's row while
// the pool writes, and finishes the save. Save requests that arrive
// meanwhile wait for it.
void handle_save_wait(engine::Ctx& ctx);
void handle_save(engine::Ctx& ctx);
void handle_save_as(engine::Ctx& ctx);
void handle_load(engine::Ctx& ctx);
void handle_open_recent(engine::Ctx& ctx);
void handle_incoming_files(engine::Ctx& ctx);
void handle_new(engine::Ctx& ctx);
void confirm_replace_modal(engine::Ctx& ctx);
void handle_open_design(engine::Ctx& ctx);
void handle_import_design(engine::Ctx& ctx);
void handle_close_requested(engine::Ctx& ctx);
void quit_modal(engine::Ctx& ctx);
void update_window_title(engine::Ctx& ctx);

// What a two-choice-and-cancel dialog's buttons said this frame.
struct DialogAnswer {
  bool save = false;
  bool discard = false;
  bool cancel = false;
};

// Where a dialog's button was drawn last frame (tests click there).
std::optional<gui::Rect> quit_button_rect(std::string_view label);
std::optional<gui::Rect> confirm_button_rect(std::string_view label);

}  // namespace io
