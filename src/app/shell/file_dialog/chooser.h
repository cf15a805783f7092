#pragma once
// The file chooser drawn in the window, for desktops without a dialog
// helper: a modal over the editor listing one folder (folders first, then
// the files the dialog's filter takes, with size and date), a path field,
// the parent folder and three places (the last folder used this session,
// the current design's folder, home), a name field for saves, the replace
// question, and the keyboard (arrows, type-ahead, Backspace to the parent,
// Enter, Escape). The keys it takes never reach the editor. It answers
// through the dialog results under the request's key.

#include <filesystem>
#include <optional>
#include <string>

#include "app/shell/file_dialog/listing.h"
#include "app/shell/file_dialog/native.h"
#include "engine/app.h"

namespace file_dialog {

struct ChooserRequest {
  ChooserMode mode = ChooserMode::Open;
  std::string key;  // the dialog results' key the answer goes under
  Filter filter;
  std::string suggested;  // the name field's first text, for saves
  std::optional<std::filesystem::path> start;  // the folder to open in, when given
};

// Any thread: queues the request and wakes the loop; the chooser opens in
// the next frame. A request met while the chooser is open is cancelled.
void post_chooser_request(ChooserRequest request);

// Any thread: wakes the event loop (nothing before the chooser's first
// frame connected it).
void wake_frames();

// The current design's folder, one of the chooser's places; none for a
// design never saved.
void set_design_folder(std::optional<std::filesystem::path> folder);

// Any thread: the folder a pick opens in, the chooser's and the desktop
// helpers' alike: `asked` when it is a folder, else the last folder used
// this session, else the design's folder, else home (starting_folder).
std::filesystem::path pick_start_folder(const std::optional<std::filesystem::path>& asked);

// Any thread: a pick of `mode` ended with `chosen`; the folder it was made
// in (the folder picked, or the chosen file's) is the last one used.
void remember_pick(ChooserMode mode, const std::filesystem::path& chosen);

// Whether the chooser is open (drawn this frame or about to be).
bool chooser_open();

// Main thread: how far the open chooser's listing has come (entries taken
// into the list, rows offered, whether the folder was read to its end).
struct ChooserProgress {
  std::size_t listed = 0;
  std::size_t rows = 0;
  bool complete = false;
};
ChooserProgress chooser_progress();

// The chooser's entries are taken into the list at most this many a frame
// (whole slices of kListingSlice), so a folder of any size lists over
// frames without a long one.
inline constexpr std::size_t kListingSlice = 512;
inline constexpr std::size_t kListingPerFrame = 4096;

class FileChooserPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace file_dialog
